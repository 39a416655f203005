#pragma once
// The query-by-example dialog: one condition per field in a grid, operators from a list,
// dates from the date picker, sort fields, filters on the employee's contract and
// personal data, contract states, and the queries saved for the owner form. Accepting
// turns the grid into the condition text the QBE button appends to its statement.
//
//     QbeDialogArgs args;
//     args.descriptors = qbe.buildDescriptors();
//     args.opensWhere = qbe.opensWhere();
//     if (FboGn_LlamarQBE(form, args))
//         qbe.run(args.condition);   // " where  (UPPER(NOM_CURS) like UPPER('excel'))"
//
// Child widgets keep the names the forms and tests look for: StringGrid1, Edit1,
// KsCmbCodigo1, KsFchQBE, ListBoxO, RdGrpOrden, LstVwConsulta, SGAdicContr, SGAdicEmple,
// the buttons BtnAceptar, BtnCancelar, BtnLimpiar, BtnOrdenar, BtnAumentar,
// BtnDisminuir, BtnEliminar, BtnNueva, BtnAnterior, BtnSiguiente, BtnBorrar, the state
// boxes ChkActivos, ChkInactivos, ChkPensionados, ChkJubilados, ChkBeneficiarios and the
// "Realizar Filtros" boxes ChkFiltContr and ChkFiltEmple.
#include "qbe/builder/QbeExtraFilters.h"
#include "qbe/builder/QbeFieldDescriptor.h"
#include "qbe/builder/QbeSortOrder.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QbeSavedQueries;

// What the QBE button gives the dialog and gets back from it.
struct QbeDialogArgs {
    bool readsEmployees = false; // the statement reads BI_EMPLE
    bool readsContracts = false; // the statement reads NM_CONTR
    // The dialog's date format in the suite's letters ("dd/mm/yyyy"); empty: the session's.
    QString dateFormat;
    bool askAll = false;       // ask before querying every record
    bool restricted = false;   // a condition is required
    bool opensWhere = false;   // the condition opens the WHERE clause
    bool allowFilters = false; // offer the contract, employee and state filters
    // Qualifies unqualified names (QbeConditionText::prefixFor).
    QString prefix;
    // In: the fields with their remembered conditions; out: the conditions entered.
    QbeFieldDescriptors descriptors;
    // In: the previous filters; out: the filters entered.
    QbeExtraFilters filters;
    // Out: the condition text.
    QString condition;
};

// Runs the dialog for owner (whose class names the folder of saved queries); true and
// args filled when the user accepted.
bool FboGn_LlamarQBE(QWidget* owner, QbeDialogArgs& args);

class TKQBE : public QDialog {
    Q_OBJECT
public:
    static const QString kCaption;

    TKQBE(QWidget* owner, const QbeDialogArgs& args);
    ~TKQBE() override;

    // The owner form's class name (the saved queries' folder).
    QString ownerClassName() const { return m_ownerClass; }
    // The date format, in the suite's letters; also the placeholder of date rows.
    QString dateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString& format);
    // The dialog's results; complete after the dialog was accepted.
    const QbeDialogArgs& results() const { return m_args; }

    // The conditions as the grid holds them now, one per descriptor.
    QbeFieldDescriptors rows() const;
    // Row of the grid (in descriptor order) of the condition.
    QString condition(int row) const;
    void setCondition(int row, const QString& condition);
    const QbeSortOrder& sortOrder() const { return m_sort; }

    // Grid aids and commands, as the dialog's controls run them.
    void findRow(const QString& text);
    void chooseOperator(int index);        // the combo: replaces the condition
    void appendOperator(int index);        // the popup menu: appends to the condition
    void pickDate(const QDate& date);      // into the current row
    void addSortField();
    void clearAll();
    void newQuery();
    void selectQuery(int index);
    void deleteQuery();
    void renameQuery(int index, const QString& newName);

    // The operator list: item captions and the codes they write.
    static const QList<std::pair<QString, QString>>& operators();
    // A date format in the suite's letters ("dd/mm/yyyy") as a Qt pattern ("dd/MM/yyyy"),
    // and back.
    static QString qtDatePattern(const QString& suiteFormat);
    static QString suiteDateFormat(const QString& qtPattern);

public slots:
    void accept() override;

private:
    void buildGeneralPage(QWidget* page);
    void buildFiltersPage(QWidget* page);
    void fillFromArgs();
    void applyFilterBox(QCheckBox* box, QTableWidget* grid);
    void showFilterPages();
    void refreshSortList(int select = -1);
    void refreshQueries(const QString& select = {});
    void openDatePicker(int row);
    // Writes the text of the grid's open editor into its cell and closes the editor.
    static void finishEditing(QTableWidget* grid);
    // Where the calendar opens for a row: the last date picked, else the row's last date.
    QDate startDate(int row) const;
    void appendToCell(QTableWidget* grid, int row, const QString& text);
    void onCellDoubleClicked(int row, int column);
    void onQueryRenamed(QListWidgetItem* item);
    void onOrderClicked(bool descending);
    bool allUnfilled() const;
    QString stateLetters() const;
    void collectResults();
    void report(const std::exception& e);

    QbeDialogArgs m_args;
    QString m_ownerClass;
    QString m_dateFormat;
    QbeSortOrder m_sort;
    std::unique_ptr<QbeSavedQueries> m_saved;
    bool m_renaming = false;
    QDate m_lastPicked;

    QTabWidget* m_pages = nullptr;
    QTableWidget* m_grid = nullptr;
    QTableWidget* m_menuGrid = nullptr; // the grid whose popup menu was opened last
    QLineEdit* m_search = nullptr;
    QComboBox* m_operators = nullptr;
    QMenu* m_operatorMenu = nullptr;
    QListWidget* m_sortList = nullptr;
    QRadioButton* m_asc = nullptr;
    QRadioButton* m_desc = nullptr;
    QListWidget* m_queries = nullptr;
    QGroupBox* m_states = nullptr;
    QList<QCheckBox*> m_stateBoxes;
    QTabWidget* m_filterTabs = nullptr;
    QCheckBox* m_contrBox = nullptr;
    QCheckBox* m_empleBox = nullptr;
    QTableWidget* m_contrGrid = nullptr;
    QTableWidget* m_empleGrid = nullptr;
};
