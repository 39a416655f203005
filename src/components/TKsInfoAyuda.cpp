/*
 * Turns form labels into links whose targets come from one comma-separated list. asignar records a
 * label's field, its position in the list and its original look; setLocalizaciones replaces the
 * list and restyles each label, and the two may be called in either order. A left click caught by
 * the event filter, or a call to abrir, looks up the location and passes it through open, which
 * turns it into a URL or local path for the shell. Labels are held by guarded pointers, so the
 * form may destroy them at any time.
 */
#include "components/TKsInfoAyuda.h"

#include "session/THwParamsLibrary.h"
#include "platform/core/Exception.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/ui/UiErrors.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>

namespace {

// "C:\..." or "%USERPROFILE%\...": a workstation path that SuitePaths maps to this machine.
bool isWorkstationPath(const QString& path)
{
    // The ASCII limit is needed because isLetter also accepts letters such as "ñ", which cannot
    // name a drive.
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()
        && path.at(0).unicode() < 128;
    return drive || path.startsWith(QLatin1Char('%'));
}

} // namespace

TKsInfoAyuda::TKsInfoAyuda(QObject* parent) : QObject(parent) {}

TKsInfoAyuda::~TKsInfoAyuda()
{
    // A label may outlive this object, so it gets its own look back and is not left looking like a
    // link that does nothing.
    for (Entry& e : m_entries)
        if (e.label) {
            e.label->removeEventFilter(this);
            restoreLook(e);
        }
}

void TKsInfoAyuda::asignar(QLabel* label, const QString& fieldName, int locationIndex)
{
    if (!label)
        return;
    forgetDestroyed();
    Entry* e = entryOf(label);
    if (e) {
        // The link look must come off before the look is saved below; otherwise the underline and
        // the hand cursor would be recorded as the label's own.
        restoreLook(*e);
    } else {
        m_entries.append(Entry{});
        // This pointer and those from entryOf point into the list, so they must not be kept across
        // an append or a removal.
        e = &m_entries.last();
        e->label = label;
        label->installEventFilter(this);
    }
    e->field = fieldName.trimmed();
    e->index = locationIndex;
    e->toolTip = label->toolTip();
    // A label without a font of its own is saved as a default QFont, which sets no attributes;
    // putting it back lets the label inherit from its parent again.
    e->ownFont = label->testAttribute(Qt::WA_SetFont);
    e->font = e->ownFont ? label->font() : QFont();
    e->ownCursor = label->testAttribute(Qt::WA_SetCursor);
    e->cursor = label->cursor();
    e->linked = false;
    applyLook(*e);
}

void TKsInfoAyuda::setLocalizaciones(const QString& commaList)
{
    m_list = commaList;
    // Empty elements are kept because labels refer to positions: in "a.htm,,c.htm" index 1 has no
    // location and index 2 is still "c.htm".
    m_locations = commaList.split(QLatin1Char(','));
    forgetDestroyed();
    for (Entry& e : m_entries)
        applyLook(e);
}

QString TKsInfoAyuda::localizacion(const QString& fieldName) const
{
    const Entry* e = entryOf(fieldName);
    return e ? locationAt(e->index) : QString();
}

bool TKsInfoAyuda::abrir(const QString& fieldName)
{
    return open(localizacion(fieldName));
}

bool TKsInfoAyuda::esUrl(const QString& location)
{
    static const QRegularExpression scheme(QStringLiteral("^(https?|file):"), QRegularExpression::CaseInsensitiveOption);
    return scheme.match(location.trimmed()).hasMatch();
}

QString TKsInfoAyuda::destino(const QString& location)
{
    const QString trimmed = location.trimmed();
    // The order of the tests matters: a URL is returned before its slashes or drive-like prefix
    // could be examined, and a workstation path is mapped before the relative path test.
    if (esUrl(trimmed))
        return trimmed;
    QString path = trimmed;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (isWorkstationPath(path))
        return SuitePaths::toLocal(trimmed);
    if (QDir::isRelativePath(path))
        return SuitePaths::resolveUnder(SuitePaths::home(), path);
    // An absolute local path is taken as given, but never one that climbs with "..".
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        throw EInOutError(QStringLiteral("La ruta \"%1\" no es válida").arg(trimmed));
    // The test above compares whole path elements: "/ayuda/../x.htm" is refused, while
    // "/ayuda/a..b.htm" passes.
    return path;
}

bool TKsInfoAyuda::open(const QString& location)
{
    if (location.isEmpty())
        return false;
    // The target is checked before anything is handed to the library or the shell.
    const QString target = destino(location);
    // Comes before the shell call, so nothing is opened if this raises.
    THwParamsLibrary::setParams(THwParamsLibrary::browserHandOffText());
    IShell& shell = Shell::instance();
    const bool opened = esUrl(target) ? shell.openUrl(target) : shell.openDocument(target);
    if (!opened)
        throw EInOutError(QStringLiteral("No fue posible abrir \"%1\"").arg(location));
    return true;
}

bool TKsInfoAyuda::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Entry* e = entryOf(watched);
    // The release must fall inside the label, so a user can press, drag off and let go without
    // opening anything.
    if (!e || !e->label || mouse->button() != Qt::LeftButton || !e->label->rect().contains(mouse->position().toPoint()))
        return QObject::eventFilter(watched, event);
    // Copied: the error handler may show a dialog during which the label goes away.
    const QString location = locationAt(e->index);
    if (location.isEmpty())
        return QObject::eventFilter(watched, event);
    UiErrors::guard([&] { open(location); });
    // The handled click stops here; the label itself does not receive this release.
    return true;
}

TKsInfoAyuda::Entry* TKsInfoAyuda::entryOf(const QObject* label)
{
    for (Entry& e : m_entries)
        if (e.label && e.label == label)
            return &e;
    return nullptr;
}

const TKsInfoAyuda::Entry* TKsInfoAyuda::entryOf(const QString& fieldName) const
{
    const QString name = fieldName.trimmed();
    // When several labels share a field name, the one assigned first answers.
    for (const Entry& e : m_entries)
        if (e.label && e.field.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QString TKsInfoAyuda::locationAt(int index) const
{
    // An index past the end yields an empty string, so a list shorter than the labels expect
    // leaves the extra ones plain.
    return index < 0 ? QString() : m_locations.value(index).trimmed();
}

void TKsInfoAyuda::forgetDestroyed()
{
    m_entries.removeIf([](const Entry& e) { return e.label.isNull(); });
}

void TKsInfoAyuda::applyLook(Entry& e)
{
    if (!e.label)
        return;
    const QString location = locationAt(e.index);
    if (location.isEmpty()) {
        restoreLook(e);
        return;
    }
    e.label->setCursor(Qt::PointingHandCursor);
    e.label->setToolTip(location);
    // Only the underline is set on a label whose font follows its parent's.
    QFont font = e.font;
    // Built from the saved font rather than the label's present one, so repeated calls with new
    // lists start from the same base.
    font.setUnderline(true);
    e.label->setFont(font);
    e.linked = true;
}

void TKsInfoAyuda::restoreLook(Entry& e)
{
    // A label that was never linked is left untouched, which keeps changes the form made to it
    // since asignar.
    if (!e.label || !e.linked)
        return;
    // Unsetting, rather than setting the saved shape, lets the label follow its parent's cursor
    // again.
    if (e.ownCursor)
        e.label->setCursor(e.cursor);
    else
        e.label->unsetCursor();
    e.label->setToolTip(e.toolTip);
    e.label->setFont(e.font);
    e.linked = false;
}
