/*
 * Lists a program's saved reports and deletes the ones the user selects and confirms. iniciar
 * opens the store and gives each list item its report's RMT_DREP key; aceptar finds the rows again
 * by that key and removes them. The static EliminarReporteDinamico runs this sequence and returns
 * m_deleted to its caller, whichever way the window was closed.
 */
#include "reports/dynamic/TFrmEliminarDRepo.h"

#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"
#include "reports/dynamic/DynamicReportStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEliminarDRepo::TFrmEliminarDRepo(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmEliminarDRepo"));
    auto* root = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Seleccione los Reportes a Eliminar :"), this);
    label->setObjectName(QStringLiteral("LblReportes"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LstReportes"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label->setBuddy(m_list);
    root->addWidget(label);
    root->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("BtnAceptar"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("BtnCancelar"));
    // Keeps Enter from clicking a button by itself, so a deletion needs a deliberate press.
    m_aceptar->setAutoDefault(false);
    m_cancelar->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(m_aceptar);
    buttons->addWidget(m_cancelar);
    root->addLayout(buttons);
    UiErrors::connect(m_aceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(400, 320);
}

// Defined here because the header only forward-declares DynamicReportStore, which unique_ptr must
// see complete to delete.
TFrmEliminarDRepo::~TFrmEliminarDRepo() = default;

void TFrmEliminarDRepo::EliminarReporteDinamico(TCustomRemoteServer* pDCServidor, int pSmCodiEmpr, bool& pBoEliminoReporte,
                                                const QString& pStTituloForma, const QString& pNombreForma,
                                                const QString& pStPassWord, const QString& pStCodiUsua,
                                                const QString& pStNombProg, QWidget* owner)
{
    Q_UNUSED(pSmCodiEmpr);
    Q_UNUSED(pNombreForma);
    Q_UNUSED(pStPassWord);
    TFrmEliminarDRepo w(owner);
    w.iniciar(pDCServidor, pStTituloForma, pStCodiUsua, pStNombProg);
    ModalRunner::run(&w);
    pBoEliminoReporte = w.eliminoReporte();
}

void TFrmEliminarDRepo::iniciar(TCustomRemoteServer* pDCServidor, const QString& pStTituloForma, const QString& pStCodiUsua,
                                const QString& pStNombProg)
{
    m_formTitle = pStTituloForma;
    setWindowTitle(QStringLiteral("TarveL - ") + pStTituloForma);
    m_store = std::make_unique<DynamicReportStore>(pDCServidor, pStNombProg, pStCodiUsua, this);
    // Auto apply is not switched off here, unlike in the edit window: there is no later step that
    // applies the deletions together.
    m_store->open();
    // Lets iniciar run again without listing the reports twice.
    m_list->clear();
    SClientDataSet* rows = m_store->rows();
    const int nom = rows->fieldByName(QStringLiteral("NOM_DREP"))->index();
    const int rmt = rows->fieldByName(QStringLiteral("RMT_DREP"))->index();
    for (int i = 0; i < rows->recordCount(); ++i) {
        auto* item = new QListWidgetItem(rows->valueAt(i, nom).toString(), m_list);
        // aceptar goes by this key and not by the text, so reports with equal names stay apart.
        item->setData(Qt::UserRole, rows->valueAt(i, rmt));
    }
}

void TFrmEliminarDRepo::aceptar()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // With nothing selected the window stays open and no question is asked.
    if (selected.isEmpty())
        return;
    if (DialogService::instance().messageBox(m_formTitle,
                                             QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"),
                                             MsgIcon::Confirmation, MsgButtons::YesNo)
        != MsgButton::Yes) {
        reject();
        return;
    }
    // selectedItems returned a separate list of pointers, so deleting items does not disturb this
    // loop.
    for (QListWidgetItem* item : selected) {
        // A report that is no longer in the store is passed over; its item stays and m_deleted is
        // not touched.
        if (!m_store->locate(item->data(Qt::UserRole).toInt()))
            continue;
        m_store->remove();
        // Set after each removal rather than at the end. If three reports are selected and the
        // second removal throws, the first is gone and the caller still gets true, even if the
        // user then cancels.
        m_deleted = true;
        // Deleting a QListWidgetItem also takes it out of its list widget.
        delete item;
    }
    accept();
}
