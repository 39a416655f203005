/*
 * Offers the form's saved queries as a menu and runs the picked one against the main dataset. fill
 * reads the folder again whenever the menu is about to show, and each item hands its caption to
 * run, which gets the file name back from it. run closes the dataset, has MasterFilterSql compose
 * the base statement, the conditions and the order, and opens it again.
 */
#include "forms/master/MasterSavedQueryFilter.h"

#include "components/TTarvelDBgrid.h"
#include "forms/master/MasterFilterSql.h"
#include "features/MasterFormHost.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/core/TIniFile.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/UiErrors.h"
#include "qbe/builder/QbeSavedQueries.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

MasterSavedQueryFilter::MasterSavedQueryFilter(TfrmFormaMaestro& form) : m_form(form) {}

void MasterSavedQueryFilter::contribute(MasterFormHost& host)
{
    m_menu = new QMenu(host.form());
    m_menu->setObjectName(QStringLiteral("PpFiltro"));
    m_button = new QToolButton(host.form());
    m_button->setObjectName(QStringLiteral("TBtnFiltro"));
    m_button->setToolTip(QStringLiteral("Ejecutar Filtros"));
    m_button->setIcon(Glyphs::icon(QStringLiteral("EJECFILTRO")));
    m_button->setMenu(m_menu);
    // Splits the button: a click on its face has to open the menu itself, while the arrow is
    // served by Qt and reaches fill through aboutToShow.
    m_button->setPopupMode(QToolButton::MenuButtonPopup);
    m_button->setFixedHeight(28);
    QObject::connect(m_button, &QToolButton::clicked, m_button, [this] {
        UiErrors::guard([this] {
            fill();
            m_button->showMenu();
        });
    });
    QObject::connect(m_menu, &QMenu::aboutToShow, m_menu, [this] { UiErrors::guard([this] { fill(); }); });
    host.addToolWidget(m_button, ItemPlace::atEnd(QString::fromLatin1(MasterFormHost::kFilterPanel)));
}

QString MasterSavedQueryFilter::folder() const
{
    return QbeSavedQueries(QStringLiteral("T") + m_form.objectName()).folder();
}

void MasterSavedQueryFilter::fill()
{
    // Cleared before the folder is checked, so a missing folder shows an empty menu and not the
    // old list.
    m_menu->clear();
    const QDir dir(folder());
    if (!dir.exists())
        return;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString file = fi.fileName();
        if (!file.endsWith(QbeSavedQueries::kExtension, Qt::CaseInsensitive))
            continue;
        // Takes off four characters, which must be the length of kExtension.
        QAction* item = m_menu->addAction(file.left(file.size() - 4));
        QObject::connect(item, &QAction::triggered, item,
                         [this, item] { UiErrors::guard([this, item] { run(item->text()); }); });
    }
}

void MasterSavedQueryFilter::run(const QString& caption)
{
    TClientDataSet* ds = m_form.requireMainDataSet();
    // Comes first because closing runs the guard that settles a record being typed, and the
    // statement is still untouched at that point.
    ds->close();
    QString name = caption;
    const qsizetype amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        name.remove(amp, 1);
    const QbeSavedQueries saved(QStringLiteral("T") + m_form.objectName());
    const TIniFile file(saved.fileName(QbeSavedQueries::checkedName(name)));
    // The query button's original statement wins over the current text, so the conditions of an
    // earlier query do not pile up.
    const QString statement = m_form.qbe().originalSql().isEmpty() ? ds->commandText() : m_form.qbe().originalSql();
    const QString alias = TfrmFormaMaestro::mainTableAlias(statement, TfrmFormaMaestro::mainTableOf(ds));
    const MasterFilterSql::Base base = MasterFilterSql::base(statement, alias, m_form.applicationTag());
    const QString conditions = MasterFilterSql::savedQueryConditions(file, *ds, alias, m_form.applicationTag());
    ds->setCommandText(MasterFilterSql::compose(base, conditions, MasterFilterSql::savedQueryOrder(file)));
    ds->open();
    if (ds->AfterScroll)
        ds->AfterScroll(ds);
    m_form.DBGFrm()->setFocus();
}
