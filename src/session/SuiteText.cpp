/*
 * Narrows a half-open range from both ends and copies once; an all-blank text leaves begin equal
 * to end, giving an empty result.
 */
#include "session/SuiteText.h"

namespace suitetext {

QString trim(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace suitetext
