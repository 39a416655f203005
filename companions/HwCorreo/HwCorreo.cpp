// The C export of libHwCorreo.so (see include/tarvel/HwCorreo.h).
#include "tarvel/HwCorreo.h"

#include "companions/CompanionData/CompanionStatement.h"
#include "companions/HwCorreo/ComposerRows.h"
#include "companions/HwCorreo/MailComposer.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QMessageBox>

#include <cstddef>
#include <cstdio>

namespace {

// These numbers are what the C caller receives, so they must keep their values.
enum Result : int32_t { Shown = 0, NoData = 1, ProviderFailed = 3 };

QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The mailbox member is read only after the version and size show that the caller's structure
// reaches it; the order of the tests matters.
bool hasMailbox(const TarvelCompanionData* data)
{
    return CompanionStatement::usable(data) && data->version >= 2
           && data->size >= offsetof(TarvelCompanionData, mailbox) + sizeof(data->mailbox) && data->mailbox;
}

// Gives each value one fixed text, whatever the locale, for placeholders, address cells and the
// CSV alike. Null becomes an empty string.
QString textOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is taken as a plain date: 2024-05-01 00:00:00 gives
        // 2024-05-01, while 08:30 keeps its time.
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    default:
        return v.toString();
    }
}

} // namespace

// Reads all records into memory, asks for the sender's mailbox and then runs the composer modally.
// Shown means that the window was opened and closed, not that any mail went out.
TARVEL_COMPANION_EXPORT int32_t FGenerarCorreo(void* appWindow, const TarvelCompanionData* data, const char16_t* program,
                                               const char16_t* user, const char16_t* password,
                                               const char16_t* commandText)
{
    (void)program;
    (void)user;
    (void)password; // the mailbox password comes from the server, for this user only
    // Widgets need a QApplication, so a plain QCoreApplication, or none, ends here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !hasMailbox(data))
        return NoData;
    QWidget* parent = nullptr;
    // The pointer must have been handed over as a QObject*; an object that is not a widget simply
    // gives a window without parent.
    if (auto* o = static_cast<QObject*>(appWindow))
        parent = qobject_cast<QWidget*>(o);
    try {
        CompanionStatement statement(data, QStringLiteral("DtsPTemporal"), fromWide(commandText));
        if (!statement.prepared() || !statement.open()) {
            QMessageBox::warning(parent, QStringLiteral("Correo Electrónico"),
                                 QStringLiteral("No fue posible leer los registros: %1").arg(statement.errorText()));
            return ProviderFailed;
        }
        ComposerRows rows;
        rows.fields = statement.fieldNames();
        rows.textFields = QVector<bool>(rows.fields.size(), true);
        QVector<bool> typed(rows.fields.size(), false);
        for (int r = 0; r < statement.rowCount(); ++r) {
            QStringList row;
            for (int f = 0; f < rows.fields.size(); ++f) {
                const QVariant v = statement.value(r, f);
                // The first value that is not null decides the column's kind. With null, 12.5 and
                // -3 the second row marks it as not text, so -3 goes to the CSV without an
                // apostrophe; a column of nulls stays text.
                if (!typed[f] && v.isValid() && !v.isNull()) {
                    rows.textFields[f] = v.typeId() == QMetaType::QString;
                    typed[f] = true;
                }
                row << textOf(v);
            }
            rows.rows << row;
        }

        TarvelMailbox mailbox{u"", u"", u""};
        ComposerSender sender;
        // On any other result the sender stays empty; the composer still opens, but its send
        // button is disabled.
        if (data->mailbox(data->session, &mailbox) == 0) {
            sender.name = fromWide(mailbox.name).trimmed();
            sender.address = fromWide(mailbox.address).trimmed();
            sender.password = fromWide(mailbox.password).trimmed();
        }
        if (sender.address.isEmpty())
            QMessageBox::information(parent, QStringLiteral("Correo Electrónico"),
                                     QStringLiteral("El usuario no tiene buzón de correo: no es posible enviar."));
        MailComposer composer(std::move(rows), std::move(sender), parent);
        composer.exec();
        return Shown;
    } catch (const std::exception& e) {
        // Exceptions are turned into a result code here because they must not cross the C
        // interface.
        std::fprintf(stderr, "HwCorreo: %s\n", e.what());
        return ProviderFailed;
    } catch (...) {
        std::fprintf(stderr, "HwCorreo: unknown error\n");
        return ProviderFailed;
    }
}
