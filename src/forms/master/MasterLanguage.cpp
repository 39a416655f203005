#include "forms/master/MasterLanguage.h"

#include "forms/master/TfrmFormaMaestro.h"
#include "platform/core/DialogService.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/IDataAwareWidget.h"
#include "platform/ui/TDBGrid.h"
#include "translation/TKLngDefi.h"
#include "translation/TKLngDialogService.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

constexpr const char* kTranslated = "tarvelTranslated";
// The follower a dataset was given to: one per form that held a definition, numbered.
constexpr const char* kFollowedBy = "tarvelLanguageFollower";
quint64 g_followers = 0;

} // namespace

MasterLanguage::MasterLanguage(TfrmFormaMaestro& form, TKLngDefi& definition) : m_form(form), m_definition(&definition), m_serial(++g_followers)
{
    m_dialogs = std::make_unique<TKLngDialogService>(DialogService::instance(), &definition);
    m_previousDialogs = DialogService::set(m_dialogs.get());
    qApp->installEventFilter(this);
    followDataSets(&m_form);
    // The program form finishes its start-up after the master form's (the place labels of
    // the company's country, the status line): those texts are taken once it is done.
    companyChanged();
}

// The program gives its fields their labels again whenever a dataset opens: the datasets the
// form shows are translated after each open, after the handler that was there.
void MasterLanguage::followDataSets(QObject* root)
{
    QSet<TDataSet*> seen;
    auto follow = [&](TDataSet* ds) {
        if (!ds || seen.contains(ds))
            return;
        seen.insert(ds);
        if (ds->property(kFollowedBy).toULongLong() == m_serial)
            return;
        ds->setProperty(kFollowedBy, m_serial);
        QPointer<TKLngDefi> definition = m_definition;
        std::shared_ptr<bool> alive = m_alive;
        auto previous = ds->AfterOpen;
        ds->AfterOpen = [previous, definition, alive](TDataSet* opened) {
            if (previous)
                previous(opened);
            if (*alive && definition) {
                try {
                    definition->translateDataSet(opened);
                } catch (...) {
                    // The labels stay as the program set them.
                }
            }
        };
    };
    for (QObject* o : root->findChildren<QObject*>()) {
        if (auto* source = qobject_cast<TDataSource*>(o))
            follow(source->dataSet());
        else if (auto* ds = qobject_cast<TDataSet*>(o))
            follow(ds);
        else if (auto* grid = qobject_cast<TDBGrid*>(o); grid && grid->dataSource())
            follow(grid->dataSource()->dataSet());
        else if (auto* bound = dynamic_cast<IDataAwareWidget*>(o); bound && bound->dataSource())
            follow(bound->dataSource()->dataSet());
    }
    // What the form shows of them now.
    for (TDataSet* ds : std::as_const(seen))
        if (ds->active() && m_definition)
            m_definition->translateDataSet(ds);
}

MasterLanguage::~MasterLanguage()
{
    *m_alive = false;
    qApp->removeEventFilter(this);
    // A service put in place since then is left where it is; it restores its own.
    IDialogService* current = DialogService::set(nullptr);
    DialogService::set(current == m_dialogs.get() ? m_previousDialogs : current);
}

// The program's windows: those opened over the form or over the window it is docked in,
// and those opened without a parent (the pickers and the about box).
bool MasterLanguage::belongsToForm(const QWidget* window) const
{
    if (!window->parentWidget())
        return true;
    const QWidget* host = m_form.window();
    for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget())
        if (w == &m_form || w == host)
            return true;
    return false;
}

void MasterLanguage::translateWindow(QWidget* window)
{
    try {
        // A window's own title is not one of its components.
        if (m_definition && window->isWindow())
            window->setWindowTitle(m_definition->translateText(window->windowTitle()));
        // A companion library's message box keeps its texts in labels of Qt's own, which the
        // component passes leave alone.
        if (auto* box = qobject_cast<QMessageBox*>(window); box && m_definition) {
            box->setText(m_definition->translateText(box->text()));
            if (!box->informativeText().isEmpty())
                box->setInformativeText(m_definition->translateText(box->informativeText()));
        }
        m_form.Traducir(window);
    } catch (...) {
        // A window that cannot be translated keeps its texts.
    }
}

bool MasterLanguage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || qobject_cast<QMenu*>(window) || window->property(kTranslated).toBool() || !belongsToForm(window))
        return false;
    window->setProperty(kTranslated, true);
    translateWindow(window);
    followDataSets(window);
    // Texts the window fills in while it shows are taken once it is up.
    QPointer<QWidget> later(window);
    QTimer::singleShot(0, this, [this, later] {
        if (later)
            translateWindow(later);
    });
    return false;
}

void MasterLanguage::companyChanged()
{
    QPointer<TfrmFormaMaestro> form(&m_form);
    QTimer::singleShot(0, this, [this, form] {
        if (!form)
            return;
        if (m_definition)
            form->setWindowTitle(m_definition->translateText(form->windowTitle()));
        translateWindow(form);
    });
}
