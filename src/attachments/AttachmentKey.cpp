#include "attachments/AttachmentKey.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

QString AttachmentKey::valueText(const TField* field)
{
    if (field->isNull())
        return QString();
    // Whole numbers are written without decimals whatever the session's number format, so
    // the key of a float identity (COD_EMPL) is "1001", as every workstation writes it.
    if (isFloatType(field->dataType())) {
        const double v = field->asFloat();
        if (v == double(qint64(v)))
            return QString::number(qint64(v));
        return QString::number(v, 'g', 15);
    }
    return field->asString();
}

AttachmentKey AttachmentKey::of(const TDataSet* dataSet)
{
    AttachmentKey key;
    QStringList texts;
    for (const TField* f : dataSet->fields()) {
        if (!(f->providerFlags() & ProviderFlag::InKey) || f->fieldKind() != FieldKind::Data)
            continue;
        key.names << f->fieldName();
        key.values << (f->isNull() ? QVariant() : f->value());
        key.hasNull = key.hasNull || f->isNull();
        texts << valueText(f);
    }
    key.text = texts.join(QLatin1Char('_'));
    return key;
}
