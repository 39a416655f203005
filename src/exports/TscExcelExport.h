#pragma once
// The spreadsheet writer: the chosen fields of a dataset's rows written to an .xlsx
// workbook (libxlsxwriter, constant memory: rows go to disk as they are written). Row 1
// holds the fields' labels; each column gets its type's number or date format and a width
// for its title and values (long texts: their size). The workbook is written under a
// temporary name and renamed when complete.
//
//     TscExcelExport xls;
//     xls.setDataSet(qry);
//     xls.setCampos({"COD_EMPL", "NOM_CURS", "FEC_INIC"});
//     xls.setFileName("/home/ana/cursos.xlsx");   // empty: the "Guardar Como" dialog asks
//     xls.setShowExcelAfterExport(false);
//     xls.ExportDataSet();                        // false when the user cancelled the dialog
//
// Errors are raised as "Se produjo un error durante la exportación: " + the reason.
#include "platform/db/FormatSettings.h"

#include <QString>
#include <QStringList>

class ExportProgress;
class TDataSet;

struct ExcelRestrictions {
    int MaxNumRows = 0x100000;
    int MaxNumCols = 0x4000;
    // The workbook's own limit for a text cell; longer texts are cut there.
    int MaxStringLength = 32767;
};

class TscExcelExport {
public:
    // Memo texts are cut to this many characters.
    static constexpr int kMemoLength = 30000;

    QStringList Campos() const { return m_campos; }
    void setCampos(const QStringList& fields) { m_campos = fields; }
    TDataSet* DataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet) { m_dataSet = dataSet; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    QString WorkSheetTitle() const { return m_workSheetTitle; }
    void setWorkSheetTitle(const QString& title) { m_workSheetTitle = title; }
    bool ShowExcelAfterExport() const { return m_showAfter; }
    void setShowExcelAfterExport(bool on) { m_showAfter = on; }
    // Where the progress goes (not owned); none by default.
    void setProgress(ExportProgress* progress) { m_progress = progress; }
    const ExcelRestrictions& restrictions() const { return m_limits; }
    void setRestrictions(const ExcelRestrictions& limits) { m_limits = limits; }

    // Writes the workbook. False when no file was given and the user cancelled the dialog.
    bool ExportDataSet();
    // The file last written.
    QString writtenFile() const { return m_written; }

    // The sheet's name: the title, or "TarveL - " + the dataset's name, with the characters
    // a sheet name cannot hold replaced and cut to 31 characters.
    static QString sheetName(const QString& title, const QString& dataSetName);
    // A text as a cell can hold it: characters XML cannot carry removed, cut at maxLength.
    static QString cellText(const QString& text, int maxLength);

    static QString binaryFieldsMessage();

private:
    void write(const QString& path);

    QStringList m_campos;
    TDataSet* m_dataSet = nullptr;
    QString m_fileName;
    QString m_workSheetTitle;
    bool m_showAfter = true;
    ExportProgress* m_progress = nullptr;
    ExcelRestrictions m_limits;
    QString m_written;
};
