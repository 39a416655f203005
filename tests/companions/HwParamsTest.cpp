// libHwParams.so: the launch text is kept privately for the user and read once.
#include "CompanionHandle.h"
#include "support/TempDir.h"
#include "tarvel/HwParams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Stores launch texts through the library's two functions and checks the files on disk as well as
// the values returned. The fixture redirects the runtime and temporary folder variables into its
// own directory, so the tests know where the store must appear and never touch the user's own.
// Most tests follow one path: set a text, look at modes or existence, then read it with get(),
// which also consumes it. The last two unset or spoil the runtime variable to reach the fallback
// folder.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link reports its own mode; the -1 for a missing
    // path equals none of the expected modes.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// Keeps and restores one environment variable.
class EnvironmentVariable {
public:
    // Whether the variable was set is kept apart from its value, because qgetenv gives an empty
    // array both for unset and for set but empty.
    explicit EnvironmentVariable(const char* name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvironmentVariable()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    void set(const QString& value) { qputenv(m_name, QFile::encodeName(value)); }
    void unset() { qunsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the fixture passes literals.
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

class HwParams : public testing::Test {
protected:
    void SetUp() override
    {
        m_runtime.set(m_dir.file(QStringLiteral("run")));
        QDir().mkpath(m_dir.file(QStringLiteral("run")));
        // mkpath leaves the mode to the process umask, so the runtime folder is made private
        // explicitly.
        chmod(QFile::encodeName(m_dir.file(QStringLiteral("run"))).constData(), 0700);
        m_tmp.set(m_dir.file(QStringLiteral("tmp")));
        QDir().mkpath(m_dir.file(QStringLiteral("tmp")));
        ASSERT_TRUE(getParams && setParams);
    }

    // Reading removes the stored text, so a second call gives an empty one. The out pointer is
    // expected to be set even when the call fails, and the text is copied at once.
    std::u16string get(int32_t* result = nullptr) const
    {
        const char16_t* text = nullptr;
        const int32_t r = getParams(&text);
        if (result)
            *result = r;
        EXPECT_NE(text, nullptr);
        return text ? std::u16string(text) : std::u16string();
    }

    QString storeFile() const { return m_dir.file(QStringLiteral("run/tarvel/params")); }
    // The name carries the effective user id, for example tmp/tarvel-1000 for user 1000.
    QString fallbackFolder() const { return m_dir.file(QStringLiteral("tmp/tarvel-%1").arg(geteuid())); }

    // Declared first and so destroyed last: the variables are restored before the folder they
    // point into goes away.
    TempDir m_dir;
    EnvironmentVariable m_runtime{"XDG_RUNTIME_DIR"};
    EnvironmentVariable m_tmp{"TMPDIR"};
    CompanionHandle m_library{TARVEL_HWPARAMS_LIBRARY};
    HwGetParamsFunction getParams = m_library.function<HwGetParamsFunction>("GetParams");
    HwSetParamsFunction setParams = m_library.function<HwSetParamsFunction>("SetParams");
};

TEST_F(HwParams, TextIsReadOnceFromAPrivateFile)
{
    ASSERT_EQ(setParams(u"K=065066067&USR=ADMIN"), 0);

    EXPECT_EQ(modeOf(storeFile()), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(storeFile()).path()), mode_t(0700));

    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t result = -1;
    EXPECT_EQ(get(&result), u"K=065066067&USR=ADMIN");
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(QFileInfo::exists(storeFile()));
    // Nothing stored is no error: the text is empty and the result still 0.
    EXPECT_EQ(get(&result), u"");
    EXPECT_EQ(result, 0);
    // Nothing of the read is left behind in the folder.
    EXPECT_TRUE(QDir(QFileInfo(storeFile()).path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(HwParams, TextsTravelUnchanged)
{
    // Covers a lone surrogate, which a strict conversion to UTF-8 would lose, and a text of
    // exactly the longest length allowed.
    const std::u16string cases[] = {
        u"Tarvel by Brisol V14.0",
        u"Educación No Formal – año ñ",
        u"emoji \U0001F600 and a lone surrogate \xD800 stay",
        u"line\r\nbreaks\tand \"quotes\"",
        std::u16string(HWPARAMS_MAX_LENGTH, u'x'),
    };
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(text.size());
        ASSERT_EQ(setParams(text.c_str()), 0);
        EXPECT_EQ(get(), text);
    }
}

TEST_F(HwParams, SetParamsReplacesAndClears)
{
    ASSERT_EQ(setParams(u"first"), 0);
    ASSERT_EQ(setParams(u"second"), 0);
    EXPECT_EQ(get(), u"second");

    // An empty text and a null pointer both clear; a pending text is stored first so there is
    // something to remove.
    for (const char16_t* clearing : {u"", static_cast<const char16_t*>(nullptr)}) {
        ASSERT_EQ(setParams(u"pending"), 0);
        EXPECT_EQ(setParams(clearing), 0);
        EXPECT_FALSE(QFileInfo::exists(storeFile()));
        EXPECT_EQ(get(), u"");
    }
}

TEST_F(HwParams, OverlongTextIsRefusedAndTheStoredOneKept)
{
    ASSERT_EQ(setParams(u"kept"), 0);
    // One character over the limit, next to the longest text accepted above.
    const std::u16string tooLong(HWPARAMS_MAX_LENGTH + 1, u'y');
    EXPECT_EQ(setParams(tooLong.c_str()), -1);
    EXPECT_EQ(get(), u"kept");
}

TEST_F(HwParams, NoOutPointerIsRefused)
{
    ASSERT_EQ(setParams(u"kept"), 0);
    // The refusal must come before the store is consumed, since the text is read successfully
    // afterwards.
    EXPECT_EQ(getParams(nullptr), -1);
    EXPECT_EQ(get(), u"kept");
}

TEST_F(HwParams, WithoutARuntimeFolderAPrivateTemporaryFolderIsUsed)
{
    // A relative path counts as no runtime folder. The second round also finds the fallback folder
    // left by the first and must accept it.
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run"}) {
        SCOPED_TRACE(runtime ? runtime : "unset");
        if (runtime)
            m_runtime.set(QString::fromLatin1(runtime));
        else
            m_runtime.unset();
        ASSERT_EQ(setParams(u"fallback"), 0);
        EXPECT_EQ(modeOf(fallbackFolder()), mode_t(0700));
        EXPECT_EQ(modeOf(fallbackFolder() + QStringLiteral("/params")), mode_t(0600));
        EXPECT_EQ(get(), u"fallback");
    }
}

TEST_F(HwParams, FolderOthersCouldUseIsRefused)
{
    m_runtime.unset();
    const QString target = m_dir.file(QStringLiteral("elsewhere"));
    QDir().mkpath(target);
    // The link's target is private itself, so a refusal there can only be due to the link.
    chmod(QFile::encodeName(target).constData(), 0700);

    const struct {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"open to others", [&] {
             QDir().mkpath(fallbackFolder());
             chmod(QFile::encodeName(fallbackFolder()).constData(), 0755);
         }},
        {"symbolic link", [&] { QFile::link(target, fallbackFolder()); }},
        {"plain file", [&] {
             QFile file(fallbackFolder());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link or file goes first; removing recursively through a link would empty the target
        // folder.
        QFile::remove(fallbackFolder());
        QDir(fallbackFolder()).removeRecursively();
        c.prepare();

        EXPECT_EQ(setParams(u"secret launch"), -1);
        // Starts at 0 so that the -1 expected below must come from the call.
        int32_t result = 0;
        EXPECT_EQ(get(&result), u"");
        EXPECT_EQ(result, -1);
        // Shows that nothing was written through the link; in the other cases the target is not
        // involved.
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/params")));
        QFile::remove(fallbackFolder());
    }
}

} // namespace
