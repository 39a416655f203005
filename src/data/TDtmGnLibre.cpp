#include "data/TDtmGnLibre.h"

#include "session/TSessionContext.h"

#include <QPointer>

namespace {

QPointer<TDtmGnLibre>& current()
{
    static QPointer<TDtmGnLibre> instance;
    return instance;
}

} // namespace

TDtmGnLibre::TDtmGnLibre(QObject* owner) : TComponent(owner)
{
    setName(QStringLiteral("DtmGnLibre"));
    current() = this;
}

TDtmGnLibre::~TDtmGnLibre()
{
    if (current() == this)
        current() = nullptr;
}

qint16 TDtmGnLibre::gSmEmpresaActual()
{
    return sessionContext().gSmEmpresaActual;
}

void TDtmGnLibre::setGSmEmpresaActual(qint16 company)
{
    sessionContext().gSmEmpresaActual = company;
}

TDtmGnLibre* TDtmGnLibre::instance()
{
    return current();
}
