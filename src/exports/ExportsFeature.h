#pragma once
// The exports of a master form: "Exportar Excel" (SpExportaExcel), "Exportar MS Access"
// (spAccessExport) and the "E&xportar" menu's "Texto" (Texto1) and "XML" (MnuIExportXML).
//
// The spreadsheet export offers the detail datasets the program registered beside the
// main one; a program that sets an export statement gets that statement's columns (with
// the payroll tree's level names) instead of the main dataset's. What the feature needs of
// the form comes in ExportsFormAccess:
//
//     ExportsFormAccess access;
//     access.details = [this] { return registeredDetails(); };
//     access.chooseOption = [this](auto& caption, auto& options) {
//         return InputOptionSelect(caption, options, 0, QString()); };
//     access.exportSql = [this] { return gStSqlExcel(); };
//     access.setExportSql = [this](const QString& sql) { setGStSqlExcel(sql); };
//     access.exportDataSet = [this] { return CdsTmpExpExcel(); };
//     addFeature(std::make_unique<ExportsFeature>(std::move(access)));
#include "exports/ExportSql.h"
#include "features/IMasterFormFeature.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ExportProgress;
class QAction;
class QWidget;
class TClientDataSet;
class TDataSet;
class TFrmExcelex;
class TSpeedButton;

// A dataset the spreadsheet export offers beside the main one.
struct ExportDetail {
    QString titulo;
    QString sqlInicial;
    TClientDataSet* dataSet = nullptr;
    std::function<void()> onBeforeExport;
};

struct ExportsFormAccess {
    std::function<QList<ExportDetail>()> details;
    // The index chosen, -1 when cancelled.
    std::function<int(const QString& caption, const QStringList& options)> chooseOption;
    std::function<QString()> exportSql;
    std::function<void(const QString&)> setExportSql;
    // The dataset the export statement runs in (CdsTmpExpExcel).
    std::function<TClientDataSet*()> exportDataSet;
    // The payroll tree's levels for the export statement's level names; may give null.
    std::function<IPayrollTreeLevels*()> levels;
};

class ExportsFeature final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    explicit ExportsFeature(ExportsFormAccess access);
    ~ExportsFeature() override;

    void contribute(MasterFormHost& host) override;

    // The four commands.
    void SpBExcelClick();
    void spAccessExportClick();
    void Texto1Click();
    void MnuIExportXMLClick();

    // How the writers report their rows; the progress windows by default. Tests give
    // their own (nullptr: back to the windows).
    using ProgressFactory = std::function<std::unique_ptr<ExportProgress>(QWidget* parent)>;
    void setProgressFactory(ProgressFactory factory) { m_progressFactory = std::move(factory); }
    // Called with each selection dialog before it is shown (tests set the writers' file).
    void setDialogHook(std::function<void(TFrmExcelex&)> hook) { m_dialogHook = std::move(hook); }

private:
    TClientDataSet* mainDataSet() const;
    TDataSet* sourceForSpreadsheet(bool* cancelled);
    void exportStatement(TDataSet* source);
    bool runDialog(TDataSet* dataSet, bool spreadsheet);
    std::unique_ptr<ExportProgress> makeProgress() const;

    ExportsFormAccess m_access;
    MasterFormHost* m_host = nullptr;
    ProgressFactory m_progressFactory;
    std::function<void(TFrmExcelex&)> m_dialogHook;
};
