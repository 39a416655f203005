/*
 * Shows a small fixed-size window whose clock counts from the moment it appears. showEvent()
 * centres it and calls start(); from then on the timer calls tick(), which rewrites the elapsed
 * text from m_start. closeEvent() and reject() both refuse, so it goes away when its owner hides
 * or deletes it.
 */
#include "dialogs/TFrmEspera.h"

#include "dialogs/TFrmInfoP50.h"
#include "platform/core/Clock.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFrmEspera::TFrmEspera(QWidget* parent, const QString& message)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmEspera"));
    setWindowTitle(QStringLiteral("Procesando"));
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("LblMensaje"));
    m_message->setAlignment(Qt::AlignCenter);
    m_lblTimeEllapsed = new QLabel(TFrmInfoP50::runTimeText(0), this);
    m_lblTimeEllapsed->setObjectName(QStringLiteral("LblTimeEllapsed"));
    m_lblTimeEllapsed->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("PrgBarra"));
    m_bar->setRange(0, 0); // moving bar: no known end
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(14);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(3);
    root->addWidget(m_message);
    root->addWidget(m_lblTimeEllapsed);
    root->addWidget(m_bar);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TmrTiempo"));
    m_timer->setInterval(kTickMsecs);
    connect(m_timer, &QTimer::timeout, this, &TFrmEspera::tick);
    setFixedSize(267, 75);
}

void TFrmEspera::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString TFrmEspera::message() const
{
    return m_message->text();
}

QString TFrmEspera::elapsedText() const
{
    return m_lblTimeEllapsed->text();
}

void TFrmEspera::start()
{
    // Each call, and so each show, begins counting again from zero.
    m_start = Clock::now();
    m_lblTimeEllapsed->setText(TFrmInfoP50::runTimeText(0));
    m_bar->setValue(m_bar->value() + 1);
    m_timer->start();
}

void TFrmEspera::tick()
{
    // Without an earlier start(), the first tick becomes the start time and shows zero.
    if (!m_start.isValid())
        m_start = Clock::now();
    m_lblTimeEllapsed->setText(TFrmInfoP50::runTimeText(m_start.msecsTo(Clock::now())));
    QCoreApplication::processEvents();
}

void TFrmEspera::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // QDialog::showEvent() may place the window over its parent, so this move has to follow it. On
    // a 1920 by 1040 area at the origin the centre is (959, 519); less the window's own (133, 37)
    // that puts it at (826, 482).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    start();
}

void TFrmEspera::closeEvent(QCloseEvent* event)
{
    // The window has no close box; the work it stands for ends it, not the user.
    event->ignore();
}

void TFrmEspera::reject()
{
    // Escape does not take the window away either.
}
