#pragma once
// A column of a dataset, owned by it: its definition (name, type, size, kind), how it is
// shown and edited (label, formats, visibility, read-only), how it is sent to a provider
// (provider flags, required), and typed access to the value of the dataset's active
// record. Data fields read the row store of the dataset; calculated and lookup fields are
// computed for the active record and never stored.
//
// Setting a value converts it to the field's type (EConvertError / EDatabaseError when it
// cannot), runs OnValidate with the new value visible through the field (value(),
// asString()...), and only when OnValidate returns stores it; then OnChange runs and the
// data links are told. Setting is allowed while the dataset edits or inserts (and in
// OnNewRecord, OnCalcFields for calculated fields); otherwise "Dataset not in edit or
// insert mode" is raised.
//
// Text conversions use FormatSettings::current(): asString and text() give the edit form,
// displayText() the display form (displayFormat, or for currency fields the currency
// format). Empty texts set a field to null.
#include "platform/core/TComponentRef.h"
#include "platform/db/FieldType.h"
#include "platform/db/RowStore.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

class TField {
public:
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    FieldType dataType() const { return m_dataType; }
    int size() const { return m_size; }
    void setSize(int size);
    FieldKind fieldKind() const { return m_fieldKind; }
    void setFieldKind(FieldKind kind);
    bool isCalculated() const { return m_fieldKind == FieldKind::Calculated || m_fieldKind == FieldKind::Lookup; }
    bool isLookup() const { return m_fieldKind == FieldKind::Lookup; }

    TDataSet* dataSet() const { return m_dataSet; }
    // Position in the dataset's fields().
    int index() const { return m_index; }
    // Column in the dataset's row store; -1 for calculated and lookup fields.
    int fieldNo() const { return m_column; }

    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    // A new label of a field of an open dataset is a change of layout for its grids (titles).
    void setDisplayLabel(const QString& label);
    // The name the field's messages give: the caption of the control being written from
    // while a CaptionScope is open ("Intensidad" for the box so captioned), the display
    // label otherwise.
    QString displayName() const { return m_caption.isEmpty() ? displayLabel() : m_caption; }

    // Names the field by the caption of a control for the writes made while it lives:
    //     TField::CaptionScope named(field, QStringLiteral("Intensidad"));
    //     field->setText(text);   // "'abc' no es un número válido para el campo 'Intensidad'"
    class CaptionScope {
    public:
        CaptionScope(TField* field, const QString& caption);
        ~CaptionScope();
        CaptionScope(const CaptionScope&) = delete;
        CaptionScope& operator=(const CaptionScope&) = delete;

    private:
        TField* m_field;
        QString m_previous;
    };
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    QString editFormat() const { return m_editFormat; }
    void setEditFormat(const QString& format) { m_editFormat = format; }
    // Width in characters for grids; defaults to the size of text fields, 10 otherwise.
    int displayWidth() const;
    void setDisplayWidth(int chars) { m_displayWidth = chars; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    ProviderFlags providerFlags() const { return m_providerFlags; }
    void setProviderFlags(ProviderFlags flags)
    {
        m_providerFlags = flags;
        m_flagsAssigned = true;
    }
    // Created from the dataset's field definitions on open (not persistent): destroyed on close.
    bool isDefaultField() const { return m_default; }

    // Lookup fields: the value of lookupResultField in the row of lookupDataSet whose
    // lookupKeyFields equal this dataset's keyFields ("A;B" lists). The lookup dataset is
    // not owned: once it is destroyed the field reads null.
    QString keyFields() const { return m_keyFields; }
    void setKeyFields(const QString& names) { m_keyFields = names; }
    TDataSet* lookupDataSet() const { return m_lookupDataSet; }
    void setLookupDataSet(TDataSet* ds);
    QString lookupKeyFields() const { return m_lookupKeyFields; }
    void setLookupKeyFields(const QString& names) { m_lookupKeyFields = names; }
    QString lookupResultField() const { return m_lookupResultField; }
    void setLookupResultField(const QString& name) { m_lookupResultField = name; }

    // The value: int for Smallint/Integer, qlonglong, double, bool, QString, QDate, QTime,
    // QDateTime, QByteArray; var::null() when null (or when the dataset has no record).
    QVariant value() const;
    void setValue(const QVariant& value);
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    QString asString() const;
    void setAsString(const QString& text);
    int asInteger() const;
    void setAsInteger(int v) { setValue(QVariant(v)); }
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 v) { setValue(QVariant(qlonglong(v))); }
    double asFloat() const;
    virtual void setAsFloat(double v) { setValue(QVariant(v)); }
    double asCurrency() const { return asFloat(); }
    void setAsCurrency(double v) { setAsFloat(v); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& v) { setValue(v.isValid() ? QVariant(v) : QVariant()); }
    virtual bool asBoolean() const;
    virtual void setAsBoolean(bool v) { setValue(QVariant(v)); }
    QByteArray asBytes() const;

    // The text shown in grids and labels (OnGetText with displayText true, else displayFormat).
    QString displayText() const;
    // The text to edit (OnGetText with displayText false, else editFormat / asString).
    QString text() const;
    // Sets from edit text: OnSetText when assigned, else setAsString.
    void setText(const QString& text);

    // The value before the changes of the active record: the stored row while editing,
    // the original value while the row has unapplied changes, null while inserting.
    QVariant oldValue() const;
    QVariant newValue() const { return value(); }

    // A control may change the field: not read-only, a data field, a dataset that can be modified.
    bool canModify() const;
    // Raises the validation of a value without storing it: the typed value that setValue would store.
    QVariant convert(const QVariant& value) const;

    std::function<void(TField*)> OnValidate;
    std::function<void(TField*)> OnChange;
    // text is filled by the handler; displayText tells display from edit text.
    std::function<void(TField*, QString& text, bool displayText)> OnGetText;
    std::function<void(TField*, const QString& text)> OnSetText;

    // Conversion of a stored typed value to text (display or edit form).
    QString textOf(const QVariant& typed, bool display) const;

    // Dates as the classic floating-point date-time: days since 1899-12-30, the time as
    // the fraction of a day.
    static double toDateTimeFloat(const QDateTime& dt);
    static QDateTime fromDateTimeFloat(double d);

protected:
    TField(FieldType type, int size = 0);

    // Plain: asString; Edit: text() (editFormat); Display: displayText() (displayFormat).
    enum class TextMode { Plain, Edit, Display };

    // Converts a non-empty text in the session's formats to a typed value.
    virtual QVariant parseText(const QString& text) const;
    // Converts any non-null value to the field's typed value.
    virtual QVariant convertValue(const QVariant& v) const;
    // Text of a non-null typed value.
    virtual QString formatValue(const QVariant& typed, TextMode mode) const;

    [[noreturn]] void rangeError(const QString& shown, const QString& min, const QString& max) const;
    enum class ValueKind { Integer, Number, Boolean };
    [[noreturn]] void invalidValue(ValueKind kind, const QString& text) const;
    // The message for a text that is not a date (or date and time) of a date-time field.
    static QString dateTimeMessage(const QString& text);

private:
    friend class TDataSet;
    void assignTyped(const QVariant& typed);
    // The store and row holding this data field's value for typed reads without a
    // QVariant; nullptr when the value must come through value().
    const RowStore* directStore(int* row) const;
    void lookupDataSetFreed();

    TDataSet* m_dataSet = nullptr;
    QString m_fieldName;
    FieldType m_dataType;
    int m_size = 0;
    FieldKind m_fieldKind = FieldKind::Data;
    int m_column = -1;    // row store column of data fields
    int m_calcSlot = -1;  // slot in the calculated values of calculated and lookup fields
    int m_index = -1;
    bool m_flagsAssigned = false;
    QString m_displayLabel;
    QString m_caption;
    QString m_displayFormat;
    QString m_editFormat;
    int m_displayWidth = -1;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_default = false;
    int m_tag = 0;
    ProviderFlags m_providerFlags = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere;
    QString m_keyFields;
    TComponentRef<TDataSet> m_lookupDataSet{[this] { lookupDataSetFreed(); }};
    QString m_lookupKeyFields;
    QString m_lookupResultField;

    // While OnValidate runs, the value being set.
    bool m_validating = false;
    QVariant m_pending;
};
