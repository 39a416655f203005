#pragma once
// The company-and-user-type text of the session: the company code, one user-type letter
// ("C", "D" or "A") and then nine permission letters "S"/"N".
//
//     CompanyUserType t = CompanyUserType::parse("12DSSSSSNNNN");  // company "12", type "D"
#include <QString>

struct CompanyUserType {
    QString companyCode;
    QString userType;
    // Index of the user-type letter in the parsed text.
    qsizetype typePosition = -1;
    // The nine letters after the user-type letter, as far as the text carries them.
    QString permissionLetters;

    // The type letter is the first "C", else the first "D", else the first "A"; the
    // company code is the text before it. Throws Exception "Tipo de Usuario Invalido" when
    // none of the three letters occurs.
    static CompanyUserType parse(const QString& text);

    // The message of a text without a user-type letter.
    static QString invalidTypeMessage();
};
