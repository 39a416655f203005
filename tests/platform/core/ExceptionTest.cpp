/*
 * Checks that exceptions caught through a base class, the standard one included, still give their
 * own name and text.
 */
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

// Throws E and catches it by reference as Base, so className() has to answer with the name of E
// and not that of Base.
template <typename E, typename Base>
void expectCaughtAs(const char* name)
{
    try {
        throw E(QString::fromUtf8("Fecha inválida"));
    } catch (const Base& e) {
        EXPECT_STREQ(e.className(), name);
        EXPECT_EQ(e.message(), QString::fromUtf8("Fecha inválida"));
        // The escapes are the two UTF-8 bytes of á, so what() is compared byte by byte.
        EXPECT_STREQ(e.what(), "Fecha inv\xc3\xa1lida");
        return;
    }
    ADD_FAILURE() << name << " not caught through its base";
}

TEST(Exception, EachClassKeepsItsNameThroughItsBase)
{
    expectCaughtAs<EAbort, Exception>("EAbort");
    expectCaughtAs<EDatabaseError, Exception>("EDatabaseError");
    expectCaughtAs<EConvertError, Exception>("EConvertError");
    expectCaughtAs<EFOpenError, EStreamError>("EFOpenError");
    expectCaughtAs<EFCreateError, EStreamError>("EFCreateError");
    expectCaughtAs<EVariantBadIndexError, EVariantError>("EVariantBadIndexError");
    expectCaughtAs<EAccessDenied, ERemoteError>("EAccessDenied");
    expectCaughtAs<EIniFileException, Exception>("EIniFileException");
}

TEST(Exception, StandardHandlersSeeTheUtf8Message)
{
    try {
        throw EConvertError(QString::fromUtf8("Año inválido"));
    } catch (const std::exception& e) {
        // Through std::exception only what() is at hand, so it has to carry the message itself.
        EXPECT_STREQ(e.what(), "A\xc3\xb1o inv\xc3\xa1lido");
    }
}

TEST(Exception, AbortRaisesTheSilentException)
{
    EXPECT_THROW(Abort(), EAbort);
}

} // namespace
