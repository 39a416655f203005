/*
 * Keeps a row of buttons in step with a dataset and turns clicks into dataset calls. Link forwards
 * the data link's notifications to updateButtons, which builds a NavigatorState from the source
 * and dataset and enables just the buttons that state allows. A click goes through btnClick, which
 * wraps act between the two hooks and refreshes the buttons afterwards. Layout is separate: it
 * depends on the visible set and the widget's size, not on the dataset.
 */
#include "platform/ui/TDBNavigator.h"

#include "platform/core/DialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataLink.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QEvent>

// Every notification leads to the same full recomputation, so no handler has to know which buttons
// its event affects.
class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator* nav) : m_nav(nav) {}

protected:
    void activeChanged() override { m_nav->updateButtons(); }
    void dataSetChanged() override { m_nav->updateButtons(); }
    void dataSetScrolled(int) override { m_nav->updateButtons(); }
    void editingChanged() override { m_nav->updateButtons(); }
    void recordChanged(TField*) override { m_nav->updateButtons(); }

private:
    TDBNavigator* m_nav;
};

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent), m_link(new Link(this))
{
    for (int i = 0; i < kNavigateBtnCount; ++i) {
        const auto which = TNavigateBtn(i);
        auto* b = new TSpeedButton(this);
        b->setObjectName(QStringLiteral("nav_") + navigateBtnName(which).replace(u' ', u'_'));
        b->setFlat(m_flat);
        // The button's identity is captured by value, because the loop variable is gone by the
        // time of a click.
        b->OnClick = [this, which] { btnClick(which); };
        m_buttons[size_t(i)] = b;
    }
    loadGlyphs(QStringLiteral("dbn_"));
    // An empty list gives every button its default hint.
    setHints({});
    resize(sizeHint());
    // Qt defers the resize event of a widget that is not shown yet, so the buttons are placed here
    // directly.
    layoutButtons();
    updateButtons();
}

// The source is detached in the destructor's body, while the members and child buttons still
// exist, because a notification during the detach would run updateButtons.
TDBNavigator::~TDBNavigator() { m_link->setDataSource(nullptr); }

TDataSource* TDBNavigator::dataSource() const { return m_link->dataSource(); }

void TDBNavigator::setDataSource(TDataSource* source)
{
    m_link->setDataSource(source);
    updateButtons();
}

// A closed dataset is reported as null, so state and act need only one check for both "none" and
// "not open".
TDataSet* TDBNavigator::dataSet() const { return m_link->active() ? m_link->dataSet() : nullptr; }

void TDBNavigator::setVisibleButtons(TNavButtonSet buttons)
{
    m_visible = buttons;
    layoutButtons();
}

void TDBNavigator::setHints(const QStringList& hints)
{
    m_hints = hints;
    for (int i = 0; i < kNavigateBtnCount; ++i)
        m_buttons[size_t(i)]->setHint(hintOf(TNavigateBtn(i)));
}

QString TDBNavigator::hintOf(TNavigateBtn button) const
{
    // QStringList::value returns an empty string past the end, so a list shorter than the button
    // row is valid.
    const QString own = m_hints.value(int(button));
    return own.isEmpty() ? defaultHint(button) : own;
}

void TDBNavigator::setFlat(bool flat)
{
    m_flat = flat;
    for (TSpeedButton* b : m_buttons)
        b->setFlat(flat);
}

void TDBNavigator::loadGlyphs(const QString& prefix)
{
    for (int i = 0; i < kNavigateBtnCount; ++i)
        m_buttons[size_t(i)]->loadGlyph(prefix + glyphWord(TNavigateBtn(i)), 2);
}

QString TDBNavigator::glyphWord(TNavigateBtn button)
{
    // Indexed by the enum's value, so the order must match TNavigateBtn; the words are parts of
    // resource names, not text for the user.
    static const char* const words[kNavigateBtnCount] = {
        "PRIMERO", "ANTERIOR", "PROXIMO", "ULTIMO", "INSERTAR", "BORRAR",
        "EDITAR", "APLICAR", "CANCELAR", "REFRESCAR", "APLICAR CAMBIOS", "CANCELAR CAMBIOS",
    };
    return QString::fromLatin1(words[int(button)]);
}

QString TDBNavigator::defaultHint(TNavigateBtn button)
{
    static const char* const hints[kNavigateBtnCount] = {
        "Primer registro", "Registro anterior", "Registro siguiente", "Último registro",
        "Insertar registro", "Borrar registro", "Editar registro", "Grabar cambios",
        "Cancelar cambios", "Refrescar datos", "Aplicar actualizaciones", "Cancelar actualizaciones",
    };
    // Read as UTF-8 because the hints hold accented letters; the array follows the order of
    // TNavigateBtn, as the glyph words do.
    return QString::fromUtf8(hints[int(button)]);
}

// Each visible button counts for 24 pixels, so ten give 240 by 18; an empty set still gets the
// width of one.
QSize TDBNavigator::sizeHint() const { return QSize(qMax(1, m_visible.count()) * 24, 18); }

void TDBNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void TDBNavigator::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // state includes the widget's own enabled flag, so the buttons must be worked out again when
    // it changes.
    if (event->type() == QEvent::EnabledChange)
        updateButtons();
}

void TDBNavigator::layoutButtons()
{
    const int n = m_visible.count();
    const int w = width();
    int shown = 0;
    for (int i = 0; i < kNavigateBtnCount; ++i) {
        TSpeedButton* b = m_buttons[size_t(i)];
        if (!m_visible.contains(TNavigateBtn(i))) {
            // A hidden button does not advance shown, so the visible ones close up without gaps.
            b->hide();
            continue;
        }
        // Equal shares of the width; the remainder goes to the first buttons.
        const int base = n ? w / n : 0;
        const int extra = n ? w % n : 0;
        // For 245 pixels and ten buttons, base is 24 and extra is 5: the first five are 25 wide,
        // the sixth starts at 5 * 24 + 5 = 125, and the last ends at 245.
        const int left = shown * base + qMin(shown, extra);
        const int bw = base + (shown < extra ? 1 : 0);
        b->setGeometry(left, 0, bw, height());
        b->show();
        ++shown;
    }
}

NavigatorState TDBNavigator::state() const
{
    NavigatorState s;
    TDataSource* source = m_link->dataSource();
    s.enabled = isEnabled() && source && source->enabled();
    TDataSet* ds = dataSet();
    // Without an open dataset only the enabled flag is filled in; the other members keep their
    // defaults.
    if (!ds)
        return s;
    s.active = true;
    s.editing = ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert;
    s.bof = ds->bof();
    s.eof = ds->eof();
    s.canModify = ds->canModify();
    // Only a TClientDataSet supplies a change count; for other datasets the default stays.
    if (auto* cds = dynamic_cast<TClientDataSet*>(ds))
        s.changeCount = cds->changeCount();
    return s;
}

void TDBNavigator::updateButtons()
{
    const TNavButtonSet on = state().enabledButtons();
    for (int i = 0; i < kNavigateBtnCount; ++i)
        m_buttons[size_t(i)]->setEnabled(on.contains(TNavigateBtn(i)));
}

// An exception from BeforeAction skips both the action and OnClick, and one from the action skips
// OnClick. The catch ends it here, so the buttons are refreshed in either case.
void TDBNavigator::btnClick(TNavigateBtn button)
{
    try {
        if (BeforeAction)
            BeforeAction(this, button);
        act(button);
        if (OnClick)
            OnClick(this, button);
    } catch (...) {
        UiErrors::reportCurrent();
    }
    updateButtons();
}

void TDBNavigator::act(TNavigateBtn button)
{
    // Looked up after BeforeAction has run, so a dataset that the hook closed or replaced is seen
    // as it is now.
    TDataSet* ds = dataSet();
    if (!ds)
        return;
    using B = TNavigateBtn;
    switch (button) {
    case B::nbFirst:
        ds->first();
        break;
    case B::nbPrior:
        ds->prior();
        break;
    case B::nbNext:
        ds->next();
        break;
    case B::nbLast:
        ds->last();
        break;
    case B::nbInsert:
        ds->insert();
        break;
    case B::nbDelete:
        // The question is asked only while m_confirmDelete is set. Any answer but Ok leaves the
        // record alone and returns normally, so btnClick goes on to OnClick.
        if (m_confirmDelete
            && DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                                    QStringLiteral("Eliminar Registro ?"), MsgIcon::Confirmation,
                                                    MsgButtons::OkCancel)
                   != MsgButton::Ok)
            return;
        ds->deleteRecord();
        break;
    case B::nbEdit:
        ds->edit();
        break;
    case B::nbPost:
        ds->post();
        break;
    case B::nbCancel:
        ds->cancel();
        break;
    case B::nbRefresh:
        ds->refresh();
        break;
    case B::nbApplyUpdates:
        // Datasets of other types do nothing here, and the same holds for cancelling updates.
        if (auto* cds = dynamic_cast<TClientDataSet*>(ds))
            cds->applyUpdates(-1);
        break;
    case B::nbCancelUpdates:
        if (auto* cds = dynamic_cast<TClientDataSet*>(ds))
            cds->cancelUpdates();
        break;
    }
}
