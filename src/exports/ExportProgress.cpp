/*
 * Shows an export's progress in windows and passes the user's wish to stop back to the writer; the
 * base class shows nothing and lets it run on. begin() opens the windows and starts the paint
 * timer, advance() refreshes them and answers whether to continue, and end() closes them and may
 * be called again without harm.
 */
#include "exports/ExportProgress.h"

#include "dialogs/TFrmEspera.h"
#include "dialogs/TFrmInfoP50.h"

#include <QCoreApplication>
#include <QRect>

void ExportProgress::begin(const QString&, int) {}

bool ExportProgress::advance(int)
{
    return true;
}

void ExportProgress::end() {}

ExportProgress& ExportProgress::none()
{
    static ExportProgress silent;
    return silent;
}

ExportProgressWindows::ExportProgressWindows(QWidget* parent) : m_parent(parent) {}

// Defined here because unique_ptr needs the complete window types to delete them.
ExportProgressWindows::~ExportProgressWindows() = default;

void ExportProgressWindows::begin(const QString& message, int rows)
{
    m_rows = rows;
    m_wait = std::make_unique<TFrmEspera>(m_parent, message);
    m_wait->show();
    if (m_always || rows >= kRowsForProgressWindow) {
        // The bar counts percents, so that its colour steps with the share written.
        m_info = std::make_unique<TFrmInfoP50>(m_parent);
        m_info->Inicializar(100, true);
        m_percent = 0;
        // Under the wait window (centred on the screen), not over it.
        const QRect wait = m_wait->frameGeometry();
        m_info->move(wait.center().x() - m_info->frameGeometry().width() / 2, wait.bottom() + 12);
        m_info->MensajeDelProceso(message);
    }
    m_sincePaint.start();
    QCoreApplication::processEvents();
}

bool ExportProgressWindows::advance(int done)
{
    // Between paints only continuar() is asked; the last row always passes, so the bar reaches
    // 100.
    if (m_sincePaint.elapsed() < kPaintMsecs && done < m_rows)
        return m_info ? m_info->continuar() : true;
    m_sincePaint.restart();
    if (m_info) {
        // 64 bits keep done * 100 from overflowing above about 21 million rows.
        const int percent = m_rows > 0 ? int(qint64(done) * 100 / m_rows) : 100;
        m_info->NombreItemActual(QStringLiteral("Registro %1 de %2").arg(done).arg(m_rows), percent);
        while (m_percent < percent) {
            ++m_percent;
            m_info->ItemActualTerminado(m_percent);
        }
        QCoreApplication::processEvents();
        return m_info->continuar();
    }
    QCoreApplication::processEvents();
    return true;
}

void ExportProgressWindows::end()
{
    if (m_info) {
        m_info->Finalizar();
        m_info.reset();
    }
    m_wait.reset();
}
