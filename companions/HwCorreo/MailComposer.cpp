/*
 * Builds the composer dialog, sends what it holds and shows the outcome. send() copies the
 * controls into a Choice, lets ComposerRows::plan() make the messages and passes them one after
 * another to a single SmtpClient, adding one Outcome to m_report for each. showReport() then lists
 * those outcomes together with the rows that the plan left out. Everything runs on the GUI thread,
 * so the progress window responds only while events are processed between and during the sends.
 */
#include "companions/HwCorreo/MailComposer.h"

#include "mail/SmtpClient.h"
#include "mail/SmtpSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Hands the same pointer back, so that a widget can be created, named and stored in one
// expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

MailComposer::MailComposer(ComposerRows rows, ComposerSender sender, QWidget* parent)
    : QDialog(parent), m_rows(std::move(rows)), m_sender(std::move(sender))
{
    setObjectName(QStringLiteral("FrmCorreo"));
    setWindowTitle(QStringLiteral("Correo Electrónico"));
    auto* layout = new QVBoxLayout(this);

    auto* from = named(new QLabel(this), "LblRemitente");
    // The address stands between angle brackets, which automatic text detection could take for a
    // markup tag.
    from->setTextFormat(Qt::PlainText);
    // Both values go into one arg() call, so a %2 inside the sender's name is not replaced.
    from->setText(QStringLiteral("De: %1 <%2>").arg(m_sender.name, m_sender.address));
    layout->addWidget(from);

    auto* recipients = new QGroupBox(QStringLiteral("Destinatarios"), this);
    auto* rl = new QFormLayout(recipients);
    m_byColumn = named(new QRadioButton(QStringLiteral("Columna de correo:"), recipients), "RbColumna");
    m_column = named(new QComboBox(recipients), "CmbColumna");
    // Items are added in field order, so the combo box index is also the field index that send()
    // passes on.
    m_column->addItems(m_rows.fields);
    m_byTyped = named(new QRadioButton(QStringLiteral("Direcciones:"), recipients), "RbDirecciones");
    m_typed = named(new QLineEdit(recipients), "EdtDirecciones");
    m_typed->setPlaceholderText(QStringLiteral("nombre@dominio, otro@dominio"));
    rl->addRow(m_byColumn, m_column);
    rl->addRow(m_byTyped, m_typed);
    auto* who = new QButtonGroup(this);
    who->addButton(m_byColumn);
    who->addButton(m_byTyped);
    // A guessed column is only the starting choice; without one the dialog starts with typed
    // addresses.
    const int guessed = m_rows.guessMailField();
    if (guessed >= 0) {
        m_column->setCurrentIndex(guessed);
        m_byColumn->setChecked(true);
    } else {
        m_byTyped->setChecked(true);
    }
    layout->addWidget(recipients);

    auto* mode = new QGroupBox(QStringLiteral("Envío"), this);
    auto* ml = new QHBoxLayout(mode);
    m_perRow = named(new QRadioButton(QStringLiteral("Un correo por registro"), mode), "RbPorRegistro");
    m_toAll = named(new QRadioButton(QStringLiteral("Un correo para todos"), mode), "RbTodos");
    m_perRow->setChecked(true);
    ml->addWidget(m_perRow);
    ml->addWidget(m_toAll);
    ml->addStretch();
    layout->addWidget(mode);

    auto* form = new QFormLayout;
    m_subject = named(new QLineEdit(this), "EdtAsunto");
    form->addRow(QStringLiteral("Asunto:"), m_subject);
    layout->addLayout(form);

    auto* bodyRow = new QHBoxLayout;
    m_body = named(new QPlainTextEdit(this), "MemMensaje");
    m_body->setPlaceholderText(QStringLiteral("Texto del mensaje; {CAMPO} toma el valor de cada registro"));
    m_fields = named(new QListWidget(this), "LstCampos");
    m_fields->setToolTip(QStringLiteral("Doble clic o Intro: insertar el campo en el mensaje"));
    // The braces are part of the item's text; the activation handler strips them again.
    for (const QString& f : std::as_const(m_rows.fields))
        m_fields->addItem(QStringLiteral("{%1}").arg(f));
    m_fields->setMaximumWidth(200);
    bodyRow->addWidget(m_body, 1);
    bodyRow->addWidget(m_fields);
    layout->addLayout(bodyRow, 1);

    m_attach = named(new QCheckBox(QStringLiteral("Adjuntar los registros (CSV)"), this), "ChkAdjuntar");
    layout->addWidget(m_attach);

    auto* bottom = new QHBoxLayout;
    auto* count = named(new QLabel(QStringLiteral("%1 registros").arg(m_rows.rows.size()), this), "LblRegistros");
    bottom->addWidget(count);
    bottom->addStretch();
    m_send = named(new QPushButton(QStringLiteral("&Enviar"), this), "BtnEnviar");
    auto* close = named(new QPushButton(QStringLiteral("&Cerrar"), this), "BtnCerrar");
    // Enter in a field never sends: mail goes out only from the button.
    m_send->setAutoDefault(false);
    close->setAutoDefault(false);
    bottom->addWidget(m_send);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(m_fields, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Drops the first and last character: {EMAIL} has 7, so mid(1, 5) gives EMAIL.
        insertPlaceholder(item->text().mid(1, item->text().size() - 2));
    });
    connect(m_send, &QPushButton::clicked, this, &MailComposer::send);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The two recipient buttons exclude each other, so watching one of them catches changes in
    // both directions.
    connect(m_byColumn, &QRadioButton::toggled, this, &MailComposer::updateControls);
    connect(m_subject, &QLineEdit::textChanged, this, &MailComposer::updateControls);
    // The signals are connected after the initial choices were set, so the enabled states have to
    // be worked out once by hand.
    updateControls();
    resize(720, 520);
}

// The password is kept for the window's lifetime, since send() can run more than once; its
// characters are overwritten before the member is released.
MailComposer::~MailComposer()
{
    m_sender.password.fill(u'\0');
}

// The field goes in at the body's cursor, and the focus returns there so that typing can go on.
void MailComposer::insertPlaceholder(const QString& field)
{
    m_body->insertPlainText(QStringLiteral("{%1}").arg(field));
    m_body->setFocus();
}

// Only the input of the chosen recipient kind is enabled. Sending needs a sender address and at
// least one row, even when the addresses are typed.
void MailComposer::updateControls()
{
    m_column->setEnabled(m_byColumn->isChecked());
    m_typed->setEnabled(!m_byColumn->isChecked());
    m_send->setEnabled(!m_sender.address.isEmpty() && !m_rows.rows.isEmpty());
}

// Works through the plan in order and blocks until the report window is closed. A failed message
// does not stop the ones after it.
void MailComposer::send()
{
    ComposerRows::Choice c;
    // -1 tells plan() to use the typed addresses instead of a column.
    c.mailField = m_byColumn->isChecked() ? m_column->currentIndex() : -1;
    c.typed = m_typed->text();
    c.perRow = m_perRow->isChecked();
    c.subject = m_subject->text();
    c.body = m_body->toPlainText();
    c.attachCsv = m_attach->isChecked();
    c.fromAddress = m_sender.address;
    c.fromName = m_sender.name;
    const ComposerRows::Plan plan = m_rows.plan(c);
    // Cleared before the early return, so report() does not keep the results of a previous sending
    // when this one has no messages.
    m_report.clear();
    if (plan.messages.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             plan.problems.isEmpty() ? QStringLiteral("No hay correos para enviar") : plan.problems.join(u'\n'));
        return;
    }

    // The settings as they are now, for the whole sending.
    SmtpClient client(SmtpSettings::readFile(SmtpSettings::suiteFile()));
    QProgressDialog progress(QStringLiteral("Enviando correos..."), QStringLiteral("&Detener"), 0, int(plan.messages.size()), this);
    progress.setObjectName(QStringLiteral("FrmProgresoCorreo"));
    progress.setWindowTitle(windowTitle());
    // Blocks the composer while events are processed below, so a second click on the send button
    // cannot start send() again inside this one.
    progress.setWindowModality(Qt::WindowModal);
    // Without this the window would wait to see whether the work takes long before it appears.
    progress.setMinimumDuration(0);
    progress.setValue(0);
    QElapsedTimer painted;
    painted.start();
    client.setProgress([&](qint64, qint64) {
        // Events are processed at most about every 50 ms, often enough to notice a click on the
        // stop button without slowing the transfer at each call.
        if (painted.elapsed() > 50) {
            QCoreApplication::processEvents();
            painted.restart();
        }
        // Turns false once the user has pressed the stop button.
        return !progress.wasCanceled();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < plan.messages.size(); ++i) {
        const MailMessage& m = plan.messages[i];
        // Filled in as not sent before anything is tried, so a stopped message can be reported
        // with its recipients and subject too.
        Outcome o{plan.rowOf[i], m.to, m.subject, false, QString()};
        // The loop goes on after a stop so that each remaining message gets its line: with 5
        // messages and a stop during the third, 4 and 5 are recorded as not sent.
        if (progress.wasCanceled()) {
            o.detail = QStringLiteral("No enviado: el envío fue detenido");
            m_report << o;
            continue;
        }
        // The addresses are inserted last, so a percent mark in them is not taken for a place to
        // fill.
        progress.setLabelText(QStringLiteral("Enviando correo %1 de %2 a %3").arg(i + 1).arg(plan.messages.size()).arg(m.to.join(QStringLiteral(", "))));
        // Lets the new label be painted before the send starts.
        QCoreApplication::processEvents();
        const SmtpResult r = client.send(m, m_sender.address, m_sender.password);
        o.sent = r.ok();
        o.detail = r.ok() ? QStringLiteral("Enviado") : r.kindName() + QStringLiteral(": ") + r.error;
        m_report << o;
        progress.setValue(i + 1);
    }
    // Pairs with the override above; left out, the wait cursor would stay over the report and the
    // whole application.
    QApplication::restoreOverrideCursor();
    progress.close();
    showReport(plan.problems);
}

void MailComposer::showReport(const QStringList& problems)
{
    int sent = 0;
    for (const Outcome& o : std::as_const(m_report))
        sent += o.sent ? 1 : 0;
    // Counts messages that failed or were stopped plus rows that never became a message. With 10
    // rows, 2 of them without address, and 5 of the 8 messages sent, this is 8 - 5 + 2 = 5.
    const int failed = int(m_report.size()) - sent + int(problems.size());

    QDialog box(this);
    box.setObjectName(QStringLiteral("FrmReporteCorreo"));
    box.setWindowTitle(QStringLiteral("Resultado del envío"));
    auto* layout = new QVBoxLayout(&box);
    auto* totals = new QLabel(QStringLiteral("Enviados: %1    Fallidos: %2").arg(sent).arg(failed), &box);
    totals->setObjectName(QStringLiteral("LblTotales"));
    layout->addWidget(totals);
    // One line per outcome and one per problem; the loops below share the line counter and must
    // fill exactly this many.
    auto* table = new QTableWidget(int(m_report.size() + problems.size()), 4, &box);
    table->setObjectName(QStringLiteral("TblResultado"));
    table->setHorizontalHeaderLabels({QStringLiteral("Registro"), QStringLiteral("Destinatarios"), QStringLiteral("Asunto"),
                                      QStringLiteral("Resultado")});
    // Keeps the cells from being edited, including the items whose editable flag is left on below.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // The record and result columns are the program's words, which the user's language
    // translates; recipients and subjects are what the user typed and stay editable items.
    const auto said = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    int line = 0;
    for (const Outcome& o : std::as_const(m_report)) {
        // Rows count from 0 inside and from 1 for the user, as in the plan's problem texts.
        table->setItem(line, 0, said(o.row < 0 ? QStringLiteral("Todos") : QString::number(o.row + 1)));
        table->setItem(line, 1, new QTableWidgetItem(o.to.join(QStringLiteral(", "))));
        table->setItem(line, 2, new QTableWidgetItem(o.subject));
        QTableWidgetItem* result = said(o.detail);
        // Lines do not wrap, so a long server error can be read in full here.
        result->setToolTip(o.detail);
        table->setItem(line, 3, result);
        ++line;
    }
    for (const QString& p : problems) {
        // The problem text names its record itself, so the first column stays blank.
        table->setItem(line, 0, said(QString()));
        table->setItem(line, 3, said(p));
        ++line;
    }
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnAceptar"));
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.resize(820, 360);
    // The dialog lives on the stack and owns its widgets, which go away with it on return.
    box.exec();
}
