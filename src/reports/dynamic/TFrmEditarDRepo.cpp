/*
 * Lets the user rename saved reports and change their design, collecting the changes in a
 * DynamicReportStore with auto apply off. iniciar opens the store and fills the list, where each
 * item carries its report's RMT_DREP key. The handlers share the store's current row, so they
 * locate the chosen item's key before they read or write a name or plan. Renames and new designs
 * stay pending in the store until aceptar applies them together or cancelar drops them.
 */
#include "reports/dynamic/TFrmEditarDRepo.h"

#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"
#include "reports/ReportStore.h"
#include "reports/dynamic/DynamicReportFunctions.h"
#include "reports/dynamic/DynamicReportRun.h"
#include "reports/dynamic/DynamicReportStore.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEditarDRepo::TFrmEditarDRepo(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmEditarDRepo"));
    // Installed in the constructor, so the report functions are in place before this window loads
    // or designs a report.
    DynamicReportFunctions::install();
    m_qryGnEmpre = new SClientDataSet(this);
    m_qryGnEmpre->setName(QStringLiteral("QryGnEmpre"));
    m_qryGnEmpre->setAutoApply(false);
    buildWindow();
}

// Defined here because the header only forward-declares DynamicReportStore, and unique_ptr needs
// the complete type to delete it.
TFrmEditarDRepo::~TFrmEditarDRepo() = default;

void TFrmEditarDRepo::buildWindow()
{
    auto* root = new QVBoxLayout(this);
    auto* lblList = new QLabel(QStringLiteral("Seleccione el Reporte a Editar :"), this);
    lblList->setObjectName(QStringLiteral("LblReportes"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LstReportes"));
    lblList->setBuddy(m_list);
    root->addWidget(lblList);
    root->addWidget(m_list, 1);

    auto* lblName = new QLabel(QStringLiteral("Nuevo Nombre Reporte"), this);
    lblName->setObjectName(QStringLiteral("LblNombre"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EdtNombre"));
    m_name->setMaxLength(DynamicReportStore::kNameLength);
    lblName->setBuddy(m_name);
    root->addWidget(lblName);
    root->addWidget(m_name);

    auto* buttons = new QHBoxLayout;
    m_diseno = new QPushButton(QStringLiteral("&Diseño"), this);
    m_diseno->setObjectName(QStringLiteral("BtnDiseno"));
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("BtnAceptar"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("BtnCancelar"));
    // In a QDialog, Enter would otherwise click an auto-default button. With this off, Enter in
    // the name edit only finishes the edit, which stores the name through guardarNombre.
    for (QPushButton* b : {m_diseno, m_aceptar, m_cancelar})
        b->setAutoDefault(false);
    buttons->addWidget(m_diseno);
    buttons->addStretch(1);
    buttons->addWidget(m_aceptar);
    buttons->addWidget(m_cancelar);
    root->addLayout(buttons);
    m_diseno->setEnabled(false);

    UiErrors::connect(m_list, &QListWidget::currentRowChanged, this, [this] { reportChosen(); });
    // editingFinished comes on Enter and on loss of focus, not on setText, so filling the edit
    // from reportChosen does not write a name back.
    UiErrors::connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_closing)
            guardarNombre();
    });
    UiErrors::connect(m_diseno, &QPushButton::clicked, this, [this] { diseno(); });
    UiErrors::connect(m_aceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    UiErrors::connect(m_cancelar, &QPushButton::clicked, this, [this] { cancelar(); });
    resize(420, 360);
}

void TFrmEditarDRepo::EditarReporteDinamico(TCustomRemoteServer* pDCServidor, TDataSet* pCds, const QString& pStTituloForma,
                                            const QString& pNombreForma, const QString& pStCodiUsua,
                                            const QString& pStNombProg, int pSmCodiEmpr, QWidget* owner)
{
    Q_UNUSED(pNombreForma);
    TFrmEditarDRepo w(owner);
    // iniciar runs before the window is shown; if it throws, the window never appears and the
    // exception reaches the caller.
    w.iniciar(pDCServidor, pCds, pStTituloForma, pStCodiUsua, pStNombProg, pSmCodiEmpr);
    ModalRunner::run(&w);
}

void TFrmEditarDRepo::iniciar(TCustomRemoteServer* pDCServidor, TDataSet* pCds, const QString& pStTituloForma,
                              const QString& pStCodiUsua, const QString& pStNombProg, int pSmCodiEmpr)
{
    m_server = pDCServidor;
    m_data = pCds;
    m_formTitle = pStTituloForma;
    m_user = pStCodiUsua;
    m_program = pStNombProg;
    setWindowTitle(QStringLiteral("TarveL - ") + pStTituloForma);
    m_store = std::make_unique<DynamicReportStore>(pDCServidor, pStNombProg, pStCodiUsua, this);
    // Set before the rows are opened, so that edits pile up in changeCount instead of being sent
    // one by one.
    m_store->setAutoApply(false);
    try {
        m_store->open();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        m_store->openThroughTemporal();
        // Hidden, not just disabled: reportChosen may enable the button again for a report with a
        // plan, but it does not show it.
        m_diseno->hide();
    }
    DynamicReportRun::openCompany(m_qryGnEmpre, pDCServidor, pSmCodiEmpr);
    fillList();
}

void TFrmEditarDRepo::fillList()
{
    // Clearing and filling would fire currentRowChanged for half-built states. The signals stay
    // blocked until the method ends, which is why reportChosen is called by hand below.
    const QSignalBlocker block(m_list);
    m_list->clear();
    SClientDataSet* rows = m_store->rows();
    const int nom = rows->fieldByName(QStringLiteral("NOM_DREP"))->index();
    const int rmt = rows->fieldByName(QStringLiteral("RMT_DREP"))->index();
    for (int i = 0; i < rows->recordCount(); ++i) {
        auto* item = new QListWidgetItem(rows->valueAt(i, nom).toString(), m_list);
        // The key ties the item to its row. The text cannot do this, since it changes on a rename
        // and two reports may share a name.
        item->setData(Qt::UserRole, rows->valueAt(i, rmt));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Also needed for an empty list: with no current item it clears the name and disables the
    // design button.
    reportChosen();
}

void TFrmEditarDRepo::reportChosen()
{
    QListWidgetItem* item = m_list->currentItem();
    // A successful locate makes the report the store's current row, which name() and hasPlan()
    // below then read.
    if (!item || !m_store->locate(item->data(Qt::UserRole).toInt())) {
        m_name->clear();
        m_diseno->setEnabled(false);
        return;
    }
    m_name->setText(m_store->name());
    m_diseno->setEnabled(m_store->hasPlan() && DynamicReportRun::hasDesigner());
}

void TFrmEditarDRepo::guardarNombre()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !m_store->locate(item->data(Qt::UserRole).toInt()))
        return;
    // An unchanged name is not written, so merely passing through the edit leaves no pending
    // change. If nothing else was edited, changeCount stays 0 and aceptar closes without a
    // question.
    if (m_name->text() == m_store->name())
        return;
    m_store->rename(m_name->text());
    // The text is read back from the store, so the list shows the name as it is held there.
    item->setText(m_store->name());
}

void TFrmEditarDRepo::diseno()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !m_store->locate(item->data(Qt::UserRole).toInt()) || !m_store->hasPlan())
        return;
    const reports::Report report = reports::ReportStore::load(m_store->plan());
    DynamicReportData data;
    data.datos = m_data;
    data.empresa = m_qryGnEmpre;
    data.variables.insert(QStringLiteral("gStCodUsua"), m_user);
    data.variables.insert(QStringLiteral("gStNomProg"), m_program);
    data.variables.insert(QStringLiteral("gStTitulo"), QString(QStringLiteral("Reporte Dinámico ") + m_formTitle));
    data.variables.insert(QStringLiteral("gStDefinicion"), QString());
    // The result is empty when the designer brings back no changed report; the stored plan then
    // stays as it was.
    const std::optional<reports::Report> changed = DynamicReportRun::design(report, data, this);
    // The row is located again because the designer ran in between and the plan must go to the
    // report it was loaded from. It is still only a pending change.
    if (changed && m_store->locate(item->data(Qt::UserRole).toInt()))
        m_store->setPlan(reports::ReportStore::save(*changed));
}

void TFrmEditarDRepo::aceptar()
{
    // Takes in a name that is still in the edit before the changes are counted; otherwise the
    // window could close as if nothing had changed.
    guardarNombre();
    if (m_store->changeCount() == 0) {
        closeWindow(QDialog::Accepted);
        return;
    }
    if (DialogService::instance().messageBox(
            m_formTitle,
            QStringLiteral("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.\rLos cambios realizados al "
                           "diseño serán irreversibles y solo podrán modificarse mediante la opción de Edición."),
            MsgIcon::Confirmation, MsgButtons::YesNo)
        != MsgButton::Yes)
        return;
    try {
        m_store->applyUpdates();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Error durante la edición de reportes dinámicos: ") + e.message());
    }
    closeWindow(QDialog::Accepted);
}

void TFrmEditarDRepo::cancelar()
{
    // Nothing pending means nothing to lose, so the question is left out.
    if (m_store->changeCount() > 0
        && DialogService::instance().messageBox(
               m_formTitle,
               QStringLiteral("Ésto realizará la cancelación de todos las actualizaciones realizadas e incluso las "
                              "modificaciones realizadas a los diseños se perderán.\rDesea continuar?."),
               MsgIcon::Confirmation, MsgButtons::YesNo)
            == MsgButton::Yes)
        m_store->cancelUpdates();
    closeWindow(QDialog::Rejected);
}

void TFrmEditarDRepo::closeWindow(int result)
{
    // The name edit loses the focus while the window closes: nothing is saved then.
    m_closing = true;
    done(result);
}
