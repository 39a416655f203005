// The report manager (tarvel/HwManRepo.h): every saved dynamic report of the suite
// (GN_DREPO) with its program, number, name, author and date, filtered by program, run
// through the module's report engine or deleted.
#include "tarvel/HwManRepo.h"

#include "companions/CompanionData/CompanionStatement.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Administrador de Reportes");
const QString kProvider = QStringLiteral("DtsPTemporal");
// First entry of the filter. show() recognises it by its index 0, not by this text.
const QString kAll = QStringLiteral("(todos los programas)");
// Every program's reports: the manager is the suite's, not one program's.
const QString kStatement = QStringLiteral(
    "SELECT FOR_DREP, RMT_DREP, NOM_DREP, ACT_USUA, ACT_HORA FROM GN_DREPO ORDER BY FOR_DREP, RMT_DREP");

// The result points into the buffer of text, so it is valid only while that QString lives and
// stays unchanged. Pass a named string whose life covers the whole call that reads the pointer.
const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// One record of the list, kept in memory so that a change of filter needs no new query. The member
// order matters, because load() fills it by aggregate initialization.
struct Row {
    QString program;
    int number = 0;
    QString name;
    QString author;
    QDateTime date;
};

// load() reads the reports into m_rows and fills the filter, and show() turns the rows that match
// the filter into list items. run() and removeChosen() work on the current item and take its
// program and number from the item's user data.
class ManagerWindow : public QDialog {
public:
    // Only builds and connects the widgets. The list stays empty until load() is called, which the
    // caller does before exec().
    ManagerWindow(QWidget* parent, const TarvelCompanionData* data, const QString& program, const TarvelReportRunner* runner)
        : QDialog(parent), m_data(data), m_runner(runner)
    {
        setObjectName(QStringLiteral("FrmManRepo"));
        setWindowTitle(kTitle);
        auto* root = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Programa:"), this));
        m_filter = new QComboBox(this);
        m_filter->setObjectName(QStringLiteral("CmbPrograma"));
        top->addWidget(m_filter, 1);
        root->addLayout(top);
        m_list = new QTreeWidget(this);
        m_list->setObjectName(QStringLiteral("LstReportes"));
        m_list->setRootIsDecorated(false);
        m_list->setHeaderLabels({QStringLiteral("Programa"), QStringLiteral("Número"), QStringLiteral("Nombre"),
                                 QStringLiteral("Autor"), QStringLiteral("Fecha")});
        // Section 2 is the name column, which takes the width the others leave.
        m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
        root->addWidget(m_list, 1);
        auto* buttons = new QHBoxLayout;
        const auto button = [this, buttons](const char* name, const QString& caption) {
            auto* b = new QPushButton(caption, this);
            b->setObjectName(QString::fromLatin1(name));
            buttons->addWidget(b);
            return b;
        };
        QPushButton* preview = button("BtnPresentar", QStringLiteral("&Presentación Preliminar"));
        QPushButton* print = button("BtnImprimir", QStringLiteral("&Imprimir"));
        QPushButton* pdf = button("BtnPdf", QStringLiteral("P&DF"));
        QPushButton* remove = button("BtnEliminar", QStringLiteral("&Eliminar"));
        buttons->addStretch(1);
        QPushButton* close = button("BtnSalir", QStringLiteral("&Salir"));
        root->addLayout(buttons);
        m_status = new QLabel(this);
        m_status->setObjectName(QStringLiteral("LblEstado"));
        root->addWidget(m_status);
        // Without a usable runner the manager still lists and deletes reports, and only the three
        // ways of running one are disabled.
        for (QPushButton* b : {preview, print, pdf}) {
            b->setEnabled(runner && runner->run);
            if (!b->isEnabled())
                b->setToolTip(QStringLiteral("Este programa no ejecuta reportes desde el administrador."));
        }
        connect(preview, &QPushButton::clicked, this, [this] { run(TARVEL_REPORT_PREVIEW); });
        connect(print, &QPushButton::clicked, this, [this] { run(TARVEL_REPORT_PRINT); });
        connect(pdf, &QPushButton::clicked, this, [this] { run(TARVEL_REPORT_PDF); });
        connect(remove, &QPushButton::clicked, this, [this] { removeChosen(); });
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        // This is the private show() below, which hides QWidget::show() inside this class. The
        // dialog itself is still shown by exec(), since QWidget::show() is not virtual.
        connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { show(); });
        // A double click does not pass through the preview button, so it also arrives when that
        // button is disabled. run() therefore tests the runner again.
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { run(TARVEL_REPORT_PREVIEW); });
        // Kept until the first load(), because the filter has no entries yet in which to look for
        // the program.
        m_proposed = program;
        resize(720, 420);
    }

    // Reads all reports again and rebuilds the filter and the list. On failure it sets error and
    // returns false before touching m_rows or the widgets, so the former content stays.
    bool load(QString* error)
    {
        CompanionStatement s(m_data, kProvider, kStatement);
        if (!s.prepared() || !s.open()) {
            *error = s.errorText();
            return false;
        }
        m_rows.clear();
        const int p = s.fieldIndex(QStringLiteral("FOR_DREP")), n = s.fieldIndex(QStringLiteral("RMT_DREP")),
                  name = s.fieldIndex(QStringLiteral("NOM_DREP")), a = s.fieldIndex(QStringLiteral("ACT_USUA")),
                  d = s.fieldIndex(QStringLiteral("ACT_HORA"));
        // The program is trimmed here, so padded codes compare equal to the filter entries built
        // from them.
        for (int r = 0; r < s.rowCount(); ++r)
            m_rows.append({s.value(r, p).toString().trimmed(), s.value(r, n).toInt(), s.value(r, name).toString(),
                           s.value(r, a).toString(), s.value(r, d).toDateTime()});
        // An empty filter means the first load, where the program proposed by the caller is
        // wanted. Later loads keep what the user had chosen.
        const QString current = m_filter->count() ? m_filter->currentText() : m_proposed;
        QStringList programs;
        // Programs that differ only in case share one entry, spelled as in the first row that has
        // it: rows "Inv" and "INV" give just "Inv". show() compares without case as well, so both
        // rows appear under it.
        for (const Row& row : m_rows)
            if (!programs.contains(row.program, Qt::CaseInsensitive))
                programs << row.program;
        // clear(), addItem() and setCurrentIndex() would each signal an index change and redraw
        // the list from a half-built filter. With the signals blocked, the one explicit show()
        // below does it once.
        m_filter->blockSignals(true);
        m_filter->clear();
        m_filter->addItem(kAll);
        m_filter->addItems(programs);
        // Qt::MatchFixedString compares without case unless told otherwise. A program that has no
        // reports, or an empty proposal, is not found and falls back to entry 0, all programs.
        const int at = m_filter->findText(current, Qt::MatchFixedString);
        m_filter->setCurrentIndex(at >= 0 ? at : 0);
        m_filter->blockSignals(false);
        show();
        return true;
    }

private:
    void show()
    {
        m_list->clear();
        // Index -1, a combo box without a selection, counts as all programs too.
        const bool all = m_filter->currentIndex() <= 0;
        for (const Row& row : m_rows) {
            if (!all && row.program.compare(m_filter->currentText(), Qt::CaseInsensitive) != 0)
                continue;
            auto* item = new QTreeWidgetItem(m_list, {row.program, QString::number(row.number), row.name, row.author,
                                                      row.date.toString(QStringLiteral("dd/MM/yyyy HH:mm"))});
            // run() and removeChosen() read the key from here rather than from the displayed text,
            // so the columns can be formatted differently without affecting them.
            item->setData(0, Qt::UserRole, row.program);
            item->setData(1, Qt::UserRole, row.number);
        }
        // Counts the items shown, not all the rows read.
        m_status->setText(QStringLiteral("%1 reportes").arg(m_list->topLevelItemCount()));
    }

    // Runs the current report in one of the TARVEL_REPORT_ modes. It does nothing without a
    // selected item or a runner, and for PDF it settles the target path before the engine is
    // called.
    void run(int mode)
    {
        QTreeWidgetItem* item = m_list->currentItem();
        if (!item || !m_runner || !m_runner->run)
            return;
        QString pdfPath;
        if (mode == TARVEL_REPORT_PDF) {
            // A report with a blank name gets the file name "reporte".
            const QString base = item->text(2).trimmed().isEmpty() ? QStringLiteral("reporte") : item->text(2).trimmed();
            QString safe = base;
            // Separators and control characters become underscores, so the name stays a single
            // path component: "Ventas 1/2" is proposed as "Ventas 1_2.pdf".
            for (QChar& c : safe)
                if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
                    c = u'_';
            // A folder named in the environment suppresses the file dialog. The offscreen platform
            // does so as well, since nobody could answer it there, and then uses the temporary
            // folder.
            const QString folder = qEnvironmentVariable("TARVEL_HWMANREPO_PDF_DIR");
            if (!folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
                pdfPath = QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(safe + QStringLiteral(".pdf"));
            else
                pdfPath = QFileDialog::getSaveFileName(this, kTitle, QDir::home().filePath(safe + QStringLiteral(".pdf")),
                                                       QStringLiteral("Documento PDF (*.pdf)"));
            // The user cancelled the file dialog.
            if (pdfPath.isEmpty())
                return;
        }
        // Held in a local because wide() lends its buffer to the runner for the whole call.
        const QString program = item->data(0, Qt::UserRole).toString();
        const int32_t r = m_runner->run(m_runner->context, wide(program), item->data(1, Qt::UserRole).toInt(), mode,
                                        pdfPath.isEmpty() ? nullptr : wide(pdfPath));
        // Zero is success. The lastError callback is optional, and without it the message carries
        // no reason.
        if (r != 0) {
            const QString why = m_runner->lastError ? QString::fromUtf16(m_runner->lastError(m_runner->context)) : QString();
            QMessageBox::critical(this, kTitle, QStringLiteral("No fue posible ejecutar el reporte: ") + why);
            return;
        }
        m_status->setText(mode == TARVEL_REPORT_PDF ? QStringLiteral("Reporte escrito en ") + pdfPath
                                                    : QStringLiteral("Reporte ejecutado."));
    }

    void removeChosen()
    {
        QTreeWidgetItem* item = m_list->currentItem();
        if (!item)
            return;
        const QString program = item->data(0, Qt::UserRole).toString();
        const int number = item->data(1, Qt::UserRole).toInt();
        // The name and the program go into one arg() call, so a "%3" inside a report name is not
        // taken for a placeholder.
        if (QMessageBox::question(this, kTitle,
                                  QStringLiteral("¿Desea eliminar el reporte %1 \"%2\" del programa %3?")
                                      .arg(number)
                                      .arg(item->text(2), program))
            != QMessageBox::Yes)
            return;
        // The program is compared without case, as in the filter. The statement brings all its
        // reports, and the one to delete is then found by number.
        CompanionStatement s(m_data, QStringLiteral("DtsPDRepo"),
                             QStringLiteral("SELECT * FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FOR_DREP) ORDER BY RMT_DREP"));
        bool done = s.prepared() && s.bind(QStringLiteral("FOR_DREP"), program) && s.open();
        if (done) {
            const int f = s.fieldIndex(QStringLiteral("RMT_DREP"));
            // Stays -1 when the number is no longer in the table, and then nothing is deleted. If
            // the number occurs more than once, the last such row is taken.
            int row = -1;
            for (int r = 0; r < s.rowCount(); ++r)
                if (s.value(r, f).toInt() == number)
                    row = r;
            // The order counts: deleteRow() marks a row of the open result, and only an
            // applyUpdates() that returns 0 makes the deletion a success.
            done = row >= 0 && s.deleteRow(row) && s.applyUpdates() == 0;
        }
        if (!done) {
            QMessageBox::critical(this, kTitle, QStringLiteral("No fue posible eliminar el reporte: ") + s.errorText());
            return;
        }
        QString error;
        // Reading again keeps the chosen program. If its last report was just deleted, the filter
        // falls back to all programs.
        load(&error);
    }

    // Borrowed, like the runner: the window never frees either, and both must stay valid until it
    // closes.
    const TarvelCompanionData* m_data;
    const TarvelReportRunner* m_runner;
    QComboBox* m_filter = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    // All reports as last read, whatever the filter shows.
    QList<Row> m_rows;
    QString m_proposed;
};

} // namespace

// Shows the manager modally and returns once it is closed: 0 after a normal session, 1 when the
// data table or the QApplication is missing, 3 when the reports cannot be read or an exception was
// caught.
TARVEL_COMPANION_EXPORT int32_t MostrarPantalla(void* appWindow, const TarvelCompanionData* data, const char16_t* program,
                                                const TarvelReportRunner* runner)
{
    // A plain QCoreApplication is not enough, because widgets need a QApplication.
    if (!CompanionStatement::usable(data) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 1;
    // Exceptions end here, because the caller is on the other side of a C interface. They are
    // written to the standard error stream and reported as 3.
    try {
        // The pointer is read back as a QObject, so that is what the caller must pass. An object
        // that is not a widget leaves the window without a parent.
        QWidget* parent = appWindow ? qobject_cast<QWidget*>(static_cast<QObject*>(appWindow)) : nullptr;
        // A runner built against a shorter structure is not called.
        if (runner && runner->size < sizeof(TarvelReportRunner))
            runner = nullptr;
        ManagerWindow window(parent, data, program ? QString::fromUtf16(program) : QString(), runner);
        QString error;
        if (!window.load(&error)) {
            std::fprintf(stderr, "HwManRepo: %s\n", error.toLocal8Bit().constData());
            QMessageBox::critical(parent, kTitle, QStringLiteral("No fue posible leer los reportes: ") + error);
            return 3;
        }
        window.exec();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HwManRepo: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "HwManRepo: unknown error\n");
    }
    return 3;
}
