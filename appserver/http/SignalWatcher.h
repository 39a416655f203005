#pragma once
// Turns SIGTERM and SIGINT into a Qt signal delivered by the event loop, so the server
// stops between events instead of inside a signal handler (the handler only writes the
// signal's number to a socket pair).
#include <QObject>

class QSocketNotifier;

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    // One per process: installs the handlers; the destructor restores the defaults.
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

    bool isValid() const { return m_notifier != nullptr; }

signals:
    void signalReceived(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};
