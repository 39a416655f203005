// The master form's company selector and what follows the company: the server's company,
// the company flags of the program, the status line's colours and the connection caption.
#include "forms/master/TfrmFormaMaestro.h"

#include "forms/master/MasterLanguage.h"

#include "components/TKNavegador.h"
#include "components/TKsCmbCodigo.h"
#include "forms/master/MasterFeatureHost.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/TDBText.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QLabel>

namespace {

// Suite colours keep red in the lowest byte and blue in the third, the reverse of Qt's usual RGB
// number, so the bytes are taken apart one by one: 0x06FFFF gives red 255, green 255, blue 6, a
// yellow.
QColor fromSuiteColor(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

void TfrmFormaMaestro::companyChosen()
{
    const QString code = m_cmbEmpresa->codigo().trimmed();
    // The selector says so again when the entry shown is chosen once more.
    if (code == m_companyShown)
        return;
    bool resolved = false;
    try {
        // The selector already shows the new entry here. When the user stays on the record or the
        // save raises an error, the former code is selected again, so that the selector keeps
        // naming the company whose data is on screen.
        resolved = resolvePendingChanges();
    } catch (...) {
        m_cmbEmpresa->selectCodigo(m_companyShown);
        throw;
    }
    if (!resolved) {
        m_cmbEmpresa->selectCodigo(m_companyShown);
        return;
    }
    cmbEmpresaChange();
}

void TfrmFormaMaestro::cmbEmpresaChange()
{
    TSessionContext& s = sessionContext();
    const QString code = m_cmbEmpresa->codigo().trimmed();
    qbe().setCodEmpr(code);
    m_cdsGnEmpre->close();
    m_cdsGnEmpre->params().paramByName(QStringLiteral("PSM_COD_EMPR")).setValue(QVariant::fromValue(qint16(code.toInt())));
    m_cdsGnEmpre->open();

    if (code != QLatin1String("0")) {
        s.gStCodiEmpr = code;
        s.gStNombEmpr = m_cmbEmpresa->currentText().trimmed();
        m_appTag = code.toInt();
        // The navigator's tag remembers that company "0" took the insert button away. Only then is
        // it given back, so a button that was hidden for another reason, such as a missing
        // permission, stays hidden.
        if (component::tag(m_nav) == 1) {
            TNavButtonSet v = m_nav->visibleButtons();
            v.insert(TNavigateBtn::nbInsert);
            m_nav->setVisibleButtons(v);
            component::setTag(m_nav, 0);
        }
        // Without the initial filter, a condition that is never true empties the view instead of
        // loading every record of the new company.
        if (!s.gBoFiltroInicial && qbe().dataset())
            qbe().kquery(QStringLiteral(" AND 1=0"));
        setStatusColors(code != s.gStEmpresaInicial);
    } else {
        m_appTag = 0;
        // Hidden already (by an earlier "0"), the button keeps what was remembered then.
        TNavButtonSet v = m_nav->visibleButtons();
        if (v.contains(TNavigateBtn::nbInsert)) {
            component::setTag(m_nav, 1);
            v.remove(TNavigateBtn::nbInsert);
            m_nav->setVisibleButtons(v);
        }
        // The same empty result for company "0", but the condition continues a WHERE clause only
        // when the query's tag is 1; otherwise it has to open the clause itself.
        if (!s.gBoFiltroInicial && qbe().dataset())
            qbe().kquery(qbe().tag() == 1 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    }
    s.gSmEmpresaActual = qint16(m_appTag);
    // The call takes one argument that is itself a list, hence the nested list around the company
    // number.
    QVariantList args{QVariant(QVariantList{m_appTag})};
    appServer()->call(QStringLiteral("AsignaEmpresa"), args);
    reloadVexflags();
    // Recorded only after the server call and the flag reload went through. If either throws,
    // companyChosen still sees the former company, and choosing the same entry again repeats the
    // change.
    m_companyShown = code;
    m_features->companyChanged(code);
    if (m_language)
        m_language->companyChanged();
}

// Fills the session's flag list for the current program through the shared scratch dataset, whose
// previous statement and rows are lost. Both sides of the program comparison are trimmed and
// upper-cased, and so are the stored flags, so lookups must use upper case. With no flags the menu
// item is disabled.
void TfrmFormaMaestro::reloadVexflags()
{
    TSessionContext& s = sessionContext();
    s.gLsVexflags.clear();
    m_cdsTemporal->close();
    m_cdsTemporal->setCommandText(
        QStringLiteral(" SELECT COD_VARI FROM GN_DVEXI \r\n WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG "));
    m_cdsTemporal->params().paramByName(QStringLiteral("P_COD_PROG")).setValue(s.gStNombProg.trimmed().toUpper());
    m_cdsTemporal->open();
    for (m_cdsTemporal->first(); !m_cdsTemporal->eof(); m_cdsTemporal->next())
        s.gLsVexflags << m_cdsTemporal->fieldByName(QStringLiteral("COD_VARI"))->asString().trimmed().toUpper();
    m_cdsTemporal->close();
    m_features->setItemEnabled(menuItem(QStringLiteral("MnuIGnVexif")), !s.gLsVexflags.isEmpty());
}

void TfrmFormaMaestro::setStatusColors(bool otherCompany)
{
    const QColor c = palette().color(otherCompany ? QPalette::ToolTipBase : QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{m_panel4, m_pd, m_pnlUsuario, m_pnlPrograma, m_pnlEmpresa}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, c);
        w->setPalette(pal);
    }
}

// Trace wins over the engine's own colour. Engine names are matched with their case, and an
// unlisted one yields kClNone, which tells buildInfoBde to leave the panel's colour alone.
quint32 TfrmFormaMaestro::engineColor(const QString& engine, bool trace)
{
    if (trace)
        return 0x06FFFF;
    if (engine == QLatin1String("ORA"))
        return 0x0000FF;
    if (engine == QLatin1String("MSSQL"))
        return 0xFF0000;
    if (engine == QLatin1String("PG"))
        return 0x008000;
    return TFrmCliAncestro::kClNone;
}

// For ORA the base name is put in the server's place and the server argument is ignored: base
// "NOM" reads "Base :  Servidor : NOM".
QString TfrmFormaMaestro::infoBdeCaption(const QString& engine, const QString& base, const QString& server,
                                         const QString& protocol)
{
    QString caption = QStringLiteral("    Motor :") + engine;
    if (engine != QLatin1String("ORA"))
        caption += QStringLiteral("  Base :") + base + QStringLiteral("  Servidor : ") + server;
    else
        caption += QStringLiteral("  Base :") + QStringLiteral("  Servidor : ") + base;
    return caption + QStringLiteral("     Protocolo: ") + protocol;
}

// With engine PG and "localhost" reported, an application server "srv1" is shown as "srv1"; under
// protocol LOCAL the reported name stays, except that SQLITE reads "base local".
QString TfrmFormaMaestro::shownServer(const QString& engine, const QString& reported, const QString& protocol,
                                     const QString& appServer)
{
    const QString host = reported.trimmed();
    const bool ownMachine = engine.compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0 || host.isEmpty()
                            || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                            || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
    if (!ownMachine)
        return reported;
    if (protocol.compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0)
        return engine.compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("base local")
                                                                                 : reported;
    return appServer.trimmed().isEmpty() ? reported : appServer.trimmed();
}

// Needs the login answer and the trace flag to be set first. Entries 0, 1 and 2 are engine, base
// and server; a shorter answer gives empty texts, not an error.
void TfrmFormaMaestro::buildInfoBde()
{
    TSessionContext& s = sessionContext();
    const QString engine = var::toString(m_loginAnswer.value(0));
    const QString base = var::toString(m_loginAnswer.value(1));
    const QString server = var::toString(m_loginAnswer.value(2));
    m_infoBde->setText(infoBdeCaption(engine, base, shownServer(engine, server, s.gStProtocolo, s.gStServidorApp),
                                      s.gStProtocolo));
    // The session keeps the server as reported, not the name chosen for the caption.
    s.gStNombreServidor = server;
    s.gStNombreBase = base;
    const quint32 color = engineColor(engine, m_gBoTraza);
    if (color != kClNone) {
        QPalette pal = m_pnlMotor->palette();
        pal.setColor(QPalette::Window, fromSuiteColor(color));
        m_pnlMotor->setPalette(pal);
    }
}
