/*
 * Runs the modal picker of the political division. seleccionar builds the window, hands it a
 * server and starting codes, loads the countries, opens the path to those codes and returns what
 * done stored. DivisionTreeModel holds the nodes, while the window keeps the focused node as its
 * one notion of selection: search and path opening move it, and accepting reads it. A text search
 * asks the model for hits, opens the path to each and then walks the tree by name, leaving the
 * upper-cased text in m_searchText for the next-match button.
 */
#include "components/TFrmPolitica.h"

#include "components/DivisionTreeModel.h"
#include "platform/core/DialogService.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kSearchHint = QStringLiteral("Buscar pais, departamento o municipio");
const QString kNextHint = QStringLiteral("Buscar siguiente coincidencia");

} // namespace

TFrmPolitica::TFrmPolitica(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPolitica"));
    setWindowTitle(QStringLiteral("TarveL HCM División Política"));
    resize(420, 480);

    m_model = new DivisionTreeModel(this);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EdtBuscar"));
    m_search->setPlaceholderText(kSearchHint);
    m_searchButton = new QPushButton(QStringLiteral("&Buscar"), this);
    m_searchButton->setObjectName(QStringLiteral("BtnBuscar"));
    m_searchButton->setToolTip(kSearchHint);
    // QDialog makes its push buttons auto-default, and a focused one would then take Enter from
    // the accept button. Turning this off here and on the other two keeps accept as the default.
    m_searchButton->setAutoDefault(false);
    m_next = new QPushButton(QStringLiteral("&Siguiente"), this);
    m_next->setObjectName(QStringLiteral("BtnSiguiente"));
    m_next->setToolTip(kNextHint);
    m_next->setAutoDefault(false);
    m_next->setEnabled(false);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("TrVwDivision"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_model);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_accept = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_accept->setObjectName(QStringLiteral("BitBtnAceptar"));
    m_accept->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtnCancelar"));
    m_cancel->setAutoDefault(false);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchButton);
    searchRow->addWidget(m_next);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    // Searching and opening nodes reach the server, whose errors are thrown, and Qt does not
    // support exceptions leaving a slot; hence the handlers run through UiErrors.
    connect(m_searchButton, &QPushButton::clicked, this, [this] { UiErrors::guard([this] { buscar(); }); });
    m_search->installEventFilter(this);
    UiErrors::connect(m_next, &QPushButton::clicked, this, [this] { buscarSiguiente(); });
    connect(m_tree, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& node) { UiErrors::guard([&] { nodeDoubleClicked(node); }); });
    UiErrors::connect(m_accept, &QPushButton::clicked, this, [this] { accept(); });
    UiErrors::connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

TFrmPolitica::~TFrmPolitica() = default;

// The server and codes have to be set before cargar, which uses both. The result is read from the
// closed window, so it is whatever done stored there.
DivisionCodes TFrmPolitica::seleccionar(QWidget* owner, DataProviderPtr server, const DivisionCodes& codes)
{
    TFrmPolitica frm(owner);
    frm.setRemoteServer(std::move(server));
    frm.setCodigos(codes);
    frm.cargar();
    ModalRunner::run(&frm);
    return frm.resultado();
}

void TFrmPolitica::setRemoteServer(DataProviderPtr server) { m_model->setProvider(std::move(server)); }

void TFrmPolitica::cargar()
{
    m_model->loadCountries();
    abrirRuta(m_codigos);
}

QModelIndex TFrmPolitica::focusedNode() const { return m_tree->currentIndex(); }

// Parents are expanded from the nearest one up to the root before the node is made current. For a
// municipality that opens its department, then its country.
void TFrmPolitica::focusNode(const QModelIndex& node)
{
    // The node becomes visible: every node above it is opened.
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
        m_tree->expand(p);
    m_tree->setCurrentIndex(node);
    m_tree->scrollTo(node);
}

void TFrmPolitica::ensureLoaded(const QModelIndex& node)
{
    if (!m_model->childrenLoaded(node))
        m_model->loadChildren(node);
}

// Walks at most four levels down from the invalid root index. Each node's children are read before
// the next pass looks among them, so the order focus, load, descend matters. With codes 1, 11, 1,
// 0 it focuses the country, the department and the municipality, then stops at the 0. A code that
// is not found ends the walk too and leaves the last node found focused.
void TFrmPolitica::abrirRuta(const DivisionCodes& codes)
{
    QModelIndex node;
    for (int level = 0; level < 4; ++level) {
        const qint16 code = codes.at(level);
        if (code < 1)
            return;
        node = m_model->childByCode(node, code);
        if (!node.isValid())
            return;
        focusNode(node);
        ensureLoaded(node);
    }
}

bool TFrmPolitica::acceptable(const QModelIndex& node) const
{
    if (!node.isValid())
        return false;
    const DivisionLevel level = m_model->level(node);
    return level == DivisionLevel::Municipio || level == DivisionLevel::Localidad;
}

void TFrmPolitica::nodeDoubleClicked(const QModelIndex& node)
{
    if (!node.isValid())
        return;
    const DivisionLevel level = m_model->level(node);
    if (level == DivisionLevel::Localidad) {
        accept();
        return;
    }
    // The children are read first because hasLocalities decides whether a municipality is itself
    // the final choice. Countries and departments stop after loading.
    m_model->loadChildren(node);
    if (level == DivisionLevel::Municipio && m_model->hasLocalities(node) == false)
        accept();
}

// The default button and the double click both come here, so a country or department cannot close
// the window as accepted; the message leaves it open.
void TFrmPolitica::accept()
{
    if (!acceptable(focusedNode())) {
        message(QStringLiteral("Debe seleccionar un Municipio o Localidad Válidos."));
        return;
    }
    QDialog::accept();
}

// QDialog's accept and reject both end in done, which makes this the one place where the result is
// set. It is taken before the base call closes the window, and a rejected dialog gets default
// codes whatever node is focused.
void TFrmPolitica::done(int result)
{
    const QModelIndex node = focusedNode();
    m_resultado = result == QDialog::Accepted && acceptable(node) ? m_model->codes(node) : DivisionCodes{};
    QDialog::done(result);
}

// includeStart separates a new search, which may match the very first node, from a continued one,
// which must step past the focused node or it would find the same match again. The caller passes
// text already upper-cased, since just the node name is converted here. An invalid index means no
// match.
QModelIndex TFrmPolitica::findMatch(const QString& upperText, QModelIndex start, bool includeStart) const
{
    QModelIndex node = includeStart ? start : m_model->nextInTreeOrder(start);
    for (; node.isValid(); node = m_model->nextInTreeOrder(node))
        if (m_model->name(node).toUpper().contains(upperText))
            return node;
    return {};
}

void TFrmPolitica::buscar()
{
    const QString text = m_search->text().trimmed();
    if (text.isEmpty())
        return;
    // A search that finds nothing leaves nothing to continue.
    m_searchText.clear();
    m_next->setEnabled(false);
    const QVector<DivisionCodes> found = m_model->search(text);
    if (found.isEmpty()) {
        message(QStringLiteral("No se han encontrado coincidencias."));
        return;
    }
    // Opening each hit's path loads its nodes, so that the walk in findMatch can reach them. This
    // moves the focus from hit to hit; focusNode below then puts it on the first match in tree
    // order.
    for (const DivisionCodes& codes : found)
        abrirRuta(codes);
    const QString upper = text.toUpper();
    const QModelIndex first = findMatch(upper, m_model->index(0, 0), true);
    if (!first.isValid()) {
        message(QStringLiteral("No se han encontrado coincidencias."));
        return;
    }
    m_searchText = upper;
    focusNode(first);
    m_next->setEnabled(true);
}

// Continues from the focused node, not from the last match, so clicking elsewhere in the tree
// moves the starting point. It does not wrap around: after the last match the focus stays where it
// was.
void TFrmPolitica::buscarSiguiente()
{
    if (m_searchText.isEmpty())
        return;
    const QModelIndex current = focusedNode();
    const QModelIndex next = findMatch(m_searchText, current, false);
    if (!next.isValid()) {
        message(QStringLiteral("No se han encontrado más coincidencias."));
        if (current.isValid())
            focusNode(current);
        return;
    }
    focusNode(next);
}

bool TFrmPolitica::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the search box searches; it does not reach the default button.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            UiErrors::guard([this] { buscar(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPolitica::message(const QString& text) const
{
    DialogService::instance().messageBox(QApplication::applicationDisplayName(), text, MsgIcon::Information,
                                         MsgButtons::Ok);
}
