/*
 * Builds the login form and runs each attempt through the Verify callback it was given. The
 * widgets are turned into a LoginSettings by settings(), so the values checked are read in the
 * same way as those the caller takes after the dialog has closed. An attempt in tryLogin() passes
 * missingInput() first, then the callback; the answer is kept in m_outcome and either accepts the
 * dialog or is shown in m_message. The callback runs in the user-interface thread and blocks it
 * until it returns.
 */
#include "menu/host/TLoginDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginDialog::TLoginDialog(const LoginSettings& initial, Verify verify, QWidget* parent)
    : QDialog(parent), m_verify(std::move(verify))
{
    setObjectName(QStringLiteral("DlgLogin"));
    setWindowTitle(QStringLiteral("TARVEL HCM - Ingreso"));

    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("CmbServidor"));
    m_protocol->addItem(QStringLiteral("Base de datos local (LOCAL)"), QStringLiteral("LOCAL"));
    m_protocol->addItem(QStringLiteral("Servidor de aplicaciones (HTTP)"), QStringLiteral("HTTP"));
    m_protocol->addItem(QStringLiteral("Servidor de aplicaciones (HTTPS)"), QStringLiteral("HTTPS"));
    // The match is made on the item data, not on the caption: " http " finds HTTP, while an
    // unknown or empty protocol gives -1 and falls back to the first item, LOCAL.
    const int index = m_protocol->findData(initial.protocol.trimmed().toUpper());
    m_protocol->setCurrentIndex(index >= 0 ? index : 0);

    m_address = new QLineEdit(initial.address, this);
    m_address->setObjectName(QStringLiteral("EdtDireccion"));
    m_address->setPlaceholderText(QStringLiteral("servidor:8211"));
    m_user = new QLineEdit(initial.user, this);
    m_user->setObjectName(QStringLiteral("EdtUsuario"));
    m_user->setMaxLength(8);
    m_password = new QLineEdit(initial.password, this);
    m_password->setObjectName(QStringLiteral("EdtClave"));
    m_password->setEchoMode(QLineEdit::Password);
    m_company = new QLineEdit(initial.company, this);
    m_company->setObjectName(QStringLiteral("EdtEmpresa"));
    // The validator limits what is typed, but not an initial value set from code, and it lets the
    // field be empty; missingInput() therefore tests the range again.
    m_company->setValidator(new QIntValidator(0, 32767, m_company));

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("LblMensaje"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_message->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Servidor"), m_protocol);
    form->addRow(QStringLiteral("Dirección"), m_address);
    form->addRow(QStringLiteral("Usuario"), m_user);
    form->addRow(QStringLiteral("Clave"), m_password);
    form->addRow(QStringLiteral("Empresa"), m_company);

    auto* buttons = new QDialogButtonBox(this);
    m_login = buttons->addButton(QStringLiteral("Ingresar"), QDialogButtonBox::AcceptRole);
    m_login->setObjectName(QStringLiteral("BtnIngresar"));
    m_login->setDefault(true);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { tryLogin(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_protocol, &QComboBox::currentIndexChanged, this, [this] { protocolChanged(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    // Called once by hand: the signal was connected after the index was set, so the initial choice
    // has not yet enabled or disabled the address.
    protocolChanged();
    if (!m_user->text().isEmpty() && m_password->text().isEmpty())
        m_password->setFocus();
}

void TLoginDialog::protocolChanged()
{
    m_address->setEnabled(m_protocol->currentData().toString() != QLatin1String("LOCAL"));
}

// Blanks around the fields are dropped and the user is put in capitals, but the password is taken
// exactly as typed.
LoginSettings TLoginDialog::settings() const
{
    LoginSettings s;
    s.protocol = m_protocol->currentData().toString();
    s.address = m_address->text().trimmed();
    s.user = m_user->text().trimmed().toUpper();
    s.password = m_password->text();
    s.company = m_company->text().trimmed();
    return s;
}

QString TLoginDialog::message() const
{
    // isHidden() looks at the label's own state, so the text is also found when tryLogin() ran
    // without the dialog being on screen.
    return m_message->isHidden() ? QString() : m_message->text();
}

bool TLoginDialog::tryLogin()
{
    m_message->hide();
    m_message->clear();
    const LoginSettings s = settings();
    QString problem = TLoginVerifier::missingInput(s);
    if (problem.isEmpty()) {
        m_login->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_outcome = m_verify(s);
        QApplication::restoreOverrideCursor();
        m_login->setEnabled(true);
        if (m_outcome.accepted) {
            accept();
            return true;
        }
        problem = m_outcome.message;
    } else {
        // Nothing was sent, so the outcome of an earlier attempt must not stay readable through
        // outcome().
        m_outcome = LoginOutcome();
    }
    m_message->setText(problem);
    m_message->show();
    // With the old password selected, the next typing in the field replaces it.
    m_password->selectAll();
    return false;
}
