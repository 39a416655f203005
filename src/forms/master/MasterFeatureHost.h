#pragma once
// The master form's side of MasterFormHost: the named places of its layout (tool bar rows,
// the quick filters' panel, the menus), the tables of its tool buttons and menu items by
// name, the items disabled until a feature claims them, the enable rules, the guard chain
// of the main dataset and the features themselves. The form's layout is built through it
// too, so the form's own items and the features' share one set of names and one way of
// being enabled.
#include "features/IMasterFormFeature.h"
#include "features/MasterFormHost.h"
#include "forms/master/MasterGuardChain.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QMenu;

class MasterFeatureHost final : public MasterFormHost {
public:
    using Decorator = std::function<void(TSpeedButton*)>;

    MasterFeatureHost(QWidget* form, TDataSource* mainSource, SDCOMConnection* connection, Decorator decorator);
    ~MasterFeatureHost() override;

    // The layout's places.
    void addPlace(const QString& name, QBoxLayout* layout);
    void addPlace(QMenu* menu);
    // A menu or an item the layout made itself, to be found by name.
    void registerItem(const QString& name, QAction* item);
    // An item whose work comes later: disabled whatever the permissions say, until claimed.
    void setPending(QObject* item);
    // Enables or disables an item, except a pending one, which stays disabled.
    void setItemEnabled(QObject* item, bool enabled);

    TSpeedButton* speedButton(const QString& name) const { return m_buttons.value(name); }
    QAction* menuItem(const QString& name) const { return m_items.value(name); }

    // Plugs a feature in: it contributes at once.
    void addFeature(std::unique_ptr<IMasterFormFeature> feature);
    void startUp(MasterFormStage stage);
    void companyChanged(const QString& code);
    void closing();

    MasterGuardChain& guards() { return m_guards; }
    // From the start-up on the rules decide; before it items stay as built.
    void activateRules();
    bool rulesActive() const { return m_rulesActive; }

    // MasterFormHost.
    QWidget* form() const override { return m_form; }
    TDataSource* mainSource() const override { return m_mainSource; }
    SDCOMConnection* connection() const override { return m_connection; }
    TSpeedButton* addToolButton(const QString& name, const QString& glyph, const QString& hint, const ItemPlace& place,
                                const EnableRule& rule = EnableRule()) override;
    void addToolWidget(QWidget* widget, const ItemPlace& place, const EnableRule& rule = EnableRule()) override;
    QAction* addMenuItem(const QString& name, const QString& caption, const ItemPlace& place,
                         const EnableRule& rule = EnableRule()) override;
    QObject* claim(const QString& name, const EnableRule& rule = EnableRule()) override;
    void setRule(QObject* item, const EnableRule& rule) override;
    void decorate(TSpeedButton* button) override;
    void addGuard(TDataSet::Event TDataSet::*event, TDataSet::Event guard) override;
    MasterFormState state() const override;
    void refreshEnabled() override;

private:
    void place(QWidget* widget, const ItemPlace& where);
    void place(QAction* action, const ItemPlace& where);
    void joinTabChain(QWidget* widget);
    bool pending(const QObject* item) const;

    QWidget* m_form;
    TDataSource* m_mainSource;
    SDCOMConnection* m_connection;
    Decorator m_decorator;
    QHash<QString, QPointer<QBoxLayout>> m_bars;
    QHash<QString, QPointer<QMenu>> m_menus;
    QHash<QString, TSpeedButton*> m_buttons;
    QHash<QString, QAction*> m_items;
    QList<QPointer<QObject>> m_pending;
    struct Rule {
        QPointer<QObject> item;
        EnableRule rule;
    };
    QList<Rule> m_rules;
    bool m_rulesActive = false;
    MasterGuardChain m_guards;
    // Declared last, so destroyed first: features go before anything they point at.
    std::vector<std::unique_ptr<IMasterFormFeature>> m_features;
};
