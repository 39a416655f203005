#pragma once
// The course file load window ("Proceso Cargue de Archivos"): the files registered for an
// employee's course records (SL_ARCON rows of process "BI_ZELCU") in a grid with a
// navigator. The ellipsis of the grid's only column picks a file; before the row is posted
// that file is copied into the company's file folder (ARC_PHAT of SL_PARSL) under its
// stored name, and after the post the file list is read again. The module creates the
// window hidden when it loads and destroys it when it unloads.
//
//     auto* frm = new TFrmSlArcon();
//     frm->setCourseDataSet(dtm->QryBiZelcu());      // gives COD_EMPL
//     frm->setFileDataSet(qrySlArcon);                // "DtsPSlArcon"
//     frm->openFiles();                               // the course record's employee
//
// Stored file name: "<company>_BI_ZELCU_<employee>_<FILE NAME>", e.g. "1_BI_ZELCU_1020_ACTA.PDF".
// Names of stored files are plain names inside the company folder: one with a folder
// separator or a "." / ".." name is refused, so a name typed into the grid cannot reach
// files elsewhere.
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class TClientDataSet;
class TDataSet;
class TDataSource;
class TKNavegador;
class TTarvelDBgrid;

class TFrmSlArcon : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSlArcon(QWidget* parent = nullptr);
    ~TFrmSlArcon() override;

    static QString caption() { return QStringLiteral("Proceso Cargue de Archivos"); }
    // The process of every row of this window.
    static QString processCode() { return QStringLiteral("BI_ZELCU"); }
    static QString noEmployeeMessage() { return QStringLiteral("No Existe Registro de Empleado"); }
    static QString transferErrorMessage() { return QStringLiteral("Problemas transfiriendo archivo..!!"); }
    static QString parametersProvider() { return QStringLiteral("DtsPSlParsl"); }
    static QString parametersStatement()
    {
        return QStringLiteral("SELECT ARC_PHAT, VAL_PCAP FROM SL_PARSL WHERE COD_EMPR = :P_COD_EMPR");
    }

    // The stored name of a chosen file: company, "_BI_ZELCU_", employee, "_", and the file's
    // name without its folder, upper-cased.
    static QString storedFileName(int company, const QString& employee, const QString& chosenPath);
    // The chosen file's name back from a stored name: the text up to and including the
    // first "_" dropped four times. Empty for a null or empty value.
    static QString GetRealDataFile(const QVariant& nomArch);
    // The local folder of a suite folder: drive and profile paths mapped to this machine,
    // a relative folder taken under the suite's home.
    static QString localFolder(const QString& suiteFolder);
    // folder joined with a stored file's name, matched without regard to case. Throws
    // EInOutError for an empty folder or a name that is not a plain file name.
    static QString fileInFolder(const QString& folder, const QString& name);

    // The files dataset (SL_ARCON through "DtsPSlArcon"). The window chains its new-row,
    // before-post and after-post rules to the handlers already there.
    TClientDataSet* fileDataSet() const { return m_files; }
    void setFileDataSet(TClientDataSet* files);
    // The course records; the new-row rule reads their COD_EMPL.
    TDataSet* courseDataSet() const { return m_courses; }
    void setCourseDataSet(TDataSet* courses) { m_courses = courses; }
    // Opens the files of the session's company and the course record's employee.
    void openFiles();

    TDataSource* DtsSlArcon() const { return m_source; }
    TTarvelDBgrid* grid() const { return m_grid; }
    TKNavegador* navigator() const { return m_navigator; }

    // Folder of the chosen source file, upper-cased ("" until a file is chosen).
    QString gSPhatMemorandos() const { return m_memorandos; }
    void setGSPhatMemorandos(const QString& folder) { m_memorandos = folder; }
    // The company's file folder as SL_PARSL gives it (read before each copy).
    QString gSPhatArchivos() const { return m_archivos; }
    // The stored file that the post replaces; empty unless set.
    QString gsArcAux() const { return m_arcAux; }
    void setGsArcAux(const QString& name) { m_arcAux = name; }

    // The grid's ellipsis: asks for a file and, when one is chosen while the files dataset
    // is editing or inserting, sets NOM_ARCH to its stored name and remembers its folder.
    void chooseFile();
    // Whether posting the active row copies a file (see the rules in the source).
    bool copyNeeded() const;

    // ARC_PHAT of a company's SL_PARSL; by default read through "DtsPSlParsl" on the files
    // dataset's server.
    std::function<QString(int company)> ReadFileFolder;

private:
    void newRecord(TDataSet* dataSet);
    void beforePost(TDataSet* dataSet);
    void afterPost(TDataSet* dataSet);
    void transferFile();
    QString readFileFolder(int company) const;
    static int company();

    TClientDataSet* m_files = nullptr;
    TDataSet* m_courses = nullptr;
    TDataSource* m_source = nullptr;
    TTarvelDBgrid* m_grid = nullptr;
    TKNavegador* m_navigator = nullptr;
    QString m_memorandos;
    QString m_archivos;
    QString m_arcAux;
};
