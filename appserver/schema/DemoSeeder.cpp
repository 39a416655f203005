/*
 * Fills an empty database with a fixed set of demo companies, employees, scores, users, course
 * records and attachments. DemoSeeder::seed() opens a transaction, refuses a database that is
 * already seeded or holds companies, and lets Seeder write the tables step by step before
 * committing. The constant tables at the top supply the catalogue, and a generator with a constant
 * seed supplies the variation. Later steps depend on earlier ones, through lists kept in Seeder
 * and through rows already flushed to the database, so the order in run() matters.
 */
#include "appserver/schema/DemoSeeder.h"

#include "appserver/schema/BulkInserter.h"
#include "appserver/schema/CourseRecordFactory.h"
#include "appserver/schema/DemoPlaces.h"
#include "appserver/schema/DemoRandom.h"
#include "appserver/schema/PasswordHasher.h"
#include "appserver/schema/SchemaDescription.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// With a constant seed the same code draws the same people, contracts and scores each time.
// Adding, removing or reordering a draw shifts the ones after it.
constexpr quint64 kSeed = 0x7A2E1C0DE5EEDull;
// Key of the SV_CONFIG row that config() writes and isSeeded() looks for.
const QString kSeededKey = QStringLiteral("demo.seeded");
const QString kProgram = QStringLiteral("KBiZelcu");

QVariant N() { return var::null(); }
// The literals hold accented letters, so they are decoded explicitly as UTF-8.
QString S(const char* s) { return QString::fromUtf8(s); }
QDateTime at(int y, int m, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi)); }

struct Company {
    int code;
    const char* initials;
    const char* name;
    // A double because 1791234567001 does not fit in 32 bits; whole numbers of this size are still
    // exact in a double.
    double nit;
    // Must be a country code of DemoPlaces. It also indexes the nationality table in employees()
    // and selects the number range in newId().
    int country;
    const char* group;
    const char* isDefault;
    int employees;
};

// The codes carry meaning further down: odd ones take scores by job and even ones by career plan,
// and company 4 takes over staff from company 1, so 1 has to stay ahead of 4.
const Company kCompanies[] = {
    {1, "INDANDINA", "Industrias Andinas S.A.S.", 900123456, 1, "S", "S", 80},
    {2, "SERPACIF", "Servicios del Pacífico Cía. Ltda.", 1791234567001.0, 2, "N", "N", 45},
    {3, "AUSTRAL", "Comercializadora Austral SpA", 76123456, 4, "N", "N", 35},
    {4, "LOGANDINA", "Logística Andina S.A.S.", 900765432, 1, "S", "N", 40},
};

struct Job {
    const char* code;
    int node; // payroll tree node the job belongs to
};
// The first entry is reserved for the first employee of each company; the others are drawn from
// index 1 on.
const Job kJobs[] = {{"GERGEN", 1}, {"DIRADM", 2}, {"ANANOM", 5}, {"AUXCON", 6}, {"COORRH", 5}, {"ASECOM", 7},
                     {"EJEVEN", 8}, {"JEFPRO", 9}, {"OPEPLA", 10}, {"TECMAN", 10}, {"DESSOF", 6}, {"AUXADM", 5}};

// n1 to n3 give the position at each level. A 0 in n2 or n3, like a null name, means that the node
// ends higher up, and it is stored as null.
struct TreeNode {
    int node, n1, n2, n3;
    const char* name1;
    const char* name2;
    const char* name3;
};
// Node numbers must equal the array position plus one, because employees() finds a job's node with
// kTree[job.node - 1].
const TreeNode kTree[] = {
    {1, 1, 0, 0, "Presidencia", nullptr, nullptr},
    {2, 1, 1, 0, "Presidencia", "Gerencia Administrativa y Financiera", nullptr},
    {3, 1, 2, 0, "Presidencia", "Gerencia Comercial", nullptr},
    {4, 1, 3, 0, "Presidencia", "Gerencia de Operaciones", nullptr},
    {5, 1, 1, 1, "Presidencia", "Gerencia Administrativa y Financiera", "Talento Humano"},
    {6, 1, 1, 2, "Presidencia", "Gerencia Administrativa y Financiera", "Contabilidad y Sistemas"},
    {7, 1, 2, 1, "Presidencia", "Gerencia Comercial", "Mercadeo"},
    {8, 1, 2, 2, "Presidencia", "Gerencia Comercial", "Ventas"},
    {9, 1, 3, 1, "Presidencia", "Gerencia de Operaciones", "Producción"},
    {10, 1, 3, 2, "Presidencia", "Gerencia de Operaciones", "Mantenimiento"},
};

struct RegisterType {
    const char* code;
    const char* name;
    const char* description;
    const char* state;
};
const RegisterType kRegisterTypes[] = {
    {"FORMACION", "Formación complementaria", "Cursos y seminarios que complementan el perfil del cargo", "A"},
    {"HABILIDAD", "Habilidades", "Competencias comportamentales", "A"},
    {"IDIOMA", "Idiomas", "Dominio de lenguas extranjeras", "A"},
    {"CERTIFICACION", "Certificaciones", "Certificaciones externas (ya no se registran)", "I"},
    {"S", "Sistema", "Requisitos internos, no se ofrecen en las listas", "A"},
};

struct Spec {
    int code;
    const char* name;
    double score;
    const char* state;
};
// Specification codes start again at 1 inside each requirement, so a specification is identified
// only by the pair of both codes. The initializer_list does not own its elements; that works here
// because the entries are initialised in place as static data.
struct Requirement {
    int code;
    const char* name;
    const char* registerType;
    const char* state;
    std::initializer_list<Spec> specs;
};
const Requirement kRequirements[] = {
    {1, "Ofimática", "FORMACION", "A", {{1, "Hoja de cálculo", 60, "A"}, {2, "Procesador de texto", 40, "A"}, {3, "Presentaciones", 30, "I"}}},
    {2, "Seguridad y salud en el trabajo", "FORMACION", "A",
     {{1, "Trabajo en alturas", 80, "A"}, {2, "Primeros auxilios", 60, "A"}, {3, "Manejo de extintores", 40, "A"}}},
    {3, "Servicio al cliente", "HABILIDAD", "A", {{1, "Atención telefónica", 50, "A"}, {2, "Manejo de quejas y reclamos", 60, "A"}}},
    {4, "Liderazgo", "HABILIDAD", "A", {{1, "Trabajo en equipo", 50, "A"}, {2, "Comunicación asertiva", 60, "A"}, {3, "Coaching", 70, "I"}}},
    {5, "Inglés", "IDIOMA", "A", {{1, "Nivel básico A2", 40, "A"}, {2, "Nivel intermedio B1", 60, "A"}, {3, "Nivel avanzado C1", 90, "A"}}},
    {6, "Normatividad laboral", "FORMACION", "I", {{1, "Legislación laboral vigente", 50, "A"}}},
    {7, "Gestión de la calidad", "FORMACION", "A", {{1, "Norma ISO 9001", 70, "A"}, {2, "Mejora continua", 50, "A"}}},
    {8, "Auditoría interna", "CERTIFICACION", "I", {{1, "Auditor ISO 19011", 80, "I"}}},
    {9, "Control interno", "S", "A", {{1, "Autocontrol", 10, "A"}}},
};

struct Modality {
    const char* educationType;
    const char* code;
    const char* name;
};
const Modality kModalities[] = {
    {"N", "CU", "Curso"}, {"N", "SE", "Seminario"}, {"N", "DI", "Diplomado"}, {"N", "TA", "Taller"},
    {"N", "CO", "Congreso"}, {"N", "CE", "Certificación"},
    {"F", "PR", "Pregrado"}, {"F", "ES", "Especialización"}, {"F", "MA", "Maestría"},
};

// requ and espe must name a pair that exists in kRequirements, since profiles() copies the numbers
// without checking them.
struct CourseDef {
    const char* educationType;
    const char* modality;
    const char* code;
    const char* name;
    int requ; // 0: the course satisfies no profile
    int espe;
};
// The same list is written for each company. CU00001, for instance, satisfies requirement 1,
// specification 1, while CU00006 has 0, 0 and is stored without a profile.
const CourseDef kCourses[] = {
    {"N", "CU", "CU00001", "Excel avanzado", 1, 1},
    {"N", "CU", "CU00002", "Word para la oficina", 1, 2},
    {"N", "CU", "CU00003", "Trabajo seguro en alturas", 2, 1},
    {"N", "CU", "CU00004", "Primeros auxilios básicos", 2, 2},
    {"N", "CU", "CU00005", "Inglés conversacional", 5, 2},
    {"N", "CU", "CU00006", "Redacción de informes", 0, 0},
    {"N", "CU", "CU00007", "Contabilidad básica", 0, 0},
    {"N", "SE", "SE00001", "Seminario de servicio al cliente", 3, 1},
    {"N", "SE", "SE00002", "Seminario de liderazgo", 4, 1},
    {"N", "SE", "SE00003", "Actualización tributaria", 0, 0},
    {"N", "DI", "DI00001", "Diplomado en gestión de la calidad", 7, 1},
    {"N", "DI", "DI00002", "Diplomado en gerencia de proyectos", 4, 2},
    {"N", "DI", "DI00003", "Diplomado en gestión del talento humano", 0, 0},
    {"N", "TA", "TA00001", "Taller de comunicación asertiva", 4, 2},
    {"N", "TA", "TA00002", "Taller de manejo de extintores", 2, 3},
    {"N", "TA", "TA00003", "Taller de presentaciones efectivas", 1, 3},
    {"N", "CO", "CO00001", "Congreso nacional de gestión humana", 0, 0},
    {"N", "CO", "CO00002", "Congreso de seguridad industrial", 2, 1},
    {"N", "CE", "CE00001", "Certificación ISO 9001", 7, 1},
    {"N", "CE", "CE00002", "Certificación de inglés B1", 5, 2},
    {"N", "CE", "CE00003", "Auditor interno ISO 19011", 8, 1},
    {"F", "PR", "PR00001", "Administración de empresas", 0, 0},
    {"F", "ES", "ES00001", "Especialización en gerencia de recursos humanos", 0, 0},
    {"F", "MA", "MA00001", "Maestría en administración", 0, 0},
};

// The name lists can grow freely because count() supplies the upper bound of each draw, though a
// new length changes which names come out.
const char* const kMaleNames[] = {"Juan", "Carlos", "Andrés", "Luis", "Jorge", "José", "Miguel", "Diego", "Felipe", "Santiago",
                                  "Alejandro", "Fernando", "Ricardo", "Camilo", "Javier", "Hernán", "Mauricio", "Óscar",
                                  "Sebastián", "Julián", "Manuel", "Pedro", "Rafael", "Esteban", "Gustavo"};
const char* const kFemaleNames[] = {"María", "Ana", "Luisa", "Carolina", "Paola", "Diana", "Laura", "Natalia", "Andrea",
                                    "Claudia", "Sandra", "Patricia", "Juliana", "Valentina", "Camila", "Daniela", "Isabel",
                                    "Mónica", "Catalina", "Lucía", "Gloria", "Beatriz", "Marcela", "Adriana", "Sofía"};
const char* const kSurnames[] = {"García", "Rodríguez", "Martínez", "López", "González", "Hernández", "Pérez", "Sánchez",
                                 "Ramírez", "Torres", "Gómez", "Díaz", "Vargas", "Castro", "Rojas", "Moreno", "Jiménez",
                                 "Muñoz", "Ortiz", "Restrepo", "Álvarez", "Romero", "Suárez", "Quintero", "Cárdenas",
                                 "Mejía", "Ospina", "Valencia", "Salazar", "Zapata", "Herrera", "Guerrero", "Cifuentes",
                                 "Benítez", "Peña", "Arango", "Montoya", "Mendoza", "Navarro", "Espinoza"};

// Takes the array by reference, so passing a pointer fails to compile instead of giving a wrong
// length.
template <typename T, size_t N>
constexpr int count(const T (&)[N]) { return int(N); }

struct DemoUser {
    const char* code;
    const char* name;
    const char* type;
    const char* password;
    bool blocked;
    std::initializer_list<int> companies;
    const char* rights; // nine letters; nullptr: no rights
};
// The order decides which employee each user is tied to: users() pairs the entry at position n
// with the active employee of company 1 at position n.
const DemoUser kUsers[] = {
    {"TARVEL", "Administrador TarveL", "D", "tarvel", false, {1, 2, 3, 4}, "SSSSSSSSS"},
    {"CONSULTA", "Usuario de consulta", "C", "consulta", false, {1, 2}, "NSNSNNNNN"},
    {"AUDITOR", "Auditor interno", "A", "auditor", false, {1, 2, 3, 4}, "NNNSSNNNN"},
    {"BLOQUEAD", "Usuario bloqueado", "C", "bloqueado", true, {1}, "SSSSSNNNN"},
    {"SINEMPRE", "Usuario sin empresas", "C", "sinempresa", false, {}, nullptr},
    {"ENGLISH", "English speaking user", "D", "english", false, {1, 2, 3, 4}, "SSSSSSSSS"},
};
// GN_USUAR.COD_LANG of the user who sees the programs in English (the definitions of the
// translation service, tarvel-translation, are kept under this identifier); everyone
// else keeps the built-in Spanish texts.
constexpr int kEnglishLanguage = 2;

// Holds the state of one seeding run. The inserters are local to each step, and what one step must
// tell a later one is kept in the members at the end of the class.
class Seeder {
public:
    Seeder(QSqlDatabase& db, const SqlDialect& d) : m_db(db), m_d(d), m_rnd(kSeed) {}

    // employees() fills m_active, which scores() and users() read. courseRecords() needs the
    // reference rows of the steps before it in the database, and leaves m_attached and
    // m_lastNumbers for attachments(). The steps also share m_rnd, so swapping two that draw from
    // it changes the data of both.
    void run()
    {
        places();
        companies();
        programsAndFlags();
        profiles();
        employees();
        scores();
        users();
        courseRecords();
        attachments();
        config();
    }

private:
    BulkInserter into(const char* table, QStringList columns = {})
    {
        // The name must be one the schema description knows; the assertion below is compiled out
        // of release builds, so a new table has to be described there first.
        const TableDesc* t = SchemaDescription::standard().table(QString::fromLatin1(table));
        Q_ASSERT(t);
        return BulkInserter(m_db, m_d, *t, std::move(columns));
    }

    void places()
    {
        BulkInserter paise = into("GN_PAISE");
        BulkInserter papai = into("GN_PAPAI");
        for (const DemoCountry& c : DemoPlaces::countries()) {
            paise.add({c.code, c.name});
            // Level names followed by " Curso" label the calculated place names.
            papai.add({c.code, c.level1, c.level2, c.level3, c.level1, c.level2, c.level3});
        }
        // The countries are written before the divisions that refer to them.
        paise.flush();
        papai.flush();
        BulkInserter divip = into("GN_DIVIP");
        for (const DemoDivision& d : DemoPlaces::divisions())
            divip.add({d.country, d.dpto, d.mpio, d.loca, d.name});
        divip.flush();
    }

    void companies()
    {
        BulkInserter empre = into("GN_EMPRE");
        BulkInserter parsl = into("SL_PARSL");
        BulkInserter confi = into("PE_CONFI");
        BulkInserter pazol = into("GN_PAZOL");
        BulkInserter webse = into("GN_WEBSE");
        for (const Company& c : kCompanies) {
            empre.add({c.code, S(c.initials), S(c.name), N(), c.nit, c.country, S(c.group), S(c.isDefault)});
            // Required scores by job in companies 1 and 3, by career plan in 2 and 4.
            parsl.add({c.code, QStringLiteral("cursos/empresa%1").arg(c.code), c.code % 2 ? S("N") : S("S")});
            confi.add({c.code, c.code == 1 ? S("S") : S("N")});
            // A constant date instead of the current time keeps the rows the same from run to run.
            const QDateTime stamp = at(2023, 1, 10, 9, 0);
            // Each company gets a different attachment setup, so the demo covers storage in the
            // database, in a directory, over FTP and, through the GN_WEBSE row below, in the
            // document service.
            switch (c.code) {
            case 1: // files in the database, 10 MB each at most
                pazol.add({c.code, S("S"), S("N"), N(), 10240, N(), N(), N(), N(), N(), S("TARVEL"), stamp, S("A")});
                break;
            case 2: // shared directory
                pazol.add({c.code, S("N"), S("N"), S("adjuntos/empresa2"), 0, N(), N(), N(), N(), N(), S("TARVEL"), stamp, S("A")});
                break;
            case 3: // FTP on this machine: the demo FTP server (scripts/demo-ftp-server) serves this account
                // The limit is in the same unit as in company 1, where 10240 is 10 MB, so 20480 is
                // 20 MB. The password is read from the environment while seeding; changing the
                // variable later leaves this row as it is.
                pazol.add({c.code, S("N"), S("S"), N(), 20480, S("127.0.0.1"), 2121, S("tarvel"), DemoSeeder::demoFtpPassword(),
                           S("/adjuntos"), S("TARVEL"), stamp, S("A")});
                break;
            default:
                pazol.add({c.code, S("S"), S("N"), N(), 0, N(), N(), N(), N(), N(), S("TARVEL"), stamp, S("A")});
                break;
            }
        }
        // Company 4 keeps its attachments in the document service.
        webse.add({4, S("M"), S("http://127.0.0.1:8091/documentos")});
        // The translation service (read without regard to the company) on this machine.
        webse.add({1, S("EML"), S("http://127.0.0.1:8092/lexor")});
        // The list holds pointers because an initializer_list would otherwise copy the inserters,
        // and flushing a copy would not be flushing the original.
        for (BulkInserter* b : {&empre, &parsl, &confi, &pazol, &webse})
            b->flush();

        BulkInserter arbol = into(SchemaDescription::kPayrollTreeTable);
        // Each company receives the same ten nodes, 40 rows in all, so the node numbers in kJobs
        // hold for every company.
        for (const Company& c : kCompanies)
            for (const TreeNode& n : kTree)
                arbol.add({c.code, n.node, n.n1, n.n2 ? QVariant(n.n2) : N(), n.n3 ? QVariant(n.n3) : N(), N(), N(), N(), N(),
                           S(n.name1), n.name2 ? QVariant(S(n.name2)) : N(), n.name3 ? QVariant(S(n.name3)) : N(), N(), N(), N(), N()});
        arbol.flush();
    }

    void programsAndFlags()
    {
        BulkInserter progr = into("GN_PROGR");
        progr.add({kProgram, S("Estudios No Formales"), S("KBiZelcu.html")});
        progr.add({S("KNmContr"), S("Contratos"), S("KNmContr.html")});
        progr.add({S("KBiModac"), S("Modalidades Académicas"), S("KBiModac.html")});
        progr.add({S("KGnPazol"), S("Parámetros Generales"), S("KGnPazol.html")});
        progr.flush();

        BulkInserter dvexi = into("GN_DVEXI");
        dvexi.add({kProgram, S("BIZ_VERIFICA")});
        dvexi.add({kProgram, S("BIZ_ADJUNTOS")});
        dvexi.flush();
        BulkInserter vexif = into("GN_VEXIF");
        // The last two values narrow a row to a company or a country, with 0 for no restriction:
        // the limit of 3 attachments is for country 4, and the "N" below for company 2.
        vexif.add({S("BIZ_VERIFICA"), S("El verificador debe tener contrato activo en la empresa de origen"), S("S"), 0, 0});
        vexif.add({S("BIZ_ADJUNTOS"), S("Cantidad máxima de adjuntos por estudio"), S("5"), 0, 0});
        vexif.add({S("BIZ_ADJUNTOS"), S("Cantidad máxima de adjuntos por estudio (Chile)"), S("3"), 0, 4});
        vexif.add({S("BIZ_VERIFICA"), S("La verificación la hace talento humano"), S("N"), 2, 0});
        vexif.flush();

        BulkInserter docum = into("BI_DOCUM");
        BulkInserter ddopr = into("BI_DDOPR");
        const char* docs[] = {"Certificado de asistencia", "Diploma", "Constancia de pago", "Acta de grado"};
        for (const Company& c : kCompanies) {
            // Document codes run from 1 to 4 in the order of docs; the bound has to follow the
            // length of that array.
            for (int i = 0; i < 4; ++i)
                docum.add({c.code, i + 1, S(docs[i])});
            // Only company 1 ties documents to the program, namely codes 1 and 2, the attendance
            // certificate and the diploma.
            if (c.code == 1) {
                ddopr.add({c.code, 1, kProgram});
                ddopr.add({c.code, 2, kProgram});
            }
        }
        docum.flush();
        ddopr.flush();
    }

    void profiles()
    {
        BulkInserter modac = into("BI_MODAC");
        BulkInserter dmoda = into("BI_DMODA");
        BulkInserter tiprg = into("AC_TIPRG");
        BulkInserter requi = into("AC_REQUI");
        BulkInserter espec = into("AC_ESPEC");
        // Finds the register type of a requirement by a linear search and returns an empty string
        // for an unknown code. Courses copy the type from here, so it cannot drift from the one in
        // kRequirements.
        auto regiOf = [](int requ) -> QString {
            for (const Requirement& r : kRequirements)
                if (r.code == requ)
                    return S(r.registerType);
            return {};
        };
        for (const Company& c : kCompanies) {
            for (const Modality& m : kModalities)
                modac.add({c.code, S(m.educationType), S(m.code), S(m.name)});
            for (const CourseDef& k : kCourses) {
                // The four profile columns are filled together or left null together. CU00001 gets
                // 1, FORMACION, 1 and AC; CU00006, with requ 0, gets four nulls.
                const bool profile = k.requ != 0;
                dmoda.add({c.code, S(k.educationType), S(k.modality), S(k.code), S(k.name),
                           profile ? QVariant(k.requ) : N(), profile ? QVariant(regiOf(k.requ)) : N(),
                           profile ? QVariant(k.espe) : N(), profile ? QVariant(S("AC")) : N()});
            }
            for (const RegisterType& t : kRegisterTypes)
                tiprg.add({c.code, S(t.code), S(t.name), S(t.description), S("AC"), S(t.state)});
            for (const Requirement& r : kRequirements) {
                requi.add({c.code, r.code, S(r.name), S(r.registerType), S(r.state), S("AC")});
                // A specification has no register type of its own and takes that of its
                // requirement.
                for (const Spec& s : r.specs)
                    espec.add({c.code, r.code, s.code, S(s.name), s.score, S(r.registerType), S("AC"), S(s.state)});
            }
        }
        for (BulkInserter* b : {&modac, &dmoda, &tiprg, &requi, &espec})
            b->flush();
    }

    // Draws an identification number in the range of the country and repeats until it is new.
    // m_ids spans all companies because the ranges overlap: 20000000 could come from country 4 as
    // well as from the older numbers of country 1. Every value is a whole number that a double
    // holds exactly, so comparing ids with == is reliable.
    double newId(int country)
    {
        double id;
        do {
            if (country == 2)
                id = double(m_rnd.between(1700000000, 1799999999));   // Pichincha identity numbers
            else if (country == 4)
                id = double(m_rnd.between(10000000, 25999999));       // RUT without check digit
            else if (m_rnd.percent(60))
                id = double(m_rnd.between(10000000, 99999999));       // older cédulas
            else
                id = double(m_rnd.between(1000000000, 1099999999));   // newer cédulas
        } while (m_ids.contains(id));
        m_ids.insert(id);
        return id;
    }

    // Gives one name, or in 55 of 100 cases two. The second is redrawn until it differs from the
    // first, which needs at least two different names in each list.
    QString personName(bool female)
    {
        const QString first = S(female ? kFemaleNames[m_rnd.between(0, count(kFemaleNames) - 1)]
                                       : kMaleNames[m_rnd.between(0, count(kMaleNames) - 1)]);
        if (!m_rnd.percent(55))
            return first;
        QString second;
        do
            second = S(female ? kFemaleNames[m_rnd.between(0, count(kFemaleNames) - 1)]
                              : kMaleNames[m_rnd.between(0, count(kMaleNames) - 1)]);
        while (second == first);
        return first + u' ' + second;
    }

    QString surnames()
    {
        // Two separate statements fix the order of the draws; inside one expression the compiler
        // could evaluate them either way round. Both may give the same surname.
        const QString a = S(kSurnames[m_rnd.between(0, count(kSurnames) - 1)]);
        const QString b = S(kSurnames[m_rnd.between(0, count(kSurnames) - 1)]);
        return a + u' ' + b;
    }

    // Creates the staff of each company with their contracts and records them in m_staff and
    // m_active. Up to five active employees of company 1 are set aside in transfers and reappear
    // as the last employees of company 4; once all contracts are written, their old ones in
    // company 1 are switched to inactive.
    void employees()
    {
        BulkInserter emple = into("BI_EMPLE");
        BulkInserter contr = into("NM_CONTR");
        // Indexed by country code; positions 0 and 3 are fillers, as no company uses them.
        static const char* const nationality[] = {"", "Colombiana", "Ecuatoriana", "", "Chilena"};
        // S and C stand twice, so each comes up in two of seven draws and the others in one.
        static const char* const civil[] = {"S", "C", "U", "S", "C", "D", "V"};
        struct Hire {
            int company;
            double id;
            bool female;
            QString names, surnames;
        };
        QVector<Hire> transfers;
        for (const Company& c : kCompanies) {
            for (int i = 0; i < c.employees; ++i) {
                Hire h;
                h.company = c.code;
                // The last employees of company 4 came from company 1: their old contract
                // there is inactive, the same identification is active here.
                const bool transferred = c.code == 4 && i >= c.employees - 5 && !transfers.isEmpty();
                if (transferred) {
                    // Takes over the id, sex and names, so it is the same person in both
                    // companies. newId() is skipped because the number is already in m_ids; only
                    // the company has to be replaced.
                    h = transfers.takeFirst();
                    h.company = c.code;
                } else {
                    h.female = m_rnd.percent(48);
                    h.id = newId(c.country);
                    h.names = personName(h.female);
                    h.surnames = surnames();
                }
                const int serial = i + 1;
                const int birthYear = int(m_rnd.between(1962, 2002));
                const int birthMonth = int(m_rnd.between(1, 12));
                const QDateTime birth = at(birthYear, birthMonth, int(m_rnd.between(1, 28)));
                // The employee code is made of the company and a four-digit serial, such as
                // E1-0001 for the first one of company 1.
                emple.add({c.code, h.id, h.surnames, h.names, QStringLiteral("E%1-%2").arg(c.code).arg(serial, 4, 10, QLatin1Char('0')),
                           c.country == 4 ? S("RU") : S("CC"), h.female ? S("F") : S("M"), S(nationality[c.country]), birth,
                           S(civil[m_rnd.between(0, 6)])});

                // The first employee holds kJobs[0], so each company has exactly one GERGEN among
                // its current contracts.
                const Job& job = i == 0 ? kJobs[0] : kJobs[m_rnd.between(1, count(kJobs) - 1)];
                const TreeNode& node = kTree[job.node - 1];
                // Nobody is hired before the year they turn 18: born in 1990 with a draw of 1999
                // gives 2008.
                int hireYear = qMax(birthYear + 18, int(m_rnd.between(1995, 2023)));
                hireYear = qMin(hireYear, 2024);
                int number = 1;
                QString state = S("A");
                // One roll picks the contract state through cumulative limits, so the order of the
                // branches matters: 1-7 gives I, 8-10 P, 11-12 J, 13 B, 14-28 an active contract
                // with an older one before it, and the rest a single active contract. The first
                // employee and the transferred ones stay at A whatever the roll, but it is drawn
                // for them too.
                const int roll = int(m_rnd.between(1, 100));
                if (transferred) {
                    state = S("A");
                } else if (i > 0 && roll <= 7) {
                    state = S("I");
                } else if (i > 0 && roll <= 10) {
                    state = S("P");
                } else if (i > 0 && roll <= 12) {
                    state = S("J");
                } else if (i > 0 && roll <= 13) {
                    state = S("B");
                } else if (i > 0 && roll <= 28) {
                    // An earlier contract that ended before the current one.
                    addContract(contr, c.code, h.id, 1, S(kJobs[m_rnd.between(1, count(kJobs) - 1)].code), S("I"),
                                kTree[4], qMax(birthYear + 18, hireYear - 4));
                    // The older contract took number 1, and the number must be unique within the
                    // employee.
                    number = 2;
                }
                addContract(contr, c.code, h.id, number, S(job.code), state, node, hireYear);
                // The first employee is never set aside, so company 1 keeps its manager. percent()
                // comes last and draws only when the other conditions hold, so changing one of
                // them also shifts the later draws.
                if (c.code == 1 && state == u"A" && i > 0 && transfers.size() < 5 && m_rnd.percent(20)) {
                    transfers << h;
                }
                m_staff[c.code] << h.id;
                // Only employees whose current contract is active go in here, together with the
                // job of that contract.
                if (state == u"A")
                    m_active[c.code] << qMakePair(h.id, S(job.code));
            }
        }
        emple.flush();
        // The transferred employees keep an inactive contract in company 1 (they are already
        // employees there) — written after the loop so the contract numbers stay unique.
        contr.flush();
        QSqlQuery q(m_db);
        // newId() never repeats a number, so an id of company 4 that is also in m_staff[1] can
        // only belong to a transferred employee.
        for (const auto& [id, job] : std::as_const(m_active[4])) {
            if (!m_staff[1].contains(id))
                continue;
            // Has no contract number in the condition, so an older contract of the same person is
            // covered as well. It works only on rows already in the table, hence the flush before
            // it.
            q.prepare(S("UPDATE NM_CONTR SET IND_ACTI = 'I' WHERE COD_EMPR = 1 AND COD_EMPL = ?"));
            q.addBindValue(id);
            if (!q.exec())
                throw EDatabaseError(q.lastError().text());
            // Without this, users() could tie a user to somebody who no longer has an active
            // contract in company 1. The id is copied into the lambda by name because C++17 does
            // not let a structured binding be captured directly.
            m_active[1].removeIf([id = id](const QPair<double, QString>& p) { return p.first == id; });
        }
    }

    // Adds one contract row, with the date of hire at a random day of hireYear and the position in
    // the tree taken from node. The caller has to keep number unique for the employee.
    void addContract(BulkInserter& contr, int company, double id, int number, const QString& job, const QString& state,
                     const TreeNode& node, int hireYear)
    {
        static const char* const costCenters[] = {"1001", "1002", "2001", "2002", "3001"};
        // The month is drawn ahead of the call because the evaluation order of function arguments
        // is not fixed. Days stop at 28 so that the date exists in any month.
        const int month = int(m_rnd.between(1, 12));
        const QDateTime hired = at(hireYear, month, int(m_rnd.between(1, 28)));
        // The draws inside the braces are evaluated from left to right, as the language guarantees
        // for braced lists, so the sequence stays the same with any compiler.
        contr.add({company, id, number, job, state, S(costCenters[m_rnd.between(0, 4)]), QStringLiteral("CT%1").arg(company),
                   QStringLiteral("R%1").arg(m_rnd.between(1, 5)), S("G1"), S("1"), m_rnd.percent(70) ? S("I") : S("F"),
                   m_rnd.percent(85) ? S("O") : S("I"), m_rnd.percent(90) ? S("T") : S("C"), 1, S("ORGANIGRAMA"),
                   node.n1, node.n2 ? QVariant(node.n2) : N(), node.n3 ? QVariant(node.n3) : N(), N(), N(), N(), N(),
                   node.node, hired});
    }

    // Writes required scores by job for all companies and, for the even ones, career plans with
    // scores of their own. Combinations are left out at random, so there are requirements without
    // a score too. With 12 jobs and 19 specifications a company has 228 combinations, of which
    // about 103 get a row.
    void scores()
    {
        BulkInserter dtpca = into("BI_DTPCA");
        BulkInserter plant = into("AC_PLANT");
        BulkInserter repla = into("AC_REPLA");
        for (const Company& c : kCompanies) {
            for (const Job& j : kJobs)
                for (const Requirement& r : kRequirements)
                    for (const Spec& s : r.specs)
                        if (m_rnd.percent(45))
                            dtpca.add({c.code, S(j.code), r.code, s.code, double(m_rnd.between(2, 10) * 10)});
            if (c.code % 2)
                continue; // career plans where SL_PARSL says scores come from them
            // Plan numbers start at 1 in each company and advance only when an employee gets a
            // plan, so they have no gaps.
            int plan = 0;
            for (const auto& [id, job] : std::as_const(m_active[c.code])) {
                if (!m_rnd.percent(45))
                    continue;
                plant.add({c.code, id, ++plan});
                // Plan scores are multiples of ten from 30 to 100, and each specification has a 30
                // percent chance of one.
                for (const Requirement& r : kRequirements)
                    for (const Spec& s : r.specs)
                        if (m_rnd.percent(30))
                            repla.add({c.code, plan, r.code, s.code, double(m_rnd.between(3, 10) * 10)});
            }
        }
        for (BulkInserter* b : {&dtpca, &plant, &repla})
            b->flush();
    }

    // Writes each demo user with companies, login and rights. A user without companies gets no
    // GN_UEMPR row, and one whose rights are nullptr no SV_RIGHTS row from the loop; SINEMPRE is
    // both.
    void users()
    {
        BulkInserter usuar = into("GN_USUAR");
        BulkInserter uempr = into("GN_UEMPR");
        BulkInserter svUsers = into("SV_USERS");
        BulkInserter svRights = into("SV_RIGHTS");
        // Position in m_active[1]. TARVEL, at 0, gets the first employee of company 1, who is
        // always active and never transferred; a user beyond the end of the list gets null.
        int n = 0;
        for (const DemoUser& u : kUsers) {
            const QString code = S(u.code);
            // Each user is also an employee of company 1 (the verifier of their checks).
            const QVariant employee = m_active[1].size() > n ? QVariant(m_active[1][n].first) : N();
            ++n;
            usuar.add({code, S(u.name), code == u"ENGLISH" ? kEnglishLanguage : 0, employee, code.toLower() + S("@tarvel.localhost"), N()});
            for (int company : u.companies)
                uempr.add({code, company});
            // The password goes through PasswordHasher, so the plain text of kUsers is not what
            // the table receives. The message is filled only for blocked users.
            svUsers.add({code, PasswordHasher::hash(S(u.password)), S(u.type), u.blocked ? S("S") : S("N"),
                         u.blocked ? QVariant(S("Usuario bloqueado por el administrador.")) : N(), 0, N(), N(), 0});
            if (u.rights)
                svRights.add({code, kProgram, 0, S(u.type), S(u.rights)});
        }
        // CONSULTA may also edit in company 2 (a right for one company only).
        svRights.add({S("CONSULTA"), kProgram, 2, S("C"), S("SSNSSNNNN")});
        for (BulkInserter* b : {&usuar, &uempr, &svUsers, &svRights})
            b->flush();
    }

    // Has the factory make the records and writes each one with its profile rows. The factory
    // reads companies, employees and courses from the database, so the earlier steps must have
    // flushed them, and it throws when a company lacks an employee with a contract or a non-formal
    // course.
    void courseRecords()
    {
        // A seed derived from kSeed gives the factory its own sequence, so the number of draws
        // made by the earlier steps does not affect it.
        CourseRecordFactory factory(m_db, kSeed ^ 0xC0FFEE);
        BulkInserter zelcu = into("BI_ZELCU");
        BulkInserter dtpnf = into("BI_DTPNF");
        for (int i = 0; i < DemoSeeder::kCourseRecords; ++i) {
            const CourseRecordFactory::Row row = factory.make();
            zelcu.add(row.record);
            for (const QVariantList& p : row.profiles)
                dtpnf.add(p);
            // Looks at records 0, 97, 194 and so on, and notes those whose last column is empty as
            // candidates for an attachment.
            if (i % 97 == 0 && var::isNullOrEmpty(row.record.last()))
                m_attached << qMakePair(row.company, row.number);
        }
        zelcu.flush();
        dtpnf.flush();
        // Kept for the GN_CORMT counters, since the factory ends with this method.
        m_lastNumbers = factory.lastNumbers();
    }

    void attachments()
    {
        // A few course records carry a web-address attachment.
        BulkInserter radju = into("GN_RADJU");
        BulkInserter adjun = into("GN_ADJUN");
        // Last header number per company. A missing key starts at 0, so the first attachment of a
        // company gets header 1.
        QHash<int, int> headers;
        QSqlQuery q(m_db);
        // Prepared once and bound again for each record; it finds the employee, who is part of the
        // attachment key but not of m_attached.
        q.prepare(S("SELECT COD_EMPL FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = ?"));
        for (const auto& [company, number] : std::as_const(m_attached)) {
            if (company == 4)
                continue; // document-service company: the service keeps its attachments
            q.addBindValue(company);
            q.addBindValue(number);
            // A missing row counts as an error too, because each noted record was written and
            // flushed by courseRecords().
            if (!q.exec() || !q.next())
                throw EDatabaseError(q.lastError().text());
            const double employee = q.value(0).toDouble();
            // Ends the result set so that the statement can be run again and no open cursor is
            // left on BI_ZELCU.
            q.finish();
            const int header = ++headers[company];
            // Joins company, record number and employee, for example 1_98_1012345678. The 'f'
            // format with no decimals keeps a long id from turning into exponent notation.
            const QString keyText = QStringLiteral("%1_%2_%3").arg(company).arg(number).arg(employee, 0, 'f', 0);
            const QDateTime stamp = at(2024, 3, 1, 10, 30);
            radju.add({S("A"), S("TARVEL"), stamp, company, header, S("BI_ZELCU"), kProgram, keyText, N()});
            adjun.add({company, header, 1, S("https://www.sena.edu.co/certificados/%1").arg(number), S("A"), stamp, S("U"),
                       S("TARVEL"), N(), N(), N()});
        }
        radju.flush();
        adjun.flush();
        BulkInserter cormt = into("GN_CORMT");
        // Stores the highest number used per company, so that numbering can go on after the demo
        // records. The loop below does the same for the attachment headers, and a company without
        // one gets no such row.
        for (auto it = m_lastNumbers.cbegin(); it != m_lastNumbers.cend(); ++it)
            cormt.add({it.key(), S("BI_ZELCU"), it.value()});
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            cormt.add({it.key(), S("GN_RADJU"), it.value()});
        cormt.flush();
    }

    // Writes the login settings, with numbers as text like the other values, and the marker row
    // that makes isSeeded() return true. The marker belongs to the same transaction as the data,
    // so it is committed together with it.
    void config()
    {
        BulkInserter cfg = into("SV_CONFIG");
        cfg.add({S("login.requireMenuLaunch"), S("N")});
        cfg.add({S("login.dateFormat"), S("dd/MM/yyyy")});
        cfg.add({S("login.maxFailedAttempts"), S("5")});
        cfg.add({kSeededKey, S("1")});
        cfg.flush();
    }

    QSqlDatabase& m_db;
    const SqlDialect& m_d;
    DemoRandom m_rnd;
    // Identification numbers given out so far, across all companies.
    QSet<double> m_ids;
    // Every employee by company, whatever the state of the contract.
    QHash<int, QVector<double>> m_staff;
    // Id and job of the employees with an active contract, by company.
    QHash<int, QVector<QPair<double, QString>>> m_active;
    // Company and record number of the course records chosen for an attachment.
    QVector<QPair<int, int>> m_attached;
    QHash<int, int> m_lastNumbers;
};

// Tells whether the query gives at least one row. An invalid QVariant, the default, means that
// there is no placeholder to bind. The exception carries the SQL along with the driver's message.
bool hasRows(QSqlDatabase& db, const QString& sql, const QVariant& bind = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    if (bind.isValid())
        q.addBindValue(bind);
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("%1\n%2").arg(q.lastError().text(), sql));
    return q.next();
}

} // namespace

// An unset variable and an empty one both lead to the built-in value.
QString DemoSeeder::demoFtpPassword()
{
    const QString configured = qEnvironmentVariable("TARVEL_DEMO_FTP_PASSWORD");
    return configured.isEmpty() ? QStringLiteral("tarvel-ftp") : configured;
}

// Needs the schema to be in place: without SV_CONFIG the query fails and this throws instead of
// returning false.
bool DemoSeeder::isSeeded(QSqlDatabase& db)
{
    return hasRows(db, QStringLiteral("SELECT 1 FROM SV_CONFIG WHERE COD_CONF = ?"), kSeededKey);
}

// Seeds the database or reports why it did not. The transaction starts ahead of the two checks, so
// they and the writing belong to one unit, and commit() is reached only when run() finishes
// without an exception.
DemoSeeder::Outcome DemoSeeder::seed(QSqlDatabase& db, const SqlDialect& dialect)
{
    SqlTransactionGuard tx(db, dialect.beginWriteSql());
    // These statements run before the first query that names a table.
    for (const QString& sql : dialect.schemaPreambleSql()) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw EDatabaseError(q.lastError().text());
    }
    // Has to come before the GN_EMPRE check, because a seeded database also holds companies and
    // would otherwise be reported as NotEmpty.
    if (isSeeded(db))
        return Outcome::AlreadySeeded;
    if (hasRows(db, QStringLiteral("SELECT 1 FROM GN_EMPRE")))
        return Outcome::NotEmpty;
    Seeder(db, dialect).run();
    tx.commit();
    return Outcome::Seeded;
}
