#pragma once
// The master form's tools: the "E&xportar" items that mirror the export buttons, and the
// "Herramientas" menu: mail (the mail button and "&Correo", through the mail library), the saved dynamic reports, graphs and Word merges of the
// program (each a sub-menu with "&Insertar", "&Eliminar", "E&ditar" and one item per saved
// one), the column sum and the calculator; the graph and Word buttons of the tool bar and
// "Generar Reportes" (the report manager).
//
// Menu items take their enabled state from the tool bar buttons they mirror, whenever the
// button's changes. The saved-item sub-menus are read the first time the QBE button is
// clicked and again after each insert, edit or delete of their kind.
//
//     form.addFeature(std::make_unique<ToolsFeature>());
//     tools->setReportActions({...});   // the dynamic reports windows, when the program has them
#include "features/IMasterFormFeature.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class MasterFormHost;
class SClientDataSet;
class TField;
class THwCorreoLibrary;
class THwManRepoLibrary;
class THwrGraficaLibrary;
class TSpeedButton;

class ToolsFeature final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    // What the dynamic reports windows do for the "&Reportes" sub-menu; each of the first
    // three tells whether something changed (the sub-menu is then read again).
    struct ReportActions {
        std::function<bool()> insert;
        std::function<bool()> remove;
        std::function<bool()> edit;
        std::function<void(int number)> open;
    };

    ToolsFeature();
    ~ToolsFeature() override;

    void contribute(MasterFormHost& host) override;
    void startUp(MasterFormStage stage) override;

    void setReportActions(ReportActions actions);

    // "&12 Informe" for item 12 named "Informe".
    static QString savedCaption(int number, const QString& name);
    // The number of a saved item's caption: its first word without "&" ("&7 2024 cursos" → 7);
    // -1 when that is not a number.
    static int numberFromCaption(const QString& caption);
    // The column sum's statement over the main statement: " SELECT SUM(" + prefix + field +
    // ")" CR LF + the statement from FROM on, without its ORDER BY, upper-cased.
    static QString columnSumStatement(const QString& commandText, const QString& alias, const QString& fieldName);
    // The alias prefix: "" without alias, alias + "." (an alias with a "." as it is), upper-cased.
    static QString aliasPrefix(const QString& alias);

    enum class Kind { Reports, Graphs, Word };
    // Reads the program's saved items of that kind and rebuilds its sub-menu.
    void rebuild(Kind kind);
    void rebuildAll();
    QMenu* subMenu(Kind kind) const;

    // Runs the column sum for the focused data control (or grid column) of the form.
    void columnSum();
    // Starts the desktop's calculator (Textos.ini "HERRAMIENTAS"/"Calculadora" first).
    void startCalculator();
    static QStringList calculatorCandidates();

    // The Word merge commands, with the suite's error prefixes.
    void wordInsert();
    void wordOpen(int number);
    void wordDelete();
    void wordEdit();
    // The graph commands through the graph library.
    void graphInsert();
    void graphOpen(int number);
    void graphDelete();
    void graphEdit();
    // The report manager.
    void reportManager();
    // The mail composer over the rows of the main dataset's statement.
    void mail();

private:
    struct SubMenu;
    void addSubMenu(Kind kind, const QString& name, const QString& caption, const QString& glyph, const QString& button,
                    const QStringList& fixedNames);
    void mirror(QAction* item, const QString& buttonName, const QString& pendingHint);
    TField* focusedField() const;
    void reportsInsert();
    void reportsRemove();
    void reportsEdit();
    void reportsOpen(int number);
    QWidget* appWindow() const;

    MasterFormHost* m_host = nullptr;
    std::vector<std::unique_ptr<SubMenu>> m_subMenus;
    ReportActions m_reports;
    bool m_qbeClicked = false;
    std::unique_ptr<THwrGraficaLibrary> m_graphs;
    std::unique_ptr<THwManRepoLibrary> m_reportManager;
    std::unique_ptr<THwCorreoLibrary> m_mail;
};
