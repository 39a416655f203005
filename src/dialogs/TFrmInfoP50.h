#pragma once
// The progress window of a loop over items ("Información del Proceso"): current item, count,
// elapsed times, errors, a progress bar that goes from green through yellow to red, and a
// button that asks the loop to stop. It is not modal and runs on the user-interface thread.
//
// Each call only records the state (counts, position, colour, times are always exact; the
// getters read them). While the window is shown, its labels and bar follow at most every
// kRefreshMsecs (a timer catches up with the last state), and pending events run at most
// every kEventsMsecs, which is how the stop click reaches the loop; so a loop of many small
// items pays next to nothing for the window. Inicializar, Finalizar and Detener show their
// state at once. A hidden window's widgets follow every call.
//
//     TFrmInfoP50 info(parent);
//     info.Inicializar(items.size(), true);          // shows the window
//     for (const Item& item : items) {
//         if (!info.continuar())                     // "Detener Proceso" was clicked
//             break;
//         info.NombreItemActual(item.name);
//         if (!process(item))
//             info.UltimoError(reason);
//         info.ItemActualTerminado();
//     }
//     info.Finalizar();                              // "&Salir" closes it
//
// While the loop runs, a modal question the loop asks (a confirmation per item) does not
// block the window: "Detener Proceso" and closing stay available and take effect when the
// loop next checks the flag. Closing or Escape while the loop runs means "Detener Proceso".
//
// Tests drive it without showing it: setShowOnInitialize(false) before Inicializar; the
// times come from Clock, so a FixedClock scope moves them.
#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QWindow>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

class TFrmInfoP50 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMsecs = 100;
    static constexpr int kEventsMsecs = 40;

    explicit TFrmInfoP50(QWidget* parent = nullptr);

    // Starts a run of `count` items. With resetAll, also clears the errors and the times
    // and sets the continue flag again.
    void Inicializar(int count, bool resetAll = true);
    // The item now being processed; advances the position by one (the second form shows
    // the given position instead).
    void NombreItemActual(const QString& name);
    void NombreItemActual(const QString& name, int position);
    // The same for an employee: identification (as a whole number), three blanks, name.
    void EmpleadoActual(const QString& name, double identification);
    // The current item is done: shows its time and the run's, advances the bar by one and
    // recolours it (the second form sets the bar's position instead).
    void ItemActualTerminado();
    void ItemActualTerminado(int barPosition);
    // Shown only while the loop has not been asked to stop.
    void MensajeDelProceso(const QString& text);
    // With a text, counts one more error and shows "<item>: <text>"; empty clears the label.
    void UltimoError(const QString& text = QString());
    // "PROCESO TERMINADO": the bar turns blue, "&Salir" is enabled, "Detener Proceso" not.
    void Finalizar();
    // What "Detener Proceso" does: shows "DETENIENDO EL PROCESO..." and clears the flag.
    void Detener();

    // The flag the loop polls: false once the user asked to stop.
    bool continuar() const { return m_continuar; }
    int errores() const { return m_errores; }
    int itemsAProcesar() const { return m_items; }
    int itemActual() const { return m_itemActual; }
    bool showDetails() const { return m_showDetails; }

    // The bar's colour components and step (0..255), and its colour.
    double red() const { return m_red; }
    double green() const { return m_green; }
    double colorStep() const { return m_step; }
    QColor barColor() const { return m_barColor; }

    // Whether Inicializar shows the window (default true); tests switch it off.
    void setShowOnInitialize(bool show) { m_showOnInitialize = show; }
    // How often a shown window's widgets follow the state (tests lengthen it).
    void setRefreshMsecs(int msecs) { m_refreshMsecs = msecs; }
    // How many times the widgets were brought up to date since the window was made.
    int refreshes() const { return m_refreshes; }

    // Item time as "MMm:SSs:mmms" and run time as "Hh:MMm:SSs".
    static QString itemTimeText(qint64 msecs);
    static QString runTimeText(qint64 msecs);

    // Escape while the loop runs stops it instead of hiding the window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool running() const;
    // Watches the modal windows shown while the loop runs (see eventFilter).
    void watchQuestions(bool on);
    void questionShown(QWidget* question);
    void questionHidden(QWidget* question);
    void moveAside(QWidget* question);
    void toggleDetails();
    void colourBar(const QColor& colour);
    void recolour();
    void takeElapsed();
    // Brings the widgets up to the state: now when forced or hidden, else when due.
    void refresh(bool force = false);
    // Lets pending events run: now when forced, else when due.
    void letEventsRun(bool force = false);

    QGroupBox* m_stats = nullptr;
    QWidget* m_upperPanel = nullptr;
    QWidget* m_timePanel = nullptr;
    QLabel* m_lUltimoTiempo = nullptr;
    QLabel* m_lTiempoTranscurrido = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_lMensajeDelProceso = nullptr;
    QLabel* m_lNombreItemActual = nullptr;
    QLabel* m_lItemActual = nullptr;
    QLabel* m_lUltimoError = nullptr;
    QLabel* m_lNumeroDeErrores = nullptr;
    QPushButton* m_detener = nullptr;
    QPushButton* m_salir = nullptr;
    QPushButton* m_detalles = nullptr;

    int m_items = 0;
    int m_itemActual = 0;
    int m_errores = 0;
    QDateTime m_runStart;
    bool m_runStartTaken = false;
    QDateTime m_itemStart;
    bool m_continuar = true;
    bool m_showDetails = true;
    bool m_showOnInitialize = true;
    double m_red = 0;
    double m_green = 255;
    double m_step = 0;
    QColor m_barColor;

    // The state the widgets show once refreshed.
    QString m_message;
    QString m_itemName;
    QString m_itemText;
    QString m_lastError;
    qint64 m_lastItemMsecs = 0;
    qint64 m_elapsedMsecs = 0;
    int m_barValue = 0;
    QColor m_shownColor;

    bool m_watching = false;
    QPointer<QWidget> m_question;
    QPointer<QWindow> m_ownTransientParent;

    QTimer* m_catchUp = nullptr;
    QElapsedTimer m_sinceRefresh;
    QElapsedTimer m_sinceEvents;
    int m_refreshMsecs = kRefreshMsecs;
    int m_refreshes = 0;
};
