/*
 * Builds a minimal .docx by hand: three XML parts are zipped in memory with libzip and the
 * finished bytes are then saved in one go. writeEmpty drives it, taking the parts from the helper
 * functions. The order of the libzip calls matters, because the ownership of the sources changes
 * hands between them, and failures are raised as EInOutError.
 */
#include "merge/WordTemplate.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QSaveFile>

#include <zip.h>

namespace WordTemplate {

namespace {

// Held per hundred millimetres so that the arithmetic stays in whole numbers.
constexpr int kTwipsPerMm100 = 5669; // 1440 twips an inch: 56.69 twips a millimetre

int twips(int millimetres)
{
    // Adding 50 before the division rounds to the nearest twip: 25 mm gives 141775 / 100 = 1417
    // and 30 mm gives 170120 / 100 = 1701.
    return (millimetres * kTwipsPerMm100 + 50) / 100;
}

QByteArray contentTypes()
{
    // A package must declare the type of its parts: the two defaults go by extension, and the
    // override marks document.xml as the main document.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "</Types>";
}

QByteArray packageRelations()
{
    // This relation is how a reader finds the main part; its target must match the name used in
    // writeEmpty.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"word/document.xml\"/>"
           "</Relationships>";
}

// Page sizes are in twips: 8.5 × 1440 = 12240 and 11 × 1440 = 15840. Each marker appears twice and
// arg fills both places, so %1 sets top and bottom and %2 sets right and left.
QByteArray document()
{
    // Letter: 8.5 × 11 inches.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                          "<w:body><w:p/>"
                          "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
                          "<w:pgMar w:top=\"%1\" w:right=\"%2\" w:bottom=\"%1\" w:left=\"%2\" "
                          "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
                          "</w:body></w:document>")
        .arg(twips(25))
        .arg(twips(30))
        .toUtf8();
}

} // namespace

void writeEmpty(const QString& path)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty source that libzip can write to; the archive grows in it instead of in a file.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw EInOutError(QStringLiteral("No fue posible crear el documento ") + path);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        // A failed open does not take over the source, so it is released here.
        zip_source_free(buffer);
        throw EInOutError(QStringLiteral("No fue posible crear el documento ") + path);
    }
    // The open archive now owns the source and would free it on closing. The extra reference keeps
    // the zipped bytes readable after zip_close.
    zip_source_keep(buffer);
    const QList<QPair<const char*, QByteArray>> parts{{"[Content_Types].xml", contentTypes()},
                                                      {"_rels/.rels", packageRelations()},
                                                      {"word/document.xml", document()}};
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        // libzip copies nothing: the data must outlive zip_close, which the list does.
        zip_source_t* part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // Once added, the part belongs to the archive. After a failure it is still ours to free,
        // and freeing a null source does nothing.
        if (!part || zip_file_add(archive, name, part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            ok = false;
            break;
        }
    }
    // zip_close does the actual writing and is skipped when a part failed. If it fails the archive
    // remains open, so both cases need the discard, and then the kept reference is released.
    if (!ok || zip_close(archive) != 0) {
        if (ok)
            zip_discard(archive);
        else
            zip_discard(archive);
        zip_source_free(buffer);
        throw EInOutError(QStringLiteral("No fue posible crear el documento ") + path);
    }
    QByteArray zipped;
    // If the source cannot be opened, zipped stays empty and the check before saving raises the
    // error.
    if (zip_source_open(buffer) == 0) {
        char chunk[8192];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            zipped.append(chunk, qsizetype(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    // The target is replaced at commit, so an earlier document survives a failed write.
    QSaveFile out(path);
    if (zipped.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(zipped) != zipped.size() || !out.commit())
        throw EInOutError(QStringLiteral("No fue posible crear el documento ") + path);
}

} // namespace WordTemplate
