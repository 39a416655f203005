/*
 * Shows a multiple-choice list of saved merges and records whether the user confirmed deleting the
 * selected ones. The caller fills the list, runs the window, and then reads gBoEliminoPlantilla
 * and seleccionados(); nothing is deleted here.
 */
#include "merge/TFrmEliminarWord.h"

#include "platform/core/DialogService.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEliminarWord::TFrmEliminarWord(QWidget* owner, TCustomRemoteServer*) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmEliminarWord"));
    setWindowTitle(QStringLiteral("Eliminar Reportes Dinámicos"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Seleccione los documentos a Eliminar :"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LstDocumentos"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    root->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setObjectName(QStringLiteral("BtnAceptar"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrmEliminarWord::aceptar);
    // A double click takes the same route as the accept button, including the confirmation
    // question.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TFrmEliminarWord::aceptar);
    connect(cancel, &QPushButton::clicked, this, [this] {
        gBoEliminoPlantilla = false;
        reject();
    });
    resize(380, 320);
}

// Returns the numbers in list order, not in the order of clicking, and an empty list when nothing
// is selected. The caller must have stored RMT_CWOR under Qt::UserRole, since an entry without it
// yields 0.
QList<int> TFrmEliminarWord::seleccionados() const
{
    QList<int> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            out << m_list->item(i)->data(Qt::UserRole).toInt();
    return out;
}

// Closes the window with Accepted whatever the answer, so answering No differs from Yes only in
// gBoEliminoPlantilla. A caller therefore has to test the flag as well as the dialog result.
void TFrmEliminarWord::aceptar()
{
    gBoEliminoPlantilla = DialogService::instance().messageBox(
                              QApplication::applicationDisplayName(),
                              QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"),
                              MsgIcon::Confirmation, MsgButtons::YesNo)
        == MsgButton::Yes;
    accept();
}
