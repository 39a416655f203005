#pragma once
// The calendar button placed beside date fields (hint "Fecha"): clicking it opens the
// calendar window (TTarvelDate) and writes the chosen date into the bound field, or keeps
// it in fecha() when no data source is set. fecha() is "Unknown" after a cancelled choice.
// OnClick runs after the choice, so a form's handler sees the new fecha().
//
//     auto* btn = new TKsFecha(tab);
//     btn->setDataSource(dtsFrm);
//     btn->setDatField(QStringLiteral("FEC_INIC"));
//
// The date is written as typing it would be: through the field's text, so the field's
// validation runs; an error it raises is reported through UiErrors (the field keeps its
// value and OnClick does not run). With a data source that edits automatically the
// dataset is put into edit first; otherwise the date is written only while it inserts.
#include "platform/db/TFieldDataLink.h"
#include "platform/ui/TSpeedButton.h"

#include <QString>

class TDataSource;
class TField;

class TKsFecha : public TSpeedButton {
    Q_OBJECT
    Q_PROPERTY(QString Fecha READ fecha WRITE setFecha)
    Q_PROPERTY(QString DatField READ datField WRITE setDatField)
public:
    explicit TKsFecha(QWidget* parent = nullptr);
    ~TKsFecha() override;

    QString fecha() const { return m_fecha; }
    void setFecha(const QString& fecha) { m_fecha = fecha; }

    // Null once the data source is freed.
    TDataSource* dataSource() const { return m_link.dataSource(); }
    void setDataSource(TDataSource* source) { m_link.setDataSource(source); }
    QString datField() const { return m_link.fieldName(); }
    void setDatField(const QString& name) { m_link.setFieldName(name); }
    // The bound field; null without a source, while its dataset is closed or lacks the field.
    TField* field() const { return m_link.field(); }

    static QString unknownText();

private:
    void pick();
    QString startText() const;
    void writeField(const QString& text);

    TFieldDataLink m_link;
    QString m_fecha;
};
