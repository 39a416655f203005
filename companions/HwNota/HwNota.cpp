// The C export of libHwNota.so (see include/tarvel/HwNota.h).
//
// The connection arrives as the QObject* of the caller's connection component. Its class is
// checked by name (the library carries its own copy of the dataset layer, so a cast through
// the meta-object would never match) and its providers serve the notes: the SQL text is the
// notes window's statement, whose named parameters are bound from the scope given here.
#include "tarvel/HwNota.h"

#include "NotesReport.h"
#include "data/TCustomRemoteServer.h"
#include "notes/NotesQuery.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {

QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Where the print goes when no preview can be shown: the file the environment names, or a
// file in the temporary folder on the offscreen platform; empty for the preview.
QString pdfTarget()
{
    const QString named = qEnvironmentVariable("TARVEL_HWNOTA_PDF");
    if (!named.isEmpty())
        return named;
    const bool offscreen = qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")
                           || QGuiApplication::platformName() == QLatin1String("offscreen");
    if (offscreen || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QDir::temp().filePath(QStringLiteral("HwNota-%1.pdf").arg(QCoreApplication::applicationPid()));
    return QString();
}

} // namespace

TARVEL_COMPANION_EXPORT int32_t PImprimirNota(void* appWindow, void* connection, const char16_t* user,
                                              const char16_t* formName, const char16_t* fieldName,
                                              const char16_t* fieldValue, const char16_t* alias, const char16_t* sql)
{
    try {
        auto* object = static_cast<QObject*>(connection);
        if (!object || !object->inherits("TCustomRemoteServer") || !QCoreApplication::instance())
            return 1;
        auto* server = static_cast<TCustomRemoteServer*>(object);
        const NotesScope scope{fromWide(formName), fromWide(user), fromWide(fieldName), fromWide(fieldValue)};
        Q_UNUSED(alias);

        TClientDataSet notes;
        notes.setRemoteServer(server->provider());
        notes.setProviderName(QStringLiteral("DtsPGnNotas"));
        notes.setCommandText(fromWide(sql));
        for (int i = 0; i < notes.params().count(); ++i) {
            TParam& p = notes.params()[i];
            bool known = false;
            const QString value = NotesQuery::bindValue(p.name(), scope, &known);
            if (!known)
                return 2;
            p.setAsString(value);
        }
        notes.open();

        QTextDocument document;
        document.setHtml(NotesReport::html(&notes, NotesReport::title(scope.form, scope.field, scope.value)));

        const QString pdf = pdfTarget();
        if (!pdf.isEmpty()) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setDocName(QStringLiteral("Notas"));
            document.print(&printer);
            return 0;
        }
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, qobject_cast<QWidget*>(static_cast<QObject*>(appWindow)));
        preview.setWindowTitle(QStringLiteral("Notas"));
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&document](QPrinter* p) { document.print(p); });
        preview.exec();
        return 0;
    } catch (...) {
        // Nothing may cross the C boundary; the print simply does not happen.
        return 3;
    }
}
