#pragma once
// The bands of a report drawn to scale, one under the other in printing order, each under
// a caption strip with its name. Objects are selected with the mouse (Ctrl adds), moved by
// dragging or with the arrow keys (Ctrl: 10 units), resized by their handles or with
// Shift and the arrows; a band's height follows its lower edge when dragged; Delete deletes.
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace reports {

class ReportDocument;
struct ReportObject;

class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerCanvas(ReportDocument* doc, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // Where an object lies on the canvas, in widget pixels.
    QRectF objectRect(const QString& name) const;
    // The lower edge of a band, in widget pixels.
    double bandBottom(const QString& band) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };
    // Resize handles: which edges a handle moves.
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    QRectF unitsRect(const ReportObject& o, const QString& band) const;
    QString objectAt(const QPointF& p) const;
    int handleAt(const QPointF& p, QString* object) const;
    QString bandEdgeAt(const QPointF& p) const;
    double contentWidth() const;
    void updateSize();

    ReportDocument* m_doc;
    double m_zoom = 1.0;
    Drag m_drag = Drag::None;
    QPointF m_pressAt;
    QPointF m_delta;  // in report units
    int m_edges = 0;
    QString m_target;  // object resized or band dragged
};

}  // namespace reports
