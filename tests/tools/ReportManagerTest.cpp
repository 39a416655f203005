// The report manager (the real libHwManRepo.so) from "Generar Reportes" of the course form:
// the saved dynamic reports of every program with their program, number, name and author,
// the filter by program, a report of this program run to PDF over the form's query, one of
// another program without data of its own refused, and a delete.
#include "ToolsFixture.h"

#include "platform/core/LibraryLoader.h"
#include "support/EmbeddedDatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// A report over "QryDatos" (no SQL of its own) printing each course's name.
QByteArray courseReport()
{
    // Raw string: the backslashes around NOM_CURS reach the JSON as written, where they escape the
    // inner quotes of the text value.
    return QByteArrayLiteral(R"({"format": "tarvel-report", "version": 1, "name": "Cursos",
        "bands": [{"kind": "masterData", "name": "MasterData1", "height": 20, "dataSet": "QryDatos",
                   "objects": [{"kind": "text", "name": "Memo1", "left": 0, "top": 0, "width": 400, "height": 18,
                                "text": "[QryDatos.\"NOM_CURS\"]"}]}],
        "dataSets": [{"name": "QryDatos", "fields": ["NOM_CURS"], "sql": ""}]})");
}

// Polls every 20 ms for a visible top-level window with this object name, then runs f on it once.
// Call it before the action that opens the window: a modal window blocks that action, and only the
// timer gets in. f is copied into the timer, so locals it holds by reference must outlive the
// wait. If the window never shows, f never runs, so the caller keeps a flag.
void whenShown(const QString& name, std::function<void(QWidget*)> f)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, f] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == name) {
                // Stopped before f runs: f opens message boxes whose event loops would fire this
                // timer again and enter f twice. It is deleted later because it is still emitting
                // its signal.
                timer->stop();
                timer->deleteLater();
                f(w);
                // Closing the dialog ends its modal loop, so the action that opened it can return
                // to the test.
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                // f may have destroyed windows that are still in the list being walked, so the
                // loop must end here.
                return;
            }
        }
    });
    timer->start();
}

// Joins the first four columns of each top-level row, in list order, so one comparison covers both
// content and order.
QStringList rowsOf(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = list->topLevelItem(i);
        out << it->text(0) + u'|' + it->text(1) + u'|' + it->text(2) + u'|' + it->text(3);
    }
    return out;
}

} // namespace

class ReportManager : public ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        LibraryLoader::setModuleFolder(QStringLiteral(TARVEL_COMPANIONS_DIR));
        // Fixes the output folder, so the test knows where Cursos.pdf must appear.
        qputenv("TARVEL_HWMANREPO_PDF_DIR", m_pdf.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("TARVEL_HWMANREPO_PDF_DIR");
        // The base deletes the form and data module here, while the module folder is still the
        // companions' one.
        ToolsFixture::TearDown();
        LibraryLoader::setModuleFolder(QString());
    }
    QTemporaryDir m_pdf;
};

TEST_F(ReportManager, ListsFiltersRunsAndDeletes)
{
    // Must precede the inserts, because open() empties GN_DREPO; the counts below rely on that.
    open();
    // Number 1 occurs under both programs, so a report is identified by program and number
    // together.
    for (const auto& [program, number, name, author] :
         {std::tuple{"KBiZelcu", 1, "Cursos", "ANA"}, std::tuple{"KBiZelcu", 2, "Otro", "LUIS"},
          std::tuple{"KNmNomin", 1, "Nómina", "ANA"}})
        testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_DREPO (FOR_DREP, RMT_DREP, NOM_DREP, ACT_USUA, ACT_ESTA, REP_PLAN) "
                                                  "VALUES (?, ?, ?, ?, 'A', ?)"),
                                   {QString::fromLatin1(program), number, QString::fromUtf8(name), QString::fromLatin1(author),
                                    courseReport()});
    // Courses up to number 3 become the rows that the report without SQL prints.
    query(QStringLiteral(" AND RMT_ZELC <= 3"));
    bool shown = false;
    QString refusal;
    QString deleteQuestion;
    whenShown(QStringLiteral("FrmManRepo"), [&](QWidget* w) {
        shown = true;
        auto* list = w->findChild<QTreeWidget*>(QStringLiteral("LstReportes"));
        auto* filter = w->findChild<QComboBox*>(QStringLiteral("CmbPrograma"));
        // Proposed: the calling program's reports.
        EXPECT_EQ(filter->currentText(), QStringLiteral("KBiZelcu"));
        EXPECT_EQ(rowsOf(list), (QStringList{QStringLiteral("KBiZelcu|1|Cursos|ANA"), QStringLiteral("KBiZelcu|2|Otro|LUIS")}));
        // Entry 0 lifts the filter. The rows are then KBiZelcu 1, KBiZelcu 2 and KNmNomin 1, and
        // the indexes used below count on that order.
        filter->setCurrentIndex(0);
        EXPECT_EQ(list->topLevelItemCount(), 3);
        // Ours, to PDF over the form's query.
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnPdf")), Qt::LeftButton);
        const QString pdf = QDir(m_pdf.path()).filePath(QStringLiteral("Cursos.pdf"));
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblEstado"))->text(), QStringLiteral("Reporte escrito en ") + pdf);
        QFile f(pdf);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.read(4) == "%PDF");
        // Another program's report without data of its own: refused, naming the program.
        list->setCurrentItem(list->topLevelItem(2));
        // Set up before the click, which does not return until the box is answered.
        answerNextBox(&refusal, QMessageBox::Ok);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnPdf")), Qt::LeftButton);
        // Deleting the second one.
        list->setCurrentItem(list->topLevelItem(1));
        answerNextBox(&deleteQuestion, QMessageBox::Yes);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnEliminar")), Qt::LeftButton);
        EXPECT_EQ(list->topLevelItemCount(), 2);
    });
    // Returns only once the callback has closed the window, so the captured locals are filled in
    // by the next line.
    item(QStringLiteral("GenerarReportes1"))->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_EQ(refusal, QStringLiteral("No fue posible ejecutar el reporte: El reporte \"Nómina\" lee los datos consultados en el "
                                      "programa KNmNomin: ábralo desde ese programa."));
    EXPECT_EQ(deleteQuestion, QStringLiteral("¿Desea eliminar el reporte 2 \"Otro\" del programa KBiZelcu?"));
    // Three inserted less one deleted: the row has left the table and not just the list.
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM GN_DREPO")).toInt(), 2);
}
