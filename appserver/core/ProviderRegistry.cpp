/*
 * Builds the table of known providers and finds one by name. Small helpers stack up a definition:
 * own() sets name and statement, client() adds leave to send command text, writes() adds the table
 * and key for changes, and number rules are appended after that. standardProviders() copies the
 * finished definitions into a vector, which standard() hands to one shared registry on first use.
 * From then on the list is only read, so find() can return pointers into it.
 */
#include "appserver/core/ProviderRegistry.h"

#include "appserver/schema/SchemaDescription.h"

namespace {

// A provider that serves its own statement and writes nothing.
ProviderDef own(const char* name, const char* statement)
{
    // The fields not set here keep their defaults: no client text, no main table and no table
    // taken from the text, which is what makes isReadOnly() true.
    ProviderDef p;
    p.name = QLatin1String(name);
    p.statement = QString::fromUtf8(statement);
    return p;
}

// A provider whose dataset sends the statement; the one given is served when it sends none.
ProviderDef client(const char* name, const char* statement = "")
{
    ProviderDef p = own(name, statement);
    p.acceptsClientText = true;
    return p;
}

// Changes p in place and returns the same object, so a number rule can be chained on or the result
// appended at once. Setting mainTable is what turns isReadOnly() false.
ProviderDef& writes(ProviderDef& p, const char* table, QStringList keys)
{
    p.mainTable = QLatin1String(table);
    p.keyFields = std::move(keys);
    return p;
}

// The number is drawn per COD_EMPR: with a counter at 40 and a highest stored value of 42, the
// next row gets 43. The initializer is positional and must follow the field order of NumberRule;
// parentTable stays empty because this kind does not use it.
NumberRule companyCounter(const char* column)
{
    return {NumberRule::Kind::CompanyCounter, QLatin1String(column), {QStringLiteral("COD_EMPR")}, {}};
}

// Parameter spellings differ between statements (:P_COD_EMPR, :PSMCOD_EMPR, :PCOD_EMPR), so a
// value has to be given under the name its own statement uses. Names must stay unique without
// regard to case, since the lookup stops at the first match.
QVector<ProviderDef> standardProviders()
{
    QVector<ProviderDef> v;

    // Framework: ad-hoc statements, companies, exports, logs.
    ProviderDef temporal = client("DtsPTemporal");
    // mainTable stays empty here, so this flag alone keeps isReadOnly() from returning true.
    temporal.tableFromCommandText = true;
    v << temporal;
    v << own("DtsGnEmpre", "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR");
    v << client("DtsPGnUempr", "select * from gn_uempr where cod_usua = :P_COD_USUA");
    v << client("DtsPExpExcel");
    v << own("DtsPGnDloge", "SELECT * FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP ORDER BY RMT_THRD");

    // Course records data module and form.
    ProviderDef zelcu = client("DtsPBiZelcu", "SELECT * FROM BI_ZELCU");
    // The rule lands in zelcu itself, because writes() returns a reference to it. This must come
    // before the append, which stores a copy that later changes to zelcu would not reach.
    writes(zelcu, "BI_ZELCU", {"COD_EMPR", "RMT_ZELC", "COD_EMPL"}).numbers << companyCounter("RMT_ZELC");
    v << zelcu;
    ProviderDef dtpnf = client("DtsPBiDtpnf", "SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC AND COD_EMPL = :P_COD_EMPL");
    // The key has two columns more than the statement filters on, COD_REQU and COD_ESPE; they tell
    // apart the rows of one course record and employee.
    v << writes(dtpnf, "BI_DTPNF", {"COD_EMPR", "RMT_ZELC", "COD_REQU", "COD_ESPE", "COD_EMPL"});
    v << client("DtsPBusEmpl", "select cod_empr,cod_empl,ape_empl,nom_empl,cod_inte from Bi_emple where cod_empr = :pCodEmpr");
    v << client("DtsPBiModac", "select * from BI_MODAC where COD_EMPR = :P_COD_EMPR and TIP_EDUC = 'N'");
    v << client("DtsPDModac", "SELECT * FROM BI_DMODA WHERE COD_EMPR = :PSMCOD_EMPR AND TIP_EDUC = 'N' AND COD_MODI = :PSTCOD_MODI AND COD_PROF = :PSTCOD_PROF");
    v << client("DtsPAcTiprg", "select COD_EMPR,COD_REGI,NOM_REGI,DES_REGI,TIP_APLI,TIP_ESTA from AC_TIPRG where COD_EMPR = :P_COD_EMPR");
    // :COD_REGI is compared with tip_regi here, not with a column of its own name.
    v << client("DtsPAcRequi", "select cod_empr,cod_requ,nom_requ,tip_regi,TIP_ESTA,tip_apli from ac_requi where cod_empr = :COD_EMPR and tip_apli = :TIP_APLI and tip_regi = :COD_REGI and cod_requ = :COD_REQU");
    // The join needs tip_apli as well as company and requirement, so that only 'AC' rows pair up.
    // The <> 'S' test also drops rows whose tip_regi is NULL.
    v << client("DtsPPerfiles", "select a.cod_empr, a.cod_requ, b.cod_espe, b.nom_espe, b.pun_requi, b.tip_regi from ac_requi a, ac_espec b "
                                "where a.cod_empr = b.cod_empr and a.cod_requ = b.cod_requ and a.tip_apli = b.tip_apli and a.tip_apli = 'AC' "
                                "and b.tip_regi <> 'S' and a.cod_empr = :cod_empr and a.cod_requ = :cod_requ");
    v << client("DtsPEspec", "SELECT * FROM AC_ESPEC WHERE COD_EMPR = :PSMCOD_EMPR AND COD_REQU = :PSMCOD_REQU AND COD_ESPE = :PSMCOD_ESPE AND TIP_APLI = :PSTTIP_APLI");
    v << client("DtsPNmContr", "SELECT COD_EMPL, COD_CARG, IND_ACTI FROM NM_CONTR WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL = :PCOD_EMPL AND IND_ACTI = 'A'");
    // The company of any contract of the employee, active contracts first.
    v << own("DtsPNmContrSE", "SELECT COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI FROM NM_CONTR WHERE COD_EMPL = :P_COD_EMPL "
                              "ORDER BY CASE WHEN IND_ACTI = 'A' THEN 0 ELSE 1 END, COD_EMPR, NRO_CONT");
    v << client("DtsPBIDtpca", "SELECT PUN_REQU FROM BI_DTPCA WHERE COD_EMPR = :PCOD_EMPR AND COD_CARG = :PCOD_CARG AND COD_REQU = :PCOD_REQU AND COD_ESPE = :PCOD_ESPE");
    v << client("DtsPAcPlant", "SELECT RMT_PLAN, COD_EMPL FROM AC_PLANT WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL = :PCOD_EMPL");
    v << client("DtsPAcRepla", "SELECT COD_REQU, COD_ESPE, PUN_REQU FROM AC_REPLA WHERE COD_EMPR = :PCOD_EMPR AND RMT_PLAN = :PRMT_PLAN AND COD_REQU = :PCOD_REQU AND COD_ESPE = :PCOD_ESPE");
    v << client("DtsPSlParsl", "SELECT ARC_PHAT, VAL_PCAP FROM SL_PARSL WHERE COD_EMPR = :P_COD_EMPR");
    v << own("DtsPBiEmple", "SELECT COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, COD_INTE FROM BI_EMPLE WHERE COD_EMPR = :cod_empr AND COD_EMPL = :cod_empl");
    // :COD_INTE takes a company code; the subquery turns it into that company's pai_empr, which is
    // then matched with COD_INTE. An unknown company gives NULL and so no rows.
    v << client("DtsPGnPapai", "SELECT * FROM GN_PAPAI WHERE COD_INTE = (SELECT pai_empr FROM gn_empre WHERE cod_empr = :COD_INTE)");
    v << client("DtsPPeConfi", "SELECT * FROM PE_CONFI WHERE COD_EMPR = :COD_EMPR");
    // An aggregate without GROUP BY returns one row even when nothing matches, so CAN_REGI is then
    // 0 rather than absent.
    v << own("DtsPValAdjun", "SELECT COUNT(A.ADJ_CONT) AS CAN_REGI FROM GN_RADJU R, GN_ADJUN A "
                             "WHERE R.COD_EMPR = :P_COD_EMPR AND R.ADJ_GUID = :P_ADJ_GUID AND A.COD_EMPR = R.COD_EMPR AND A.RAD_CONT = R.RAD_CONT");
    // Close in name to DtsGnEmpre but a separate entry: it also returns GRU_EMPR and takes
    // :P_COD_EMPR instead of :PSM_COD_EMPR.
    v << own("DtsPGnEmpre", "SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, BMP_REPO, GRU_EMPR, PAI_EMPR, INI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR");
    v << client("DtsPUsuarios", "SELECT COD_USUA, NOM_USUA, COD_EMPL FROM GN_USUAR WHERE COD_USUA = :P_COD_USUA");
    // The :cod_empl value is matched with COD_CONV, and the fixed PRO_CESO keeps out rows that
    // belong to other processes.
    ProviderDef arcon = client("DtsPSlArcon", "select * from SL_ARCON where COD_EMPR = :cod_empr and COD_CONV = :cod_empl and PRO_CESO = 'BI_ZELCU'");
    v << writes(arcon, "SL_ARCON", {"COD_EMPR", "COD_CONV", "PRO_CESO", "NOM_ARCH"});
    v << client("DtsPGnPazol", "SELECT * FROM GN_PAZOL WHERE COD_EMPR = :P_COD_EMPR");

    // Notes window.
    ProviderDef notas = client("DtsPGnNotas");
    v << writes(notas, "GN_NOTAS", {"FOR_NOTA", "RMT_NOTA"});
    v << client("DtsPExiste");
    v << client("DtsPGnUsuar", "select cod_usua,nom_usua from gn_usuar");
    ProviderDef conot = client("DtsPGnConot", "SELECT * FROM GN_CONOT WHERE UPPER(FOR_NOTA) = UPPER(:FOR_NOTA) AND RMT_NOTA = :RMT_NOTA");
    v << writes(conot, "GN_CONOT", {"FOR_NOTA", "RMT_NOTA", "COD_EMPR", "COD_EMPL"});
    // RTRIM lets a stored FOR_NOTA padded with trailing blanks still match.
    ProviderDef nfile = client("DtsPGnNfile", "SELECT * FROM GN_NFILE WHERE UPPER(RTRIM(FOR_NOTA)) = UPPER(:FOR_NOTA) AND RMT_NOTA = :RMT_NOTA");
    v << writes(nfile, "GN_NFILE", {"FOR_NOTA", "RMT_NOTA", "RUT_FILE"});

    // Attachments.
    ProviderDef radju = client("DtsPGnRadju", "SELECT RAD_CONT, COD_EMPR, PRO_CODI, RAD_TABL, RAD_LLAV, ADJ_GUID FROM GN_RADJU "
                                              "WHERE COD_EMPR = :COD_EMPR AND PRO_CODI = :PRO_CODI AND RAD_LLAV = :RAD_LLAV "
                                              "AND UPPER(RAD_TABL) = UPPER(:PST_RAD_TABL)");
    writes(radju, "GN_RADJU", {"COD_EMPR", "RAD_CONT"}).numbers << companyCounter("RAD_CONT");
    v << radju;
    ProviderDef adjun = client("DtsPGnAdjun", "SELECT * FROM GN_ADJUN WHERE COD_EMPR = :COD_EMPR AND RAD_CONT = :RAD_CONT ORDER BY ADJ_CONT");
    // ADJ_CONT counts within one COD_EMPR and RAD_CONT: a header with attachments 1 and 2 gives
    // the next one 3, while another header keeps its own count.
    writes(adjun, "GN_ADJUN", {"COD_EMPR", "RAD_CONT", "ADJ_CONT"}).numbers
        << NumberRule{NumberRule::Kind::WithinParent, QStringLiteral("ADJ_CONT"), {QStringLiteral("COD_EMPR"), QStringLiteral("RAD_CONT")},
                      QStringLiteral("GN_RADJU")};
    v << adjun;
    // One constant feeds both the SELECT and mainTable, so reads and writes cannot drift to
    // different tables.
    const QString content = QLatin1String(SchemaDescription::kAttachmentContentTable);
    ProviderDef file = client("DtsPGnAdjFile");
    file.statement = QStringLiteral("SELECT * FROM %1 WHERE COD_EMPR = :COD_EMPR AND RAD_CONT = :RAD_CONT AND ADJ_CONT = :ADJ_CONT").arg(content);
    file.mainTable = content;
    // Same key columns as GN_ADJUN, but with no number rule: ADJ_CONT has to arrive already filled
    // in.
    file.keyFields = {QStringLiteral("COD_EMPR"), QStringLiteral("RAD_CONT"), QStringLiteral("ADJ_CONT")};
    v << file;
    v << own("DtsPAGnPazol", "SELECT USA_BASD, USA_RFTP, ARC_PHAT, PES_ARCH, FTP_HOST, FTP_PUER, FTP_USUA, FTP_PASS, FTP_RUTA "
                             "FROM GN_PAZOL WHERE COD_EMPR = :PSM_COD_EMPR");

    // Documents.
    ProviderDef cword = client("DtsPCWord", "SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR");
    // A definition sent with number 0 is numbered within its program (highest + 1).
    writes(cword, "GN_CWORD", {"FOR_CWOR", "RMT_CWOR"}).numbers
        << NumberRule{NumberRule::Kind::WithinParent, QStringLiteral("RMT_CWOR"), {QStringLiteral("FOR_CWOR")}, {}};
    v << cword;
    ProviderDef dgraf = client("DtsPDGraf", "SELECT * FROM GN_DGRAF WHERE FOR_DGRA = :FOR_DGRA ORDER BY RMT_DGRA");
    // FOR_DGRA is the whole scope, with no company in it: if a program's highest RMT_DGRA is 4,
    // the next row gets 5.
    writes(dgraf, "GN_DGRAF", {"FOR_DGRA", "RMT_DGRA"}).numbers
        << NumberRule{NumberRule::Kind::WithinParent, QStringLiteral("RMT_DGRA"), {QStringLiteral("FOR_DGRA")}, {}};
    v << dgraf;
    ProviderDef drepo = client("DtsPDRepo", "SELECT * FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FOR_DREP) ORDER BY RMT_DREP");
    // A new report takes the program's highest number + 1, drawn in the write; the program's
    // saved reports are locked meanwhile, so two users saving at once queue (PostgreSQL).
    writes(drepo, "GN_DREPO", {"FOR_DREP", "RMT_DREP"}).numbers
        << NumberRule{NumberRule::Kind::WithinParent, QStringLiteral("RMT_DREP"), {QStringLiteral("FOR_DREP")}, QStringLiteral("GN_DREPO")};
    v << drepo;
    return v;
}

} // namespace

const ProviderRegistry& ProviderRegistry::standard()
{
    // A function-local static is built on the first call, once even if threads race for it, and
    // lives until the program exits, so pointers found through it stay valid.
    static const ProviderRegistry r(standardProviders());
    return r;
}

ProviderRegistry::ProviderRegistry(QVector<ProviderDef> providers) : m_providers(std::move(providers)) {}

// Blanks around the requested name are ignored, so " dtspbizelcu " finds DtsPBiZelcu; the stored
// names are not trimmed. The pointer belongs to the registry and must not outlive it.
const ProviderDef* ProviderRegistry::find(QStringView name) const
{
    for (const ProviderDef& p : m_providers)
        if (QStringView(p.name).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &p;
    // An unknown name is an ordinary result, not an exception, so callers must test for null.
    return nullptr;
}
