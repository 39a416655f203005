/*
 * Lets the user pick which fields of a dataset to export and hands them to the spreadsheet or the
 * database writer. Both public calls set the title and go through run, which fills the lists,
 * shows the dialog and, once accepted, exports before it returns. The items carry a field code
 * beside their text; the codes in the right-hand list, in that order, are what the writer
 * receives. The dialog owns both writers, so their settings and progress must be set before the
 * call.
 */
#include "exports/TFrmExcelex.h"

#include "components/TKsListCodigo.h"
#include "platform/core/Exception.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/ModalRunner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* moveButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFixedSize(28, 26);
    return b;
}

} // namespace

// The window hints leave a title bar without a close button, so the dialog is left through its two
// buttons or the keyboard, where Escape counts as closing. Widgets get the dialog as parent,
// directly or through a layout, and are deleted with it.
TFrmExcelex::TFrmExcelex(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmExcelex"));
    // Set here as a starting value; a caller can still change it through scExcelExport1 before the
    // export.
    m_excel.setShowExcelAfterExport(true);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("PnlTitulo"));
    // Without this the panel would not paint its own background and the white set below would not
    // show.
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, Qt::white);
    top->setPalette(pal);
    auto* topLayout = new QHBoxLayout(top);
    auto* image = new QLabel(QStringLiteral("TARVEL HCM"), top);
    image->setObjectName(QStringLiteral("ImgProducto"));
    image->setFixedWidth(110);
    image->setAlignment(Qt::AlignCenter);
    QFont imageFont = image->font();
    imageFont.setBold(true);
    image->setFont(imageFont);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Exportar"), top);
    title->setObjectName(QStringLiteral("LblTitulo"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(QStringLiteral("Selección de Datos"), top);
    subtitle->setObjectName(QStringLiteral("LblSubTitulo"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    topLayout->addWidget(image);
    topLayout->addLayout(titles, 1);

    m_datos = new TKsListCodigo(this);
    m_datos->setObjectName(QStringLiteral("LstCdgDatos"));
    m_seleccion = new TKsListCodigo(this);
    m_seleccion->setObjectName(QStringLiteral("LstCdgSeleccion"));
    for (TKsListCodigo* l : {m_datos, m_seleccion}) {
        l->setFixedSize(193, 225);
        // Allows several items to be marked with Ctrl or Shift, which the single-arrow buttons
        // then move together.
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto* lblDatos = new QLabel(QStringLiteral("Datos Disponibles"), this);
    lblDatos->setBuddy(m_datos);
    auto* lblSeleccion = new QLabel(QStringLiteral("Datos Seleccionados"), this);
    lblSeleccion->setBuddy(m_seleccion);

    m_asociaUno = moveButton(this, "SpdBttnAsociaUno", QStringLiteral(">"), QStringLiteral("Seleccionar"));
    m_asociaTodo = moveButton(this, "SpdBttnAsociaTodo", QStringLiteral(">>"), QStringLiteral("Seleccionar todos"));
    m_disponerUno = moveButton(this, "SpdBttnDisponerUno", QStringLiteral("<"), QStringLiteral("Quitar"));
    m_disponerTodo = moveButton(this, "SpdBttnDisponerTodo", QStringLiteral("<<"), QStringLiteral("Quitar todos"));
    auto* moves = new QVBoxLayout;
    // This stretch and the one after the buttons share the spare height, which keeps the four
    // buttons centred beside the lists.
    moves->addStretch();
    for (QToolButton* b : {m_asociaUno, m_asociaTodo, m_disponerUno, m_disponerTodo})
        moves->addWidget(b);
    moves->addStretch();

    auto* lists = new QGridLayout;
    lists->addWidget(lblDatos, 0, 0);
    lists->addWidget(lblSeleccion, 0, 2);
    lists->addWidget(m_datos, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(m_seleccion, 1, 2);

    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    // Enter accepts the dialog through this button.
    m_aceptar->setDefault(true);
    m_cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    m_cerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_aceptar);
    buttons->addWidget(m_cerrar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->addLayout(lists);
    body->addLayout(buttons);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(top);
    root->addLayout(body);
    setFixedSize(432, 348);

    // The four buttons are two pairs that mirror each other: the same move with source and
    // destination swapped.
    connect(m_asociaUno, &QToolButton::clicked, this, [this] { m_datos->moveSelectedTo(m_seleccion); });
    connect(m_asociaTodo, &QToolButton::clicked, this, [this] { m_datos->moveAllTo(m_seleccion); });
    connect(m_disponerUno, &QToolButton::clicked, this, [this] { m_seleccion->moveSelectedTo(m_datos); });
    connect(m_disponerTodo, &QToolButton::clicked, this, [this] { m_seleccion->moveAllTo(m_datos); });
    // A double-clicked item moves alone, whatever else was selected.
    const auto moveOne = [this](TKsListCodigo* from, TKsListCodigo* to, QListWidgetItem* item) {
        // Clearing comes first, because the move takes whatever is selected; the clicked item is
        // then the only one left marked.
        from->clearSelection();
        item->setSelected(true);
        from->moveSelectedTo(to);
    };
    connect(m_datos, &QListWidget::itemDoubleClicked, this,
            [this, moveOne](QListWidgetItem* item) { moveOne(m_datos, m_seleccion, item); });
    connect(m_seleccion, &QListWidget::itemDoubleClicked, this,
            [this, moveOne](QListWidgetItem* item) { moveOne(m_seleccion, m_datos, item); });
    // Accepting only closes the dialog; the export itself starts in run, after the modal loop has
    // ended.
    connect(m_aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// Both writers get it, as the target is not known until one of the two export calls is made.
void TFrmExcelex::setProgress(ExportProgress* progress)
{
    m_excel.setProgress(progress);
    m_access.setProgress(progress);
}

// Starts afresh each time: both lists are emptied, so an earlier choice is lost, and the available
// fields go to the left with nothing chosen. Which fields are offered depends on the user type and
// the target.
void TFrmExcelex::fill(TDataSet* dataSet, const QString& userType, ExportFields::Target target)
{
    m_usuario = userType;
    m_datos->clear();
    m_seleccion->clear();
    for (const ExportFields::Item& item : ExportFields::available(*dataSet, userType, target))
        m_datos->addItemCodigo(item.text, item.code);
}

// Codes, not the texts on screen, in the order of the list. The database writer looks its fields
// up by them and creates its columns in the same order.
QStringList TFrmExcelex::chosenFields() const
{
    return m_seleccion->codigos();
}

bool TFrmExcelex::PStGn_CamposExp(TDataSet* dataSet, const QString& userType)
{
    setWindowTitle(QStringLiteral("TarveL HCM - Exportar Excel"));
    return run(dataSet, userType, ExportFields::Target::Spreadsheet);
}

bool TFrmExcelex::AccessExport(TDataSet* dataSet, const QString& userType)
{
    setWindowTitle(QStringLiteral("TarveL HCM - Exportar MS Access"));
    return run(dataSet, userType, ExportFields::Target::Database);
}

// Returns false when the dialog is closed without accepting, otherwise the writer's result.
// Accepting with an empty list is not stopped here: the database writer answers it with an
// Exception, by which time the dialog is already closed.
bool TFrmExcelex::run(TDataSet* dataSet, const QString& userType, ExportFields::Target target)
{
    if (!dataSet)
        throw Exception(QStringLiteral("Propiedad Dataset no ha sido asignada."));
    fill(dataSet, userType, target);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    if (ModalRunner::run(this) != QDialog::Accepted)
        return false;
    const QStringList fields = chosenFields();
    if (target == ExportFields::Target::Spreadsheet) {
        // The writer gets fields and dataset anew on each run, so nothing of an earlier export
        // stays in them.
        m_excel.setCampos(fields);
        m_excel.setDataSet(dataSet);
        return m_excel.ExportDataSet();
    }
    m_access.setCampos(fields);
    m_access.setDataSet(dataSet);
    return m_access.ExportarDataSet();
}
