#pragma once
// The filters on the employee's contract (NM_CONTR) and personal data (BI_EMPLE) that the
// query-by-example dialog returns beside its condition, and the contract states to keep.
// A plain value: the dialog fills it, the builder turns it into joins and conditions.
//
//     QbeExtraFilters f;
//     f.setContract(QbeExtraFilters::contractIndex(u"COD_CCOS"), QStringLiteral("100"));
//     f.stateLetters = QStringLiteral("IA");
//     f.orderedStateLetters(); // "AI"
#include <QString>
#include <QStringList>
#include <QStringView>

struct QbeExtraFilters {
    // Columns of the contract filters, in the order of the dialog's rows: COD_CARG,
    // COD_CCOS, COD_CENP, COD_AREA, COD_GPRO, COD_TNOM, TIP_CONT, TIP_SALA, FOR_PAGO,
    // COD_ARBO, IDE_ARBO, COD_NIV1..COD_NIV7, RMT_NIVE, FEC_INGR.
    static const QStringList& contractColumns();
    // NOM_EMPL, APE_EMPL, TIP_DOCU, COD_INTE, SEX_EMPL, NAC_IONA, FEC_NACI, EST_CIVI.
    static const QStringList& employeeColumns();
    static int contractIndex(QStringView column); // -1 when not a contract column
    static int employeeIndex(QStringView column);
    // The contract-state letters the filter knows, in the order they are written.
    static QStringView stateLetterOrder() { return u"AIPJB"; }

    QStringList contract; // one value per contract column (missing values are empty)
    QStringList employee; // one value per employee column
    QString stateLetters; // "A" active, "I" inactive, "P" pensioned, "J" retired, "B" beneficiary
    // The dialog's "Realizar Filtros" boxes, kept for its next run.
    bool contractFiltersOn = false;
    bool employeeFiltersOn = false;

    QString contractValue(int index) const { return contract.value(index).trimmed(); }
    QString employeeValue(int index) const { return employee.value(index).trimmed(); }
    void setContract(int index, const QString& value);
    void setEmployee(int index, const QString& value);

    // The known letters of stateLetters, each once, in the order A, I, P, J, B.
    QString orderedStateLetters() const;
    bool hasContractValue() const;
    // A contract value or a state letter: the statement joins the contracts.
    bool needsContracts() const { return hasContractValue() || !orderedStateLetters().isEmpty(); }
    bool needsEmployees() const;
    bool any() const { return needsContracts() || needsEmployees(); }

    bool operator==(const QbeExtraFilters&) const = default;
};
