/*
 * Keeps the form's bars, menus, buttons and menu items in tables by name, places what the features
 * add, and decides from one list of rules what is enabled. Places have to be registered before a
 * feature contributes, because the lookup happens at that moment. Rules are only stored until
 * activateRules(); after that setRule() applies a rule at once and refreshEnabled() applies them
 * all. Every change of the enabled state made here goes through setItemEnabled(), where a pending
 * item stays disabled whatever its rule says.
 */
#include "forms/master/MasterFeatureHost.h"

#include "platform/db/TDataSource.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>

namespace {

// The form's widgets in the order of its layouts, nested panels in place.
void collectInLayoutOrder(const QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            // A panel is listed before its own contents: a row of A, a panel P holding B and C,
            // then D gives A, P, B, C, D. Spacers add nothing.
            out << w;
            if (w->layout())
                collectInLayoutOrder(w->layout(), out);
        } else if (const QLayout* inner = item->layout()) {
            collectInLayoutOrder(inner, out);
        }
    }
}

// A submenu can be named on its action or on the menu itself, and an anchor may use either name.
bool matches(const QAction* action, const QString& name)
{
    return action->objectName() == name || (action->menu() && action->menu()->objectName() == name);
}

} // namespace

MasterFeatureHost::MasterFeatureHost(QWidget* form, TDataSource* mainSource, SDCOMConnection* connection,
                                     Decorator decorator)
    : m_form(form), m_mainSource(mainSource), m_connection(connection), m_decorator(std::move(decorator))
{
}

MasterFeatureHost::~MasterFeatureHost()
{
    // The chain calls into the features: off the dataset before they go.
    m_guards.unhook();
    m_features.clear();
}

void MasterFeatureHost::addPlace(const QString& name, QBoxLayout* layout)
{
    layout->setObjectName(name);
    m_bars.insert(name, layout);
}

void MasterFeatureHost::addPlace(QMenu* menu)
{
    // The object name is read now, so the menu must have been given its name before this call.
    m_menus.insert(menu->objectName(), menu);
}

void MasterFeatureHost::registerItem(const QString& name, QAction* item)
{
    // A second item under the same name replaces the first in the table.
    m_items.insert(name, item);
}

bool MasterFeatureHost::pending(const QObject* item) const
{
    // The pointer of a destroyed item has become null and so matches no live one. Callers rule out
    // a null item first.
    for (const auto& p : m_pending) {
        if (p == item)
            return true;
    }
    return false;
}

void MasterFeatureHost::setPending(QObject* item)
{
    if (!item)
        return;
    m_pending.append(item);
    setItemEnabled(item, false);
}

void MasterFeatureHost::setItemEnabled(QObject* item, bool enabled)
{
    if (!item)
        return;
    // The veto sits here so that setRule() and refreshEnabled() need not know about pending items.
    if (pending(item))
        enabled = false;
    if (auto* a = qobject_cast<QAction*>(item))
        a->setEnabled(enabled);
    else if (auto* w = qobject_cast<QWidget*>(item))
        w->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------
// Features

void MasterFeatureHost::addFeature(std::unique_ptr<IMasterFormFeature> feature)
{
    if (!feature)
        return;
    IMasterFormFeature* f = feature.get();
    // The host owns the feature before contribute() runs, so it is kept even if that call throws.
    // Stages that have already passed are not replayed for a feature added late.
    m_features.push_back(std::move(feature));
    f->contribute(*this);
}

void MasterFeatureHost::startUp(MasterFormStage stage)
{
    // Unlike closing(), no guard surrounds each call: an exception ends the round and reaches the
    // caller.
    for (const auto& f : m_features)
        f->startUp(stage);
}

void MasterFeatureHost::companyChanged(const QString& code)
{
    for (const auto& f : m_features)
        f->companyChanged(code);
}

void MasterFeatureHost::closing()
{
    // One feature that fails on close must not keep the others, or the form, from closing.
    for (const auto& f : m_features)
        UiErrors::guard([&f] { f->closing(); });
}

// ---------------------------------------------------------------------------------------
// Items

void MasterFeatureHost::place(QWidget* widget, const ItemPlace& where)
{
    QBoxLayout* bar = m_bars.value(where.in);
    if (!bar) {
        qWarning("The master form has no tool bar place \"%s\"", qPrintable(where.in));
        return;
    }
    // Stays -1 for End and also for an anchor that is not found, so both lead to the end of the
    // row.
    int index = -1;
    if (where.side != ItemPlace::Side::End) {
        for (int i = 0; i < bar->count(); ++i) {
            const QWidget* w = bar->itemAt(i)->widget();
            if (w && w->objectName() == where.anchor) {
                index = where.side == ItemPlace::Side::Before ? i : i + 1;
                break;
            }
        }
    }
    if (index < 0) {
        // The end of a row is before the stretch that keeps its items together.
        index = bar->count();
        // With A, B and a stretch the count is 3; stepping back over the stretch gives 2, so the
        // widget lands right after B.
        while (index > 0 && bar->itemAt(index - 1)->spacerItem())
            --index;
    }
    bar->insertWidget(index, widget);
    // Has to follow the insertion, because the search for the previous control stops at the
    // widget's own position in the layout.
    joinTabChain(widget);
}

void MasterFeatureHost::place(QAction* action, const ItemPlace& where)
{
    QMenu* menu = m_menus.value(where.in);
    if (!menu) {
        qWarning("The master form has no menu \"%s\"", qPrintable(where.in));
        return;
    }
    // A null action makes insertAction() append, which covers End and an unknown anchor.
    QAction* before = nullptr;
    if (where.side != ItemPlace::Side::End) {
        const QList<QAction*> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (matches(actions[i], where.anchor)) {
                // For After on the last entry, value() is out of range and returns null, so the
                // action is appended.
                before = where.side == ItemPlace::Side::Before ? actions[i] : actions.value(i + 1);
                break;
            }
        }
    }
    menu->insertAction(before, action);
}

void MasterFeatureHost::joinTabChain(QWidget* widget)
{
    // A widget added later than the layout would come last in the Tab order; it goes after
    // the nearest control before it instead, as if the layout had made it in its place.
    if (!(widget->focusPolicy() & Qt::TabFocus) || !m_form->layout())
        return;
    QList<QWidget*> order;
    collectInLayoutOrder(m_form->layout(), order);
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (w == widget)
            break;
        // A focusable panel that contains the widget is not a control before it, so it is passed
        // over. If nothing precedes the widget, the Tab order is left alone.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isAncestorOf(widget))
            previous = w;
    }
    if (previous)
        QWidget::setTabOrder(previous, widget);
}

TSpeedButton* MasterFeatureHost::addToolButton(const QString& name, const QString& glyph, const QString& hint,
                                               const ItemPlace& where, const EnableRule& rule)
{
    QBoxLayout* bar = m_bars.value(where.in);
    // With an unknown place the form becomes the parent, so the button still has an owner although
    // place() only warns and leaves it out of the bars.
    auto* b = new TSpeedButton(bar && bar->parentWidget() ? bar->parentWidget() : m_form);
    b->setObjectName(name);
    b->setFixedSize(28, 28);
    b->setFlat(true);
    if (!glyph.isEmpty())
        b->loadGlyph(glyph, 2);
    b->setHint(hint);
    decorate(b);
    m_buttons.insert(name, b);
    place(b, where);
    // A default rule is not stored, so refreshEnabled() never touches such an item.
    if (!rule.always())
        setRule(b, rule);
    return b;
}

// The widget is not entered in the table of names, so claim() and speedButton() cannot find it.
void MasterFeatureHost::addToolWidget(QWidget* widget, const ItemPlace& where, const EnableRule& rule)
{
    place(widget, where);
    if (!rule.always())
        setRule(widget, rule);
}

QAction* MasterFeatureHost::addMenuItem(const QString& name, const QString& caption, const ItemPlace& where,
                                        const EnableRule& rule)
{
    QMenu* menu = m_menus.value(where.in);
    auto* a = new QAction(caption, menu ? static_cast<QObject*>(menu) : m_form);
    a->setObjectName(name);
    m_items.insert(name, a);
    place(a, where);
    if (!rule.always())
        setRule(a, rule);
    return a;
}

QObject* MasterFeatureHost::claim(const QString& name, const EnableRule& rule)
{
    // Tool buttons are searched first, so a button hides a menu item of the same name.
    QObject* item = m_buttons.value(name);
    if (!item)
        item = m_items.value(name);
    if (!item)
        return nullptr;
    // Taken off the pending list before it is enabled, as setItemEnabled() would otherwise keep it
    // disabled. removeAll() also clears an item that was set pending twice.
    m_pending.removeAll(QPointer<QObject>(item));
    setItemEnabled(item, true);
    if (!rule.always())
        setRule(item, rule);
    return item;
}

void MasterFeatureHost::setRule(QObject* item, const EnableRule& rule)
{
    if (!item)
        return;
    bool found = false;
    // An item has one rule at most: a new one replaces the old in place.
    for (Rule& r : m_rules) {
        if (r.item == item) {
            r.rule = rule;
            found = true;
        }
    }
    if (!found)
        m_rules.append({item, rule});
    // Before activation the rule is only recorded, and the item keeps the state it was built with.
    if (m_rulesActive)
        setItemEnabled(item, rule.allows(state()));
}

void MasterFeatureHost::decorate(TSpeedButton* button)
{
    if (m_decorator && button)
        m_decorator(button);
}

void MasterFeatureHost::addGuard(TDataSet::Event TDataSet::*event, TDataSet::Event guard)
{
    m_guards.add(event, std::move(guard));
}

// ---------------------------------------------------------------------------------------
// Rules

MasterFormState MasterFeatureHost::state() const
{
    // Without a dataset the defaults stand, Inactive and no records, so a rule that asks for rows
    // refuses. The permissions are read from the session on each call, so a change there counts
    // from the next refresh.
    MasterFormState s;
    s.permissions = sessionContext().gPermisos;
    if (const TDataSet* ds = m_mainSource ? m_mainSource->dataSet() : nullptr) {
        s.state = ds->state();
        s.hasRecords = ds->active() && !ds->isEmpty();
    }
    return s;
}

void MasterFeatureHost::activateRules()
{
    // The flag goes first, since refreshEnabled() returns at once while it is false.
    m_rulesActive = true;
    refreshEnabled();
}

void MasterFeatureHost::refreshEnabled()
{
    if (!m_rulesActive)
        return;
    m_rules.removeIf([](const Rule& r) { return r.item.isNull(); });
    // One snapshot serves the whole round, so all items are decided on the same state. Rules of
    // destroyed items were dropped just above.
    const MasterFormState s = state();
    for (const Rule& r : m_rules)
        setItemEnabled(r.item, r.rule.allows(s));
}
