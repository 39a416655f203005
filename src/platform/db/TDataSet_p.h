/*
 * Splits semicolon-separated name lists and recognises the two editing states.
 */
#pragma once
// Helpers shared by the source files of TDataSet.
#include "platform/db/TDataSet.h"

#include <QString>
#include <QStringList>

namespace datasetimpl {

inline QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        // SkipEmptyParts keeps a part made of blanks, such as the middle of "a; ;b", so it is
        // dropped after trimming.
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

inline bool isEditState(TDataSetState s) { return s == TDataSetState::Edit || s == TDataSetState::Insert; }

} // namespace datasetimpl
