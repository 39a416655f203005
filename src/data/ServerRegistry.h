#pragma once
// The application-server classes this workstation knows, by class identifier and program
// identifier, as the system registry would list them: the remote data module reached over
// DCOM and the local server component of the other protocols.
//
//     QUuid id = ServerRegistry::classIdOf(u"KBiZelcuBD.KBiZelcu"_s);   // {B483B83E-...}
//     QString name = ServerRegistry::progIdOf(id);                     // "KBiZelcuBD.KBiZelcu"
#include <QString>
#include <QUuid>

class ServerRegistry {
public:
    enum class Kind {
        Unknown,
        RemoteDataModule, // the application server itself, on the computer named
        LocalComponent,   // the workstation's component that reaches the server by protocol
    };

    struct Entry {
        QUuid classId;
        QString progId;
        Kind kind = Kind::Unknown;
        QString publicKeyToken; // local components only
    };

    // The program identifier of a class identifier; empty when unknown.
    static QString progIdOf(const QUuid& classId);
    // The class identifier of a program identifier (case-insensitive); null when unknown.
    static QUuid classIdOf(const QString& progId);
    // The entry of a class identifier, or else of a program identifier; Kind::Unknown when
    // neither is known.
    static Entry find(const QUuid& classId, const QString& progId);

    // Registry form of a class identifier: "{B483B83E-F108-4F94-BB9A-0B6EDBE34E3D}".
    static QString toRegistryForm(const QUuid& classId);
};
