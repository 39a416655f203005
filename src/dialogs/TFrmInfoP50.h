#pragma once
// The progress window of a loop over items ("Información del Proceso"): current item, count,
// elapsed times, errors, a progress bar that goes from green through yellow to red, and a
// button that asks the loop to stop. It is not modal and runs on the user-interface thread;
// every update lets pending events run, which is how the stop click reaches the loop.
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
// Tests drive it without showing it: setShowOnInitialize(false) before Inicializar; the
// times come from Clock, so a FixedClock scope moves them.
#include <QDateTime>
#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class TFrmInfoP50 : public QDialog {
    Q_OBJECT
public:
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

    // Item time as "MMm:SSs:mmms" and run time as "Hh:MMm:SSs".
    static QString itemTimeText(qint64 msecs);
    static QString runTimeText(qint64 msecs);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void toggleDetails();
    void colourBar(const QColor& colour);
    void recolour();
    void showElapsed();
    void letEventsRun();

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
};
