/*
 * Boils rows of course records down to the different lookup keys in them. Each row's columns are
 * joined with '|' into one text key per kind of lookup and put into a set, so repeated values
 * count once. The sets are kept between calls, so several datasets can be added one after another
 * and the counts cover them together.
 */
#include "DistinctValues.h"

#include "platform/core/Variant.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

namespace {

int column(const TDataSet& ds, const char* name)
{
    return ds.fieldByName(QString::fromLatin1(name))->index();
}

QString text(const QVariant& v)
{
    return var::isNullOrEmpty(v) ? QString() : v.toString().trimmed();
}

// Place codes as the lookup sends them: a missing code is 0.
QString code(const QVariant& v)
{
    return QString::number(var::isNullOrEmpty(v) ? 0 : v.toInt());
}

} // namespace

void DistinctValues::addRows(const TDataSet& ds, int rows)
{
    // Names are resolved to column indexes once here; the loop then reads by index and does no
    // name search per cell.
    const int empr = column(ds, "COD_EMPR"), empl = column(ds, "COD_EMPL"), modi = column(ds, "MOD_ACAD");
    const int pais = column(ds, "PAI_CURS"), dpto = column(ds, "DTO_CURS"), mpio = column(ds, "MPI_CURS"),
              loca = column(ds, "LOC_CURS");
    const int orve = column(ds, "EMP_ORVE"), ever = column(ds, "COD_EVER"), guid = column(ds, "ADJ_GUID");
    for (int r = 0; r < rows; ++r) {
        const QString e = text(ds.valueAt(r, empl));
        if (!e.isEmpty())
            m_employees.insert(text(ds.valueAt(r, empr)) + u'|' + e);
        // An empty modality goes in as well, so blank rows together add one value, unlike blank
        // employees, verifiers and attachments, which are skipped.
        m_modalities.insert(text(ds.valueAt(r, modi)));
        // Every row looks its place up, an empty one too.
        m_places.insert(code(ds.valueAt(r, pais)) + u'|' + code(ds.valueAt(r, dpto)) + u'|' + code(ds.valueAt(r, mpio)) +
                        u'|' + code(ds.valueAt(r, loca)));
        const QString v = text(ds.valueAt(r, ever));
        if (!v.isEmpty())
            m_verifiers.insert(text(ds.valueAt(r, orve)) + u'|' + v);
        const QString g = text(ds.valueAt(r, guid));
        if (!g.isEmpty())
            m_attachments.insert(g);
    }
}
