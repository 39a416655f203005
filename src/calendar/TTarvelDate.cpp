#include "calendar/TTarvelDate.h"

#include "platform/core/Clock.h"
#include "platform/db/FormatSettings.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTextCharFormat>
#include <QToolButton>

namespace {
constexpr int kClientWidth = 220;
constexpr int kClientHeight = 228;
} // namespace

TTarvelDate::TTarvelDate(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_resultText(unknownText())
{
    setObjectName(QStringLiteral("TarvelDate"));
    setWindowTitle(QStringLiteral("Tarvel Calendario"));
    setFixedSize(kClientWidth, kClientHeight);

    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("ImgFondo"));
    m_background->setGeometry(rect());
    m_background->setPixmap(backgroundPicture(size()));

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("BtnCerrar"));
    m_close->setText(QStringLiteral("X"));
    m_close->setAutoRaise(true);
    m_close->setGeometry(kClientWidth - 26, 6, 20, 20);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);

    buildCalendar();

    m_accept = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_accept->setObjectName(QStringLiteral("BitBtnAceptar"));
    m_accept->setGeometry((kClientWidth - 80) / 2, 194, 80, 26);
    m_accept->setDefault(true);
    connect(m_accept, &QPushButton::clicked, this, &TTarvelDate::accept);

    // Until shown, the corners are rounded by a tenth of the window's size.
    setMask(roundedRegion(rect(), width() / 10, height() / 10));
}

TTarvelDate::~TTarvelDate() = default;

void TTarvelDate::buildCalendar()
{
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("MnthClndrTarvel"));
    m_calendar->setGeometry(8, 30, kClientWidth - 16, 158);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Spanish names whatever the workstation's language; one letter per day fits the
    // narrow window.
    m_calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    m_calendar->setGridVisible(false);

    // Drawn the same on every desktop: a plain style of its own, not the desktop's theme.
    if (QStyle* plain = QStyleFactory::create(QStringLiteral("Fusion"))) {
        plain->setParent(m_calendar);
        m_calendar->setStyle(plain);
        for (QWidget* w : m_calendar->findChildren<QWidget*>())
            w->setStyle(plain);
    }

    QFont bold = m_calendar->font();
    bold.setBold(true);
    m_calendar->setFont(bold);

    // The "window" colour of the classic palette is the background of text areas (Base),
    // and its "window text" the text drawn on it.
    const QPalette base = palette();
    QPalette pal = m_calendar->palette();
    pal.setColor(QPalette::Window, base.color(QPalette::Base));
    pal.setColor(QPalette::Base, monthBackground());
    pal.setColor(QPalette::AlternateBase, monthBackground());
    pal.setColor(QPalette::Text, base.color(QPalette::Text));
    pal.setColor(QPalette::WindowText, base.color(QPalette::Text));
    // Days of the months before and after are drawn in the disabled text colour.
    pal.setColor(QPalette::Disabled, QPalette::Text, trailingText());
    m_calendar->setPalette(pal);
    m_calendar->setAutoFillBackground(true);

    // The title bar is painted in the highlight colours of its own palette.
    if (auto* title = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette tp = title->palette();
        tp.setColor(QPalette::Highlight, titleBackground());
        tp.setColor(QPalette::HighlightedText, titleText());
        tp.setColor(QPalette::ButtonText, titleText());
        title->setPalette(tp);
    }

    // No day of the week stands out (the default paints the weekend red).
    const QTextCharFormat plainDay;
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d)
        m_calendar->setWeekdayTextFormat(Qt::DayOfWeek(d), plainDay);

    // A double click on the selected day, or Enter, accepts it.
    connect(m_calendar, &QCalendarWidget::activated, this, &TTarvelDate::accept);
}

QPixmap TTarvelDate::backgroundPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0.0, titleBackground());
    g.setColorAt(0.35, titleBackground().lighter(170));
    g.setColorAt(1.0, QColor(Qt::white));
    p.fillRect(QRect(QPoint(0, 0), size), g);
    return pm;
}

QRegion TTarvelDate::roundedRegion(const QRect& rect, int xRadius, int yRadius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), xRadius, yRadius);
    return QRegion(path.toFillPolygon().toPolygon());
}

void TTarvelDate::showEvent(QShowEvent* event)
{
    setMask(roundedRegion(rect(), kShownCornerRadius, kShownCornerRadius));
    const QDate start = FormatSettings::current().parseDate(m_startText);
    const QDate date = start.isValid() ? start : Clock::today();
    m_calendar->setSelectedDate(date);
    m_calendar->setCurrentPage(date.year(), date.month());
    m_resultText = unknownText();
    QDialog::showEvent(event);
}

void TTarvelDate::accept()
{
    m_resultText = FormatSettings::current().formatDate(m_calendar->selectedDate());
    QDialog::accept();
}
