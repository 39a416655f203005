/*
 * Finds the type letter by priority rather than by position, then slices the company code and
 * permission letters around it.
 */
#include "session/CompanyUserType.h"

#include "platform/core/Exception.h"

namespace {

constexpr qsizetype kPermissionLetterCount = 9;

} // namespace

QString CompanyUserType::invalidTypeMessage()
{
    return QStringLiteral("Tipo de Usuario Invalido");
}

CompanyUserType CompanyUserType::parse(const QString& text)
{
    qsizetype at = -1;
    // The search is case-sensitive and a later "C" beats an earlier "A": "1A2C" splits at index 3,
    // giving company code "1A2".
    for (QChar letter : {u'C', u'D', u'A'}) {
        at = text.indexOf(letter);
        if (at >= 0)
            break;
    }
    if (at < 0)
        throw Exception(invalidTypeMessage());
    CompanyUserType result;
    result.companyCode = text.left(at);
    result.userType = text.mid(at, 1);
    result.typePosition = at;
    result.permissionLetters = text.mid(at + 1, kPermissionLetterCount);
    return result;
}
