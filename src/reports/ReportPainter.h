#pragma once
// Paints laid-out pages with QPainter: on a PDF writer, a printer or an image. The painter
// works in report units (1/96 inch) from the corner of the paper; fonts are sized so that
// a text takes on every device the room the layout measured for it.
#include "reports/ReportRenderer.h"

#include <QPageLayout>
#include <QPainter>
#include <functional>

class QPagedPaintDevice;

namespace reports {

class ReportScript;

// The paper of the report with no margins of the device's own (the report's margins are
// part of the drawing).
QPageLayout pageLayout(const PageSetup& page);

// Paints one page; the painter is in report units with the origin at the paper's corner.
void paintPage(QPainter& painter, const RenderedPage& page, const PageSetup& setup);

// Paints each page on a paged device as it comes (a PDF writer, a printer or the preview's
// printer), so only one page is held at a time.
class PaintDeviceSink : public PageSink {
public:
    // setLayout: give the device the report's paper (off for a printer the user set up).
    explicit PaintDeviceSink(QPagedPaintDevice* device, bool setLayout = true);
    ~PaintDeviceSink() override;
    void begin(const PageSetup& page) override;
    void page(const RenderedPage& page) override;
    void end() override;
    int pages() const { return m_pages; }

private:
    QPagedPaintDevice* m_device;
    bool m_setLayout;
    QPainter m_painter;
    PageSetup m_setup;
    int m_pages = 0;
};

// Renders the report to a PDF file, streaming page by page. The file appears only whole:
// a run that fails (an expression, the disk) leaves any file already there as it was.
// Returns the page count; progress is called after each page (false stops the run and
// writes nothing).
int exportPdf(const Report& report, ReportScript& script, const QString& path,
              const std::function<bool(int page)>& progress = {});

// A page painted on an image at the given resolution (previews, screenshots, tests).
QImage paintPageImage(const RenderedPage& page, const PageSetup& setup, double dpi = 96);

}  // namespace reports
