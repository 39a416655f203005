#pragma once
// The preview of a long report, page by page: the pages are laid out once to know where
// each starts, and only the page shown is drawn (the toolkit's preview keeps a recording of
// every page, which for thousands of pages is hundreds of megabytes). First, previous,
// next, last, a page number, zoom, print and PDF.
#include <QDialog>
#include <memory>

class QLabel;
class QScrollArea;
class QSpinBox;
class QComboBox;

namespace reports {

struct Report;
class ReportRenderer;
class TReportComponent;

class TFrmReportPreview : public QDialog {
    Q_OBJECT
public:
    // design: another model run over the component's bindings (the designer's copy).
    TFrmReportPreview(TReportComponent* report, QWidget* parent = nullptr, const Report* design = nullptr);
    ~TFrmReportPreview() override;

    int pageCount() const;
    int currentPage() const { return m_page; }
    void showPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The image of the page shown.
    QImage pageImage() const;
    void exportPdf();
    void print();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct State;
    void render();

    TReportComponent* m_report;
    std::unique_ptr<State> m_state;
    int m_page = 1;
    double m_zoom = 1.0;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoomBox = nullptr;
};

}  // namespace reports
