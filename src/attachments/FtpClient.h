#pragma once
// The FTP side of the attachments (storage "F"), over libcurl: passive transfers, the port
// and folder of the company's parameters, TLS when the server offers it (with the server's
// certificate checked), bounded waits. Each operation is one connection that logs in and
// changes to the folder; failures raise the messages the attachment manager shows. The
// environment may set TARVEL_FTP_TIMEOUT (seconds) and TARVEL_FTP_CA_FILE (PEM file of the
// certificate authorities trusted for the server's TLS certificate, instead of the system's).
//
//     FtpClient ftp({host, port, user, password, u"/adjuntos"_s});
//     ftp.open();                                  // proves the settings
//     ftp.store(u"/home/ana/acta.pdf"_s, u"KBiZelcu_3_12_1"_s);
//     ftp.retrieve(u"KBiZelcu_3_12_1"_s, target);
#include <QString>

#include <functional>

struct FtpSettings {
    QString host;
    int port = 21;
    QString user;
    QString password;
    QString folder;
};

class FtpClient {
public:
    explicit FtpClient(FtpSettings settings);

    // Connects, logs in and changes to the folder: "No se ha podido conectar con el
    // servidor <host>" or "No se pudo acceder al directorio ..." when that fails.
    void open();
    // Stores a local file under a name in the folder, replacing it; a failed transfer leaves
    // nothing behind and raises "Error Transfiriendo Archivo al FTP.".
    void store(const QString& localPath, const QString& name);
    // Fetches a stored file to a local path (replacing it; a failed transfer leaves no
    // partial file) or raises "Error Descargando Archivo desde FTP.".
    void retrieve(const QString& name, const QString& localPath);
    // Deletes a stored file; false when the server refused or could not be reached.
    bool remove(const QString& name);

    // Seconds to wait for the connection, and for a stalled transfer to move again.
    static int timeoutSeconds();

private:
    QString folderUrl() const;
    QString fileUrl(const QString& name) const;

    FtpSettings m_settings;
};
