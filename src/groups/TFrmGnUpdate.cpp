/*
 * Lets the user type new values for a list of fields and hands them back as a changes text or as
 * an UPDATE with its values. Both public entry points go through showGrid(), which lends the
 * caller's list to the dialog, fills the grid and runs it modally. siClick() checks the typed
 * values and only then writes them to that list and keeps the changes text, which the entry points
 * read after the dialog closes. Cancelling leaves the caller's list as it was.
 */
#include "groups/TFrmGnUpdate.h"

#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These are the grid's column indexes, so their order must match the header labels and the widths
// set in the constructor.
enum Column { Descripcion, Campo, Tipo, Valor };

} // namespace

TFrmGnUpdate::TFrmGnUpdate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGnUpdate"));
    setWindowTitle(captionFor(Clock::today().year()));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(602, 220);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    m_edtCampos = new QLineEdit(this);
    m_edtCampos->setObjectName(QStringLiteral("EdtCampos"));
    layout->addWidget(m_edtCampos);
    connect(m_edtCampos, &QLineEdit::textChanged, this, &TFrmGnUpdate::searchChanged);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("StrngGrdUpdate"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("CAMPO"), QStringLiteral("TIPO"), QStringLiteral("VALOR")});
    const int widths[] = {226, 127, 42, 178};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Not on a change of the current cell: the search box moves it while the user types there.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    m_prompt = new QLabel(QStringLiteral("Desea Continuar con La Actualización en  Grupo"), this);
    m_prompt->setObjectName(QStringLiteral("LblPregunta"));
    bottom->addWidget(m_prompt, 1);
    m_si = new QPushButton(QStringLiteral("Si"), this);
    m_si->setObjectName(QStringLiteral("BtnSi"));
    m_si->setFlat(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the search
    // box would then click one of them. Turning it off on both buttons means Enter neither
    // confirms nor cancels.
    m_si->setAutoDefault(false);
    m_no = new QPushButton(QStringLiteral("No"), this);
    m_no->setObjectName(QStringLiteral("BtnNo"));
    m_no->setFlat(true);
    m_no->setAutoDefault(false);
    bottom->addWidget(m_si);
    bottom->addWidget(m_no);
    layout->addLayout(bottom);

    connect(m_si, &QPushButton::clicked, this, &TFrmGnUpdate::siClick);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
}

// The year is padded with zeros to four digits: 987 would show as 0987.
QString TFrmGnUpdate::captionFor(int year)
{
    return QStringLiteral("Tarvel %1 - Actualización en Grupo.").arg(year, 4, 10, QLatin1Char('0'));
}

// Row r shows campos[r], and siClick() reads the values back by that same index, so the rows must
// keep the order of the list. Every cell gets an item, which lets the search and the read-back use
// item() without a null check. The grid owns the items.
void TFrmGnUpdate::fill(const QList<TArregloCampos>& campos)
{
    m_grid->setRowCount(int(campos.size()));
    for (int r = 0; r < campos.size(); ++r) {
        const TArregloCampos& c = campos[r];
        auto* d = new QTableWidgetItem(c.descripcion);
        d->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(r, Descripcion, d);
        // The field and its type are shown only: they cannot be selected.
        for (const auto& [col, text] : {std::pair{int(Campo), c.campo}, std::pair{int(Tipo), c.tipo}}) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled);
            m_grid->setItem(r, col, item);
        }
        auto* v = new QTableWidgetItem(c.valor);
        v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        m_grid->setItem(r, Valor, v);
    }
    if (!campos.isEmpty())
        m_grid->setCurrentCell(0, Valor);
}

// Goes to the first row whose description contains the text, in any case, and makes its value cell
// current. Only the current cell moves, so the keyboard focus stays in the search box. Without a
// match, or with the box emptied, the current cell stays where it is.
void TFrmGnUpdate::searchChanged(const QString& text)
{
    if (text.isEmpty())
        return;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->item(r, Descripcion)->text().contains(text, Qt::CaseInsensitive)) {
            m_grid->setCurrentCell(r, Valor);
            m_grid->scrollToItem(m_grid->item(r, Valor), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

// Closes the dialog only when there is at least one change and every value converts; otherwise it
// shows a message and leaves the dialog open with the typed text still in the grid. Outside
// showGrid() there is no list to write to, and the click does nothing.
void TFrmGnUpdate::siClick()
{
    if (!m_campos)
        return;
    // A value being typed counts too.
    for (QWidget* editor : m_grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            QMetaObject::invokeMethod(m_grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    // Work goes on in a copy, so a value refused further down leaves the caller's list untouched.
    QList<TArregloCampos> typed = *m_campos;
    for (int r = 0; r < typed.size() && r < m_grid->rowCount(); ++r)
        typed[r].valor = m_grid->item(r, Valor)->text();
    const QString changes = groups::changesText(typed);
    if (changes.isEmpty()) {
        DialogService::instance().messageBox(windowTitle(), QStringLiteral("No Existen Modificaciones Para Actualizar!!!"),
                                             MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    for (int r = 0; r < typed.size(); ++r) {
        if (typed[r].valor.trimmed().isEmpty())
            continue;
        try {
            // Called only for its exception: the converted value is dropped here, and the text is
            // what goes back to the caller.
            groups::typedValue(typed[r], m_upperCase);
        } catch (const EConvertError& e) {
            DialogService::instance().messageBox(windowTitle(), e.message(), MsgIcon::Warning, MsgButtons::Ok);
            m_grid->setCurrentCell(r, Valor);
            return;
        }
    }
    *m_campos = typed;
    // Stored before done(), because the entry points read it as soon as the modal run returns.
    m_fcAmposBloqueo = changes;
    done(QDialog::Accepted);
}

// The dialog keeps a pointer to the caller's list, not a copy, so the list must outlive the modal
// run. The pointer is cleared afterwards, since the dialog object may live longer than the list.
bool TFrmGnUpdate::showGrid(QList<TArregloCampos>& campos, bool upperCase)
{
    m_campos = &campos;
    m_upperCase = upperCase;
    fill(campos);
    // Centres the dialog on the part of the primary screen free of task bars: an area of 1920 x
    // 1040 at the origin puts this 602 x 220 dialog at 659, 410.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const int result = ModalRunner::run(this);
    m_campos = nullptr;
    return result == QDialog::Accepted;
}

bool TFrmGnUpdate::FboGn_EstructurarCambios(QList<TArregloCampos>& pArCamposUpdate, QString& pArCamposCambio, bool pBoUpperCase)
{
    if (!showGrid(pArCamposUpdate, pBoUpperCase))
        return false;
    pArCamposCambio = m_fcAmposBloqueo;
    return true;
}

// The statement is built from the list after siClick() has written the typed values into it, so
// showGrid() must come first. False does not always mean cancelled: if the confirmed values give
// no UPDATE, the list and pArCamposBloqueo are already changed, while pSQL and pValores keep what
// they held.
bool TFrmGnUpdate::FboGn_EstructurarUpdate(QList<TArregloCampos>& pArCamposUpdate, QString& pArCamposBloqueo, bool pBoUpperCase,
                                           const QString& PStUsuario, QString& pSQL, const TDataSet* pQuery, QVariantList& pValores)
{
    Q_UNUSED(PStUsuario);
    if (!showGrid(pArCamposUpdate, pBoUpperCase))
        return false;
    pArCamposBloqueo = m_fcAmposBloqueo;
    const groups::GroupUpdate u = groups::buildGroupUpdate(pArCamposUpdate, groups::statementText(pQuery), pBoUpperCase);
    if (u.sql.isEmpty())
        return false;
    pSQL = u.sql;
    pValores = u.values;
    return true;
}
