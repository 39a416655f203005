// The master form's views (grid and record view), its keys and the disabling of its
// controls while a modal dialog of the application is open.
#include "forms/master/TfrmFormaMaestro.h"

#include "components/TTarvelDBgrid.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSet>

void TfrmFormaMaestro::SpeedButton1Click()
{
    m_grid->setFocusPolicy(m_grid->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : Qt::NoFocus);
    if (m_scroll->isVisible()) {
        m_scroll->hide();
        m_grid->show();
        m_grid->setFocus();
    } else {
        m_scroll->show();
        m_scroll->raise();
        m_scroll->setFocus();
    }
}

void TfrmFormaMaestro::Tabla1Click()
{
    m_scroll->setVisible(!m_scroll->isVisible());
}

void TfrmFormaMaestro::DBQbe1Click()
{
    m_grid->setFocusPolicy(m_grid->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : Qt::NoFocus);
    m_scroll->hide();
    m_grid->show();
    m_grid->setFocus();
    m_grid->refresh();
}

bool TfrmFormaMaestro::FormKeyPress(QObject* receiver, int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
        return false;
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w || !isAncestorOf(w) || w->window() != window())
        return false;
    // Inside a grid the key moves between its cells.
    for (QWidget* p = w; p && p != this; p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(p))
            return false;
    }
    const bool forward = key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
    focusNextPrevChild(forward);
    return true;
}

void TfrmFormaMaestro::ApplicationEventsModalBegin(QWidget* modal)
{
    if (m_modalDepth++ > 0)
        return;
    // A window opened by a control of the form (the notes window by its button) is a child
    // of that control: disabling the control would disable the window too.
    QSet<QWidget*> holders;
    for (QWidget* p = modal ? modal->parentWidget() : nullptr; p && p != this; p = p->parentWidget())
        holders << p;
    QList<QWidget*> targets;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow())
            targets << w;
    }
    for (TDBGrid* g : findChildren<TDBGrid*>())
        targets << g;
    for (QWidget* w : targets) {
        // Controls disabled on purpose stay so afterwards.
        if (w->testAttribute(Qt::WA_ForceDisabled) || holders.contains(w))
            continue;
        w->setEnabled(false);
        m_modalDisabled << w;
    }
}

void TfrmFormaMaestro::ApplicationEventsModalEnd()
{
    if (m_modalDepth == 0 || --m_modalDepth > 0)
        return;
    for (qsizetype i = m_modalDisabled.size() - 1; i >= 0; --i) {
        if (m_modalDisabled[i])
            m_modalDisabled[i]->setEnabled(true);
    }
    m_modalDisabled.clear();
}

bool TfrmFormaMaestro::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyPress(watched, key->key(), key->modifiers()))
            return true;
        break;
    }
    case QEvent::Show:
    case QEvent::Hide: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow() || !w->isModal() || w == window())
            break;
        QPointer<QWidget> p(w);
        if (event->type() == QEvent::Show && !m_openModals.contains(p)) {
            m_openModals << p;
            ApplicationEventsModalBegin(w);
        } else if (event->type() == QEvent::Hide && m_openModals.removeAll(p) > 0) {
            ApplicationEventsModalEnd();
        }
        break;
    }
    case QEvent::Enter:
    case QEvent::Leave:
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || isAncestorOf(w)))
            showApplicationHint(event->type() == QEvent::Enter ? w : w->parentWidget());
        break;
    default:
        break;
    }
    return TFrmCliAncestro::eventFilter(watched, event);
}

void TfrmFormaMaestro::showApplicationHint(const QWidget* underMouse)
{
    // The hint of the control under the mouse, as the application's hint event gives it;
    // a control without one shows the idle text.
    const bool inForm = underMouse && (underMouse == this || isAncestorOf(underMouse));
    const QString hint = inForm ? underMouse->toolTip() : QString();
    m_pd->setText(hint.isEmpty() ? inUserLanguage(idleHint()) : hint);
}
