/*
 * Puts a button and a hidden panel into the quick filters' bar, and turns the two dates typed
 * there into a new statement for the main dataset. The edits are built once, at the DataReady
 * stage or on the first open(), whichever comes first. open() moves the panel onto the form's main
 * panel; run() checks the dates, replaces statement and parameters, reopens the dataset and lets
 * close() put the panel back. An application-wide event filter screens the keys and the exit of
 * both edits.
 */
#include "forms/master/MasterAuditDateFilter.h"

#include "forms/master/MasterFilterSql.h"
#include "features/MasterFormHost.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TParams.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>

MasterAuditDateFilter::MasterAuditDateFilter(TfrmFormaMaestro& form) : m_form(form)
{
    // Watched application-wide, like the form's keys, and installed after the form's
    // filter so that it comes first: a refused key never reaches the form's Tab handling.
    qApp->installEventFilter(this);
}

MasterAuditDateFilter::~MasterAuditDateFilter()
{
    qApp->removeEventFilter(this);
}

void MasterAuditDateFilter::contribute(MasterFormHost& host)
{
    const ItemPlace inPanel = ItemPlace::atEnd(QString::fromLatin1(MasterFormHost::kFilterPanel));
    TSpeedButton* open = host.addToolButton(QStringLiteral("SpFiltroFecha"), QStringLiteral("FECHA1"),
                                            QStringLiteral("Seleccionar X Fecha Auditoria"), inPanel);
    // The local variable open hides the method of that name, so the lambda has to say
    // this->open().
    open->OnClick = [this] { UiErrors::guard([this] { this->open(); }); };
    // The panel's edits and button come with the start-up.
    m_panel = new QWidget(host.form());
    m_panel->setObjectName(QStringLiteral("PnlFecFilt"));
    m_panel->setFixedSize(208, 26);
    m_panel->hide();
    host.addToolWidget(m_panel, inPanel);
    // Read only after the host has placed the panel: its parent is now the widget of the bar, no
    // longer the form, and close() returns it there.
    m_home = m_panel->parentWidget();
}

void MasterAuditDateFilter::startUp(MasterFormStage stage)
{
    if (stage == MasterFormStage::DataReady)
        build();
}

void MasterAuditDateFilter::build()
{
    // m_start doubles as the mark that the edits exist, since both startUp() and open() call here.
    if (m_start)
        return;
    m_start = new QLineEdit(m_panel);
    m_start->setObjectName(QStringLiteral("EdtFecIfil"));
    m_start->setGeometry(2, 2, 87, 22);
    m_end = new QLineEdit(m_panel);
    m_end->setObjectName(QStringLiteral("EdtFecFfil"));
    m_end->setGeometry(92, 2, 87, 22);
    // Date boxes: only a date of the session's format can be typed.
    for (QLineEdit* e : {m_start, m_end})
        e->setInputMask(FieldInput::dateMask(FormatSettings::current().dateFormat));
    m_run = new TSpeedButton(m_panel);
    m_run->setObjectName(QStringLiteral("SpFecFiltr"));
    m_run->setGeometry(182, 2, 23, 22);
    m_run->OnClick = [this] { UiErrors::guard([this] { run(); }); };
}

bool MasterAuditDateFilter::acceptsDateKey(QChar key)
{
    QString separators = FormatSettings::current().dateFormat;
    // What is left after the pattern letters are removed are the separators, and the first one is
    // accepted: "dd/MM/yyyy" leaves "//", so '/' passes. The control codes below matter to direct
    // callers only, as eventFilter() passes on printable characters alone.
    separators.remove(QRegularExpression(QStringLiteral("[dMyhmsz]")));
    return key == QChar(7) || key == QChar(8) || key == QChar(9) || key == QChar(13) || key.isDigit()
        || (!separators.isEmpty() && key == separators.at(0));
}

void MasterAuditDateFilter::open()
{
    build();
    const QString today = Clock::today().toString(FormatSettings::current().dateFormat);
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_end, m_run})
        w->setEnabled(true);
    m_start->setText(today);
    m_end->setText(today);
    m_run->loadGlyph(QStringLiteral("FECHA1"), 2);
    // Qt hides a widget when its parent changes, so show() has to come after this; raise() then
    // puts the panel above its new siblings.
    m_panel->setParent(m_form.PnlFrmPrncpal());
    m_panel->move(456, 0);
    m_panel->show();
    m_panel->raise();
}

void MasterAuditDateFilter::checkEdit(QLineEdit* edit)
{
    // An edit that is not on screen is not checked, so a closed panel raises no complaint.
    if (!edit || !edit->isVisible())
        return;
    if (QDate::fromString(edit->text().trimmed(), FormatSettings::current().dateFormat).isValid())
        return;
    edit->setFocus();
    throw Exception(QString::fromUtf8("Formato de Fecha no Válido"));
}

void MasterAuditDateFilter::close()
{
    m_panel->hide();
    if (!m_home)
        return;
    m_panel->setParent(m_home);
    m_home->layout()->addWidget(m_panel);
    m_panel->hide();
}

void MasterAuditDateFilter::run()
{
    // Both dates are checked before the dataset is touched: a refused date leaves the statement,
    // the open data and the panel as they were.
    const QString format = FormatSettings::current().dateFormat;
    const QDate start = QDate::fromString(m_start->text().trimmed(), format);
    if (!start.isValid()) {
        m_start->setFocus();
        throw Exception(QString::fromUtf8("Formato de Fecha no válido"));
    }
    const QDate end = QDate::fromString(m_end->text().trimmed(), format);
    if (!end.isValid()) {
        m_panel->setFocus();
        throw Exception(QString::fromUtf8("Formato de Fecha no válido"));
    }
    // Equal dates pass and select a single day.
    if (end < start)
        throw Exception(QStringLiteral("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"));

    TClientDataSet* ds = m_form.requireMainDataSet();
    // The original statement kept by the query by example has priority; the dataset's current text
    // serves only when there is none.
    const QString statement = m_form.qbe().originalSql().isEmpty() ? ds->commandText() : m_form.qbe().originalSql();
    const QString alias = TfrmFormaMaestro::mainTableAlias(statement, TfrmFormaMaestro::mainTableOf(ds));
    const int company = m_form.applicationTag();
    const MasterFilterSql::Base base = MasterFilterSql::base(statement, alias, company);
    // The program's own parameters survive the new statement, by name.
    QList<TParam> kept;
    // The parameters are copied before the statement is replaced, and only when the base keeps its
    // WHERE; otherwise none are carried over.
    if (base.keepsWhere) {
        for (int i = 0; i < ds->params().count(); ++i)
            kept << ds->params()[i];
    }
    ds->close();
    ds->setCommandText(MasterFilterSql::compose(base, MasterFilterSql::auditDateConditions(alias),
                                                MasterFilterSql::auditDateOrder(alias)));
    TParams& params = ds->params();
    for (const TParam& p : kept) {
        // A parameter that the new statement no longer has is skipped.
        if (TParam* target = params.findParam(p.name())) {
            target->setDataType(p.dataType());
            target->setValue(p.value());
        }
    }
    // The filter's own three parameters are set after the kept ones, so a value carried over under
    // the same name, as from an earlier run, is overwritten.
    TParam& from = params.paramByName(QStringLiteral("PDT_ACT_HORA_INIC"));
    from.setDataType(FieldType::DateTime);
    from.setValue(QDateTime(start, QTime(0, 0)));
    TParam& to = params.paramByName(QStringLiteral("PDT_ACT_HORA_FINA"));
    to.setDataType(FieldType::DateTime);
    // The upper bound is the midnight that ends the last day: 3 to 5 March gives 3 March 00:00 and
    // 6 March 00:00, which covers all of the 5th.
    to.setValue(QDateTime(end.addDays(1), QTime(0, 0)));
    TParam& companyParam = params.paramByName(QStringLiteral("P_COD_EMPR"));
    companyParam.setDataType(FieldType::Smallint);
    // Narrowed to 16 bits to match the Smallint type, so the form's tag must not exceed 32767.
    companyParam.setValue(QVariant::fromValue(qint16(company)));
    ds->open();
    // Called by hand so that whatever follows the current row is brought up to date with the new
    // data. An exception before this point leaves the panel open.
    if (ds->AfterScroll)
        ds->AfterScroll(ds);
    close();
}

bool MasterAuditDateFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of every object in the application, and m_start is null until
    // build() has run, so everything but the two edits is passed on here.
    if (!m_start || (watched != m_start && watched != m_end))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only typed characters are checked: editing keys and shortcuts (Ctrl+A, Delete,
        // Ctrl+V) work as in every box.
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed && !acceptsDateKey(key->text().at(0)))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        auto* edit = static_cast<QLineEdit*>(watched);
        // checkEdit() throws on a bad date; the guard is needed because an exception must not
        // travel through Qt's event dispatch.
        UiErrors::guard([this, edit] { checkEdit(edit); });
    }
    return QObject::eventFilter(watched, event);
}
