/*
 * Adds only construction and destruction; the working behaviour comes from TDataSource.
 */
#include "data/SDataSource.h"

SDataSource::SDataSource(QObject* owner) : TDataSource(owner) {}

SDataSource::~SDataSource() = default;
