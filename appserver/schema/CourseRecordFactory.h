#pragma once
// Makes realistic course records (BI_ZELCU rows, all columns in table order) and their
// profile rows (BI_DTPNF) over the companies, employees, courses, places and scores already
// in the database. Shared by the demo seeder and the large-data generator so both produce
// the same kind of data. Numbers continue after the highest RMT_ZELC of each company.
#include "appserver/schema/DemoRandom.h"
#include "appserver/schema/SqlDialect.h"

#include <QHash>
#include <QVariantList>

class CourseRecordFactory {
public:
    struct Row {
        QVariantList record;              // BI_ZELCU columns in table order
        QVector<QVariantList> profiles;   // BI_DTPNF columns in table order
        int company = 0;
        int number = 0;                   // RMT_ZELC
    };

    // Reads the reference data; throws EDatabaseError when a company has no employee with a
    // contract or no non-formal course.
    CourseRecordFactory(QSqlDatabase& db, quint64 seed);

    Row make();
    // Highest RMT_ZELC handed out per company (for the GN_CORMT counters).
    const QHash<int, int>& lastNumbers() const { return m_last; }
    bool isEmpty() const { return m_companies.isEmpty(); }

private:
    struct Course {
        QString modality, code, name, regi;
        QVariant requ, espe;
    };
    struct Employee {
        double id;
        QString job;
        bool active;
    };
    struct Company {
        int code = 0;
        int country = 0;
        QString valPcap;
        bool documentService = false;
        QVector<Employee> employees;
        QVector<double> verifiers;       // employees with an active contract
        QVector<Course> courses;
        QVector<QString> modalities;
    };
    struct Place {
        int country, dpto, mpio;
        QVector<int> localities;
    };

    double requiredScore(const Company& c, const Employee& e, int requ, int espe) const;
    QVariant place(int country, QVariant& dpto, QVariant& mpio, QVariant& loca);

    DemoRandom m_rnd;
    QVector<Company> m_companies;
    QVector<int> m_weights;               // cumulative employees per company
    QHash<int, QVector<Place>> m_places;  // by country
    QVector<int> m_countriesWithPlaces;
    QHash<QString, double> m_jobScores;   // "company/job/requ/espe"
    QHash<QString, int> m_plans;          // "company/employee"
    QHash<QString, double> m_planScores;  // "company/plan/requ/espe"
    QHash<QString, double> m_specScores;  // "company/requ/espe"
    QHash<QString, QVector<int>> m_specsOfRequ; // "company/requ" -> specifications
    QHash<int, int> m_last;
};
