/*
 * Converts strict decimal text to 32 bits, checking the range digit by digit in a 64-bit value.
 */
#include "plugin/IntegerText.h"

#include "platform/core/Exception.h"

#include <limits>

std::int32_t IntegerText::parse(const QString& text)
{
    auto fail = [&]() -> std::int32_t {
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return fail();
    // Accumulated as a negative number, which reaches the 32-bit minimum.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return fail();
        value = value * 10 - (c - u'0');
        // Checked after each digit, so long input stops before the 64-bit value can overflow.
        if (value < std::numeric_limits<std::int32_t>::min())
            return fail();
    }
    if (!negative) {
        // "2147483648" passes the loop as -2147483648 but fails here, because the positive limit
        // is one lower.
        if (-value > std::numeric_limits<std::int32_t>::max())
            return fail();
        value = -value;
    }
    return std::int32_t(value);
}
