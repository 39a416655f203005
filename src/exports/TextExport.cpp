/*
 * Writes a dataset's rows as tab-separated lines, or a client dataset's XML packet, through a
 * QSaveFile, so the target changes only once commit succeeds. writeText fetches the remaining
 * packets, formats one row at a time through lineCell and reports progress. A failed write leaves
 * through writeFailed and a stop through EExportStopped, and either way the temporary file is
 * dropped.
 */
#include "exports/TextExport.h"

#include "exports/ExportFile.h"
#include "exports/ExportProgress.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSet.h"

#include <QSaveFile>

namespace TextExport {

namespace {

[[noreturn]] void writeFailed(const QString& path, const QString& reason)
{
    throw EInOutError(QStringLiteral("No fue posible escribir el archivo \"%1\": %2\rSe eliminó el archivo incompleto.")
                          .arg(path, reason));
}

} // namespace

QString lineCell(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

void writeText(TDataSet& dataSet, const QList<TField*>& fields, const QString& path, ExportProgress* progressIn)
{
    ExportProgress& progress = progressIn ? *progressIn : ExportProgress::none();
    // Must run before recordCount is read, or rows still to be fetched would not be counted. A
    // packet with no rows also ends the loop.
    while (dataSet.moreToFetch() && dataSet.fetchNextPacket() > 0) {
    }
    const int rows = dataSet.active() ? dataSet.recordCount() : 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(path, file.errorString());
    dataSet.disableControls();
    struct Restore {
        TDataSet& ds;
        ExportProgress& progress;
        // Runs on a throw as well, so the controls disabled just before are enabled again.
        ~Restore()
        {
            progress.end();
            ds.enableControls();
        }
    } restore{dataSet, progress};
    progress.begin(QStringLiteral("Exportando a texto, espere por favor."), rows);
    QByteArray line;
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (qsizetype c = 0; c < fields.size(); ++c) {
            if (c > 0)
                line += '\t';
            const TField* f = fields[c];
            line += lineCell(f->textOf(dataSet.valueAt(r, f->index()), false)).toUtf8();
        }
        line += '\n';
        if (file.write(line) != line.size())
            writeFailed(path, file.errorString());
        const int done = r + 1;
        // The last row is checked too, so a stop at that point still prevents the commit.
        if ((done % ExportProgress::kRowsPerCheck == 0 || done == rows) && !progress.advance(done)) {
            file.cancelWriting();
            throw EExportStopped(ExportFile::stoppedMessage());
        }
    }
    if (!file.commit())
        writeFailed(path, file.errorString());
}

void writeXml(const TClientDataSet& dataSet, const QString& path)
{
    const QByteArray xml = dataSet.saveToXml();
    QSaveFile file(path);
    // Evaluated left to right: a short write skips commit, and the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        writeFailed(path, file.errorString());
}

} // namespace TextExport
