/*
 * Shows the field's display text as plain text, so markup in the data appears literally; a missing
 * field or empty value leaves the label blank.
 */
#include "platform/ui/TDBText.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"

TDBText::TDBText(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

QVariant TDBText::value() const { return text().isEmpty() ? var::null() : QVariant(text()); }

void TDBText::setValue(const QVariant& value) { setText(var::isNullOrEmpty(value) ? QString() : value.toString()); }

void TDBText::displayField(TField* field) { setText(field ? field->displayText() : QString()); }
