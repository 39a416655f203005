// GoogleTest entry point shared by all test executables. A QApplication exists for
// every test so datasets, timers and widgets behave as in the program; widgets use the
// offscreen platform unless the caller chose another.
//
// Each test process gets its own suite tree and configuration folders (TARVEL_HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME under a temporary folder), so tests never read or write the
// user's real settings and parallel test processes never see each other's files. A test
// may still point them elsewhere.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/tarvel-test-XXXXXX"));
    if (sandbox.isValid()) {
        for (const char* name : {"TARVEL_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const QString path = sandbox.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            qputenv(name, QFile::encodeName(path));
        }
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
