/*
 * Builds the SQL statements for notes, their files and their mail rows, each as text plus a list
 * of named parameters. The factory methods touch no database; applyTo later loads a query into a
 * dataset, which the caller opens. existence and list share fieldCondition and addScopeParams,
 * which must get the same withField so that text and parameters agree.
 */
#include "notes/NotesQuery.h"

#include "platform/db/TClientDataSet.h"

namespace {

QString fieldCondition(bool withField)
{
    // A note written while the field had no value text is stored with CON_CAMP null (the
    // dataset keeps no empty text apart from null); it belongs to the empty value text.
    return withField ? QStringLiteral("UPPER(CAM_NOTA) LIKE :CAMP AND UPPER(COALESCE(CON_CAMP, '')) LIKE :VALO")
                     : QStringLiteral("CAM_NOTA IS NULL");
}

void addScopeParams(NotesQuery& q, const NotesScope& scope, bool withField)
{
    q.params << qMakePair(QStringLiteral("FORM"), QVariant(scope.form.toUpper()))
             << qMakePair(QStringLiteral("USUA"), QVariant(scope.user.toUpper()));
    // These two go in only when fieldCondition has named them in the statement, since applyTo
    // looks parameters up by name. Form "FrmA", user "u1" and no field yield just FORM "FRMA" and
    // USUA "U1".
    if (withField)
        q.params << qMakePair(QStringLiteral("CAMP"), QVariant(scope.field.toUpper()))
                 << qMakePair(QStringLiteral("VALO"), QVariant(scope.value.toUpper()));
}

} // namespace

const QStringList& NotesQuery::columns()
{
    // Built once, on the first call; the statements that use it return their columns in this
    // order.
    static const QStringList c{
        QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA"), QStringLiteral("CAM_NOTA"), QStringLiteral("CON_CAMP"),
        QStringLiteral("ALE_NOTA"), QStringLiteral("TIP_ALER"), QStringLiteral("FEC_ALER"), QStringLiteral("CUM_ALER"),
        QStringLiteral("TEM_NOTA"), QStringLiteral("PRI_ALER"), QStringLiteral("COR_ALER"), QStringLiteral("USU_NOTA"),
        QStringLiteral("USU_ALTE"), QStringLiteral("FEC_NOTA"), QStringLiteral("DES_NOT1"), QStringLiteral("DES_NOT2"),
        QStringLiteral("DES_NOT3"), QStringLiteral("DES_NOT4"), QStringLiteral("DES_NOT5"), QStringLiteral("MOS_NOTA"),
        QStringLiteral("LIT_NOTA"), QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")};
    return c;
}

NotesQuery NotesQuery::existence(const NotesScope& scope)
{
    const bool withField = !scope.field.trimmed().isEmpty();
    const QString fc = fieldCondition(withField);
    NotesQuery q;
    // AND binds tighter than OR, so this counts the user's own notes plus anybody's notes of type
    // G for the same form. arg puts the condition in both %1 places, while FORM, used twice, is
    // listed once in params.
    q.sql = QStringLiteral("SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS WHERE "
                           "(UPPER(FOR_NOTA) LIKE :FORM AND UPPER(USU_NOTA) LIKE :USUA AND %1) OR "
                           "(TIP_ALER LIKE 'G' AND UPPER(FOR_NOTA) LIKE :FORM AND %1)")
                .arg(fc);
    addScopeParams(q, scope, withField);
    return q;
}

NotesQuery NotesQuery::list(const NotesScope& scope)
{
    const bool withField = !scope.field.isEmpty();
    const QString fc = fieldCondition(withField);
    NotesQuery q;
    q.sql = QStringLiteral("SELECT %1 FROM GN_NOTAS WHERE "
                           "(UPPER(FOR_NOTA) LIKE :FORM AND UPPER(USU_NOTA) LIKE :USUA AND %2) OR "
                           "(UPPER(TIP_ALER) = 'G' AND UPPER(FOR_NOTA) LIKE :FORM AND %2)")
                .arg(columns().join(QStringLiteral(", ")), fc);
    addScopeParams(q, scope, withField);
    return q;
}

NotesQuery NotesQuery::oneOfUser(const QString& form, const QString& user, int number)
{
    NotesQuery q;
    q.sql = QStringLiteral("SELECT %1 FROM GN_NOTAS WHERE UPPER(FOR_NOTA) LIKE :FORM AND UPPER(USU_NOTA) LIKE :USUA "
                           "AND RMT_NOTA = %2")
                .arg(columns().join(QStringLiteral(", ")), QString::number(number));
    q.params << qMakePair(QStringLiteral("FORM"), QVariant(form.toUpper()))
             << qMakePair(QStringLiteral("USUA"), QVariant(user.toUpper()));
    return q;
}

NotesQuery NotesQuery::one(const QString& form, int number)
{
    NotesQuery q;
    // The form is bound as given, not upper-cased as in oneOfUser, and compared with =, so % and _
    // in it are plain characters.
    q.sql = QStringLiteral("SELECT %1 FROM GN_NOTAS WHERE UPPER(FOR_NOTA) = :FORM_EXAC AND RMT_NOTA = %2")
                .arg(columns().join(QStringLiteral(", ")), QString::number(number));
    q.params << qMakePair(QStringLiteral("FORM_EXAC"), QVariant(form));
    return q;
}

NotesQuery NotesQuery::maxNumber(const QString& form)
{
    NotesQuery q;
    // MAX over no rows still returns one row, holding null, so the caller must be ready for a null
    // number.
    q.sql = QStringLiteral("SELECT MAX(RMT_NOTA) AS RMT_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :FOR_NOTA OR FOR_NOTA LIKE :FOR_NOTA");
    q.params << qMakePair(QStringLiteral("FOR_NOTA"), QVariant(form));
    return q;
}

NotesQuery NotesQuery::files(const QString& form, int number)
{
    NotesQuery q;
    // RTRIM lets a form name stored with trailing blanks match the unpadded parameter.
    q.sql = QStringLiteral("SELECT * FROM GN_NFILE WHERE UPPER(RTRIM(FOR_NOTA)) = :FOR_NOTA AND RMT_NOTA = :RMT_NOTA");
    q.params << qMakePair(QStringLiteral("FOR_NOTA"), QVariant(form.toUpper()))
             << qMakePair(QStringLiteral("RMT_NOTA"), QVariant(number));
    return q;
}

NotesQuery NotesQuery::mailRows(const QString& form, int number)
{
    NotesQuery q;
    q.sql = QStringLiteral("SELECT * FROM GN_CONOT WHERE UPPER(FOR_NOTA) = :FOR_NOTA AND RMT_NOTA = :RMT_NOTA");
    q.params << qMakePair(QStringLiteral("FOR_NOTA"), QVariant(form.toUpper()))
             << qMakePair(QStringLiteral("RMT_NOTA"), QVariant(number));
    return q;
}

void NotesQuery::applyTo(TClientDataSet* dataSet) const
{
    // The order matters: the dataset is closed before its statement changes, and the text is set
    // before the parameters, whose names belong to that statement. The dataset is left closed.
    dataSet->close();
    dataSet->setCommandText(sql);
    for (const auto& p : params)
        dataSet->params().paramByName(p.first).setValue(p.second);
}
