/*
 * Builds the condition text from a grid field and rewrites the encoded parameters of a web target.
 * webAddress keeps the target up to the marker, decodes the rest, passes it through webParameters
 * and encodes the result again. No function keeps state between calls.
 */
#include "components/GridLink.h"

#include "components/GridLinkCodec.h"
#include "platform/db/FieldType.h"
#include "platform/db/TField.h"

#include <QStringList>

namespace {
const QString kParamKey = QStringLiteral("K=");
}

QString GridLink::condition(const TField* field)
{
    if (!field || field->isNull() || field->asString().isEmpty())
        return QString();
    const QString shown = field->displayText();
    if (isTextType(field->dataType()))
        return QStringLiteral("AND UPPER(%1) = UPPER (%2)").arg(field->fieldName(), shown);
    return QStringLiteral("AND %1=%2").arg(field->fieldName(), shown);
}

bool GridLink::isWebTarget(const QString& target) { return target.contains(QLatin1String("HTTP"), Qt::CaseInsensitive); }

QString GridLink::webParameters(const QString& decoded, const QString& company, const QString& condition)
{
    QStringList params = decoded.split(u'&');
    if (params.size() >= 3) {
        QString& third = params[2];
        qsizetype digits = 0;
        // isDigit() also accepts the digits of other scripts; the bound of 128 leaves only 0 to 9.
        while (digits < third.size() && third[digits].isDigit() && third[digits].unicode() < 128)
            ++digits;
        // With "12X12" and company "7" the leading run is "12", and replace() changes both places,
        // giving "7X7".
        if (digits > 0)
            third.replace(third.left(digits), company);
    }
    QString text = params.join(u'&');
    const QString quoted = u'"' + condition + u'"';
    // Seven parameters hold six "&", so from there on the condition joins the last parameter after
    // a blank.
    if (text.count(u'&') < 6)
        text += u'&' + quoted;
    else
        text += u' ' + quoted;
    return text;
}

QString GridLink::webAddress(const QString& target, const QString& company, const QString& condition)
{
    const qsizetype at = target.indexOf(kParamKey);
    if (at < 0)
        return target;
    const qsizetype start = at + kParamKey.size();
    const QString decoded = GridLinkCodec::decode(target.mid(start));
    return target.left(start) + GridLinkCodec::encode(webParameters(decoded, company, condition));
}
