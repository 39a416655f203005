// The master form's start-up (FormCreate) in its order, with the program login, the access
// decision, the first data and the host's criteria. The features hear it at three stages
// (MasterFormStage).
#include "forms/master/TfrmFormaMaestro.h"

#include "audit/TKDatasetLog.h"
#include "components/TKNavegador.h"
#include "components/TKPField.h"
#include "components/TKsCmbCodigo.h"
#include "components/TKsDivPol.h"
#include "components/TKsFecha.h"
#include "components/TTarvelDBgrid.h"
#include "forms/master/MasterFeatureHost.h"
#include "forms/master/MasterRecordGuards.h"
#include "forms/master/SessionHandOff.h"
#include "forms/master/TFormConnection.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"
#include "translation/TKLngDefi.h"
#include "forms/master/MasterLanguage.h"

#include <QApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QRegularExpression>

namespace {

// Removes every occurrence of each word, ignoring case.
QString removeAll(QString text, const QStringList& words)
{
    // Works on plain substrings, one word after the other on the result so far: "UPPER(NOM)" with
    // the words UPPER, ( and ) becomes "NOM".
    for (const QString& w : words)
        text.remove(w, Qt::CaseInsensitive);
    return text;
}

} // namespace

// The start-up hangs on the first show, not on the constructor, so by then the form is completely
// built. Later shows just reset m_formClosed, since startOnce returns at once.
void TfrmFormaMaestro::showEvent(QShowEvent* event)
{
    TFrmCliAncestro::showEvent(event);
    m_formClosed = false;
    startOnce();
}

// Runs FormCreate and keeps its exceptions from passing into Qt's event handling. An EAbort ends
// the start-up without a message and is therefore caught first; other errors are shown through
// AppException.
void TfrmFormaMaestro::startOnce()
{
    if (m_started)
        return;
    try {
        FormCreate();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // Showing the error can throw in its turn; the text then goes to the log as the last
        // resort.
        try {
            AppException(&e);
        } catch (const std::exception& shown) {
            qWarning("%s", shown.what());
        }
    }
}

// Each step feeds the next: the session's user data configure the connection, the connection
// carries the login, and the login answer decides on access, permissions, companies and formats.
// An exception in an early step skips the others, and m_accessGranted is then not set.
void TfrmFormaMaestro::FormCreate()
{
    if (m_started)
        return;
    // Set before the work begins. The message boxes below let events through, so the form could be
    // shown again in the middle; a start-up that failed is not repeated either.
    m_started = true;
    TSessionContext& s = sessionContext();

    // 1-2
    // A deep copy: the application outlives this library, and a literal's text lives in the
    // library's own memory, which is gone once the host unloads it.
    const QString title = notasFormTitle();
    QApplication::setApplicationDisplayName(QString(title.unicode(), title.size()));
    s.gLsVexflags.clear();
    // This lookup waits for its result. The first IPv4 address is the one sent with the login; if
    // the host has none, gStIPCliente keeps its former value.
    const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : host.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            s.gStIPCliente = a.toString();
            break;
        }
    }

    // 3
    decorateComponents();
    setUpUserAndConnection();
    hookEvents();
    // At this stage the controls are decorated and the guards hooked, but connectToServer has not
    // run and there is no login answer for a feature to read.
    m_features->startUp(MasterFormStage::Prepared);

    // 4
    connectToServer();

    // 5
    programLogin();

    // 6
    m_pnlPrograma->setText(s.gStNombProg);
    m_recordGuards->clearBeforePost();
    // Two empty slots from the start, so that they can be read and written by index.
    s.gVaRegistroCopiado = QVariantList(2);
    m_bandera = true;
    s.gStMaquinaCliente = QHostInfo::localHostName();

    // 7
    const SessionHandOff::Texts handOff = SessionHandOff::take();
    // Needs the login result as well as the texts handed over, hence its place after programLogin.
    // The exception leaves FormCreate and startOnce shows it.
    if (SessionHandOff::refused(handOff, m_loginResult))
        throw Exception(SessionHandOff::refusedMessage());

    // 8
    if (!decideAccess()) {
        // Set before the signal, so a slot called directly by it already finds the flag. The
        // return leaves permissions, rules and data untouched.
        m_terminateRequested = true;
        emit terminateApplication();
        return;
    }
    m_accessGranted = true;

    // 9
    s.applyLoginAnswer(var::toString(m_loginAnswer.value(0)), var::toString(m_loginAnswer.value(11)));
    // Follows applyLoginAnswer, as it works from the permissions in the session, and precedes
    // activateRules, whose rules look at results such as m_qbeEnabled.
    applyPermissions();
    m_features->activateRules();
    passSessionToComponents();
    // The user and the permissions are settled here, while the main dataset has not been opened by
    // this form yet.
    m_features->startUp(MasterFormStage::SessionReady);

    // 10
    if (var::toBool(m_loginAnswer.value(6))) {
        startWithCompanies();
    } else {
        // The form stays open after this message, but without companies, first data or
        // translation, and the features do not get the DataReady stage.
        DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             QStringLiteral("El Usuario \"%1\" no tiene permisos para la(s) empresa(s) del sistema.")
                                                 .arg(s.gStCodiUsua),
                                             MsgIcon::Error, MsgButtons::Ok);
    }

    // 11
    for (int i = 0; i < kNavigateBtnCount; ++i)
        decorate(m_nav->button(TNavigateBtn(i)));
}

// The companies must be loaded before firstData, which acts on the chosen one, and the date format
// is set before the first rows are shown.
void TfrmFormaMaestro::startWithCompanies()
{
    fillCompanies();
    m_grid->setColorsChanged(false);
    applyDateFormat();
    firstData();
    m_features->startUp(MasterFormStage::DataReady);
    // After firstData, because that may still add the three audit columns to the grid.
    m_grid->buildColumnMenu();
    takeServerValues();
    buildInfoBde();
    // Last, so that what the features, the column menu and buildInfoBde have added is already
    // there to be translated.
    translate();
}

// Reads the answer by position. The version and the date are kept both in the form and in the
// session; QList::value gives an empty variant for an index past the end, so a short answer does
// no harm there.
void TfrmFormaMaestro::takeServerValues()
{
    TSessionContext& s = sessionContext();
    m_gStSvrVersion = var::toString(m_loginAnswer.value(9));
    m_gStSvrDate = var::toString(m_loginAnswer.value(10));
    s.gStSvrVersion = m_gStSvrVersion;
    s.gStSvrDate = m_gStSvrDate;
    s.gInValorSesion = var::toInt(m_loginAnswer.value(12));
    // The last valid index, not the count. With 15 items it is 14: the thread count in item 14 is
    // read, while the trace flag, which would be item 15, keeps its present value.
    const qsizetype high = m_loginAnswer.size() - 1;
    if (high > 13) {
        m_gSmCantHilos = qint16(var::toInt(m_loginAnswer.value(14)));
        // Zero is turned into one, so an answer that carries the item never leaves a thread count
        // of zero.
        if (m_gSmCantHilos == 0)
            m_gSmCantHilos = 1;
    }
    if (high > 14)
        m_gBoTraza = var::toBool(m_loginAnswer.value(15));
    s.gSmCantHilos = m_gSmCantHilos;
    s.gBoTraza = m_gBoTraza;
}

// Loads the dictionary for the user and the program, translates the form and then those of its
// direct children that hold components of their own. Whatever fails on the way, the start-up goes
// on and texts not reached stay as they are.
void TfrmFormaMaestro::translate()
{
    const TSessionContext& s = sessionContext();
    try {
        InicLanguage(m_cdsTemporal, s.gStCodiUsua, s.gStNombProg);
        Traducir(this);
        if (m_lngDefi->diccionarios())
            setWindowTitle(m_lngDefi->translateText(windowTitle()));
        // Datasets and the translator itself are passed over, and so are children without
        // children, which have nothing inside to walk through.
        for (QObject* c : children()) {
            if (qobject_cast<TComponent*>(c) && !qobject_cast<TDataSet*>(c) && !c->children().isEmpty()
                && !qobject_cast<TKLngDefi*>(c))
                Traducir(c);
        }
        if (m_lngDefi->diccionarios())
            m_language = std::make_unique<MasterLanguage>(*this, *m_lngDefi);
    } catch (...) {
        // The program keeps its built-in texts.
    }
}

// Opens the connection that programLogin uses next. Without DCOM the server is also told the
// protocol and the application server, and this has to happen before the login call.
void TfrmFormaMaestro::connectToServer()
{
    const TSessionContext& s = sessionContext();
    m_dcom->setConnected(true);
    if (!s.isDcom()) {
        QVariantList args{s.gStProtocolo, s.gStServidorApp};
        m_dcom->appServer()->call(QStringLiteral("Set_Appserver"), args);
    }
}

// findChildren goes down through all levels, so controls of the record view are reached too. It
// sees what exists at this moment: a control added at the Prepared stage or later has to be
// decorated by whoever adds it.
void TfrmFormaMaestro::decorateComponents()
{
    // Lookup buttons, date pickers, division pickers and query-by-example buttons other than
    // DBQbe1 get their glyphs and the status-line hints (the notes button its own at the Prepared stage); every suite
    // navigator its height and hints.
    for (TKsFecha* f : findChildren<TKsFecha*>()) {
        f->setFixedSize(28, 28);
        f->loadGlyph(QStringLiteral("Fecha"), 2);
        decorate(f);
    }
    for (TKPField* lupa : findChildren<TKPField*>()) {
        lupa->loadGlyph(QStringLiteral("KPFIELD"), 2);
        decorate(lupa);
    }
    for (TKsDivPol* division : findChildren<TKsDivPol*>()) {
        division->loadGlyph(QStringLiteral("KsDivPol"), 2);
        decorate(division);
    }
    for (TKSDBQbe* q : findChildren<TKSDBQbe*>()) {
        // The form owns its query dialogs: saved queries go under its name, docked or not.
        q->setOwnerForm(this);
        if (q != DBQbe1()) {
            q->setFixedSize(28, 28);
            q->loadGlyph(QStringLiteral("QBE"), 2);
            decorate(q);
        }
    }
    for (TKNavegador* nav : findChildren<TKNavegador*>()) {
        nav->setFixedHeight(28);
        // A navigator that already has hints of its own keeps them.
        if (nav->hints().isEmpty())
            nav->setHints(TKNavegador::suiteHints());
        for (int i = 0; i < kNavigateBtnCount; ++i)
            decorate(nav->button(TNavigateBtn(i)));
    }
}

// setUpUser comes first, since the status panel and the connection both read what it puts into the
// session. Without a main dataset it gets an empty list of field names.
void TfrmFormaMaestro::setUpUserAndConnection()
{
    TSessionContext& s = sessionContext();
    QStringList fieldNames;
    // Before the login only the persistent fields (or field definitions) are known; the
    // first data takes the server's whole field list (firstData).
    if (TClientDataSet* ds = qbe().dataset()) {
        // Fields and field definitions are both collected, so a name can stand in the list twice.
        for (const TField* f : ds->fields())
            fieldNames << f->fieldName();
        for (const FieldDef& d : ds->fieldDefs())
            fieldNames << d.name;
    }
    s.setUpUser(fieldNames);
    m_pnlUsuario->setText(s.gStUsuarioWindows + QLatin1Char(':') + s.gStCodiUsua);
    m_dcom->configure(s);
}

void TfrmFormaMaestro::hookEvents()
{
    // The handler holds a pointer to this form and is therefore valid only while the form lives.
    // As in startOnce, an error raised while showing an error is logged.
    UiErrors::setHandler([this](const Exception& e) {
        try {
            AppException(&e);
        } catch (const std::exception& shown) {
            qWarning("%s", shown.what());
        }
    });
    // Switches off the navigator's own question, so a delete goes directly to the dataset and the
    // guard chain hooked below.
    m_nav->setConfirmDelete(false);
    // The guard chain of the main dataset: the record guards, the features', then the
    // handlers the program had put there.
    if (TClientDataSet* ds = qbe().dataset())
        m_features->guards().hook(ds);
}

// Sends the session's user, program and client data and keeps the result code and the answer list,
// from which the later steps read by index.
void TfrmFormaMaestro::programLogin()
{
    TSessionContext& s = sessionContext();
    const QVariantList input{s.gStLlaveLogin, s.gStCodiUsua,   s.gStClave,     s.gStTipoUsuario,
                             s.gStCodiEmpr.toInt(), s.gStNombProg, s.gStIPCliente, s.gStProtocolo};
    // The input list travels as a single argument. The other two are filled by the call: the
    // second with the answer, the third with the error text, both read back from args below.
    QVariantList args{QVariant(input), QVariant(QVariantList()), QVariant(QString())};
    const QVariant rc = appServer()->call(QStringLiteral("ProgramLogin"), args);
    m_loginResult = var::toInt(rc);
    m_loginAnswer = args.value(1).toList();
    // Only code 1 stops here, with the server's text. Other codes go on and are judged with the
    // handed-over texts in FormCreate.
    if (m_loginResult == 1)
        throw Exception(QStringLiteral("Error al iniciar sesión: ") + var::toString(args.value(2)));
}

// Refuses in two cases, a session without user code and a login answer whose item 4 is set, and
// tells the user why before returning false. FormCreate then asks for the end of the program.
bool TfrmFormaMaestro::decideAccess()
{
    TSessionContext& s = sessionContext();
    if (s.gStCodiUsua.isEmpty()) {
        DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             QString::fromUtf8("TarveL\rNo Existe Usuario de Conexión a TarveL!!"),
                                             MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    if (var::toBool(m_loginAnswer.value(4))) {
        // Item 3 holds the server's reason. If that message cannot be shown, a fixed text takes
        // its place; access is refused either way.
        try {
            DialogService::instance().messageBox(notasFormTitle(),
                                                 QStringLiteral("TarveL\r") + var::toString(m_loginAnswer.value(3)),
                                                 MsgIcon::Error, MsgButtons::Ok);
        } catch (const Exception&) {
            DialogService::instance().messageBox(
                notasFormTitle(), QStringLiteral("TarveL\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"),
                MsgIcon::Error, MsgButtons::Ok);
        }
        return false;
    }
    return true;
}

void TfrmFormaMaestro::passSessionToComponents()
{
    // Lookup fields and attachment buttons take the session here as they are added to the
    // framework; the notes buttons take it at the SessionReady stage.
    const TSessionContext& s = sessionContext();
    // This log belongs to the main dataset alone; the datasets of the record view went into
    // m_logList in applyPermissions.
    m_kdtstLgFrm->setDataSet(m_dtsFrm->dataSet());
    m_kdtstLgFrm->setEnabled(true);
    m_kdtstLgFrm->setUsua(s.gStCodiUsua);
}

// Items 7 and 8 are comma-separated lists matched by position: "1,2" with "Norte,Sur" gives 1
// Norte and 2 Sur. A name must not contain a comma, or the names after it move by one.
void TfrmFormaMaestro::fillCompanies()
{
    TSessionContext& s = sessionContext();
    const QStringList codes = var::toString(m_loginAnswer.value(7)).split(QLatin1Char(','));
    const QStringList names = var::toString(m_loginAnswer.value(8)).split(QLatin1Char(','));
    m_cmbEmpresa->fillPairs(codes, names);
    // The session's company is preferred. If the list does not have it, the first entry is taken,
    // and with an empty list nothing is selected.
    if (!m_cmbEmpresa->selectCodigo(s.gStCodiEmpr))
        m_cmbEmpresa->setItemIndex(m_cmbEmpresa->count() > 0 ? 0 : -1);
}

void TfrmFormaMaestro::applyDateFormat()
{
    TSessionContext& s = sessionContext();
    // A working copy of the formats. The client date is parsed with it before the format changes:
    // "01/02/2024" written day first would otherwise be read as the second of January under a
    // month-first format.
    FormatSettings fs = FormatSettings::current();
    // The host's build date-time, with its time: in the current format or as the menu
    // writes it ("yyyy-MM-dd HH:mm:ss").
    const QDateTime clientDate = fs.parseDateTime(s.gStFechaCliente);
    const QString format = var::toString(m_loginAnswer.value(13)).trimmed();
    if (!format.isEmpty()) {
        fs.dateFormat = format;
        FormatSettings::setCurrent(fs);
        // Every query-by-example button of the form (the record view's too) takes it.
        for (TKSDBQbe* button : findChildren<TKSDBQbe*>())
            button->setFormatoFecha(format);
        qbe().setFormatoFecha(format);
    }
    // Written back in the format now in force. A text that could not be parsed as a date stays as
    // the host gave it.
    if (clientDate.isValid())
        s.gStFechaCliente = fs.formatDateTime(clientDate);
}

// Opens the main dataset either plainly or with the criteria handed over by the host. The company
// change runs in both cases, and even without a dataset, before anything is opened here.
void TfrmFormaMaestro::firstData()
{
    TSessionContext& s = sessionContext();
    TClientDataSet* ds = qbe().dataset();
    if (ds) {
        // Remembers whether the command already has a WHERE, as a whole word in any case.
        // openWithHostCriteria uses the mark to join its first condition with AND (1) or with
        // WHERE (0).
        DBQbe1()->setTag(QRegularExpression(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption)
                             .match(ds->commandText())
                             .hasMatch()
                         ? 1
                         : 0);
        qbe().inicializar(s.gBoUsuaAudi);
        // A filter text without the flag counts only if it names a field that the dataset has. The
        // check may cost a call to the server, so it is made only when there is such a text.
        if (!s.gBoFiltroInicial && !s.gStFiltroInicial.trimmed().isEmpty())
            s.gBoFiltroInicial = TSessionContext::filterNamesField(s.gStFiltroInicial, serverFieldNames(ds));
    }
    cmbEmpresaChange();
    if (!ds)
        return;
    if (!s.gBoFiltroInicial) {
        if (!ds->active())
            ds->open();
        if (s.gBoUsuaAudi) {
            // A user with the audit flag also sees the three stamp fields as grid columns; the
            // other users have them only in the stamp below the grid.
            for (const char* field : {"act_usua", "act_hora", "act_esta"}) {
                TColumn* c = m_grid->columns()->add();
                c->setFieldName(QString::fromLatin1(field));
            }
        }
        return;
    }
    openWithHostCriteria(ds);
}

// Finds the name by which the query refers to the main table. "SELECT * FROM EMPLE E, CARGO C
// WHERE ..." with EMPLE gives "E"; "FROM EMPLE" alone gives an empty text, and the conditions then
// go without a prefix.
QString TfrmFormaMaestro::mainTableAlias(const QString& commandText, const QString& mainTable)
{
    if (mainTable.trimmed().isEmpty())
        return QString();
    // The lazy group stops at the first WHERE, GROUP or ORDER, or at the end of the text. The dot
    // matches line breaks as well, because a command may run over several lines.
    static const QRegularExpression fromRe(QStringLiteral("\\bFROM\\b(.*?)(\\bWHERE\\b|\\bGROUP\\b|\\bORDER\\b|$)"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = fromRe.match(commandText);
    if (!m.hasMatch())
        return QString();
    for (const QString& item : m.captured(1).split(QLatin1Char(','))) {
        const QString t = item.simplified();
        if (!t.contains(mainTable.trimmed(), Qt::CaseInsensitive))
            continue;
        // simplified() has reduced the white space to single blanks, so what follows the first
        // blank is the alias.
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        return blank < 0 ? QString() : t.mid(blank + 1).trimmed();
    }
    return QString();
}

// Joins the names known locally with those the server reports for the command. Without a remote
// server the local ones are all there is; names may occur twice, which does not matter for a
// lookup.
QStringList TfrmFormaMaestro::serverFieldNames(TClientDataSet* ds)
{
    QStringList names;
    for (const TField* f : ds->fields())
        names << f->fieldName();
    if (!ds->remoteServer())
        return names;
    DataRequest request;
    request.provider = ds->providerName();
    request.commandText = ds->commandText();
    request.params = ds->params().toParamValues();
    // No rows are wanted, only the description of the query's fields. The dataset itself is not
    // opened by this request.
    request.maxRows = 0;
    request.metadataOnly = true;
    const DataPacket described = ds->remoteServer()->getData(request);
    for (const FieldDef& d : described.fields())
        names << d.name;
    return names;
}

// With "SELECT * FROM EMPLE E", company 5 and the filter "COD = 10 AND UPPER(NOM) = 'ANA'", the
// command ends in WHERE E.COD_EMPR = 5 AND E.COD = 10 AND UPPER(E.NOM) = 'ANA'. If no row matches,
// a new record is started with the criteria as its values.
void TfrmFormaMaestro::openWithHostCriteria(TClientDataSet* ds)
{
    TSessionContext& s = sessionContext();
    const QString alias = mainTableAlias(ds->commandText(), mainTableOf(ds));
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql = qbe().originalSql().isEmpty() ? ds->commandText() : qbe().originalSql();
    sql += (qbe().tag() == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + prefix
        + QStringLiteral("COD_EMPR = ") + s.gStCodiEmpr;
    QString conditions;
    for (const QString& piece : s.gStFiltroInicial.toUpper().split(QStringLiteral("AND"))) {
        const QString condition = piece.trimmed();
        // A filter that begins with AND yields an empty first piece, which would otherwise add a
        // condition without content.
        if (condition.isEmpty())
            continue;
        // Only the leading "UPPER(" moves in front of the prefix: one on the value side
        // (UPPER(NOM) = UPPER('X')) stays where it is.
        static const QString upper = QStringLiteral("UPPER(");
        if (condition.startsWith(upper))
            conditions += QStringLiteral(" AND UPPER(") + prefix + condition.mid(upper.size()).trimmed();
        else
            conditions += QStringLiteral(" AND ") + prefix + condition;
    }
    ds->close();
    ds->setCommandText(sql + QLatin1Char(' ') + conditions);
    ds->open();
    // The record is only started and prefilled here, not posted; saving it is left to the user.
    if (ds->isEmpty()) {
        ds->append();
        QString criteria = s.gStFiltroInicial.trimmed();
        if (!criteria.startsWith(QLatin1String("AND"), Qt::CaseInsensitive))
            criteria.prepend(QStringLiteral("AND "));
        bool more = true;
        // HallarVariyValor cuts one condition off the text per round and clears the flag with the
        // last one. That happens before the field is looked up, so skipping an unknown field
        // cannot keep the loop going.
        while (more) {
            QString field, value;
            HallarVariyValor(criteria, more, field, value);
            TField* f = ds->findField(field);
            if (!f)
                continue;
            if (isTextType(f->dataType()))
                f->setAsString(value);
            else
                f->setAsFloat(value.toDouble());
        }
    }
    s.gBoFiltroInicial = false;
}

// Takes the first condition off the text. "AND COD = 10 AND UPPER(NOM) = 'Ana'" gives COD and 10
// and leaves "AND UPPER(NOM) = 'Ana'"; the next call gives NOM and Ana, empties the text and sets
// pBoCade to false. The caller must start with true, since the flag is never set to true here.
void TfrmFormaMaestro::HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStVari, QString& pStValo)
{
    const qsizetype first = pCadena.indexOf(QStringLiteral("AND"), 0, Qt::CaseInsensitive);
    QString rest = (first < 0 ? pCadena : pCadena.mid(first + 3)).trimmed();
    QString condition;
    // A following "AND" at position 2 or later (1-based) ends this condition.
    const qsizetype next = rest.indexOf(QStringLiteral("AND"), 1, Qt::CaseInsensitive);
    if (next >= 1) {
        condition = rest.left(next);
        pCadena = rest.mid(next);
    } else {
        condition = rest;
        pCadena.clear();
        pBoCade = false;
    }
    condition.remove(QLatin1Char(' '));
    // The first equals sign divides name and value. Without one the whole condition counts as the
    // name and the value is empty.
    const qsizetype eq = condition.indexOf(QLatin1Char('='));
    const QString left = eq < 0 ? condition : condition.left(eq);
    const QString right = eq < 0 ? QString() : condition.mid(eq + 1);
    pStVari = removeAll(left.toUpper().trimmed(), {QStringLiteral("UPPER"), QStringLiteral("("), QStringLiteral(")")});
    pStValo = removeAll(right.trimmed(), {QStringLiteral("UPPER"), QStringLiteral("("), QStringLiteral(")"),
                                          QStringLiteral("'")});
}
