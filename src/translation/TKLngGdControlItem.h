#pragma once
// An explicit translation entry for one control: the label (Etiqueta) looked up in the
// "etiqueta" dictionary for the control's caption, and optionally the source texts of
// its list items (Strings), for controls whose built-in texts are not the ones listed in
// the language document.
//
//     auto* e = lng->controles().add();
//     e->setControl(cmbTipo);          // Etiqueta becomes "cmbTipo" while it is empty
//     e->setEtiqueta("TIPO_CURSO");
//     e->setStrings({"Interno", "Externo"});
#include "translation/TKLngCollectionItem.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class TKLngGdControlItem : public TKLngCollectionItem {
public:
    using TKLngCollectionItem::TKLngCollectionItem;

    // The control; cleared when the control is freed.
    QObject* control() const { return m_control.data(); }
    // Also keeps the control's owner, and names the entry after the control when it has no
    // label yet.
    void setControl(QObject* control);
    // The owner of the control when it was set.
    QObject* owner() const { return m_owner.data(); }

    QString etiqueta() const { return m_etiqueta; }
    void setEtiqueta(const QString& etiqueta) { m_etiqueta = etiqueta; }

    QStringList strings() const { return m_strings; }
    void setStrings(const QStringList& strings) { m_strings = strings; }

    // "Control <index>" without a control; the control's name, or "<label> (<name>)" when
    // the label is not blank.
    QString displayName() const override;
    // Copies the control only.
    void assign(const TKLngCollectionItem& source) override;

private:
    QPointer<QObject> m_control;
    QPointer<QObject> m_owner;
    QString m_etiqueta;
    QStringList m_strings;
};
