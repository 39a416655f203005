// The C export of libHwNota.so (see include/tarvel/HwNota.h).
//
// The notes are read through the data table the module lends for the call: the SQL text is
// the notes window's statement, whose named parameters are bound from the scope given here.
#include "tarvel/HwNota.h"

#include "companions/CompanionData/CompanionStatement.h"
#include "companions/HwNota/NotesReport.h"
#include "companions/HwNota/NotesScope.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <cstdio>

namespace {

enum Result : int32_t { Printed = 0, NoData = 1, UnknownParameter = 2, ProviderFailed = 3, PrintFailed = 4 };

QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

bool offscreen()
{
    return qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")
           || QGuiApplication::platformName() == QLatin1String("offscreen");
}

bool canShowWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && !offscreen();
}

// Where the print goes when no preview can be shown: the file the environment names, or a
// file in the temporary folder on the offscreen platform; empty for the preview.
QString pdfTarget()
{
    const QString named = qEnvironmentVariable("TARVEL_HWNOTA_PDF");
    if (!named.isEmpty())
        return named;
    if (!canShowWindows())
        return QDir::temp().filePath(QStringLiteral("HwNota-%1.pdf").arg(QCoreApplication::applicationPid()));
    return QString();
}

// Tells the user why nothing was printed: a message box where one can be answered, the
// standard error stream otherwise.
int32_t failed(QWidget* window, Result result, const QString& reason)
{
    const QString text = QStringLiteral("No fue posible imprimir las notas: %1").arg(reason);
    if (canShowWindows())
        QMessageBox::warning(window, QStringLiteral("Notas"), text);
    else
        std::fprintf(stderr, "HwNota: %s\n", text.toLocal8Bit().constData());
    return result;
}

int32_t print(QWidget* window, const TarvelCompanionData* data, const NotesScope& scope, const QString& sql)
{
    CompanionStatement notes(data, QStringLiteral("DtsPGnNotas"), sql);
    if (!notes.prepared())
        return failed(window, ProviderFailed, notes.errorText());
    for (const QString& name : notes.paramNames()) {
        QString value;
        if (!scope.parameterValue(name, &value))
            return failed(window, UnknownParameter, QStringLiteral("parámetro desconocido :%1").arg(name));
        if (!notes.bind(name, value))
            return failed(window, ProviderFailed, notes.errorText());
    }
    if (!notes.open())
        return failed(window, ProviderFailed, notes.errorText());

    QTextDocument document;
    document.setHtml(NotesReport::html(notes, NotesReport::title(scope.form, scope.field, scope.value)));

    const QString pdf = pdfTarget();
    QPrinter printer(QPrinter::HighResolution);
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setDocName(QStringLiteral("Notas"));
        document.print(&printer);
        return printer.printerState() == QPrinter::Error
                   ? failed(window, PrintFailed, QStringLiteral("no se pudo escribir %1").arg(pdf))
                   : Printed;
    }
    QPrintPreviewDialog preview(&printer, window);
    preview.setWindowTitle(QStringLiteral("Notas"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter* p) { document.print(p); });
    preview.exec();
    return Printed;
}

} // namespace

TARVEL_COMPANION_EXPORT int32_t PImprimirNota(void* appWindow, const TarvelCompanionData* data, const char16_t* user,
                                              const char16_t* formName, const char16_t* fieldName,
                                              const char16_t* fieldValue, const char16_t* alias, const char16_t* sql)
{
    try {
        if (!CompanionStatement::usable(data) || !QCoreApplication::instance())
            return NoData;
        Q_UNUSED(alias);
        QWidget* window = qobject_cast<QWidget*>(static_cast<QObject*>(appWindow));
        const NotesScope scope{fromWide(formName), fromWide(user), fromWide(fieldName), fromWide(fieldValue)};
        return print(window, data, scope, fromWide(sql));
    } catch (...) {
        // Nothing may cross the C boundary; the print simply does not happen.
        return PrintFailed;
    }
}
