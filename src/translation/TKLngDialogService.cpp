/*
 * Passes the texts of each dialog request through the language definition and forwards the result
 * to the wrapped service, whose answer is returned untouched. Requests are copied before they are
 * changed, so the caller's own request keeps its source texts.
 */
#include "translation/TKLngDialogService.h"

#include "translation/TKLngDefi.h"

#include <QStringList>

TKLngDialogService::TKLngDialogService(IDialogService& inner, TKLngDefi* definition)
    : m_inner(inner), m_definition(definition)
{
}

QString TKLngDialogService::text(const QString& t) const
{
    // The pointer turns null when the definition is destroyed, and from then on the texts go
    // through as given.
    return m_definition ? m_definition->translateText(t) : t;
}

FileRequest TKLngDialogService::file(const FileRequest& request) const
{
    FileRequest out = request;
    out.caption = text(request.caption);
    // "Description|*.ext|Description 2|*.x": the descriptions are texts, the masks are not.
    QStringList parts = request.filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i] = text(parts[i]);
    out.filter = parts.join(QLatin1Char('|'));
    return out;
}

MsgButton TKLngDialogService::messageBox(const MessageRequest& request)
{
    MessageRequest out = request;
    out.caption = text(request.caption);
    out.text = text(request.text);
    return m_inner.messageBox(out);
}

std::optional<QString> TKLngDialogService::inputQuery(const QString& caption, const QString& prompt, const QString& value)
{
    // The value is the user's data, not a program text, so it is passed on untranslated.
    return m_inner.inputQuery(text(caption), text(prompt), value);
}

std::optional<QString> TKLngDialogService::openFile(const FileRequest& request)
{
    return m_inner.openFile(file(request));
}

std::optional<QString> TKLngDialogService::saveFile(const FileRequest& request)
{
    return m_inner.saveFile(file(request));
}

std::optional<QString> TKLngDialogService::selectFolder(const QString& caption, const QString& initialFolder)
{
    return m_inner.selectFolder(text(caption), initialFolder);
}

std::optional<quint32> TKLngDialogService::selectColor(quint32 initial)
{
    return m_inner.selectColor(initial);
}
