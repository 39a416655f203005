/*
 * Passes the owner to the direct connection, with no setup or cleanup of its own.
 */
#include "data/SDatabase.h"

SDatabase::SDatabase(QObject* owner) : TDirectConnection(owner) {}

SDatabase::~SDatabase() = default;
