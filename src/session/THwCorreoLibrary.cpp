/*
 * Loads the mail library on demand, looks up its entry point and passes the caller's texts on as
 * UTF-16 pointers.
 */
#include "session/THwCorreoLibrary.h"

#include "tarvel/HwCorreo.h"

THwCorreoLibrary::THwCorreoLibrary() : m_library(suiteName(), loadErrorMessage()) {}

QString THwCorreoLibrary::suiteName()
{
    return QStringLiteral("HwCorreo.dll");
}

QString THwCorreoLibrary::loadErrorMessage()
{
    return QStringLiteral("No se ha sido posible cargar la librería de Correos: HwCorreo.dll.");
}

bool THwCorreoLibrary::fGenerarCorreo(QObject* appWindow, const TarvelCompanionData* data, const QString& program,
                                      const QString& user, const QString& password, const QString& commandText)
{
    m_library.load();
    auto f = m_library.function<HwGenerarCorreoFunction>("FGenerarCorreo");
    if (!f)
        return false;
    // The pointers lead into the caller's strings, which outlive this call. The true returned
    // below means only that the function was called, not that a mail was sent.
    f(appWindow, data, TCompanionLibrary::wide(program), TCompanionLibrary::wide(user),
      TCompanionLibrary::wide(password), TCompanionLibrary::wide(commandText));
    return true;
}
