/*
 * Checks that a translation run relabels the fields of datasets it can reach from an owner object,
 * and the labels whose buddy is bound to such a field. The fixture puts its own field access into
 * the static slot of TKLngDefi and returns the former one afterwards. Datasets start out parented
 * outside the owner, so a changed display label shows that a link to them was followed. One test
 * clears the slot instead, to see what works without an installed access.
 */
#include "QtPrinters.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TStringField.h"
#include "translation/TKLngDataSetFieldAccess.h"
#include "translation/TKLngDefi.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// NOM_CURS can be translated two ways: its display label "Nombre del curso" gives "Course", its
// field name gives "Course name". HOR_CURS has no entry under "campo", so "Hours" has to come from
// the text "Horas".
const char* kDocument = R"({
  "texto": {"traducciones": [{"original": "Nombre del curso", "traducido": "Course"},
                             {"original": "Horas", "traducido": "Hours"}]},
  "campo": {"traducciones": [{"original": "NOM_CURS", "traducido": "Course name"}]}})";

// A control that keeps its data source in a plain getter, as the data-aware widgets do.
class PlainBound : public QLineEdit {
public:
    PlainBound(TDataSource* source, QString field, QWidget* parent)
        : QLineEdit(parent), m_source(source), m_field(std::move(field)) {}
    TDataSource* dataSource() const { return m_source; }
    QString dataField() const { return m_field; }

private:
    TDataSource* m_source;
    QString m_field;
};

class DataSetAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slot outlives this fixture, while access is a member of it, so TearDown must put the
        // former pointer back.
        previous = TKLngDefi::setFieldAccess(&access);
        // PlainBound declares no Q_OBJECT, so qobject_cast can't tell it from a QLineEdit;
        // dynamic_cast can, and gives null for other objects.
        access.setDataSourceOf([](const QObject* o) -> TDataSource* {
            auto* w = dynamic_cast<const PlainBound*>(o);
            return w ? w->dataSource() : nullptr;
        });
        // An empty name doesn't rule a control out: the plain QLineEdit in the label test gets one
        // here and is still matched through its dataField property.
        access.setDataFieldOf([](const QObject* o) {
            auto* w = dynamic_cast<const PlainBound*>(o);
            return w ? w->dataField() : QString();
        });
    }
    void TearDown() override { TKLngDefi::setFieldAccess(previous); }

    // A dataset owned by another data module, so only what the owner under test holds
    // can reach it.
    TDataSet* makeDataSet()
    {
        auto* ds = new TDataSet(&elsewhere);
        ds->addField<TStringField>(QStringLiteral("NOM_CURS"), FieldKind::Data, 60)
            ->setDisplayLabel(QStringLiteral("Nombre del curso"));
        ds->addField<TStringField>(QStringLiteral("HOR_CURS"), FieldKind::Data, 10)
            ->setDisplayLabel(QStringLiteral("Horas"));
        return ds;
    }

    void translate(QObject* owner)
    {
        TKLngDefi lng;
        lng.setJsonText(QString::fromUtf8(kDocument));
        lng.translate(owner);
    }

    QObject elsewhere;
    TKLngDataSetFieldAccess access;
    ILngFieldAccess* previous = nullptr;
};

} // namespace

TEST_F(DataSetAccess, ComponentsReachTheirDataSet)
{
    const struct {
        const char* what;
        std::function<void(QWidget& owner, TDataSet* ds)> place;
        bool translated;
    } cases[] = {
        {"data source", [](QWidget& o, TDataSet* ds) { (new TDataSource(&o))->setDataSet(ds); }, true},
        {"dataSet property", [](QWidget& o, TDataSet* ds) {
             (new QObject(&o))->setProperty("dataSet", QVariant::fromValue<QObject*>(ds));
         }, true},
        {"dataSource property", [this](QWidget& o, TDataSet* ds) {
             // The source lives elsewhere too, so a search of the owner's children can't find it
             // and the property has to lead there.
             auto* src = new TDataSource(&elsewhere);
             src->setDataSet(ds);
             (new QObject(&o))->setProperty("dataSource", QVariant::fromValue<QObject*>(src));
         }, true},
        {"data source finder", [this](QWidget& o, TDataSet* ds) {
             auto* src = new TDataSource(&elsewhere);
             src->setDataSet(ds);
             new PlainBound(src, QStringLiteral("NOM_CURS"), &o);
         }, true},
        {"the dataset alone", [](QWidget& o, TDataSet* ds) { ds->setParent(&o); }, false},
        {"data source without dataset", [](QWidget& o, TDataSet*) { new TDataSource(&o); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Owner and dataset are new in each round, so no label carries over. A dataset moved under
        // the owner is deleted with it at the end of the round, after the checks.
        QWidget owner;
        TDataSet* ds = makeDataSet();
        c.place(owner, ds);
        translate(&owner);
        EXPECT_EQ(ds->fieldByName(QStringLiteral("NOM_CURS"))->displayLabel(),
                  c.translated ? QStringLiteral("Course name") : QStringLiteral("Nombre del curso"));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("HOR_CURS"))->displayLabel(),
                  c.translated ? QStringLiteral("Hours") : QStringLiteral("Horas"));
    }
}

TEST(TKLngDefi, DefaultFieldAccessReachesDataSources)
{
    ILngFieldAccess* saved = TKLngDefi::setFieldAccess(nullptr);
    QObject elsewhere;
    auto* ds = new TDataSet(&elsewhere);
    // No display label is set, so "Course name" has to come from the field name.
    ds->addField<TStringField>(QStringLiteral("NOM_CURS"), FieldKind::Data, 60);
    QObject dataModule;
    (new TDataSource(&dataModule))->setDataSet(ds);
    TKLngDefi lng;
    lng.setJsonText(QString::fromUtf8(kDocument));
    lng.translate(&dataModule);
    TKLngDefi::setFieldAccess(saved);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("NOM_CURS"))->displayLabel(), QStringLiteral("Course name"));
}

TEST_F(DataSetAccess, LabelsOfControlsBoundThroughAGetterOrAProperty)
{
    QWidget form;
    TDataSet* ds = makeDataSet();
    auto* src = new TDataSource(&form);
    src->setDataSet(ds);
    auto* lblA = new QLabel(QStringLiteral("Curso"), &form);
    lblA->setBuddy(new PlainBound(src, QStringLiteral("nom_curs"), &form));
    auto* edt = new QLineEdit(&form);
    edt->setProperty("dataField", QStringLiteral("NOM_CURS"));
    auto* lblB = new QLabel(QStringLiteral("Curso"), &form);
    lblB->setBuddy(edt);
    // Keeps its text: the key is "Horas" without the colon, and HOR_CURS has no "campo" entry. The
    // dataset's new label "Hours" isn't copied to it.
    auto* lblC = new QLabel(QStringLiteral("Horas:"), &form);
    lblC->setBuddy(new PlainBound(src, QStringLiteral("HOR_CURS"), &form));

    translate(&form);
    EXPECT_EQ(lblA->text(), QStringLiteral("Course name"));
    EXPECT_EQ(lblB->text(), QStringLiteral("Course name"));
    EXPECT_EQ(lblC->text(), QStringLiteral("Horas:"));
}
