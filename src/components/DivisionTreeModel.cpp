/*
 * Keeps the tree of places as heap nodes whose addresses travel inside the model indexes, and
 * fills it one level per query. loadCountries starts the tree afresh; after that loadChildren,
 * called directly or through fetchMore when a view expands a node, appends the rows it reads. A
 * set of packed codes covering the whole tree keeps a place from being added twice. Navigation
 * sees only nodes already read, so a result of search is reached by walking down from its country
 * with childByCode, loading each level before looking in it.
 */
#include "components/DivisionTreeModel.h"

#include "platform/core/Exception.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/UiErrors.h"

namespace {

// This result has the name in column 1, while the GN_DIVIP queries for children carry it in column
// 4 after the four codes; the loaders read by position, so the column order must stay.
const QString kCountries = QStringLiteral("SELECT COD_PAIS, NOM_PAIS FROM GN_PAISE ORDER BY NOM_PAIS");

// Children of a node, by the level of the node; the codes the level fixes are parameters.
const QString kDepartments = QStringLiteral("SELECT COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO FROM GN_DIVIP "
                                            "WHERE COD_PAIS = :P_COD_PAIS AND COD_DPTO <> 0 AND COD_MPIO = 0 "
                                            "AND COD_LOCA = 0 ORDER BY NOM_MPIO");
const QString kMunicipalities = QStringLiteral("SELECT COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO FROM GN_DIVIP "
                                               "WHERE COD_PAIS = :P_COD_PAIS AND COD_DPTO = :P_COD_DPTO "
                                               "AND COD_MPIO <> 0 AND COD_LOCA = 0 ORDER BY NOM_MPIO");
const QString kLocalities = QStringLiteral("SELECT COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO FROM GN_DIVIP "
                                           "WHERE COD_PAIS = :P_COD_PAIS AND COD_DPTO = :P_COD_DPTO "
                                           "AND COD_MPIO = :P_COD_MPIO AND COD_LOCA <> 0 ORDER BY NOM_MPIO");
// The four codes come first, in the same order as in the queries for children, so rowCodes reads
// both kinds of result. The inner join leaves out divisions whose country is not in GN_PAISE.
const QString kSearch = QStringLiteral("SELECT D.COD_PAIS, D.COD_DPTO, D.COD_MPIO, D.COD_LOCA, D.NOM_MPIO, P.NOM_PAIS "
                                       "FROM GN_DIVIP D INNER JOIN GN_PAISE P ON P.COD_PAIS = D.COD_PAIS "
                                       "WHERE UPPER(D.NOM_MPIO) LIKE :P_NOM_MPIO "
                                       "ORDER BY D.COD_PAIS, D.COD_DPTO, D.COD_MPIO, D.COD_LOCA");

ParamValue smallint(const char* name, qint16 v) { return ParamValue{QString::fromLatin1(name), FieldType::Smallint, int(v)}; }

// A null code reads as 0, the value that means the level does not apply.
qint16 code(const RowStore& rows, int row, int col)
{
    return rows.isNull(row, col) ? qint16(0) : qint16(rows.value(row, col).toInt());
}

DivisionCodes rowCodes(const RowStore& rows, int row)
{
    return DivisionCodes{code(rows, row, 0), code(rows, row, 1), code(rows, row, 2), code(rows, row, 3)};
}

} // namespace

// A node owns its children and points back to its parent without owning it. Because each child is
// held by a unique_ptr, growing the vector moves the pointers and not the nodes, so addresses
// stored in indexes stay good until loadCountries replaces the tree.
struct DivisionTreeModel::Node {
    int depth = 0; // 0 the invisible root, 1 country .. 4 locality
    DivisionCodes codes;
    QString name;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Set once a read has succeeded, even if it found nothing; this tells a childless node from
    // one not yet asked about.
    bool loaded = false;
    // Empty until the localities of a municipality are read; at other depths it stays empty.
    std::optional<bool> hasLocalities;

    DivisionLevel level() const
    {
        // Indexed by depth, so the invisible root needs an entry too and shares that of a country.
        // A department, at depth 2, gives Departamento.
        static constexpr DivisionLevel kLevels[] = {DivisionLevel::Pais, DivisionLevel::Pais, DivisionLevel::Departamento,
                                                    DivisionLevel::Municipio, DivisionLevel::Localidad};
        return kLevels[depth];
    }
    int row = 0; // children are only appended, so a node keeps its row
    // The code that tells this node from its siblings.
    qint16 ownCode() const { return depth >= 1 ? codes.at(depth - 1) : qint16(0); }
};

DivisionTreeModel::DivisionTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()), m_font(QStringLiteral("Arial"), 8)
{
    for (int i = 0; i < 4; ++i)
        m_images[i] = Glyphs::image(QStringLiteral("Division"), i);
}

DivisionTreeModel::~DivisionTreeModel() = default;

// Every read goes through here. Without a provider it throws before anything is asked, and callers
// of loadCountries, loadChildren and search receive the exception; only fetchMore catches it.
DataPacket DivisionTreeModel::query(const QString& sql, const ParamValues& params) const
{
    if (!m_provider)
        throw EDatabaseError(QStringLiteral("No se ha asociado un servidor DCOM válido"));
    DataRequest request;
    request.provider = providerName();
    request.commandText = sql;
    request.params = params;
    return m_provider->getData(request);
}

void DivisionTreeModel::loadCountries()
{
    // Read before the reset begins: if the query throws, the old tree and its indexes remain as
    // they were.
    DataPacket packet = query(kCountries, {});
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_root->loaded = true;
    // The set must be emptied together with the tree, or countries from the previous load would be
    // skipped as already present.
    m_present.clear();
    const RowStore& rows = packet.rows;
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto node = std::make_unique<Node>();
        node->depth = 1;
        node->codes.pais = code(rows, r, 0);
        node->name = rows.isNull(r, 1) ? QString() : rows.value(r, 1).toString();
        node->parent = m_root.get();
        if (m_present.contains(node->codes.key()))
            continue;
        m_present.insert(node->codes.key());
        node->row = int(m_root->children.size());
        m_root->children.push_back(std::move(node));
    }
    endResetModel();
}

// Asks for the level below the node, adding one fixed code per depth: a department (1, 5, 0, 0) is
// queried with country 1 and department 5. Rows already in the tree are passed over, so a repeated
// call keeps existing nodes and appends only new places at the end, outside the name order of the
// earlier ones.
int DivisionTreeModel::loadChildren(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    if (!node || node->depth < 1 || node->depth > 3)
        return 0;
    const DivisionCodes& c = node->codes;
    DataPacket packet;
    if (node->depth == 1)
        packet = query(kDepartments, {smallint("P_COD_PAIS", c.pais)});
    else if (node->depth == 2)
        packet = query(kMunicipalities, {smallint("P_COD_PAIS", c.pais), smallint("P_COD_DPTO", c.dpto)});
    else
        packet = query(kLocalities,
                       {smallint("P_COD_PAIS", c.pais), smallint("P_COD_DPTO", c.dpto), smallint("P_COD_MPIO", c.mpio)});

    const RowStore& rows = packet.rows;
    std::vector<std::unique_ptr<Node>> added;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const DivisionCodes codes = rowCodes(rows, r);
        if (m_present.contains(codes.key()))
            continue;
        // Recorded as each row is accepted, so a place repeated within the same result is also
        // dropped.
        m_present.insert(codes.key());
        auto child = std::make_unique<Node>();
        child->depth = node->depth + 1;
        child->codes = codes;
        child->name = rows.isNull(r, 4) ? QString() : rows.value(r, 4).toString();
        child->parent = node;
        // Localities have nothing below them and count as read from the start.
        child->loaded = child->depth == 4;
        added.push_back(std::move(child));
    }
    // Set before the signals below, so a view that reacts by calling hasChildren or canFetchMore
    // already gets the new answer.
    node->loaded = true;
    // Judged by the rows returned, not by those added: a second load that adds nothing still
    // reports that localities exist.
    if (node->depth == 3)
        node->hasLocalities = rows.rowCount() > 0;
    if (!added.empty()) {
        // New rows go after the existing ones. With 3 children present and 2 added, rows 3 to 4
        // are announced.
        const int first = int(node->children.size());
        beginInsertRows(index, first, first + int(added.size()) - 1);
        for (auto& child : added) {
            child->row = int(node->children.size());
            node->children.push_back(std::move(child));
        }
        endInsertRows();
    } else {
        // The expand mark of a node found childless goes away.
        emit dataChanged(index, index);
    }
    // The elements were moved from but not removed, so the size is still the number added.
    return int(added.size());
}

bool DivisionTreeModel::childrenLoaded(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node && node->loaded;
}

std::optional<bool> DivisionTreeModel::hasLocalities(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node ? node->hasLocalities : std::nullopt;
}

QVector<DivisionCodes> DivisionTreeModel::search(const QString& text) const
{
    // The text is upper-cased here and the column in the SQL, so case does not matter: "cali"
    // becomes "%CALI%".
    const QString pattern = QLatin1Char('%') + text.toUpper() + QLatin1Char('%');
    DataPacket packet = query(kSearch, {ParamValue{QStringLiteral("P_NOM_MPIO"), FieldType::String, pattern}});
    QVector<DivisionCodes> found;
    found.reserve(packet.rows.rowCount());
    for (int r = 0; r < packet.rows.rowCount(); ++r)
        found.append(rowCodes(packet.rows, r));
    return found;
}

DivisionLevel DivisionTreeModel::level(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node ? node->level() : DivisionLevel::Pais;
}

DivisionCodes DivisionTreeModel::codes(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node ? node->codes : DivisionCodes{};
}

QString DivisionTreeModel::name(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node && node != m_root.get() ? node->name : QString();
}

// Siblings share the codes of the levels above, so the one code of their own level is enough to
// find a child. A child not read yet is not found, and the result is invalid.
QModelIndex DivisionTreeModel::childByCode(const QModelIndex& parent, qint16 code) const
{
    const Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!node)
        return {};
    for (size_t i = 0; i < node->children.size(); ++i)
        if (node->children[i]->ownCode() == code)
            return createIndex(int(i), 0, node->children[i].get());
    return {};
}

QModelIndex DivisionTreeModel::nextInTreeOrder(const QModelIndex& index) const
{
    const Node* node = index.isValid() ? nodeOf(index) : m_root.get();
    if (!node)
        return {};
    if (!node->children.empty())
        return indexOf(node->children.front().get());
    // With no children to enter, climbs until some ancestor-or-self has a following sibling. From
    // the last municipality of a department this gives the next department; reaching the root,
    // which has no parent, ends the walk.
    while (node && node->parent) {
        const Node* parent = node->parent;
        const size_t next = size_t(node->row) + 1;
        if (next < parent->children.size())
            return indexOf(parent->children[next].get());
        node = parent;
    }
    return {};
}

// An invalid index gives null, not the root. Methods that accept the root as a parent test for it
// themselves before calling this.
DivisionTreeModel::Node* DivisionTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex DivisionTreeModel::indexOf(const Node* node) const
{
    // The root is shown to views as the invalid index, so the parent of a country comes out
    // invalid, as Qt expects for top-level items.
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex DivisionTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!node || column != 0 || row < 0 || size_t(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex DivisionTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int DivisionTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    return node ? int(node->children.size()) : 0;
}

int DivisionTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant DivisionTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->name;
    case Qt::DecorationRole:
        // Depth 1 to 4 maps to images 0 to 3. The root never gets here, since no index is made for
        // it.
        return m_images[node->depth - 1];
    case Qt::FontRole:
        return m_font;
    case LevelRole:
        return divisionLevelLetter(node->level());
    default:
        return {};
    }
}

Qt::ItemFlags DivisionTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (nodeOf(index)->depth == 4)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

bool DivisionTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!node || node->depth == 4)
        return false;
    // Unread nodes may have children: the view offers to expand them.
    return !node->loaded || !node->children.empty();
}

// False for the invisible root, because nodeOf gives null there: countries come only from
// loadCountries, not from a view's fetch.
bool DivisionTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    return node && !node->loaded && node->depth < 4;
}

void DivisionTreeModel::fetchMore(const QModelIndex& parent)
{
    // Called from the view's event handling: a failed read is reported, not thrown.
    UiErrors::guard([&] { loadChildren(parent); });
}
