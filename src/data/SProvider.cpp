/*
 * Wraps the audit handler as a record event for the provider; the handler has an empty body.
 */
#include "data/SProvider.h"

SProvider::SProvider(QObject* owner) : TDataSetProvider(owner) {}

SProvider::~SProvider() = default;

void SProvider::GenerarAuditoria(QObject*, TDataSet*, TClientDataSet*, UpdateKind) {}

SProvider::UpdateRecordEvent SProvider::generarAuditoriaHandler()
{
    // The applied flag is left unnamed and untouched, so the provider still writes the row itself.
    // Capturing this ties the callback to the provider's lifetime.
    return [this](QObject* sender, TDataSet* source, TClientDataSet* delta, UpdateKind kind, bool&) {
        GenerarAuditoria(sender, source, delta, kind);
    };
}
