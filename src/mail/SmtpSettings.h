#pragma once
// Where and how mail goes out: the workstation's CORREO section of Textos.ini, read at
// every sending.
//
//   [CORREO]
//   SERVIDOR=smtp.example.org   host of the SMTP server (empty: no server)
//   PORT=587                    its port (0: none)
//   USEASSL=S                   the client gets a TLS layer (what USETLS needs; with port
//                               465 and USETLS not "S" the connection is TLS from the start)
//   USETLS=S                    STARTTLS after connecting; a server that does not offer it
//                               fails the connection before any password is sent
//   USEAEXCHANGE=S              no authentication (relay by address)
//   VERIFICARCERT=N             do not verify the server's certificate (default "S": verify)
//   CERTIFICADOS=/path/ca.pem   trust the certificates of this file (a site's own CA)
//                               instead of the system's
//   TLSIMPLICITO=S              TLS from the first byte on any port (default: on port 465
//                               when USEASSL is "S" and USETLS is not)
//   TIEMPOESPERA=30             seconds to connect, and without progress while sending
#include <QString>
#include <functional>

struct SmtpSettings {
    QString host;
    int port = 0;
    bool useSsl = false;
    bool useExchange = false;
    bool useTls = false;
    bool verifyCertificate = true;
    QString caFile;
    bool forceImplicitTls = false;
    int timeoutSeconds = 30;

    // Reads the section through the caller's settings reader (key, default) -> value.
    using Reader = std::function<QString(const QString& key, const QString& defaultValue)>;
    static SmtpSettings read(const Reader& value);
    // Reads the CORREO section of an INI file (section and keys without regard to case).
    static SmtpSettings readFile(const QString& iniPath);
    // The workstation's settings file: Version/Textos.ini under TARVEL_HOME (default
    // ~/.local/share/tarvel), names matched without regard to case.
    static QString suiteFile();

    // True when the connection is TLS from its first byte: the TLS layer without STARTTLS,
    // on port 465 or where TLSIMPLICITO says so.
    bool implicitTls() const { return useSsl && !useTls && (port == 465 || forceImplicitTls); }
};
