#pragma once
// What an export tells about its rows while it writes them, and how it hears that the user
// wants it to stop. Writers call advance() every kRowsPerCheck rows and after the last;
// the default follows nothing and never stops (tests, benchmarks, other callers).
//
// ExportProgressWindows is the one the program uses: the wait window with its message
// and, for exports of many rows, the progress window with its stop button. It lets the
// event loop run at most every kPaintMsecs, so the windows paint and the stop click
// arrives without costing the writing loop more than a fraction of its time.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;
class TFrmEspera;
class TFrmInfoP50;

class ExportProgress {
public:
    static constexpr int kRowsPerCheck = 64;

    virtual ~ExportProgress() = default;
    // Before the first row: the wait message and how many rows will be written.
    virtual void begin(const QString& message, int rows);
    // After `done` rows; false when the export should stop.
    virtual bool advance(int done);
    // After the last row, or when the export ends early.
    virtual void end();

    // The progress a writer uses when it was given none.
    static ExportProgress& none();
};

class ExportProgressWindows : public ExportProgress {
public:
    static constexpr int kPaintMsecs = 250;
    // From this many rows on, the progress window is shown beside the wait window.
    static constexpr int kRowsForProgressWindow = 1000;

    explicit ExportProgressWindows(QWidget* parent);
    ~ExportProgressWindows() override;

    void begin(const QString& message, int rows) override;
    bool advance(int done) override;
    void end() override;

    // The windows while an export runs (null otherwise, or when too few rows).
    TFrmEspera* waitWindow() const { return m_wait.get(); }
    TFrmInfoP50* progressWindow() const { return m_info.get(); }

    // Shows the progress window whatever the number of rows (the screenshots' demo data).
    void setAlwaysShowProgress(bool on) { m_always = on; }

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<TFrmEspera> m_wait;
    std::unique_ptr<TFrmInfoP50> m_info;
    QElapsedTimer m_sincePaint;
    int m_rows = 0;
    int m_percent = 0;
    bool m_always = false;
};
