#pragma once
// The tab bar of the notes window: every tab painted on a light blue ground with its
// caption 6 points right and 4 down of the tab's corner.
#include <QColor>
#include <QTabBar>

class NotesTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit NotesTabBar(QWidget* parent = nullptr);

    static QColor tabColor() { return QColor(203, 219, 234); }
    static QPoint captionOffset() { return QPoint(6, 4); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
