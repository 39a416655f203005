// The client over https: a loopback service with a self-signed certificate made for the
// test answers when that certificate is trusted, and is refused, with nothing sent in the
// clear, when it is not.
#include "docservice/ScriptedPeer.h"
#include "docservice/TMTOMDBStoreNativeObject.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers one canned reply over TLS once a request is in whole.
class TlsPeer : public QTcpServer {
public:
    // Starts listening at once on a port the system chooses. The key must belong to the
    // certificate, as both are handed to every accepted socket.
    TlsPeer(const QSslCertificate& certificate, const QSslKey& key, QByteArray reply)
        : m_certificate(certificate), m_key(key), m_reply(std::move(reply))
    {
        listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/documentos").arg(serverPort()); }
    // Counts requests that arrived whole after decryption, so 0 means that no complete request got
    // through the handshake.
    int answered() const { return m_answered; }

protected:
    // Overridden because QTcpServer would build a plain QTcpSocket here. The order counts: the
    // descriptor first, then certificate and key, and only then the handshake that uses them. The
    // sockets are children of the server and go with it.
    void incomingConnection(qintptr descriptor) override
    {
        auto* s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descriptor))
            return;
        s->setLocalCertificate(m_certificate);
        s->setPrivateKey(m_key);
        // Each connection has its own buffer; the lambda's copy of the pointer keeps it alive
        // after this function returns.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QIODevice::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            // On a QSslSocket readyRead announces decrypted data, so the HTTP head can be searched
            // for directly.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qint64 length = 0;
            for (const QByteArray& line : buffer->left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line that ends the head: with the head ending at 100 and a length
            // of 50, the answer waits until 154 bytes are in.
            if (buffer->size() - end - 4 < length)
                return;
            ++m_answered;
            s->write(m_reply);
            s->disconnectFromHost();
        });
        // Only starts the handshake, which then goes on in the event loop; the client's loop in
        // the same thread has to run for it to finish.
        s->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    QByteArray m_reply;
    int m_answered = 0;
};

QByteArray onlineReply()
{
    return ScriptedPeer::httpReply(
        200, "application/soap+xml",
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><IsServiceOnlineResponse "
        "xmlns=\"Vexmoor.MTOM.Documentation\"><IsServiceOnlineResult><CODIGO_SALIDA>0</CODIGO_SALIDA><DESCRIPCION_SALIDA>seguro"
        "</DESCRIPCION_SALIDA></IsServiceOnlineResult></IsServiceOnlineResponse></s:Body></s:Envelope>");
}

} // namespace

// Asks the same kind of service twice, first with the certificate unknown and then with it added
// to the trusted ones, so that trust is the only difference.
TEST(DocServiceTls, AnHttpsServiceAnswersWhenTrustedAndIsRefusedOtherwise)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                              QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                              QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                                              QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    // A program that cannot be started also makes waitForFinished() return false, so this covers a
    // missing openssl as well.
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().constData();
    // value(0) gives a null certificate when the file yields none, which the assertion below
    // catches.
    const QSslCertificate certificate = QSslCertificate::fromPath(cert).value(0);
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QSslKey privateKey(&keyFile, QSsl::Rsa);
    ASSERT_FALSE(certificate.isNull());

    {
        TlsPeer peer(certificate, privateKey, onlineReply());
        TMTOMDBStoreNativeObject s(peer.url());
        s.TimeoutMs = 10000;
        const T_SALIDA a = s.IsServiceOnline();
        EXPECT_EQ(a.CODIGO_SALIDA, -1);
        EXPECT_TRUE(a.DESCRIPCION_SALIDA.startsWith(QStringLiteral("Communication with the document service at https://127.0.0.1")))
            << qPrintable(a.DESCRIPCION_SALIDA);
        EXPECT_EQ(peer.answered(), 0) << "no request went to an untrusted peer";
    }

    // The default configuration is shared by the whole process, so it is kept here to be put back
    // at the end.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(certificate);
    // Has to be in place before the client opens its connection, since new SSL sockets start from
    // the default configuration.
    QSslConfiguration::setDefaultConfiguration(trusting);
    {
        // A new peer, so its count starts again from 0.
        TlsPeer peer(certificate, privateKey, onlineReply());
        TMTOMDBStoreNativeObject s(peer.url());
        s.TimeoutMs = 10000;
        const T_SALIDA a = s.IsServiceOnline();
        EXPECT_EQ(a.CODIGO_SALIDA, 0) << qPrintable(a.DESCRIPCION_SALIDA);
        EXPECT_EQ(a.DESCRIPCION_SALIDA, QStringLiteral("seguro"));
        EXPECT_EQ(peer.answered(), 1);
    }
    // Reached even when a check above fails, because those are EXPECTs; an ASSERT there would
    // return first and leave the certificate trusted for later tests.
    QSslConfiguration::setDefaultConfiguration(before);
}
