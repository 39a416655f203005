/*
 * Gives a client data module its access to the application server: it opens parameterised queries,
 * runs statements, asks for running numbers and stamps audit fields. inicializar comes first,
 * since it takes the connection from the main dataset and hands it to the client datasets the
 * module owns; later server calls reach it through server(). The consultar overloads end in the
 * one that binds values by position, which reConsultar and the filtered generarRMT also use. The
 * validarVariant functions turn unsuitable values into an empty or zero result instead of raising.
 */
#include "data/TKDtmCliente.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/TDtmGnLibre.h"
#include "session/EngineCode.h"
#include "session/SuiteText.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <limits>

namespace {

const QString kStampUser = QStringLiteral("ACT_USUA");
const QString kStampTime = QStringLiteral("ACT_HORA");
const QString kStampState = QStringLiteral("ACT_ESTA");
const QString kCompany = QStringLiteral("COD_EMPR");

// Names written into the statement text must be plain identifiers (optionally
// schema-qualified): anything else could change what the statement does.
QString checkedIdentifier(const QString& name)
{
    // At most one dot is accepted, so "A.B" passes while "A.B.C" or a name containing a space
    // raises.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!plain.match(name).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid identifier '%1'").arg(name));
    return name;
}

void setIntegerParam(TParam& p, const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // An unsigned value above the signed 64-bit range turns negative in toLongLong:
    // 18446744073709551615 would read as -1 and pass the range test below. It is therefore
    // compared in its own type.
    const bool unsignedBig = v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<int>::max());
    if (!ok || unsignedBig || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw EVariantError(QStringLiteral("Overflow while converting variant of type (%1) into type (Integer)")
                                .arg(QLatin1String(var::kindName(var::kind(v)))));
    p.setAsInteger(int(n));
}

} // namespace

// The helper dataset is owned by the module, so the loop in inicializar gives it the connection
// like the other datasets. Until then it has none from here.
TKDtmCliente::TKDtmCliente(QObject* owner) : TComponent(owner)
{
    m_qryTemporal = new SClientDataSet(this);
    m_qryTemporal->setName(QStringLiteral("QryTemporal"));
    m_qryTemporal->setProviderName(QStringLiteral("DtsPTemporal"));
    m_qryTemporal->setSAuditFields(true);
    m_qryTemporal->setCompany(0);
}

TKDtmCliente::~TKDtmCliente() = default;

// Both checks come before the first assignment, so a missing dataset or a connection of another
// type leaves the earlier state as it was. Failure is reported by exception; the only value
// returned is true.
bool TKDtmCliente::inicializar(SClientDataSet* pMainDataSet, const QString& pCodiUsua, const QString& pDriverDB)
{
    try {
        if (!pMainDataSet)
            throw Exception(QStringLiteral("Debe asignar el dataset principal del programa"));
        auto* connection = qobject_cast<SDCOMConnection*>(pMainDataSet->remoteServerComponent());
        if (!connection)
            throw Exception(QStringLiteral("El servidor remoto no está asignado o no es del tipo SDCOMConnection"));
        gStDriver = enginecode::normalize(pDriverDB);
        gStCodiUsua = pCodiUsua;
        m_mainDataSet = pMainDataSet;
        m_connection = connection;
        for (QObject* c : components())
            if (auto* ds = qobject_cast<SClientDataSet*>(c))
                ds->setRemoteServer(connection);
        // The hook runs last, when the driver, user and connection are already set and the owned
        // datasets can reach the server. An error it raises gets the prefix below, but the
        // assignments stay.
        if (OnInicializa)
            OnInicializa(this);
        return true;
    } catch (const EAbort&) {
        // An abort passes on unchanged, without the error prefix the other handlers add.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Error inicializando el DataModule principal. Error : ") + e.message());
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Error inicializando el DataModule principal. Error : ") + QString::fromLocal8Bit(e.what()));
    }
}

// The connection set by inicializar wins over the dataset's own. The latter serves only as a
// fallback before initialisation, so a call without a dataset raises at that stage.
AppServerPtr TKDtmCliente::server(TDataSet* forDataSet) const
{
    if (m_connection)
        return m_connection->appServer();
    if (auto* ds = qobject_cast<SClientDataSet*>(forDataSet))
        if (TCustomRemoteServer* c = ds->remoteServerComponent())
            return c->appServer();
    throw EDatabaseError(QStringLiteral("%1: no application server connection; call Inicializar first").arg(name()));
}

// Stamps the current row only while it is being edited or inserted; in other states it does
// nothing. The time comes from the server, so the clocks of different clients don't affect it.
void TKDtmCliente::asignarAuditoria(TDataSet* dataSet)
{
    if (!dataSet)
        return;
    const TDataSetState state = dataSet->state();
    if (state != TDataSetState::Edit && state != TDataSetState::Insert)
        return;
    // Only a new row receives the working company, so editing keeps the company a row already has.
    // Datasets without that field are accepted.
    if (state == TDataSetState::Insert)
        if (TField* company = dataSet->findField(kCompany))
            company->setValue(qint16(TDtmGnLibre::gSmEmpresaActual()));
    dataSet->fieldByName(kStampUser)->setAsString(gStCodiUsua);
    QVariantList none;
    dataSet->fieldByName(kStampTime)->setValue(server(dataSet)->call(QStringLiteral("BuscarFechaServidor"), none));
    dataSet->fieldByName(kStampState)->setAsString(state == TDataSetState::Edit ? QStringLiteral("M") : QStringLiteral("A"));
}

void TKDtmCliente::consultar(TClientDataSet* dataSet, const QStringList& sql, const QVariantList& values)
{
    consultar(dataSet, sql.join(u'\n'), values);
}

void TKDtmCliente::consultar(TClientDataSet* dataSet, const QString& sql, const QVariantList& values)
{
    // The dataset is closed before its statement changes, and the text must be in place before the
    // values are bound to its parameters.
    dataSet->close();
    dataSet->setCommandText(sql);
    consultar(dataSet, values);
}

// Values match parameters by position. A null or empty value is skipped and its parameter is left
// untouched: {5, null, "X"} sets parameters 0 and 2 only. A non-empty value beyond the last
// parameter raises before the dataset opens.
void TKDtmCliente::consultar(TClientDataSet* dataSet, const QVariantList& values)
{
    dataSet->close();
    TParams& params = dataSet->params();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (var::isNullOrEmpty(v))
            continue;
        if (i >= params.count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        TParam& p = params[i];
        switch (var::kind(v)) {
        case var::Kind::SmallInt:
        case var::Kind::Integer:
        case var::Kind::ShortInt:
        case var::Kind::Byte:
        case var::Kind::Word:
        case var::Kind::LongWord:
        case var::Kind::UInt64:
            setIntegerParam(p, v);
            break;
        case var::Kind::Single:
        case var::Kind::Double:
            p.setAsFloat(v.toDouble());
            break;
        case var::Kind::Date:
            p.setAsDateTime(var::toDateTime(v));
            break;
        case var::Kind::Text:
            // Text made only of blanks is bound as an empty string; other text keeps its outer
            // spaces.
            p.setAsString(validarVariantStr(v, false));
            break;
        default:
            p.setValue(v);
            break;
        }
    }
    dataSet->open();
    if (!dataSet->isEmpty())
        dataSet->first();
}

void TKDtmCliente::reConsultar(TClientDataSet* dataSet, const QVariantList& values, bool force)
{
    // A dataset already open with the same values is not read again: after {1, 20}, asking for {1,
    // 20} only returns to the first row, while {1, 21} reopens. An empty value also reopens,
    // because consultar never binds it and so a comparison would prove nothing.
    bool reopen = force || !dataSet->active() || values.isEmpty();
    const TParams& params = dataSet->params();
    for (int i = 0; i < values.size() && !reopen; ++i)
        reopen = var::isNullOrEmpty(values[i]) || i >= params.count() || !var::equals(values[i], params[i].value());
    if (reopen)
        consultar(dataSet, values);
    if (dataSet->active() && !dataSet->isEmpty())
        dataSet->first();
}

void TKDtmCliente::ejecutarSQL(const QStringList& sql, const QVariantList& values)
{
    ejecutarSQL(sql.join(u'\n'), values);
}

void TKDtmCliente::ejecutarSQL(const QString& sql, const QVariantList& values)
{
    QVariantList in{sql};
    in += values;
    // The server method takes three arguments: the statement followed by its values as one list,
    // an output list, and a text. The text is read back from position 2 when the result is not 0.
    QVariantList args{QVariant(in), QVariantList(), QString()};
    const QVariant rc = server()->call(QStringLiteral("EjecutarSQL"), args);
    if (var::toInt(rc) != 0)
        throw EDatabaseError(var::toString(args.value(2)));
}

int TKDtmCliente::generarRMT(qint16 codEmpr, const QString& tableName, const QString& rmtField)
{
    // The inner QVariant keeps company, table and field together as one argument instead of three.
    QVariantList args{QVariant(QVariantList{QVariant::fromValue(codEmpr), tableName, rmtField})};
    return var::toInt(server()->call(QStringLiteral("GenerarRMT"), args));
}

int TKDtmCliente::generarRMT(const QString& tableName, const QString& rmtField)
{
    return generarRMT(TDtmGnLibre::gSmEmpresaActual(), tableName, rmtField);
}

// Numbers within a group of rows: the highest value among those matching the filters, plus one.
// Without filters the request goes to the server's GenerarRMT for the working company. Values and
// fields pair up by position, so their counts must agree.
int TKDtmCliente::generarRMT(const QString& tableName, const QString& rmtField, const QVariantList& filterValues,
                             const QStringList& filterFields)
{
    if (filterValues.size() != filterFields.size())
        throw Exception(QStringLiteral("Error al generar el RMT. Los parámetros de filtro no coinciden."));
    if (filterFields.isEmpty())
        return generarRMT(tableName, rmtField);
    TStringList& sql = m_qryTemporal->sql();
    m_qryTemporal->close();
    sql.beginUpdate();
    try {
        sql.clear();
        sql.add(QStringLiteral(" SELECT MAX(%1) FROM %2 ").arg(checkedIdentifier(rmtField.trimmed()), checkedIdentifier(tableName.trimmed())));
        for (int i = 0; i < filterFields.size(); ++i) {
            const QString field = checkedIdentifier(suitetext::trim(filterFields[i]).toUpper());
            // The parameter name is the field without underscores: COD_EMPR gives "WHERE COD_EMPR
            // = :CODEMPR". Filter values are bound later and never become part of the text.
            const QString param = QStringLiteral(":") + suitetext::trim(QString(filterFields[i]).remove(u'_')).toUpper();
            sql.add((i == 0 ? QStringLiteral(" WHERE %1 = %2 ") : QStringLiteral("   AND %1 = %2 ")).arg(field, param));
        }
    } catch (...) {
        // An invalid identifier raises in the middle of the update, so endUpdate must run here too
        // to balance beginUpdate.
        sql.endUpdate();
        throw;
    }
    sql.endUpdate();
    consultar(m_qryTemporal, filterValues);
    // MAX without grouping returns one row even when nothing matches, so there is a first field to
    // read. A highest value of 41 gives 42.
    return m_qryTemporal->fields().at(0)->asInteger() + 1;
}

QDateTime TKDtmCliente::validarVariantDate(const QVariant& value)
{
    try {
        if (var::kind(value) != var::Kind::Date)
            return {};
        QDateTime dt;
        // A time alone is placed on the zero day, so 06:00 counts as 0.25 and passes the test
        // below, while midnight counts as 0 and is returned as an invalid date.
        if (value.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), value.toTime());
        else
            dt = var::toDateTime(value);
        if (!dt.isValid() || TField::toDateTimeFloat(dt) <= 0)
            return {};
        return dt;
    } catch (...) {
        return {};
    }
}

// Only the three kinds listed are accepted, and only above zero. A text "5" or a negative number
// gives 0, so callers can't tell these from a real 0.
int TKDtmCliente::validarVariantInt(const QVariant& value)
{
    switch (var::kind(value)) {
    case var::Kind::SmallInt:
    case var::Kind::Integer:
    case var::Kind::Byte: {
        const int n = value.toInt();
        return n > 0 ? n : 0;
    }
    default:
        return 0;
    }
}

double TKDtmCliente::validarVariantNum(const QVariant& value)
{
    // Integers are not converted here: an integer 5 gives 0.0, a double 5.0 gives 5.0.
    switch (var::kind(value)) {
    case var::Kind::Single:
    case var::Kind::Double: {
        const double d = value.toDouble();
        return d > 0 ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

QString TKDtmCliente::validarVariantStr(const QVariant& value, bool upCase)
{
    if (var::kind(value) != var::Kind::Text)
        return {};
    const QString text = value.typeId() == QMetaType::QChar ? QString(value.toChar()) : value.toString();
    if (suitetext::trim(text).isEmpty())
        return {};
    // Upper-casing also trims: " ab " gives "AB" with upCase, and stays " ab " without it.
    return upCase ? suitetext::trim(text).toUpper() : text;
}

// Scans from the first row and stops on the first match, leaving the cursor there. Without a match
// it goes back to the starting row if its bookmark is still valid. An unknown field returns false
// before the cursor moves, and an exception counts as not found.
bool TKDtmCliente::whileLocate(TDataSet* dataSet, const QString& keyFields, const QVariant& keyValues)
{
    if (!dataSet || suitetext::trim(keyFields).isEmpty())
        return false;
    bool found = false;
    bool disabled = false;
    try {
        QList<TField*> fields;
        for (const QString& n : keyFields.split(u';')) {
            TField* f = dataSet->findField(suitetext::trim(n).toUpper());
            if (!f)
                return false;
            fields << f;
        }
        QVariantList values;
        // A single field takes the key value whole; several fields take theirs from a list, in the
        // order of the names.
        if (fields.size() == 1) {
            values << keyValues;
        } else {
            for (int i = 0; i < fields.size(); ++i)
                values << var::at(keyValues, i);
        }
        const TBookmark remembered = dataSet->bookmark();
        dataSet->disableControls();
        disabled = true;
        dataSet->first();
        while (!dataSet->eof() && !found) {
            found = true;
            for (int i = 0; i < fields.size() && found; ++i)
                found = var::equals(fields[i]->value(), values[i]);
            if (!found)
                dataSet->next();
        }
        if (!found && dataSet->bookmarkValid(remembered))
            dataSet->gotoBookmark(remembered);
    } catch (...) {
        found = false;
    }
    // Controls are enabled again only if they were disabled above, which keeps the two calls
    // paired on early errors.
    if (disabled)
        dataSet->enableControls();
    // Pending events are handled before returning, so their handlers can run, and may move the
    // dataset, before the caller sees the result.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    return found;
}

// Key fields have their provider flags replaced, not extended, so earlier flags are lost. Fields
// in neither list keep their settings.
void TKDtmCliente::setDataSetOptions(SClientDataSet* dataSet, const QString& mainTable, const QList<TField*>& keyFields,
                                     const QList<TField*>& requiredFields)
{
    dataSet->setSMainTable(mainTable);
    for (TField* f : keyFields)
        f->setProviderFlags(ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere | ProviderFlag::InKey);
    for (TField* f : requiredFields)
        f->setRequired(true);
}
