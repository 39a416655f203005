/*
 * Generates random but consistent course records for the companies found in a database. The
 * constructor reads companies, employees, courses, places and score tables into memory once; make
 * then draws one record at a time from them without further queries. Both the choice of data and
 * the record numbers therefore reflect the database as it was at construction. The draws go
 * through m_rnd, seeded by the caller, so adding, removing or reordering a draw changes the
 * records that follow for the same seed.
 */
#include "appserver/schema/CourseRecordFactory.h"

#include "platform/core/Exception.h"
#include "appserver/schema/SqlDateTimeText.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Runs a query to be read once from first row to last; a failure throws with the driver's message
// and the SQL.
QSqlQuery select(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw EDatabaseError(QStringLiteral("%1\n%2").arg(q.lastError().text(), sql));
    return q;
}

// Builds the lookup key shared by the score and plan tables, such as "1/52345678" for company 1
// and employee 52345678.0. Doubles are printed without decimals or exponent so that they match the
// same code held as an integer, and text is trimmed so that padded column values match too.
// Filling and looking up a table must pass the parts in the same order.
QString key(std::initializer_list<QVariant> parts)
{
    QString k;
    for (const QVariant& p : parts) {
        if (!k.isEmpty())
            k += u'/';
        k += p.typeId() == QMetaType::Double ? QString::number(p.toDouble(), 'f', 0) : p.toString().trimmed();
    }
    return k;
}

// Country 2 gets the second list and country 4 the third; any other code falls back to the first.
const QVector<QString>& institutions(int country)
{
    static const QVector<QString> co{
        QStringLiteral("SENA"), QStringLiteral("Universidad Nacional de Colombia"), QStringLiteral("Universidad de los Andes"),
        QStringLiteral("Universidad de Antioquia"), QStringLiteral("Pontificia Universidad Javeriana"),
        QStringLiteral("Cámara de Comercio de Bogotá"), QStringLiteral("Universidad del Valle"),
        QStringLiteral("Consejo Colombiano de Seguridad"), QStringLiteral("ICONTEC"), QStringLiteral("Centro Colombo Americano")};
    static const QVector<QString> ec{
        QStringLiteral("SECAP"), QStringLiteral("Universidad Central del Ecuador"), QStringLiteral("Escuela Politécnica Nacional"),
        QStringLiteral("Universidad San Francisco de Quito"), QStringLiteral("Cámara de Comercio de Guayaquil"),
        QStringLiteral("Pontificia Universidad Católica del Ecuador")};
    static const QVector<QString> cl{
        QStringLiteral("Universidad de Chile"), QStringLiteral("Pontificia Universidad Católica de Chile"),
        QStringLiteral("INACAP"), QStringLiteral("DUOC UC"), QStringLiteral("Universidad de Santiago de Chile"),
        QStringLiteral("Mutual de Seguridad")};
    return country == 2 ? ec : country == 4 ? cl : co;
}

const QVector<QString>& freeCourseNames()
{
    static const QVector<QString> n{
        QStringLiteral("Manejo defensivo"), QStringLiteral("Finanzas personales"), QStringLiteral("Fotografía digital"),
        QStringLiteral("Cocina saludable"), QStringLiteral("Gestión del tiempo"), QStringLiteral("Lengua de señas"),
        QStringLiteral("Oratoria y expresión oral"), QStringLiteral("Mecánica básica"), QStringLiteral("Marketing digital"),
        QStringLiteral("Negociación efectiva")};
    return n;
}

const QVector<QString>& remarks()
{
    static const QVector<QString> r{
        QStringLiteral("Asistió a todas las sesiones."), QStringLiteral("Financiado por la caja de compensación."),
        QStringLiteral("Certificado entregado en talento humano."), QStringLiteral("Curso virtual con tutor."),
        QStringLiteral("Pendiente entregar copia del diploma."), QStringLiteral("Realizado en horario laboral."),
        QStringLiteral("Requisito del plan de carrera.")};
    return r;
}

// Date-times as the SQL text the dialects bind: building them from the date and time keeps
// the local time zone (and its per-call lookups) out of bulk generation.
QString at(QDate d, int hour = 0, int minute = 0)
{
    return sqltime::fromWall(wallclock::fromDateTime(d, QTime(hour, minute)));
}

} // namespace

// Companies are loaded first because the queries for their services, employees, courses and
// modalities find them through index and drop rows of unknown companies. The lists that make picks
// from by position are read with ORDER BY, so a draw does not depend on the order in which the
// database happens to return rows.
CourseRecordFactory::CourseRecordFactory(QSqlDatabase& db, quint64 seed) : m_rnd(seed)
{
    QHash<int, int> index; // company -> position in m_companies
    {
        // The outer join keeps companies without an SL_PARSL row. Their valPcap is empty, which
        // requiredScore treats as neither "N" nor "S".
        QSqlQuery q = select(db, QStringLiteral("SELECT E.COD_EMPR, E.PAI_EMPR, P.VAL_PCAP FROM GN_EMPRE E "
                                                "LEFT JOIN SL_PARSL P ON P.COD_EMPR = E.COD_EMPR ORDER BY E.COD_EMPR"));
        while (q.next()) {
            Company c;
            c.code = q.value(0).toInt();
            c.country = q.value(1).toInt();
            c.valPcap = q.value(2).toString().trimmed();
            // The size before the append is the position the company is about to take.
            index.insert(c.code, int(m_companies.size()));
            m_companies << c;
        }
    }
    {
        QSqlQuery q = select(db, QStringLiteral("SELECT COD_EMPR FROM GN_WEBSE WHERE TIP_SERV = 'M'"));
        while (q.next())
            if (index.contains(q.value(0).toInt()))
                m_companies[index[q.value(0).toInt()]].documentService = true;
    }
    {
        // The latest contract of each employee gives the job; course records also go to
        // employees who left.
        QSqlQuery q = select(db, QStringLiteral("SELECT COD_EMPR, COD_EMPL, COD_CARG, IND_ACTI FROM NM_CONTR "
                                                "ORDER BY COD_EMPR, COD_EMPL, NRO_CONT DESC"));
        int lastCompany = -1;
        double lastEmployee = -1;
        while (q.next()) {
            const int company = q.value(0).toInt();
            const double employee = q.value(1).toDouble();
            // The highest NRO_CONT comes first within each employee, so contracts 3, 2 and 1 yield
            // one Employee, built from contract 3. This relies on the ORDER BY keeping an
            // employee's rows together.
            if (company == lastCompany && employee == lastEmployee)
                continue;
            lastCompany = company;
            lastEmployee = employee;
            if (!index.contains(company))
                continue;
            Company& c = m_companies[index[company]];
            const bool active = q.value(3).toString() == u"A";
            c.employees << Employee{employee, q.value(2).toString(), active};
            // Only employees whose latest contract is active may verify a course; each appears
            // once, which make relies on when it replaces a verifier.
            if (active)
                c.verifiers << employee;
        }
    }
    {
        QSqlQuery q = select(db, QStringLiteral("SELECT COD_EMPR, COD_MODI, COD_PROF, NOM_PROF, COD_REQU, COD_REGI, COD_ESPE "
                                                "FROM BI_DMODA WHERE TIP_EDUC = 'N' ORDER BY COD_EMPR, COD_MODI, COD_PROF"));
        while (q.next()) {
            if (!index.contains(q.value(0).toInt()))
                continue;
            // The values follow the field order of Course, not that of the query: COD_REGI, column
            // 5, comes before COD_REQU and COD_ESPE.
            Course course{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(5).toString(),
                          q.value(4), q.value(6)};
            if (course.requ.isNull())
                course.requ = var::null();
            if (course.espe.isNull())
                course.espe = var::null();
            m_companies[index[q.value(0).toInt()]].courses << course;
        }
    }
    {
        QSqlQuery q = select(db, QStringLiteral("SELECT COD_EMPR, COD_MODI FROM BI_MODAC WHERE TIP_EDUC = 'N' ORDER BY COD_EMPR, COD_MODI"));
        while (q.next())
            if (index.contains(q.value(0).toInt()))
                m_companies[index[q.value(0).toInt()]].modalities << q.value(1).toString();
    }
    {
        QSqlQuery q = select(db, QStringLiteral("SELECT COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA FROM GN_DIVIP "
                                                "WHERE COD_MPIO <> 0 ORDER BY COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA"));
        while (q.next()) {
            const int country = q.value(0).toInt();
            QVector<Place>& list = m_places[country];
            const int dpto = q.value(1).toInt(), mpio = q.value(2).toInt(), loca = q.value(3).toInt();
            // COD_LOCA 0 stands for the municipality itself and sorts before its localities. Rows
            // with localities 0, 5 and 8 become one Place with the localities 5 and 8. A locality
            // whose municipality has no such row is skipped rather than attached to the previous
            // place.
            if (loca == 0)
                list << Place{country, dpto, mpio, {}};
            else if (!list.isEmpty() && list.last().dpto == dpto && list.last().mpio == mpio)
                list.last().localities << loca;
        }
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            m_countriesWithPlaces << it.key();
        // Sorted so that a pick does not depend on the iteration order of m_places.
        std::sort(m_countriesWithPlaces.begin(), m_countriesWithPlaces.end());
    }
    {
        // The score tables differ in what leads their key after the company: the job here, the
        // plan number in m_planScores, and nothing more in m_specScores, which goes straight on to
        // COD_REQU and COD_ESPE.
        QSqlQuery q = select(db, QStringLiteral("SELECT COD_EMPR, COD_CARG, COD_REQU, COD_ESPE, PUN_REQU FROM BI_DTPCA"));
        while (q.next())
            m_jobScores.insert(key({q.value(0), q.value(1), q.value(2), q.value(3)}), q.value(4).toDouble());
        q = select(db, QStringLiteral("SELECT COD_EMPR, COD_EMPL, RMT_PLAN FROM AC_PLANT"));
        while (q.next())
            m_plans.insert(key({q.value(0), q.value(1).toDouble()}), q.value(2).toInt());
        q = select(db, QStringLiteral("SELECT COD_EMPR, RMT_PLAN, COD_REQU, COD_ESPE, PUN_REQU FROM AC_REPLA"));
        while (q.next())
            m_planScores.insert(key({q.value(0), q.value(1), q.value(2), q.value(3)}), q.value(4).toDouble());
        q = select(db, QStringLiteral("SELECT COD_EMPR, COD_REQU, COD_ESPE, PUN_REQUI FROM AC_ESPEC "
                                      "WHERE TIP_APLI = 'AC' ORDER BY COD_EMPR, COD_REQU, COD_ESPE"));
        while (q.next()) {
            m_specScores.insert(key({q.value(0), q.value(1), q.value(2)}), q.value(3).toDouble());
            // Besides the score, the codes are listed per COD_REQU so that make can choose a
            // second one for the same requirement.
            m_specsOfRequ[key({q.value(0), q.value(1)})] << q.value(2).toInt();
        }
        // Numbering continues after the highest stored number; a company without records has no
        // entry, and its first number is 1.
        q = select(db, QStringLiteral("SELECT COD_EMPR, MAX(RMT_ZELC) FROM BI_ZELCU GROUP BY COD_EMPR"));
        while (q.next())
            m_last.insert(q.value(0).toInt(), q.value(1).toInt());
    }

    // m_weights holds running totals of employees, parallel to the usable companies: 10, 30 and 60
    // employees are stored as 10, 40 and 100. make uses them to choose a company in proportion to
    // its size.
    int total = 0;
    QVector<Company> usable;
    for (Company& c : m_companies) {
        // make picks from all three lists, so a company lacking any of them cannot produce a
        // record.
        if (c.employees.isEmpty() || c.courses.isEmpty() || c.modalities.isEmpty())
            continue;
        usable << c;
        total += int(c.employees.size());
        m_weights << total;
    }
    // Replaced only now, since index holds positions in the unfiltered list.
    m_companies = usable;
}

// Finds the score demanded of an employee, with the source chosen by valPcap. "N" uses the job's
// score, and gives 0 for an inactive employee or a missing entry, without trying the general
// score. "S" uses the employee's plan, falling back to the general score when there is no plan or
// the plan lacks this pair. Any other value uses the general score, which is 0 when absent.
double CourseRecordFactory::requiredScore(const Company& c, const Employee& e, int requ, int espe) const
{
    const QString spec = key({c.code, requ, espe});
    if (c.valPcap == u"N")
        return e.active ? m_jobScores.value(key({c.code, e.job, requ, espe}), 0.0) : 0.0;
    if (c.valPcap == u"S") {
        const auto plan = m_plans.constFind(key({c.code, e.id}));
        if (plan != m_plans.cend())
            return m_planScores.value(key({c.code, *plan, requ, espe}), m_specScores.value(spec));
    }
    return m_specScores.value(spec);
}

// Returns the country and fills the other three codes, which start as null and stay so unless a
// municipality is chosen. About 8 in 100 records get no place at all. Of the rest, some 12 in 100
// draw their country from those with places, which may be the company's own again.
QVariant CourseRecordFactory::place(int country, QVariant& dpto, QVariant& mpio, QVariant& loca)
{
    dpto = mpio = loca = var::null();
    if (m_rnd.percent(8))
        return var::null();
    int c = country;
    if (m_rnd.percent(12) && !m_countriesWithPlaces.isEmpty())
        c = m_rnd.pick(m_countriesWithPlaces);
    const auto it = m_places.constFind(c);
    // The country may be unknown to GN_DIVIP, or have an empty list because only localities
    // without a municipality row were read; the country is then returned alone.
    if (it == m_places.cend() || it->isEmpty())
        return c;
    // Most courses are held in the bigger cities: the first municipalities of each list.
    const Place& p = m_rnd.percent(60) ? (*it)[m_rnd.between(0, qMin<qsizetype>(it->size(), 12) - 1)] : m_rnd.pick(*it);
    dpto = p.dpto;
    mpio = p.mpio;
    if (!p.localities.isEmpty() && m_rnd.percent(60))
        loca = m_rnd.pick(p.localities);
    return c;
}

// Builds the record and its profiles from one company, employee and set of dates, so that the
// parts agree. Many draws are conditional, and the number of draws therefore differs from record
// to record.
CourseRecordFactory::Row CourseRecordFactory::make()
{
    // Also protects the m_weights.last() below, as that list is empty whenever the company list
    // is.
    if (m_companies.isEmpty())
        throw EDatabaseError(QStringLiteral("No hay empresas con empleados y cursos para generar estudios"));
    // With totals 10, 40 and 100, a draw of 10 selects the first company, 11 the second and 41 the
    // third. The draw never exceeds the last total, so the loop ends inside the list.
    const int w = int(m_rnd.between(1, m_weights.last()));
    int ci = 0;
    while (m_weights[ci] < w)
        ++ci;
    const Company& c = m_companies[ci];
    const Employee& e = m_rnd.pick(c.employees);
    // The number is counted in memory only: two factories loaded from the same data hand out the
    // same numbers.
    const int number = ++m_last[c.code];

    const bool fromCatalog = m_rnd.percent(85);
    // Null means a course outside the catalogue; it then has a free name, no code and no profiles.
    // The pointer refers to the list in m_companies, which make leaves unchanged.
    const Course* course = fromCatalog ? &m_rnd.pick(c.courses) : nullptr;

    const int year = int(m_rnd.between(2006, 2024));
    const int month = int(m_rnd.between(1, 12));
    // Days stop at 28 so that the date is valid in every month.
    const QDate start(year, month, int(m_rnd.between(1, 28)));
    QString unit;
    double amount;
    int days;
    // Splits the units 80, 10, 6 and 4 in 100 among H, D, M and S. The length in days follows from
    // the amount so that the end date fits it: 40 H at four a day last 10 days, 3 M last 90 and 2
    // S last 360.
    const int u = int(m_rnd.between(1, 100));
    if (u <= 80) {
        static const QVector<int> hours{8, 12, 16, 20, 24, 32, 40, 48, 60, 80, 120, 160};
        unit = QStringLiteral("H");
        amount = m_rnd.pick(hours);
        days = qMax(1, int(amount / 4));
    } else if (u <= 90) {
        unit = QStringLiteral("D");
        amount = double(m_rnd.between(1, 10));
        days = int(amount);
    } else if (u <= 96) {
        unit = QStringLiteral("M");
        amount = double(m_rnd.between(1, 6));
        days = int(amount) * 30;
    } else {
        unit = QStringLiteral("S");
        amount = double(m_rnd.between(1, 2));
        days = int(amount) * 180;
    }
    // Only the last year of the range can give a course still under way, which has no end date.
    const bool studying = year >= 2024 && m_rnd.percent(40);
    const QDate end = start.addDays(days);
    // A course is under way, finished, or ended without being finished; the last is what remains
    // for about 5 in 100 of those not under way.
    const bool finished = !studying && m_rnd.percent(95);
    const QVariant fecTerm = studying ? var::null() : QVariant(at(end));

    QVariant dpto, mpio, loca;
    const QVariant country = place(c.country, dpto, mpio, loca);

    // Only finished courses can have a grade, and the scale depends on the country: 7.0 to 10.0
    // for 2, 4.0 to 7.0 for 4 and 3.0 to 5.0 otherwise. Drawing whole tenths, such as 85 for 8.5,
    // keeps one decimal.
    QVariant grade = var::null();
    if (finished && m_rnd.percent(80)) {
        if (c.country == 2)
            grade = double(m_rnd.between(70, 100)) / 10.0;
        else if (c.country == 4)
            grade = double(m_rnd.between(40, 70)) / 10.0;
        else
            grade = double(m_rnd.between(30, 50)) / 10.0;
    }
    // Repeated entries act as weights: 0 comes up in a third of the picks, 50 in a sixth and 100
    // in half.
    static const QVector<int> shares{0, 0, 50, 100, 100, 100};
    const int share = m_rnd.pick(shares);
    // The amounts run from 50 to 1500 for country 2, from 30000 to 900000 for 4 and from 100000 to
    // 4000000 for the others, in steps of 10 or 10000.
    double cost;
    if (c.country == 2)
        cost = double(m_rnd.between(5, 150) * 10);
    else if (c.country == 4)
        cost = double(m_rnd.between(3, 90) * 10000);
    else
        cost = double(m_rnd.between(10, 400) * 10000);

    // The verification and the stamp are dated from this day, so neither precedes the end of the
    // course, or its start when it is under way.
    const QDate last = studying ? start : end;
    // At least two verifiers are required so that somebody other than the employee is available.
    const bool verified = finished && c.verifiers.size() > 1 && m_rnd.percent(35);
    QVariant verifierCompany = var::null(), verifier = var::null(), verifiedOn = var::null();
    if (verified) {
        double v = m_rnd.pick(c.verifiers);
        // Nobody verifies their own course. With verifiers 10, 20 and 30, employee 10 drawing 10
        // gets 30, and employee 20 drawing 20 gets 10.
        if (v == e.id)
            v = c.verifiers.first() == e.id ? c.verifiers.last() : c.verifiers.first();
        verifierCompany = c.code;
        verifier = v;
        verifiedOn = at(last.addDays(m_rnd.between(1, 60)));
    }
    // One draw per statement: the order of function arguments is not fixed by the language.
    const QDate stampDay = last.addDays(m_rnd.between(0, 30));
    const int stampHour = int(m_rnd.between(7, 18));
    const int stampMinute = int(m_rnd.between(0, 59));
    const QString stamp = at(stampDay, stampHour, stampMinute);
    const QString user = m_rnd.percent(70) ? QStringLiteral("TARVEL") : QStringLiteral("CONSULTA");
    const QString operation = m_rnd.percent(75) ? QStringLiteral("A") : QStringLiteral("M");
    static const QVector<QString> classes{QStringLiteral("G"), QStringLiteral("G"), QStringLiteral("G"),
                                          QStringLiteral("E"), QStringLiteral("E"), QStringLiteral("R")};

    QVariant guid = var::null();
    if (c.documentService && m_rnd.percent(20)) {
        // Lays out 128 random bits as a version 4 UUID: the third group keeps 12 random bits under
        // the digit 4, so 0xABCD becomes 0x4BCD, and the next byte has its top two bits fixed to
        // 10. Taking the bits from m_rnd keeps the value dependent on the seed, which
        // QUuid::createUuid would not.
        const quint64 a = m_rnd.next(), b = m_rnd.next();
        guid = QUuid(uint(a >> 32), ushort(a >> 16), ushort((a & 0x0FFF) | 0x4000), uchar(0x80 | ((b >> 56) & 0x3F)),
                     uchar(b >> 48), uchar(b >> 40), uchar(b >> 32), uchar(b >> 24), uchar(b >> 16), uchar(b >> 8), uchar(b))
                   .toString(QUuid::WithoutBraces)
                   .toUpper();
    }

    Row row;
    row.company = c.code;
    row.number = number;
    // Values are identified by position alone, so an insertion or a swap shifts their meaning. A
    // braced list is evaluated from left to right, which gives the draws inside it a fixed order.
    // The "F-" text pads the number to six digits, 42 giving F-000042, and does not shorten longer
    // numbers.
    row.record = QVariantList{
        c.code,
        number,
        e.id,
        course ? course->modality : m_rnd.pick(c.modalities),
        course ? QVariant(course->code) : var::null(),
        course ? course->name : m_rnd.pick(freeCourseNames()),
        m_rnd.pick(institutions(c.country)),
        amount,
        unit,
        year,
        at(start),
        fecTerm,
        studying ? QStringLiteral("S") : QStringLiteral("N"),
        finished ? QStringLiteral("S") : QStringLiteral("N"),
        country,
        dpto,
        mpio,
        loca,
        grade,
        double(share),
        cost,
        m_rnd.pick(classes),
        verified ? QStringLiteral("S") : QStringLiteral("N"),
        m_rnd.percent(20) ? QVariant(m_rnd.pick(remarks())) : var::null(),
        user,
        stamp,
        operation,
        var::null(),
        m_rnd.percent(30) ? QVariant(QStringLiteral("F-%1").arg(number, 6, 10, QLatin1Char('0'))) : var::null(),
        course && m_rnd.percent(20) ? QVariant(course->name + QStringLiteral(" - módulo %1").arg(m_rnd.between(1, 4)))
                                    : var::null(),
        m_rnd.percent(80) ? QStringLiteral("E") : QStringLiteral("I"),
        m_rnd.percent(50) ? QStringLiteral("S") : QStringLiteral("N"),
        verifierCompany,
        verifier,
        verifiedOn,
        var::null(),
        guid,
    };

    // A profile needs both codes, so courses outside the catalogue and those lacking either one
    // leave the profiles empty.
    if (course && !var::isNullOrEmpty(course->requ) && !var::isNullOrEmpty(course->espe)) {
        const int requ = course->requ.toInt();
        const int espe = course->espe.toInt();
        // Each call draws its own score, 50 to 100 in tens, or 0 when the course is not finished.
        // The required score loses its decimals: 72.5 becomes 72.
        auto profile = [&](int spec) {
            return QVariantList{c.code, number, requ, spec, e.id, course->regi,
                                finished ? double(m_rnd.between(5, 10) * 10) : 0.0,
                                double(int(requiredScore(c, e, requ, spec))), user, stamp, operation};
        };
        row.profiles << profile(espe);
        const QVector<int> others = m_specsOfRequ.value(key({c.code, requ}));
        if (others.size() > 1 && m_rnd.percent(30)) {
            // The pick may hit the course's own code, and then no second profile is added. With
            // three codes including that one, about 20 in 100 records get a second profile instead
            // of 30.
            const int other = m_rnd.pick(others);
            if (other != espe)
                row.profiles << profile(other);
        }
    }
    return row;
}
