/*
 * Reads a control's bound field name through Qt's property system; a null control gives an empty
 * name.
 */
#include "translation/ILngFieldAccess.h"

#include <QVariant>

ILngFieldAccess::~ILngFieldAccess() = default;

QString ILngFieldAccess::dataFieldOf(const QObject* control)
{
    if (!control)
        return QString();
    const QVariant v = control->property("dataField");
    return v.canConvert<QString>() ? v.toString() : QString();
}
