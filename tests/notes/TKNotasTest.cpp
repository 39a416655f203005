// The notes button: the glyph of the scope, the hooks it chains on the watched dataset, the
// field value text and a click without a dataset.
#include "NotesFixture.h"

#include "data/SClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include "notes/NotesFieldText.h"
#include "notes/TFrmNotas.h"
#include "notes/TKNotas.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBNavigator.h"

#include <QTest>

namespace {

// A local dataset of employees; a null COD_EMPL stands for a record without a value.
void fillEmployees(TClientDataSet& ds, const QList<QVariant>& employees)
{
    // Only COD_EMPL is filled, so NOM_EMPL stays unset in the records. The dataset is used after a
    // run of appends, so tests call first() before they rely on the current record.
    FieldDefs defs;
    defs << FieldDef{QStringLiteral("COD_EMPL"), FieldType::Float} << FieldDef{QStringLiteral("NOM_EMPL"), FieldType::String, 20};
    ds.fieldDefs() = defs;
    ds.createDataSet();
    for (const QVariant& e : employees) {
        ds.append();
        ds.fieldByName(QStringLiteral("COD_EMPL"))->setValue(e);
        ds.post();
    }
}

} // namespace

// Gives a test one button bound to the inherited connection, the user TARVEL and a form name from
// freshForm(). No field or dataset is set here, so a test that sets neither works on notes of the
// form itself.
class TKNotasTest : public NotesFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes before the button is handed the connection inherited from it.
        NotesFixture::SetUp();
        form = freshForm();
        button.setServidor(connection.get());
        button.setUsuario(QStringLiteral("TARVEL"));
        button.setForma(form);
        button.setTituloForma(QStringLiteral("Cursos"));
    }
    // Kept so that a test can store a note under the same form name the button looks up.
    QString form;
    TKNotas button;
};

// The employees are 1001, null and 1002, and only 1001 has a note. The glyph should read NOTASB
// where a note exists and NOTAS where none does.
TEST_F(TKNotasTest, HooksFollowTheRecordAndRunTheOldHandlersFirst)
{
    // The value is stored as the text "1001", which has to equal the text the button makes of the
    // number 1001.0.
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), QStringLiteral("1001")});
    TClientDataSet host;
    fillEmployees(host, {1001.0, var::null(), 1002.0});
    QStringList order;
    // Both handlers are assigned before setDataSet(), so the button finds them there and has to
    // chain them. The scroll handler notes the glyph as it is at that moment, which tells whether
    // the button has already updated it.
    host.AfterScroll = [&](TDataSet*) { order << QStringLiteral("scroll:") + button.glyphName(); };
    host.AfterPost = [&](TDataSet*) { order << QStringLiteral("post"); };
    button.setCampo(QStringLiteral("COD_EMPL"));
    button.setDataSet(&host);

    struct Step {
        std::function<void()> move;
        const char* glyph;
    };
    // The steps build on each other and cannot be reordered. The null record is visited twice:
    // coming from 1001 it shows NOTASB, coming back from 1002 it shows NOTAS, so the glyph is kept
    // there and not worked out anew. The last step then turns that null into 1001.
    const Step steps[] = {
        {[&] { host.first(); }, "NOTASB"},
        {[&] { host.next(); }, "NOTASB"}, // a null value leaves the glyph as it was
        {[&] { host.next(); }, "NOTAS"},
        {[&] { host.prior(); }, "NOTAS"},
        {[&] {
             // The cursor does not move in this step, so the new glyph depends on the hook on
             // AfterPost.
             host.edit();
             host.fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(1001);
             host.post();
         },
         "NOTASB"},
    };
    for (const Step& s : steps) {
        s.move();
        EXPECT_EQ(button.glyphName(), QLatin1String(s.glyph)) << order.join(QLatin1Char(' ')).toStdString();
    }
    // The first move ended with NOTASB, yet the old handler noted NOTAS: it ran before the button
    // changed the glyph.
    EXPECT_EQ(order.first(), QStringLiteral("scroll:NOTAS")) << "the old handler runs before the button's";
    EXPECT_TRUE(order.contains(QStringLiteral("post")));

    // Pointing the button elsewhere gives the dataset its handlers back.
    TClientDataSet other;
    button.setDataSet(&other);
    // Emptied so that the one entry expected below can only come from the handler given back. It
    // reads NOTASB, the glyph left by the last step.
    order.clear();
    host.first();
    EXPECT_EQ(order, QStringList{QStringLiteral("scroll:NOTASB")});
}

// With no field and no dataset the click works on the form's own notes, and the caption is the
// title alone.
TEST_F(TKNotasTest, ClickOpensTheFormScopeAndSetsTheGlyph)
{
    int shown = 0;
    QString caption;
    // The driver acts in place of the user while the modal window is open, and its return value
    // becomes the result of the dialog. The scope has to be alive when the button is clicked.
    ModalRunner::DriverScope driver([&](QDialog* d) {
        ++shown;
        auto* w = static_cast<TFrmNotas*>(d);
        caption = w->windowTitle();
        w->qryGnNotas()->insert();
        w->qryGnNotas()->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Desde el botón"));
        w->qryGnNotas()->post();
        return int(QDialog::Accepted);
    });
    // The form name is fresh, so there is no note yet and the later changes can only come from the
    // one inserted by the driver.
    EXPECT_FALSE(button.existenNotas());
    EXPECT_EQ(button.glyphName(), QStringLiteral("NOTAS"));
    button.click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, QStringLiteral("Cursos"));
    EXPECT_EQ(button.glyphName(), QStringLiteral("NOTASB"));
    EXPECT_TRUE(button.existenNotas());
}

// The caption joins the title, the field's display label and its value text with hyphens:
// "Cursos", "Empleado" and "1001" give "Cursos-Empleado-1001". The field name COD_EMPL does not
// appear in it.
TEST_F(TKNotasTest, ClickOnARecordUsesTheFieldLabelAndValue)
{
    TClientDataSet host;
    fillEmployees(host, {1001.0});
    host.fieldByName(QStringLiteral("COD_EMPL"))->setDisplayLabel(QStringLiteral("Empleado"));
    button.setCampo(QStringLiteral("COD_EMPL"));
    button.setDataSet(&host);
    host.first();
    QString caption, stored;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        auto* w = static_cast<TFrmNotas*>(d);
        caption = w->windowTitle();
        w->qryGnNotas()->insert();
        // Read straight after insert(), before anything is typed, so the window itself must have
        // filled in the record's value.
        stored = w->qryGnNotas()->fieldByName(QStringLiteral("CON_CAMP"))->asString();
        w->qryGnNotas()->post();
        return int(QDialog::Accepted);
    });
    button.openNotes();
    EXPECT_EQ(caption, QStringLiteral("Cursos-Empleado-1001"));
    EXPECT_EQ(stored, QStringLiteral("1001"));
    // The glyph follows the current record, while existenNotas() looks at the form's own notes, so
    // the two can differ.
    EXPECT_EQ(button.glyphName(), QStringLiteral("NOTASB"));
    EXPECT_FALSE(button.existenNotas()) << "a record's note is no form-level note";
}

TEST_F(TKNotasTest, FieldWithoutDataSetIsRefusedBeforeAnyWindow)
{
    int shown = 0;
    // A window opened by mistake would be counted and closed at once instead of waiting for a
    // user.
    ModalRunner::DriverScope driver([&](QDialog*) {
        ++shown;
        return int(QDialog::Rejected);
    });
    button.setCampo(QStringLiteral("COD_EMPL"));
    try {
        button.openNotes();
        // Without this the test would pass when nothing is thrown, because the window count would
        // still be zero.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("La propiedad DataSet no ha sido asiganda."));
    }
    EXPECT_EQ(shown, 0);
}

// A note written on a record whose field has no value text (a new record's COD_EMPL, or a
// field type that gives no text, as a Boolean) is found again there: listed when the
// window opens once more, and it lights the button.
TEST_F(TKNotasTest, NoteWrittenWithoutAValueTextIsFoundAgain)
{
    const struct {
        const char* name;
        FieldType type;
        QVariant value;
        bool lightsOnScroll; // a null value leaves the glyph to the click
    } cases[] = {
        {"new record without employee", FieldType::Float, var::null(), false},
        {"boolean field", FieldType::Boolean, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form name for each case keeps the note of the first case from being found in the
        // second.
        button.setForma(freshForm());
        TClientDataSet host;
        host.fieldDefs() = FieldDefs{{QStringLiteral("CAMPO"), c.type}};
        host.createDataSet();
        host.append();
        host.fieldByName(QStringLiteral("CAMPO"))->setValue(c.value);
        host.post();
        host.append();
        // The second record gives no value text either, be it false or null.
        host.fieldByName(QStringLiteral("CAMPO"))->setValue(c.type == FieldType::Boolean ? QVariant(false) : var::null());
        host.post();
        button.setCampo(QStringLiteral("CAMPO"));
        button.setDataSet(&host);
        host.first();
        // An ASSERT, since a lit glyph after the click proves nothing unless it starts unlit. In
        // the second pass it also shows that the glyph lit by the first pass has gone out.
        ASSERT_EQ(button.glyphName(), QStringLiteral("NOTAS"));

        // Written through the window: insert, the topic typed, post.
        ModalRunner::DriverScope write([&](QDialog* d) {
            auto* w = static_cast<TFrmNotas*>(d);
            // Mouse and keys go through the window's own controls, unlike the tests above, which
            // call the dataset directly.
            QTest::mouseClick(w->navigator()->button(TNavigateBtn::nbInsert), Qt::LeftButton);
            auto* topic = w->findChild<TDBEdit*>(QStringLiteral("EdtTema"));
            topic->setFocus();
            // Whatever the topic already holds is selected, so the typed text replaces it.
            topic->selectAll();
            QTest::keyClicks(topic, QStringLiteral("Sin valor"));
            QTest::mouseClick(w->navigator()->button(TNavigateBtn::nbPost), Qt::LeftButton);
            // A count of zero means the post left no change pending in the client dataset.
            EXPECT_EQ(w->qryGnNotas()->changeCount(), 0) << "the note was not stored";
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(button.glyphName(), QStringLiteral("NOTASB"));

        // Opened again on the same record, the window lists it.
        QStringList listed;
        {
            // This driver takes the place of the writing one until the block ends. Otherwise the
            // second click would write another note.
            ModalRunner::DriverScope read([&](QDialog* d) {
                auto* w = static_cast<TFrmNotas*>(d);
                for (w->qryGnNotas()->first(); !w->qryGnNotas()->eof(); w->qryGnNotas()->next())
                    listed << w->qryGnNotas()->fieldByName(QStringLiteral("TEM_NOTA"))->asString().trimmed();
                return int(QDialog::Rejected);
            });
            QTest::mouseClick(&button, Qt::LeftButton);
        }
        EXPECT_EQ(listed, QStringList{QStringLiteral("Sin valor")});
        // The window was closed with Rejected this time, and the glyph stays lit all the same.
        EXPECT_EQ(button.glyphName(), QStringLiteral("NOTASB"));

        // Moving away and back: the second record has a value text of its own or none.
        host.next();
        host.first();
        if (c.lightsOnScroll) {
            EXPECT_EQ(button.glyphName(), QStringLiteral("NOTASB"));
        }
        // The button outlives the loop's dataset, so it must let go of it before host is
        // destroyed.
        button.setDataSet(nullptr);
    }
}

TEST(NotesFieldTextTest, TextByFieldType)
{
    // The current settings are shared by the whole process. Fixing them here makes 2.5 read "2,5"
    // on a machine with any locale.
    FormatSettings fs;
    fs.dateFormat = QStringLiteral("dd/MM/yyyy");
    fs.timeFormat = QStringLiteral("HH:mm:ss");
    fs.decimalSeparator = QLatin1Char(',');
    FormatSettings::setCurrent(fs);

    struct Case {
        const char* name;
        FieldType type;
        QVariant value;
        QString text;
    };
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 7));
    // Each row becomes one field of a single record. A whole float shows no decimals, the trailing
    // blank of "Ana " is kept, and both a Boolean and a null give an empty text.
    const Case cases[] = {
        {"S", FieldType::Smallint, 12, QStringLiteral("12")},
        {"I", FieldType::Integer, -40000, QStringLiteral("-40000")},
        {"F", FieldType::Float, 1001.0, QStringLiteral("1001")},
        {"FF", FieldType::Float, 2.5, QStringLiteral("2,5")},
        {"DT", FieldType::DateTime, when, fs.formatDateTime(when)},
        {"ST", FieldType::String, QStringLiteral("Ana "), QStringLiteral("Ana ")},
        {"B", FieldType::Boolean, true, QString()},
        {"NUL", FieldType::Integer, QVariant(), QString()},
    };
    TClientDataSet ds;
    FieldDefs defs;
    for (const Case& c : cases)
        defs << FieldDef{QLatin1String(c.name), c.type, c.type == FieldType::String ? 10 : 0};
    ds.fieldDefs() = defs;
    ds.createDataSet();
    // The record is never posted: the texts are read while it is still being appended.
    ds.append();
    for (const Case& c : cases)
        ds.fieldByName(QLatin1String(c.name))->setValue(c.value);
    for (const Case& c : cases)
        EXPECT_EQ(NotesFieldText::of(ds.fieldByName(QLatin1String(c.name))), c.text) << c.name;
    EXPECT_EQ(NotesFieldText::of(ds.fieldByName(QStringLiteral("DT"))),
              ds.fieldByName(QStringLiteral("DT"))->asString())
        << "a date-time reads as the workstation shows it";
    // Later tests share these settings, so default ones are put in place. An ASSERT added above
    // would return early and skip this.
    FormatSettings::setCurrent(FormatSettings{});
}
