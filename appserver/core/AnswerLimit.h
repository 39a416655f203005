#pragma once
// The bound on the bytes of one answer (ServerConfig::maxAnswerBytes) and the error that
// refuses an answer past it, the same wherever the bound is met.
#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QString>

namespace answerlimit {

inline QString tooLargeMessage(qint64 limit)
{
    return QCoreApplication::translate("AnswerLimit", "The answer is larger than the server sends at once (%1 MiB, "
                                                      "max_answer_bytes): ask for fewer rows or columns")
        .arg(double(limit) / (1024.0 * 1024.0), 0, 'f', limit % (1024 * 1024) == 0 ? 0 : 2);
}

[[noreturn]] inline void refuse(qint64 limit)
{
    throw EDatabaseError(tooLargeMessage(limit));
}

} // namespace answerlimit
