#pragma once
// tarvel-translation as a child process of a test: a free loopback port and a definitions
// folder (the definitions shipped with the program unless told otherwise). A service that
// does not come up fails the test that asked for it.
//
//     TranslationProcess lexor;                       // or lexor(folder)
//     ASSERT_TRUE(lexor.start()) << qPrintable(lexor.lastError());
//     TLEXORClientObject client(lexor.url());
#include <QProcess>
#include <QStringList>

class TranslationProcess {
public:
    explicit TranslationProcess(QString root = shippedDefinitions(), QStringList extraArguments = {});
    ~TranslationProcess();

    // Starts it and waits until it says where it listens; false (with the reason in
    // lastError) when the program is missing, exits or stays silent.
    bool start(int timeoutMs = 30000);
    QString lastError() const { return m_error; }
    // "http://127.0.0.1:PORT/lexor".
    QString url() const { return m_url; }
    quint16 port() const { return m_port; }

    // services/translation/definitions of the source tree.
    static QString shippedDefinitions();
    static QString program();
    // Runs the program to its end with those arguments; its exit code and both channels.
    static int run(const QStringList& arguments, QByteArray* output, int timeoutMs = 30000);

private:
    QString m_root;
    QStringList m_extra;
    QProcess m_process;
    QString m_url;
    QString m_error;
    quint16 m_port = 0;
};
