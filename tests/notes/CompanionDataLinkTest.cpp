// The data table the module lends to a companion (data/CompanionDataLink.h), called through
// its C functions as a companion calls them, over the in-process server.
#include "NotesFixture.h"

#include "data/CompanionDataLink.h"
#include "tarvel/CompanionData.h"

namespace {

// Returns a pointer into the string's own buffer, ended by a zero. It is valid only while the
// string lives unchanged; for a temporary that means until the end of the full expression.
const char16_t* w(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// A null pointer becomes "(null)", so comparing with an empty QString proves that the link
// returned an empty text and not a null pointer.
QString str(const char16_t* s)
{
    return s ? QString::fromUtf16(s) : QStringLiteral("(null)");
}

// The value points into s, which must outlive it.
TarvelDataValue text(const QString& s)
{
    return TarvelDataValue{TARVEL_DATA_TEXT, w(s), 0, 0.0};
}
// Deleted so that a temporary cannot be passed: text(QStringLiteral("x")) does not compile, where
// it would otherwise leave a dangling pointer. This is why the tests name their strings first.
TarvelDataValue text(QString&&) = delete;

// Fills the integer and the floating-point member alike, so integer(3) also carries 3.0; the text
// pointer stays null.
TarvelDataValue integer(int64_t i)
{
    return TarvelDataValue{TARVEL_DATA_INTEGER, nullptr, i, double(i)};
}

} // namespace

class CompanionDataLinkTest : public NotesFixture {
protected:
    // A prepared statement of the link; the link frees it when it goes.
    static TarvelDataStatement* prepare(const CompanionDataLink& link, const QString& sql)
    {
        const TarvelCompanionData* d = link.data();
        return d->prepare(d->session, u"DtsPGnNotas", w(sql));
    }
    // Copies the text into a QString at once, so the result does not depend on how long the link
    // keeps its buffer. "(failed)" marks a refused call and "(null)" a missing text, which keeps
    // the two apart in a failure message.
    QString cell(const TarvelCompanionData* d, TarvelDataStatement* s, int row, int field)
    {
        TarvelDataValue v{};
        return d->value(s, row, field, &v) == 0 ? str(v.text) : QStringLiteral("(failed)");
    }
    // Reads through the fixture's own query and not through the link, so it shows what the server
    // holds and not what is pending in a statement.
    QString topicOf(const QString& form, int number)
    {
        const auto found = rows(QStringLiteral("SELECT TEM_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :F AND RMT_NOTA = :N"),
                                {{QStringLiteral("F"), form}, {QStringLiteral("N"), number}});
        return found.isEmpty() ? QStringLiteral("(none)") : found[0].value(QStringLiteral("TEM_NOTA")).toString().trimmed();
    }
};

TEST_F(CompanionDataLinkTest, TableIsVersionedBySizeAndNumber)
{
    const CompanionDataLink link(connection.get());
    // Size and version let a companion built against another layout of the table notice the
    // difference before it calls into it.
    EXPECT_EQ(link.data()->size, sizeof(TarvelCompanionData));
    EXPECT_EQ(link.data()->version, uint32_t(TARVEL_COMPANION_DATA_VERSION));
    EXPECT_NE(link.data()->session, nullptr);
}

TEST_F(CompanionDataLinkTest, ReadsFieldsAndRowsAsTypedCanonicalValues)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Primera")});
    storeNote({form, 2, QStringLiteral("ANA"), QStringLiteral("G"), QStringLiteral("COD_EMPL"), QStringLiteral("7"),
               QStringLiteral("Segunda")});
    const CompanionDataLink link(connection.get());
    const TarvelCompanionData* d = link.data();
    TarvelDataStatement* s = prepare(link, QStringLiteral("SELECT RMT_NOTA, TEM_NOTA, FEC_NOTA, CAM_NOTA FROM GN_NOTAS "
                                                          "WHERE FOR_NOTA = :F AND RMT_NOTA >= :N ORDER BY RMT_NOTA"));
    ASSERT_NE(s, nullptr) << str(d->lastError(d->session)).toStdString();
    ASSERT_EQ(d->paramCount(s), 2);
    // Parameters are listed in the order they appear in the SQL and without their colon.
    EXPECT_EQ(str(d->paramName(s, 0)), QStringLiteral("F"));
    EXPECT_EQ(str(d->paramName(s, 1)), QStringLiteral("N"));
    EXPECT_EQ(d->fieldCount(s), -1) << "not open yet";

    // The note numbers start at 1, so a lower bound of 0 selects both rows. The text value points
    // into form, which lives to the end of the test.
    const TarvelDataValue f = text(form), any = integer(0);
    ASSERT_EQ(d->setParam(s, u"F", &f), 0);
    ASSERT_EQ(d->setParam(s, u"N", &any), 0);
    ASSERT_EQ(d->open(s), 0) << str(d->lastError(d->session)).toStdString();
    EXPECT_EQ(str(d->lastError(d->session)), QString());

    ASSERT_EQ(d->fieldCount(s), 4);
    const struct {
        const char16_t* name;
        int32_t type;
    } fields[] = {{u"RMT_NOTA", TARVEL_DATA_INTEGER},
                  {u"TEM_NOTA", TARVEL_DATA_TEXT},
                  {u"FEC_NOTA", TARVEL_DATA_DATETIME},
                  {u"CAM_NOTA", TARVEL_DATA_TEXT}};
    for (int i = 0; i < 4; ++i) {
        // Names are compared in upper case, so the case in which the server reports a column does
        // not matter.
        EXPECT_EQ(str(d->fieldName(s, i)).toUpper(), QString::fromUtf16(fields[i].name));
        EXPECT_EQ(d->fieldType(s, i), fields[i].type) << i;
    }
    ASSERT_EQ(d->rowCount(s), 2);

    TarvelDataValue v{};
    // Row and field count from 0, so this is the number of the second note. One value arrives in
    // three forms: 2 as integer, 2.0 as number and "2" as text.
    ASSERT_EQ(d->value(s, 1, 0, &v), 0);
    EXPECT_EQ(v.type, TARVEL_DATA_INTEGER);
    EXPECT_EQ(v.integer, 2);
    EXPECT_EQ(v.number, 2.0);
    EXPECT_EQ(str(v.text), QStringLiteral("2"));
    EXPECT_EQ(cell(d, s, 0, 1).trimmed(), QStringLiteral("Primera"));
    EXPECT_EQ(cell(d, s, 0, 2), QStringLiteral("2024-05-02T09:00:00.000")) << "the stored wall-clock time";
    EXPECT_EQ(cell(d, s, 1, 3).trimmed(), QStringLiteral("COD_EMPL"));

    // A null has a type of its own, and its text is an empty string and not a null pointer, so a
    // companion can read the text without a check.
    ASSERT_EQ(d->value(s, 0, 3, &v), 0);
    EXPECT_EQ(v.type, TARVEL_DATA_NULL) << "a form-level note has no field";
    EXPECT_EQ(str(v.text), QString());

    // Bound again, the statement runs again.
    const TarvelDataValue second = integer(2);
    // Only N is bound again and F keeps its value. With a bound of 2 the first note drops out and
    // one row is left.
    ASSERT_EQ(d->setParam(s, u"N", &second), 0);
    ASSERT_EQ(d->open(s), 0);
    ASSERT_EQ(d->rowCount(s), 1);
    EXPECT_EQ(cell(d, s, 0, 0), QStringLiteral("2"));
}

TEST_F(CompanionDataLinkTest, FailedCallsSayWhyAndLeaveValuesUntouched)
{
    const CompanionDataLink link(connection.get());
    const TarvelCompanionData* d = link.data();
    const QString formName = freshForm();
    const TarvelDataValue form = text(formName);

    // A parameter without a value is detected on open, and the message names it in quotes.
    TarvelDataStatement* unbound = prepare(link, QStringLiteral("SELECT TEM_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :F"));
    ASSERT_NE(unbound, nullptr);
    EXPECT_NE(d->open(unbound), 0);
    EXPECT_TRUE(str(d->lastError(d->session)).contains(QStringLiteral("'F'"))) << str(d->lastError(d->session)).toStdString();

    EXPECT_NE(d->setParam(unbound, u"OTRO", &form), 0);
    EXPECT_FALSE(str(d->lastError(d->session)).isEmpty());

    // Preparing succeeds even with an unknown column; the error comes from open, so a non-null
    // statement does not yet mean valid SQL.
    TarvelDataStatement* bad = prepare(link, QStringLiteral("SELECT NO_EXISTE FROM GN_NOTAS"));
    ASSERT_NE(bad, nullptr);
    EXPECT_NE(d->open(bad), 0);
    EXPECT_TRUE(str(d->lastError(d->session)).contains(QStringLiteral("NO_EXISTE")))
        << str(d->lastError(d->session)).toStdString();

    // The form name is fresh and has no notes, so the query works but returns no rows, and even
    // row 0 is out of range.
    TarvelDataStatement* s = prepare(link, QStringLiteral("SELECT TEM_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :F"));
    ASSERT_EQ(d->setParam(s, u"F", &form), 0);
    ASSERT_EQ(d->open(s), 0);
    EXPECT_EQ(str(d->lastError(d->session)), QString()) << "a call that works clears the last error";
    // Filled with recognizable values before the failing calls. The 7 must still be there after
    // each one, which shows that a failed read does not write to the caller's value.
    TarvelDataValue untouched{TARVEL_DATA_BOOLEAN, u"sentinel", 7, 7.0};
    const struct {
        const char* name;
        int row;
        int field;
    } outside[] = {{"no rows", 0, 0}, {"negative row", -1, 0}, {"field past the end", 0, 1}, {"negative field", 0, -1}};
    for (const auto& c : outside) {
        EXPECT_NE(d->value(s, c.row, c.field, &untouched), 0) << c.name;
        EXPECT_EQ(untouched.integer, 7) << c.name;
        EXPECT_FALSE(str(d->lastError(d->session)).isEmpty()) << c.name;
    }
    // Names outside the range give a null pointer; a caller has to check for it before reading.
    EXPECT_EQ(d->fieldName(s, 5), nullptr);
    EXPECT_EQ(d->paramName(s, 3), nullptr);
}

TEST_F(CompanionDataLinkTest, ConnectionGoneFailsThePrepareWithAMessage)
{
    // A connection of the test's own, so dropping it leaves the fixture's connection alone.
    auto gone = std::make_unique<TestConnection>(s_server);
    const CompanionDataLink link(gone.get());
    // The link is built first and loses its connection afterwards. It has to notice this and
    // behave just like the link created without one.
    gone.reset();
    const CompanionDataLink none(nullptr);
    for (const CompanionDataLink* l : {&link, &none}) {
        const TarvelCompanionData* d = l->data();
        EXPECT_EQ(d->prepare(d->session, u"DtsPGnNotas", u"SELECT * FROM GN_NOTAS"), nullptr);
        EXPECT_EQ(str(d->lastError(d->session)), QStringLiteral("No connection to the application server"));
        // Closing the null statement that a failed prepare returned must be harmless, so a
        // companion can clean up without a check.
        d->close(nullptr);
    }
}

TEST_F(CompanionDataLinkTest, AppliesAppendedChangedAndDeletedRows)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Borrar")});
    storeNote({form, 2, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Cambiar")});
    const CompanionDataLink link(connection.get());
    const TarvelCompanionData* d = link.data();
    TarvelDataStatement* s = prepare(link, QStringLiteral("SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA, TIP_ALER, ALE_NOTA, USU_NOTA, "
                                                          "USU_ALTE FROM GN_NOTAS WHERE FOR_NOTA = :F ORDER BY RMT_NOTA"));
    const TarvelDataValue f = text(form);
    ASSERT_EQ(d->setParam(s, u"F", &f), 0);
    ASSERT_EQ(d->open(s), 0) << str(d->lastError(d->session)).toStdString();

    const QString topic = QStringLiteral("Nueva"), u = QStringLiteral("U"), n = QStringLiteral("N"),
                  user = QStringLiteral("TARVEL");
    // The values follow the order of the SELECT list, from FOR_NOTA to USU_ALTE. The strings are
    // named variables because each value only points into its text.
    const TarvelDataValue row[] = {f, integer(3), text(topic), text(u), text(n), text(user), text(user)};
    // Returns the index of the new row: two rows were read, so it is 2.
    const int32_t appended = d->appendRow(s, row, 7);
    ASSERT_EQ(appended, 2) << str(d->lastError(d->session)).toStdString();
    const QString newTopic = QStringLiteral("Cambiada");
    const TarvelDataValue changed = text(newTopic);
    // Row 1 is note 2 and field 2 is TEM_NOTA. This comes before the delete, since removing row 0
    // could shift the indexes of the rows behind it.
    ASSERT_EQ(d->setValue(s, 1, 2, &changed), 0) << str(d->lastError(d->session)).toStdString();
    ASSERT_EQ(d->deleteRow(s, 0), 0) << str(d->lastError(d->session)).toStdString();
    EXPECT_EQ(topicOf(form, 3), QStringLiteral("(none)")) << "nothing reaches the server before the apply";

    // The result counts the refused changes, so 0 means that the append, the edit and the delete
    // were all accepted.
    ASSERT_EQ(d->applyUpdates(s), 0) << str(d->lastError(d->session)).toStdString();
    EXPECT_EQ(numbersOf(form), (QList<int>{2, 3}));
    EXPECT_EQ(topicOf(form, 2), QStringLiteral("Cambiada"));
    EXPECT_EQ(topicOf(form, 3), QStringLiteral("Nueva"));

    // Eight values for a query of seven fields. appendRow reports failure with -1, because 0 would
    // be a valid row index.
    const TarvelDataValue tooMany[8] = {};
    EXPECT_EQ(d->appendRow(s, tooMany, 8), -1) << "more values than fields";
    EXPECT_NE(d->setValue(s, 9, 2, &changed), 0);
    EXPECT_NE(d->deleteRow(s, -1), 0);
}

TEST_F(CompanionDataLinkTest, ARefusedChangeIsCountedAndStaysPending)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Original")});
    const CompanionDataLink link(connection.get());
    const TarvelCompanionData* d = link.data();
    TarvelDataStatement* s = prepare(link, QStringLiteral("SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA, USU_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :F"));
    const TarvelDataValue f = text(form);
    ASSERT_EQ(d->setParam(s, u"F", &f), 0);
    ASSERT_EQ(d->open(s), 0);

    // The same key again (a note of the session's user): the server refuses the row.
    const QString topic = QStringLiteral("Duplicada");
    const QString author = QStringLiteral("TARVEL");
    const TarvelDataValue row[] = {f, integer(1), text(topic), text(author)};
    // Adding the duplicate key works locally and gives index 1; it is only the apply that lets the
    // server refuse it.
    const int32_t appended = d->appendRow(s, row, 4);
    ASSERT_EQ(appended, 1) << str(d->lastError(d->session)).toStdString();
    // One refused change gives 1, and the reason is left in lastError.
    EXPECT_EQ(d->applyUpdates(s), 1);
    EXPECT_FALSE(str(d->lastError(d->session)).isEmpty());
    EXPECT_EQ(topicOf(form, 1), QStringLiteral("Original"));
    // The stored note and the refused one are both still in the statement, so a companion can
    // correct the pending row without typing it in again.
    ASSERT_EQ(d->rowCount(s), 2);
    EXPECT_EQ(cell(d, s, appended, 2).trimmed(), QStringLiteral("Duplicada")) << "the refused row stays in the statement";
}
