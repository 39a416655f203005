/*
 * Adds the tools to a program's form: exports, mail, graphs, Word merges, reports, column sum and
 * calculator. contribute connects the form's buttons and menu items to the methods below, and some
 * menu items just press the matching tool bar button. addSubMenu records the three sub-menus in
 * m_subMenus; rebuild later fills them with the items saved in the database, first when a query by
 * example is started and again after changes. A saved item's caption carries the number its click
 * opens. Graphs, mail and the report manager reach the data through a CompanionDataLink that lives
 * for one call.
 */
#include "tools/ToolsFeature.h"

#include "tools/ReportManagerRunner.h"

#include "data/CompanionDataLink.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "features/MasterFormHost.h"
#include "merge/WordMergeCommands.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NumberFormat.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/IDataAwareWidget.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/builder/QbeStatement.h"
#include "session/THwCorreoLibrary.h"
#include "session/THwManRepoLibrary.h"
#include "session/THwrGraficaLibrary.h"
#include "session/TSessionContext.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString kWordPrefixCreate = QStringLiteral("Se produjo un error durante la creación de la combinación de correspondencia: ");
const QString kWordPrefixOpen = QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: ");
const QString kWordPrefixDelete = QStringLiteral("Se produjo un error durante la eliminación de la combinación de correspondencia: ");

// Runs f with the wait cursor, restored on every path.
template <typename F>
void withWaitCursor(F&& f)
{
    // Qt stacks override cursors, so this call needs exactly one restore on whichever path f ends.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        f();
    } catch (...) {
        // The cursor is restored before the error travels on, so a message box shown for it does
        // not appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Runs f; an error comes out again with the prefix in front of its message.
template <typename F>
void prefixed(const QString& prefix, F&& f)
{
    try {
        f();
    } catch (const EAbort&) {
        // An EAbort leaves with its own type and without the prefix, so callers can still tell it
        // from a real error.
        throw;
    } catch (const Exception& e) {
        // The new error is a plain Exception: a more specific type thrown by f is lost here, and
        // only its message survives.
        throw Exception(prefix + e.message());
    }
}

// Copies the enabled state of a button to a menu item whenever it changes.
class EnabledMirror : public QObject {
public:
    EnabledMirror(QWidget* button, QAction* item, QString disabledHint)
        : QObject(item), m_button(button), m_item(item), m_hint(std::move(disabledHint))
    {
        button->installEventFilter(this);
        // The filter reports later changes only, so the state the button has now is copied once by
        // hand.
        copy();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && event->type() == QEvent::EnabledChange)
            copy();
        // False lets the button go on to handle the event itself.
        return false;
    }

private:
    void copy()
    {
        // Both pointers turn null when their object is destroyed, so a button or item that goes
        // first is no problem.
        if (!m_button || !m_item)
            return;
        // A sub-menu keeps its entry in step with its own enabled state: it is set on the
        // menu, so that enabling the menu bar again after a modal window leaves it as is.
        if (auto* menu = m_item->menu())
            menu->setEnabled(m_button->isEnabled());
        m_item->setEnabled(m_button->isEnabled());
        // Without a hint the item's tool tip is left alone; with one, it shows while the button is
        // disabled and is cleared when it is enabled.
        if (!m_hint.isEmpty())
            m_item->setToolTip(m_button->isEnabled() ? QString() : m_hint);
    }

    QPointer<QWidget> m_button;
    QPointer<QAction> m_item;
    QString m_hint;
};

} // namespace

// One sub-menu of the tools menu. The fixed list holds its insert, delete and edit items; rebuild
// treats whatever else it finds in the menu as saved items to be replaced.
struct ToolsFeature::SubMenu {
    Kind kind;
    QPointer<QMenu> menu;
    QList<QPointer<QAction>> fixed;
};

ToolsFeature::ToolsFeature() : m_graphs(std::make_unique<THwrGraficaLibrary>()),
                               m_reportManager(std::make_unique<THwManRepoLibrary>()),
                               m_mail(std::make_unique<THwCorreoLibrary>()) {}

ToolsFeature::~ToolsFeature() = default;

QWidget* ToolsFeature::appWindow() const
{
    // Null until contribute has stored the host.
    return m_host ? m_host->form()->window() : nullptr;
}

void ToolsFeature::mirror(QAction* item, const QString& buttonName, const QString& pendingHint)
{
    // When the form has no such button no mirror is made, and the item keeps the enabled state it
    // already has.
    if (auto* button = m_host->form()->findChild<QAbstractButton*>(buttonName))
        new EnabledMirror(button, item, pendingHint);
}

void ToolsFeature::contribute(MasterFormHost& host)
{
    // Stored first, because mirror, addSubMenu and the click handlers all reach the form through
    // it.
    m_host = &host;
    const EnableRule print = EnableRule::needs(EnableRule::Permission::Print);

    // Export menu: the spreadsheet and database exports of the tool bar.
    const ItemPlace exportEnd = ItemPlace::atEnd(QString::fromLatin1(MasterFormHost::kExportMenu));
    QAction* excel = host.addMenuItem(QStringLiteral("ExportaraExcel1"), QStringLiteral("&Exportar a Excel"), exportEnd);
    excel->setIcon(Glyphs::icon(QStringLiteral("excel")));
    mirror(excel, QStringLiteral("SpExportaExcel"), QString());
    UiErrors::connect(excel, &QAction::triggered, this, [this] {
        // The item presses the tool bar button instead of exporting by itself, so both share one
        // action. The button is looked up at the click and must be enabled at that moment.
        if (auto* b = m_host->form()->findChild<QAbstractButton*>(QStringLiteral("SpExportaExcel")); b && b->isEnabled())
            b->click();
    });
    QAction* access = host.addMenuItem(QStringLiteral("ExportaraMSAccess1"), QStringLiteral("Exportar a MS Acces&s"), exportEnd);
    access->setIcon(Glyphs::icon(QStringLiteral("TKAccessExport")));
    mirror(access, QStringLiteral("spAccessExport"), QString());
    UiErrors::connect(access, &QAction::triggered, this, [this] {
        if (auto* b = m_host->form()->findChild<QAbstractButton*>(QStringLiteral("spAccessExport")); b && b->isEnabled())
            b->click();
    });

    // The tool bar's mail, graph and Word buttons. Mail follows no permission letter: it
    // mails what the user already sees, like the record clipboard.
    if (auto* mailButton = qobject_cast<TSpeedButton*>(host.claim(QStringLiteral("SpdBttnCorreo"))))
        mailButton->OnClick = [this] { mail(); };
    if (auto* graph = qobject_cast<TSpeedButton*>(host.claim(QStringLiteral("SpdBttnGraph"), print)))
        graph->OnClick = [this] { graphInsert(); };
    if (auto* word = qobject_cast<TSpeedButton*>(host.claim(QStringLiteral("SpBAyuda"), print)))
        word->OnClick = [this] { wordInsert(); };
    if (QObject* manager = host.claim(QStringLiteral("GenerarReportes1"), print))
        UiErrors::connect(qobject_cast<QAction*>(manager), &QAction::triggered, this, [this] { reportManager(); });

    // The tools menu.
    host.claim(QString::fromLatin1(MasterFormHost::kToolsMenu));
    QMenu* tools = host.form()->findChild<QMenu*>(QString::fromLatin1(MasterFormHost::kToolsMenu));
    // Without a tools menu there are no sub-menus to fill, so the query-by-example connection at
    // the end is skipped too.
    if (!tools)
        return;
    tools->setToolTipsVisible(true);
    const ItemPlace toolsEnd = ItemPlace::atEnd(QString::fromLatin1(MasterFormHost::kToolsMenu));
    QAction* mail = host.addMenuItem(QStringLiteral("Correo2"), QStringLiteral("&Correo"), toolsEnd);
    mail->setIcon(Glyphs::icon(QStringLiteral("correo")));
    mirror(mail, QStringLiteral("SpdBttnCorreo"), QString());
    UiErrors::connect(mail, &QAction::triggered, this, [this] {
        if (auto* b = m_host->form()->findChild<QAbstractButton*>(QStringLiteral("SpdBttnCorreo")); b && b->isEnabled())
            b->click();
    });
    tools->addSeparator()->setObjectName(QStringLiteral("N3"));

    addSubMenu(Kind::Reports, QStringLiteral("Reportes1"), QStringLiteral("&Reportes"), QStringLiteral("reportes"),
               QStringLiteral("SpdBttnReportes"),
               {QStringLiteral("InsertarReporte1"), QStringLiteral("EliminarReportesDinamicos1"), QStringLiteral("EditarReporteDinamicos1")});
    addSubMenu(Kind::Graphs, QStringLiteral("Graficas1"), QStringLiteral("&Graficas"), QStringLiteral("graficas"),
               QStringLiteral("SpdBttnGraph"),
               {QStringLiteral("InsertarGrafica1"), QStringLiteral("Eliminar2"), QStringLiteral("EditarGraficaDinamica1")});
    addSubMenu(Kind::Word, QStringLiteral("CombinacionconWord1"), QStringLiteral("Combinación con &Word"), QStringLiteral("word"),
               QStringLiteral("SpBAyuda"),
               {QStringLiteral("InsertarWord1"), QStringLiteral("EliminarCombinacionWord1"), QStringLiteral("EditarCombinacionWord1")});

    tools->addSeparator()->setObjectName(QStringLiteral("N4"));
    QAction* sum = host.addMenuItem(QStringLiteral("SumatoriaColumna1"), QStringLiteral("&Sumatoria Columna"), toolsEnd);
    sum->setIcon(Glyphs::icon(QStringLiteral("sumatoria")));
    // No button's state is mirrored on this item, so columnSum itself has to cope with a closed
    // dataset or a focus that is on no field.
    UiErrors::connect(sum, &QAction::triggered, this, [this] { columnSum(); });
    QAction* calc = host.addMenuItem(QStringLiteral("Calculadora1"), QStringLiteral("Calculadora"), toolsEnd);
    calc->setIcon(Glyphs::icon(QStringLiteral("calculadora")));
    UiErrors::connect(calc, &QAction::triggered, this, [this] { startCalculator(); });

    // The first query by example reads the saved items.
    if (auto* qbe = host.form()->findChild<QAbstractButton*>(QStringLiteral("DBQbe1"))) {
        UiErrors::connect(qbe, &QAbstractButton::clicked, this, [this] {
            if (m_qbeClicked)
                return;
            // Later clicks return above and do not query the server again; from here on, the
            // insert, delete and edit methods refresh their own sub-menu.
            m_qbeClicked = true;
            rebuildAll();
        });
    }
}

// fixedNames must hold three names in the order insert, delete, edit, because the captions and the
// handlers are matched to them by index.
void ToolsFeature::addSubMenu(Kind kind, const QString& name, const QString& caption, const QString& glyph,
                              const QString& button, const QStringList& fixedNames)
{
    QMenu* tools = m_host->form()->findChild<QMenu*>(QString::fromLatin1(MasterFormHost::kToolsMenu));
    auto* menu = new QMenu(caption, tools);
    menu->setObjectName(name);
    menu->setIcon(Glyphs::icon(glyph));
    menu->setToolTipsVisible(true);
    QAction* entry = tools->addMenu(menu);
    // The menu and its entry share one object name; a findChild for QMenu or for QAction still
    // tells them apart by type.
    entry->setObjectName(name);
    mirror(entry, button, QString());

    auto sub = std::make_unique<SubMenu>();
    sub->kind = kind;
    sub->menu = menu;
    const QStringList captions{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")};
    for (int i = 0; i < 3; ++i) {
        QAction* a = menu->addAction(captions[i]);
        a->setObjectName(fixedNames[i]);
        sub->fixed << a;
    }
    QAction* insert = sub->fixed[0];
    QAction* remove = sub->fixed[1];
    QAction* edit = sub->fixed[2];
    switch (kind) {
    case Kind::Reports:
        UiErrors::connect(insert, &QAction::triggered, this, [this] { reportsInsert(); });
        UiErrors::connect(remove, &QAction::triggered, this, [this] { reportsRemove(); });
        UiErrors::connect(edit, &QAction::triggered, this, [this] { reportsEdit(); });
        break;
    case Kind::Graphs:
        UiErrors::connect(insert, &QAction::triggered, this, [this] { graphInsert(); });
        UiErrors::connect(remove, &QAction::triggered, this, [this] { graphDelete(); });
        UiErrors::connect(edit, &QAction::triggered, this, [this] { graphEdit(); });
        break;
    case Kind::Word:
        UiErrors::connect(insert, &QAction::triggered, this, [this] { wordInsert(); });
        UiErrors::connect(remove, &QAction::triggered, this, [this] { wordDelete(); });
        UiErrors::connect(edit, &QAction::triggered, this, [this] { wordEdit(); });
        break;
    }
    // The sub-menu must be in the list before setReportActions runs, since that method finds it
    // through subMenu.
    m_subMenus.push_back(std::move(sub));
    if (kind == Kind::Reports)
        setReportActions(m_reports);
}

void ToolsFeature::setReportActions(ReportActions actions)
{
    m_reports = std::move(actions);
    QMenu* menu = subMenu(Kind::Reports);
    // Before the sub-menu exists the actions are merely kept; addSubMenu calls this method again
    // once it does.
    if (!menu)
        return;
    const QString missing = QStringLiteral("Los reportes dinámicos no están instalados en este programa.");
    const QList<QAction*> items = menu->actions();
    const auto set = [&missing](QAction* a, bool available) {
        a->setEnabled(available);
        a->setToolTip(available ? QString() : missing);
    };
    // Items 1 and 2 are delete and edit. Insert, item 0, is not touched, because reportsInsert can
    // fall back on the tool bar button when no insert action is installed.
    if (items.size() >= 3) {
        set(items[1], bool(m_reports.remove));
        set(items[2], bool(m_reports.edit));
    }
}

void ToolsFeature::startUp(MasterFormStage) {}

QMenu* ToolsFeature::subMenu(Kind kind) const
{
    for (const auto& s : m_subMenus)
        if (s->kind == kind)
            return s->menu;
    return nullptr;
}

QString ToolsFeature::savedCaption(int number, const QString& name)
{
    // Number 12 and name "Ventas" give "&12 Ventas". numberFromCaption depends on this form: the
    // number comes first and a blank ends it.
    return QStringLiteral("&") + QString::number(number) + QStringLiteral(" ") + name;
}

int ToolsFeature::numberFromCaption(const QString& caption)
{
    // "&12 Ventas mes" is cut at the first blank to "&12" and, without the ampersand, read as 12.
    // A first word that is no number gives -1, which the click handler ignores.
    QString first = caption.section(u' ', 0, 0);
    first.remove(u'&');
    bool ok = false;
    const int n = first.toInt(&ok);
    return ok ? n : -1;
}

QString ToolsFeature::aliasPrefix(const QString& alias)
{
    const QString a = alias.trimmed().toUpper();
    if (a.isEmpty())
        return QString();
    // "e" becomes "E."; an alias that already contains a point is returned in upper case with
    // nothing added.
    return a.contains(u'.') ? a : a + u'.';
}

QString ToolsFeature::columnSumStatement(const QString& commandText, const QString& alias, const QString& fieldName)
{
    // Example: "select e.cod, e.val from t e where e.cod = :c order by e.cod" with alias "e" and
    // field "val" becomes SELECT SUM(E.VAL), a line break, and FROM T E WHERE E.COD = :C.
    QString text = commandText.trimmed().toUpper();
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"));
    QRegularExpressionMatch last;
    // The loop keeps the last ORDER BY, since an earlier one may stand inside a sub-select. The
    // clause is cut off because a sum returns a single row and has nothing to order.
    for (auto it = orderBy.globalMatch(text); it.hasNext();)
        last = it.next();
    if (last.hasMatch())
        text = text.left(last.capturedStart()).trimmed();
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"));
    const QRegularExpressionMatch m = from.match(text);
    // The original column list is everything before FROM and is dropped. A text without FROM
    // leaves just the SUM line.
    const QString fromText = m.hasMatch() ? text.mid(m.capturedStart()) : QString();
    return QStringLiteral(" SELECT SUM(") + aliasPrefix(alias) + fieldName.trimmed().toUpper() + QStringLiteral(")\r\n") + fromText;
}

void ToolsFeature::rebuildAll()
{
    rebuild(Kind::Reports);
    rebuild(Kind::Graphs);
    rebuild(Kind::Word);
}

void ToolsFeature::rebuild(Kind kind)
{
    SubMenu* sub = nullptr;
    for (const auto& s : m_subMenus)
        if (s->kind == kind)
            sub = s.get();
    // The sub-menu is missing when the form has no tools menu, and its pointer is null once the
    // menu has been destroyed; there is nothing to fill in either case.
    if (!sub || !sub->menu)
        return;
    QMenu* menu = sub->menu;
    // actions() returns a list of its own, so removing items from the menu does not disturb the
    // loop. The separator of an earlier rebuild is not among the fixed items and goes as well.
    for (QAction* a : menu->actions()) {
        if (!sub->fixed.contains(a)) {
            menu->removeAction(a);
            // The item leaves the menu at once but is deleted later from the event loop, so code
            // still running on its behalf does not lose it.
            a->deleteLater();
        }
    }
    QString statement, number, name, parameter;
    switch (kind) {
    case Kind::Reports:
        // Reports are matched to the program without regard to case, while graphs and Word merges
        // need the exact code.
        statement = QStringLiteral(" SELECT * FROM GN_DREPO  WHERE UPPER(FOR_DREP) = UPPER(:P_FOR_DREP) ");
        number = QStringLiteral("RMT_DREP");
        name = QStringLiteral("NOM_DREP");
        parameter = QStringLiteral("P_FOR_DREP");
        break;
    case Kind::Graphs:
        statement = QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA ");
        number = QStringLiteral("RMT_DGRA");
        name = QStringLiteral("NOM_DGRA");
        parameter = QStringLiteral("P_FOR_DGRA");
        break;
    case Kind::Word:
        statement = QStringLiteral(" SELECT * FROM GN_CWORD  WHERE FOR_CWOR = :P_FOR_CWOR ");
        number = QStringLiteral("RMT_CWOR");
        name = QStringLiteral("NOM_CWOR");
        parameter = QStringLiteral("P_FOR_CWOR");
        break;
    }
    SClientDataSet scratch;
    scratch.setName(QStringLiteral("CdsTemporal"));
    scratch.setProviderName(QStringLiteral("DtsPTemporal"));
    scratch.setRemoteServer(m_host->connection());
    scratch.setCommandText(statement);
    scratch.params().paramByName(parameter).setValue(sessionContext().gStNombProg);
    scratch.open();
    // With nothing saved, the separator is left out too and the menu shows just its fixed items.
    if (scratch.isEmpty())
        return;
    menu->addSeparator();
    // The fields are looked up once and read the current record, so they follow the dataset as the
    // loop moves on.
    const TField* numberField = scratch.fieldByName(number);
    const TField* nameField = scratch.fieldByName(name);
    for (scratch.first(); !scratch.eof(); scratch.next()) {
        QAction* item = menu->addAction(savedCaption(numberField->value().toInt(), nameField->asString()));
        UiErrors::connect(item, &QAction::triggered, this, [this, kind, item] {
            // The number is taken back from the caption at the click, which is why the caption
            // must keep the form savedCaption gives it.
            const int n = numberFromCaption(item->text());
            if (n < 0)
                return;
            switch (kind) {
            case Kind::Reports:
                reportsOpen(n);
                break;
            case Kind::Graphs:
                graphOpen(n);
                break;
            case Kind::Word:
                wordOpen(n);
                break;
            }
        });
        // Without an open action the saved reports are still listed, but disabled and with the
        // reason as tool tip.
        if (kind == Kind::Reports && !m_reports.open) {
            item->setEnabled(false);
            item->setToolTip(QStringLiteral("Los reportes dinámicos no están instalados en este programa."));
        }
    }
}

TField* ToolsFeature::focusedField() const
{
    QWidget* focus = QApplication::focusWidget();
    TField* field = nullptr;
    // The focus may sit in a child of the data control, such as a cell editor inside a grid, so
    // the search climbs through the parents until one of them yields a field.
    for (QWidget* w = focus; w && !field; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<TDBGrid*>(w))
            field = grid->selectedField();
        else if (auto* control = dynamic_cast<IDataAwareWidget*>(w))
            field = control->field();
        // Checked after the widget itself was asked, so the form is the last one examined and
        // nothing outside it is.
        if (w == m_host->form())
            break;
    }
    // A calculated field is worked out on the client and has no database column that a SUM could
    // name.
    if (!field || field->isCalculated())
        return nullptr;
    return field;
}

void ToolsFeature::columnSum()
{
    auto* ds = qobject_cast<TClientDataSet*>(m_host->mainSource()->dataSet());
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    TField* field = focusedField();
    // A field of another dataset, for instance in a detail grid, is not a column of the main
    // query, so the sum built from that query would not fit it.
    if (!field || field->dataSet() != ds)
        return;
    const FieldType type = field->dataType();
    // Only these three numeric types are summed; others get a message instead of a server error.
    if (type != FieldType::Smallint && type != FieldType::Integer && type != FieldType::Float)
        throw Exception(QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
    const QString alias = QbeStatement::analyze(ds->commandText()).alias();
    QVariant sum;
    // The server adds the column up over the same FROM and WHERE as the main query, so the sum
    // does not depend on which rows the client has fetched.
    withWaitCursor([&] {
        SClientDataSet scratch;
        scratch.setName(QStringLiteral("CdsTemporal"));
        scratch.setProviderName(QStringLiteral("DtsPTemporal"));
        scratch.setRemoteServer(m_host->connection());
        scratch.setCommandText(columnSumStatement(ds->commandText(), alias, field->fieldName()));
        // The loop goes through the parameters of the new statement and takes each value from its
        // namesake in the main dataset, so the sum uses the values of the query on screen. One
        // without a namesake is left as it is.
        for (int i = 0; i < scratch.params().count(); ++i) {
            TParam& p = scratch.params()[i];
            if (const TParam* source = ds->params().findParam(p.name()))
                p.setValue(source->value());
        }
        scratch.open();
        sum = scratch.isEmpty() ? QVariant() : scratch.fields().first()->value();
    });
    // SUM yields null when no row has a value; no message is shown then, rather than a misleading
    // zero.
    if (var::isNullOrEmpty(sum))
        return;
    DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                         field->displayLabel() + QStringLiteral(" : ")
                                             + NumberFormat::format(QStringLiteral("#,###.##"), sum.toDouble(),
                                                                    FormatSettings::current()),
                                         MsgIcon::Information, MsgButtons::Ok);
}

QStringList ToolsFeature::calculatorCandidates()
{
    QStringList out;
    const TIniFile ini(QStringLiteral("C:\\Tarvel\\Version\\Textos.ini"));
    // The configured command comes first in the list, so it wins over the known calculators, which
    // remain as fallbacks when it cannot be started.
    const QString configured = ini.readString(QStringLiteral("HERRAMIENTAS"), QStringLiteral("Calculadora")).trimmed();
    if (!configured.isEmpty())
        out << configured;
    out << QStringLiteral("gnome-calculator") << QStringLiteral("kcalc") << QStringLiteral("galculator")
        << QStringLiteral("qalculate-gtk");
    return out;
}

void ToolsFeature::startCalculator()
{
    for (const QString& candidate : calculatorCandidates()) {
        // A configured command may carry arguments, separated as a shell would ("xterm -e bc").
        QStringList words = QProcess::splitCommand(candidate);
        if (words.isEmpty())
            continue;
        // takeFirst removes the program from the list, so words holds just the arguments when the
        // program is run. findExecutable gives an empty text for a program that is not installed.
        const QString program = QStandardPaths::findExecutable(words.takeFirst());
        if (!program.isEmpty() && Shell::instance().runProgram(program, words))
            return;
    }
    // Reached when no candidate was found or none could be started.
    DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                         QStringLiteral("No se encontró una calculadora en este equipo. Instale gnome-calculator, "
                                                        "kcalc, galculator o qalculate-gtk, o indique el programa en Textos.ini "
                                                        "(sección HERRAMIENTAS, clave Calculadora)."),
                                         MsgIcon::Information, MsgButtons::Ok);
}

// ---------------------------------------------------------------------------------------
// Word merges

void ToolsFeature::wordInsert()
{
    // Stays false unless create reports a new merge. An error leaves the method through prefixed,
    // so the menu is read again only after a merge was really made.
    bool created = false;
    prefixed(kWordPrefixCreate, [&] {
        created = WordMergeCommands::create({m_host->form(), m_host->connection(), m_host->mainSource()->dataSet(),
                                             m_host->form()->objectName()});
    });
    if (created)
        rebuild(Kind::Word);
}

void ToolsFeature::wordOpen(int number)
{
    // Opening a saved merge uses the number from the menu caption and needs no rebuild, as the
    // list of merges stays the same.
    prefixed(kWordPrefixOpen, [&] {
        WordMergeCommands::runSaved({m_host->form(), m_host->connection(), m_host->mainSource()->dataSet(),
                                     m_host->form()->objectName()},
                                    number);
    });
}

void ToolsFeature::wordDelete()
{
    bool deleted = false;
    prefixed(kWordPrefixDelete, [&] {
        deleted = WordMergeCommands::remove({m_host->form(), m_host->connection(), m_host->mainSource()->dataSet(),
                                             m_host->form()->objectName()});
    });
    if (deleted)
        rebuild(Kind::Word);
}

void ToolsFeature::wordEdit()
{
    prefixed(kWordPrefixOpen, [&] {
        WordMergeCommands::edit({m_host->form(), m_host->connection(), m_host->mainSource()->dataSet(),
                                 m_host->form()->objectName()});
    });
    // The edit call gives no answer that is used here, so the list is read again whenever it
    // returns without an error; a changed name then shows at once.
    rebuild(Kind::Word);
}

// ---------------------------------------------------------------------------------------
// Graphs

void ToolsFeature::graphInsert()
{
    TDataSet* ds = m_host->mainSource()->dataSet();
    {
        // The inner block ends the link, and with it the loan of the rows, before rebuild opens
        // its own dataset on the same connection.
        CompanionDataLink link(m_host->connection());
        m_graphs->fGenerarGrafica(appWindow(), link.data(), link.lend(ds), sessionContext().gStNombProg,
                                  sessionContext().gStCodiUsua);
    }
    // The library's answer is not examined, so the list is read again even when no graph was
    // saved.
    rebuild(Kind::Graphs);
}

void ToolsFeature::graphOpen(int number)
{
    TDataSet* ds = m_host->mainSource()->dataSet();
    CompanionDataLink link(m_host->connection());
    // The library takes the graph number in 16 bits, so saved numbers have to stay at or below
    // 32767.
    m_graphs->fAbrirGraficaDinamica(appWindow(), link.data(), qint16(number), sessionContext().gStNombProg, link.lend(ds));
}

void ToolsFeature::graphDelete()
{
    {
        // No rows are lent here: deleting works on the saved graphs, which the library reaches
        // through the data table.
        CompanionDataLink link(m_host->connection());
        m_graphs->fEliminarGraficaDinamica(appWindow(), link.data(), sessionContext().gStNombProg);
    }
    rebuild(Kind::Graphs);
}

void ToolsFeature::graphEdit()
{
    {
        CompanionDataLink link(m_host->connection());
        m_graphs->fEditarGraficaDinamica(appWindow(), link.data(), sessionContext().gStNombProg);
    }
    rebuild(Kind::Graphs);
}

// ---------------------------------------------------------------------------------------
// Dynamic reports and the report manager

void ToolsFeature::reportsInsert()
{
    if (m_reports.insert) {
        // An installed insert action takes precedence over the tool bar button and answers true
        // when the list has to be read again.
        if (m_reports.insert())
            rebuild(Kind::Reports);
        return;
    }
    if (auto* b = m_host->form()->findChild<QAbstractButton*>(QStringLiteral("SpdBttnReportes")); b && b->isEnabled()) {
        // click() runs the button's directly connected handlers before it returns, so the rebuild
        // comes after them.
        b->click();
        rebuild(Kind::Reports);
    }
}

void ToolsFeature::reportsRemove()
{
    // An action that was not installed is an empty function and must not be called, so it is
    // tested first; the same holds for edit and open below.
    if (m_reports.remove && m_reports.remove())
        rebuild(Kind::Reports);
}

void ToolsFeature::reportsEdit()
{
    if (m_reports.edit && m_reports.edit())
        rebuild(Kind::Reports);
}

void ToolsFeature::reportsOpen(int number)
{
    if (m_reports.open)
        m_reports.open(number);
}

void ToolsFeature::reportManager()
{
    CompanionDataLink link(m_host->connection());
    // Link and runner are local, so the library may use the runner's table only until
    // mostrarPantalla returns. The program code given here is what the runner compares to decide
    // whether a report may read this form's rows.
    ReportManagerRunner runner(m_host->connection(), m_host->mainSource()->dataSet(), sessionContext().gStNombProg, appWindow());
    m_reportManager->mostrarPantalla(appWindow(), link.data(), sessionContext().gStNombProg, runner.table());
}

// ---------------------------------------------------------------------------------------
// Mail

void ToolsFeature::mail()
{
    auto* ds = qobject_cast<TClientDataSet*>(m_host->mainSource()->dataSet());
    // An open dataset is enough, even one without rows: the composer is given the command text of
    // the query, not the rows themselves.
    if (!ds || !ds->active())
        return;
    // Loading the library is the slow part; the composer itself is a window of its own.
    withWaitCursor([this] { m_mail->library().load(); });
    CompanionDataLink link(m_host->connection());
    // The composer reads the sender's mailbox (and its password) through the data table
    // for this user only; the session's password is not handed on.
    m_mail->fGenerarCorreo(appWindow(), link.data(), sessionContext().gStNombProg, sessionContext().gStCodiUsua, QString(),
                           ds->commandText());
}
