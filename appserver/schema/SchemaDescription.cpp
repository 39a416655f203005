/*
 * Declares the database's tables as data (columns, keys, indexes, defaults and dependent rows),
 * from which SchemaBuilder creates or extends the real tables. Four functions each return one
 * group of tables written as TableBuilder chains, and standard() joins the groups once into a
 * shared description. Column order matters, since some tables are written by position. The lookups
 * at the end search by name ignoring case, or list the tables that are private or carry a company
 * column.
 */
#include "appserver/schema/SchemaDescription.h"

// Column notes say where the suite gives no type or size and what was chosen instead, so the
// choice can be checked against the programs that read the column.

namespace {

// Collects one TableDesc through chained calls, each returning the builder itself. req(), def()
// and autoInc() change the column added last, so they must come after their column and before the
// next one; key() needs its columns declared already. For instance, i32 for NUM_FALL followed by
// req() and def(0) gives a 32-bit NOT NULL column with default 0.
class TableBuilder {
public:
    TableBuilder(const char* name, const char* title)
    {
        m_t.name = QString::fromLatin1(name);
        m_t.title = QString::fromUtf8(title);
    }

    // The typed shorthands below all end here. Only txt() and fix() pass a length; the others pass
    // size 0. Nullability, default and auto-increment keep ColumnDesc's own initial values until a
    // later call changes them.
    TableBuilder& col(const char* name, FieldType type, int size, const char* note)
    {
        ColumnDesc c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.size = size;
        c.note = QString::fromUtf8(note);
        m_t.columns << c;
        return *this;
    }
    TableBuilder& i16(const char* n, const char* note = "") { return col(n, FieldType::Smallint, 0, note); }
    TableBuilder& i32(const char* n, const char* note = "") { return col(n, FieldType::Integer, 0, note); }
    TableBuilder& f64(const char* n, const char* note = "") { return col(n, FieldType::Float, 0, note); }
    TableBuilder& txt(const char* n, int size, const char* note = "") { return col(n, FieldType::String, size, note); }
    TableBuilder& fix(const char* n, int size, const char* note = "") { return col(n, FieldType::FixedChar, size, note); }
    TableBuilder& dt(const char* n, const char* note = "") { return col(n, FieldType::DateTime, 0, note); }
    TableBuilder& memo(const char* n, const char* note = "") { return col(n, FieldType::Memo, 0, note); }
    TableBuilder& blob(const char* n, const char* note = "") { return col(n, FieldType::Blob, 0, note); }

    // The last column is NOT NULL.
    TableBuilder& req()
    {
        // last() needs a non-empty list, so a column must have been added before this call; the
        // same holds for def() and autoInc().
        m_t.columns.last().nullable = false;
        return *this;
    }
    // The value stays a QVariant until the dialect turns it into an SQL literal. A default is also
    // what lets SchemaBuilder add a required column to an existing table as NOT NULL.
    TableBuilder& def(const QVariant& value)
    {
        m_t.columns.last().defaultValue = value;
        return *this;
    }
    // Marks the last column as numbered by the database. This does not make it a key: GN_DLOGE
    // still names RMT_ERRO in key().
    TableBuilder& autoInc()
    {
        m_t.columns.last().autoIncrement = true;
        m_t.columns.last().nullable = false;
        return *this;
    }
    // The suite's audit stamp: user, date-time of the change, one-letter operation.
    TableBuilder& stamp(const char* note = "type not given: text 8, date-time, text 1 as in BI_ZELCU")
    {
        // The three columns go in at the current point of the chain, so the place of the stamp()
        // call decides their position: first in GN_NFILE, last in BI_DTPNF.
        txt("ACT_USUA", 8, note);
        dt("ACT_HORA", note);
        txt("ACT_ESTA", 1, note);
        return *this;
    }
    // Keeps the key columns in the order given and makes each one NOT NULL, so key columns need no
    // req() of their own. A second call would extend the key, not replace it.
    TableBuilder& key(std::initializer_list<const char*> cols)
    {
        for (const char* c : cols) {
            const QString name = QString::fromLatin1(c);
            m_t.primaryKey << name;
            const int i = m_t.indexOfColumn(name);
            // Stops debug builds on a key column that is misspelt or declared after this call; the
            // next line uses the position directly.
            Q_ASSERT(i >= 0);
            m_t.columns[i].nullable = false;
        }
        return *this;
    }
    // Column names are stored as given and, unlike in key(), not looked up in the table.
    // PostgreSQL wants index names unique within a schema and not just within a table, which the
    // table name inside each index name below provides for.
    TableBuilder& index(const char* name, std::initializer_list<const char*> cols, bool unique = false)
    {
        IndexDesc ix;
        ix.name = QString::fromLatin1(name);
        for (const char* c : cols)
            ix.columns << QString::fromLatin1(c);
        ix.unique = unique;
        m_t.indexes << ix;
        return *this;
    }
    // Sets the flag that privateTableNames() goes by; isPrivateTable() accepts the SV_ prefix as
    // well.
    TableBuilder& priv()
    {
        m_t.isPrivate = true;
        return *this;
    }
    // Rows of table whose columns hold this row's values go with the row when it is deleted.
    TableBuilder& owns(const char* table, std::initializer_list<const char*> cols)
    {
        // Only one list of names is kept. In the single use below it matches both the parent's
        // key, in the same order, and columns of the same names in the dependent table, so a
        // change to either side has to be repeated here.
        DependentRowsDesc d;
        d.table = QString::fromLatin1(table);
        for (const char* c : cols)
            d.columns << QString::fromLatin1(c);
        m_t.dependents << d;
        return *this;
    }
    // Moves the description out, so this call ends the chain and the builder is not to be used
    // afterwards. Returning by value matters: a temporary builder dies at the end of its
    // statement, and a reference into it would dangle.
    TableDesc build() { return std::move(m_t); }

private:
    TableDesc m_t;
};

// Shared notes for columns that recur in several tables. A note is only text: the real type comes
// from the i16(), txt() or other call beside it, so a change of type has to be made in both
// places.
constexpr const char* kCompany = "type not given: 16-bit like every company number";
constexpr const char* kEmployee = "type not given: float like BI_ZELCU.COD_EMPL";
constexpr const char* kRequ = "type not given: 16-bit, bound as PSMCOD_REQU";
constexpr const char* kEspe = "type not given: 16-bit, bound as PSMCOD_ESPE";
constexpr const char* kRegi = "type not given: text 16 like BI_DTPNF.TIP_REGI";
constexpr const char* kApli = "type not given: text 2; the module uses 'AC'";
constexpr const char* kState = "type not given: text 1; 'A' active, 'I' inactive";
constexpr const char* kJob = "type not given: text 10, a job code";
constexpr const char* kCode10 = "type not given, no proposal: text 10, a code of a payroll master";

// Tables of the course records and the masters they refer to. Every key here starts with COD_EMPR
// except that of GN_PAPAI, which is per country, so a number such as RMT_PLAN 1 can exist in
// several companies and a query must give the company too.
QVector<TableDesc> courseRecordTables()
{
    QVector<TableDesc> t;

    // The employee is part of the key, so company and RMT_ZELC alone do not name a single record
    // as far as the database is concerned; use all three values. MOD_ACAD and FEC_INIC are
    // required besides the key. The indexes serve searches within a company by employee, change
    // time and ADJ_GUID, and none of them is unique.
    t << TableBuilder("BI_ZELCU", "Course records (non-formal education)")
             .i16("COD_EMPR").i32("RMT_ZELC", "assigned by the server per company (GN_CORMT rule)").f64("COD_EMPL")
             .txt("MOD_ACAD", 2).req().txt("COD_PROF", 7).txt("NOM_CURS", 255).txt("NOM_INST", 60)
             .f64("NUM_HORA").txt("UNI_TIEM", 1).i16("ANO_CURS")
             .dt("FEC_INIC").req().dt("FEC_TERM")
             .txt("EST_ACTU", 1).txt("EST_TERM", 1)
             .i16("PAI_CURS").i16("DTO_CURS").i16("MPI_CURS").i16("LOC_CURS")
             .f64("CAL_CURS").f64("POR_EMPR").f64("VAL_CURS")
             .txt("REL_ACIO", 1).txt("DAT_VERI", 1).txt("OBS_ERVA", 155)
             .txt("ACT_USUA", 8).dt("ACT_HORA").txt("ACT_ESTA", 1)
             .i32("RMT_IMAG").txt("FOL_ZELC", 20).txt("NOM_ESPE", 255).txt("CUR_INEX", 1).txt("IND_VARM", 1)
             .i16("EMP_ORVE").f64("COD_EVER").dt("FEC_VERI").i32("CAS_CONT").txt("ADJ_GUID", 36)
             .key({"COD_EMPR", "RMT_ZELC", "COD_EMPL"})
             .index("IX_BI_ZELCU_EMPL", {"COD_EMPR", "COD_EMPL"})
             .index("IX_BI_ZELCU_HORA", {"COD_EMPR", "ACT_HORA"})
             .index("IX_BI_ZELCU_GUID", {"COD_EMPR", "ADJ_GUID"})
             .owns("BI_DTPNF", {"COD_EMPR", "RMT_ZELC", "COD_EMPL"})
             .build();

    // The key puts COD_EMPL last, behind requirement and specification, so the extra index covers
    // exactly the three columns by which a BI_ZELCU record finds its rows.
    t << TableBuilder("BI_DTPNF", "Profile rows of a course record")
             .i16("COD_EMPR", kCompany).i32("RMT_ZELC", "type not given: 32-bit like BI_ZELCU.RMT_ZELC")
             .i16("COD_REQU", kRequ).i16("COD_ESPE", kEspe).f64("COD_EMPL", kEmployee)
             .txt("TIP_REGI", 16).f64("PUN_OBTE").f64("PUN_REQU").stamp()
             .key({"COD_EMPR", "RMT_ZELC", "COD_REQU", "COD_ESPE", "COD_EMPL"})
             .index("IX_BI_DTPNF_ZELC", {"COD_EMPR", "RMT_ZELC", "COD_EMPL"})
             .build();

    // TIP_EDUC is part of the key, so the same two-character modality code may exist once for each
    // kind of education.
    t << TableBuilder("BI_MODAC", "Academic modalities")
             .i16("COD_EMPR", kCompany).txt("TIP_EDUC", 1, "type not given: text 1; 'N' non-formal")
             .txt("COD_MODI", 2, "type not given: text 2 like MOD_ACAD")
             .txt("NOM_MODI", 50, "type not given: text 50, the length of DtfModalidad")
             .key({"COD_EMPR", "TIP_EDUC", "COD_MODI"})
             .build();

    // The profile columns COD_REQU, COD_REGI, COD_ESPE and TIP_APLI lie outside the key, so a
    // course of a modality points to one profile at most; a second one would need another
    // COD_PROF.
    t << TableBuilder("BI_DMODA", "Courses of a modality and the profile each satisfies")
             .i16("COD_EMPR", kCompany).txt("TIP_EDUC", 1, "type not given: text 1")
             .txt("COD_MODI", 2, "type not given: text 2, bound as PSTCOD_MODI")
             .txt("COD_PROF", 7, "type not given: text 7 like BI_ZELCU.COD_PROF")
             .txt("NOM_PROF", 255, "type not given: text 255, copied into NOM_CURS")
             .i16("COD_REQU", kRequ).txt("COD_REGI", 16, kRegi).i16("COD_ESPE", kEspe).txt("TIP_APLI", 2, kApli)
             .key({"COD_EMPR", "TIP_EDUC", "COD_MODI", "COD_PROF"})
             .build();

    t << TableBuilder("AC_TIPRG", "Register types")
             .i16("COD_EMPR", kCompany).txt("COD_REGI", 16, kRegi)
             .txt("NOM_REGI", 50, "type not given: text 50, a name").txt("DES_REGI", 255, "type not given: text 255, a description")
             .txt("TIP_APLI", 2, kApli).txt("TIP_ESTA", 1, kState)
             .key({"COD_EMPR", "COD_REGI", "TIP_APLI"})
             .build();

    // TIP_REGI belongs to the key here but not in AC_ESPEC below: one requirement number may
    // appear under several register types, while a specification number counts once per
    // requirement and TIP_APLI.
    t << TableBuilder("AC_REQUI", "Occupational-profile requirements")
             .i16("COD_EMPR", kCompany).i16("COD_REQU", kRequ)
             .txt("NOM_REQU", 50, "type not given: text 50, the length of DtfNmbPerfil")
             .txt("TIP_REGI", 16, kRegi).txt("TIP_ESTA", 1, kState).txt("TIP_APLI", 2, kApli)
             .key({"COD_EMPR", "COD_REQU", "TIP_REGI", "TIP_APLI"})
             .build();

    // The score column is spelled PUN_REQUI, with a final I, while BI_DTPNF, BI_DTPCA and AC_REPLA
    // have PUN_REQU; queries have to keep the difference.
    t << TableBuilder("AC_ESPEC", "Specifications of a requirement")
             .i16("COD_EMPR", kCompany).i16("COD_REQU", kRequ).i16("COD_ESPE", kEspe)
             .txt("NOM_ESPE", 50, "type not given: text 50, the length of DtfNmbEspecificacion")
             .f64("PUN_REQUI", "type not given: float, a score")
             .txt("TIP_REGI", 16, kRegi).txt("TIP_APLI", 2, kApli).txt("TIP_ESTA", 1, kState)
             .key({"COD_EMPR", "COD_REQU", "COD_ESPE", "TIP_APLI"})
             .build();

    // One of two sources of required scores: this one goes by job, AC_REPLA by career plan.
    // SL_PARSL.VAL_PCAP holds the company's choice, N or S, so a change to the score columns here
    // usually concerns both tables.
    t << TableBuilder("BI_DTPCA", "Score that a job requires")
             .i16("COD_EMPR", kCompany).txt("COD_CARG", 10, kJob).i16("COD_REQU", kRequ).i16("COD_ESPE", kEspe)
             .f64("PUN_REQU", "type not given: float, read as an integer")
             .key({"COD_EMPR", "COD_CARG", "COD_REQU", "COD_ESPE"})
             .build();

    // The employee is not in the key, so a plan number belongs to one employee within a company
    // and AC_REPLA can refer to it by company and RMT_PLAN alone. The index gives the opposite
    // way, from an employee to the plans.
    t << TableBuilder("AC_PLANT", "Career plans of employees")
             .i16("COD_EMPR", kCompany).f64("COD_EMPL", kEmployee).i32("RMT_PLAN", "type not given: 32-bit plan number")
             .key({"COD_EMPR", "RMT_PLAN"})
             .index("IX_AC_PLANT_EMPL", {"COD_EMPR", "COD_EMPL"})
             .build();

    t << TableBuilder("AC_REPLA", "Scores that a career plan requires")
             .i16("COD_EMPR", kCompany).i32("RMT_PLAN", "type not given: 32-bit like AC_PLANT.RMT_PLAN")
             .i16("COD_REQU", kRequ).i16("COD_ESPE", kEspe).f64("PUN_REQU", "type not given: float, read as an integer")
             .key({"COD_EMPR", "RMT_PLAN", "COD_REQU", "COD_ESPE"})
             .build();

    // A named builder instead of a temporary, because a loop has to add columns in the middle; the
    // later statements go on with the same object until build().
    TableBuilder contr("NM_CONTR", "Employment contracts");
    contr.i16("COD_EMPR", kCompany).f64("COD_EMPL", kEmployee).i16("NRO_CONT", "type not given: 16-bit contract number")
        .txt("COD_CARG", 10, kJob).txt("IND_ACTI", 1, "type not given: text 1; A, I, P, J, B")
        .txt("COD_CCOS", 10, kCode10).txt("COD_CENP", 10, kCode10).txt("COD_AREA", 10, kCode10)
        .txt("COD_GPRO", 10, kCode10).txt("COD_TNOM", 10, kCode10)
        .txt("TIP_CONT", 2, "type not given: text 2, a class letter or two").txt("TIP_SALA", 2, "type not given: text 2")
        .txt("FOR_PAGO", 2, "type not given: text 2")
        .i16("COD_ARBO", "type not given, no proposal: 16-bit tree number like the level codes")
        .txt("IDE_ARBO", 20, "type not given: text 20, tree identifier");
    // Adds seven columns, COD_NIV1 to COD_NIV7, in list order between IDE_ARBO and RMT_NIVE.
    for (const char* n : {"COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4", "COD_NIV5", "COD_NIV6", "COD_NIV7"})
        contr.i16(n, "type not given: 16-bit level code");
    // The index starts with COD_EMPL, not with the company as the key does, so it serves searches
    // for an employee's contracts across companies, narrowed by IND_ACTI.
    contr.i32("RMT_NIVE", "type not given: 32-bit tree node").dt("FEC_INGR", "type not given: date-time")
        .key({"COD_EMPR", "COD_EMPL", "NRO_CONT"})
        .index("IX_NM_CONTR_EMPL", {"COD_EMPL", "IND_ACTI"});
    t << contr.build();

    // COD_EMPL is a float in every table that has it, also inside keys. Comparing for equality
    // works because a double holds whole numbers exactly up to 9007199254740992; a fractional
    // value would not be a dependable key.
    t << TableBuilder("BI_EMPLE", "Employees (biographical data)")
             .i16("COD_EMPR", kCompany).f64("COD_EMPL", kEmployee)
             .txt("APE_EMPL", 35, "type not given: text 35, the length of DtfApeEmpl")
             .txt("NOM_EMPL", 35, "type not given: text 35, the length of DtfNomEmpl")
             .txt("COD_INTE", 30, "type not given: text 30, the length of DtfCodInte")
             .txt("TIP_DOCU", 2, "type not given: text 2, document kind code")
             .txt("SEX_EMPL", 1, "type not given: text 1").txt("NAC_IONA", 30, "type not given: text 30")
             .dt("FEC_NACI", "type not given: date-time").txt("EST_CIVI", 1, "type not given: text 1, a letter")
             .key({"COD_EMPR", "COD_EMPL"})
             .build();

    // The company number is the whole key, so there is one row per company at most, as in PE_CONFI
    // and GN_PAZOL.
    t << TableBuilder("SL_PARSL", "Company parameters of the course module")
             .i16("COD_EMPR", kCompany).txt("ARC_PHAT", 255, "type not given: text 255, a folder")
             .txt("VAL_PCAP", 1, "type not given: text 1; N by job, S by career plan")
             .key({"COD_EMPR"})
             .build();

    // Every column outside the audit stamp is in the key: the same file name can be registered
    // once per company, COD_CONV and PRO_CESO, and renaming a file changes the key.
    t << TableBuilder("SL_ARCON", "Files registered for an employee's course records")
             .stamp().i16("COD_EMPR", kCompany).txt("COD_CONV", 10).txt("PRO_CESO", 8).txt("NOM_ARCH", 70)
             .key({"COD_EMPR", "COD_CONV", "PRO_CESO", "NOM_ARCH"})
             .build();

    t << TableBuilder("PE_CONFI", "Company configuration read by the course records form")
             .i16("COD_EMPR", kCompany).txt("PWB_TENO", 1, "type not given: text 1; S verification needs an attachment")
             .key({"COD_EMPR"})
             .build();

    t << TableBuilder("GN_PAPAI", "Names of the political-division levels per country")
             .i16("COD_INTE", "type not given: 16-bit country code like GN_EMPRE.PAI_EMPR")
             .txt("DVP_COL1", 30, "type not given: text 30, a level name").txt("DVP_COL2", 30, "type not given: text 30")
             .txt("DVP_COL3", 30, "type not given: text 30").txt("DVP_COC1", 30, "type not given: text 30")
             .txt("DVP_COC2", 30, "type not given: text 30").txt("DVP_COC3", 30, "type not given: text 30")
             .key({"COD_INTE"})
             .build();

    return t;
}

// Masters, flags, logs and counters shared by the suite's programs. Not all of them are kept per
// company: GN_USUAR, GN_PROGR, GN_PAISE and GN_DIVIP, for example, have no COD_EMPR.
QVector<TableDesc> suiteTables()
{
    QVector<TableDesc> t;

    t << TableBuilder("GN_EMPRE", "Companies")
             .i16("COD_EMPR").req().fix("INI_EMPR", 10).fix("NOM_EMPR", 80).blob("BMP_REPO").f64("NIT_EMPR")
             .i16("PAI_EMPR").txt("GRU_EMPR", 1, "type not given: text 1; S belongs to a group")
             .txt("EMP_DEFA", 1, "type not given: text 1; S default company")
             .key({"COD_EMPR"})
             .build();

    // PAS_MBOX is the column that isSecretColumn() and secretColumns() name by literal text;
    // renaming it or the table means changing both functions as well.
    t << TableBuilder("GN_USUAR", "Suite users")
             .txt("COD_USUA", 8).txt("NOM_USUA", 40).i32("COD_LANG", "type not given: 32-bit, read as an integer")
             .f64("COD_EMPL").txt("USU_MBOX", 255, "type not given: text 255, may hold several addresses")
             .txt("PAS_MBOX", 100, "type not given: text 100; SMTP password, left empty by the demo data")
             .key({"COD_USUA"})
             .build();

    // A pure link table: both columns form the key, so a user is linked to a company once at most.
    // A SV_RIGHTS row with company 0 refers to the companies listed here.
    t << TableBuilder("GN_UEMPR", "Companies of a user")
             .txt("COD_USUA", 8, "type not given: text 8 like GN_USUAR.COD_USUA")
             .i16("COD_EMPR", "not named by the suite: the company the user may work on, 16-bit")
             .key({"COD_USUA", "COD_EMPR"})
             .build();

    t << TableBuilder("GN_PROGR", "Program master")
             .txt("COD_PROG", 8, "type not given: text 8, a program code")
             .txt("NOM_PROG", 60, "not named by the suite: the program's title, text 60")
             .txt("RTF_HELP", 255, "type not given: text 255, a help file name")
             .key({"COD_PROG"})
             .build();

    t << TableBuilder("GN_PAISE", "Countries")
             .i16("COD_PAIS", "type not given: 16-bit").txt("NOM_PAIS", 35, "type not given: text 35, the length of DtfPaisCurso")
             .key({"COD_PAIS"})
             .build();

    // One table holds three levels. Department 5 is the row 5, 0, 0 in COD_DPTO, COD_MPIO and
    // COD_LOCA; its municipality 1 is 5, 1, 0; locality 3 of that municipality is 5, 1, 3. Zero
    // marks the unused levels because key columns cannot be null, and NOM_MPIO holds the name
    // whatever the level.
    t << TableBuilder("GN_DIVIP", "Political divisions below a country")
             .i16("COD_PAIS", "type not given: 16-bit").i16("COD_DPTO", "type not given: 16-bit")
             .i16("COD_MPIO", "type not given: 16-bit; 0 on a department row")
             .i16("COD_LOCA", "type not given: 16-bit; 0 on department and municipality rows")
             .txt("NOM_MPIO", 40, "type not given: text 40, the longest place name field (DtfLocaCurso)")
             .key({"COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA"})
             .build();

    t << TableBuilder("GN_WEBSE", "Web-service addresses per company and service type")
             .i16("COD_EMPR", kCompany).txt("TIP_SERV", 3, "declared text 1, widened to 3 for the service type EML")
             .txt("WES_URLU", 255)
             .key({"COD_EMPR", "TIP_SERV"})
             .build();

    // Zero, not null, stands for all, since both columns are in the key. A variable can thus have
    // a general row 0, 0 and another for company 7 as 7, 0. The table sets no precedence between
    // them; that is up to the code that reads it.
    t << TableBuilder("GN_VEXIF", "Company flags")
             .txt("COD_VARI", 30, "size not given: text 30, a variable code").memo("DES_VARI")
             .txt("VAL_VARI", 255, "size not given: text 255, a value")
             .i16("EMP_VARI", "type not given: 16-bit; 0 all companies").i16("PAI_VARI", "type not given: 16-bit; 0 all countries")
             .key({"COD_VARI", "EMP_VARI", "PAI_VARI"})
             .build();

    t << TableBuilder("GN_DVEXI", "Flag variables declared per program")
             .txt("COD_PROG", 8, "type not given: text 8").txt("COD_VARI", 30, "type not given: text 30 like GN_VEXIF.COD_VARI")
             .key({"COD_PROG", "COD_VARI"})
             .build();

    // The only table here without a primary key, so identical entries may repeat. As rows are
    // written by position, the column order is part of the contract: moving a column or putting
    // one in the middle would send values to the wrong columns.
    t << TableBuilder("GN_LOGBO", "Audit trail of field changes and bulk operations (written by position)")
             .txt("LOG_TIPO", 1, "type not given: text 1; D deleted, E edited")
             .txt("LOG_USUA", 8, "type not given: text 8")
             .dt("LOG_FECH", "type not given: date-time")
             .txt("LOG_TABL", 60, "type not given: text 60, a table name")
             .memo("LOG_REGI", "type not given: memo, one line per field or a statement")
             .memo("LOG_DIIP", "name left to the database: workstation IPv4 addresses, one per line")
             .txt("LOG_EQUI", 60, "name left to the database: workstation computer name, text 60")
             .f64("COD_EMPL", "name left to the database: employee number, float like COD_EMPL")
             .index("IX_GN_LOGBO_TABL", {"LOG_TABL", "LOG_FECH"})
             .build();

    // The database numbers RMT_ERRO, which alone is the key. The unique index separately allows
    // one row per company, process, user, program and thread, the row whose TXT_ERRO grows as
    // errors follow. PostgreSQL counts nulls as different, so that rule binds only rows where all
    // five columns are set.
    t << TableBuilder("GN_DLOGE", "Per-process error log")
             .stamp().i16("COD_EMPR", "type not given: 16-bit, bound as PSM_COD_EMPR")
             .i32("RMT_LOGP", "type not given: 32-bit, PIN_RMT_LOGP")
             .txt("COD_USUA", 8, "type not given: text 8, PST_COD_USUA").txt("COD_PROG", 8, "type not given: text 8, PST_COD_PROG")
             .dt("FEC_PROC", "type not given: date-time")
             .i32("RMT_ERRO", "type not given: 32-bit; numbered by the database when the insert omits it").autoInc()
             .i32("RMT_THRD", "type not given: 32-bit, PIN_RMT_THRD")
             .memo("TXT_ERRO", "size not given: memo, later errors are appended")
             .key({"RMT_ERRO"})
             .index("UX_GN_DLOGE_SESION", {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "RMT_THRD"}, true)
             .build();

    // RMT_FLAG is numbered per company, so it is unique only together with COD_EMPR.
    t << TableBuilder("GN_DLOGF", "Flag log")
             .stamp().i16("COD_EMPR", kCompany).i32("RMT_LOGP", "type not given: 32-bit")
             .txt("COD_USUA", 8, "type not given: text 8").txt("COD_PROG", 8, "type not given: text 8")
             .dt("FEC_PROC", "type not given: date-time")
             .i32("RMT_FLAG", "type not given: 32-bit, numbered by the GN_CORMT rule")
             .txt("TXT_FLAG", 1024, "type not given: text 1024, one flag line")
             .key({"COD_EMPR", "RMT_FLAG"})
             .build();

    t << TableBuilder("GN_LOGPR", "Process log")
             .i16("COD_EMPR", "type not given: 16-bit").i32("RMT_LOGP", "type not given: 32-bit")
             .txt("COD_USUA", 8, "type not given: text 8").txt("COD_PROG", 8, "type not given: text 8")
             .dt("FEC_INIC", "left open by the suite: start of the process")
             .dt("FEC_FINA", "left open by the suite: end of the process")
             .stamp()
             .key({"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG"})
             .build();

    // Exactly three columns: the suite inserts a counter with three positional values.
    t << TableBuilder("GN_CORMT", "Per-company running-number counters")
             .i16("COD_EMPR").txt("NOM_TABL", 8, "type not given: text 8, suite table names have 8 characters")
             .i32("RMT_MAXI")
             .key({"COD_EMPR", "NOM_TABL"})
             .build();

    return t;
}

// Two families here hang together by their keys: GN_NFILE and GN_CONOT belong to GN_NOTAS by
// FOR_NOTA and RMT_NOTA, while GN_ADJUN and the content table belong to GN_RADJU by COD_EMPR and
// RAD_CONT. None of them declares owns(), so this description does not tie the detail rows to the
// deletion of their header.
QVector<TableDesc> notesAttachmentAndDocumentTables()
{
    QVector<TableDesc> t;

    TableBuilder notas("GN_NOTAS", "Notes and alerts attached to forms or records");
    notas.fix("FOR_NOTA", 20).i32("RMT_NOTA").fix("CAM_NOTA", 8).fix("CON_CAMP", 255)
        .txt("ALE_NOTA", 1).txt("TIP_ALER", 1).dt("FEC_ALER").txt("CUM_ALER", 1).fix("TEM_NOTA", 50)
        .txt("PRI_ALER", 1).txt("COR_ALER", 1).fix("USU_NOTA", 8).fix("USU_ALTE", 8).dt("FEC_NOTA");
    // Adds five separate text columns of 50, together 250 characters, between FEC_NOTA and
    // MOS_NOTA.
    for (const char* n : {"DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"})
        notas.fix(n, 50);
    notas.txt("MOS_NOTA", 1).memo("LIT_NOTA").stamp()
        .key({"FOR_NOTA", "RMT_NOTA"})
        .index("IX_GN_NOTAS_USUA", {"FOR_NOTA", "USU_NOTA"});
    t << notas.build();

    t << TableBuilder("GN_NFILE", "File references of a note")
             .stamp().fix("FOR_NOTA", 20).i32("RMT_NOTA").fix("RUT_FILE", 250).fix("DES_FILE", 255)
             .key({"FOR_NOTA", "RMT_NOTA", "RUT_FILE"})
             .build();

    t << TableBuilder("GN_CONOT", "Mail detail rows of a note")
             .stamp().fix("FOR_NOTA", 20, "type not given: fixed text 20 like GN_NOTAS.FOR_NOTA")
             .i32("RMT_NOTA", "type not given: 32-bit like GN_NOTAS.RMT_NOTA").i16("COD_EMPR").f64("COD_EMPL")
             .key({"FOR_NOTA", "RMT_NOTA", "COD_EMPR", "COD_EMPL"})
             .build();

    // RAD_CONT is the identity that the attachment rows use. The way from a record to its header
    // is IX_GN_RADJU_LLAV, which needs company, PRO_CODI, RAD_TABL and the record's key as text in
    // RAD_LLAV.
    t << TableBuilder("GN_RADJU", "Attachment header, one per attached record")
             .txt("ACT_ESTA", 1).txt("ACT_USUA", 8).dt("ACT_HORA")
             .i16("COD_EMPR").i32("RAD_CONT", "assigned by the server per company (GN_CORMT rule)")
             .txt("RAD_TABL", 255).txt("PRO_CODI", 8).txt("RAD_LLAV", 250).txt("ADJ_GUID", 36)
             .key({"COD_EMPR", "RAD_CONT"})
             .index("IX_GN_RADJU_LLAV", {"COD_EMPR", "PRO_CODI", "RAD_TABL", "RAD_LLAV"})
             .index("IX_GN_RADJU_GUID", {"COD_EMPR", "ADJ_GUID"})
             .build();

    // ADJ_CONT counts within one header. By the rule in its note, a header left with attachments 1
    // and 3 gives 4 next and the gap at 2 stays; if 3 is deleted too, the highest is 1 and the
    // next number is 2.
    t << TableBuilder("GN_ADJUN", "One row per attachment")
             .i16("COD_EMPR").i32("RAD_CONT").i32("ADJ_CONT", "assigned by the server: highest of the header + 1")
             .txt("ADJ_NOMB", 255).txt("ACT_ESTA", 1).dt("ACT_HORA").txt("ADJ_TIPO", 1).txt("ACT_USUA", 8)
             .i32("TIP_DOCU", "16-bit in the table, 32-bit in the listing: 32-bit holds both")
             .txt("ADJ_GUID", 36).txt("UPL_INTF", 1)
             .key({"COD_EMPR", "RAD_CONT", "ADJ_CONT"})
             .build();

    // The key equals that of GN_ADJUN, so an attachment has one content row at most. The table
    // name comes from a SchemaDescription constant, and stamp() does not fit here because ACT_USUA
    // is 128 wide instead of 8.
    t << TableBuilder(SchemaDescription::kAttachmentContentTable, "Attachment content for storage code A")
             .i16("COD_EMPR").i32("RAD_CONT").i32("ADJ_CONT").blob("ADJ_FILE")
             .dt("ACT_HORA", "type not given: date-time").txt("ACT_ESTA", 1, "type not given: text 1")
             .txt("ACT_USUA", 128)
             .key({"COD_EMPR", "RAD_CONT", "ADJ_CONT"})
             .build();

    t << TableBuilder("GN_PAZOL", "Company general parameters (file storage)")
             .i16("COD_EMPR", kCompany).txt("USA_BASD", 1, "type not given: text 1").txt("USA_RFTP", 1, "type not given: text 1")
             .txt("ARC_PHAT", 255).i32("PES_ARCH").txt("FTP_HOST", 255).i32("FTP_PUER").txt("FTP_USUA", 50)
             .txt("FTP_PASS", 100, "kept scrambled by the suite program that maintains it; the demo's FTP account as the attachment manager reads it")
             .txt("FTP_RUTA", 255).stamp()
             .key({"COD_EMPR"})
             .build();

    t << TableBuilder("BI_DOCUM", "Document types")
             .i16("COD_EMPR", "not named by the suite: the company of the document type, 16-bit")
             .i16("COD_DOCU").txt("NOM_DOCU", 100)
             .key({"COD_EMPR", "COD_DOCU"})
             .build();

    t << TableBuilder("BI_DDOPR", "Document types linked to programs")
             .i16("COD_EMPR", kCompany).i16("COD_DOCU", "type not given: 16-bit like BI_DOCUM.COD_DOCU")
             .txt("COD_PROG", 8, "type not given: text 8")
             .key({"COD_EMPR", "COD_DOCU", "COD_PROG"})
             .build();

    t << TableBuilder("GN_CWORD", "Saved Word mail-merge definitions")
             .txt("ACT_USUA", 8).dt("ACT_HORA").txt("ACT_ESTA", 1)
             .txt("FOR_CWOR", 20).i32("RMT_CWOR").txt("NOM_CWOR", 50).txt("RUT_PLAN", 150).txt("RUT_DATA", 150)
             .txt("CAM_GENE", 255)
             .key({"FOR_CWOR", "RMT_CWOR"})
             .build();

    t << TableBuilder("GN_DREPO", "Saved dynamic reports")
             .txt("ACT_USUA", 8).dt("ACT_HORA").txt("ACT_ESTA", 1)
             .txt("FOR_DREP", 20).i32("RMT_DREP").txt("NOM_DREP", 50).req().txt("RUT_DREP", 150).blob("REP_PLAN")
             .key({"FOR_DREP", "RMT_DREP"})
             .build();

    // RMT_DGRA is 16-bit, so the numbers of a form end at 32767, unlike the 32-bit numbers of
    // GN_CWORD and GN_DREPO.
    t << TableBuilder("GN_DGRAF", "Saved dynamic graphs")
             .txt("FOR_DGRA", 20, "type not given: text 20, a program code")
             .i16("RMT_DGRA", "type not given: 16-bit, handed on as a 16-bit graph number")
             .txt("NOM_DGRA", 50, "type not given: text 50")
             .blob("GRA_PLAN", "left open by the suite: the graph definition as the graph library saves it")
             .stamp()
             .key({"FOR_DGRA", "RMT_DGRA"})
             .build();

    // Each row spells out a node's whole path, level codes and level names, so no walk up through
    // parent rows is needed. NM_CONTR refers to a node by company and RMT_NIVE.
    TableBuilder arbol(SchemaDescription::kPayrollTreeTable, "Payroll tree nodes");
    arbol.i16("COD_EMPR", kCompany).i32("RMT_NIVE", "32-bit like NM_CONTR.RMT_NIVE");
    // All seven codes are added before the seven names, so the name of a level stands seven
    // columns after its code.
    const char* codes[] = {"COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4", "COD_NIV5", "COD_NIV6", "COD_NIV7"};
    const char* names[] = {"NOM_NIV1", "NOM_NIV2", "NOM_NIV3", "NOM_NIV4", "NOM_NIV5", "NOM_NIV6", "NOM_NIV7"};
    for (const char* c : codes)
        arbol.i16(c, "16-bit like NM_CONTR's level codes");
    for (const char* n : names)
        arbol.txt(n, 60, "level name, text 60");
    arbol.key({"COD_EMPR", "RMT_NIVE"});
    t << arbol.build();

    return t;
}

// Tables the server keeps for itself. Each has both the SV_ prefix and priv(), and a new one needs
// both: without priv(), isPrivateTable() would still say true by the name but privateTableNames()
// would leave the table out.
QVector<TableDesc> serverTables()
{
    QVector<TableDesc> t;

    // PAS_HASH has ample room: the longest text in PasswordHasher's format is 14 characters of
    // prefix, 8 digits for 10000000 iterations, a separator, 24 for the salt, a separator and 44
    // for the hash, 92 in all. The required columns besides the key have defaults, so
    // SchemaBuilder can add them to a table that already has users.
    t << TableBuilder("SV_USERS", "Server: login data of the suite users")
             .txt("COD_USUA", 8, "user code as in GN_USUAR")
             .txt("PAS_HASH", 200, "PasswordHasher text: pbkdf2-sha256$iterations$salt$hash")
             .txt("TIP_USUA", 1, "default user type letter: C, D or A").def(QStringLiteral("C"))
             .txt("IND_BLOQ", 1, "S: login refused").req().def(QStringLiteral("N"))
             .txt("MSG_BLOQ", 255, "message shown to a blocked user")
             .i32("NUM_FALL", "failed logins in a row").req().def(0)
             .dt("FEC_FALL", "time of the last failed login")
             .dt("FEC_ULTI", "time of the last successful login")
             .i32("GEN_USUA", "raised when the user is blocked, unblocked or given a new password: sessions of an "
                              "older generation end").req().def(0)
             .key({"COD_USUA"})
             .priv()
             .build();

    // The key allows a row for company 0 beside one for a particular company. PER_MISO is read by
    // position in the order of its note: SNNSNNNNN grants edit and consult and nothing else, so
    // the order of the letters must not change.
    t << TableBuilder("SV_RIGHTS", "Server: rights of a user on a program, per company")
             .txt("COD_USUA", 8).txt("COD_PROG", 8)
             .i16("COD_EMPR", "0: every company of the user (GN_UEMPR)")
             .txt("TIP_USUA", 1, "user type letter for this program: C, D or A")
             .txt("PER_MISO", 9, "nine letters S/N: edit, insert, delete, consult, print, update by record, "
                                 "update general, delete by record, delete general")
             .key({"COD_USUA", "COD_PROG", "COD_EMPR"})
             .priv()
             .build();

    // SchemaBuilder also stores schema.version here, as text, once the tables exist; it skips that
    // step for a description without this table.
    t << TableBuilder("SV_CONFIG", "Server: settings (key/value)")
             .txt("COD_CONF", 80, "setting key, e.g. login.requireMenuLaunch")
             .memo("VAL_CONF", "setting value as text")
             .key({"COD_CONF"})
             .priv()
             .build();

    // The key pairs the user with the identity, so two users may choose the same identity without
    // sharing an answer, while a second row for the same user and identity is refused by the
    // database. The index on FEC_REGI serves the purge by age.
    t << TableBuilder("SV_APPLY", "Server: answers of applies by request identity, so a repeated apply is answered, not applied again")
             .txt("COD_USUA", 8, "user of the session that applied")
             .txt("ID_REQU", 64, "request identity chosen by the client")
             .dt("FEC_REGI", "when the apply was committed; entries older than the configured lifetime are purged").req()
             .blob("RES_PUES", "the apply's answer as encoded on the wire")
             .key({"COD_USUA", "ID_REQU"})
             .index("IX_SV_APPLY_FECH", {"FEC_REGI"})
             .priv()
             .build();

    // Counts per user and source, where SV_USERS.NUM_FALL has one count per user. Three failures
    // from one address and two from another make two rows, 3 and 2, each with its own waiting
    // time. DIR_ORIG has room for an IPv6 address, at most 45 characters as text.
    t << TableBuilder("SV_LOGFA", "Server: failed logins per user and source address, and how long that source waits")
             .txt("COD_USUA", 8, "user code the logins named")
             .txt("DIR_ORIG", 64, "source address of the logins")
             .i32("NUM_FALL", "failed logins in a row from this source").req().def(0)
             .dt("FEC_FALL", "time of the last failed login")
             .dt("FEC_HAST", "no login of the user from this source is accepted before this time")
             .key({"COD_USUA", "DIR_ORIG"})
             .index("IX_SV_LOGFA_FECH", {"FEC_FALL"})
             .priv()
             .build();

    return t;
}

} // namespace

const SchemaDescription& SchemaDescription::standard()
{
    // Built on the first call and shared from then on; C++ runs this initialization once even if
    // several threads arrive together. The lambda joins the groups before the const object is
    // made, and their order becomes the order of tableNames().
    static const SchemaDescription s([] {
        QVector<TableDesc> all = courseRecordTables();
        all += suiteTables();
        all += notesAttachmentAndDocumentTables();
        all += serverTables();
        return all;
    }());
    return s;
}

// Taking the list by value and moving it spares a copy when the caller hands over a temporary.
// Names are not checked for duplicates; table() would find only the first.
SchemaDescription::SchemaDescription(QVector<TableDesc> tables) : m_tables(std::move(tables)) {}

// A linear search that ignores case, which matters because PostgreSQL folds unquoted names to
// lower case. Returns null for an unknown name, so callers must test the result. The pointer leads
// into m_tables and is valid only as long as this description.
const TableDesc* SchemaDescription::table(QStringView name) const
{
    for (const TableDesc& t : m_tables)
        if (QStringView(t.name).compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList SchemaDescription::tableNames() const
{
    QStringList names;
    for (const TableDesc& t : m_tables)
        names << t.name;
    return names;
}

// Goes by the isPrivate flag alone. In the standard description that gives the same tables as
// isPrivateTable(), since exactly the SV_ tables call priv().
QStringList SchemaDescription::privateTableNames() const
{
    QStringList names;
    for (const TableDesc& t : m_tables)
        if (t.isPrivate)
            names << t.name;
    return names;
}

// Lists the tables that have the company column and are not private. SV_RIGHTS, for instance, is
// left out as private although it holds a company number.
QStringList SchemaDescription::companyTableNames() const
{
    QStringList names;
    for (const TableDesc& t : m_tables)
        if (!isPrivateTable(t.name) && t.column(QString::fromLatin1(kCompanyColumn)))
            names << t.name;
    return names;
}

// Needs both names to match, in any case. secretColumns() repeats the same pair as a list, so a
// further secret column has to be added to both.
bool SchemaDescription::isSecretColumn(QStringView table, QStringView column)
{
    return table.compare(u"GN_USUAR", Qt::CaseInsensitive) == 0 && column.compare(u"PAS_MBOX", Qt::CaseInsensitive) == 0;
}

// Returns the names in the schema's own spelling, whatever the case of the argument, and an empty
// list for a table without secret columns.
QStringList SchemaDescription::secretColumns(QStringView table)
{
    if (table.compare(u"GN_USUAR", Qt::CaseInsensitive) == 0)
        return {QStringLiteral("PAS_MBOX")};
    return {};
}

// The prefix is tested first, so an SV_ name counts as private even if the description has no such
// table. Any other unknown name gives false, so false does not mean that the table exists.
bool SchemaDescription::isPrivateTable(QStringView name) const
{
    if (name.startsWith(u"SV_", Qt::CaseInsensitive))
        return true;
    const TableDesc* t = table(name);
    return t && t->isPrivate;
}
