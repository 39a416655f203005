/*
 * Runs the mail client against a live test server and compares what that server received with what
 * the test asked to send. Each client test starts a server in one mode, asserts that it runs,
 * takes its settings through an ini file written for that server, sends, and then waits for
 * messages before it indexes the result. The shared helpers give a working setup and a small
 * message, and a test alters one part of them to provoke the behaviour it checks. Two tests need
 * no server: one reads a settings file, the other decodes the header words that MimeWriter
 * produces.
 */
#include "mail/MimeWriter.h"
#include "mail/SmtpClient.h"
#include "mail/SmtpSettings.h"
#include "support/SmtpTestServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts the server's own ini section between two decoys and reads it back, so the client tests pass
// through the ini reader as well. [OTRA] before it names another SERVIDOR and [MAS] after it sets
// PORT=1; a reader that ignored section borders would end up with the wrong host or port. The
// server's text is followed directly by [MAS], so it has to end with a line break.
SmtpSettings settingsFor(const SmtpTestServer& server, bool useSsl, bool useTls, bool exchange = false)
{
    // The folder and the ini file in it are deleted when this function returns, so everything the
    // caller needs must already be in the returned settings.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Textos.ini"));
    QFile f(ini);
    // EXPECT rather than ASSERT, because googletest's fatal assertions can be used only in
    // functions that return void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[OTRA]\nSERVIDOR=otro\n" + server.iniSection(useSsl, useTls, exchange, 5) + "[MAS]\nPORT=1\n").toUtf8());
    // Closing flushes the buffered text to disk; readFile gets just the path, so text still in the
    // buffer would be missing for it.
    f.close();
    return SmtpSettings::readFile(ini);
}

// The sender is the account the test server knows, with one recipient and no attachments. Tests
// change their own copy.
MailMessage simpleMessage()
{
    MailMessage m;
    m.subject = QStringLiteral("Aviso");
    m.fromAddress = QLatin1String(SmtpTestServer::kUser);
    m.fromName = QStringLiteral("Ana");
    m.to = {QStringLiteral("destino@tarvel.test")};
    m.body = QStringLiteral("Hola");
    return m;
}

// A key that is absent or not a string gives an empty string, so a comparison with an expected
// text fails with a message instead of stopping the run.
QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

// Section name, key names and the S/N values appear in mixed case, and the host has blanks on both
// sides that must go. The file says nothing about exchange, so that flag shows its default. A file
// that does not exist gives an empty host and port 0 but keeps certificate verification on, so
// leaving the key out never weakens the check.
TEST(SmtpSettings, ReadsTheCorreoSectionWithoutRegardToCase)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("t.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Otra]\nservidor=no\n[correo]\nServidor= smtp.example.org \nport=587\nuseassl=s\nUSETLS=S\nVERIFICARCERT=N\n");
    f.close();
    const SmtpSettings s = SmtpSettings::readFile(f.fileName());
    EXPECT_EQ(s.host, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(s.port, 587);
    EXPECT_TRUE(s.useSsl);
    EXPECT_TRUE(s.useTls);
    EXPECT_FALSE(s.useExchange);
    EXPECT_FALSE(s.verifyCertificate);
    EXPECT_FALSE(s.implicitTls());
    const SmtpSettings none = SmtpSettings::readFile(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_TRUE(none.host.isEmpty());
    EXPECT_EQ(none.port, 0);
    EXPECT_TRUE(none.verifyCertificate);
}

// The message as a mail reader (Python's email package) reads it back from the server.
TEST(SmtpClient, MessageArrivesAsWritten)
{
    SmtpTestServer server(SmtpTestServer::Mode::Plain);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    MailMessage m;
    // If the line breaks were copied into the header, the text after them would become header
    // lines of their own, one of them a hidden recipient. The sender's name below carries the same
    // trap.
    m.subject = QStringLiteral("Reunión de área\r\nBcc: intruso@tarvel.test\nX-Otro: sí");
    m.fromAddress = QStringLiteral("ana@tarvel.test");
    m.fromName = QStringLiteral("Ana María Núñez\nBcc: intruso@tarvel.test");
    m.to = {QStringLiteral("jefe@tarvel.test"), QStringLiteral("otro@tarvel.test")};
    // Starts with an empty line and mixes LF, CRLF and a lone CR. The leading empty line is easily
    // lost, since an empty line also separates the headers from the body.
    m.body = QStringLiteral("\nFecha: 01/02/2026\nPrioridad: Alta\r\n\n1: Llamar a José\rTexto: ñandú €\n");
    QByteArray binary(3000, '\0');
    // 7 shares no factor with 256, so the values run through all 256 bytes before repeating, NUL,
    // CR and LF among them; i = 37 gives 259, stored as 3. 3000 bytes hold that cycle more than
    // eleven times.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    m.attachments = {{QStringLiteral("informe año.txt"), QByteArray("línea 1\nlínea 2\n"), QString()},
                     {QStringLiteral("datos.bin"), binary, QString()}};
    // The exchange flag is on and both user and password are empty: the send has to succeed
    // without a login.
    const SmtpResult r = SmtpClient(settingsFor(server, false, false, true)).send(m, QString(), QString());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const auto got = server.waitForMessages(1);
    // Fatal, because got[0] below must exist.
    ASSERT_EQ(got.size(), 1);
    const QJsonObject& o = got[0];
    EXPECT_EQ(text(o, "mail_from"), QStringLiteral("ana@tarvel.test"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(o.value(QLatin1String("rcpt_tos")).toArray(), (QJsonArray{QStringLiteral("jefe@tarvel.test"), QStringLiteral("otro@tarvel.test")}));
    // CR and LF are each replaced by one blank, so the CRLF leaves two blanks before "Bcc" and the
    // single LF leaves one before "X-Otro".
    EXPECT_EQ(text(o, "subject"), QStringLiteral("Reunión de área  Bcc: intruso@tarvel.test X-Otro: sí"));
    // One display name, quoted by the reader because of its ':' and '@' (Python's reader
    // puts a blank between the encoded words of a name, hence the simplified()).
    EXPECT_EQ(text(o, "from").simplified().toStdString(), QStringLiteral("\"Ana María Núñez Bcc: intruso@tarvel.test\" <ana@tarvel.test>").toStdString());
    EXPECT_EQ(text(o, "to"), QStringLiteral("jefe@tarvel.test, otro@tarvel.test"));
    // No value made a header of its own, and the accented ones travel as encoded words.
    const QJsonArray names = o.value(QLatin1String("header_names")).toArray();
    for (const auto& n : names) {
        EXPECT_NE(n.toString().toLower(), QStringLiteral("bcc"));
        EXPECT_NE(n.toString().toLower(), QStringLiteral("x-otro"));
    }
    EXPECT_TRUE(text(o, "raw_headers").contains(QStringLiteral("Subject: =?UTF-8?B?")));
    for (const QString& line : text(o, "raw_headers").split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 78) << line.toStdString();
    // After CRLF is folded to LF, the three kinds of line break must look the same: the lone CR
    // between "José" and "Texto" has become a line break, and the empty first line is still there.
    EXPECT_EQ(text(o, "body").replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QStringLiteral("\nFecha: 01/02/2026\nPrioridad: Alta\n\n1: Llamar a José\nTexto: ñandú €\n"));
    const QJsonArray att = o.value(QLatin1String("attachments")).toArray();
    ASSERT_EQ(att.size(), 2);
    EXPECT_EQ(att[0].toObject().value(QLatin1String("filename")).toString(), QStringLiteral("informe año.txt"));
    EXPECT_EQ(QByteArray::fromBase64(att[0].toObject().value(QLatin1String("data")).toString().toLatin1()), QByteArray("línea 1\nlínea 2\n"));
    EXPECT_EQ(att[1].toObject().value(QLatin1String("filename")).toString(), QStringLiteral("datos.bin"));
    // The bytes travel inside JSON as base64 and are decoded before the comparison. A single
    // converted line break or a cut at the NUL would show here.
    EXPECT_EQ(QByteArray::fromBase64(att[1].toObject().value(QLatin1String("data")).toString().toLatin1()), binary);
}

TEST(SmtpClient, LongAccentedSubjectFoldsIntoWordsAMailReaderJoins)
{
    SmtpTestServer server(SmtpTestServer::Mode::Plain);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    MailMessage m = simpleMessage();
    // 40 letters of two UTF-8 bytes, 18 ASCII characters and 30 signs of three bytes make 80 + 18
    // + 90 = 188 bytes, far more than one encoded word holds. The middle part looks like an
    // encoded word itself; it must arrive as literal text and not be decoded by the reader.
    m.subject = QString(40, QChar(0x00f1)) + QStringLiteral(" =?UTF-8?B?Zm9v?= ") + QString(30, QChar(0x20ac));
    ASSERT_TRUE(SmtpClient(settingsFor(server, false, false, true)).send(m, {}, {}).ok());
    const auto got = server.waitForMessages(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(text(got[0], "subject"), m.subject);
}

TEST(SmtpClient, StartTlsWithAuthenticationAndTheSiteCertificate)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    const SmtpResult r = SmtpClient(settingsFor(server, true, true)).send(simpleMessage(), QLatin1String(SmtpTestServer::kUser),
                                                                         QLatin1String(SmtpTestServer::kPassword));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const auto got = server.waitForMessages(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].value(QLatin1String("tls")).toBool());
    EXPECT_EQ(text(got[0], "login"), QLatin1String(SmtpTestServer::kUser));
    const QStringList commands = server.commands();
    ASSERT_GE(commands.size(), 3);
    // The client may log in with either mechanism, so the first one is used if it was recorded and
    // the second otherwise. With STARTTLS at index 1 and AUTH PLAIN at 3 the check reads 1 < 3. If
    // neither was recorded the right side is -1 and the check fails.
    EXPECT_LT(commands.indexOf(QStringLiteral("STARTTLS")), commands.indexOf(QStringLiteral("AUTH PLAIN")) < 0
                                                               ? commands.indexOf(QStringLiteral("AUTH LOGIN"))
                                                               : commands.indexOf(QStringLiteral("AUTH PLAIN")));
}

TEST(SmtpClient, ImplicitTls)
{
    SmtpTestServer server(SmtpTestServer::Mode::Tls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    SmtpSettings s = settingsFor(server, true, false);
    EXPECT_FALSE(s.implicitTls()); // not port 465
    // SSL is on without STARTTLS, but the port does not select implicit TLS. The client and a
    // server that expects TLS from the first byte then do not understand each other, and that has
    // to show up in the Connect stage.
    const SmtpResult plain = SmtpClient(s).send(simpleMessage(), QLatin1String(SmtpTestServer::kUser), QLatin1String(SmtpTestServer::kPassword));
    EXPECT_FALSE(plain.ok());
    EXPECT_EQ(plain.stage, SmtpResult::Stage::Connect);
    // The single change from the failed attempt, so the success below can be put down to this
    // flag.
    s.forceImplicitTls = true;
    const SmtpResult r = SmtpClient(s).send(simpleMessage(), QLatin1String(SmtpTestServer::kUser), QLatin1String(SmtpTestServer::kPassword));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const auto got = server.waitForMessages(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(text(got[0], "login"), QLatin1String(SmtpTestServer::kUser));
}

// A server that offers authentication but not STARTTLS never hears the password.
TEST(SmtpClient, StartTlsRequiredFailsBeforeThePasswordIsSent)
{
    SmtpTestServer server(SmtpTestServer::Mode::Auth);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    const SmtpResult r = SmtpClient(settingsFor(server, true, true)).send(simpleMessage(), QLatin1String(SmtpTestServer::kUser),
                                                                         QLatin1String(SmtpTestServer::kPassword));
    EXPECT_EQ(r.kind, SmtpResult::Kind::StartTlsMissing) << r.error.toStdString();
    EXPECT_EQ(r.stage, SmtpResult::Stage::Connect);
    EXPECT_FALSE(r.error.contains(QLatin1String(SmtpTestServer::kPassword)));
    EXPECT_TRUE(server.authAttempts().isEmpty());
    for (const QString& c : server.commands())
        EXPECT_FALSE(c.startsWith(QLatin1String("AUTH")) || c == QLatin1String("MAIL")) << c.toStdString();
    EXPECT_TRUE(server.messages().isEmpty());
    // The same server without the STARTTLS demand takes the login in the clear, as configured.
    ASSERT_TRUE(SmtpClient(settingsFor(server, false, false)).send(simpleMessage(), QLatin1String(SmtpTestServer::kUser),
                                                                   QLatin1String(SmtpTestServer::kPassword)).ok());
    // Both sends went to this server, so a count of one also confirms that the first made no login
    // attempt.
    EXPECT_EQ(server.authAttempts().size(), 1);
}

TEST(SmtpClient, EachFailureHasItsKindAndStage)
{
    using K = SmtpResult::Kind;
    using S = SmtpResult::Stage;
    SmtpTestServer tls(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(tls.running()) << tls.error().toStdString();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // A port that was just listening and is closed again should refuse the connection at once,
    // which gives the "unreachable" case without a long wait.
    const int closedPort = closed.serverPort();
    closed.close();
    QTcpServer silent; // accepts and never greets
    // Has to stay in scope until the loop is done. Its case lowers the timeout to one second,
    // which is about what it adds to the run.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    // Settings and message are functions, so each case builds its own when its turn comes and
    // cannot change another's. The expected stage tells how far the send got; the cases of kind
    // Settings expect None.
    struct Case {
        const char* name;
        std::function<SmtpSettings()> settings;
        std::function<MailMessage()> message;
        QString password;
        K kind;
        S stage;
    };
    const QString good = QLatin1String(SmtpTestServer::kPassword);
    const auto tlsSettings = [&] { return settingsFor(tls, true, true); };
    const auto msg = [] { return simpleMessage(); };
    // "recipient refused" adds a bad address to a good one and still expects failure: one refused
    // recipient stops the whole message. A recipient that is just a blank counts as none, and one
    // with a line break is refused rather than split into a second command.
    const std::vector<Case> cases{
        {"login refused", tlsSettings, msg, QStringLiteral("mala"), K::LoginRefused, S::Connect},
        {"recipient refused", tlsSettings, [] { MailMessage m = simpleMessage(); m.to << QStringLiteral("rechazado@tarvel.test"); return m; },
         good, K::RecipientRefused, S::Send},
        {"no recipients", tlsSettings, [] { MailMessage m = simpleMessage(); m.to = {QStringLiteral(" ")}; return m; }, good,
         K::NoRecipients, S::Send},
        {"address with a line break", tlsSettings,
         [] { MailMessage m = simpleMessage(); m.to = {QStringLiteral("a@b\r\nRCPT TO:<x@y>")}; return m; }, good,
         K::RecipientRefused, S::Send},
        {"certificate not trusted",
         [&] { SmtpSettings s = settingsFor(tls, true, true); s.caFile = QStringLiteral("/etc/ssl/certs/ca-certificates.crt"); return s; },
         msg, good, K::Tls, S::Connect},
        {"unreachable", [&] { SmtpSettings s = settingsFor(tls, false, false); s.port = closedPort; return s; }, msg, good,
         K::Unreachable, S::Connect},
        {"no greeting in time", [&] { SmtpSettings s = settingsFor(tls, false, false); s.port = silent.serverPort(); s.timeoutSeconds = 1; return s; },
         msg, good, K::Unreachable, S::Connect},
        {"no host", [&] { SmtpSettings s = settingsFor(tls, true, true); s.host.clear(); return s; }, msg, good, K::Unreachable, S::Connect},
        {"port 0", [&] { SmtpSettings s = settingsFor(tls, true, true); s.port = 0; return s; }, msg, good, K::Unreachable, S::Connect},
        {"host that is a URL", [&] { SmtpSettings s = settingsFor(tls, true, true); s.host = QStringLiteral("evil.test/x@127.0.0.1"); return s; },
         msg, good, K::Settings, S::None},
        {"STARTTLS without the TLS layer", [&] { return settingsFor(tls, false, true); }, msg, good, K::Settings, S::None},
    };
    for (const Case& c : cases) {
        const SmtpResult r = SmtpClient(c.settings()).send(c.message(), QLatin1String(SmtpTestServer::kUser), c.password);
        // The casts to int make a mismatch print as plain numbers.
        EXPECT_EQ(int(r.kind), int(c.kind)) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(int(r.stage), int(c.stage)) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
        EXPECT_FALSE(r.error.contains(good)) << c.name;
    }
    EXPECT_TRUE(tls.messages().isEmpty());
    // Verification switched off lets a certificate nobody vouches for through.
    SmtpSettings off = settingsFor(tls, true, true);
    // Without the authority file, success can come only from the switched-off verification. This
    // send does deliver a message, so it has to stay after the check that the server received
    // nothing.
    off.caFile.clear();
    off.verifyCertificate = false;
    EXPECT_TRUE(SmtpClient(off).send(simpleMessage(), QLatin1String(SmtpTestServer::kUser), good).ok());
}

TEST(SmtpClient, SendsA25MiBAttachmentWithProgress)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    // Left uninitialized because the generator overwrites it all: 26,214,400 bytes are 6,553,600
    // whole 32-bit words with no rest.
    QByteArray big(25 * 1024 * 1024, Qt::Uninitialized);
    auto* words = reinterpret_cast<quint32*>(big.data());
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator gen(17);
    gen.fillRange(words, big.size() / 4);
    MailMessage m = simpleMessage();
    m.attachments = {{QStringLiteral("grande.dat"), big, QString()}};
    SmtpClient client(settingsFor(server, true, true));
    qint64 last = 0, total = 0;
    int calls = 0;
    // Returning true lets the send go on. The amount sent may stay the same between two calls but
    // must not go back.
    client.setProgress([&](qint64 sent, qint64 all) {
        EXPECT_GE(sent, last);
        last = sent;
        total = all;
        ++calls;
        return true;
    });
    const SmtpResult r = client.send(m, QLatin1String(SmtpTestServer::kUser), QLatin1String(SmtpTestServer::kPassword));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_GT(calls, 1);
    EXPECT_EQ(last, total);
    // The total covers the message as it is sent, headers and encoding included, so it has to
    // exceed the raw attachment.
    EXPECT_GT(total, qint64(big.size()));
    const auto got = server.waitForMessages(1, 30000);
    ASSERT_EQ(got.size(), 1);
    const QJsonObject a = got[0].value(QLatin1String("attachments")).toArray().at(0).toObject();
    // Size and hash are compared instead of the data, which keeps a failure message readable.
    EXPECT_EQ(a.value(QLatin1String("size")).toInteger(), big.size());
    EXPECT_EQ(a.value(QLatin1String("sha256")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex()));
}

TEST(SmtpClient, ProgressCallbackCancels)
{
    SmtpTestServer server(SmtpTestServer::Mode::Plain);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    MailMessage m = simpleMessage();
    m.attachments = {{QStringLiteral("x.bin"), QByteArray(4 * 1024 * 1024, 'x'), QString()}};
    SmtpClient client(settingsFor(server, false, false, true));
    // Says stop as soon as 1 MiB of the message with its 4 MiB attachment has been sent. The send
    // must then end as Cancelled, and the server must not count the part it got as a message.
    client.setProgress([](qint64 sent, qint64) { return sent < 1024 * 1024; });
    EXPECT_EQ(client.send(m, {}, {}).kind, SmtpResult::Kind::Cancelled);
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST(MimeWriter, EncodedWordsNeverSplitACharacterAndStayShort)
{
    // The single "a" puts the two-byte letters at odd offsets, so a cut at an even byte count
    // would split one. The last two characters take two UTF-16 units each, so cutting by QChar
    // would split them as well.
    const QString s = QStringLiteral("a") + QString(100, QChar(0x00e9)) + QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    const QByteArray w = MimeWriter::encodeWords(s);
    QString back;
    for (const QByteArray& word : w.split(' ')) {
        const QByteArray t = word.trimmed();
        ASSERT_LE(t.size(), 75);
        ASSERT_TRUE(t.startsWith("=?UTF-8?B?") && t.endsWith("?="));
        // The prefix has 10 characters and the suffix 2, hence the start at 10 and the length less
        // 12. A word of at most 75 leaves 63 for base64, of which 60 form whole groups: up to 45
        // bytes of text.
        const QByteArray bytes = QByteArray::fromBase64(t.mid(10, t.size() - 12));
        const QString part = QString::fromUtf8(bytes);
        ASSERT_EQ(part.toUtf8(), bytes); // each word holds whole characters
        back += part;
    }
    EXPECT_EQ(back, s);
    EXPECT_EQ(MimeWriter::encodeWords(QStringLiteral("plain ascii")), QByteArray("plain ascii"));
}

} // namespace
