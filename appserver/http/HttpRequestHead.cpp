/*
 * Finds a request header's value by scanning the list in arrival order.
 */
#include "appserver/http/HttpRequestHead.h"

QByteArray HttpRequestHead::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}
