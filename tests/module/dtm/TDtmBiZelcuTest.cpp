/*
 * Drives the course data module through its datasets and compares messages, states and stored rows
 * with the results of separate SQL queries. A refused value or post arrives as an exception, which
 * messageOf turns into text, while questions to the user go to the recording dialog service and
 * need their answers scripted beforehand with expect. Opening with AND 1=0 gives a dataset with
 * its fields but no rows, ready for append. Tests that alter parameter, catalogue or attachment
 * rows through execute reset them at their end, because the suite's tests share one database.
 */
#include "DtmFixture.h"

#include "session/TSessionContext.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TField.h"

#include <QDate>

using namespace dtmtest;

namespace {

// Runs the action and gives its outcome as text: empty when nothing was thrown, the message for an
// Exception, and a fixed mark for EAbort, which is caught first so that an abort can be told from
// a refusal with a message. Other exception types pass through and fail the test.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAbort&) {
        return QStringLiteral("<abort>");
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// Midnight of the day that lies offset days from today: day(0) is the start of today, day(-5) five
// days back.
QDateTime day(int offset)
{
    return QDateTime(QDate::currentDate().addDays(offset), QTime(0, 0));
}

} // namespace

// Gives these tests a suite of their own, which shares the single login made by SetUpTestSuite.
class DtmTest : public DtmFixture {};

TEST_F(DtmTest, NewRecordTakesDefaultsAndEditStampsTheRecord)
{
    openCourses(QStringLiteral("AND 1=0"));
    // This flag and gBoEdit start with the opposite of what append has to leave, so an append that
    // touched neither would fail.
    bool attachments = true;
    dtm->OnHabilitarAdjuntos = [&](bool on) { attachments = on; };
    dtm->gBoEdit = true;
    SClientDataSet* q = dtm->QryBiZelcu();
    q->append();
    EXPECT_FALSE(dtm->gBoEdit);
    EXPECT_FALSE(attachments);
    // RMT_ZELC starts at 0 because the server assigns the number later. The values are compared as
    // text, since the field's type and the type in this list may differ.
    const QList<std::pair<const char*, QVariant>> expected = {
        {"RMT_ZELC", 0}, {"REL_ACIO", "G"}, {"DAT_VERI", "N"}, {"EST_TERM", "N"}, {"EST_ACTU", "S"},
        {"COD_EMPR", 1}, {"ACT_USUA", "TARVEL"}, {"ACT_ESTA", "A"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(q->fieldByName(QString::fromLatin1(field))->value().toString(), value.toString()) << field;
    // The stamp may differ from the present time by five seconds either way, which leaves room for
    // a slow run.
    EXPECT_LE(qAbs(q->fieldByName(QStringLiteral("ACT_HORA"))->asDateTime().secsTo(QDateTime::currentDateTime())), 5);
    q->cancel();
    // Cancelling the new record has to call the callback again, this time with true.
    EXPECT_TRUE(attachments);

    openCourses();
    ASSERT_FALSE(q->isEmpty());
    // Set to false so that the true expected below has to come from edit.
    attachments = false;
    q->edit();
    EXPECT_TRUE(dtm->gBoEdit);
    EXPECT_TRUE(attachments);
    EXPECT_EQ(q->fieldByName(QStringLiteral("ACT_ESTA"))->asString(), "M");
    EXPECT_EQ(q->fieldByName(QStringLiteral("ACT_USUA"))->asString(), "TARVEL");
    // Drops the stamps, so the demo record stays as it was.
    q->cancel();
}

TEST_F(DtmTest, FieldValidationsRefuseWithTheirMessageAndKeepTheOldValue)
{
    const QVariantList course = profiledCourse();
    ASSERT_FALSE(course.isEmpty());
    const double withContract = employeeWithContract();
    const double noContract = employeeWithoutContract();
    // employeeWithoutContract gives 0 when nobody matches, and 0 would make the contract case pass
    // or fail for the wrong reason.
    ASSERT_GT(noContract, 0);
    // One write to one field of a new record. The optional prepare step first fills the other
    // fields that the check depends on.
    struct Case {
        const char* name;
        std::function<void(SClientDataSet*)> prepare;
        const char* field;
        QVariant value;
        QString message; // empty: accepted
    };
    // The date cases fix the limits: a start five days back against an end ten days back is
    // refused, while two equal dates are accepted. The formal modality PR gets the same message as
    // the unknown ZZ. The verifier's company has to be filled before the verifier, which is why
    // one case leaves it out.
    const QList<Case> cases = {
        {"start tomorrow", nullptr, "FEC_INIC", day(1), "Fecha de Inicio del curso no puede ser mayor que la actual!!!"},
        {"start today", nullptr, "FEC_INIC", day(0), ""},
        {"start after end",
         [](SClientDataSet* q) { q->fieldByName("FEC_TERM")->setAsDateTime(day(-10)); },
         "FEC_INIC", day(-5), "Fecha de Inicio del Curso no Puede ser Mayor a la Fecha de Finalización!!!"},
        {"end tomorrow", nullptr, "FEC_TERM", day(1), "Fecha de Finalización del curso no puede ser mayor que la actual!!!"},
        {"end before start",
         [](SClientDataSet* q) { q->fieldByName("FEC_INIC")->setAsDateTime(day(-5)); },
         "FEC_TERM", day(-10), "Fecha de Finalización del curso no Puede ser Menor a la Fecha Inicial !!!"},
        {"end equal to start",
         [](SClientDataSet* q) { q->fieldByName("FEC_INIC")->setAsDateTime(day(-5)); },
         "FEC_TERM", day(-5), ""},
        {"unknown modality", nullptr, "MOD_ACAD", "ZZ", "Modalidad Academica No Existe en Base de Datos!!!!"},
        {"formal modality", nullptr, "MOD_ACAD", "PR", "Modalidad Academica No Existe en Base de Datos!!!!"},
        {"known modality", nullptr, "MOD_ACAD", course[0], ""},
        {"unknown course",
         [&](SClientDataSet* q) { q->fieldByName("MOD_ACAD")->setValue(course[0]); },
         "COD_PROF", "NOEXIST", "No Existe Codigo del Curso !!!"},
        {"verifier without company", nullptr, "COD_EVER", withContract, "Debe diligenciar el campo Empresa Origen."},
        {"verifier without active contract",
         [](SClientDataSet* q) { q->fieldByName("EMP_ORVE")->setAsInteger(1); },
         "COD_EVER", noContract,
         QStringLiteral("El Verificador %1 no existe o no tiene un contrato activo, por favor valide.").arg(qint64(noContract))},
        {"verifier with active contract",
         [](SClientDataSet* q) { q->fieldByName("EMP_ORVE")->setAsInteger(1); },
         "COD_EVER", withContract, ""},
    };
    openCourses(QStringLiteral("AND 1=0"));
    SClientDataSet* q = dtm->QryBiZelcu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own new record and cancels it at the end, so fields filled by one
        // case do not reach the next.
        q->append();
        if (c.prepare)
            c.prepare(q);
        TField* f = q->fieldByName(QString::fromLatin1(c.field));
        // Taken after prepare, so it is the value that the field had right before the tested
        // write.
        const QVariant before = f->value();
        // The check runs on the assignment itself; no post is needed for the refusal.
        EXPECT_EQ(messageOf([&] { f->setValue(c.value); }), c.message);
        // The message alone is not enough: an accepted value has to be in the field, and a refused
        // one must have left the earlier value there.
        if (c.message.isEmpty())
            EXPECT_TRUE(var::equals(f->value(), c.value));
        else
            EXPECT_TRUE(var::equals(f->value(), before));
        q->cancel();
    }
}

TEST_F(DtmTest, CourseFillsTheCourseNameAndBoxFilledVerifierSkipsTheContractCheckOnce)
{
    const QVariantList course = profiledCourse();
    ASSERT_FALSE(course.isEmpty());
    openCourses(QStringLiteral("AND 1=0"));
    SClientDataSet* q = dtm->QryBiZelcu();
    q->append();
    // Set before COD_PROF, because the course name is looked up by modality and course together.
    q->fieldByName("MOD_ACAD")->setValue(course[0]);
    q->fieldByName("COD_PROF")->setValue(course[1]);
    EXPECT_EQ(q->fieldByName("NOM_CURS")->asString(),
              scalar("SELECT NOM_PROF FROM BI_DMODA WHERE COD_EMPR = 1 AND COD_MODI = :M AND COD_PROF = :P", {course[0], course[1]}).toString());
    q->fieldByName("EMP_ORVE")->setAsInteger(1);
    // The flag lets one write through. The first employee without a contract is accepted and
    // clears it, so the same write two lines further down has to be refused.
    dtm->gBoVerificadorAuto = true;
    q->fieldByName("COD_EVER")->setAsFloat(employeeWithoutContract());
    EXPECT_FALSE(dtm->gBoVerificadorAuto);
    EXPECT_NE(messageOf([&] { q->fieldByName("COD_EVER")->setAsFloat(employeeWithoutContract() ); }), QString());
    q->cancel();
}

TEST_F(DtmTest, BeforePostChecksComeInTheirOrder)
{
    const QVariantList course = profiledCourse();
    ASSERT_FALSE(course.isEmpty());
    const double employee = employeeWithContract();
    struct Case {
        const char* name;
        std::function<void(SClientDataSet*)> fill;
        QString message;
    };
    // Takes the field's own check off for one write, so that a value it would refuse gets into the
    // record and the check before posting can be reached. The handler is put back straight
    // afterwards.
    auto force = [](SClientDataSet* q, const char* field, const QVariant& v) {
        TField* f = q->fieldByName(QString::fromLatin1(field));
        auto check = std::exchange(f->OnValidate, nullptr);
        f->setValue(v);
        f->OnValidate = std::move(check);
    };
    // The order shows in what the cases leave out: the first has neither modality nor start date
    // and expects the modality message, so the modality is checked first. The later cases satisfy
    // the earlier checks and fail at the next one.
    const QList<Case> cases = {
        {"no modality and no start: modality first", [](SClientDataSet*) {}, "Debe ingresar modalidad académica."},
        {"no start date", [&](SClientDataSet* q) { q->fieldByName("MOD_ACAD")->setValue(course[0]); }, "Debe ingresar fecha inicial."},
        {"modality of formal education",
         [&](SClientDataSet* q) {
             // Written without the field's check, which refuses PR on assignment, so that post is
             // the one to find it.
             force(q, "MOD_ACAD", "PR");
             q->fieldByName("FEC_INIC")->setAsDateTime(day(-3));
         },
         "Debe ingresar una modalidad académica válida."},
        {"end before start",
         [&](SClientDataSet* q) {
             q->fieldByName("MOD_ACAD")->setValue(course[0]);
             force(q, "FEC_INIC", day(-3));
             // An end nine days back with a start three days back would already be refused on
             // assignment.
             force(q, "FEC_TERM", day(-9));
         },
         "Fecha de Inicio del Curso no Puede ser Mayor a la Fecha de Finalización!!!"},
        // Past every check of the module, the employee is still part of the key: the row
        // stays here instead of failing on the server.
        {"no employee",
         [&](SClientDataSet* q) {
             q->fieldByName("MOD_ACAD")->setValue(course[0]);
             q->fieldByName("COD_PROF")->setValue(course[1]);
             q->fieldByName("FEC_INIC")->setAsDateTime(day(-3));
             q->fieldByName("COD_EMPL")->clear();
         },
         "Field 'Identificación' must have a value"},
    };
    openCourses(QStringLiteral("AND 1=0"));
    SClientDataSet* q = dtm->QryBiZelcu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q->append();
        // Filled before the case runs, so that the last case can clear it again.
        q->fieldByName("COD_EMPL")->setAsFloat(employee);
        c.fill(q);
        EXPECT_EQ(messageOf([&] { q->post(); }), c.message);
        // A refused post leaves the record in insert state with its values, and cancel then ends
        // it.
        EXPECT_EQ(q->state(), TDataSetState::Insert);
        q->cancel();
    }
    EXPECT_EQ(dialogs.problems(), "");
}

TEST_F(DtmTest, MissingProfileDefinitionAsksAndOnlyOkGoesOn)
{
    const QVariantList course = courseWithoutProfile();
    ASSERT_FALSE(course.isEmpty());
    const double employee = employeeWithContract();
    // The line break inside the message is a carriage return, so the expected text needs \r and
    // not \n.
    const QString askRequ = QStringLiteral("No se encuentran código de Requerimiento en la definición de perfiles.\rDesea continuar?");
    const QString askEspe = QStringLiteral("No se encuentran código de Especificación en la definición de perfiles.\rDesea continuar?");
    // answers are handed to the dialogs in order, asked lists the questions that have to appear,
    // and posted tells whether the record reaches the database.
    struct Case {
        const char* name;
        QList<MsgButton> answers;
        QStringList asked;
        bool posted;
    };
    // In "ok then no" the Ok passes the question about the requirement and the No stops at the one
    // about the specification: two questions, nothing stored. A box closed without an answer
    // counts as a refusal, just like No.
    const QList<Case> cases = {
        {"no to the first", {MsgButton::No}, {askRequ}, false},
        {"ok then no", {MsgButton::Ok, MsgButton::No}, {askRequ, askEspe}, false},
        {"closed without answer", {MsgButton::None}, {askRequ}, false},
        {"ok to both", {MsgButton::Ok, MsgButton::Ok}, {askRequ, askEspe}, true},
    };
    openCourses(QStringLiteral("AND 1=0"));
    SClientDataSet* q = dtm->QryBiZelcu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the messages of the previous case, so that the comparison with asked covers this
        // case alone.
        dialogs.clear();
        for (MsgButton b : c.answers)
            dialogs.expect(b);
        // The table is counted before and after, because the dataset alone would not show whether
        // the row reached the server.
        const int before = scalar("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1").toInt();
        const QString message = messageOf([&] { insertCourse(employee, course[0].toString(), course[1].toString()); });
        EXPECT_EQ(dialogs.messages(), c.asked);
        EXPECT_EQ(dialogs.problems(), "");
        // The questions have to offer Ok and No, which are the buttons scripted above.
        for (const RecordingDialogService::Call& call : dialogs.calls())
            EXPECT_EQ(call.buttons, MsgButton::Ok | MsgButton::No);
        const int after = scalar("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1").toInt();
        if (c.posted) {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(after, before + 1);
            // The definition has neither requirement nor specification, so there is nothing to
            // propose as a profile row.
            EXPECT_EQ(dtm->QryBiDtpnf()->recordCount(), 0);
        } else {
            // A refusal by the user ends in an abort without a text, as the user has already seen
            // the question.
            EXPECT_EQ(message, "<abort>");
            EXPECT_EQ(q->state(), TDataSetState::Insert);
            EXPECT_EQ(after, before);
            // The stopped post left the new record pending, and the next case appends to the same
            // dataset.
            q->cancel();
        }
    }
}

TEST_F(DtmTest, InsertProposesTheProfileRowAndEditNever)
{
    const QVariantList course = profiledCourse();
    ASSERT_FALSE(course.isEmpty());
    const double employee = employeeWithContract();
    openCourses(QStringLiteral("AND 1=0"));
    // Counts how often the attachments are switched on; calls with false add nothing.
    int enabledCount = 0;
    dtm->OnHabilitarAdjuntos = [&](bool on) { enabledCount += on ? 1 : 0; };
    // A single call covers both steps under test: posting the course and the profile row that the
    // module then proposes by itself.
    const int rmt = insertCourse(employee, course[0].toString(), course[1].toString());
    EXPECT_GT(rmt, 0);
    EXPECT_GT(enabledCount, 0);
    SClientDataSet* p = dtm->QryBiDtpnf();
    // Fatal, since the checks below read the fields of this row.
    ASSERT_EQ(p->recordCount(), 1);
    EXPECT_EQ(p->fieldByName("RMT_ZELC")->asInteger(), rmt);
    EXPECT_EQ(p->fieldByName("COD_REQU")->asString(), course[2].toString());
    EXPECT_EQ(p->fieldByName("COD_ESPE")->asString(), course[3].toString());
    EXPECT_EQ(p->fieldByName("TIP_REGI")->asString(), course[4].toString());
    EXPECT_EQ(p->fieldByName("PUN_OBTE")->asFloat(), 0.0);
    EXPECT_EQ(p->fieldByName("COD_EMPL")->asFloat(), employee);
    // The score expected is worked out apart from the module: from the employee's active contract
    // to its job, and from there to the score of this requirement and specification.
    const QVariant jobScore = scalar(
        "SELECT D.PUN_REQU FROM BI_DTPCA D, NM_CONTR C WHERE C.COD_EMPR = 1 AND C.COD_EMPL = :E AND C.IND_ACTI = 'A' AND "
        "D.COD_EMPR = 1 AND D.COD_CARG = C.COD_CARG AND D.COD_REQU = :R AND D.COD_ESPE = :S",
        {employee, course[2], course[3]});
    // A job without a score for the pair has to give 0 and not an empty field. A score found is
    // cut to a whole number for the comparison.
    EXPECT_EQ(p->fieldByName("PUN_REQU")->asInteger(), var::isNullOrEmpty(jobScore) ? 0 : int(jobScore.toDouble()));
    EXPECT_FALSE(p->fieldByName("DtfTipo")->asString().isEmpty());
    EXPECT_FALSE(p->fieldByName("DtfNmbPerfil")->asString().isEmpty());
    EXPECT_FALSE(p->fieldByName("DtfNmbEspecificacion")->asString().isEmpty());
    // Checked in the table as well, which shows that the proposed row was applied and not just
    // held in the dataset.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = :R", {rmt}).toInt(), 1);

    // Editing the record posts it again without proposing another row.
    SClientDataSet* q = dtm->QryBiZelcu();
    // Removes the proposed row directly in the database. A count above 0 after the edit could then
    // come only from a second proposal.
    execute("DELETE FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = :R", {rmt});
    q->edit();
    q->fieldByName("NOM_INST")->setAsString("Otra institución");
    q->post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = :R", {rmt}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT NOM_INST FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = :R", {rmt}).toString(), "Otra institución");
}

TEST_F(DtmTest, ProfileRowWithoutContractLeavesRequiredScoreEmpty)
{
    const QVariantList course = profiledCourse();
    ASSERT_FALSE(course.isEmpty());
    const double employee = employeeWithoutContract();
    openCourses(QStringLiteral("AND 1=0"));
    // The warning about the missing contract waits for an answer, so Ok is scripted before the
    // insert.
    dialogs.expect(MsgButton::Ok);
    const int rmt = insertCourse(employee, course[0].toString(), course[1].toString());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("La cédula %1 no tiene contrato áctivo").arg(qint64(employee))});
    SClientDataSet* p = dtm->QryBiDtpnf();
    ASSERT_EQ(p->recordCount(), 1);
    // The field stays NULL, not 0: 0 is the result for an employee whose contract is active but
    // whose job has no score for the pair.
    EXPECT_TRUE(p->fieldByName("PUN_REQU")->isNull());
    EXPECT_EQ(p->fieldByName("RMT_ZELC")->asInteger(), rmt);
}

TEST_F(DtmTest, ProfileRowPresenceAndStateChecks)
{
    const QVariantList course = profiledCourse();
    ASSERT_FALSE(course.isEmpty());
    // This list has an inactive specification under an active requirement, and the next one has
    // the reverse. With one fault per row, the message shows which of the two checks refused it.
    const QList<QVariantList> inactiveSpec = rows(
        "SELECT S.COD_REQU, S.COD_ESPE, R.TIP_REGI FROM AC_ESPEC S, AC_REQUI R WHERE S.COD_EMPR = 1 AND S.TIP_APLI = 'AC' AND "
        "S.TIP_ESTA <> 'A' AND R.COD_EMPR = 1 AND R.COD_REQU = S.COD_REQU AND R.TIP_APLI = 'AC' AND R.TIP_ESTA = 'A'");
    const QList<QVariantList> inactiveRequ = rows(
        "SELECT S.COD_REQU, S.COD_ESPE, R.TIP_REGI FROM AC_ESPEC S, AC_REQUI R WHERE S.COD_EMPR = 1 AND S.TIP_APLI = 'AC' AND "
        "S.TIP_ESTA = 'A' AND R.COD_EMPR = 1 AND R.COD_REQU = S.COD_REQU AND R.TIP_APLI = 'AC' AND R.TIP_ESTA <> 'A'");
    ASSERT_FALSE(inactiveSpec.isEmpty());
    ASSERT_FALSE(inactiveRequ.isEmpty());
    struct Case {
        const char* name;
        QVariant rmt, requ, espe, regi;
        QString message;
    };
    // The first three cases leave out one key value each. The 7 fills RMT_ZELC in the other cases
    // so that the check for a missing course record passes. A specification that does not exist,
    // 9999, gets the same message as an inactive one.
    const QList<Case> cases = {
        {"no course record", var::null(), course[2], course[3], course[4], "Identificador de Estudio No Formal No Existe!!!"},
        {"no requirement", 7, var::null(), course[3], course[4], "Existe Perfil de Estudio No Formal!!!"},
        {"no specification", 7, course[2], var::null(), course[4], "Existe Especificación de Perfil de Estudio No Formal!!!"},
        {"inactive specification", 7, inactiveSpec[0][0], inactiveSpec[0][1], inactiveSpec[0][2],
         "El tipo de especificación NO esta áctivo  !!!"},
        {"unknown specification", 7, course[2], 9999, course[4], "El tipo de especificación NO esta áctivo  !!!"},
        {"inactive requirement", 7, inactiveRequ[0][0], inactiveRequ[0][1], inactiveRequ[0][2],
         "El tipo de requisito NO esta áctivo !!!"},
    };
    openCourses(QStringLiteral("AND 1=0"));
    dtm->AbrirDetalles();
    SClientDataSet* p = dtm->QryBiDtpnf();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->append();
        // The employee is filled in every case, so that its absence cannot be what stops the post.
        p->fieldByName("COD_EMPL")->setAsFloat(employeeWithContract());
        p->fieldByName("RMT_ZELC")->setValue(c.rmt);
        p->fieldByName("COD_REQU")->setValue(c.requ);
        p->fieldByName("COD_ESPE")->setValue(c.espe);
        p->fieldByName("TIP_REGI")->setValue(c.regi);
        EXPECT_EQ(messageOf([&] { p->post(); }), c.message);
        // The row stays pending after the refusal and is cancelled, so nothing from these cases is
        // stored.
        EXPECT_EQ(p->state(), TDataSetState::Insert);
        p->cancel();
    }

    // With the dataset closed, Validar_Nulos does not throw: it shows a message, hence the
    // scripted Ok, and returns false.
    p->close();
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(dtm->Validar_Nulos(p));
    EXPECT_EQ(dialogs.messages(), QStringList{"Datos no activos....."});
}

TEST_F(DtmTest, RequiredScoreFollowsTheCompanyRule)
{
    // Company 1 takes required scores by job, company 2 by career plan; "X" stands for any other rule.
    struct Case {
        const char* name;
        qint16 company;
        QString rule;
        QString employeeSql; // the employee, given the requirement and specification
        QString scoreSql;    // the score expected, given the employee, requirement and specification; empty: kept
    };
    // The employee statements receive requirement and specification, the score statements
    // employee, requirement and specification. Terms such as ":R IS NOT NULL" let a statement that
    // has no use for a value still take the same list. Each rule has a case with a source for the
    // score and one without: a job without a score gives 0, while a missing plan leaves the score
    // alone.
    const QList<Case> cases = {
        {"job rule takes the job's score", 1, "N",
         "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C, BI_DTPCA D WHERE C.COD_EMPR = 1 AND C.IND_ACTI = 'A' AND D.COD_EMPR = 1 AND "
         "D.COD_CARG = C.COD_CARG AND D.COD_REQU = :R AND D.COD_ESPE = :S",
         "SELECT D.PUN_REQU FROM NM_CONTR C, BI_DTPCA D WHERE C.COD_EMPR = 1 AND C.COD_EMPL = :E AND C.IND_ACTI = 'A' AND "
         "D.COD_EMPR = 1 AND D.COD_CARG = C.COD_CARG AND D.COD_REQU = :R AND D.COD_ESPE = :S"},
        {"job rule with a job that does not score it gives 0", 1, "N",
         "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND C.IND_ACTI = 'A' AND NOT EXISTS (SELECT 1 FROM BI_DTPCA D "
         "WHERE D.COD_EMPR = 1 AND D.COD_CARG = C.COD_CARG AND D.COD_REQU = :R AND D.COD_ESPE = :S)",
         "SELECT 0 WHERE :E IS NOT NULL AND :R IS NOT NULL AND :S IS NOT NULL"},
        {"plan rule takes the plan's score", 2, "S",
         "SELECT MIN(P.COD_EMPL) FROM AC_PLANT P, AC_REPLA R WHERE P.COD_EMPR = 2 AND R.COD_EMPR = 2 AND R.RMT_PLAN = P.RMT_PLAN "
         "AND R.COD_REQU = :R AND R.COD_ESPE = :S",
         "SELECT MIN(R.PUN_REQU) FROM AC_PLANT P, AC_REPLA R WHERE P.COD_EMPR = 2 AND P.COD_EMPL = :E AND R.COD_EMPR = 2 AND "
         "R.RMT_PLAN = P.RMT_PLAN AND R.COD_REQU = :R AND R.COD_ESPE = :S"},
        {"plan rule without plan keeps the score", 2, "S",
         "SELECT MIN(E.COD_EMPL) FROM BI_EMPLE E WHERE E.COD_EMPR = 2 AND :R IS NOT NULL AND :S IS NOT NULL AND NOT EXISTS "
         "(SELECT 1 FROM AC_PLANT P WHERE P.COD_EMPR = 2 AND P.COD_EMPL = E.COD_EMPL)",
         ""},
        {"other rule keeps the score", 1, "X",
         "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND C.IND_ACTI = 'A' AND :R IS NOT NULL AND :S IS NOT NULL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Switched before the course is chosen and the records are opened, so that the module
        // works for the company of this case.
        sessionContext().gSmEmpresaActual = c.company;
        const QVariantList course = profiledCourse(c.company);
        ASSERT_FALSE(course.isEmpty());
        const QVariant employee = scalar(c.employeeSql, {course[2], course[3]});
        // Without an employee that fits the case, the post below would test something else.
        ASSERT_FALSE(var::isNullOrEmpty(employee));
        // Kept so that the company's rule can be put back at the end of the case.
        const QString saved = scalar("SELECT VAL_PCAP FROM SL_PARSL WHERE COD_EMPR = :C", {c.company}).toString();
        execute("UPDATE SL_PARSL SET VAL_PCAP = :V WHERE COD_EMPR = :C", {c.rule, c.company});
        // An empty scoreSql means that the score must not change, so the 42 written further down
        // is expected back.
        const QVariant expected = c.scoreSql.isEmpty() ? QVariant(42) : scalar(c.scoreSql, {employee, course[2], course[3]});
        openCourses(QStringLiteral("AND 1=0"));
        SClientDataSet* q = dtm->QryBiZelcu();
        q->append();
        // The employee is given to the course record; the profile row below is posted without
        // setting one itself.
        q->fieldByName("COD_EMPL")->setValue(employee);
        SClientDataSet* p = dtm->QryBiDtpnf();
        // Posted rows now stay in the dataset and are not sent to the server, so the made-up
        // RMT_ZELC 999999 can be used. cancelUpdates discards them later.
        p->setAutoApply(false);
        p->append();
        p->fieldByName("RMT_ZELC")->setAsInteger(999999);
        p->fieldByName("COD_REQU")->setValue(course[2]);
        p->fieldByName("COD_ESPE")->setValue(course[3]);
        p->fieldByName("TIP_REGI")->setValue(course[4]);
        // A starting value that shows what the rule did: the job rule without a score has to
        // replace it by 0, and the two cases that keep the score have to leave 42.
        p->fieldByName("PUN_REQU")->setAsInteger(42);
        EXPECT_EQ(messageOf([&] { p->post(); }), QString());
        EXPECT_EQ(p->fieldByName("PUN_REQU")->asInteger(), int(expected.toDouble()));
        p->cancelUpdates();
        q->cancel();
        execute("UPDATE SL_PARSL SET VAL_PCAP = :V WHERE COD_EMPR = :C", {saved, c.company});
    }
    EXPECT_EQ(dialogs.problems(), "");
}

TEST_F(DtmTest, DisplayColumnsAreReadOnceWhileTheCourseRecordsStayOpen)
{
    openCourses(QStringLiteral("AND RMT_ZELC <= 60"));
    SClientDataSet* q = dtm->QryBiZelcu();
    // More than ten records, so that reading once per value and reading once per row give clearly
    // different counts.
    ASSERT_GT(q->recordCount(), 10);
    const QStringList calc = {"DtfNomEmpl", "DtfApeEmpl", "DtfCodInte", "DtfModalidad", "DtfPaisCurso", "DtfDptoCurso",
                              "DtfMpioCurso", "DtfLocaCurso", "DtfNmbVerficador", "DtfCant"};
    // Reads every listed column of every row by index, as a grid does, without moving the current
    // record; moving would reopen the profile rows and add to the counter.
    auto readAll = [&] {
        QList<QStringList> shown;
        for (int r = 0; r < q->recordCount(); ++r) {
            QStringList row;
            for (const QString& name : calc)
                row << q->valueAt(r, q->fieldByName(name)->index()).toString();
            shown << row;
        }
        return shown;
    };
    counter().reset();
    const QList<QStringList> first = readAll();
    // Bounded from both sides below: more than 0 shows that the names do come from the server, and
    // the upper limit shows sharing. With 60 records the ten columns give 600 values for fewer
    // than 120 requests.
    const long long firstCalls = counter().total();
    EXPECT_GT(firstCalls, 0);
    // Each distinct value costs at most one request; no row is read twice.
    EXPECT_LT(firstCalls, q->recordCount() * 2);

    counter().reset();
    EXPECT_EQ(readAll(), first);
    // The body is empty on purpose, as just the movement over the records is being measured.
    for (q->first(); !q->eof(); q->next())
        ;
    const long long scrolled = counter().total();
    // Scrolling only reopens the profile rows.
    EXPECT_EQ(counter().calls(), 0);
    // Together with the zero calls above, this says that reads make up the whole traffic of
    // scrolling.
    EXPECT_EQ(scrolled, counter().reads());
    // Reading once more after the scrolling shows that moving over the records did not drop the
    // remembered values.
    counter().reset();
    EXPECT_EQ(readAll(), first);
    EXPECT_EQ(counter().total(), 0);

    // A refresh drops every entry: all is asked again, with the same answers.
    q->refresh();
    counter().reset();
    EXPECT_EQ(readAll(), first);
    EXPECT_GT(counter().total(), 0);

    // Posting a course record changes none of the rows the names come from: nothing is
    // asked again for them.
    q->first();
    q->edit();
    q->fieldByName("OBS_ERVA")->setAsString("Revisado");
    q->post();
    // Reset after the post, so that the traffic of saving the record itself is left out of the
    // count.
    counter().reset();
    EXPECT_EQ(readAll(), first);
    EXPECT_EQ(counter().total(), 0);

    // The values agree with the server's data for one row.
    q->first();
    const QList<QVariantList> employee = rows("SELECT NOM_EMPL, APE_EMPL, COD_INTE FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = :E",
                                              {q->fieldByName("COD_EMPL")->value()});
    // Fatal, because the row is indexed below.
    ASSERT_EQ(employee.size(), 1);
    EXPECT_EQ(q->fieldByName("DtfNomEmpl")->asString(), employee[0][0].toString());
    EXPECT_EQ(q->fieldByName("DtfApeEmpl")->asString(), employee[0][1].toString());
    EXPECT_EQ(q->fieldByName("DtfModalidad")->asString(),
              scalar("SELECT NOM_MODI FROM BI_MODAC WHERE COD_EMPR = 1 AND COD_MODI = :M", {q->fieldByName("MOD_ACAD")->value()}).toString());
}

// An employee unknown when the records were opened is asked for again: once registered,
// the new course record takes them and shows their names.
TEST_F(DtmTest, EmployeeRegisteredAfterTheRecordsOpenedIsTaken)
{
    const double newcomer = 987654321;
    openCourses(QStringLiteral("AND RMT_ZELC <= 10"));
    SClientDataSet* q = dtm->QryBiZelcu();
    ASSERT_FALSE(q->isEmpty());
    // Reads a name before the newcomer exists, so that lookups have already taken place when the
    // employee is added.
    EXPECT_FALSE(q->fieldByName("DtfNomEmpl")->asString().isEmpty());
    q->append();
    // The first lookup finds nobody. The module must not go on using this answer after the
    // employee has been added.
    EXPECT_EQ(messageOf([&] { q->fieldByName("COD_EMPL")->setAsFloat(newcomer); }), "Empleado No Existe en la Base de Datos");
    q->cancel();

    // Registered by the personnel program meanwhile (clients of this program never write employees).
    execute("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, COD_INTE) VALUES (1, :E, 'RECIENTE', 'ANA', 'INT-77')",
            {newcomer});
    q->append();
    // The same write as before, now accepted without reopening the course records; a remembered
    // failure would refuse it again.
    EXPECT_EQ(messageOf([&] { q->fieldByName("COD_EMPL")->setAsFloat(newcomer); }), QString());
    EXPECT_EQ(q->fieldByName("DtfNomEmpl")->asString(), "ANA");
    EXPECT_EQ(q->fieldByName("DtfApeEmpl")->asString(), "RECIENTE");
    EXPECT_EQ(q->fieldByName("DtfCodInte")->asString(), "INT-77");
    q->cancel();
    // Removed again, so that the other tests find the demo employees unchanged.
    execute("DELETE FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = :E", {newcomer});
}

// A file added through the module's attachment datasets while the records stay open shows
// in the count of its record at once: under a header that had files, and under a header
// created for a record that had none; the other records' counts are not asked again.
TEST_F(DtmTest, AttachmentCountFollowsFilesAddedWhileTheRecordsAreOpen)
{
    const QVariantList header = rows("SELECT MIN(RAD_CONT) FROM GN_RADJU WHERE COD_EMPR = 1").value(0);
    ASSERT_FALSE(header.isEmpty());
    const QString withFiles = QStringLiteral("3c9a1e44-5b2d-4f6a-8c7e-9d0f1a2b3c4d");
    const QString withoutHeader = QStringLiteral("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d");
    // Record 2 and the existing header get the same identifier, while record 3 gets one that no
    // header has. The counts therefore start at the header's number of files for record 2 and at 0
    // for record 3.
    execute("UPDATE GN_RADJU SET ADJ_GUID = :G WHERE COD_EMPR = 1 AND RAD_CONT = :R", {withFiles, header[0]});
    execute("UPDATE BI_ZELCU SET ADJ_GUID = :G WHERE COD_EMPR = 1 AND RMT_ZELC = 2", {withFiles});
    execute("UPDATE BI_ZELCU SET ADJ_GUID = :G WHERE COD_EMPR = 1 AND RMT_ZELC = 3", {withoutHeader});
    // Counted before anything is added, as the base for the files + 1 expected later.
    const int files = scalar("SELECT COUNT(*) FROM GN_ADJUN WHERE COD_EMPR = 1 AND RAD_CONT = :R", {header[0]}).toInt();

    openCourses(QStringLiteral("AND RMT_ZELC IN (2, 3)"));
    SClientDataSet* q = dtm->QryBiZelcu();
    ASSERT_EQ(q->recordCount(), 2);
    // Read as the grid reads a row, without moving to it.
    auto countOf = [&](int rmt) {
        const int iRmt = q->fieldByName("RMT_ZELC")->index();
        const int iCant = q->fieldByName("DtfCant")->index();
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->valueAt(r, iRmt).toInt() == rmt)
                return q->valueAt(r, iCant).toInt();
        // The -1 returned after this failure cannot equal a real count, so the caller's comparison
        // fails too.
        ADD_FAILURE() << "no record " << rmt;
        return -1;
    };
    EXPECT_EQ(countOf(2), files);
    EXPECT_EQ(countOf(3), 0);

    // The attachment button acts on the record being edited; the user leaves it unchanged.
    auto addFile = [&](int rmt, const QVariant& radCont, const QString& name) {
        // The later checks rely on this move: the record stays current after addFile, and DtfCant
        // is then read from it.
        ASSERT_TRUE(q->locate("RMT_ZELC", rmt));
        q->edit();
        SClientDataSet* a = dtm->QryGnAdjun();
        // Closed so that the parameters of this header apply when the dataset is opened again.
        a->close();
        a->params().paramByName("COD_EMPR").setAsSmallInt(1);
        a->params().paramByName("RAD_CONT").setValue(radCont);
        a->open();
        a->append();
        a->fieldByName("COD_EMPR")->setAsInteger(1);
        a->fieldByName("RAD_CONT")->setValue(radCont);
        a->fieldByName("ADJ_CONT")->setAsInteger(0);
        a->fieldByName("ADJ_NOMB")->setAsString(name);
        a->fieldByName("ADJ_TIPO")->setAsString("A");
        a->post();
        // No pending change means that post has already sent the row to the server.
        EXPECT_EQ(a->changeCount(), 0) << "applied";
        // Ends the edit without changing the course record. The new count must show all the same.
        q->cancel();
    };
    addFile(2, header[0], "certificado.pdf");
    EXPECT_EQ(q->fieldByName("DtfCant")->asInteger(), files + 1);

    // Record 3 has no header yet, so one is created first. RAD_CONT goes in as 0, and the number
    // assigned on saving is read back after post.
    SClientDataSet* h = dtm->QryGnRadju();
    h->close();
    h->params().paramByName("COD_EMPR").setAsSmallInt(1);
    h->params().paramByName("PRO_CODI").setAsString("KBiZelcu");
    h->params().paramByName("RAD_LLAV").setAsString("3_1");
    h->params().paramByName("PST_RAD_TABL").setAsString("BI_ZELCU");
    h->open();
    h->append();
    h->fieldByName("COD_EMPR")->setAsInteger(1);
    h->fieldByName("RAD_CONT")->setAsInteger(0);
    h->fieldByName("PRO_CODI")->setAsString("KBiZelcu");
    h->fieldByName("RAD_TABL")->setAsString("BI_ZELCU");
    h->fieldByName("RAD_LLAV")->setAsString("3_1");
    // This identifier ties the header to record 3. The key "3_1" does not have the company, record
    // and employee form under which records without an identifier are counted.
    h->fieldByName("ADJ_GUID")->setAsString(withoutHeader);
    h->post();
    ASSERT_EQ(h->changeCount(), 0);
    const QVariant newHeader = h->fieldByName("RAD_CONT")->value();
    // A number still at 0 would mean that none was assigned, and the file below would be added
    // under no header.
    ASSERT_GT(var::toInt(newHeader), 0);
    addFile(3, newHeader, "diploma.pdf");
    EXPECT_EQ(q->fieldByName("DtfCant")->asInteger(), 1);
    // The other record's count stays as it was read.
    counter().reset();
    // The current record is now 3, so record 2 is read by index. Its count has to include the file
    // added earlier and cost no request.
    EXPECT_EQ(countOf(2), files + 1);
    EXPECT_EQ(counter().total(), 0);

    // Removes the one file added to the old header and whatever lies under the new one, and after
    // that the new header itself. The identifiers set at the start are cleared last.
    execute("DELETE FROM GN_ADJUN WHERE COD_EMPR = 1 AND ((RAD_CONT = :R AND ADJ_NOMB = 'certificado.pdf') OR RAD_CONT = :N)",
            {header[0], newHeader});
    execute("DELETE FROM GN_RADJU WHERE COD_EMPR = 1 AND RAD_CONT = :N", {newHeader});
    execute("UPDATE GN_RADJU SET ADJ_GUID = NULL WHERE COD_EMPR = 1 AND RAD_CONT = :R", {header[0]});
    execute("UPDATE BI_ZELCU SET ADJ_GUID = NULL WHERE COD_EMPR = 1 AND RMT_ZELC IN (2, 3)");
}

TEST_F(DtmTest, DisplayColumnsOfVerifiedRecordsWithAttachments)
{
    // One record's identifier gets an attachment header with one file; another's has none.
    const QVariantList header = rows("SELECT MIN(RAD_CONT) FROM GN_RADJU WHERE COD_EMPR = 1").value(0);
    ASSERT_FALSE(header.isEmpty());
    const QString withFiles = QStringLiteral("0b6f7c52-8a61-4f0e-9d0e-3f1c2a7b5e11");
    const QString withoutHeader = QStringLiteral("7d2e4f90-1c3b-4a5d-8e6f-0a1b2c3d4e5f");
    // The same identifier on the header and on record 2 joins them; the one given to record 3
    // belongs to no header.
    execute("UPDATE GN_RADJU SET ADJ_GUID = :G WHERE COD_EMPR = 1 AND RAD_CONT = :R", {withFiles, header[0]});
    execute("UPDATE BI_ZELCU SET ADJ_GUID = :G WHERE COD_EMPR = 1 AND RMT_ZELC = 2", {withFiles});
    execute("UPDATE BI_ZELCU SET ADJ_GUID = :G WHERE COD_EMPR = 1 AND RMT_ZELC = 3", {withoutHeader});
    const int files = scalar("SELECT COUNT(*) FROM GN_ADJUN WHERE COD_EMPR = 1 AND RAD_CONT = :R", {header[0]}).toInt();
    // With no files the count of record 2 would be 0, the same as that of a record without a
    // header, and would prove nothing.
    ASSERT_GT(files, 0);

    openCourses(QStringLiteral("AND (COD_EVER IS NOT NULL OR RMT_ZELC IN (2, 3))"));
    SClientDataSet* q = dtm->QryBiZelcu();
    ASSERT_FALSE(q->isEmpty());
    // Records without a verifier, or with one not found, skip the name comparison. This flag makes
    // the test fail if it was skipped for all of them.
    bool sawVerifier = false;
    for (q->first(); !q->eof(); q->next()) {
        const int rmt = q->fieldByName("RMT_ZELC")->asInteger();
        // Records without an identifier are counted under their key, as the button stores them.
        const QString key = QStringLiteral("1_%1_%2").arg(rmt).arg(qint64(q->fieldByName("COD_EMPL")->asFloat()));
        const int byKey = scalar("SELECT COUNT(*) FROM GN_ADJUN A, GN_RADJU R WHERE R.COD_EMPR = 1 AND R.RAD_LLAV = :K "
                                 "AND A.COD_EMPR = R.COD_EMPR AND A.RAD_CONT = R.RAD_CONT",
                                 {key})
                              .toInt();
        // Record 2 is counted through its identifier and record 3 gives 0, as no header has its
        // identifier. The others are counted under the key built above.
        EXPECT_EQ(q->fieldByName("DtfCant")->asInteger(), rmt == 2 ? files : rmt == 3 ? 0 : byKey) << rmt;
        // Without a verifier the name has to be empty, and there is nobody to look up.
        if (q->fieldByName("COD_EVER")->isNull()) {
            EXPECT_EQ(q->fieldByName("DtfNmbVerficador")->asString(), QString()) << rmt;
            continue;
        }
        // The verifier is looked up in the company given by EMP_ORVE, which need not be the
        // company of the course record.
        const QList<QVariantList> v = rows("SELECT APE_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = :C AND COD_EMPL = :E",
                                           {q->fieldByName("EMP_ORVE")->value(), q->fieldByName("COD_EVER")->value()});
        if (v.isEmpty())
            continue;
        // Surname first, then one space and the first name, both trimmed, so padding in the stored
        // names does not show.
        EXPECT_EQ(q->fieldByName("DtfNmbVerficador")->asString(), v[0][0].toString().trimmed() + " " + v[0][1].toString().trimmed());
        sawVerifier = true;
    }
    EXPECT_TRUE(sawVerifier);
    execute("UPDATE GN_RADJU SET ADJ_GUID = NULL WHERE COD_EMPR = 1 AND RAD_CONT = :R", {header[0]});
    execute("UPDATE BI_ZELCU SET ADJ_GUID = NULL WHERE COD_EMPR = 1 AND RMT_ZELC IN (2, 3)");
}

TEST_F(DtmTest, DivisionNamesComeFromTheServer)
{
    openCourses(QStringLiteral("AND 1=0"));
    SClientDataSet* q = dtm->QryBiZelcu();
    // Takes the first place with both a department and a municipality above 0, so three of the
    // four levels have a code to look up.
    const QList<QVariantList> place = rows("SELECT COD_PAIS, COD_DPTO, COD_MPIO, NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = 1 AND "
                                           "COD_DPTO > 0 AND COD_MPIO > 0 ORDER BY COD_DPTO, COD_MPIO");
    ASSERT_FALSE(place.isEmpty());
    // The names are written into fields of the current record, which needs a row open for writing.
    q->append();
    // Codes and fields pair up by position. The fourth code is null, so its field DtfLocaCurso has
    // to stay empty while the other three are filled.
    dtm->LocalQuerys({place[0][0], place[0][1], place[0][2], var::null()}, q,
                     {"DtfPaisCurso", "DtfDptoCurso", "DtfMpioCurso", "DtfLocaCurso"});
    EXPECT_FALSE(q->fieldByName("DtfPaisCurso")->asString().isEmpty());
    EXPECT_FALSE(q->fieldByName("DtfDptoCurso")->asString().isEmpty());
    EXPECT_EQ(q->fieldByName("DtfMpioCurso")->asString(), place[0][3].toString());
    EXPECT_EQ(q->fieldByName("DtfLocaCurso")->asString(), QString());
    q->cancel();
}

TEST_F(DtmTest, CompanyOfAnEmployeeAndCountryOfTheCompany)
{
    const double local = employeeWithContract();
    EXPECT_EQ(dtm->EmpresaOrigen(local), 1);
    // Employees with an active contract in another company and none in company 1, so that the
    // answer cannot be the session's own company.
    const QList<QVariantList> moved = rows("SELECT C.COD_EMPL, C.COD_EMPR FROM NM_CONTR C WHERE C.COD_EMPR <> 1 AND C.IND_ACTI = 'A' AND NOT EXISTS "
                                           "(SELECT 1 FROM NM_CONTR D WHERE D.COD_EMPR = 1 AND D.COD_EMPL = C.COD_EMPL AND D.IND_ACTI = 'A') "
                                           "ORDER BY C.COD_EMPL");
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(dtm->EmpresaOrigen(moved[0][0].toDouble()), moved[0][1].toInt());
    // An employee without an active contract anywhere gives 0 and no exception.
    EXPECT_EQ(dtm->EmpresaOrigen(-1), 0);
    EXPECT_EQ(dtm->ConsultarPaiEmpr(), scalar("SELECT PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1").toInt());
}

TEST_F(DtmTest, ReportValuesAndTexts)
{
    // Each known unit code with its text. A code outside the list, such as X, gives an empty text
    // and is not printed as it stands.
    const QList<std::pair<QString, QString>> units = {{"H", "Horas"}, {"D", "Días"}, {"S", "Semestres"}, {"A", "Años"},
                                                      {"N", "Niveles"}, {"M", "Meses"}, {"T", "Trimestres"}, {"X", ""}, {"", ""}};
    for (const auto& [code, text] : units)
        EXPECT_EQ(TDtmBiZelcu::unidadTiempoTexto(code), text) << code.toStdString();
    const QList<std::pair<QString, QString>> yesNo = {{"S", "Si"}, {"N", "No"}, {"X", ""}, {"", ""}};
    for (const auto& [code, text] : yesNo)
        EXPECT_EQ(TDtmBiZelcu::siNoTexto(code), text) << code.toStdString();

    openCourses(QStringLiteral("AND RMT_ZELC = 1"));
    SClientDataSet* q = dtm->QryBiZelcu();
    ASSERT_EQ(q->recordCount(), 1);
    dtm->gStNomProg = "Estudios No Formales";
    EXPECT_EQ(dtm->reportValue("gStCodUsua").toString(), "TARVEL");
    EXPECT_EQ(dtm->reportValue("gStNomProg").toString(), "Estudios No Formales");
    // The employee number is converted to qint64 before it is formatted: as a double, 987654321
    // would come out as 9.87654e+08.
    EXPECT_EQ(dtm->reportValue("gStRLEmpleado").toString(),
              QStringLiteral("Identificación:  %1 Nombres:  %2 Apellidos:  %3 Cod. Interno:  %4")
                  .arg(qint64(q->fieldByName("COD_EMPL")->asFloat()))
                  .arg(q->fieldByName("DtfNomEmpl")->asString(), q->fieldByName("DtfApeEmpl")->asString(),
                       q->fieldByName("DtfCodInte")->asString()));
    // No header is kept under this record's key: nothing to count.
    EXPECT_EQ(dtm->reportValue("gStCantAdjun").toInt(), 0);
    // The header's key and table name are read along with its number, so that both can be put back
    // at the end.
    const QVariantList header = rows("SELECT RAD_CONT, RAD_LLAV, RAD_TABL FROM GN_RADJU WHERE COD_EMPR = 1 ORDER BY RAD_CONT").value(0);
    ASSERT_FALSE(header.isEmpty());
    // The header is found by the key the attachment button writes: company, record number
    // and employee joined with "_".
    const QString key = QStringLiteral("1_1_%1").arg(qint64(q->fieldByName("COD_EMPL")->asFloat()));
    // The key without the employee, "1_1", is the beginning of the full key and must not be enough
    // to find the header.
    execute("UPDATE GN_RADJU SET RAD_LLAV = '1_1', RAD_TABL = 'Bi_Zelcu' WHERE COD_EMPR = 1 AND RAD_CONT = :R", {header[0]});
    EXPECT_EQ(dtm->reportValue("gStCantAdjun").toInt(), 0);
    execute("UPDATE GN_RADJU SET RAD_LLAV = :K, RAD_TABL = 'Bi_Zelcu' WHERE COD_EMPR = 1 AND RAD_CONT = :R", {key, header[0]});
    EXPECT_EQ(dtm->reportValue("gStCantAdjun").toInt(),
              scalar("SELECT COUNT(*) FROM GN_ADJUN WHERE COD_EMPR = 1 AND RAD_CONT = :R", {header[0]}).toInt());
    // Makes sure that the equality above did not just compare 0 with 0.
    EXPECT_GT(dtm->reportValue("gStCantAdjun").toInt(), 0);
    execute("UPDATE GN_RADJU SET RAD_LLAV = :K, RAD_TABL = :T WHERE COD_EMPR = 1 AND RAD_CONT = :R", {header[1], header[2], header[0]});
    // A name that the module does not know gives an invalid QVariant and not an empty text or 0.
    EXPECT_FALSE(dtm->reportValue("otro").isValid());
}

TEST_F(DtmTest, ProfileProposalErrorsAreWrapped)
{
    const QVariantList course = profiledCourse();
    ASSERT_FALSE(course.isEmpty());
    openCourses(QStringLiteral("AND 1=0"));
    // The specification is switched off after the course was chosen for having an active one. The
    // course itself still posts, and the profile row proposed afterwards is the one refused.
    execute("UPDATE AC_ESPEC SET TIP_ESTA = 'I' WHERE COD_EMPR = 1 AND COD_REQU = :R AND COD_ESPE = :S AND TIP_APLI = 'AC'",
            {course[2], course[3]});
    const QString message = messageOf([&] { insertCourse(employeeWithContract(), course[0].toString(), course[1].toString()); });
    // The specification is made active again before the checks, whatever the insert gave.
    execute("UPDATE AC_ESPEC SET TIP_ESTA = 'A' WHERE COD_EMPR = 1 AND COD_REQU = :R AND COD_ESPE = :S AND TIP_APLI = 'AC'",
            {course[2], course[3]});
    // The module puts its own words in front and keeps the text of the inner refusal behind
    // "Error:".
    EXPECT_EQ(message, "Problemas al insertar el perfil. Error: El tipo de especificación NO esta áctivo  !!!");
    // The course record itself was applied before the proposal.
    EXPECT_EQ(dtm->QryBiZelcu()->state(), TDataSetState::Browse);
    EXPECT_GT(dtm->QryBiZelcu()->fieldByName("RMT_ZELC")->asInteger(), 0);
    // The refused profile row is still pending in its dataset and is dropped here, before the
    // module is destroyed.
    dtm->QryBiDtpnf()->cancel();
}

TEST_F(DtmTest, RequirementListsFollowTheProfileRow)
{
    // Looks for a profile row whose requirement belongs to a register type with the same TIP_APLI,
    // because the chain below needs a match at both steps.
    const QVariantList profile = rows("SELECT P.RMT_ZELC, P.COD_REQU, P.TIP_REGI FROM BI_DTPNF P, AC_TIPRG T, AC_REQUI R WHERE "
                                      "P.COD_EMPR = 1 AND T.COD_EMPR = 1 AND T.COD_REGI = P.TIP_REGI AND R.COD_EMPR = 1 AND "
                                      "R.COD_REQU = P.COD_REQU AND R.TIP_REGI = T.COD_REGI AND R.TIP_APLI = T.TIP_APLI ORDER BY P.RMT_ZELC")
                                     .value(0);
    ASSERT_FALSE(profile.isEmpty());
    openCourses(QStringLiteral("AND RMT_ZELC = %1").arg(profile[0].toInt()));
    SClientDataSet* p = dtm->QryBiDtpnf();
    // The requirements are opened for the current profile row, so it has to be the one found above
    // before the register types move.
    ASSERT_TRUE(p->locate("COD_REQU", profile[1]));

    // Moving the register types reopens the requirements of the profile row's requirement,
    // which reopen the specifications of that requirement.
    SClientDataSet* tiprg = dtm->QryAcTiprg();
    dtm->consultar(tiprg, {1});
    // This move starts the chain; the test itself opens neither the requirements nor the
    // specifications.
    ASSERT_TRUE(tiprg->locate("COD_REGI", profile[2]));
    SClientDataSet* requi = dtm->QryAcRequi();
    ASSERT_TRUE(requi->active());
    // Parameters are read by position: 2 holds the register type and 3 the requirement of the
    // profile row.
    EXPECT_EQ(requi->params()[2].value().toString(), profile[2].toString());
    EXPECT_EQ(requi->params()[3].value().toInt(), profile[1].toInt());
    ASSERT_FALSE(requi->isEmpty());
    SClientDataSet* perfiles = dtm->QryPerfiles();
    ASSERT_TRUE(perfiles->active());
    // The specifications follow the current requirement, which shows that the second step of the
    // chain ran as well.
    EXPECT_EQ(perfiles->params()[1].value().toInt(), requi->fieldByName("cod_requ")->asInteger());
    ASSERT_FALSE(perfiles->isEmpty());

    // Choosing a specification takes its required score.
    perfiles->last();
    // Keeps the change local, so that together with the cancel below the demo profile row stays as
    // it is.
    p->setAutoApply(false);
    p->edit();
    p->fieldByName("COD_ESPE")->setValue(perfiles->fieldByName("cod_espe")->value());
    // Assigning COD_ESPE is what copies the score, before a post takes place.
    EXPECT_EQ(p->fieldByName("PUN_REQU")->asFloat(), perfiles->fieldByName("pun_requi")->asFloat());
    EXPECT_EQ(p->fieldByName("ACT_ESTA")->asString(), "M");
    p->cancel();
}

TEST_F(DtmTest, UnknownEmployeeOfACourseRecordIsReported)
{
    openCourses(QStringLiteral("AND 1=0"));
    SClientDataSet* q = dtm->QryBiZelcu();
    q->append();
    EXPECT_EQ(messageOf([&] { q->fieldByName("COD_EMPL")->setAsFloat(-5); }), "Empleado No Existe en la Base de Datos");
    // Ends the refused record, so that the employee with a contract is tried on a new one.
    q->cancel();
    q->append();
    EXPECT_EQ(messageOf([&] { q->fieldByName("COD_EMPL")->setAsFloat(employeeWithContract()); }), QString());
    // An accepted employee brings the name at once, while the record is still being inserted.
    EXPECT_FALSE(q->fieldByName("DtfNomEmpl")->asString().isEmpty());
    q->cancel();
}
