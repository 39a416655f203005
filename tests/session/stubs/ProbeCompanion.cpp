// A stand-in companion exporting every function of the suite's companions. Each call
// appends one line "Function|argument|..." to the file named by TARVEL_PROBE_LOG; objects
// are logged by their object name, data tables by their version and their session's last
// error, absent ones as "null".
#include "tarvel/HwError.h"
#include "tarvel/HwManRepo.h"
#include "tarvel/HwrGrafica.h"
#include "tarvel/HwNota.h"
#include "tarvel/HwParams.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstddef>

namespace {

// The pointer is cast straight back from void*, so the caller must have passed the address of a
// QObject, not that of some other base of the same object. An object without a name gives an empty
// field, which stays distinct from "null".
QString object(void* p)
{
    return p ? static_cast<QObject*>(p)->objectName() : QStringLiteral("null");
}

// The text is read up to its terminating zero, so the caller must end it with one. An empty text
// gives an empty field and only a null pointer gives "null".
QString text(const char16_t* p)
{
    return p ? QString::fromUtf16(p) : QStringLiteral("null");
}

// A data table by its version and what its session says of itself (its last error).
QString table(const TarvelCompanionData* data)
{
    // This check comes first because the next step calls through the table: any table handed in
    // must carry a callable lastError that accepts its own session.
    if (!data)
        return QStringLiteral("null");
    // The error text goes in last, so percent signs inside it are not taken for place markers.
    // Version 3 with the error "busy" gives "data v3 busy", and a null error gives "data v3 null".
    return QStringLiteral("data v%1 %2").arg(data->version).arg(text(data->lastError(data->session)));
}

void log(const QStringList& items)
{
    // The file is opened anew for each call and closed on return, so a test can read the line as
    // soon as the exported function has come back. Append mode keeps the earlier lines and their
    // order.
    QFile file(qEnvironmentVariable("TARVEL_PROBE_LOG"));
    // When the file cannot be opened the line is dropped silently and the exported function still
    // answers as usual.
    if (file.open(QIODevice::Append))
        file.write((items.join(u'|') + u'\n').toUtf8());
}

} // namespace

// The pointer handed out refers to a string literal, so it stays valid after the return and the
// caller must not free it. The value argument is written without a check and must not be null.
TARVEL_COMPANION_EXPORT int32_t GetParams(const char16_t** value)
{
    log({QStringLiteral("GetParams")});
    *value = u"probe launch text";
    return 0;
}

TARVEL_COMPANION_EXPORT int32_t SetParams(const char16_t* value)
{
    log({QStringLiteral("SetParams"), text(value)});
    return 0;
}

TARVEL_COMPANION_EXPORT void PGnMostrarError(void* window, const char16_t* formTitle, const char16_t* kind,
                                             int32_t reserved, const HwErrorInfo* error)
{
    // These five fields open every line of this function. With an error the line has ten fields,
    // or eleven with the time; without one it has six.
    QStringList items{QStringLiteral("PGnMostrarError"), object(window), text(formTitle), text(kind),
                      QString::number(reserved)};
    if (error) {
        items << QString::number(error->size) << text(error->className) << text(error->message)
              << text(error->program) << text(error->user);
        // The size the caller filled in tells how much of the struct exists. The time is read only
        // if the whole field fits: were it 8 bytes at offset 40, a size of 48 would include it and
        // 47 would not. This keeps the read inside a shorter struct.
        if (error->size >= offsetof(HwErrorInfo, timeText) + sizeof(error->timeText))
            items << text(error->timeText);
    } else {
        items << QStringLiteral("no error");
    }
    log(items);
}

TARVEL_COMPANION_EXPORT int32_t MostrarPantalla(void* app, const TarvelCompanionData* data, const char16_t* program,
                                                const TarvelReportRunner* runner)
{
    // The runner is only tested for presence and never called, so this line shows that one was
    // passed but not whether it works.
    log({QStringLiteral("MostrarPantalla"), object(app), table(data), text(program),
         runner ? QStringLiteral("runner") : QStringLiteral("no runner")});
    return 0;
}

// Nothing is fetched from the statement, so logging leaves its position where the caller had it.
static QString rowsText(TarvelDataStatement* rows)
{
    return rows ? QStringLiteral("rows") : QStringLiteral("no rows");
}

TARVEL_COMPANION_EXPORT int32_t FGenerarGrafica(void* app, const TarvelCompanionData* data, TarvelDataStatement* rows,
                                                const char16_t* program, const char16_t* user)
{
    log({QStringLiteral("FGenerarGrafica"), object(app), table(data), rowsText(rows), text(program), text(user)});
    return 0;
}

TARVEL_COMPANION_EXPORT int32_t FEditarGraficaDinamica(void* app, const TarvelCompanionData* data, const char16_t* program)
{
    log({QStringLiteral("FEditarGraficaDinamica"), object(app), table(data), text(program)});
    return 0;
}

TARVEL_COMPANION_EXPORT int32_t FEliminarGraficaDinamica(void* app, const TarvelCompanionData* data, const char16_t* program)
{
    log({QStringLiteral("FEliminarGraficaDinamica"), object(app), table(data), text(program)});
    return 0;
}

TARVEL_COMPANION_EXPORT int32_t FAbrirGraficaDinamica(void* app, const TarvelCompanionData* data, int16_t graph,
                                                      const char16_t* program, TarvelDataStatement* rows)
{
    // The graph number is written in decimal, and the rows come last here, after the program,
    // following the parameter order. FGenerarGrafica has them before the program.
    log({QStringLiteral("FAbrirGraficaDinamica"), object(app), table(data), QString::number(graph), text(program),
         rowsText(rows)});
    return 0;
}

TARVEL_COMPANION_EXPORT int32_t FGenerarCorreo(void* app, const TarvelCompanionData* data, const char16_t* program,
                                               const char16_t* user, const char16_t* password,
                                               const char16_t* commandText)
{
    log({QStringLiteral("FGenerarCorreo"), object(app), table(data), text(program), text(user), text(password),
         text(commandText)});
    return 0;
}

TARVEL_COMPANION_EXPORT int32_t PImprimirNota(void* app, const TarvelCompanionData* data, const char16_t* user,
                                              const char16_t* formName, const char16_t* fieldName,
                                              const char16_t* fieldValue, const char16_t* alias, const char16_t* sql)
{
    // Nine fields, in parameter order. A test that compares whole lines depends on that order.
    log({QStringLiteral("PImprimirNota"), object(app), table(data), text(user), text(formName), text(fieldName),
         text(fieldValue), text(alias), text(sql)});
    return 0;
}

TARVEL_COMPANION_EXPORT int32_t actprogserv(const char16_t* program, const char16_t* folder, const char16_t* arguments)
{
    // This function takes neither an application object nor a data table, so its line is just the
    // name and three texts.
    log({QStringLiteral("actprogserv"), text(program), text(folder), text(arguments)});
    return 0;
}
