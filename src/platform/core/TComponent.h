#pragma once
// The component of the suite's class model, over QObject: the owner is the QObject parent
// (the owner frees what it owns), Name is the object name, owned components are the
// children in creation order. Widgets are components too (QWidget is a QObject); for them
// the free functions below give Tag and lookups by name.
//
//     auto* ds = new TClientDataSet(form);   // the form owns and frees it
//     ds->setName("QryBiZelcu");
//     auto* same = component::find(form, "qrybizelcu");
#include <QList>
#include <QObject>
#include <QString>

class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(QObject* owner = nullptr);
    ~TComponent() override;

    QObject* owner() const { return parent(); }
    QString name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Owned components, in creation order.
    QList<QObject*> components() const { return children(); }
    int componentCount() const { return int(children().size()); }
    // The owned component with this name (case-insensitive), or nullptr.
    QObject* findComponent(const QString& name) const;

private:
    int m_tag = 0;
};

namespace component {
// Tag of any component; widgets keep it in the dynamic property "tag".
int tag(const QObject* c);
void setTag(QObject* c, int tag);
// The direct child of owner named name (case-insensitive), or nullptr.
QObject* find(const QObject* owner, const QString& name);
} // namespace component
