#pragma once
// The suite's tree of a test program: TARVEL_HOME and XDG_CONFIG_HOME (and TMPDIR, when the
// program's temporary files must stay apart too) in a temporary folder for the whole run.
//
//     [[maybe_unused]] ::testing::Environment* const g_home = testsupport::SuiteHome::install();
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

class SuiteHome : public ::testing::Environment {
public:
    enum class Tmp { Shared, Own };
    static ::testing::Environment* install(Tmp tmp = Tmp::Shared) { return ::testing::AddGlobalTestEnvironment(new SuiteHome(tmp)); }

    void SetUp() override
    {
        qputenv("TARVEL_HOME", m_dir.filePath(QStringLiteral("tarvel")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        if (m_tmp == Tmp::Own) {
            qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toUtf8());
            QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        }
    }

private:
    explicit SuiteHome(Tmp tmp) : m_tmp(tmp) {}

    Tmp m_tmp;
    QTemporaryDir m_dir;
};

} // namespace testsupport
