/*
 * Small inline helpers for turning grid colours into Qt colours, preparing widgets and telling
 * whether a dataset is being edited.
 */
#pragma once
// Helpers shared by the source files of the course records form.
#include "components/GridColors.h"
#include "platform/db/TDataSet.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace courseform {

inline QColor sysColor(TColor c) { return GridColors::toQColor(c); }

inline void paintBase(QWidget* w, TColor c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, sysColor(c));
    w->setPalette(p);
}

inline QLabel* label(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// A null dataset counts as not editing, so callers need no check of their own.
inline bool isEditState(const TDataSet* ds)
{
    return ds && (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert);
}

} // namespace courseform
