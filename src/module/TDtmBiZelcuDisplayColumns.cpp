// The course record's display columns: names of the modality, the employee, the verifier
// and the political division, and the attachment count, read once and kept while the
// course records stay open. Only what was found is kept: a key the server did not know is
// asked for again, so a row added since (an employee registered after the records were
// opened) is found the next time.
#include "module/TDtmBiZelcu.h"
#include "module/TDtmBiZelcu_p.h"

#include "attachments/AttachmentKey.h"

#include "platform/core/Exception.h"

#include <utility>

using namespace coursedata;

// Every calculated row starts here, so the common path is the early return: the lists are read
// once per company and stay in m_modalidades and m_empleados for the lookups below. m_listsCompany
// records whose lists they are, and nombreModalidad and empleado query with it, so this has to run
// before either of them.
void TDtmBiZelcu::cargarListas()
{
    const qint16 empresa = company();
    // The company is compared too: after a change of company the names of the former one are
    // dropped and all three queries run again.
    if (m_listsLoaded && m_listsCompany == empresa)
        return;
    m_modalidades.clear();
    m_empleados.clear();
    // Opened directly: moving these lists would set off their scroll handlers once per row.
    for (SClientDataSet* ds : {m_qryBiModac, m_qryBusEmpl, m_qryAcTiprg}) {
        ds->close();
        // In each of these three queries the first parameter is the company.
        ds->params()[0].setAsSmallInt(empresa);
        ds->disableControls();
        // The exchange takes the handler out and leaves none in its place while the list opens.
        // Both the normal path and the catch put it back and enable the controls again; a path
        // that skipped this would leave the list without its handler and its grids frozen.
        auto scroll = std::exchange(ds->AfterScroll, nullptr);
        try {
            ds->open();
        } catch (...) {
            ds->AfterScroll = std::move(scroll);
            ds->enableControls();
            throw;
        }
        ds->AfterScroll = std::move(scroll);
        ds->enableControls();
    }
    for (int r = 0; r < m_qryBiModac->recordCount(); ++r)
        m_modalidades.insert(m_qryBiModac->valueAt(r, m_qryBiModac->fieldByName(QStringLiteral("COD_MODI"))->index()).toString(),
                             m_qryBiModac->valueAt(r, m_qryBiModac->fieldByName(QStringLiteral("NOM_MODI"))->index()).toString());
    // The column positions are looked up once, outside the loop, since the employee list can be
    // long. Rows are read by number, so the current row does not move.
    const int iEmpl = m_qryBusEmpl->fieldByName(QStringLiteral("cod_empl"))->index();
    const int iNom = m_qryBusEmpl->fieldByName(QStringLiteral("nom_empl"))->index();
    const int iApe = m_qryBusEmpl->fieldByName(QStringLiteral("ape_empl"))->index();
    const int iInte = m_qryBusEmpl->fieldByName(QStringLiteral("cod_inte"))->index();
    for (int r = 0; r < m_qryBusEmpl->recordCount(); ++r)
        m_empleados.insert(qint64(std::llround(m_qryBusEmpl->valueAt(r, iEmpl).toDouble())),
                           Employee{m_qryBusEmpl->valueAt(r, iNom).toString(), m_qryBusEmpl->valueAt(r, iApe).toString(),
                                    m_qryBusEmpl->valueAt(r, iInte).toString()});
    // Set only after everything was read: if a query throws on the first load, the flag is still
    // false and the next row tries again.
    m_listsLoaded = true;
    m_listsCompany = empresa;
}

// Leaves m_qryBiEmple open on the employee found, and its callers read the names straight from it.
// The next call replaces that row, so the fields must be copied before another employee is asked
// for.
bool TDtmBiZelcu::leerEmpleado(const QVariant& empresa, const QVariant& empleado)
{
    m_qryBiEmple->close();
    m_qryBiEmple->params().paramByName(QStringLiteral("cod_empr")).setValue(empresa);
    m_qryBiEmple->params().paramByName(QStringLiteral("cod_empl")).setValue(empleado);
    m_qryBiEmple->open();
    return !m_qryBiEmple->isEmpty();
}

// The company is part of the key because a verifier may belong to another company than the record:
// code 10 of company 1 and code 10 of company 2 are two entries. An employee not found gives an
// empty name and is not kept.
QString TDtmBiZelcu::nombreVerificador(const QVariant& empresa, const QVariant& empleado)
{
    const QString key = keyOf({empresa, empleado});
    auto it = m_verificadores.constFind(key);
    if (it != m_verificadores.constEnd())
        return *it;
    if (!leerEmpleado(empresa, empleado))
        return QString();
    const QString name = m_qryBiEmple->fieldByName(QStringLiteral("APE_EMPL"))->asString().trimmed() + u' ' +
                         m_qryBiEmple->fieldByName(QStringLiteral("NOM_EMPL"))->asString().trimmed();
    m_verificadores.insert(key, name);
    return name;
}

// Returns a pointer into m_empleados, or null when the employee does not exist. Use it at once:
// the next insertion or the clearing in cargarListas may invalidate it.
const TDtmBiZelcu::Employee* TDtmBiZelcu::empleado(double codigo)
{
    // Codes arrive as doubles, so they are rounded to an integer key the same way as in
    // cargarListas: 1020.0 becomes 1020 in both places. A different conversion here would miss the
    // entries of the list.
    const qint64 key = qint64(std::llround(codigo));
    auto it = m_empleados.constFind(key);
    if (it != m_empleados.constEnd())
        return &*it;
    // Registered after the list was read, or not at all.
    if (!leerEmpleado(m_listsCompany, codigo))
        return nullptr;
    it = m_empleados.insert(key, Employee{m_qryBiEmple->fieldByName(QStringLiteral("NOM_EMPL"))->asString(),
                                          m_qryBiEmple->fieldByName(QStringLiteral("APE_EMPL"))->asString(),
                                          m_qryBiEmple->fieldByName(QStringLiteral("COD_INTE"))->asString()});
    return &*it;
}

// The list answers most codes; a code missing from it is looked up singly in BI_MODAC for the
// company of the loaded lists, and added to the same map when found. An empty code needs no query.
QString TDtmBiZelcu::nombreModalidad(const QString& codigo)
{
    if (codigo.isEmpty())
        return QString();
    auto it = m_modalidades.constFind(codigo);
    if (it != m_modalidades.constEnd())
        return *it;
    consultar(qryTemporal(),
              QStringLiteral("SELECT NOM_MODI FROM BI_MODAC WHERE COD_EMPR = :P_COD_EMPR AND TIP_EDUC = 'N' AND COD_MODI = :P_COD_MODI"),
              {m_listsCompany, codigo});
    if (qryTemporal()->isEmpty())
        return QString();
    return *m_modalidades.insert(codigo, qryTemporal()->fields().first()->asString());
}

// Turns a list of division codes into names of the same length and order through the server's
// DiviPol method. The whole list is the cache key, so records with the same place share one remote
// call.
QStringList TDtmBiZelcu::nombresDivision(const QVariantList& codes)
{
    QVariantList sent;
    // A missing code is sent as 0, which keeps the positions aligned: 57, null, 3 goes out as 57,
    // 0, 3 and has the key "57|0|3".
    for (const QVariant& c : codes)
        sent << (var::isNullOrEmpty(c) ? QVariant(0) : QVariant(c.toInt()));
    const QString key = keyOf(sent);
    auto it = m_divisiones.constFind(key);
    if (it != m_divisiones.constEnd())
        return *it;
    SDCOMConnection* connection = dcomConnection();
    if (!connection)
        throw Exception(QStringLiteral("El servidor remoto no está asignado o no es del tipo SDCOMConnection"));
    // The first argument carries the codes; the other two are places for the answer, the names in
    // position 1 and the error text in position 2, which is thrown when the return code is not 0.
    QVariantList args{QVariant(sent), QVariant(QVariantList()), QVariant(QString())};
    const QVariant rc = connection->appServer()->call(QStringLiteral("DiviPol"), args);
    if (var::toInt(rc) != 0)
        throw Exception(var::toString(args.value(2)));
    QStringList names;
    bool complete = true;
    const QVariantList out = args.value(1).toList();
    for (int i = 0; i < sent.size(); ++i) {
        names << (i < out.size() && !var::isNullOrEmpty(out[i]) ? out[i].toString() : QString());
        // A nonzero code with no name makes the answer incomplete, and an incomplete answer is
        // returned but not kept. For 57, 3, 0, 0 an empty second name prevents caching, while the
        // empty names of the two zeros do not.
        complete = complete && (sent[i].toInt() == 0 || !names.last().isEmpty());
    }
    if (complete)
        m_divisiones.insert(key, names);
    return names;
}

// Codes and field names are paired by position, so both lists must be in the same order. The
// shorter of names and fields sets how many are written.
void TDtmBiZelcu::LocalQuerys(const QVariantList& codes, TDataSet* target, const QStringList& fieldNames)
{
    const QStringList names = nombresDivision(codes);
    for (int i = 0; i < fieldNames.size() && i < names.size(); ++i)
        target->fieldByName(fieldNames[i])->setAsString(names[i]);
}

int TDtmBiZelcu::contarAdjuntosDeCabecera(int radCont)
{
    m_qryGnAdjun->close();
    m_qryGnAdjun->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company());
    m_qryGnAdjun->params().paramByName(QStringLiteral("RAD_CONT")).setAsInteger(radCont);
    m_qryGnAdjun->open();
    return m_qryGnAdjun->recordCount();
}

// The header is looked up by company, program, table and key text; the result is empty when the
// record has none, which callers must tell apart from a header without files.
std::optional<int> TDtmBiZelcu::cabeceraPorLlave(const QString& keyText)
{
    m_qryGnRadju->close();
    m_qryGnRadju->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company());
    m_qryGnRadju->params().paramByName(QStringLiteral("PRO_CODI")).setAsString(QStringLiteral("KBiZelcu"));
    m_qryGnRadju->params().paramByName(QStringLiteral("RAD_LLAV")).setAsString(keyText);
    m_qryGnRadju->params().paramByName(QStringLiteral("PST_RAD_TABL")).setAsString(QStringLiteral("Bi_Zelcu"));
    m_qryGnRadju->open();
    if (m_qryGnRadju->isEmpty())
        return std::nullopt;
    return m_qryGnRadju->fieldByName(QStringLiteral("RAD_CONT"))->asInteger();
}

// Builds the key of m_adjuntos. The prefix separates the two kinds: "G:" plus the identifier when
// the record has one, otherwise "K:" plus the record's key. cantidadAdjuntos tests the first
// letter and cuts two characters, so a new prefix must keep that shape. Empty means the key has a
// null part, as in a record not yet complete.
QString TDtmBiZelcu::claveAdjuntos(const TDataSet* ds)
{
    const TField* guid = ds->findField(QStringLiteral("ADJ_GUID"));
    if (guid && !isBlank(guid->value()))
        return QStringLiteral("G:") + guid->asString();
    const AttachmentKey key = AttachmentKey::of(ds);
    return key.hasNull ? QString() : QStringLiteral("K:") + key.text;
}

int TDtmBiZelcu::cantidadAdjuntos(const TDataSet* ds)
{
    // The document service gives the record an identifier and records its files under it;
    // the company's own storages find the record's header by its key, as the attachment
    // button writes it.
    const QString cacheKey = claveAdjuntos(ds);
    if (cacheKey.isEmpty())
        return 0;
    auto it = m_adjuntos.constFind(cacheKey);
    if (it != m_adjuntos.constEnd())
        return it->count;
    std::optional<int> radCont;
    if (cacheKey.startsWith(u'G')) {
        consultar(qryTemporal(), QStringLiteral("SELECT RAD_CONT FROM GN_RADJU WHERE COD_EMPR = :P_COD_EMPR AND ADJ_GUID = :P_ADJ_GUID"),
                  {company(), cacheKey.mid(2)});
        if (!qryTemporal()->isEmpty())
            radCont = qryTemporal()->fields().first()->asInteger();
    } else {
        radCont = cabeceraPorLlave(cacheKey.mid(2));
    }
    // Without a header there is nothing to count yet. The service writes the header of an
    // identifier after the record got it, so that one is asked again until it exists; a
    // record's key gets its header through the attachment button, which says so
    // (adjuntosDeRegistroCambiados).
    if (!radCont) {
        // The -1 stands for no header. This zero stays until adjuntosDeRegistroCambiados removes
        // it, since adjuntosCambiadosEnGrupo looks for a header number.
        if (cacheKey.startsWith(u'K'))
            m_adjuntos.insert(cacheKey, AttachmentCount{-1, 0});
        return 0;
    }
    const int count = contarAdjuntosDeCabecera(*radCont);
    m_adjuntos.insert(cacheKey, AttachmentCount{*radCont, count});
    return count;
}

// The key must be composed exactly as in claveAdjuntos, or the old count would remain.
void TDtmBiZelcu::adjuntosCambiados(const QVariant& guid)
{
    if (!isBlank(guid))
        m_adjuntos.remove(QStringLiteral("G:") + guid.toString());
}

void TDtmBiZelcu::adjuntosDeRegistroCambiados(const TDataSet* ds)
{
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    // Both keys are removed because a record may have been counted under its own key before it
    // received an identifier; claveAdjuntos alone would now give only the "G:" one.
    m_adjuntos.remove(claveAdjuntos(ds));
    const AttachmentKey key = AttachmentKey::of(ds);
    m_adjuntos.remove(QStringLiteral("K:") + key.text);
}

void TDtmBiZelcu::adjuntosCambiadosEnGrupo(const QVariant& radCont)
{
    if (isBlank(radCont))
        return;
    const int header = var::toInt(radCont);
    // Searches by value, since the caller knows only the header, and the same header may be held
    // under an identifier and under a record key.
    m_adjuntos.removeIf([header](const auto& entry) { return entry.value().radCont == header; });
}

// Fills the display columns of one row, so everything it calls must be cheap when repeated; that
// is what the caches are for. The lists come first because the lookups depend on their company.
void TDtmBiZelcu::qryBiZelcuCalcFields(TDataSet* ds)
{
    cargarListas();
    ds->fieldByName(QStringLiteral("DtfModalidad"))->setAsString(nombreModalidad(ds->fieldByName(QStringLiteral("MOD_ACAD"))->asString()));
    TField* ever = ds->fieldByName(QStringLiteral("COD_EVER"));
    if (!ever->isNull())
        ds->fieldByName(QStringLiteral("DtfNmbVerficador"))
            ->setAsString(nombreVerificador(ds->fieldByName(QStringLiteral("EMP_ORVE"))->value(), ever->value()));
    TField* empl = ds->fieldByName(kCodEmpl);
    if (!empl->isNull()) {
        // m_empleados holds one company's employees, so a row of another company is not looked up
        // there: the same code could name someone else. It ends in the same exception as an
        // unknown employee.
        const Employee* e = ds->fieldByName(kCodEmpr)->asInteger() == m_listsCompany ? empleado(empl->asFloat()) : nullptr;
        if (!e)
            throw Exception(QStringLiteral("Empleado No Existe en la Base de Datos"));
        ds->fieldByName(QStringLiteral("DtfNomEmpl"))->setAsString(e->nom);
        ds->fieldByName(QStringLiteral("DtfApeEmpl"))->setAsString(e->ape);
        ds->fieldByName(QStringLiteral("DtfCodInte"))->setAsString(e->inte);
    }
    // Country, department, municipality and locality, in the order of the four target columns.
    if (ds->active())
        LocalQuerys({ds->fieldByName(QStringLiteral("PAI_CURS"))->value(), ds->fieldByName(QStringLiteral("DTO_CURS"))->value(),
                     ds->fieldByName(QStringLiteral("MPI_CURS"))->value(), ds->fieldByName(QStringLiteral("LOC_CURS"))->value()},
                    ds,
                    {QStringLiteral("DtfPaisCurso"), QStringLiteral("DtfDptoCurso"), QStringLiteral("DtfMpioCurso"),
                     QStringLiteral("DtfLocaCurso")});
    ds->fieldByName(QStringLiteral("DtfCant"))->setAsInteger(cantidadAdjuntos(ds));
}
