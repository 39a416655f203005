#pragma once
// The text and XML exports of the master form's main dataset.
//
// Text: one line per row from the first, the fields' texts separated by a tab, no header
// line, UTF-8. A tab or line break inside a value would split it into two columns or two
// rows, so each becomes a blank. XML: the client dataset's XML data packet (fields, rows
// and change log), as TClientDataSet::loadFromFile reads it back.
//
// Both are written under a temporary name and renamed when complete; EInOutError when the
// file cannot be written.
#include <QList>
#include <QString>

class ExportProgress;
class TClientDataSet;
class TDataSet;
class TField;

namespace TextExport {

void writeText(TDataSet& dataSet, const QList<TField*>& fields, const QString& path,
               ExportProgress* progress = nullptr);
// A value as one cell of a line.
QString lineCell(const QString& text);

void writeXml(const TClientDataSet& dataSet, const QString& path);

} // namespace TextExport
