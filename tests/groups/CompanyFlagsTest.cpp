// The company flags dialog from the master form's "Vex&Flags" item, through the server on
// SQLite and PostgreSQL: the rows of the company, of its country and of every company.
#include "GroupServerFixture.h"

#include "data/SClientDataSet.h"
#include "groups/TDlgVexflags.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QHeaderView>

namespace {

class CompanyFlags : public GroupServerFixture {
protected:
    // The flags the dialog shows for the form's company: "code=value" in the grid's order.
    QStringList shownFor(const QString& companyType)
    {
        auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), companyType);
        QStringList shown;
        QString title;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* dlg = qobject_cast<TDlgVexflags*>(d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return int(QDialog::Rejected);
            title = d->windowTitle();
            EXPECT_EQ(dlg->DbgGnVexif()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
            EXPECT_EQ(dlg->DbgGnVexif()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descripción"));
            SClientDataSet* q = dlg->QryGnVexif();
            for (q->first(); !q->eof(); q->next())
                shown << q->fieldByName(QStringLiteral("COD_VARI"))->asString().trimmed() + u'=' + q->fieldByName(QStringLiteral("VAL_VARI"))->asString()
                             + u'|' + q->fieldByName(QStringLiteral("DtfDesVari"))->asString();
            return int(QDialog::Accepted);
        });
        QAction* item = form->menuItem(QStringLiteral("MnuIGnVexif"));
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join(u'\n').toStdString();
        EXPECT_EQ(title, QStringLiteral("Vexflags asociados al proceso"));
        shown.sort();
        return shown;
    }
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
};

TEST_P(CompanyFlags, RowsOfTheCompanyItsCountryAndAllCompanies)
{
    const QString verifica = QStringLiteral("BIZ_VERIFICA=S|El verificador debe tener contrato activo en la empresa de origen");
    const QString adjuntos = QStringLiteral("BIZ_ADJUNTOS=5|Cantidad máxima de adjuntos por estudio");
    // Company 1 (country 1): the rows for every company and country.
    EXPECT_EQ(shownFor(QStringLiteral("1D")), (QStringList{adjuntos, verifica}));
    // Company 2 has a row of its own besides them.
    EXPECT_EQ(shownFor(QStringLiteral("2D")),
              (QStringList{adjuntos, QStringLiteral("BIZ_VERIFICA=N|La verificación la hace talento humano"), verifica}));
    // Company 3 is in country 4, which has a row of its own.
    EXPECT_EQ(shownFor(QStringLiteral("3D")),
              (QStringList{QStringLiteral("BIZ_ADJUNTOS=3|Cantidad máxima de adjuntos por estudio (Chile)"), adjuntos, verifica}));
}

TEST(CompanyFlagsStatement, CodesAreQuotedLiterals)
{
    const QString base = QStringLiteral(" SELECT COD_VARI, DES_VARI, VAL_VARI  FROM GN_VEXIF  WHERE ((EMP_VARI = :EMPVARI) OR (EMP_VARI = 0)) AND"
                                        "        ((PAI_VARI = :PAIVARI) OR (PAI_VARI = 0))");
    EXPECT_EQ(TDlgVexflags::flagStatement({}), base);
    EXPECT_EQ(TDlgVexflags::flagStatement({QStringLiteral("A")}), base + QStringLiteral(" AND (COD_VARI = 'A' )"));
    EXPECT_EQ(TDlgVexflags::flagStatement({QStringLiteral("A"), QStringLiteral("O'B"), QStringLiteral("C")}),
              base + QStringLiteral(" AND (COD_VARI = 'A'  OR COD_VARI = 'O''B'  OR COD_VARI = 'C')"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CompanyFlags, ::testing::ValuesIn(groupEngines()), groupEngineName);

} // namespace
