// The rules that keep the course record consistent while it is edited: the record state's
// colours, the study check boxes, the end-date check and the cells of the record grid.
#include "module/TFrmBiZelcu.h"
#include "module/TFrmBiZelcu_p.h"

#include "components/TKPField.h"
#include "components/TKsDivPol.h"
#include "components/TKsFecha.h"
#include "components/TTarvelDBgrid.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGridColumns.h"

#include <QTabWidget>

using namespace courseform;

// Keeps the boxes, the grid columns and the related fields of the course record in step as it is
// edited. State changes decide which employee cells can be typed in, the two study check boxes
// write each other's field, and leaving the end date or a grid cell checks what was entered. A
// failed check throws, so callers must be ready for an Exception. Handlers that write fields first
// test for an edit state, and grid columns are found by field name through NumCol because their
// position is not fixed.
void TFrmBiZelcu::dtsFrmStateChange()
{
    TClientDataSet* ds = mainData();
    const TDataSetState state = ds ? ds->state() : TDataSetState::Inactive;
    const bool editing = state == TDataSetState::Edit;
    const bool inserting = state == TDataSetState::Insert;
    // Only Edit greys the employee columns; Insert, Browse and a closed dataset use the other
    // colour.
    const QColor columnColor = sysColor(editing ? GridColors::clBtnFace : GridColors::clInfoBk);
    for (const char* f : {"DtfApeEmpl", "DtfNomEmpl", "DtfCodInte", "COD_EMPL"}) {
        const int col = NumCol(QString::fromLatin1(f));
        // NumCol gives -1 for a column the grid does not have, which must not be used as an index.
        if (col < 0)
            continue;
        TColumn* c = (*DBGFrm()->columns())[col];
        c->setColor(columnColor);
        // DtfApeEmpl takes the colour but keeps its own read-only setting; the other three open
        // for typing only during an insert.
        if (qstrcmp(f, "DtfApeEmpl") != 0)
            c->setReadOnly(!inserting);
    }
    // The employee can be chosen for a new record but not changed on an existing one.
    m_dbeCodEmpl->setEnabled(inserting);
    paintBase(m_dbeCodEmpl, editing ? GridColors::clBtnFace : GridColors::clWindow);
    if (inserting)
        m_tabs->setCurrentIndex(0);
}

// Box, picker and colour change together, so the picker cannot fill a date while the box is
// disabled.
void TFrmBiZelcu::setEndDateEnabled(bool enabled)
{
    m_dbeFecTerm->setEnabled(enabled);
    m_ksFecha2->setEnabled(enabled);
    paintBase(m_dbeFecTerm, enabled ? GridColors::clWindow : GridColors::clBtnFace);
}

// Ticking the box means the course is still running: EST_TERM becomes N and the end date is
// disabled and emptied. Unticking sets S and enables the date, which is left for the user to fill.
void TFrmBiZelcu::DBCBActualClick()
{
    TClientDataSet* ds = mainData();
    if (!isEditState(ds))
        return;
    if (m_dbcbActual->checked()) {
        ds->fieldByName(QStringLiteral("EST_TERM"))->setAsString(QStringLiteral("N"));
        setEndDateEnabled(false);
        ds->fieldByName(QStringLiteral("FEC_TERM"))->clear();
    } else {
        ds->fieldByName(QStringLiteral("EST_TERM"))->setAsString(QStringLiteral("S"));
        setEndDateEnabled(true);
    }
}

// The opposite direction of DBCBActualClick: a finished course sets EST_ACTU to N, an unfinished
// one to S. It writes that field only and leaves the end date alone.
void TFrmBiZelcu::DBCBTerminoClick()
{
    TClientDataSet* ds = mainData();
    if (!isEditState(ds))
        return;
    ds->fieldByName(QStringLiteral("EST_ACTU"))->setAsString(m_dbcbTermino->checked() ? QStringLiteral("N") : QStringLiteral("S"));
}

// Compares only when both dates are present. An end date equal to the start passes; a start of 10
// March with an end of 9 March is refused.
void TFrmBiZelcu::DBEfec_termExit()
{
    TClientDataSet* ds = mainData();
    if (!ds || !ds->active() || m_dbeFecInic->text().trimmed().isEmpty())
        return;
    TField* inic = ds->findField(QStringLiteral("FEC_INIC"));
    TField* term = ds->findField(QStringLiteral("FEC_TERM"));
    if (!inic || !term || inic->isNull() || term->isNull())
        return;
    if (term->asDateTime() < inic->asDateTime()) {
        // The rejected date is removed before the throw, since nothing after it runs. The box is
        // cleared in any state, the field only where writing is allowed.
        m_dbeFecTerm->clear();
        if (isEditState(ds))
            term->clear();
        throw Exception(QStringLiteral("Fecha de terminación no puede ser menor a Fecha inicial. "));
    }
}

// Country, department and municipality share one picker, so a button in any of those cells starts
// the same selection.
void TFrmBiZelcu::DBGFrmEditButtonClick()
{
    TField* f = DBGFrm()->selectedField();
    if (!f)
        return;
    const QString name = f->fieldName().toUpper();
    if (name == QLatin1String("FEC_INIC"))
        m_ksFecha1->click();
    else if (name == QLatin1String("FEC_TERM"))
        m_ksFecha2->click();
    else if (name == QLatin1String("PAI_CURS") || name == QLatin1String("DTO_CURS") || name == QLatin1String("MPI_CURS"))
        m_divPol->click();
    else if (name == QLatin1String("MOD_ACAD"))
        KPField2Click();
}

// Treats the selected field as the cell being left, and does its checks only while the record is
// in an edit state.
void TFrmBiZelcu::DBGFrmColExit()
{
    TClientDataSet* ds = mainData();
    TField* f = DBGFrm()->selectedField();
    if (!f || !isEditState(ds))
        return;
    const QString name = f->fieldName().toUpper();
    struct PlaceCheck {
        const char* code;
        const char* nameField;
        const char* message;
    };
    const PlaceCheck checks[] = {
        {"PAI_CURS", "DtfPaisCurso", "No Existe País asociado a este Código!!!"},
        {"DTO_CURS", "DtfDptoCurso", "No Existe Departamento asociado a este Código!!!"},
        {"MPI_CURS", "DtfMpioCurso", "No Existe Municipio asociado a este Código!!!"},
    };
    for (const PlaceCheck& c : checks) {
        if (name != QLatin1String(c.code))
            continue;
        // A place code is judged by its name field: if DtfPaisCurso is missing or blank when
        // PAI_CURS is left, the code counts as unknown.
        TField* placeName = ds->findField(QString::fromLatin1(c.nameField));
        if (!placeName || placeName->asString().trimmed().isEmpty())
            throw Exception(QString::fromUtf8(c.message));
    }
    if (name == QLatin1String("EST_ACTU")) {
        const int col = NumCol(QStringLiteral("FEC_TERM"));
        if (col >= 0) {
            // Grid counterpart of setEndDateEnabled: S in EST_ACTU locks and greys FEC_TERM,
            // another value opens it. The setting applies to the whole column, not just the
            // current row.
            const bool studying = f->asString() == QLatin1String("S");
            TColumn* c = (*DBGFrm()->columns())[col];
            c->setColor(sysColor(studying ? GridColors::clBtnFace : GridColors::clInfoBk));
            c->setReadOnly(studying);
        }
    }
}

// The key is changed through the reference. Only a to z are converted, so letters such as ñ or é
// stay as typed.
void TFrmBiZelcu::DBGFrmKeyPress(QChar& key)
{
    TField* f = DBGFrm()->selectedField();
    if (!f)
        return;
    const QString name = f->fieldName().toUpper();
    if ((name == QLatin1String("NOM_CURS") || name == QLatin1String("NOM_INST") || name == QLatin1String("OBS_ERVA"))
        && key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
}

// Returns the first column bound to the field, ignoring case, or -1 when there is none; callers
// must test for that before indexing.
int TFrmBiZelcu::NumCol(const QString& fieldName) const
{
    const TDBGridColumns* cols = DBGFrm()->columns();
    for (int i = 0; i < cols->count(); ++i)
        if ((*cols)[i]->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
