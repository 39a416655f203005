/*
 * Prepares and writes what a Word merge needs on disk, and does so without windows. Names typed by
 * the user go through checks that return the problem as text, while checkFieldList throws instead.
 * A stored field list becomes codes and titles in listsFromSaved, dataLines turns those and a
 * dataset into text lines, and writeLines puts the lines on disk. No state is kept between calls,
 * but dataLines moves the cursor of the dataset it is given.
 */
#include "merge/WordMergeFiles.h"

#include "platform/core/Exception.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "reports/DocxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace WordMergeFiles {

namespace {

const QString kFolderName = QStringLiteral("Tarvel Combinacion Word");
const QString kDocxType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

} // namespace

QString defaultFolder()
{
    // mkpath also succeeds when the folder is already there, so repeated calls give the same path.
    const QString folder = QDir(SuitePaths::desktop()).filePath(kFolderName);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return QString();
    // The closing separator lets a file name be appended directly.
    return QDir::toNativeSeparators(folder) + QDir::separator();
}

int suggestedNumber(const QList<int>& savedNumbers)
{
    // With 1 and 3 saved the search starts at 3, finds it taken and gives 4; the gap at 2 is not
    // filled.
    int n = int(savedNumbers.size()) + 1;
    while (savedNumbers.contains(n))
        ++n;
    return n;
}

QString defaultName(int number)
{
    return QStringLiteral("Combinación Word ") + QString::number(number);
}

QString dataFileName(int number, const QString& formName)
{
    // The width of 2 is a minimum: 3 becomes "03" and 120 stays "120".
    return QStringLiteral("CW_Data%1_%2.txt").arg(number, 2, 10, QLatin1Char('0')).arg(formName);
}

QString templateFileName(int number, const QString& formName)
{
    return QStringLiteral("CW_Plan%1_%2.docx").arg(number, 2, 10, QLatin1Char('0')).arg(formName);
}

QString fileNameProblem(const QString& name)
{
    for (const QChar c : name) {
        // Both separators are refused on any platform, so the name stays a single path component.
        if (c == u'/' || c == u'\\')
            return QStringLiteral("El nombre de archivo \"%1\" no puede contener separadores de carpeta (/ o \\).").arg(name);
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("El nombre de archivo \"%1\" contiene caracteres de control.").arg(name);
    }
    // Trimming first means that " .. " is refused as well.
    if (name.trimmed() == QLatin1String(".") || name.trimmed() == QLatin1String(".."))
        return QStringLiteral("El nombre de archivo \"%1\" no es válido.").arg(name);
    return QString();
}

QString storedPathProblem(const QString& path)
{
    // A path of exactly 150 passes; the count is in UTF-16 units, the way QString measures itself.
    if (path.size() <= 150)
        return QString();
    return QStringLiteral("La ruta \"%1\" tiene %2 caracteres; la definición guarda rutas de hasta 150. "
                          "Use un nombre o una carpeta más cortos.")
        .arg(path)
        .arg(path.size());
}

QList<FieldEntry> availableFields(const TDataSet& dataset, bool auditor)
{
    static const QStringList kStamp{QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                    QStringLiteral("ACT_ESTA")};
    QList<FieldEntry> out;
    for (const TField* f : dataset.fields()) {
        // The name is normalised before the comparisons and is handed out in that form, trimmed
        // and in upper case.
        const QString name = f->fieldName().trimmed().toUpper();
        if (name == QLatin1String("CAS_CONT"))
            continue;
        if (!auditor && kStamp.contains(name))
            continue;
        out.append({f->displayLabel(), name});
    }
    return out;
}

bool dropsWhenReturned(const QString& fieldName)
{
    return fieldName == QLatin1String("DtfNmbEmpleado") || fieldName == QLatin1String("DtfApeEmpleado")
        || fieldName.startsWith(u'&');
}

QString fieldList(const QStringList& names)
{
    QStringList trimmed;
    for (const QString& n : names)
        trimmed << n.trimmed();
    return trimmed.join(u',');
}

void checkFieldList(const QString& joined)
{
    // The commas count too: 28 names of 8 letters take 224 + 27 = 251 and fit, 29 take 232 + 28 =
    // 260 and do not.
    if (joined.size() > 255)
        throw EDatabaseError(QStringLiteral("Los campos seleccionados no caben en la definición (%1 de 255 caracteres). "
                                            "Seleccione menos campos.")
                                 .arg(joined.size()));
}

void listsFromSaved(const QString& saved, const TDataSet* dataset, QStringList& codes, QStringList& titles)
{
    codes.clear();
    titles.clear();
    // Splitting an empty text would yield one blank name, so a blank list ends here with both
    // outputs empty.
    const QString text = saved.trimmed();
    if (text.isEmpty())
        return;
    for (const QString& part : text.split(u',')) {
        const QString name = part.trimmed();
        codes << name;
        // Every name goes into codes, but a title is added just for a field that is found. The
        // titles can therefore be fewer than the codes, and dataLines pairs them by that same
        // rule.
        if (dataset) {
            if (const TField* f = dataset->findField(name))
                titles << f->displayLabel();
        }
    }
}

QString cleanValue(QString text)
{
    // The replacement is one for one, so a CR LF pair becomes two blanks.
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

QStringList dataLines(TDataSet& dataset, const QStringList& codes, const QStringList& titles, const Progress& progress)
{
    QVector<TField*> fields;
    QString header;
    int title = 0;
    for (const QString& code : codes) {
        // A code the dataset lacks is skipped without advancing the title index. With codes A, B,
        // C, B missing, and titles for A and C, index 0 goes to A and index 1 to C; advancing on B
        // would shift the headings.
        TField* f = dataset.findField(code.trimmed());
        if (!f)
            continue;
        fields << f;
        // When the titles run out, the field's own display label is used.
        header += cleanValue(title < titles.size() ? titles[title] : f->displayLabel()) + u'\t';
        ++title;
    }
    QStringList lines{header};
    // The destructor rewinds the dataset on each way out: the normal end, a stop by progress, or
    // an exception from a read. It swallows its own errors because a throw from a destructor would
    // end the program.
    struct Rewind {
        TDataSet& ds;
        ~Rewind()
        {
            try {
                if (ds.active())
                    ds.first();
            } catch (...) {
            }
        }
    } rewind{dataset};
    dataset.first();
    int record = 0;
    while (!dataset.eof()) {
        // The question comes before the record is read, so a false at record 0 leaves just the
        // header line.
        if (progress && !progress(record))
            break;
        QString line;
        // Values follow the order of the fields vector, the same order that built the header.
        for (const TField* f : fields)
            line += cleanValue(f->asString()) + u'\t';
        lines << line;
        dataset.next();
        ++record;
    }
    return lines;
}

void writeLines(const QString& path, const QStringList& lines)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure before
    // that leaves an earlier data file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw EInOutError(out.errorString());
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    // A short write counts as a failure, as does a commit that cannot replace the target.
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw EInOutError(out.errorString());
}

void createEmptyTemplate(const QString& path)
{
    try {
        reports::DocxDocument doc = reports::DocxDocument::emptyLetter(30, 25, 30, 25);
        // Drops just the last extension: "a.b.docx" gives the title "a.b".
        doc.title = QFileInfo(path).completeBaseName();
        reports::DocxWriter::write(path, doc);
    } catch (const Exception& e) {
        // Translated so that a caller has one error type to catch for file trouble.
        throw EInOutError(e.message());
    }
}

QString wordProcessor()
{
    // The answer serves openInWordProcessor as a yes or no. It can be the name of a desktop entry,
    // as xdg-mime prints it, or the full path of a program, so it is not a command to run as it
    // stands.
    QProcess query;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), kDocxType});
        // The wait is limited to 3 seconds; a timeout, an error code or a blank answer falls
        // through to the search on the PATH.
        if (query.waitForFinished(3000) && query.exitCode() == 0) {
            const QString desktop = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
            if (!desktop.isEmpty())
                return desktop;
        }
    }
    // The first program found wins, so the order is the preference.
    for (const char* program : {"libreoffice", "soffice", "lowriter", "abiword", "calligrawords"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool openInWordProcessor(const QString& path)
{
    if (wordProcessor().isEmpty())
        return false;
    return Shell::instance().openDocument(path);
}

} // namespace WordMergeFiles
