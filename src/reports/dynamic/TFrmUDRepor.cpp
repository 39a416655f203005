/*
 * Builds a report from dataset fields the user picks, and previews, designs and saves it; it can
 * also run a saved one. IniciarReporteDinamico comes first, since it creates the store and keeps
 * the dataset and user values the rest relies on. CargarCampos then fills the available list, the
 * move methods carry entries between the two lists, and generar turns the chosen ones into
 * m_report. Preview, designer and GuardarReporte all work on that one m_report, while
 * AbrirReporteDinamico loads it from the store instead.
 */
#include "reports/dynamic/TFrmUDRepor.h"

#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/UiErrors.h"
#include "reports/ReportStore.h"
#include "reports/dynamic/DynamicReportFunctions.h"
#include "reports/dynamic/DynamicReportRun.h"
#include "reports/dynamic/DynamicReportStore.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The SQL-wait cursor while a report is laid out.
class SqlWaitCursor {
public:
    SqlWaitCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~SqlWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Not copyable: override cursors form a stack, and a copy's destructor would take off one more
    // than was set.
    SqlWaitCursor(const SqlWaitCursor&) = delete;
    SqlWaitCursor& operator=(const SqlWaitCursor&) = delete;
};

// The label is what the user sees; the field name travels in UserRole. The item has no owner until
// it is added to a list.
QListWidgetItem* entry(const QString& label, const QString& name)
{
    auto* item = new QListWidgetItem(label);
    item->setData(Qt::UserRole, name);
    return item;
}

// Keeps the order of the rows, so the order in which fields were chosen is the order handed to the
// layout.
QList<ChosenField> entries(const QListWidget* list)
{
    QList<ChosenField> out;
    for (int i = 0; i < list->count(); ++i)
        out << ChosenField{list->item(i)->text(), list->item(i)->data(Qt::UserRole).toString()};
    return out;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Without this, Enter in the name edit would click one of the dialog's buttons.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

TFrmUDRepor::TFrmUDRepor(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmUDRepor"));
    // Done in the constructor, before this window can generate, load or preview a report.
    DynamicReportFunctions::install();
    m_qryGnEmpre = new SClientDataSet(this);
    m_qryGnEmpre->setName(QStringLiteral("QryGnEmpre"));
    m_qryGnEmpre->setAutoApply(false);
    buildWindow();
}

TFrmUDRepor::~TFrmUDRepor() = default;

void TFrmUDRepor::buildWindow()
{
    auto* root = new QVBoxLayout(this);
    auto* heading = new QVBoxLayout;
    m_heading1 = new QLabel(QStringLiteral("Generación de "), this);
    m_heading1->setObjectName(QStringLiteral("LblTitulo1"));
    auto* heading2 = new QLabel(QStringLiteral("Reportes Dinámicos"), this);
    heading2->setObjectName(QStringLiteral("LblTitulo2"));
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_heading1->setFont(big);
    heading2->setFont(big);
    heading->addWidget(m_heading1);
    heading->addWidget(heading2);
    root->addLayout(heading);

    auto* lists = new QGridLayout;
    auto* lblDisp = new QLabel(QStringLiteral("Campos Disponibles"), this);
    lblDisp->setObjectName(QStringLiteral("LblDisponibles"));
    auto* lblSel = new QLabel(QStringLiteral("Campos Seleccionados"), this);
    lblSel->setObjectName(QStringLiteral("LblSeleccionados"));
    m_available = new QListWidget(this);
    m_available->setObjectName(QStringLiteral("LstDisponibles"));
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen = new QListWidget(this);
    m_chosen->setObjectName(QStringLiteral("LstSeleccionados"));
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lblDisp->setBuddy(m_available);
    lblSel->setBuddy(m_chosen);

    auto* moves = new QVBoxLayout;
    QPushButton* selOne = button(this, "SpbSeleccionar", QStringLiteral(">"), QStringLiteral("Seleccionar Algunos"));
    QPushButton* selAll = button(this, "SpbSeleccionarTodos", QStringLiteral(">>"), QStringLiteral("Seleccionar Todos"));
    QPushButton* dispOne = button(this, "SpbDisponer", QStringLiteral("<"), QStringLiteral("Disponer Algunos"));
    QPushButton* dispAll = button(this, "SpbDisponerTodos", QStringLiteral("<<"), QStringLiteral("Disponer Todos"));
    moves->addStretch(1);
    for (QPushButton* b : {selOne, selAll, dispOne, dispAll}) {
        b->setFixedWidth(40);
        moves->addWidget(b);
    }
    moves->addStretch(1);
    lists->addWidget(lblDisp, 0, 0);
    lists->addWidget(lblSel, 0, 2);
    lists->addWidget(m_available, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(m_chosen, 1, 2);
    root->addLayout(lists, 1);

    auto* nameRow = new QHBoxLayout;
    auto* lblName = new QLabel(QStringLiteral("Nombre :"), this);
    lblName->setObjectName(QStringLiteral("LblNombre"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EdtNombre"));
    m_name->setMaxLength(DynamicReportStore::kNameLength);
    lblName->setBuddy(m_name);
    nameRow->addWidget(lblName);
    nameRow->addWidget(m_name, 1);
    root->addLayout(nameRow);

    auto* buttons = new QHBoxLayout;
    m_generar = button(this, "BtnGenerar", QStringLiteral("&Generar"));
    m_preview = button(this, "BtnPreview", QStringLiteral("&Preview"));
    m_diseno = button(this, "BtnDiseno", QStringLiteral("&Diseño"));
    m_guardar = button(this, "BtnGuardar", QStringLiteral("&Guardar"), QStringLiteral("Guardar en el Menú"));
    m_salir = button(this, "BtnSalir", QStringLiteral("&Salir"));
    buttons->addStretch(1);
    for (QPushButton* b : {m_generar, m_preview, m_diseno, m_guardar, m_salir})
        buttons->addWidget(b);
    root->addLayout(buttons);
    // Uses the preview, design and save buttons, so it has to come after they are created. They
    // stay off until generar succeeds.
    setGenerated(false);

    UiErrors::connect(selOne, &QPushButton::clicked, this, [this] { moveSelected(m_available, true); });
    UiErrors::connect(selAll, &QPushButton::clicked, this, [this] { moveAll(true); });
    UiErrors::connect(dispOne, &QPushButton::clicked, this, [this] { moveSelected(m_chosen, false); });
    UiErrors::connect(dispAll, &QPushButton::clicked, this, [this] { moveAll(false); });
    // The double click goes by the selection, not by the item the signal names, and so shares the
    // path of the arrow button.
    UiErrors::connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(m_available, true); });
    UiErrors::connect(m_chosen, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(m_chosen, false); });
    UiErrors::connect(m_generar, &QPushButton::clicked, this, [this] { generar(); });
    UiErrors::connect(m_preview, &QPushButton::clicked, this, [this] { preview(); });
    UiErrors::connect(m_diseno, &QPushButton::clicked, this, [this] { diseno(); });
    UiErrors::connect(m_guardar, &QPushButton::clicked, this, [this] { GuardarReporte(); });
    connect(m_salir, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 460);
}

void TFrmUDRepor::IniciarReporteDinamico(TCustomRemoteServer* pDCServidor, int pSmCodiEmpr, TDataSet* pQr, bool pBoUsuaAudi,
                                         const QString& pStTituloForma, const QString& pNombreForma,
                                         const QString& pStCodiUsua, const QString& pStNombProg)
{
    m_server = pDCServidor;
    m_company = pSmCodiEmpr;
    m_data = pQr;
    m_auditor = pBoUsuaAudi;
    m_formTitle = pStTituloForma;
    m_formName = pNombreForma;
    m_user = pStCodiUsua;
    m_program = pStNombProg;
    // The store is only created here. It is opened when the window is shown, by
    // AbrirReporteDinamico, or by GuardarReporte if it is not active by then.
    m_store = std::make_unique<DynamicReportStore>(pDCServidor, pStNombProg, pStCodiUsua, this);

    DynamicReportRun::openCompany(m_qryGnEmpre, pDCServidor, pSmCodiEmpr);
    // The flags start false for each run, so a result from an earlier start does not carry over.
    gBoCreoReporte = false;
    gBoGeneroReporte = false;
    setWindowTitle(QStringLiteral("TarveL - ") + pStTituloForma);
}

// Names are compared without regard to case. An unknown name gives an invalid QVariant, which
// differs from an empty text.
QVariant TFrmUDRepor::variableValue(const QString& name) const
{
    if (name.compare(QLatin1String("gStCodUsua"), Qt::CaseInsensitive) == 0)
        return m_user;
    if (name.compare(QLatin1String("gStNomProg"), Qt::CaseInsensitive) == 0)
        return m_program;
    if (name.compare(QLatin1String("gStTitulo"), Qt::CaseInsensitive) == 0)
        return QString(QStringLiteral("Reporte Dinámico ") + m_formTitle);
    if (name.compare(QLatin1String("gStDefinicion"), Qt::CaseInsensitive) == 0)
        return QString();
    return QVariant();
}

void TFrmUDRepor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window shown without IniciarReporteDinamico has no store and no name to suggest.
    if (!m_store)
        return;
    // Qt does not support exceptions that leave an event handler, so errors from opening the store
    // are dealt with inside the guard. This runs on each show and puts the default name over
    // whatever the edit held.
    UiErrors::guard([this] {
        m_store->open();
        m_name->setText(m_store->defaultName());
    });
}

// Field lists ---------------------------------------------------------------------------------

void TFrmUDRepor::CargarCampos(TDataSet* pDataset)
{
    // Both lists are emptied before the null check, so a call without a dataset leaves no fields
    // from an earlier one.
    m_available->clear();
    m_chosen->clear();
    if (!pDataset)
        return;
    // Offered only to auditors; see the check in the loop.
    static const QStringList audit{QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                   QStringLiteral("ACT_ESTA")};
    for (TField* f : pDataset->fields()) {
        // Trimmed and upper-cased for the comparisons only: " act_usua " matches ACT_USUA. The
        // entry keeps the field name as the dataset gives it.
        const QString name = f->fieldName().trimmed().toUpper();
        // Applies to auditors too: CAS_CONT and invisible fields are left out for every user.
        if (name == u"CAS_CONT" || !f->visible())
            continue;
        if (!m_auditor && audit.contains(name))
            continue;
        m_available->addItem(entry(f->displayLabel(), f->fieldName()));
    }
}

void TFrmUDRepor::SeleccionarCampo(int pSmItem)
{
    if (pSmItem < 0 || pSmItem >= m_available->count())
        return;
    // takeItem gives up ownership and addItem hands it to the other list. The entry lands at the
    // end, so fields line up in the order they were picked.
    m_chosen->addItem(m_available->takeItem(pSmItem));
}

void TFrmUDRepor::DisponerCampo(int pSmItem)
{
    if (pSmItem < 0 || pSmItem >= m_chosen->count())
        return;
    QListWidgetItem* item = m_chosen->takeItem(pSmItem);
    const QString name = item->data(Qt::UserRole).toString();
    // These two names do not return to the available list. takeItem has already released the item,
    // so it must be deleted here.
    if (name.compare(QLatin1String("DtfNmbEmpleado"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("DtfApeEmpleado"), Qt::CaseInsensitive) == 0) {
        delete item;
        return;
    }
    // Appended at the end, not at the place it had before it was chosen.
    m_available->addItem(item);
}

void TFrmUDRepor::moveSelected(QListWidget* from, bool toChosen)
{
    // The positions are collected before anything moves, because each move changes the selection.
    // They are sorted since selectedItems promises no order.
    QList<int> rows;
    for (QListWidgetItem* item : from->selectedItems())
        rows << from->row(item);
    std::sort(rows.begin(), rows.end());
    // Each move takes one entry out above the next, so the later positions move up by one;
    // the entries keep their order.
    for (int i = 0; i < rows.size(); ++i) {
        // With rows 1, 3 and 4 selected the calls get 1, 2 and 2: after row 1 has left, old row 3
        // is at 2, and after that old row 4 is at 2 as well. This relies on each call removing
        // exactly one entry, which also holds for the entries DisponerCampo deletes.
        if (toChosen)
            SeleccionarCampo(rows[i] - i);
        else
            DisponerCampo(rows[i] - i);
    }
}

void TFrmUDRepor::moveAll(bool toChosen)
{
    // Taking position 0 each time keeps the order. The loops end because each call shortens the
    // source list by one.
    if (toChosen) {
        while (m_available->count() > 0)
            SeleccionarCampo(0);
    } else {
        while (m_chosen->count() > 0)
            DisponerCampo(0);
    }
}

QList<ChosenField> TFrmUDRepor::chosenFields() const
{
    return entries(m_chosen);
}

QList<ChosenField> TFrmUDRepor::availableFields() const
{
    return entries(m_available);
}

QString TFrmUDRepor::reportName() const
{
    return m_name->text();
}

// Generating, previewing, designing, saving -----------------------------------------------------

void TFrmUDRepor::setGenerated(bool on)
{
    m_preview->setEnabled(on);
    // Without a designer in the program there is nothing to open.
    m_diseno->setEnabled(on && DynamicReportRun::hasDesigner());
    m_guardar->setEnabled(on);
}

void TFrmUDRepor::FormaQuickDesigner()
{
    // The names of all the dataset's fields, including those CargarCampos did not offer; without a
    // dataset the list is empty.
    QStringList names;
    if (m_data)
        for (TField* f : m_data->fields())
            names << f->fieldName();
    // Replaces m_report as a whole, so changes made in the designer are lost when the user
    // generates again.
    m_report = DynamicLayout::formaQuickDesigner(chosenFields(), names);
}

void TFrmUDRepor::generar()
{
    SqlWaitCursor wait;
    // Thrown before anything changes, so a report generated earlier and its buttons stay usable.
    // Unwinding takes the wait cursor off before a handler further out sees the error.
    if (m_chosen->count() == 0)
        throw Exception(QStringLiteral("No Ha Seleccionado ningún Campo."));
    FormaQuickDesigner();
    gBoGeneroReporte = true;
    setGenerated(true);
}

void TFrmUDRepor::preview()
{
    showPreview();
}

void TFrmUDRepor::diseno()
{
    openDesigner();
}

DynamicReportData TFrmUDRepor::runData() const
{
    DynamicReportData d;
    d.datos = m_data;
    d.empresa = m_qryGnEmpre;
    // These names have to match the branches in variableValue; one added only here would reach the
    // report as an invalid value.
    for (const char* name : {"gStCodUsua", "gStNomProg", "gStTitulo", "gStDefinicion"})
        d.variables.insert(QLatin1String(name), variableValue(QLatin1String(name)));
    return d;
}

void TFrmUDRepor::showPreview()
{
    DynamicReportRun::preview(m_report, runData(), this);
}

bool TFrmUDRepor::openDesigner()
{
    std::optional<reports::Report> changed = DynamicReportRun::design(m_report, runData(), this);
    // No result means m_report stays as it was. An accepted design lives only in memory until
    // GuardarReporte stores it.
    if (!changed)
        return false;
    m_report = *changed;
    return true;
}

int TFrmUDRepor::MaximoForma(const QString& pStForma)
{
    // Needs the store, so IniciarReporteDinamico must have run.
    return m_store->maximoForma(pStForma);
}

void TFrmUDRepor::GuardarReporte()
{
    if (DialogService::instance().messageBox(m_formTitle, QStringLiteral("Desea Guardar Este Diseño de Reporte?"),
                                             MsgIcon::Confirmation, MsgButtons::YesNo)
        == MsgButton::Yes) {
        try {
            // The store can still be closed here, for instance when opening it failed as the
            // window was shown; this tries once more.
            if (!m_store->rows()->active())
                m_store->open();
            // Saves m_report as it stands, with any designer changes, not a fresh layout of the
            // chosen fields.
            m_store->append(m_name->text(), reports::ReportStore::save(m_report));
            gBoCreoReporte = true;
        } catch (const EAbort&) {
            gBoCreoReporte = false;
            throw;
        } catch (const Exception& e) {
            gBoCreoReporte = false;
            throw Exception(QStringLiteral("Error al guardar el Reporte Dinámico: ") + e.message());
        }
        // The store is asked again after the append, so the suggestion takes the new report into
        // account.
        m_name->setText(m_store->defaultName());
    }
    // The fields go back to the available list, ready for another report.
    moveAll(false);
    // Reached after either answer. m_report keeps its content, but with the buttons off it cannot
    // be used until generar builds a new one.
    setGenerated(false);
}

void TFrmUDRepor::AbrirReporteDinamico(int pInRmt)
{
    // Opened here because this path does not wait for the window to be shown, which is when the
    // store is otherwise opened.
    m_store->open();
    // An unknown number or a report without a plan ends quietly, with no preview and m_report
    // unchanged.
    if (!m_store->locate(pInRmt) || !m_store->hasPlan())
        return;
    m_report = reports::ReportStore::load(m_store->plan());
    showPreview();
}
