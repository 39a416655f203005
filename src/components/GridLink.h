#pragma once
// What following a link on a grid title does, as plain text functions: the condition
// taken from the focused row and the address of a web target.
//
//     GridLink::condition(nameField)   // "AND UPPER(NOM_CURS) = UPPER (ALGEBRA)"
//     GridLink::isWebTarget("http://srv/p.aspx?K=...")   // true
//     GridLink::webAddress(target, "7", condition)
#include <QString>

class TField;

class GridLink {
public:
    // Empty when the field's value is empty; for text fields
    // "AND UPPER(<name>) = UPPER (<shown value>)", otherwise "AND <name>=<shown value>".
    static QString condition(const TField* field);

    // A target holding "HTTP" (in any case) is a web page; any other is a program.
    static bool isWebTarget(const QString& target);

    // The target up to and including "K=", followed by the encoded parameter text: the
    // text after "K=" decoded and split at "&"; in the third parameter its leading digits
    // are replaced everywhere by the company; joined again, then the condition in double
    // quotes is appended after "&" while the text holds fewer than 6 "&", after a blank
    // otherwise. A target without "K=" carries no parameters and is returned unchanged.
    static QString webAddress(const QString& target, const QString& company, const QString& condition);

    // The parameter text before encoding (the steps above without the last one).
    static QString webParameters(const QString& decoded, const QString& company, const QString& condition);
};
