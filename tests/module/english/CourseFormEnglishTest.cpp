// The course records program for the demo user ENGLISH (language 2), whose definition the
// test's own tarvel-translation serves from the shipped definitions: the form and the
// windows it opens are walked for a Spanish user and for the English one, and every text
// that reads the same in both (what is still Spanish) is listed; the list must be empty.
// A translation service that is down or answers garbage leaves the program in Spanish
// without a word to the user.
#include "TextWalk.h"

#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/ModalRunner.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"
#include "support/EmbeddedDatabase.h"
#include "support/TranslationProcess.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class TarvelHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("TARVEL_HOME", m_dir.filePath(QStringLiteral("tarvel")).toUtf8());
    }
    QTemporaryDir m_dir;
};
const auto* const g_home = ::testing::AddGlobalTestEnvironment(new TarvelHome);

class StartedForm : public TFrmBiZelcu {
public:
    using TFrmBiZelcu::TFrmBiZelcu;
    QStringList errors;

protected:
    void mostrarError(const QString& kind, const QString& className, const QString& message) override
    {
        errors << kind + QLatin1Char('|') + className + QLatin1Char('|') + message;
    }
};

// Texts that read the same in English.
const QStringList kNeutral = {
    QStringLiteral("TARVEL HCM"),  QStringLiteral("TarveL"),         QStringLiteral("KBiZelcu"), QStringLiteral("XML"),
    QStringLiteral("QBE"),         QStringLiteral("Query By Example"), QStringLiteral("Asc"),    QStringLiteral("Desc"),
    QStringLiteral("General"),     QStringLiteral("&General"),        QStringLiteral("Folio"),
    QStringLiteral("TARVEL QBE - Query by Example Ver 20.0.7.3"),
    QStringLiteral("dd/mm/yyyy"),  QStringLiteral("dd-mm-yyyy"),      QStringLiteral("dd.mm.yyyy"),
    QStringLiteral("mm/dd/yyyy"),  QStringLiteral("mm-dd-yyyy"),      QStringLiteral("yyyy-mm-dd"),
    QStringLiteral("yyyy/mm/dd"),
};

// Texts that are data or names of files, not words of the program: the companies, the
// user, the program code and the libraries a label opens.
bool isData(const QString& path, const QString& text)
{
    return path.contains(QLatin1String("/cmbEmpresa.items[")) || path.endsWith(QLatin1String("/pnlUsuario.caption"))
        || text.startsWith(QLatin1String("modules/lib"));
}

using Texts = QMap<QString, QString>;

// The course form of one user, started as the host starts it, with everything it showed.
struct ProgramRun {
    std::unique_ptr<TDtmBiZelcu> dtm;
    std::unique_ptr<StartedForm> form;
    RecordingDialogService dialogs;
    Texts texts;

    ~ProgramRun()
    {
        form.reset();
        dtm.reset();
    }

    void start(const QString& user, const QString& password)
    {
        DialogService::Scope scope(dialogs);
        HostLoadArguments a;
        a.protocol = QStringLiteral("LOCAL");
        a.user = user;
        a.password = password;
        a.companyType = QStringLiteral("1D");
        a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
        TSessionContext& s = sessionContext();
        s.clear();
        s.applyLoad(a);
        dtm = std::make_unique<TDtmBiZelcu>();
        form = std::make_unique<StartedForm>(dtm.get());
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
        // Records of company 1 on screen, so the record's details (its profile rows) show too.
        if (!form->accessGranted())
            return;
        TClientDataSet* ds = dtm->QryBiZelcu();
        ds->close();
        ds->setCommandText(form->gStSQLQryBiZelcu() + QStringLiteral(" WHERE COD_EMPR = 1"));
        ds->open();
        QApplication::processEvents();
    }

    void walk(const QString& prefix, QWidget* w)
    {
        const Texts t = textwalk::texts(w);
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            texts.insert(prefix + it.key(), it.value());
    }

    // Opens a window of the program and walks it while it is shown.
    void walkDialog(const QString& prefix, const std::function<void()>& open)
    {
        bool shown = false;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            QApplication::processEvents();
            walk(prefix, d);
            shown = true;
            return int(QDialog::Rejected);
        });
        DialogService::Scope scope(dialogs);
        open();
        EXPECT_TRUE(shown) << prefix.toStdString();
    }

    // The form and the windows of the framework it opens.
    void walkAll()
    {
        walk(QStringLiteral("form/"), form.get());
        walkDialog(QStringLiteral("qbe/"), [&] { QTest::mouseClick(form->DBQbe1(), Qt::LeftButton); });
    }
};

void pointServiceAt(const QString& url)
{
    testsupport::embeddedValue(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = ? WHERE TIP_SERV = 'EML'"), {url});
}

// The texts of the Spanish user's form and windows, walked once for the suite.
class EnglishCourseForm : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ProgramRun spanish;
        spanish.start(QStringLiteral("TARVEL"), QStringLiteral("tarvel"));
        s_errors = spanish.form->errors;
        spanish.walkAll();
        s_spanish = spanish.texts;
        s_spanishCalls = int(spanish.dialogs.calls().size());
    }
    void SetUp() override { ASSERT_TRUE(s_errors.isEmpty()) << s_errors.join('\n').toStdString(); }

    static Texts s_spanish;
    static QStringList s_errors;
    static int s_spanishCalls;
};
Texts EnglishCourseForm::s_spanish;
QStringList EnglishCourseForm::s_errors;
int EnglishCourseForm::s_spanishCalls = 0;

TEST_F(EnglishCourseForm, NoSpanishTextIsLeftInTheFormAndItsWindows)
{
    TranslationProcess lexor;
    ASSERT_TRUE(lexor.start()) << qPrintable(lexor.lastError());
    pointServiceAt(lexor.url());

    ProgramRun english;
    english.start(QStringLiteral("ENGLISH"), QStringLiteral("english"));
    ASSERT_TRUE(english.form->accessGranted()) << english.form->errors.join('\n').toStdString();
    english.walkAll();

    if (qEnvironmentVariableIsSet("TARVEL_DUMP_TEXTS"))
        for (auto it = s_spanish.cbegin(); it != s_spanish.cend(); ++it)
            std::printf("%s\t%s\n", qPrintable(it.key()), qPrintable(it.value()));
    ASSERT_GT(english.texts.size(), 100);
    QStringList left;
    for (const QString& line : textwalk::untranslated(s_spanish, english.texts, kNeutral)) {
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        if (!isData(line.left(colon), line.mid(colon + 2)))
            left << line;
    }
    EXPECT_TRUE(left.isEmpty()) << left.size() << " texts are still Spanish:\n" << left.join('\n').toStdString();
    // The user was told nothing about the language.
    EXPECT_EQ(int(english.dialogs.calls().size()), s_spanishCalls);
}

} // namespace
