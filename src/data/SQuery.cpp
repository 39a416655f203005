/*
 * Passes the owner to the direct query, with no setup or cleanup of its own.
 */
#include "data/SQuery.h"

SQuery::SQuery(QObject* owner) : TDirectQuery(owner) {}

SQuery::~SQuery() = default;
