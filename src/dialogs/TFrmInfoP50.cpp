/*
 * Separates the state of a run from the widgets that show it. The public calls change the m_
 * fields, then call refresh() and, in most cases, letEventsRun(); both are throttled, so a fast
 * loop does not pay for a repaint per item. Clicks are handled inside letEventsRun(), on the
 * loop's own stack, which is why stopping only clears a flag. From Inicializar() with resetAll
 * until Finalizar(), an application-wide event filter also looks for modal windows, so this one
 * can stay usable beside them.
 */
#include "dialogs/TFrmInfoP50.h"

#include "platform/core/Clock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // The window follows its layout's size hint, so this minimum keeps it from shrinking to fit
    // short texts.
    l->setMinimumWidth(220);
    return l;
}

QLabel* captionLabel(QWidget* parent, const QString& text, QLabel* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TFrmInfoP50::TFrmInfoP50(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInfoP50"));
    setWindowTitle(QStringLiteral("Información del Proceso"));
    setModal(false);

    m_upperPanel = new QWidget(this);
    m_upperPanel->setObjectName(QStringLiteral("PnlSuperior"));
    auto* upper = new QGridLayout(m_upperPanel);
    upper->setContentsMargins(4, 4, 4, 4);
    m_lMensajeDelProceso = valueLabel(m_upperPanel, "LMensajeDelProceso");
    m_lNombreItemActual = valueLabel(m_upperPanel, "LNombreItemActual");
    m_lItemActual = valueLabel(m_upperPanel, "LItemActual");
    m_lUltimoError = valueLabel(m_upperPanel, "LUltimoError");
    m_lUltimoError->setWordWrap(true);
    m_lNumeroDeErrores = valueLabel(m_upperPanel, "LNumeroDeErroresProducidos");
    upper->addWidget(captionLabel(m_upperPanel, QStringLiteral("Mensaje del Proceso:"), m_lMensajeDelProceso), 0, 0);
    upper->addWidget(m_lMensajeDelProceso, 0, 1);
    upper->addWidget(m_lNombreItemActual, 1, 0, 1, 2);
    upper->addWidget(m_lItemActual, 2, 0, 1, 2);
    upper->addWidget(captionLabel(m_upperPanel, QStringLiteral("Ultimo Error:"), m_lUltimoError), 3, 0);
    upper->addWidget(m_lUltimoError, 3, 1);
    upper->addWidget(captionLabel(m_upperPanel, QStringLiteral("Número de errores producidos:"), m_lNumeroDeErrores), 4, 0);
    upper->addWidget(m_lNumeroDeErrores, 4, 1);
    upper->setColumnStretch(1, 1);

    m_stats = new QGroupBox(QStringLiteral(" Estadísticas "), this);
    m_stats->setObjectName(QStringLiteral("GrpEstadisticas"));
    auto* stats = new QVBoxLayout(m_stats);
    m_timePanel = new QWidget(m_stats);
    m_timePanel->setObjectName(QStringLiteral("PnlTiempos"));
    auto* times = new QGridLayout(m_timePanel);
    times->setContentsMargins(0, 0, 0, 0);
    m_lUltimoTiempo = valueLabel(m_timePanel, "LUltimoTiempo");
    m_lTiempoTranscurrido = valueLabel(m_timePanel, "LTiempoTranscurrido");
    times->addWidget(captionLabel(m_timePanel, QStringLiteral("Ultimo tiempo Registrado:"), m_lUltimoTiempo), 0, 0);
    times->addWidget(m_lUltimoTiempo, 0, 1);
    times->addWidget(captionLabel(m_timePanel, QStringLiteral("Tiempo Transcurrido:"), m_lTiempoTranscurrido), 1, 0);
    times->addWidget(m_lTiempoTranscurrido, 1, 1);
    times->setColumnStretch(1, 1);
    m_bar = new QProgressBar(m_stats);
    m_bar->setObjectName(QStringLiteral("GBarraDeAvance"));
    m_bar->setTextVisible(true);
    m_bar->setAlignment(Qt::AlignCenter);
    stats->addWidget(m_timePanel);
    stats->addWidget(m_bar);

    m_detener = new QPushButton(QStringLiteral("Detener Proceso"), this);
    m_detener->setObjectName(QStringLiteral("BtnDetener"));
    m_salir = new QPushButton(QStringLiteral("&Salir"), this);
    m_salir->setObjectName(QStringLiteral("BtnSalir"));
    m_detalles = new QPushButton(QStringLiteral("&Ver Detalles"), this);
    m_detalles->setObjectName(QStringLiteral("BtnVerDetalles"));
    // In a dialog, Enter would otherwise click an auto-default button and could stop the run by
    // accident.
    for (QPushButton* b : {m_detener, m_salir, m_detalles})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_detalles);
    buttons->addStretch();
    buttons->addWidget(m_detener);
    buttons->addWidget(m_salir);

    auto* root = new QVBoxLayout(this);
    root->addWidget(m_upperPanel);
    root->addWidget(m_stats);
    root->addLayout(buttons);
    // Ties the window to its size hint: it shrinks and grows with the details, and the user cannot
    // resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_detener, &QPushButton::clicked, this, &TFrmInfoP50::Detener);
    // Goes through closeEvent(), so the same running() check applies as for the title bar.
    connect(m_salir, &QPushButton::clicked, this, &QDialog::close);
    connect(m_detalles, &QPushButton::clicked, this, &TFrmInfoP50::toggleDetails);

    // Armed by refresh() when it skips an update, so the last state of a burst still gets shown.
    m_catchUp = new QTimer(this);
    m_catchUp->setSingleShot(true);
    connect(m_catchUp, &QTimer::timeout, this, [this] { refresh(true); });

    // The stop button starts enabled, so running() is already true here and closing means a stop
    // request until Finalizar().
    m_salir->setEnabled(false);
    recolour();
    refresh(true);
}

// With resetAll false, the errors, the run's start, the buttons and the continue flag carry over,
// so several passes can count as one run. A stop requested in an earlier pass then still holds in
// the next.
void TFrmInfoP50::Inicializar(int count, bool resetAll)
{
    m_itemName.clear();
    m_items = std::max(count, 0);
    m_itemActual = 0;
    m_itemText.clear();
    if (resetAll) {
        m_errores = 0;
        m_lastError.clear();
        m_lastItemMsecs = 0;
        m_elapsedMsecs = 0;
        m_salir->setEnabled(false);
        m_detener->setEnabled(true);
        // The clock starts at the first item named, so preparation between this call and that item
        // is not counted.
        m_runStartTaken = false;
        m_continuar = true;
        watchQuestions(true);
    }
    m_message.clear();
    // A range of 0 to 0 would turn the bar into a moving one, hence the maximum of at least 1. It
    // is set here, not in refresh(), because ItemActualTerminado() clamps against it.
    m_bar->setRange(0, std::max(m_items, 1));
    m_barValue = 0;
    m_red = 0;
    m_green = 255;
    recolour();
    // With no items there is nothing to step through.
    m_step = m_items > 0 ? 255.0 / (m_items / 2.0) : 0.0;
    // Updated before show(), so the window does not appear with the previous run's texts.
    refresh(true);
    if (m_showOnInitialize)
        show();
    letEventsRun(true);
}

void TFrmInfoP50::NombreItemActual(const QString& name)
{
    NombreItemActual(name, m_itemActual + 1);
}

void TFrmInfoP50::NombreItemActual(const QString& name, int position)
{
    m_itemName = name;
    m_itemActual = position;
    m_itemText.clear(); // built when shown: most positions of a long run never are
    // One reading serves both starts, so for the first item the run time and the item time begin
    // at the same instant.
    const QDateTime now = Clock::now();
    if (!m_runStartTaken) {
        m_runStart = now;
        m_runStartTaken = true;
    }
    m_itemStart = now;
    refresh();
    // A click on the stop button can be handled in this call, so continuar() may differ after it
    // returns.
    letEventsRun();
}

void TFrmInfoP50::EmpleadoActual(const QString& name, double identification)
{
    // Rounded to an integer first: QString::number() on the double 12345678 would give
    // "1.23457e+07".
    NombreItemActual(QString::number(std::llround(identification)) + QStringLiteral("   ") + name);
}

void TFrmInfoP50::ItemActualTerminado()
{
    ItemActualTerminado(m_barValue + 1);
}

void TFrmInfoP50::ItemActualTerminado(int barPosition)
{
    const QDateTime now = Clock::now();
    // Zero when no item has been named yet, as there is no start to measure from.
    m_lastItemMsecs = m_itemStart.isValid() ? m_itemStart.msecsTo(now) : 0;
    takeElapsed();
    m_barValue = std::clamp(barPosition, m_bar->minimum(), m_bar->maximum());
    // Red rises in the first half, then green falls. With 10 items the step is 255 / 5 = 51:
    // positions 1 to 5 take red from 51 to 255, and positions 6 to 10 take green from 204 to 0.
    // Each call moves the colour by one step, however far the bar itself jumps; the limits keep
    // both parts within 0 to 255.
    if (barPosition <= m_items / 2.0)
        m_red = std::min(255.0, m_red + m_step);
    else
        m_green = std::max(0.0, m_green - m_step);
    recolour();
    refresh();
    letEventsRun();
}

void TFrmInfoP50::MensajeDelProceso(const QString& text)
{
    // After a stop request the loop may still report messages; dropping them keeps the stopping
    // notice in view.
    if (m_continuar)
        m_message = text;
    refresh();
    letEventsRun();
}

void TFrmInfoP50::UltimoError(const QString& text)
{
    // Clearing leaves the error count alone.
    if (text.isEmpty()) {
        m_lastError.clear();
        refresh();
        return;
    }
    // The prefix is the item named last, so call this before naming the next one.
    m_lastError = m_itemName + QStringLiteral(": ") + text;
    ++m_errores;
    refresh();
    letEventsRun();
}

// Needed after a stopped loop as well: it is what makes running() false and lets the window close.
// The bar stays where the run ended, so 4 of 10 remains 4 of 10, in blue.
void TFrmInfoP50::Finalizar()
{
    takeElapsed();
    m_message = QStringLiteral("PROCESO TERMINADO");
    m_salir->setEnabled(true);
    m_detener->setEnabled(false);
    // Also gives this window its own transient parent back if a question is still up.
    watchQuestions(false);
    m_barColor = QColor(0, 0, 255);
    refresh(true);
    letEventsRun(true);
}

// Does not end the loop, which leaves when it next checks continuar(). The stop button stays
// enabled until Finalizar(), so running() remains true in between. No events are run here, since
// this is usually reached from a click that is itself being handled.
void TFrmInfoP50::Detener()
{
    m_message = QStringLiteral("DETENIENDO EL PROCESO...");
    m_continuar = false;
    refresh(true);
}

QString TFrmInfoP50::itemTimeText(qint64 msecs)
{
    // Clock times can go backwards; a negative span counts as zero.
    msecs = std::max<qint64>(msecs, 0);
    // Minutes are not wrapped into hours: 3,725,250 ms gives "62m:05s:250ms".
    const qint64 minutes = msecs / 60000;
    const qint64 seconds = (msecs / 1000) % 60;
    const qint64 millis = msecs % 1000;
    return QStringLiteral("%1m:%2s:%3ms")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 2, 10, QLatin1Char('0'));
}

QString TFrmInfoP50::runTimeText(qint64 msecs)
{
    // Fractions of a second are cut, not rounded: 3,725,999 ms gives 3725 s and so "1h:02m:05s".
    // Hours are not padded or limited.
    const qint64 total = std::max<qint64>(msecs, 0) / 1000;
    return QStringLiteral("%1h:%2m:%3s")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// The stop button's enabled state is the record of whether a run is on. Enabling or disabling it
// for another reason would change what closing and Escape do.
bool TFrmInfoP50::running() const
{
    return m_detener->isEnabled();
}

void TFrmInfoP50::closeEvent(QCloseEvent* event)
{
    // Closing the window while the loop runs would leave it running unseen: it asks the
    // loop to stop instead, and "&Salir" closes it once the loop has finished.
    if (running()) {
        Detener();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmInfoP50::reject()
{
    if (running()) {
        Detener();
        return;
    }
    QDialog::reject();
}

void TFrmInfoP50::watchQuestions(bool on)
{
    // Makes repeated calls harmless: a second Inicializar() during a run does not install the
    // filter again.
    if (on == m_watching)
        return;
    m_watching = on;
    if (on) {
        qApp->installEventFilter(this);
        return;
    }
    qApp->removeEventFilter(this);
    // With the filter gone, the question's Hide event would not be seen, so the parent is put back
    // now.
    if (m_question)
        questionHidden(m_question);
}

// Sees the events of every object on the main thread, so the cheap type test comes first. It only
// observes: the event is passed on to the base class and not consumed here.
bool TFrmInfoP50::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Only top-level modal windows count; child widgets and non-modal windows do not block
        // this one.
        if (w->isWindow() && w->isModal()) {
            if (type == QEvent::Show)
                questionShown(w);
            else if (w == m_question)
                questionHidden(w);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmInfoP50::questionShown(QWidget* question)
{
    // A window that belongs to the modal one is not blocked by it: while the question is up
    // this window is made its transient child, and gets its own parent back afterwards.
    QWindow* own = windowHandle();
    QWindow* asking = question->windowHandle();
    // Transient parents are set between native windows, so both must exist, and a hidden progress
    // window needs no help.
    if (!own || !asking || !isVisible())
        return;
    // Kept from the first question only. For a second one opened on top, the current transient
    // parent would be the first question's window, not the one to return to.
    if (!m_question)
        m_ownTransientParent = own->transientParent();
    m_question = question;
    own->setTransientParent(asking);
    // The question comes up centred on this window and would hide its buttons: once it has
    // taken its place it moves below the window (above it when the screen ends first).
    QTimer::singleShot(0, question, [this, guard = QPointer<TFrmInfoP50>(this), question] {
        // The timer is dropped if the question is destroyed; guard covers this window being
        // destroyed, and the comparison covers a question already hidden or replaced.
        if (guard && question == m_question)
            moveAside(question);
    });
}

void TFrmInfoP50::moveAside(QWidget* question)
{
    const QRect mine = frameGeometry();
    const QRect box = question->frameGeometry();
    // A question that leaves this window uncovered stays where it is.
    if (!mine.intersects(box))
        return;
    QPoint to(mine.center().x() - box.width() / 2, mine.bottom() + 8);
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // With this window from y 600 to 899, a question 150 high would start at 907 and end past
        // an area bottom of 1039, so it goes to 600 - 150 - 8 = 442.
        if (to.y() + box.height() > area.bottom())
            to.setY(mine.top() - box.height() - 8);
        // std::clamp needs its upper limit not to be below the lower one, which the inner max
        // ensures for a question larger than the screen; its left and top edges then stay visible.
        to.setX(std::clamp(to.x(), area.left(), std::max(area.left(), area.right() - box.width())));
        to.setY(std::clamp(to.y(), area.top(), std::max(area.top(), area.bottom() - box.height())));
    }
    question->move(to);
}

void TFrmInfoP50::questionHidden(QWidget* question)
{
    if (question != m_question)
        return;
    // Both pointers are QPointers, so a window destroyed meanwhile reads as null; a lost original
    // parent leaves this window with none.
    m_question = nullptr;
    if (QWindow* own = windowHandle())
        own->setTransientParent(m_ownTransientParent);
    m_ownTransientParent = nullptr;
}

// Hides the texts and the times but leaves the bar and the buttons, so a run can still be followed
// and stopped.
void TFrmInfoP50::toggleDetails()
{
    m_showDetails = !m_showDetails;
    m_upperPanel->setVisible(m_showDetails);
    m_timePanel->setVisible(m_showDetails);
    // The group box is fitted first, then the window around it.
    m_stats->adjustSize();
    adjustSize();
}

void TFrmInfoP50::colourBar(const QColor& colour)
{
    // m_shownColor starts out invalid, so the first colour is applied.
    if (colour == m_shownColor)
        return;
    m_shownColor = colour;
    // Through the palette: a style sheet would restyle the bar each time.
    QPalette pal = m_bar->palette();
    pal.setColor(QPalette::Highlight, colour);
    m_bar->setPalette(pal);
}

void TFrmInfoP50::recolour()
{
    // The suite's colour value red + green × 256: green at the start, yellow half-way, red.
    m_barColor = QColor(int(m_red), int(m_green), 0);
}

// Called when an item ends and in Finalizar(), so the time shown stands still during a long item.
void TFrmInfoP50::takeElapsed()
{
    m_elapsedMsecs = m_runStartTaken ? m_runStart.msecsTo(Clock::now()) : 0;
}

namespace {

void setText(QLabel* label, const QString& text)
{
    // An unchanged text would still lay the window out again.
    if (label->text() != text)
        label->setText(text);
}

} // namespace

void TFrmInfoP50::refresh(bool force)
{
    // Skips only when unforced, visible and too early. The first skip arms the timer for the rest
    // of the interval: 30 ms after an update with a 100 ms limit it waits 70 ms, and later skips
    // leave it running. The minimum of 1 covers time passing between the two readings.
    if (!force && isVisible() && m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < m_refreshMsecs) {
        if (!m_catchUp->isActive())
            m_catchUp->start(int(std::max<qint64>(1, m_refreshMsecs - m_sinceRefresh.elapsed())));
        return;
    }
    // This update already shows the latest state, so a pending catch-up has nothing left to do.
    m_catchUp->stop();
    m_sinceRefresh.start();
    ++m_refreshes;
    // Built once per position, as in "3 de 10"; before the first item it stays empty.
    if (m_itemText.isEmpty() && m_itemActual > 0)
        m_itemText = QStringLiteral("%1 de %2").arg(m_itemActual).arg(m_items);
    setText(m_lMensajeDelProceso, m_message);
    setText(m_lNombreItemActual, m_itemName);
    setText(m_lItemActual, m_itemText);
    setText(m_lUltimoError, m_lastError);
    setText(m_lNumeroDeErrores, QString::number(m_errores));
    setText(m_lUltimoTiempo, itemTimeText(m_lastItemMsecs));
    setText(m_lTiempoTranscurrido, runTimeText(m_elapsedMsecs));
    if (m_bar->value() != m_barValue)
        m_bar->setValue(m_barValue);
    colourBar(m_barColor);
}

void TFrmInfoP50::letEventsRun(bool force)
{
    if (!force && m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventsMsecs)
        return;
    // Restarted before the events run, so a handler that calls back into this class does not at
    // once start another unforced round.
    m_sinceEvents.start();
    QCoreApplication::processEvents();
}
