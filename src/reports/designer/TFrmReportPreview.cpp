/*
 * Shows a report one page at a time in a window with page, zoom, print and PDF controls. The
 * constructor copies the model, starts a run and paginates it, so the page count is known before
 * the controls are built. Page changes and zooming then lead to render, which records just the
 * current page and paints it as an image. The recorded page is kept, so pageImage can paint it
 * again without running the report.
 */
#include "reports/designer/TFrmReportPreview.h"

#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportScript.h"
#include "reports/TReportComponent.h"
#include "reports/designer/ReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

// Run and renderer are built from this copy of the model, and the renderer from the run's script.
// Members are destroyed in reverse order, so the order here keeps each one alive longer than what
// was built from it.
struct TFrmReportPreview::State {
    Report model;
    std::unique_ptr<TReportComponent::Run> run;
    std::unique_ptr<ReportRenderer> renderer;
    RenderedPage page;
};

TFrmReportPreview::TFrmReportPreview(TReportComponent* report, QWidget* parent, const Report* design)
    : QDialog(parent), m_report(report), m_state(std::make_unique<State>())
{
    setObjectName(QStringLiteral("FrmReportPreview"));
    m_state->model = design ? *design : report->report();
    setWindowTitle(m_state->model.name.isEmpty() ? QApplication::applicationDisplayName() : m_state->model.name);
    resize(900, 780);

    // Override cursors stack up in Qt, so this one is restored exactly once on each path. If the
    // run or the pagination throws, the error goes to the caller and no window comes into being.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_state->run = report->startRun(false, &m_state->model);
        m_state->renderer = std::make_unique<ReportRenderer>(m_state->model, m_state->run->script());
        m_state->renderer->paginate();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto button = [&](const QString& name, const QString& text, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        return a;
    };
    button(QStringLiteral("ActPrimera"), tr("Primera"), [this] { showPage(1); });
    button(QStringLiteral("ActAnterior"), tr("Anterior"), [this] { showPage(m_page - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("EdtPagina"));
    // A report with no pages still gets the range 1 to 1.
    m_pageBox->setRange(1, std::max(1, pageCount()));
    // Without this, typing 12 would first jump to page 1.
    m_pageBox->setKeyboardTracking(false);
    // Connected after setRange, which moves the box from 0 to 1 and would otherwise call showPage
    // before m_view exists.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int p) { showPage(p); });
    bar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(tr(" de %1 ").arg(pageCount()), bar);
    bar->addWidget(m_pageTotal);
    button(QStringLiteral("ActSiguiente"), tr("Siguiente"), [this] { showPage(m_page + 1); });
    button(QStringLiteral("ActUltima"), tr("Última"), [this] { showPage(pageCount()); });
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    // Each entry carries its factor as data, so 125% hands 1.25 to setZoom.
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Selects 100%. The activated signal comes only from a choice by the user, so code that sets
    // the index does not trigger setZoom.
    m_zoomBox->setCurrentIndex(2);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    button(QStringLiteral("ActImprimir"), tr("Imprimir"), [this] { print(); });
    button(QStringLiteral("ActPdf"), tr("Guardar PDF"), [this] { exportPdf(); });
    button(QStringLiteral("ActCerrar"), tr("Cerrar"), [this] { reject(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view = new QLabel(m_scroll);
    m_view->setObjectName(QStringLiteral("ImgPagina"));
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    // Has to come last, since render fills both m_view and m_pageBox.
    render();
}

// The renderer goes before the run whose script it was given.
TFrmReportPreview::~TFrmReportPreview()
{
    m_state->renderer.reset();
    m_state->run.reset();
}

int TFrmReportPreview::pageCount() const
{
    return m_state->renderer->pageCount();
}

// Callers pass m_page - 1 or m_page + 1 unchecked and the clamp keeps them in range: with 5 pages,
// 6 becomes 5 and 0 becomes 1. The inner max keeps the upper bound from falling below the lower
// one, which std::clamp requires. A page already shown is skipped unless its recording is empty.
void TFrmReportPreview::showPage(int page)
{
    page = std::clamp(page, 1, std::max(1, pageCount()));
    if (page == m_page && !m_state->page.items.isEmpty())
        return;
    m_page = page;
    render();
}

// Limits the factor to 0.25 through 4.0, so 5.0 becomes 4.0. The current page is recorded again as
// well as repainted.
void TFrmReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    render();
}

void TFrmReportPreview::render()
{
    RecordingSink one;
    try {
        m_state->renderer->renderPages(m_page, m_page, one);
    } catch (const Exception& e) {
        DialogService::instance().messageBox(windowTitle(), e.message(), MsgIcon::Error, MsgButtons::Ok);
        // Leaves before the recorded page is replaced, so the previous picture stays on screen.
        return;
    }
    m_state->page = one.pages.isEmpty() ? RenderedPage{} : one.pages.first();
    const QImage image = pageImage();
    m_view->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget, so the label must take the image's size itself
    // for the scroll bars to match.
    m_view->resize(image.size());
    // Setting the box would otherwise emit valueChanged and lead back into showPage.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page);
}

// Zoom scales the 96 passed to the painter: 1.5 gives 144 and 0.25 gives 24.
QImage TFrmReportPreview::pageImage() const
{
    return paintPageImage(m_state->page, m_state->model.page, 96 * m_zoom);
}

void TFrmReportPreview::exportPdf()
{
    FileRequest request;
    request.caption = tr("Guardar PDF");
    request.filter = QStringLiteral("PDF|*.pdf");
    request.defaultExtension = QStringLiteral("pdf");
    request.fileName = (m_state->model.name.isEmpty() ? QStringLiteral("reporte") : m_state->model.name) + QStringLiteral(".pdf");
    const auto path = DialogService::instance().saveFile(request);
    if (!path)
        return;
    try {
        // The export gets a run of its own, apart from the one behind the pages on screen. It
        // stays in scope until the export returns, because the script belongs to it.
        auto run = m_report->startRun(false, &m_state->model);
        // The namespace is needed because the member of the same name hides the free function.
        reports::exportPdf(m_state->model, run->script(), *path);
    } catch (const Exception& e) {
        DialogService::instance().messageBox(windowTitle(), e.message(), MsgIcon::Error, MsgButtons::Ok);
    }
}

void TFrmReportPreview::print()
{
    try {
        ReportPreview::print(*m_report, this, true, &m_state->model);
    } catch (const Exception& e) {
        DialogService::instance().messageBox(windowTitle(), e.message(), MsgIcon::Error, MsgButtons::Ok);
    }
}

// The four paging keys stop here, and showPage keeps them in range. Other keys go on to QDialog,
// which closes the window on Escape.
void TFrmReportPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: showPage(m_page + 1); return;
    case Qt::Key_PageUp: showPage(m_page - 1); return;
    case Qt::Key_Home: showPage(1); return;
    case Qt::Key_End: showPage(pageCount()); return;
    default: QDialog::keyPressEvent(event);
    }
}

}  // namespace reports
