/*
 * Builds the test packet in two steps: the column table becomes field definitions, then a row
 * store with those fields is filled row by row from one seeded random generator. The fill
 * addresses columns by number, so the order of the column table and the numbers in the fill must
 * change together. Every random choice draws from the same generator, so adding, removing or
 * moving a draw changes the values that follow it.
 */
#include "BiZelcuPacket.h"

#include "platform/core/WallClock.h"

#include <QDate>
#include <QStringList>
#include <random>

namespace {
// One table column; size is the text width and stays 0 for the types that have none.
struct Column {
    const char* name;
    FieldType type;
    int size;
};

// The first 31 columns of the course records table, in table order.
constexpr Column kColumns[] = {
    {"COD_EMPR", FieldType::Smallint, 0}, {"RMT_ZELC", FieldType::Integer, 0},  {"COD_EMPL", FieldType::Float, 0},
    {"MOD_ACAD", FieldType::String, 2},   {"COD_PROF", FieldType::String, 7},   {"NOM_CURS", FieldType::String, 255},
    {"NOM_INST", FieldType::String, 60},  {"NUM_HORA", FieldType::Float, 0},    {"UNI_TIEM", FieldType::String, 1},
    {"ANO_CURS", FieldType::Smallint, 0}, {"FEC_INIC", FieldType::DateTime, 0}, {"FEC_TERM", FieldType::DateTime, 0},
    {"EST_ACTU", FieldType::String, 1},   {"EST_TERM", FieldType::String, 1},   {"PAI_CURS", FieldType::Smallint, 0},
    {"DTO_CURS", FieldType::Smallint, 0}, {"MPI_CURS", FieldType::Smallint, 0}, {"LOC_CURS", FieldType::Smallint, 0},
    {"CAL_CURS", FieldType::Float, 0},    {"POR_EMPR", FieldType::Float, 0},    {"VAL_CURS", FieldType::Float, 0},
    {"REL_ACIO", FieldType::String, 1},   {"DAT_VERI", FieldType::String, 1},   {"OBS_ERVA", FieldType::String, 155},
    {"ACT_USUA", FieldType::String, 8},   {"ACT_HORA", FieldType::DateTime, 0}, {"ACT_ESTA", FieldType::String, 1},
    {"RMT_IMAG", FieldType::Integer, 0},  {"FOL_ZELC", FieldType::String, 20},  {"NOM_ESPE", FieldType::String, 255},
    {"CUR_INEX", FieldType::String, 1},
};

// Picked by index modulo the list size. Adding or removing an entry changes which texts a seed
// gives, but not how many draws a row takes.
const QStringList kCourses = {
    QStringLiteral("Curso de primeros auxilios y atención de emergencias"),
    QStringLiteral("Seminario de actualización tributaria"),
    QStringLiteral("Diplomado en gestión del talento humano"),
    QStringLiteral("Excel avanzado: tablas dinámicas y macros"),
    QStringLiteral("Trabajo seguro en alturas - nivel avanzado"),
    QStringLiteral("Inglés conversacional B1"),
    QStringLiteral("Manipulación higiénica de alimentos"),
    QStringLiteral("Liderazgo y comunicación asertiva para mandos medios"),
    QStringLiteral("Normas internacionales de información financiera (NIIF) para pymes"),
    QStringLiteral("Brigada contra incendios"),
    QStringLiteral("Servicio al cliente"),
    QStringLiteral("Sistema de gestión de seguridad y salud en el trabajo: auditoría interna"),
    QStringLiteral("Programación en Python para análisis de datos"),
    QStringLiteral("Negociación y resolución de conflictos laborales"),
};

const QStringList kInstitutions = {
    QStringLiteral("Servicio Nacional de Aprendizaje SENA"),
    QStringLiteral("Universidad Nacional de Colombia"),
    QStringLiteral("Cámara de Comercio de Bogotá"),
    QStringLiteral("Pontificia Universidad Javeriana"),
    QStringLiteral("Cruz Roja Colombiana"),
    QStringLiteral("Instituto Técnico Central"),
    QStringLiteral("Universidad de los Andes - Educación Continuada"),
    QStringLiteral("Centro Colombo Americano"),
};

const QStringList kObservations = {
    QStringLiteral("Certificado entregado en físico a la oficina de personal."),
    QStringLiteral("Pendiente copia del diploma; el empleado enviará la constancia por correo."),
    QStringLiteral("Financiado parcialmente por la compañía según acta del comité de capacitación."),
    QStringLiteral("Asistió a la jornada de la mañana únicamente."),
};

const QStringList kUsers = {QStringLiteral("JPEREZ"), QStringLiteral("MGOMEZ"), QStringLiteral("ADMIN"),
                            QStringLiteral("LRAMIREZ"), QStringLiteral("CSUAREZ")};

// Repeated entries act as weights: "H" comes up for three picks in seven. The fill picks with a
// literal 7, which has to match the number of entries.
const char* const kTimeUnits[] = {"H", "H", "H", "D", "M", "N", "S"};
} // namespace

// Copies the column table into field definitions, then marks the key columns in a second pass.
FieldDefs biZelcuFields()
{
    FieldDefs defs;
    for (const Column& c : kColumns) {
        FieldDef f;
        f.name = QString::fromLatin1(c.name);
        f.type = c.type;
        f.size = c.size;
        defs.append(f);
    }
    // The first three columns, COD_EMPR, RMT_ZELC and COD_EMPL, form the record key: they must
    // have a value, and they are flagged for updates, for the where clause and as key.
    for (int key : {0, 1, 2}) {
        defs[key].required = true;
        defs[key].providerFlags = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere | ProviderFlag::InKey;
    }
    return defs;
}

// The same rows and seed give the same packet, because the C++ standard fixes the output of
// mt19937 and the modulo picks add nothing that depends on the library.
DataPacket makeBiZelcuPacket(int rows, quint32 seed)
{
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, so n must be above zero. Both lambdas hold the generator by reference and
    // so advance one shared sequence.
    auto pick = [&rng](int n) { return int(rng() % quint32(n)); };
    auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };

    DataPacket p;
    p.rows = RowStore(biZelcuFields());
    p.rows.reserve(rows);
    // An alias, not a copy: what is written through s lands in the packet that is returned.
    RowStore& s = p.rows;
    const qint64 day = wallclock::kMsecsPerDay;
    const qint64 since2000 = wallclock::fromDateTime(QDate(2000, 1, 1), QTime(0, 0));
    int number = 0;
    for (int i = 0; i < rows; ++i) {
        const int r = s.appendRow();
        const int company = 1 + pick(3);
        s.setInt(r, 0, company);
        // Counts from 1 across the whole packet, whatever the company, so no two rows share a key.
        s.setInt(r, 1, ++number);
        // Eight digits, 10000000 to 99999999, which a double holds exactly.
        s.setDouble(r, 2, double(10000000 + pick(90000000)));
        // Zero-padded to the column's two characters, "01" to "12".
        s.setText(r, 3, QStringLiteral("%1").arg(1 + pick(12), 2, 10, QLatin1Char('0')));
        // "C" and six padded digits fill the column's seven characters, for example C000042.
        s.setText(r, 4, QStringLiteral("C%1").arg(pick(999999), 6, 10, QLatin1Char('0')));
        s.setText(r, 5, kCourses[pick(kCourses.size())]);
        s.setText(r, 6, kInstitutions[pick(kInstitutions.size())]);
        s.setDouble(r, 7, double(4 + pick(476)));
        s.setText(r, 8, QString::fromLatin1(kTimeUnits[pick(7)]));
        // A midnight from 1 January 2000 up to 8999 days later, in August 2024. The widening to 64
        // bits comes before the multiplication, as the milliseconds of so many days do not fit an
        // int.
        const qint64 start = since2000 + qint64(pick(9000)) * day;
        s.setInt(r, 9, wallclock::toDate(start).year());
        s.setWallMsecs(r, 10, start);
        // About 15 rows in 100 are still being studied: they get no end date, and the two state
        // columns below always hold opposite letters.
        const bool studying = chance(15);
        if (!studying)
            s.setWallMsecs(r, 11, start + qint64(1 + pick(400)) * day);
        s.setText(r, 12, studying ? QStringLiteral("S") : QStringLiteral("N"));
        s.setText(r, 13, studying ? QStringLiteral("N") : QStringLiteral("S"));
        // Place columns are filled or left null together, so a row never has a municipality
        // without its country. The locality is drawn only inside this branch, which leaves it set
        // in about 27 rows of 100 (30% of 90%).
        if (chance(90)) {
            s.setInt(r, 14, 169);
            s.setInt(r, 15, 5 + pick(90));
            s.setInt(r, 16, 1 + pick(900));
            if (chance(30))
                s.setInt(r, 17, pick(20));
        }
        // Marks from 3.0 to 5.0 in tenths: a pick of 20 gives 3.0 + 2.0.
        if (chance(60))
            s.setDouble(r, 18, 3.0 + pick(21) / 10.0);
        // One of 0, 25, 50, 75 or 100.
        s.setDouble(r, 19, double(pick(5) * 25));
        s.setDouble(r, 20, double(pick(50) * 100000));
        s.setText(r, 21, QString(QChar(u"GER"[pick(3)])));
        s.setText(r, 22, chance(40) ? QStringLiteral("S") : QStringLiteral("N"));
        if (chance(35))
            s.setText(r, 23, kObservations[pick(kObservations.size())]);
        s.setText(r, 24, kUsers[pick(kUsers.size())]);
        // Up to 29 days after the start plus a second of the day, turned into milliseconds, so
        // unlike the start date this stamp carries a time.
        s.setWallMsecs(r, 25, start + qint64(pick(30)) * day + qint64(pick(86400)) * 1000);
        s.setText(r, 26, chance(70) ? QStringLiteral("A") : QStringLiteral("M"));
        if (chance(10))
            s.setInt(r, 27, 1 + pick(50000));
        if (chance(50))
            s.setText(r, 28, QStringLiteral("F-%1").arg(pick(1000000), 7, 10, QLatin1Char('0')));
        if (chance(45))
            s.setText(r, 29, kCourses[pick(kCourses.size())] + QStringLiteral(" — módulo ") + QString::number(1 + pick(6)));
        s.setText(r, 30, chance(70) ? QStringLiteral("E") : QStringLiteral("I"));
    }
    return p;
}
