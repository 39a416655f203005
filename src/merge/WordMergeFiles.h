#pragma once
// The files of a Word mail merge, without windows: the default folder and names, the
// fields offered, the saved field list, and the data file (tab-separated text, one record a
// line) written from a dataset.
//
//     QStringList codes{u"NOM_CURS"_s}, titles{u"Curso"_s};
//     WordMergeFiles::writeDataFile(path, dataset, codes, titles, progress);
//
// The data file is UTF-8 with a byte-order mark, so the word processor reads accents
// whatever the workstation's code page; tabs, carriage returns and line feeds inside a
// value become blanks, so that every line stays one record with its columns in place.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;

namespace WordMergeFiles {

struct FieldEntry {
    QString label;
    QString name;
    bool operator==(const FieldEntry&) const = default;
};

// "<desktop>/Tarvel Combinacion Word/", created when missing; empty when it cannot be.
QString defaultFolder();
// The first number from (count of saved numbers + 1) that no saved definition uses.
int suggestedNumber(const QList<int>& savedNumbers);
QString defaultName(int number);
// "CW_Data03_FrmBiZelcu.txt" and "CW_Plan03_FrmBiZelcu.docx".
QString dataFileName(int number, const QString& formName);
QString templateFileName(int number, const QString& formName);

// A file name typed by the user: no folder separators and no control characters. Empty
// when it is acceptable, else the reason.
QString fileNameProblem(const QString& name);

// A full path that GN_CWORD (RUT_DATA, RUT_PLAN: 150 characters) cannot hold: the reason,
// else empty.
QString storedPathProblem(const QString& path);

// The fields the create window offers: every field but CAS_CONT, and for a user who is not
// an auditor neither the company nor the audit stamp.
QList<FieldEntry> availableFields(const TDataSet& dataset, bool auditor);
// A chosen field moved back is dropped instead of returned to the available list.
bool dropsWhenReturned(const QString& fieldName);

// The chosen names joined with ","; the error when the list does not fit GN_CWORD.CAM_GENE.
QString fieldList(const QStringList& names);
// Raises EDatabaseError when the joined list exceeds 255 characters.
void checkFieldList(const QString& joined);
// A saved field list as names (each trimmed) and the display labels of those the dataset has.
void listsFromSaved(const QString& saved, const TDataSet* dataset, QStringList& codes, QStringList& titles);

// A value as it goes into the data file: tabs and line breaks become blanks.
QString cleanValue(QString text);

// Called before each record with its position (from 0); false stops the loop, keeping the
// lines built so far.
using Progress = std::function<bool(int record)>;

// The file's lines for the dataset: the titles of the fields it has, then one line per
// record from the first. The dataset is left on its first record.
QStringList dataLines(TDataSet& dataset, const QStringList& codes, const QStringList& titles,
                      const Progress& progress = {});
// Writes the lines, each ended by a tab already and by CR LF here, as UTF-8 with a
// byte-order mark, replacing the file. Raises EInOutError when the file cannot be written.
void writeLines(const QString& path, const QStringList& lines);

// An empty Word document (one page, letter, margins 30 mm left and right, 25 mm top and
// bottom). Raises EInOutError when it cannot be written.
void createEmptyTemplate(const QString& path);

// Opens the document with the desktop's program for .docx files. False when no program
// for .docx is installed or the shell could not start it.
bool openInWordProcessor(const QString& path);
// A program that opens .docx files on this workstation: the desktop's default for the type,
// else LibreOffice on the PATH; empty when none.
QString wordProcessor();

} // namespace WordMergeFiles
