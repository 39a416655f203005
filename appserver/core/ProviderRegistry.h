#pragma once
// Every provider the course records program and its framework open, by name
// (case-insensitive).
//
//     const ProviderDef* p = ProviderRegistry::standard().find(u"DtsPBiZelcu");
#include "appserver/core/ProviderDef.h"

class ProviderRegistry {
public:
    static const ProviderRegistry& standard();

    explicit ProviderRegistry(QVector<ProviderDef> providers);

    const ProviderDef* find(QStringView name) const;
    const QVector<ProviderDef>& providers() const { return m_providers; }

private:
    QVector<ProviderDef> m_providers;
};
