#pragma once
// The wait window ("Procesando") shown while a long piece of work runs on the user-interface
// thread: a message, the elapsed time and a moving bar. The caller creates it, shows it,
// does its work (letting events run now and then, so the clock ticks) and frees it.
//
//     TFrmEspera wait(parent, "Exportando a Excel, espere por favor.");
//     wait.show();
//     ... work, calling QCoreApplication::processEvents() every so many steps ...
//
// Tests need not show it: start() records the start time and tick() does what the timer
// does; the times come from Clock.
#include <QDateTime>
#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

class TFrmEspera : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMsecs = 500;

    explicit TFrmEspera(QWidget* parent = nullptr,
                        const QString& message = QStringLiteral("Exportando a Excel, espere un momento por favor."));

    void setMessage(const QString& message);
    QString message() const;
    // The elapsed time shown, "Hh:MMm:SSs".
    QString elapsedText() const;

    // Records the start time and starts the clock (done when shown).
    void start();
    // One tick of the clock: shows the elapsed time and lets pending events run.
    void tick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    QLabel* m_message = nullptr;
    QLabel* m_lblTimeEllapsed = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer* m_timer = nullptr;
    QDateTime m_start;
};
