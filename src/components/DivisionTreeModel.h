#pragma once
// The political divisions as a lazy tree: countries at the root (GN_PAISE, by name), then
// departments, municipalities and localities (GN_DIVIP). A node's children are read from
// the server, through the provider "DtsPTemporal", only when they are asked for: when a
// view expands the node (fetchMore) or the caller loads them (loadChildren). Loading
// skips the places already in the tree, so loading a node twice adds nothing.
//
//     DivisionTreeModel model;
//     model.setProvider(connection->provider());
//     model.loadCountries();                                    // one query
//     QModelIndex co = model.childByCode(QModelIndex(), 1);
//     model.loadChildren(co);                                   // its departments
//
// Nodes show their name in Arial 8 and the image of their level from the strip "Division"
// (0 country, 1 department, 2 municipality, 3 locality).
#include "components/DivisionCodes.h"
#include "platform/db/IDataProvider.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QPixmap>
#include <QSet>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

class DivisionTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { LevelRole = Qt::UserRole + 1 };

    explicit DivisionTreeModel(QObject* parent = nullptr);
    ~DivisionTreeModel() override;

    DataProviderPtr provider() const { return m_provider; }
    void setProvider(DataProviderPtr provider) { m_provider = std::move(provider); }

    // Replaces the tree by one node per country, ordered by name.
    void loadCountries();
    // Reads the children of a node and adds those not yet in the tree; returns how many
    // were added. Localities have none (nothing is asked).
    int loadChildren(const QModelIndex& node);
    // Whether the children of the node were read.
    bool childrenLoaded(const QModelIndex& node) const;
    // For a municipality whose localities were read: whether it has any.
    std::optional<bool> hasLocalities(const QModelIndex& node) const;

    // The places whose upper-cased name contains the upper-cased text, in the order the
    // server gives them (a query of GN_DIVIP joined with GN_PAISE).
    QVector<DivisionCodes> search(const QString& text) const;

    DivisionLevel level(const QModelIndex& node) const;
    DivisionCodes codes(const QModelIndex& node) const;
    QString name(const QModelIndex& node) const;
    // The child of parent (the root when invalid) with the code of the child's level.
    QModelIndex childByCode(const QModelIndex& parent, qint16 code) const;
    // The node after this one in tree order (a node, then its children, then its next
    // sibling), over the nodes read so far; invalid after the last one. An invalid start
    // gives the first node.
    QModelIndex nextInTreeOrder(const QModelIndex& node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static QString providerName() { return QStringLiteral("DtsPTemporal"); }

private:
    struct Node;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    DataPacket query(const QString& sql, const ParamValues& params) const;

    DataProviderPtr m_provider;
    std::unique_ptr<Node> m_root;
    // The four codes of every place in the tree.
    QSet<quint64> m_present;
    QFont m_font;
    QPixmap m_images[4];
};
