#pragma once
// File names and files of the attachments kept outside the database.
//
// Stored names (storages "F" and "D") are made only of the program code and three numbers
// (KBiZelcu_1_35_2), so a stored file can never leave its folder; a program code with
// anything but letters, digits, "-" or "." is refused. Names that come from the attachment
// rows (ADJ_NOMB, written by any workstation) are reduced to a plain file name before they
// name a file on this one: no folders, no "..", no control characters.
#include <QByteArray>
#include <QString>

namespace AttachmentFiles {

// program + "_" + company + "_" + header + "_" + attachment; throws for an unsafe program code.
QString storedName(const QString& program, int company, int radCont, int adjCont);
// The local folder of a company's ARC_PHAT: a relative folder lies under the suite's tree.
QString companyFolder(const QString& arcPhat);
// folder + stored name, refused unless the file lies directly in the folder.
QString storedPath(const QString& folder, const QString& storedName);
// The file name a row's ADJ_NOMB gives on this workstation; fallback when nothing is left.
QString safeFileName(const QString& adjNomb, const QString& fallback);

// Writes the bytes to the path whole (a failed write leaves no partial file); throws.
void writeFile(const QString& path, const QByteArray& bytes);
// Reads a whole file; throws with the path when it cannot be read.
QByteArray readFile(const QString& path);
// Copies source over target (replacing it, never leaving a partial copy); false on failure.
bool copyReplacing(const QString& source, const QString& target);

} // namespace AttachmentFiles
