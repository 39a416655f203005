/*
 * Builds the designer window around a ReportDocument holding a working copy of the component's
 * report. The tool bar, canvas, property panel, data tree and function list all share that
 * document, so an edit made in one goes through the same undo stack as the others. The component's
 * report changes only in apply, which runs on accepting or when the user chooses to keep changes
 * while closing. The preview draws the working copy, so it shows edits not yet applied.
 */
#include "reports/designer/TFrmReportDesigner.h"

#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/ui/ModalRunner.h"
#include "reports/TReportComponent.h"
#include "reports/designer/DesignerCanvas.h"
#include "reports/designer/DesignerLists.h"
#include "reports/designer/PropertyPanel.h"
#include "reports/designer/ReportDocument.h"
#include "reports/designer/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

TFrmReportDesigner::TFrmReportDesigner(TReportComponent* report, QWidget* parent)
    : QDialog(parent), m_report(report), m_doc(new ReportDocument(report->report(), this))
{
    setObjectName(QStringLiteral("FrmReportDesigner"));
    setWindowTitle(tr("Diseño de Reporte - %1").arg(report->report().name.isEmpty() ? report->name() : report->report().name));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1180, 780);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    addAction(bar, QStringLiteral("ActTexto"), tr("Texto"), tr("Insertar un texto en la banda actual"));
    addAction(bar, QStringLiteral("ActImagen"), tr("Imagen"), tr("Insertar una imagen en la banda actual"));
    addAction(bar, QStringLiteral("ActLinea"), tr("Línea"), tr("Insertar una línea en la banda actual"));
    addAction(bar, QStringLiteral("ActRectangulo"), tr("Rectángulo"), tr("Insertar un rectángulo en la banda actual"));
    // addAction has to run before these lines, because action() finds each button by its object
    // name. The kind is passed as an int, so the header needs no definition of ObjectKind.
    connect(action(QStringLiteral("ActTexto")), &QAction::triggered, this, [this] { insert(int(ObjectKind::Text)); });
    connect(action(QStringLiteral("ActImagen")), &QAction::triggered, this, [this] { insert(int(ObjectKind::Picture)); });
    connect(action(QStringLiteral("ActLinea")), &QAction::triggered, this, [this] { insert(int(ObjectKind::Line)); });
    connect(action(QStringLiteral("ActRectangulo")), &QAction::triggered, this, [this] { insert(int(ObjectKind::Rectangle)); });

    auto* bands = new QMenu(this);
    const struct {
        BandKind kind;
        const char* text;
    } bandKinds[] = {{BandKind::ReportTitle, "Título del reporte"}, {BandKind::PageHeader, "Encabezado de página"},
                     {BandKind::ColumnHeader, "Encabezado de columnas"}, {BandKind::MasterData, "Datos"},
                     {BandKind::Summary, "Resumen"}, {BandKind::PageFooter, "Pie de página"}};
    for (const auto& k : bandKinds) {
        // The lambda runs long after this constructor has returned, so it takes its own copy of
        // the kind; k refers to a local array that is gone by then.
        const BandKind kind = k.kind;
        bands->addAction(QString::fromUtf8(k.text), this, [this, kind] { m_doc->insertBand(kind); });
    }
    auto* bandButton = new QToolButton(bar);
    bandButton->setText(tr("Banda"));
    bandButton->setMenu(bands);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    addAction(bar, QStringLiteral("ActEliminarBanda"), tr("Quitar banda"), tr("Eliminar la banda actual"));
    // The current band is read at the click, not when the connection is made.
    connect(action(QStringLiteral("ActEliminarBanda")), &QAction::triggered, this,
            [this] { m_doc->deleteBand(m_doc->currentBand()); });
    bar->addSeparator();
    addAction(bar, QStringLiteral("ActEliminar"), tr("Eliminar"), tr("Eliminar los objetos seleccionados"));
    connect(action(QStringLiteral("ActEliminar")), &QAction::triggered, m_doc, &ReportDocument::deleteSelected);
    // Actions made by the undo stack follow it by themselves: they are enabled only while there is
    // a step to undo or redo, and their text names that step.
    QAction* undo = m_doc->undoStack()->createUndoAction(this, tr("Deshacer"));
    undo->setObjectName(QStringLiteral("ActDeshacer"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_doc->undoStack()->createRedoAction(this, tr("Rehacer"));
    redo->setObjectName(QStringLiteral("ActRehacer"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    bar->addAction(undo);
    bar->addAction(redo);
    // The class's own addAction hides the inherited one, so the base is named. With the actions on
    // the window as well, their shortcuts do not depend on the tool bar being visible.
    QDialog::addAction(undo);
    QDialog::addAction(redo);
    bar->addSeparator();
    addAction(bar, QStringLiteral("ActAcercar"), tr("Acercar"), tr("Ver más grande"), QKeySequence::ZoomIn);
    addAction(bar, QStringLiteral("ActAlejar"), tr("Alejar"), tr("Ver más pequeño"), QKeySequence::ZoomOut);
    addAction(bar, QStringLiteral("ActPreview"), tr("Vista previa"), tr("Ver el reporte con los datos"));
    connect(action(QStringLiteral("ActPreview")), &QAction::triggered, this, &TFrmReportDesigner::preview);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* tabs = new QTabWidget(split);
    m_dataTree = new DataTree(m_doc, report, tabs);
    m_functions = new FunctionList(m_doc, tabs);
    tabs->addTab(m_dataTree, tr("Datos"));
    tabs->addTab(m_functions, tr("Funciones"));
    m_scroll = new QScrollArea(split);
    m_canvas = new DesignerCanvas(m_doc, m_scroll);
    m_scroll->setWidget(m_canvas);
    // The canvas keeps the size it gives itself and the scroll area scrolls over it. The property
    // panel below does the opposite: it is fitted to the width of its area, which has no
    // horizontal scroll bar.
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_properties = new PropertyPanel(m_doc);
    auto* propertyScroll = new QScrollArea(split);
    // The panel was made without a parent; setWidget hands its ownership to the scroll area.
    propertyScroll->setWidget(m_properties);
    propertyScroll->setWidgetResizable(true);
    propertyScroll->setMinimumWidth(300);
    propertyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    split->addWidget(tabs);
    split->addWidget(m_scroll);
    split->addWidget(propertyScroll);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(2, 0);
    // Only the canvas column stretches, so extra width from enlarging the window goes to it and
    // not to the side panels.
    split->setStretchFactor(1, 1);
    // These add up to 1260, more than the window's initial 1180, so Qt treats them as proportions
    // and shrinks the columns to fit.
    split->setSizes({200, 600, 460});
    layout->addWidget(split, 1);

    // Both actions use the same factor, so one step each way cancels out: from 1.0 the canvas is
    // asked for 1.25, then for 1.0 again.
    connect(action(QStringLiteral("ActAcercar")), &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(action(QStringLiteral("ActAlejar")), &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(tr("&Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnAceptar"));
    auto* cancel = buttons->addButton(tr("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    // apply comes first, so the component already holds the new report when the dialog's modal run
    // ends.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &TFrmReportDesigner::reject);
    layout->addWidget(buttons);
    m_canvas->setFocus();
}

// The document and the widgets are deleted as children of the window. The component behind
// m_report is not owned and must outlive the window.
TFrmReportDesigner::~TFrmReportDesigner() = default;

// The window is the action's parent, which is what lets action() find it by name. An empty key
// leaves the action without a shortcut.
QAction* TFrmReportDesigner::addAction(QToolBar* bar, const QString& name, const QString& text, const QString& tip,
                                       const QKeySequence& key)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(tip);
    if (!key.isEmpty())
        a->setShortcut(key);
    bar->addAction(a);
    return a;
}

QAction* TFrmReportDesigner::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

// With no current band, a data band is inserted first. That is a document operation of its own, so
// undoing such an insert takes two steps. The band is looked up only afterwards, in the report
// that already contains it.
void TFrmReportDesigner::insert(int kind)
{
    QString band = m_doc->currentBand();
    if (band.isEmpty())
        band = m_doc->insertBand(BandKind::MasterData);
    const Band* b = m_doc->report().band(band);
    const auto k = ObjectKind(kind);
    // The new object is cut to the band's height but is at least 1 high. In a band 40 high a
    // picture gets 40 instead of 60 and a text its full 15.12; in a band of height 0 both get 1. A
    // line has height 0 and sits 4 below the band's top, or at the band's bottom if the band is
    // lower than that.
    const double height = k == ObjectKind::Line ? 0 : std::min(k == ObjectKind::Text ? 15.12 : 60.0, std::max(1.0, b->height));
    m_doc->insertObject(band, k, QRectF(4, k == ObjectKind::Line ? std::min(4.0, b->height) : 0, 120, height),
                        k == ObjectKind::Text ? tr("Texto") : QString());
    m_canvas->setFocus();
}

// Marking the document unmodified keeps reject from asking about changes already handed over. The
// undo steps remain, and undoing past this point counts as a modification again.
void TFrmReportDesigner::apply()
{
    m_report->setReport(m_doc->report());
    m_doc->setUnmodified();
}

// ReportPreview::show throws a failed run's error after its window has closed, so the message
// appears over the designer, which stays open with its edits.
void TFrmReportDesigner::preview()
{
    try {
        ReportPreview::show(*m_report, this, &m_doc->report());
    } catch (const Exception& e) {
        DialogService::instance().messageBox(windowTitle(), e.message(), MsgIcon::Error, MsgButtons::Ok);
    }
}

// QDialog also sends Escape and the window's close button here. Undoing every change brings the
// stack back to its clean state, and then no question is asked.
void TFrmReportDesigner::reject()
{
    if (m_doc->modified()) {
        const MsgButton answer = DialogService::instance().messageBox(
            windowTitle(), tr("¿Desea conservar los cambios del diseño del reporte?"), MsgIcon::Confirmation,
            MsgButtons::YesNoCancel);
        // A question closed without an answer counts as cancel, so the designer stays open and no
        // edit is lost.
        if (answer == MsgButton::Cancel || answer == MsgButton::None)
            return;
        if (answer == MsgButton::Yes) {
            apply();
            QDialog::accept();
            return;
        }
    }
    QDialog::reject();
}

// The result comes from comparing the report before and after, not from the button pressed:
// accepting without a real change gives false. The copy must be taken before the window runs,
// because apply replaces the component's report.
bool TFrmReportDesigner::design(TReportComponent& report, QWidget* parent)
{
    const Report before = report.report();
    TFrmReportDesigner window(&report, parent);
    ModalRunner::run(&window);
    return !(report.report() == before);
}

}  // namespace reports
