/*
 * Turns a failed tryLoad() into an exception carrying the message given at construction, so
 * callers need not test a result.
 */
#include "session/TCompanionLibrary.h"

#include "platform/core/Exception.h"

TCompanionLibrary::TCompanionLibrary(QString suiteName, QString loadErrorMessage)
    : m_loader(std::move(suiteName)), m_loadErrorMessage(std::move(loadErrorMessage))
{
}

void TCompanionLibrary::load()
{
    if (!tryLoad())
        throw EOSError(m_loadErrorMessage);
}
