#pragma once
// The distinct values the course records display columns look up, over rows of the course
// records dataset: employees and modalities (read as whole lists once per company),
// places (country, department, municipality, locality), verifiers and attachment keys.
#include <QSet>
#include <QString>

class TDataSet;

class DistinctValues {
public:
    // Rows [0, rows) of the open dataset, read without moving its cursor.
    void addRows(const TDataSet& ds, int rows);

    int employees() const { return int(m_employees.size()); }
    int modalities() const { return int(m_modalities.size()); }
    int places() const { return int(m_places.size()); }
    int verifiers() const { return int(m_verifiers.size()); }
    int attachments() const { return int(m_attachments.size()); }
    int total() const { return employees() + modalities() + places() + verifiers() + attachments(); }

private:
    QSet<QString> m_employees, m_modalities, m_places, m_verifiers, m_attachments;
};
