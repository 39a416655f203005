#pragma once
// Remote methods by name (case-insensitive), each with variant arguments that it may
// replace (by-reference outputs) and a variant result.
//
//     registry.add(u"BuscarFechaServidor"_s, [](MethodContext&, QVariantList&) {
//         return QVariant(QDateTime::currentDateTime());
//     });
#include "appserver/core/PeerInfo.h"
#include "appserver/core/SessionTokens.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>

class ServerCore;

struct MethodContext {
    ServerCore& core;
    // The caller's session; nullptr for the methods that run without one.
    const SessionClaims* session = nullptr;
    const PeerInfo& peer;
    // A token the method issued (login, company change); sent back to the client.
    QString newToken;
};

using MethodHandler = std::function<QVariant(MethodContext& context, QVariantList& args)>;

class MethodRegistry {
public:
    struct Entry {
        QString name;
        MethodHandler handler;
        bool needsSession = true;
    };

    void add(const QString& name, MethodHandler handler, bool needsSession = true);
    const Entry* find(QStringView name) const;
    QStringList names() const;

private:
    QVector<Entry> m_entries;
};
