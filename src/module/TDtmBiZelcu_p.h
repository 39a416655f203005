/*
 * Gives the data module's source files one common vocabulary: column names, display labels, and
 * the conversions that turn field values into texts and cache keys. The helpers hold no state.
 * isBlank and valueOf let validations treat null, empty and absent rows alike, while keyOf fixes
 * the form of the keys under which looked-up names are kept, so storing and finding must both go
 * through it.
 */
#pragma once
// Names, labels and small helpers shared by the source files of the course records data
// module.
#include "platform/core/Variant.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <utility>

namespace coursedata {

inline const QString kCodEmpr = QStringLiteral("COD_EMPR");
inline const QString kRmtZelc = QStringLiteral("RMT_ZELC");
inline const QString kCodEmpl = QStringLiteral("COD_EMPL");
inline const QString kCodRequ = QStringLiteral("COD_REQU");
inline const QString kCodEspe = QStringLiteral("COD_ESPE");
inline const QString kPunRequ = QStringLiteral("PUN_REQU");

// Display labels of the course record columns.
inline const QList<std::pair<const char*, const char*>> kCourseLabels = {
    {"COD_EMPR", "Empresa"},
    {"RMT_ZELC", "Secuencial"},
    {"COD_EMPL", "Identificación"},
    {"MOD_ACAD", "Modalidad Académica"},
    {"COD_PROF", "Profesión "},
    {"NOM_CURS", "Nombre Curso"},
    {"NOM_INST", "Nombre Institución"},
    {"NUM_HORA", "Horas"},
    {"UNI_TIEM", "Unidad Tiempo"},
    {"ANO_CURS", "Año Curso"},
    {"FEC_INIC", "Fecha Inicial"},
    {"FEC_TERM", "Fecha Final"},
    {"EST_ACTU", "¿Actualmente?"},
    {"EST_TERM", "¿Terminado?"},
    {"PAI_CURS", "País Curso"},
    {"DTO_CURS", "Departamento Curso"},
    {"MPI_CURS", "Municipio Curso"},
    {"LOC_CURS", "Localidad Curso"},
    {"CAL_CURS", "Calificación"},
    {"POR_EMPR", "% Empresa"},
    {"VAL_CURS", "Valor"},
    {"REL_ACIO", "Clase"},
    {"DAT_VERI", "Verificación"},
    {"OBS_ERVA", "Observaciones"},
    {"ACT_USUA", "Usuario"},
    {"ACT_HORA", "Fecha"},
    {"ACT_ESTA", "Operación"},
    {"RMT_IMAG", "Secuencial Imagen"},
    {"FOL_ZELC", "Folio"},
    {"NOM_ESPE", "Nombre Específico del Curso"},
    {"CUR_INEX", "¿Curso Interno o Externo?"},
    {"IND_VARM", "Valido Requisitos"},
    {"EMP_ORVE", "Empresa Origen Verificador"},
    {"COD_EVER", "Identificación Verificador"},
    {"FEC_VERI", "Fecha Verificación"},
    {"CAS_CONT", "Secuencial WorkFlow"},
    {"ADJ_GUID", "Identificador GUID"},
};

inline const QList<std::pair<const char*, const char*>> kProfileLabels = {
    {"RMT_ZELC", "Secuencial"},      {"COD_REQU", "Requisito / Perfil"}, {"COD_ESPE", "Especificación"},
    {"TIP_REGI", "Tipo Registro"},   {"PUN_OBTE", "Puntaje Obtenido "},  {"PUN_REQU", "Puntaje Requerido"},
};

// Can be used with a dataset that lacks some of the columns: a label without a field is skipped.
inline void applyLabels(TDataSet* ds, const QList<std::pair<const char*, const char*>>& labels)
{
    // One change of layout for the grids, however many titles change.
    ds->disableControls();
    for (const auto& [name, label] : labels)
        if (TField* f = ds->findField(QString::fromUtf8(name)))
            f->setDisplayLabel(QString::fromUtf8(label));
    ds->enableControls();
}

// Stricter than var::isNullOrEmpty: a text of spaces only is blank as well. Values that are not
// text are not trimmed.
inline bool isBlank(const QVariant& v)
{
    return var::isNullOrEmpty(v) || (var::isTextKind(v) && v.toString().trimmed().isEmpty());
}

// A dataset's field value, null when the dataset is closed or empty.
inline QVariant valueOf(TDataSet* ds, const QString& field)
{
    // Lets callers compare the result directly after a query without testing for rows first.
    if (!ds->active() || ds->isEmpty())
        return var::null();
    return ds->fieldByName(field)->value();
}

inline QString numberText(double v)
{
    // Whole numbers get no decimals and others get six: 12.0 gives "12" and 2.5 gives "2.500000".
    // The fixed format avoids an exponent in long identification numbers.
    return QString::number(v, 'f', std::floor(v) == v ? 0 : 6);
}

// Joins the values in order: 1, null, "A" becomes "1", the character \x1 and "A" with "|" between
// them. Null and empty share that mark, so they give the same key, and the position of each value
// is preserved.
inline QString keyOf(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& v : values)
        parts << (var::isNullOrEmpty(v) ? QStringLiteral("\x1") : v.toString());
    return parts.join(u'|');
}

} // namespace coursedata
