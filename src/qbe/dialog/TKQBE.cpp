/*
 * Shows a modal dialog in which the user types a condition per field, and turns those conditions
 * into the text of a query. The constructor copies the caller's arguments into m_args, builds both
 * pages and fills them. From then on grid row r stands for m_args.descriptors[r], even after the
 * user drags rows. Menus, calendar and saved queries write into the condition cells through
 * setCellText, which keeps an open editor in step. m_dateFormat doubles as the placeholder of
 * empty date rows, so it has to match what the cells show. accept() commits the open editor,
 * checks the input and has collectResults() write to m_args, which FboGn_LlamarQBE copies back
 * only on acceptance.
 */
#include "qbe/dialog/TKQBE.h"

#include "calendar/TTarvelDate.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TSpeedButton.h"
#include "qbe/builder/QbeConditionText.h"
#include "qbe/builder/QbeSavedQueries.h"
#include "qbe/builder/QbeSqlLiteral.h"
#include "qbe/dialog/QbeConditionGrid.h"
#include "qbe/dialog/QbeGridDelegate.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The two-column filter grids share the first two values, so ColLabel and ColCondition must stay 0
// and 1.
enum Column { ColLabel = 0, ColCondition = 1, ColType = 2, ColField = 3 };

// Position matters: label i heads row i of the contract grid, and that row is read from and
// written to entry i of filters.contract. Inserting or moving a label shifts the meaning of the
// values callers pass.
const QStringList& contractLabels()
{
    static const QStringList labels = {
        QStringLiteral("Cargo"),          QStringLiteral("Centro de Costo"),
        QStringLiteral("Centro de Trabajo"), QStringLiteral("Area de Riesgo"),
        QStringLiteral("Grupo de Prototipos"), QStringLiteral("Clase de Nómina"),
        QStringLiteral("Tipo de Contrato"), QStringLiteral("Tipo de Salario"),
        QStringLiteral("Forma de Pago"),  QStringLiteral("Arbol"),
        QStringLiteral("Identificador de Arbol"), QStringLiteral("Código Nivel 1"),
        QStringLiteral("Código Nivel 2"), QStringLiteral("Código Nivel 3"),
        QStringLiteral("Código Nivel 4"), QStringLiteral("Código Nivel 5"),
        QStringLiteral("Código Nivel 6"), QStringLiteral("Código Nivel 7"),
        QStringLiteral("Dependencia"),    QStringLiteral("Fecha de Contrato"),
    };
    return labels;
}

// Paired by position with filters.employee, as the contract labels are with filters.contract.
const QStringList& employeeLabels()
{
    static const QStringList labels = {
        QStringLiteral("Nombres"),       QStringLiteral("Apellidos"),    QStringLiteral("Tipo de Documento"),
        QStringLiteral("Código Interno"), QStringLiteral("Sexo"),        QStringLiteral("Nacionalidad"),
        QStringLiteral("Fecha de Nacimiento"), QStringLiteral("Estado Civil"),
    };
    return labels;
}

// Written in the suite's notation with a lower-case m for the month. The menu entry's text itself
// is passed to setDateFormat, so these strings are values as well as captions.
const QStringList& dateFormats()
{
    static const QStringList formats = {
        QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("yyyy/mm/dd"),
        QStringLiteral("dd-mm-yyyy"), QStringLiteral("mm-dd-yyyy"), QStringLiteral("yyyy-mm-dd"),
        QStringLiteral("dd.mm.yyyy"),
    };
    return formats;
}

// Clears just the editable flag, so the cell can still be selected and become current, but no edit
// trigger opens an editor on it.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Builds one grid of the filters page, a row per label. Its cells start with an empty item, and
// parent owns the grid.
QTableWidget* filterGrid(const QString& name, const QStringList& labels, QWidget* parent)
{
    auto* grid = new QTableWidget(int(labels.size()), 2, parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("EXPRESION QBE")});
    for (int i = 0; i < labels.size(); ++i) {
        grid->setItem(i, ColLabel, readOnlyItem(labels[i]));
        grid->setItem(i, ColCondition, new QTableWidgetItem);
    }
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(ColLabel, 180);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pointer can be dropped because the delegate installs itself on the grid and belongs to
    // it; delegateOf() finds it again when the signals are connected.
    new QbeGridDelegate(grid);
    return grid;
}

// Gives null for a grid with another kind of delegate. Callers connect to the result directly, so
// the QbeGridDelegate must be installed first.
QbeGridDelegate* delegateOf(const QTableWidget* grid)
{
    return qobject_cast<QbeGridDelegate*>(grid->itemDelegate());
}

// The editor open on a cell, if any: what it shows is the cell's text until it closes.
QLineEdit* openEditor(const QTableWidget* grid, int row, int column)
{
    // indexWidget returns the active editor of a cell as well as a widget placed there. The cast
    // gives null when there is none or it is not a line edit.
    return qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, column)));
}

// Reads a cell as the user sees it: text still being typed wins over the stored item, and a cell
// without an item reads as empty. This lets callers read a grid without first closing its editor.
QString cellText(const QTableWidget* grid, int row, int column)
{
    if (QLineEdit* editor = openEditor(grid, row, column))
        return editor->text();
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Writes a cell whether or not it is being edited. The item is created if missing, and an open
// editor gets the same text, because the editor's text is what is committed when it closes.
void setCellText(QTableWidget* grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
    if (QLineEdit* editor = openEditor(grid, row, column)) {
        editor->setText(text);
        // With the cursor at the end, the user can go on typing after an inserted operator or
        // field name.
        editor->setCursorPosition(int(text.size()));
    }
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and the focused one would
    // then take the Enter key. Switching it off leaves Enter to the button explicitly made
    // default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

const QString TKQBE::kCaption = QStringLiteral("TARVEL QBE - Query by Example Ver 20.0.7.3");

// Pairs of caption and inserted text. The combo box and the popup menu are both filled in this
// order and pass back a plain index, so the position is the key. The blanks in the second strings
// are inserted as they stand: appending " or " to "5" gives "5 or ", ready for the next value.
const QList<std::pair<QString, QString>>& TKQBE::operators()
{
    static const QList<std::pair<QString, QString>> ops = {
        {QStringLiteral("x=y Igual"), QStringLiteral("=")},
        {QStringLiteral("x<>y No Igual"), QStringLiteral("<>")},
        {QStringLiteral("x >y Mayor que"), QStringLiteral(">")},
        {QStringLiteral("x>= y Mayor o Igual que"), QStringLiteral(">= ")},
        {QStringLiteral("x< y Menor que"), QStringLiteral("< ")},
        {QStringLiteral("x<= y Menor o Igual que"), QStringLiteral("<= ")},
        {QStringLiteral("IS NULL Nulo"), QStringLiteral("IS NULL")},
        {QStringLiteral("IS NOT NULL No Nulo"), QStringLiteral("IS NOT NULL")},
        {QStringLiteral("x IN (a,b,c ... ) Incluido en"), QStringLiteral("IN ( ) ")},
        {QStringLiteral("x between a and b Entre"), QStringLiteral("between    and")},
        {QStringLiteral("x not between a and b No este entre"), QStringLiteral("not between   and")},
        {QStringLiteral("x=y or x=z o"), QStringLiteral(" or ")},
        {QStringLiteral("expr() Expresion"), QStringLiteral("EXPR( )")},
        {QStringLiteral("x=y AND x=z y"), QStringLiteral(" and ")},
    };
    return ops;
}

// Converts to Qt's notation, in which a lower-case m means minutes: "dd/mm/yyyy" becomes
// "dd/MM/yyyy".
QString TKQBE::qtDatePattern(const QString& suiteFormat)
{
    // Date formats carry no minutes, so every m is a month.
    QString out = suiteFormat;
    out.replace(u'm', u'M');
    return out;
}

// The reverse of qtDatePattern. Text already in the suite's notation passes unchanged, so callers
// may hand in either form.
QString TKQBE::suiteDateFormat(const QString& qtPattern)
{
    QString out = qtPattern;
    out.replace(u'M', u'm');
    return out;
}

// The order of the steps counts: the pages create the widgets that fillFromArgs() writes to, and
// fillFromArgs() also lists the saved queries, so m_saved must exist by then.
TKQBE::TKQBE(QWidget* owner, const QbeDialogArgs& args) : QDialog(owner), m_args(args)
{
    setObjectName(QStringLiteral("KQBE"));
    setWindowTitle(kCaption);
    if (owner) {
        m_ownerClass = QString::fromLatin1(owner->metaObject()->className());
        // Drops any namespace: for "ns::Form" the last colon is at 3, so mid(4) leaves "Form".
        // Without a colon lastIndexOf gives -1 and mid(0) keeps the whole name.
        m_ownerClass = m_ownerClass.mid(m_ownerClass.lastIndexOf(u':') + 1);
    }
    // The name is handed to QbeSavedQueries below, so a dialog without an owner still needs one.
    if (m_ownerClass.isEmpty())
        m_ownerClass = QStringLiteral("TKQBE");

    // A format given by the button becomes the session's short date format.
    const QString sessionFormat = suiteDateFormat(FormatSettings::current().dateFormat);
    // m_dateFormat is kept in the suite's notation whichever source it comes from. An argument of
    // blanks counts as no format given.
    m_dateFormat = args.dateFormat.trimmed().isEmpty() ? sessionFormat : suiteDateFormat(args.dateFormat.trimmed());
    // Compared in Qt's notation, the form the session stores. The settings are changed through a
    // copy, so the other fields keep their values.
    if (qtDatePattern(m_dateFormat) != FormatSettings::current().dateFormat) {
        FormatSettings fs = FormatSettings::current();
        fs.dateFormat = qtDatePattern(m_dateFormat);
        FormatSettings::setCurrent(fs);
    }

    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto* general = new QWidget(m_pages);
    general->setObjectName(QStringLiteral("TabGeneral"));
    auto* filters = new QWidget(m_pages);
    filters->setObjectName(QStringLiteral("TabConsultas"));
    m_pages->addTab(general, QStringLiteral("&General"));
    m_pages->addTab(filters, QStringLiteral("&Consultas"));
    layout->addWidget(m_pages);

    // One menu serves the condition grid and both filter grids. m_menuGrid, set just before each
    // popup, tells appendOperator which of them to write to.
    m_operatorMenu = new QMenu(this);
    m_operatorMenu->setObjectName(QStringLiteral("PpOperadores"));
    for (int i = 0; i < operators().size(); ++i) {
        QAction* a = m_operatorMenu->addAction(operators()[i].first);
        connect(a, &QAction::triggered, this, [this, i] { appendOperator(i); });
    }

    buildGeneralPage(general);
    buildFiltersPage(filters);

    auto* buttons = new QHBoxLayout;
    auto* limpiar = button(QStringLiteral("BtnLimpiar"), QStringLiteral("Limpiar"), this);
    auto* aceptar = button(QStringLiteral("BtnAceptar"), QStringLiteral("Aceptar"), this);
    auto* cancelar = button(QStringLiteral("BtnCancelar"), QStringLiteral("Cancelar"), this);
    // Enter pressed in a field that does not use it up, such as the search box, accepts the
    // dialog.
    aceptar->setDefault(true);
    buttons->addWidget(limpiar);
    buttons->addStretch();
    buttons->addWidget(aceptar);
    buttons->addWidget(cancelar);
    layout->addLayout(buttons);
    connect(limpiar, &QPushButton::clicked, this, &TKQBE::clearAll);
    connect(aceptar, &QPushButton::clicked, this, &TKQBE::accept);
    connect(cancelar, &QPushButton::clicked, this, &TKQBE::reject);

    m_saved = std::make_unique<QbeSavedQueries>(m_ownerClass);
    fillFromArgs();
    resize(760, 520);
}

// Defined here because destroying the unique_ptr m_saved needs the complete QbeSavedQueries type,
// which this file includes.
TKQBE::~TKQBE() = default;

// Creates the widgets of the first page and connects them at the end, once they all exist. The
// grid gets its row count here but its cells only in fillFromArgs().
void TKQBE::buildGeneralPage(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 3);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(page);
    m_search->setObjectName(QStringLiteral("Edit1"));
    m_search->setPlaceholderText(QStringLiteral("Buscar campo"));
    // Room for the placeholder in the user's font; the operator list gives way first.
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(m_search->placeholderText()) + 24);
    searchRow->addWidget(m_search, 1);
    m_operators = new QComboBox(page);
    m_operators->setObjectName(QStringLiteral("KsCmbCodigo1"));
    for (const auto& [caption, code] : operators())
        m_operators->addItem(caption, code);
    // Starts with nothing chosen, since an operator is an action on the current row and not a
    // setting that is kept.
    m_operators->setCurrentIndex(-1);
    m_operators->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_operators->setMinimumContentsLength(8);
    searchRow->addWidget(m_operators, 1);
    auto* picker = new TSpeedButton(page);
    picker->setObjectName(QStringLiteral("KsFchQBE"));
    picker->setFixedSize(28, 28);
    picker->setFlat(true);
    if (Glyphs::contains(QStringLiteral("Fecha")))
        picker->loadGlyph(QStringLiteral("Fecha"), 2);
    picker->setHint(QStringLiteral("Fecha"));
    searchRow->addWidget(picker);
    auto* formatButton = new QToolButton(page);
    formatButton->setObjectName(QStringLiteral("BtnFormatoFecha"));
    formatButton->setText(QStringLiteral("Formato Fecha"));
    formatButton->setPopupMode(QToolButton::InstantPopup);
    auto* formatMenu = new QMenu(formatButton);
    formatMenu->setObjectName(QStringLiteral("PpFormatoFecha"));
    for (const QString& f : dateFormats()) {
        QAction* a = formatMenu->addAction(f);
        // An ampersand in an action's text marks a keyboard mnemonic and is no part of the date
        // format, so it is taken out before use.
        connect(a, &QAction::triggered, this, [this, a] { setDateFormat(a->text().remove(u'&')); });
    }
    formatButton->setMenu(formatMenu);
    // Its caption and menu arrow stay whole however narrow the dialog.
    formatButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    searchRow->addWidget(formatButton);
    left->addLayout(searchRow);

    // One row per descriptor. The row count is not changed afterwards, which is what allows
    // m_args.descriptors to be indexed by grid row elsewhere.
    m_grid = new QbeConditionGrid(int(m_args.descriptors.size()), 4, page);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("EXPRESION QBE"),
                                       QStringLiteral("TIPO"), QStringLiteral("CAMPO")});
    m_grid->setToolTip(QStringLiteral("Indique aquí las condiciones o filtros para realizar la consulta"));
    // Dragging a header changes the visual position of a row but not its logical index, so cells
    // and descriptors stay paired. Code that wants the order on screen must go through
    // logicalIndex().
    m_grid->verticalHeader()->setSectionsMovable(true);
    // CurrentChanged opens the editor as soon as a condition cell becomes current. Code that calls
    // setCurrentCell must therefore expect an editor to appear.
    m_grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->setColumnWidth(ColLabel, 180);
    m_grid->setColumnWidth(ColCondition, 260);
    m_grid->setColumnWidth(ColType, 40);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    new QbeGridDelegate(m_grid);
    left->addWidget(m_grid, 1);
    m_menuGrid = m_grid;

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 2);

    auto* sortBox = new QGroupBox(QStringLiteral("Ordenar"), page);
    auto* sortLayout = new QVBoxLayout(sortBox);
    m_sortList = new QListWidget(sortBox);
    m_sortList->setObjectName(QStringLiteral("ListBoxO"));
    m_sortList->setToolTip(QStringLiteral("Campos sobre los cuales se va a ordenar"));
    sortLayout->addWidget(m_sortList);
    auto* order = new QGroupBox(sortBox);
    order->setObjectName(QStringLiteral("RdGrpOrden"));
    auto* orderLayout = new QHBoxLayout(order);
    m_asc = new QRadioButton(QStringLiteral("Asc"), order);
    m_asc->setObjectName(QStringLiteral("RbAsc"));
    m_desc = new QRadioButton(QStringLiteral("Desc"), order);
    m_desc->setObjectName(QStringLiteral("RbDesc"));
    // Set before the signals are connected. The handlers listen to clicked, which setChecked does
    // not emit.
    m_asc->setChecked(true);
    orderLayout->addWidget(m_asc);
    orderLayout->addWidget(m_desc);
    sortLayout->addWidget(order);
    auto* sortButtons = new QHBoxLayout;
    auto* ordenar = button(QStringLiteral("BtnOrdenar"), QStringLiteral("Ordenar"), sortBox);
    auto* up = button(QStringLiteral("BtnAumentar"), QStringLiteral("Aumentar Prioridad"), sortBox);
    auto* down = button(QStringLiteral("BtnDisminuir"), QStringLiteral("Disminuir Prioridad"), sortBox);
    auto* remove = button(QStringLiteral("BtnEliminar"), QStringLiteral("Eliminar Elemento"), sortBox);
    for (QPushButton* b : {ordenar, up, down, remove})
        sortButtons->addWidget(b);
    sortLayout->addLayout(sortButtons);
    right->addWidget(sortBox);

    auto* savedBox = new QGroupBox(QStringLiteral("Consultas"), page);
    auto* savedLayout = new QVBoxLayout(savedBox);
    m_queries = new QListWidget(savedBox);
    m_queries->setObjectName(QStringLiteral("LstVwConsulta"));
    m_queries->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only the edit key starts a rename in place. Clicking an entry loads it, and the popup menu
    // calls editItem itself.
    m_queries->setEditTriggers(QAbstractItemView::EditKeyPressed);
    savedLayout->addWidget(m_queries);
    auto* savedButtons = new QHBoxLayout;
    auto* nueva = button(QStringLiteral("BtnNueva"), QStringLiteral("Nueva Consulta"), savedBox);
    auto* anterior = button(QStringLiteral("BtnAnterior"), QStringLiteral("Anterior Consulta"), savedBox);
    auto* siguiente = button(QStringLiteral("BtnSiguiente"), QStringLiteral("Siguiente Consulta"), savedBox);
    auto* borrar = button(QStringLiteral("BtnBorrar"), QStringLiteral("Borrar Consulta"), savedBox);
    for (QPushButton* b : {nueva, anterior, siguiente, borrar})
        savedButtons->addWidget(b);
    savedLayout->addLayout(savedButtons);
    right->addWidget(savedBox);

    auto* queryMenu = new QMenu(m_queries);
    queryMenu->setObjectName(QStringLiteral("PpConsultas"));
    QAction* renombrar = queryMenu->addAction(QStringLiteral("Renombrar"));
    QAction* borrarItem = queryMenu->addAction(QStringLiteral("Borrar"));

    connect(m_search, &QLineEdit::textChanged, this, &TKQBE::findRow);
    // activated also fires when the same entry is chosen again, so an operator can be applied to
    // several rows in turn.
    connect(m_operators, qOverload<int>(&QComboBox::activated), this, &TKQBE::chooseOperator);
    connect(picker, &QToolButton::clicked, this, [this] { openDatePicker(m_grid->currentRow()); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TKQBE::onCellDoubleClicked);
    // A double click reaches the dialog by two routes: from the grid for cells without an editor,
    // and from the delegate when the click lands in an open one. Both end in the same handler.
    connect(delegateOf(m_grid), &QbeGridDelegate::doubleClicked, this,
            [this](const QModelIndex& cell) { onCellDoubleClicked(cell.row(), cell.column()); });
    connect(delegateOf(m_grid), &QbeGridDelegate::returnPressed, this, &TKQBE::accept);
    // The delegate reports a global position, used as it is, while the grid's own signal below
    // gives viewport coordinates that must be mapped first. Either way m_menuGrid is set before
    // the menu opens.
    connect(delegateOf(m_grid), &QbeGridDelegate::menuRequested, this, [this](const QPoint& at) {
        m_menuGrid = m_grid;
        m_operatorMenu->popup(at);
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        m_menuGrid = m_grid;
        m_operatorMenu->popup(m_grid->viewport()->mapToGlobal(p));
    });
    connect(ordenar, &QPushButton::clicked, this, &TKQBE::addSortField);
    // moveUp returns the row to select afterwards, so the highlight follows the moved entry and
    // the button can be pressed repeatedly.
    connect(up, &QPushButton::clicked, this, [this] { refreshSortList(m_sort.moveUp(m_sortList->currentRow())); });
    connect(down, &QPushButton::clicked, this, [this] { refreshSortList(m_sort.moveDown(m_sortList->currentRow())); });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_sortList->currentRow();
        m_sort.remove(row);
        // Selects the entry that slid into the gap, or the new last one: removing row 2 of three
        // leaves two, and qMin(2, 1) selects row 1. An emptied list gives -1, which selects
        // nothing.
        refreshSortList(qMin(row, m_sort.count() - 1));
    });
    connect(m_asc, &QRadioButton::clicked, this, [this] { onOrderClicked(false); });
    connect(m_desc, &QRadioButton::clicked, this, [this] { onOrderClicked(true); });
    connect(nueva, &QPushButton::clicked, this, &TKQBE::newQuery);
    connect(anterior, &QPushButton::clicked, this, [this] {
        // Does nothing on the first entry and also with no current entry, whose row is -1.
        if (m_queries->currentRow() > 0)
            selectQuery(m_queries->currentRow() - 1);
    });
    connect(siguiente, &QPushButton::clicked, this, [this] {
        // With no current entry the row is -1, so this step selects the first query, if there is
        // one.
        if (m_queries->currentRow() + 1 < m_queries->count())
            selectQuery(m_queries->currentRow() + 1);
    });
    connect(borrar, &QPushButton::clicked, this, &TKQBE::deleteQuery);
    connect(borrarItem, &QAction::triggered, this, &TKQBE::deleteQuery);
    connect(renombrar, &QAction::triggered, this, [this] {
        if (QListWidgetItem* item = m_queries->currentItem())
            m_queries->editItem(item);
    });
    connect(m_queries, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { selectQuery(m_queries->row(item)); });
    // itemChanged also fires for changes made by code. onQueryRenamed filters those out with
    // m_renaming and the name kept in the item.
    connect(m_queries, &QListWidget::itemChanged, this, &TKQBE::onQueryRenamed);
    connect(m_queries, &QWidget::customContextMenuRequested, this,
            [this, queryMenu](const QPoint& p) { queryMenu->popup(m_queries->viewport()->mapToGlobal(p)); });
}

// Builds the extra filters: a row of state boxes and two tabs made alike, each with a box that
// switches its grid on. showFilterPages() decides later which of them can be seen.
void TKQBE::buildFiltersPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    m_states = new QGroupBox(QStringLiteral("  Realizar Filtro por  "), page);
    m_states->setObjectName(QStringLiteral("GrpBxEstados"));
    auto* statesLayout = new QHBoxLayout(m_states);
    // Box i stands for letter i of QbeExtraFilters::stateLetterOrder(), both when filling and when
    // reading. A change of order here must be matched there.
    const QList<std::pair<QString, QString>> states = {
        {QStringLiteral("ChkActivos"), QStringLiteral("Activos")},
        {QStringLiteral("ChkInactivos"), QStringLiteral("Inactivos")},
        {QStringLiteral("ChkPensionados"), QStringLiteral("Pensionados")},
        {QStringLiteral("ChkJubilados"), QStringLiteral("Jubilados")},
        {QStringLiteral("ChkBeneficiarios"), QStringLiteral("Beneficiarios")},
    };
    for (const auto& [name, caption] : states) {
        auto* box = new QCheckBox(caption, m_states);
        box->setObjectName(name);
        statesLayout->addWidget(box);
        m_stateBoxes << box;
    }
    layout->addWidget(m_states);

    m_filterTabs = new QTabWidget(page);
    m_filterTabs->setObjectName(QStringLiteral("PageControl2"));
    // Builds one tab and hands its box and grid back through the last two parameters, which are
    // references to the dialog's members.
    auto makeTab = [this](const QString& name, const QString& boxName, const QString& gridName,
                          const QStringList& labels, QCheckBox*& box, QTableWidget*& grid) {
        auto* tab = new QWidget(m_filterTabs);
        tab->setObjectName(name);
        auto* l = new QVBoxLayout(tab);
        box = new QCheckBox(QStringLiteral("Realizar Filtros"), tab);
        box->setObjectName(boxName);
        grid = filterGrid(gridName, labels, tab);
        l->addWidget(box);
        l->addWidget(grid, 1);
        QTableWidget* g = grid;
        QCheckBox* b = box;
        // toggled fires for setChecked calls too, but only when the state really changes. Code
        // that needs the grid brought in line regardless calls applyFilterBox directly.
        connect(box, &QCheckBox::toggled, this, [this, b, g] { applyFilterBox(b, g); });
        connect(delegateOf(grid), &QbeGridDelegate::returnPressed, this, &TKQBE::accept);
        connect(delegateOf(grid), &QbeGridDelegate::menuRequested, this, [this, g](const QPoint& at) {
            m_menuGrid = g;
            m_operatorMenu->popup(at);
        });
        connect(grid, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& p) {
            m_menuGrid = g;
            m_operatorMenu->popup(g->viewport()->mapToGlobal(p));
        });
        return tab;
    };
    m_filterTabs->addTab(makeTab(QStringLiteral("TabContratos"), QStringLiteral("ChkFiltContr"),
                                 QStringLiteral("SGAdicContr"), contractLabels(), m_contrBox, m_contrGrid),
                         QStringLiteral("Contratos"));
    m_filterTabs->addTab(makeTab(QStringLiteral("TabBiodata"), QStringLiteral("ChkFiltEmple"),
                                 QStringLiteral("SGAdicEmple"), employeeLabels(), m_empleBox, m_empleGrid),
                         QStringLiteral("Biodata"));
    layout->addWidget(m_filterTabs, 1);

    auto* note1 = new QLabel(
        QStringLiteral("Al realizar este tipo de filtros no es posible realizar modificaciones a los datos seleccionados."), page);
    auto* note2 = new QLabel(
        QStringLiteral("Para modificar los datos realice nuevamente la consulta sin estos filtros."), page);
    for (QLabel* l : {note1, note2}) {
        l->setWordWrap(true);
        layout->addWidget(l);
    }
}

// Copies the arguments into the widgets. It runs once, after both pages are built.
void TKQBE::fillFromArgs()
{
    for (int r = 0; r < m_args.descriptors.size(); ++r) {
        const QbeFieldDescriptor& d = m_args.descriptors[r];
        QString condition = d.condition;
        // An empty date row shows the expected format as a hint. The text is really in the cell,
        // so allUnfilled() and collectResults() pass the same string to QbeConditionText as the
        // date placeholder.
        if (d.type == QbeFieldDescriptor::Date && condition.isEmpty())
            condition = m_dateFormat;
        m_grid->setItem(r, ColLabel, readOnlyItem(d.label));
        m_grid->setItem(r, ColCondition, new QTableWidgetItem(condition));
        m_grid->setItem(r, ColType, readOnlyItem(QString(d.type)));
        m_grid->setItem(r, ColField, readOnlyItem(d.sqlName));
    }
    // Gives the operator list and the date picker a row to act on from the start.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, ColCondition);

    if (m_args.allowFilters) {
        const QString letters = m_args.filters.orderedStateLetters();
        const QStringView order = QbeExtraFilters::stateLetterOrder();
        for (int i = 0; i < m_stateBoxes.size(); ++i)
            m_stateBoxes[i]->setChecked(letters.contains(order[i]));
        // value(i) yields an empty string past the end of the list, so a caller may pass fewer
        // values than there are rows.
        for (int i = 0; i < m_contrGrid->rowCount(); ++i)
            setCellText(m_contrGrid, i, ColCondition, m_args.filters.contract.value(i));
        for (int i = 0; i < m_empleGrid->rowCount(); ++i)
            setCellText(m_empleGrid, i, ColCondition, m_args.filters.employee.value(i));
        m_contrBox->setChecked(m_args.filters.contractFiltersOn);
        m_empleBox->setChecked(m_args.filters.employeeFiltersOn);
    }
    // Called explicitly because a box that stays unticked emits no toggled signal. Its grid would
    // otherwise remain enabled and keep texts that are not in force.
    applyFilterBox(m_contrBox, m_contrGrid);
    applyFilterBox(m_empleBox, m_empleGrid);
    showFilterPages();
    refreshQueries();
}

// Without allowFilters the whole page is hidden. If the query already reads contracts, only the
// Biodata tab is offered. Otherwise some field must contain COD_EMPL, in either case of letters
// ("e.cod_empl" counts). Then the state boxes and the contract tab appear, and Biodata too unless
// the query already reads employees.
void TKQBE::showFilterPages()
{
    bool page = m_args.allowFilters;
    bool contracts = false;
    bool employees = false;
    if (page && m_args.readsContracts) {
        employees = true;
    } else if (page) {
        page = std::any_of(m_args.descriptors.begin(), m_args.descriptors.end(), [](const QbeFieldDescriptor& d) {
            return d.sqlName.contains(u"COD_EMPL", Qt::CaseInsensitive);
        });
        contracts = page;
        employees = page && !m_args.readsEmployees;
    }
    // Tabs are addressed by the order in which they were added: page 1 is Consultas, and within it
    // tab 0 is Contratos and tab 1 Biodata.
    m_pages->setTabVisible(1, page);
    m_filterTabs->setTabVisible(0, contracts);
    m_filterTabs->setTabVisible(1, employees);
    m_states->setVisible(contracts);
}

// Unticking the box discards the texts of the grid as well as disabling it, so ticking it again
// starts from empty rows.
void TKQBE::applyFilterBox(QCheckBox* box, QTableWidget* grid)
{
    const bool on = box->isChecked();
    grid->setEnabled(on);
    if (!on) {
        for (int i = 0; i < grid->rowCount(); ++i)
            setCellText(grid, i, ColCondition, QString());
    }
}

// Changes the format for this dialog only; the session's setting is left alone. Date rows that
// still show the old placeholder get the new one, while anything typed stays. Going from
// "dd/mm/yyyy" to "yyyy-mm-dd", a row reading "dd/mm/yyyy" changes but "> 01/02/2020" does not.
void TKQBE::setDateFormat(const QString& format)
{
    // Must be read before m_dateFormat is overwritten, as it is the only way to recognise
    // untouched rows.
    const QString previous = m_dateFormat;
    m_dateFormat = suiteDateFormat(format);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_args.descriptors[r].type == QbeFieldDescriptor::Date && condition(r) == previous)
            setCondition(r, m_dateFormat);
    }
}

// A copy of the descriptors with the conditions now on screen, including text still in an editor.
// The order is that of the descriptors, not the one the user arranged.
QbeFieldDescriptors TKQBE::rows() const
{
    QbeFieldDescriptors out = m_args.descriptors;
    for (int r = 0; r < out.size(); ++r)
        out[r].condition = condition(r);
    return out;
}

QString TKQBE::condition(int row) const
{
    return cellText(m_grid, row, ColCondition);
}

// Rows out of range are ignored, so callers may pass currentRow() without checking for -1.
void TKQBE::setCondition(int row, const QString& condition)
{
    if (row >= 0 && row < m_grid->rowCount())
        setCellText(m_grid, row, ColCondition, condition);
}

// Goes to the first label containing the text, ignoring case and searching from the top as
// displayed. Empty text is turned away because every label contains it, and clearing the box would
// jump to the first row.
void TKQBE::findRow(const QString& text)
{
    if (text.isEmpty())
        return;
    for (int v = 0; v < m_grid->rowCount(); ++v) {
        const int r = m_grid->verticalHeader()->logicalIndex(v);
        if (cellText(m_grid, r, ColLabel).contains(text, Qt::CaseInsensitive)) {
            m_grid->setCurrentCell(r, ColCondition);
            return;
        }
    }
}

// Replaces the whole condition of the current row, unlike the popup menu, which appends. With "5"
// in the cell, choosing the equals entry leaves just "=".
void TKQBE::chooseOperator(int index)
{
    if (index < 0 || index >= operators().size())
        return;
    setCondition(m_grid->currentRow(), operators()[index].second);
}

// Reads through cellText so that text typed but not yet committed is kept in front of the
// addition.
void TKQBE::appendToCell(QTableWidget* grid, int row, const QString& text)
{
    if (row >= 0 && row < grid->rowCount())
        setCellText(grid, row, ColCondition, cellText(grid, row, ColCondition) + text);
}

void TKQBE::appendOperator(int index)
{
    if (index < 0 || index >= operators().size())
        return;
    QTableWidget* grid = m_menuGrid ? m_menuGrid : m_grid;
    // A filter grid is disabled while its box is unticked, and its cells must then stay empty.
    if (!grid->isEnabled())
        return;
    appendToCell(grid, grid->currentRow(), operators()[index].second);
}

// On the condition cell it appends the row's field name, so that one field can be compared with
// another. On the type cell of a date row it opens the calendar. The remaining cells do nothing.
void TKQBE::onCellDoubleClicked(int row, int column)
{
    if (column == ColCondition)
        appendToCell(m_grid, row, cellText(m_grid, row, ColField));
    else if (column == ColType && m_args.descriptors.value(row).type == QbeFieldDescriptor::Date)
        openDatePicker(row);
}

void TKQBE::openDatePicker(int row)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    // What is being typed goes into its cell, and no editor stays open under the
    // calendar: the date is written into the cell once it is chosen.
    finishEditing(m_grid);
    // Also tells pickDate() where to write, since that method works on the current row.
    m_grid->setCurrentCell(row, ColCondition);
    // Making the cell current can open an editor on it through the CurrentChanged trigger, hence
    // the second call.
    finishEditing(m_grid);
    // The suite's calendar window, as the date pickers of the forms.
    TTarvelDate calendar(this);
    calendar.setObjectName(QStringLiteral("FrmFechaQBE"));
    // The calendar reads its start in the session's format, which may differ from the
    // dialog's once another format was chosen from the menu.
    if (const QDate start = startDate(row); start.isValid())
        calendar.setStartText(FormatSettings::current().formatDate(start));
    ModalRunner::run(&calendar);
    // The result text, not the return value of run(), tells whether a date was chosen.
    if (calendar.resultText() != TTarvelDate::unknownText())
        pickDate(calendar.calendar()->selectedDate());
}

// Closes the current cell's editor by emitting the delegate's own signals, which the view listens
// to. The commit must come first, or the typed text would be lost with the editor. Nothing happens
// when the current cell has no editor.
void TKQBE::finishEditing(QTableWidget* grid)
{
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = grid->itemDelegate();
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Picks the date the calendar opens on. The last one chosen in this dialog wins over the row's
// text, which keeps a second pick near the first. An invalid result means no start date is set.
QDate TKQBE::startDate(int row) const
{
    if (m_lastPicked.isValid())
        return m_lastPicked;
    // Otherwise the last date written in the row, as the user reads it.
    static const QRegularExpression date(QStringLiteral("\\d{1,4}[^\\d\\s']\\d{1,4}[^\\d\\s']\\d{1,4}"));
    const QString c = condition(row);
    QDate found;
    // Runs through all matches and lets each valid one replace the one before. In "between
    // '01/02/2020' and '15/03/2020'" with dd/mm/yyyy the result is 15 March 2020.
    for (auto it = date.globalMatch(c); it.hasNext();) {
        const QDate d = QbeSqlLiteral::parseDate(it.next().captured(), m_dateFormat);
        if (d.isValid())
            found = d;
    }
    return found;
}

// The first date goes in bare, in place of the placeholder or in an empty cell. After other text
// it is added in quotes: "dd/mm/yyyy" becomes "15/03/2020", but ">" becomes "> '15/03/2020'".
void TKQBE::pickDate(const QDate& date)
{
    const int row = m_grid->currentRow();
    if (row < 0 || !date.isValid())
        return;
    m_lastPicked = date;
    const QString text = date.toString(qtDatePattern(m_dateFormat));
    QString c = condition(row);
    if (c == m_dateFormat)
        c.clear();
    setCondition(row, c.isEmpty() ? text : c + QStringLiteral(" '") + text + u'\'');
}

// Rebuilds the list from m_sort, which holds the real order; the widget only displays it. Clearing
// loses the selection, so the caller names the row to select, and a row out of range selects none.
void TKQBE::refreshSortList(int select)
{
    m_sortList->clear();
    m_sortList->addItems(m_sort.items());
    if (select >= 0 && select < m_sortList->count())
        m_sortList->setCurrentRow(select);
}

// Sorts by the field name of the current row, not its label, in the direction the radio buttons
// show. When add() returns false the list is left as it is.
void TKQBE::addSortField()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (m_sort.add(cellText(m_grid, row, ColField), m_desc->isChecked()))
        refreshSortList(m_sort.count() - 1);
}

// With a sort entry selected, the click changes that entry's direction. With none, it only sets
// the direction that the next addSortField() will use.
void TKQBE::onOrderClicked(bool descending)
{
    const int row = m_sortList->currentRow();
    if (row < 0)
        return;
    m_sort.setDescending(row, descending);
    refreshSortList(row);
}

// Empties the conditions and the extra filters. Date rows become truly empty and do not get the
// placeholder back. The sort list and the saved queries are not touched.
void TKQBE::clearAll()
{
    for (int r = 0; r < m_grid->rowCount(); ++r)
        setCondition(r, QString());
    for (QCheckBox* box : m_stateBoxes)
        box->setChecked(false);
    m_contrBox->setChecked(false);
    m_empleBox->setChecked(false);
    applyFilterBox(m_contrBox, m_contrGrid);
    applyFilterBox(m_empleBox, m_empleGrid);
}

// Relists the saved names and makes the one called select current, without loading it. m_renaming
// is held meanwhile, because setting data and flags on items already in the list emits
// itemChanged.
void TKQBE::refreshQueries(const QString& select)
{
    m_renaming = true;
    m_queries->clear();
    const QStringList names = m_saved->names();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, m_queries);
        // Keeps the saved name apart from the visible text, which the user can edit. Loading,
        // deleting and renaming look the query up by this value.
        item->setData(Qt::UserRole, name);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (name == select)
            m_queries->setCurrentItem(item);
    }
    m_renaming = false;
}

// Shows an exception to the user, except EAbort, which ends an operation silently. For exceptions
// outside the suite's own class the text of what() is read as UTF-8.
void TKQBE::report(const std::exception& e)
{
    const auto* ex = dynamic_cast<const Exception*>(&e);
    if (dynamic_cast<const EAbort*>(&e))
        return;
    DialogService::instance().messageBox(kCaption, ex ? ex->message() : QString::fromUtf8(e.what()), MsgIcon::Error,
                                         MsgButtons::Ok);
}

// Saves the present conditions and sort order under a name from newName(). The list is refreshed
// only after the save, so a failure adds no entry.
void TKQBE::newQuery()
{
    try {
        const QString name = m_saved->newName();
        m_saved->save(name, rows(), m_sort.items());
        refreshQueries(name);
    } catch (const Exception& e) {
        report(e);
    }
}

// Loads into a copy of the descriptors, and the grid is written only once load() has returned. If
// it throws, the conditions on screen stay as they were but the sort order is emptied.
void TKQBE::selectQuery(int index)
{
    QListWidgetItem* item = m_queries->item(index);
    if (!item)
        return;
    m_queries->setCurrentItem(item);
    try {
        QbeFieldDescriptors loaded = m_args.descriptors;
        m_sort = QbeSortOrder(m_saved->load(item->data(Qt::UserRole).toString(), loaded, m_dateFormat));
        for (int r = 0; r < loaded.size(); ++r)
            setCondition(r, loaded[r].condition);
        refreshSortList();
    } catch (const Exception& e) {
        m_sort.clear();
        refreshSortList();
        report(e);
    }
}

void TKQBE::deleteQuery()
{
    QListWidgetItem* item = m_queries->currentItem();
    if (!item)
        return;
    try {
        m_saved->remove(item->data(Qt::UserRole).toString());
        // Deleting the item takes it out of the list. It comes after remove(), so a query that
        // could not be removed stays visible.
        delete item;
    } catch (const Exception& e) {
        report(e);
    }
}

void TKQBE::renameQuery(int index, const QString& newName)
{
    QListWidgetItem* item = m_queries->item(index);
    if (!item)
        return;
    const QString old = item->data(Qt::UserRole).toString();
    // Starts as the old name, so a rename that fails puts the previous text back. On success it
    // takes what rename() returns, which is shown in place of the text typed.
    QString shown = old;
    try {
        shown = m_saved->rename(old, newName);
    } catch (const Exception& e) {
        report(e);
    }
    // setText emits itemChanged while UserRole still holds the old name. Without this guard
    // onQueryRenamed would see a difference and start a second rename.
    m_renaming = true;
    item->setText(shown);
    item->setData(Qt::UserRole, shown);
    m_renaming = false;
}

// Tells a rename by the user from the other changes itemChanged reports: the visible text must
// differ from the stored name.
void TKQBE::onQueryRenamed(QListWidgetItem* item)
{
    if (m_renaming || item->text() == item->data(Qt::UserRole).toString())
        return;
    renameQuery(m_queries->row(item), item->text());
}

// True when no row holds a real condition, and so also for a grid without rows. The placeholder is
// passed on so that a date row showing just the format can be told from a filled one.
bool TKQBE::allUnfilled() const
{
    QbeConditionText text;
    text.setDatePlaceholder(m_dateFormat);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (!text.isUnfilled(condition(r)))
            return false;
    }
    return true;
}

// Collects the letters of the ticked boxes in the fixed order: with the first and third ticked,
// the result is order[0] followed by order[2].
QString TKQBE::stateLetters() const
{
    QString letters;
    const QStringView order = QbeExtraFilters::stateLetterOrder();
    for (int i = 0; i < m_stateBoxes.size(); ++i) {
        if (m_stateBoxes[i]->isChecked())
            letters += order[i];
    }
    return letters;
}

void TKQBE::accept()
{
    // An editor still open holds the last condition typed.
    finishEditing(m_grid);
    // A local copy: the question about reading all records is dropped as soon as a state or either
    // filter box is ticked, without changing the caller's setting.
    bool askAll = m_args.askAll;
    if (m_contrBox->isChecked() || m_empleBox->isChecked() || !stateLetters().isEmpty())
        askAll = false;
    const bool unfilled = allUnfilled();
    // Looks at the condition grid alone, so the boxes of the filters page do not satisfy a
    // restricted query. It comes before the question below, which would be pointless if the query
    // is refused anyway.
    if (m_args.restricted && unfilled) {
        DialogService::instance().messageBox(kCaption, QStringLiteral("Query Restringido a Filtrar Siempre"),
                                             MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    if (unfilled && askAll
        && DialogService::instance().messageBox(kCaption, QStringLiteral("Consulta Todos los Registros ?"),
                                                MsgIcon::Confirmation, MsgButtons::YesNo)
            != MsgButton::Yes)
        return;
    // The results are built before the dialog closes, so a failure leaves it open with the input
    // intact.
    try {
        collectResults();
    } catch (const Exception& e) {
        // A date the condition cannot be built from: the user corrects it.
        report(e);
        return;
    }
    // Qualified because the plain name would call this method again.
    QDialog::accept();
}

// Writes the outcome into m_args. If build() throws, the filters have already been updated, but
// the dialog stays open and the next attempt works them out again.
void TKQBE::collectResults()
{
    QbeExtraFilters& f = m_args.filters;
    f.stateLetters = stateLetters();
    // A filter counts as on only if its box is ticked and at least one value is not blank.
    // Otherwise the values are blanked but the list keeps its length: a ticked contract box over
    // empty rows gives false and 20 empty strings.
    auto readGrid = [](QTableWidget* grid, QCheckBox* box, bool& on) {
        QStringList values;
        for (int i = 0; i < grid->rowCount(); ++i)
            values << cellText(grid, i, ColCondition).trimmed();
        on = box->isChecked() && std::any_of(values.begin(), values.end(), [](const QString& v) { return !v.isEmpty(); });
        if (!on)
            values.fill(QString());
        return values;
    };
    f.contract = readGrid(m_contrGrid, m_contrBox, f.contractFiltersOn);
    f.employee = readGrid(m_empleGrid, m_empleBox, f.employeeFiltersOn);

    // Rows in the order the user arranged them.
    QbeFieldDescriptors ordered;
    const QbeFieldDescriptors current = rows();
    // Maps each position on screen back to its row. If the third of three rows was dragged to the
    // top, the order becomes 2, 0, 1.
    for (int v = 0; v < m_grid->rowCount(); ++v)
        ordered << current[m_grid->verticalHeader()->logicalIndex(v)];
    QbeConditionText text;
    text.setPrefix(m_args.prefix);
    text.setOpensWhere(m_args.opensWhere);
    text.setDatePlaceholder(m_dateFormat);
    text.setSortItems(m_sort.items());
    m_args.condition = text.build(ordered);
    // The descriptors go back in their original order; only the condition text follows the user's
    // arrangement.
    m_args.descriptors = current;
}

// Runs the dialog and returns whether it was accepted. On cancel args keeps the values it came
// with, since the dialog worked on its own copy.
bool FboGn_LlamarQBE(QWidget* owner, QbeDialogArgs& args)
{
    TKQBE dialog(owner, args);
    if (ModalRunner::run(&dialog) != QDialog::Accepted)
        return false;
    args = dialog.results();
    return true;
}
