/*
 * Composes and sends the alert mail of a note. send gathers the settings, the sender's mailbox,
 * the body, the attachments and the recipients first, and creates the SmtpClient only when that
 * has succeeded. An Exception raised while composing is shown and ends the sending; a failure of
 * the sending itself comes back in SmtpResult, whose stage picks the message. body and attachments
 * walk the same file dataset and put it back on the row it was on.
 */
#include "notes/NotesAlertMail.h"

#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "mail/SmtpClient.h"
#include "mail/SmtpSettings.h"
#include "notes/TFrmNotas.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TField.h"
#include "platform/remote/IAppServer.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

QString text(TDataSet* ds, const char* name)
{
    TField* f = ds->findField(QLatin1String(name));
    return f && !f->isNull() ? f->asString() : QString();
}

bool isNull(TDataSet* ds, const char* name)
{
    TField* f = ds->findField(QLatin1String(name));
    return !f || f->isNull();
}

// Other codes give empty text, and body then leaves the priority line out.
QString priorityName(const QString& code)
{
    if (code == QLatin1String("0"))
        return QStringLiteral("Alta");
    if (code == QLatin1String("1"))
        return QStringLiteral("Media");
    if (code == QLatin1String("2"))
        return QStringLiteral("Baja");
    return QString();
}

// A stored path as this machine reads it: the suite's drive paths are mapped, local paths
// are kept.
QString localPath(const QString& stored)
{
    const QString path = stored.trimmed();
    // Only a colon in second place marks a drive path: "C:\DOCS\ACTA.PDF" is mapped,
    // "/srv/acta.pdf" is kept. The size check keeps path[1] in range.
    if (path.size() > 1 && path[1] == u':')
        return SuitePaths::toLocal(path);
    return path;
}

QString fileNamePart(const QString& stored)
{
    QString path = stored.trimmed();
    // Separators are unified first, so "C:\DOCS\ACTA.PDF" gives "ACTA.PDF" on any system.
    path.replace(u'\\', u'/');
    return path.section(u'/', -1);
}

void plainMessage(const QString& message)
{
    DialogService::instance().messageBox(QApplication::applicationDisplayName(), message, MsgIcon::None, MsgButtons::Ok);
}

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

QString NotesAlertMail::body(TDataSet* notes, TDataSet* files)
{
    QStringList lines{QString()};
    if (!isNull(notes, "FEC_ALER"))
        lines << QStringLiteral("Fecha: ") + FormatSettings::current().formatDateTime(notes->fieldByName(QStringLiteral("FEC_ALER"))->asDateTime());
    const QString priority = priorityName(text(notes, "PRI_ALER"));
    if (!priority.isEmpty())
        lines << QStringLiteral("Prioridad: ") + priority;
    lines << QString();
    for (int i = 1; i <= 5; ++i) {
        // The label is the field's own number: with only DES_NOT3 filled the body shows "3: ",
        // without renumbering.
        const QByteArray name = "DES_NOT" + QByteArray::number(i);
        if (!isNull(notes, name.constData()))
            lines << QStringLiteral("%1: ").arg(i) + text(notes, name.constData());
    }
    if (!isNull(notes, "LIT_NOTA")) {
        lines << QStringLiteral("Texto: ");
        QString free = text(notes, "LIT_NOTA");
        // CR LF must go first; replacing single CRs before it would turn one line break into two.
        free.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        lines << free.split(u'\n');
    }
    lines << QString();
    if (files && files->active() && !files->isEmpty()) {
        lines << QString();
        files->disableControls();
        // The loop moves the dataset's current row, so bound controls are switched off meanwhile
        // and the bookmark brings the row back.
        const TBookmark at = files->bookmark();
        files->first();
        while (!files->eof()) {
            lines << QStringLiteral("Archivo: ") + fileNamePart(text(files, "RUT_FILE"));
            lines << text(files, "DES_FILE");
            files->next();
        }
        files->gotoBookmark(at);
        files->enableControls();
    }
    return lines.join(QStringLiteral("\r\n"));
}

QVector<MailAttachment> NotesAlertMail::attachments(TDataSet* files)
{
    QVector<MailAttachment> out;
    if (!files || !files->active() || files->isEmpty())
        return out;
    files->disableControls();
    const TBookmark at = files->bookmark();
    // Reading can throw, so the row and the controls are restored on that path too before the
    // exception goes on to the caller.
    try {
        files->first();
        while (!files->eof()) {
            const QString stored = text(files, "RUT_FILE").trimmed();
            const QString path = localPath(stored);
            QFile f(path);
            // The isFile test refuses folders as well as missing paths. One unreadable file stops
            // the whole mail instead of letting it go out without that attachment.
            if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("No se puede leer el archivo de la nota \"%1\": %2")
                                    .arg(stored, QFileInfo(path).isFile() ? f.errorString() : QStringLiteral("no existe")));
            out << MailAttachment{QFileInfo(path).fileName(), f.readAll(), QString()};
            files->next();
        }
    } catch (...) {
        files->gotoBookmark(at);
        files->enableControls();
        throw;
    }
    files->gotoBookmark(at);
    files->enableControls();
    return out;
}

void NotesAlertMail::send(TFrmNotas& window)
{
    TDataSet* note = window.qryGnNotas();
    const SmtpSettings settings = SmtpSettings::readFile(SuitePaths::toLocal(QStringLiteral("C:\\TARVEL\\Version\\Textos.ini")));
    MailMessage message;
    QString login;
    QString password;
    try {
        // The sender: the mailbox of the session's own user, from the server.
        TCustomRemoteServer* server = window.qryGnNotas()->remoteServerComponent();
        if (!server)
            throw Exception(QStringLiteral("Las notas no tienen conexión con el servidor"));
        // The single empty slot is an output argument: the call fills it with a list of name,
        // login and password, read below by position. A missing entry reads as empty text.
        QVariantList args{QVariant()};
        server->appServer()->call(QStringLiteral("BuscarBuzonCorreo"), args);
        const QVariantList mailbox = args.value(0).toList();
        const QString name = mailbox.value(0).toString().trimmed();
        login = mailbox.value(1).toString().trimmed();
        password = mailbox.value(2).toString().trimmed();
        // Sending ends here, without a message, only when both are empty; one of them is enough to
        // go on.
        if (login.isEmpty() && password.isEmpty())
            return;

        message.subject = text(note, "TEM_NOTA");
        message.fromAddress = login;
        message.fromName = name;
        message.body = body(note, window.qryGnNfile());
        message.attachments = attachments(window.qryGnNfile());

        // The recipients: the alternate user's mailbox, which may list several addresses.
        const QString alternate = text(note, "USU_ALTE");
        if (!alternate.isEmpty()) {
            SClientDataSet* q = window.qryTemporal();
            q->close();
            q->setCommandText(QStringLiteral("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = :COD_USUA"));
            q->params().paramByName(QStringLiteral("COD_USUA")).setAsString(alternate);
            q->open();
            if (!q->isEmpty())
                message.to = MailMessage::splitAddresses(text(q, "USU_MBOX"));
            q->close();
        }
    } catch (const EAbort&) {
        // EAbort is caught ahead of Exception so that it reaches the caller without a message box.
        throw;
    } catch (const Exception& e) {
        plainMessage(e.message());
        return;
    }

    // Declared outside the block so that it outlives the wait cursor, which is gone before any
    // result message is shown.
    SmtpResult result;
    {
        WaitCursor wait;
        SmtpClient client(settings);
        QElapsedTimer painted;
        painted.start();
        // The window keeps painting while a large message goes out; no input reaches it.
        client.setProgress([&painted](qint64, qint64) {
            // Limits the repainting: with calls 30 ms apart, those at 30, 60 and 90 ms do nothing,
            // and the one at 120 ms paints and restarts the timer.
            if (painted.elapsed() > 100) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                painted.restart();
            }
            return true;
        });
        result = client.send(message, login, password);
    }
    password.fill(u'\0');
    if (result.ok())
        return;
    // A Connect failure names the host, a Send failure carries the window's title and the kind of
    // error, and any other stage shows the error text alone.
    if (result.stage == SmtpResult::Stage::Connect)
        plainMessage(QStringLiteral("Imposible conectar con el servidor \"%1\"\r%2").arg(settings.host, result.error));
    else if (result.stage == SmtpResult::Stage::Send)
        DialogService::instance().messageBox(window.tituloForma(),
                                             QStringLiteral("Error enviando correo electrónico. \r\n%1: %2").arg(result.kindName(), result.error),
                                             MsgIcon::Error, MsgButtons::Ok);
    else
        plainMessage(result.error);
}
