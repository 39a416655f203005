#pragma once
// The calendar window of the date picker (caption "Tarvel Calendario"): a borderless,
// rounded window with a background picture, a close button "X", the month calendar
// "MnthClndrTarvel" and the button "&Aceptar".
//
// It is given a starting text, read with the session's short date format when shown (today
// when it does not read as a date). Accepting ("&Aceptar", a double click or Enter on the
// calendar) gives the selected date as text in that format; closing it any other way gives
// "Unknown".
//
//     TTarvelDate dlg(form);
//     dlg.setStartText(QStringLiteral("15/03/2024"));
//     ModalRunner::run(&dlg);
//     QString chosen = dlg.resultText();   // "15/03/2024", or "Unknown"
#include <QColor>
#include <QDialog>
#include <QRegion>
#include <QString>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

class TTarvelDate : public QDialog {
    Q_OBJECT
public:
    explicit TTarvelDate(QWidget* owner = nullptr);
    ~TTarvelDate() override;

    QString startText() const { return m_startText; }
    void setStartText(const QString& text) { m_startText = text; }
    // The accepted date in the short date format; "Unknown" until accepted.
    QString resultText() const { return m_resultText; }

    QCalendarWidget* calendar() const { return m_calendar; }

    // The text given back when the window closes without a choice.
    static QString unknownText() { return QStringLiteral("Unknown"); }

    // Colours of the calendar (the title colour is the suite's 0xBB7C2F, blue-green-red).
    static QColor titleBackground() { return QColor(0x2F, 0x7C, 0xBB); }
    static QColor titleText() { return QColor(Qt::white); }
    static QColor monthBackground() { return QColor(Qt::white); }
    static QColor trailingText() { return QColor(0xC0, 0xC0, 0xC0); }

    // A rectangle with rounded corners of the given radii, as the window's region.
    static QRegion roundedRegion(const QRect& rect, int xRadius, int yRadius);
    static constexpr int kShownCornerRadius = 17;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildCalendar();
    static QPixmap backgroundPicture(const QSize& size);

    QLabel* m_background = nullptr;
    QToolButton* m_close = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QPushButton* m_accept = nullptr;
    QString m_startText;
    QString m_resultText;
};
