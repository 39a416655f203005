/*
 * Colours the cells of the suite's grid and adds links on column titles, a popup menu and extra
 * key rules. A cell takes one of three stored colours unless its column keeps its own. The
 * constructor replaces the header first, then sets the options and the hooks the base grid calls,
 * and last builds the menu. The menu's colour commands go through EstablecerColores and set a flag
 * that askSaveColors reads. Links sit in two lists paired by position and are looked up by field
 * name. Header sections are model columns, so the title code turns them into positions in
 * columns() before a lookup.
 */
#include "components/TTarvelDBgrid.h"

#include "components/GridLink.h"
#include "components/TTarvelDBgridHeader.h"
#include "session/THwParamsLibrary.h"
#include "session/TSessionContext.h"
#include "platform/core/DialogService.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {

constexpr TColor kDefaultA = GridColors::clWhite;
constexpr TColor kDefaultB = GridColors::clInfoBk;
constexpr TColor kDefaultF = GridColors::clHighlight;

struct MenuEntry {
    const char* objectName;
    const char* caption;
};
// buildMenu creates the actions in this order and then finds them again through menuItem, so an
// object name changed here must change in buildMenu's connect calls too.
constexpr MenuEntry kMenuEntries[] = {
    {"ColorFoco1", "Color Foco"},
    {"DesactivarColores1", "Desactivar Colores"},
    {"ColoresDefault1", "Colores Default"},
    {"ColorFilaA1", "Color Fila A"},
    {"ColorFilaB1", "Color Fila B"},
};

} // namespace

TTarvelDBgrid::TTarvelDBgrid(QWidget* parent)
    : TDBGrid(parent), m_colorA(kDefaultA), m_colorB(kDefaultB), m_colorF(kDefaultF)
{
    installHeader();
    // RowSelect is cleared because it selects whole rows, while Editing with AlwaysShowEditor
    // works on a single cell. The other options of the base grid are kept.
    setOptions((options() & ~Options(Option::RowSelect)) | Option::Editing | Option::AlwaysShowEditor);
    OnDrawColumnCell = [this](TDBGrid*, const CellInfo& info) { return drawColumnCell(info); };
    OnKeyPress = [this](TDBGrid*, QChar& key) { onKeyPress(key); };
    // The session is asked at each call and not once here, so a permission that changes later
    // counts from the next key press. A caller may replace the function; an empty one counts as no
    // permission.
    InsertPermission = [] { return sessionContext().gPermisos.insert; };
    buildMenu();
}

TTarvelDBgrid::~TTarvelDBgrid() = default;

void TTarvelDBgrid::installHeader()
{
    // The titles need a font and colour of their own per column, which the plain header
    // cannot give; the new header takes over the title click and the width tracking.
    m_header = new TTarvelDBgridHeader(this);
    m_header->setHighlightSections(false);
    m_header->setSectionsClickable(true);
    setHorizontalHeader(m_header);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!options().testFlag(Option::TitleClick) || !OnTitleClick)
            return;
        if (TColumn* c = tableModel()->column(section))
            UiErrors::guard([&] { OnTitleClick(this, c); });
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only a width the user gives becomes the column's own; sizing from the columns
        // (here or in the base grid, on a font change) leaves them measured.
        if (m_applyingWidths || applyingColumnWidths())
            return;
        if (TColumn* c = tableModel()->column(section)) {
            // The section already has this size. With the collection's signals blocked, the width
            // is stored without being announced back to the grid.
            const QSignalBlocker block(columns());
            c->setWidth(size);
        }
    });
    // The header resets after the grid on a model reset, so the widths are applied again.
    connect(tableModel(), &QAbstractItemModel::modelReset, this, &TTarvelDBgrid::applyHeaderWidths);
    applyHeaderWidths();
}

void TTarvelDBgrid::applyHeaderWidths()
{
    // Tells the sectionResized handler that these sizes come from the columns. Without the flag
    // each resizeSection would be stored as if the user had dragged the edge, and measured columns
    // would become fixed.
    m_applyingWidths = true;
    for (int i = 0; i < tableModel()->columnCount(); ++i)
        if (TColumn* c = tableModel()->column(i))
            m_header->resizeSection(i, c->width());
    m_applyingWidths = false;
}

// The three colour setters leave m_colorsChanged alone, so a colour set from code does not by
// itself make askSaveColors ask.
void TTarvelDBgrid::setColorFilaA(TColor color)
{
    m_colorA = color;
    refresh();
}

void TTarvelDBgrid::setColorFilaB(TColor color)
{
    m_colorB = color;
    refresh();
}

void TTarvelDBgrid::setColorFoco(TColor color)
{
    m_colorF = color;
    refresh();
}

void TTarvelDBgrid::EstablecerColores(bool pBoDefault, const QString& pChItem, TColor pColor)
{
    // " a" selects row colour A as well as "A" does. Text other than the four letters changes no
    // colour and only repaints. pBoDefault counts only for "G", pColor only for the other three.
    const QString item = pChItem.trimmed().toUpper();
    if (item == u"A") {
        m_colorA = pColor;
    } else if (item == u"B") {
        m_colorB = pColor;
    } else if (item == u"F") {
        m_colorF = pColor;
    } else if (item == u"G") {
        if (pBoDefault) {
            m_colorA = GridColors::clInfoBk;
            m_colorB = GridColors::clInfoBk;
        } else {
            m_colorA = kDefaultA;
            m_colorB = kDefaultB;
            m_colorF = kDefaultF;
        }
    }
    refresh();
}

TDBGrid::CellColors TTarvelDBgrid::drawColumnCell(const CellInfo& info)
{
    // Runs before the column's colour is read, so a colour the handler gives the column already
    // counts for this cell.
    if (OnDrawCell)
        OnDrawCell(this, info);
    const QColor own = info.column ? info.column->color() : QColor();
    // A kept column colour wins over the row colours and over the focus colour too.
    const bool kept = GridColors::isKeptColumnColor(own);
    const QPalette pal = palette();
    CellColors colors;
    if (info.currentRow) {
        colors.background = kept ? own : GridColors::toQColor(m_colorF, pal);
        // Highlight text is meant to stand on the focus colour. On a kept column colour it could
        // be hard to read, so window text is used there.
        colors.foreground = GridColors::toQColor(kept ? GridColors::clWindowText : GridColors::clHighlightText, pal);
    } else {
        // The record number decides and not the visible row, so a record keeps its colour while
        // the grid scrolls: recNo 7 takes m_colorA, recNo 8 takes m_colorB. The foreground stays
        // unset here, as CellColors starts it.
        colors.background = kept ? own : GridColors::toQColor(info.recNo % 2 != 0 ? m_colorA : m_colorB, pal);
    }
    return colors;
}

void TTarvelDBgrid::applyMasterDesign()
{
    m_colorA = 0xFBFBFB;
    m_colorB = GridColors::clInfoBk;
    // The bytes of a TColor run blue, green, red, so this is blue 255, green 128, red 0: a bright
    // blue, not an orange.
    m_colorF = 0xFF8000;
    QFont titles(QStringLiteral("Arial"));
    m_header->setFont(titles);
    QPalette pal = m_header->palette();
    pal.setColor(QPalette::ButtonText, Qt::black);
    m_header->setPalette(pal);
    // Replaces the whole option set, so an option set earlier is lost unless it is named here.
    // TitleClick must stay in the list for OnTitleClick to be called.
    setOptions(Options(Option::Editing) | Option::AlwaysShowEditor | Option::Titles | Option::Indicator
               | Option::ColumnResize | Option::ColLines | Option::RowLines | Option::Tabs | Option::ConfirmDelete
               | Option::CancelOnExit | Option::TitleClick | Option::TitleHotTrack);
    refresh();
}

// Calls add up: new links go behind those already there. If a field is given twice, linkIndex
// finds the first entry and the older target wins. The size check keeps m_campos[i] and m_paths[i]
// a pair, which every lookup relies on.
void TTarvelDBgrid::CrearVinculos(const QStringList& fields, const QVariantList& paths)
{
    if (fields.size() != paths.size())
        return;
    m_campos += fields;
    for (const QVariant& p : paths)
        m_paths << p.toString();
    m_vincular = true;
    m_header->viewport()->update();
}

int TTarvelDBgrid::linkIndex(int columnIndex) const
{
    // The index is a position in columns(), not a header section; callers that hold a section
    // translate it first. The result is a position in the link lists.
    TColumn* c = columns()->items(columnIndex);
    if (!c || c->fieldName().isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].trimmed().compare(c->fieldName(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TTarvelDBgrid::linkTarget(int columnIndex) const
{
    const int i = linkIndex(columnIndex);
    return i < 0 ? QString() : m_paths.value(i);
}

QString TTarvelDBgrid::linkCompany() const
{
    if (TDataSet* ds = dataSet())
        if (TField* f = ds->findField(QStringLiteral("COD_EMPR")))
            return f->asString();
    return QString::number(sessionContext().gSmEmpresaActual);
}

// The target text picks the way: what isWebTarget does not accept is started as a program. True
// means that a link and a field were found, not that the program or page really opened.
bool TTarvelDBgrid::followLink(int columnIndex)
{
    const int i = linkIndex(columnIndex);
    TColumn* c = columns()->items(columnIndex);
    TField* field = c ? c->field() : nullptr;
    if (i < 0 || !field)
        return false;
    const QString target = m_paths.value(i);
    const QString condition = GridLink::condition(field);
    if (!GridLink::isWebTarget(target)) {
        Shell::instance().runProgram(SuitePaths::toLocal(target.trimmed()), {condition});
        return true;
    }
    // The address is built and the parameters are handed over before the browser is called, so an
    // exception from either step leaves the page unopened.
    const QString address = GridLink::webAddress(target, linkCompany(), condition);
    THwParamsLibrary::setParams(THwParamsLibrary::browserHandOffText());
    Shell::instance().openUrl(address);
    return true;
}

std::optional<TTarvelDBgrid::TitleLook> TTarvelDBgrid::titleLook(int section) const
{
    // Once the flag is set, all titles change at once, not just the one under the mouse: bold
    // black, or bold blue underlined when linked.
    if (!m_titlesStyled || section < 0)
        return std::nullopt;
    TitleLook look{m_header->font(), QColor(Qt::black)};
    look.font.setBold(true);
    if (linkIndex(tableModel()->columnIndex(section)) >= 0) {
        look.color = GridColors::toQColor(GridColors::clBlue);
        look.font.setUnderline(true);
    }
    return look;
}

// Called for every mouse move over the titles, but it acts once: nothing resets m_titlesStyled, so
// later moves return early and cause no more repaints.
void TTarvelDBgrid::titleMouseMove(int section)
{
    if (!m_vincular || !isVisible() || section < 0 || m_titlesStyled)
        return;
    m_titlesStyled = true;
    m_header->viewport()->update();
}

bool TTarvelDBgrid::titleRightPress(int section)
{
    if (!m_vincular || !isVisible() || section < 0)
        return false;
    const int columnIndex = tableModel()->columnIndex(section);
    if (linkIndex(columnIndex) < 0)
        return false;
    // Stays false if followLink throws. The header then treats the press as not used and passes it
    // to its base class.
    bool followed = false;
    UiErrors::guard([&] { followed = followLink(columnIndex); });
    return followed;
}

void TTarvelDBgrid::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PpMGrilla"));
    for (const MenuEntry& e : kMenuEntries) {
        QAction* a = m_menu->addAction(QString::fromLatin1(e.caption));
        a->setObjectName(QString::fromLatin1(e.objectName));
    }
    // The items are looked up by object name, so the connections must come after the loop that
    // creates and names them.
    connect(menuItem(QStringLiteral("ColorFoco1")), &QAction::triggered, this, [this] { UiErrors::guard([this] { colorFocoClick(); }); });
    UiErrors::connect(menuItem(QStringLiteral("DesactivarColores1")), &QAction::triggered, this, [this] { desactivarColoresClick(); });
    UiErrors::connect(menuItem(QStringLiteral("ColoresDefault1")), &QAction::triggered, this, [this] { coloresDefaultClick(); });
    connect(menuItem(QStringLiteral("ColorFilaA1")), &QAction::triggered, this, [this] { UiErrors::guard([this] { colorFilaAClick(); }); });
    connect(menuItem(QStringLiteral("ColorFilaB1")), &QAction::triggered, this, [this] { UiErrors::guard([this] { colorFilaBClick(); }); });
}

QAction* TTarvelDBgrid::menuItem(const QString& objectName) const
{
    for (QAction* a : m_menu->actions())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

// Can be called again when the columns change: the earlier separator and titles are deleted first.
// The fixed entries survive because they are not in m_columnItems.
void TTarvelDBgrid::buildColumnMenu()
{
    for (QAction* a : std::as_const(m_columnItems)) {
        m_menu->removeAction(a);
        delete a;
    }
    m_columnItems.clear();

    QStringList titles;
    for (int i = 0; i < columns()->count(); ++i)
        titles << columns()->items(i)->titleCaption();
    // The collator orders by locale. Plain character codes would put small letters after all
    // capitals, and accented letters after z. The stable sort leaves equal titles in column order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(titles.begin(), titles.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    m_columnItems << m_menu->addSeparator();
    for (const QString& title : std::as_const(titles)) {
        // A "&" of the title would be read as a shortcut mark: it is doubled, and the
        // handler takes the first one off again.
        QString caption = title;
        caption.replace(u'&', QLatin1String("&&"));
        QAction* a = m_menu->addAction(caption);
        UiErrors::connect(a, &QAction::triggered, this, [this, a] { SetupColumnaGrilla(a->text()); });
        m_columnItems << a;
    }
}

void TTarvelDBgrid::SetupColumnaGrilla(const QString& caption)
{
    QString wanted = caption;
    // Example: the title "R&D" is shown as "R&&D", and taking off the first mark gives "R&D"
    // again, which matches the column.
    const qsizetype amp = wanted.indexOf(u'&');
    if (amp >= 0)
        wanted.remove(amp, 1);
    for (int i = 0; i < columns()->count(); ++i)
        if (columns()->items(i)->titleCaption().trimmed() == wanted) {
            setSelectedIndex(i);
            return;
        }
}

void TTarvelDBgrid::CustomColor(const QString& item)
{
    const QString which = item.trimmed().toUpper();
    const TColor current = which == u"A" ? m_colorA : which == u"B" ? m_colorB : m_colorF;
    // The dialog starts from the present colour. Leaving it without a choice returns before
    // m_colorsChanged is set, so there is nothing to save.
    const std::optional<quint32> chosen = DialogService::instance().selectColor(GridColors::toRgb(current));
    if (!chosen)
        return;
    EstablecerColores(false, which, *chosen);
    m_colorsChanged = true;
}

void TTarvelDBgrid::colorFocoClick() { CustomColor(QStringLiteral("F")); }
void TTarvelDBgrid::colorFilaAClick() { CustomColor(QStringLiteral("A")); }
void TTarvelDBgrid::colorFilaBClick() { CustomColor(QStringLiteral("B")); }

void TTarvelDBgrid::desactivarColoresClick()
{
    // The 0 is a filler, since "G" does not read the colour.
    EstablecerColores(true, QStringLiteral("G"), 0);
    m_colorsChanged = true;
}

void TTarvelDBgrid::coloresDefaultClick()
{
    EstablecerColores(false, QStringLiteral("G"), 0);
    m_colorsChanged = true;
}

QString TTarvelDBgrid::settingsFile() { return QStringLiteral("c:\\Tarvel\\Version\\textos.ini"); }

QString TTarvelDBgrid::settingsSection() { return QStringLiteral("GRILLA"); }

void TTarvelDBgrid::saveColors(const QString& file)
{
    TIniFile ini(file);
    // Auto save is off so that the three keys go to the file together in the updateFile call.
    ini.setAutoSave(false);
    ini.writeString(settingsSection(), QStringLiteral("ColorFilaA"), GridColors::toString(m_colorA));
    ini.writeString(settingsSection(), QStringLiteral("ColorFilaB"), GridColors::toString(m_colorB));
    ini.writeString(settingsSection(), QStringLiteral("ColorFoco"), GridColors::toString(m_colorF));
    ini.updateFile();
}

// Each key stands alone: a file with only ColorFoco changes the focus colour and leaves both row
// colours. m_colorsChanged is not touched, so loading causes no question on close.
void TTarvelDBgrid::loadColors(const QString& file)
{
    const TIniFile ini(file);
    auto read = [&](const char* key, TColor& into) {
        const QString k = QString::fromLatin1(key);
        if (!ini.valueExists(settingsSection(), k))
            return;
        if (const auto c = GridColors::fromString(ini.readString(settingsSection(), k)))
            into = *c;
    };
    read("ColorFilaA", m_colorA);
    read("ColorFilaB", m_colorB);
    read("ColorFoco", m_colorF);
    refresh();
}

bool TTarvelDBgrid::askSaveColors()
{
    if (!m_colorsChanged)
        return false;
    if (DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"),
                                             MsgIcon::Confirmation, MsgButtons::YesNo)
        != MsgButton::Yes)
        return false;
    // The flag is cleared only after saveColors has returned. A save that throws, or a No above,
    // leaves it set, and the next call asks again.
    saveColors();
    m_colorsChanged = false;
    return true;
}

// Changes the key in place through the reference. Only a to z are raised; letters such as "ñ" or
// "é" stay as typed.
void TTarvelDBgrid::onKeyPress(QChar& key)
{
    TField* f = selectedField();
    if (f && f->tag() == 1 && key >= u'a' && key <= u'z')
        key = key.toUpper();
}

// Finds out by trying whether the key would run past the last record: one step forward with the
// controls disabled, and one back if a record was there. The cheaper tests on permission, key and
// row come first, so most key presses do not move the dataset.
bool TTarvelDBgrid::blocksNewRow(const QKeyEvent* event)
{
    TDataSet* ds = dataSet();
    if (!ds || (InsertPermission && InsertPermission()))
        return false;
    // Keypad keys carry KeypadModifier, which must not make a plain Down look modified. With
    // Shift, Ctrl or Alt the key is not blocked.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // selectedIndex counts in columns(), so the model's last column is translated before the two
    // are compared.
    const int lastColumn = tableModel()->columnIndex(tableModel()->columnCount() - 1);
    const bool down = event->key() == Qt::Key_Down && mods == Qt::NoModifier;
    const bool tabOut = event->key() == Qt::Key_Tab && mods == Qt::NoModifier && selectedIndex() == lastColumn;
    if (!down && !tabOut)
        return false;
    // Only the last row can run into the end; probing elsewhere would only repaint.
    if (tableModel()->currentRow() != tableModel()->rowCount() - 1)
        return false;
    bool atEnd = false;
    ds->disableControls();
    try {
        ds->next();
        // At eof there was no further record to step onto, so prior() is left out; it would move
        // the user up a row.
        atEnd = ds->eof();
        if (!atEnd)
            ds->prior();
    } catch (...) {
        // Every disableControls needs its enableControls, on the error path too, or the grid would
        // stop following the dataset.
        ds->enableControls();
        throw;
    }
    ds->enableControls();
    return atEnd;
}

bool TTarvelDBgrid::event(QEvent* event)
{
    // Tab never reaches keyPressEvent: the focus chain takes it first.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        // Stays false if the probe throws, and the key then goes on to the base grid.
        bool swallow = false;
        UiErrors::guard([&] { swallow = blocksNewRow(static_cast<QKeyEvent*>(event)); });
        if (swallow) {
            event->accept();
            return true;
        }
    }
    return TDBGrid::event(event);
}

// Down is probed here and Tab in event(), so that each key press moves the dataset at most once.
void TTarvelDBgrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down) {
        bool swallow = false;
        UiErrors::guard([&] { swallow = blocksNewRow(event); });
        if (swallow) {
            event->accept();
            return;
        }
    }
    TDBGrid::keyPressEvent(event);
}

void TTarvelDBgrid::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once, so the event is accepted while the menu is still open.
    m_menu->popup(event->globalPos());
    event->accept();
}

void TTarvelDBgrid::scrollContentsBy(int dx, int dy)
{
    // visualRect depends on the scroll position, so the old box must be taken before the base call
    // and the new one after it. A scroll may redraw only the uncovered strip, hence the update of
    // the whole viewport.
    m_rectAnte = visualRect(currentIndex());
    TDBGrid::scrollContentsBy(dx, dy);
    m_rectFoco = visualRect(currentIndex());
    m_scroll = true;
    viewport()->update();
}
