#pragma once
// The empty Word document a new merge starts from: one empty page of letter paper with
// margins of 30 mm left and right and 25 mm top and bottom, in the Office Open XML form
// (.docx) that word processors read.
#include <QString>

namespace WordTemplate {

// Writes the document, replacing the file. Raises EInOutError when it cannot be written.
void writeEmpty(const QString& path);

} // namespace WordTemplate
