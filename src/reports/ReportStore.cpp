/*
 * Turns a report model into indented JSON bytes and back. On the way out, save walks the model
 * through the Json helpers, one per kind of part. On the way in, load parses the bytes, checks
 * format and version before it interprets the rest, then hands nested Readers down to the matching
 * read helpers. Both directions share the same word tables for enumerations. A missing member
 * generally takes a default, while one of the wrong kind ends the load through fail, so a
 * half-read report never reaches the caller.
 */
#include "reports/ReportStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reports {
namespace {

// In these tables a word's position is the numeric value of its enumerator, for writing and for
// reading. Reordering an enumeration without its table changes what stored reports mean, and
// renaming a word makes reports already stored with it unreadable.
const char* const kOrientation[] = {"portrait", "landscape"};
const char* const kHAlign[] = {"left", "center", "right", "justify"};
const char* const kVAlign[] = {"top", "center", "bottom"};
const char* const kObjectKind[] = {"text", "picture", "line", "rectangle"};
const char* const kBandKind[] = {"reportTitle", "pageHeader", "columnHeader", "masterData", "pageFooter", "summary"};
const char* const kParamType[] = {"text", "integer", "float", "date", "time", "datetime", "boolean"};

// N is deduced from the table but not checked against the value, so the enumerator must lie within
// 0 to N-1. A new enumerator needs its word in the table first.
template <typename E, size_t N>
QString enumText(E value, const char* const (&names)[N])
{
    return QString::fromLatin1(names[int(value)]);
}

QString colorText(const QColor& c)
{
    // HexArgb keeps the alpha channel: a transparent fill is written as #00000000. The shorter
    // #RRGGBB form would bring it back as opaque black.
    return c.name(QColor::HexArgb);
}

// Being noreturn lets value-returning functions end in this call without a return of their own, as
// choice does.
[[noreturn]] void fail(const QString& what)
{
    throw EReportFormatError(QStringLiteral("El diseño guardado del reporte no es válido: %1").arg(what));
}

// Reads the members of one JSON object, each of the kind it must be, with its path in the
// document for the message when it is not.
class Reader {
public:
    Reader(const QJsonObject& o, QString path) : m_o(o), m_path(std::move(path)) {}

    // Builds the dotted position used in messages: inside "bands[0].objects[2]" the key "font"
    // gives "bands[0].objects[2].font". The root has an empty path, so its keys stand alone.
    QString path(const QString& key) const { return m_path.isEmpty() ? key : m_path + u'.' + key; }

    QString text(const QString& key, const QString& dflt = {}) const
    {
        const QJsonValue v = m_o.value(key);
        // Only an absent member is undefined. An explicit JSON null is a value of another kind and
        // is refused below, here and in the other getters.
        if (v.isUndefined())
            return dflt;
        if (!v.isString())
            fail(QStringLiteral("\"%1\" debe ser un texto.").arg(path(key)));
        return v.toString();
    }
    double number(const QString& key, double dflt) const
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return dflt;
        // A number written in quotes, such as "12", is refused rather than converted.
        if (!v.isDouble())
            fail(QStringLiteral("\"%1\" debe ser un número.").arg(path(key)));
        return v.toDouble();
    }
    bool flag(const QString& key, bool dflt) const
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return dflt;
        if (!v.isBool())
            fail(QStringLiteral("\"%1\" debe ser verdadero o falso.").arg(path(key)));
        return v.toBool();
    }
    QColor color(const QString& key, const QColor& dflt) const
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return dflt;
        const QColor c = QColor::fromString(v.toString());
        // A value that is not a string converts to an empty text, so the explicit type test keeps
        // the refusal independent of how QColor parses that.
        if (!v.isString() || !c.isValid())
            fail(QStringLiteral("\"%1\" debe ser un color (#AARRGGBB).").arg(path(key)));
        return c;
    }
    // Looks the word up with an exact, case-sensitive comparison and turns its index into the
    // enumerator: "center" in kHAlign is index 1, so E(1). A value that is not a string converts
    // to an empty text, matches no word and is refused too.
    template <typename E, size_t N>
    E choice(const QString& key, E dflt, const char* const (&names)[N]) const
    {
        const QJsonValue v = m_o.value(key);
        if (v.isUndefined())
            return dflt;
        for (size_t i = 0; i < N; ++i)
            if (v.toString() == QLatin1String(names[i]))
                return E(i);
        fail(QStringLiteral("\"%1\" tiene un valor desconocido.").arg(path(key)));
    }
    QJsonObject object(const QString& key) const
    {
        const QJsonValue v = m_o.value(key);
        // An absent object reads as an empty one, so a Reader over it yields the default of each
        // member. That is how an object stored without "font" still gets a complete font.
        if (v.isUndefined())
            return {};
        if (!v.isObject())
            fail(QStringLiteral("\"%1\" debe ser un objeto.").arg(path(key)));
        return v.toObject();
    }
    // The objects of an array member, each with its path.
    QList<Reader> objects(const QString& key) const
    {
        const QJsonValue v = m_o.value(key);
        QList<Reader> out;
        if (v.isUndefined())
            return out;
        if (!v.isArray())
            fail(QStringLiteral("\"%1\" debe ser una lista.").arg(path(key)));
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            // The index goes into the path, so an error deep in the document names its element, as
            // in "bands[1]". The array's order is kept in the list.
            const QString p = QStringLiteral("%1[%2]").arg(path(key)).arg(i);
            if (!a.at(i).isObject())
                fail(QStringLiteral("\"%1\" debe ser un objeto.").arg(p));
            out.append(Reader(a.at(i).toObject(), p));
        }
        return out;
    }
    QStringList texts(const QString& key) const
    {
        const QJsonValue v = m_o.value(key);
        QStringList out;
        if (v.isUndefined())
            return out;
        if (!v.isArray())
            fail(QStringLiteral("\"%1\" debe ser una lista.").arg(path(key)));
        for (const QJsonValue& e : v.toArray()) {
            // One element of another kind rejects the whole list; nothing is skipped or converted.
            if (!e.isString())
                fail(QStringLiteral("\"%1\" debe ser una lista de textos.").arg(path(key)));
            out << e.toString();
        }
        return out;
    }

private:
    // Held by value, because Readers are built over temporaries such as the result of
    // object("font"). QJsonObject shares its data implicitly, so the copy is cheap.
    QJsonObject m_o;
    QString m_path;
};

QJsonObject fontJson(const FontSpec& f)
{
    // QJsonObject keeps its keys sorted, so the order of the pairs here has no effect on the bytes
    // written.
    return {{"family", f.family}, {"size", f.pointSize}, {"bold", f.bold}, {"italic", f.italic},
            {"underline", f.underline}};
}

FontSpec readFont(const Reader& r)
{
    FontSpec f;
    f.family = r.text("family", f.family);
    f.pointSize = r.number("size", f.pointSize);
    // Both ends are excluded: 0.5 passes, 0 and 1000 do not. The check comes after the default is
    // applied, so it covers that as well.
    if (!(f.pointSize > 0 && f.pointSize < 1000))
        fail(QStringLiteral("\"%1\" debe ser un tamaño de letra entre 0 y 1000.").arg(r.path("size")));
    f.bold = r.flag("bold", false);
    f.italic = r.flag("italic", false);
    f.underline = r.flag("underline", false);
    return f;
}

QJsonObject frameJson(const FrameSpec& f)
{
    return {{"left", f.left}, {"top", f.top}, {"right", f.right}, {"bottom", f.bottom},
            {"width", f.width}, {"color", colorText(f.color)}};
}

FrameSpec readFrame(const Reader& r)
{
    FrameSpec f;
    f.left = r.flag("left", false);
    f.top = r.flag("top", false);
    f.right = r.flag("right", false);
    f.bottom = r.flag("bottom", false);
    f.width = r.number("width", 1);
    f.color = r.color("color", Qt::black);
    return f;
}

// Writes the same full set of members whatever the kind, so a line also carries its text and image
// members. Changing an object's kind in the model therefore loses nothing in storage.
QJsonObject objectJson(const ReportObject& o)
{
    QJsonObject j{{"kind", enumText(o.kind, kObjectKind)},
                  {"name", o.name},
                  {"left", o.left},
                  {"top", o.top},
                  {"width", o.width},
                  {"height", o.height},
                  {"text", o.text},
                  {"font", fontJson(o.font)},
                  {"hAlign", enumText(o.hAlign, kHAlign)},
                  {"vAlign", enumText(o.vAlign, kVAlign)},
                  {"wordWrap", o.wordWrap},
                  {"stretch", o.stretch},
                  {"frame", frameJson(o.frame)},
                  {"color", colorText(o.color)},
                  {"fill", colorText(o.fill)},
                  {"dataSet", o.dataSet},
                  {"dataField", o.dataField},
                  {"image", QString::fromLatin1(o.image.toBase64())},
                  {"keepAspect", o.keepAspect},
                  {"center", o.center}};
    return j;
}

// The inverse of objectJson: a member added there must be read here too, or it is silently lost on
// the next load and save. An absent kind means a text object.
ReportObject readObject(const Reader& r)
{
    ReportObject o;
    o.kind = r.choice("kind", ObjectKind::Text, kObjectKind);
    o.name = r.text("name");
    o.left = r.number("left", 0);
    o.top = r.number("top", 0);
    o.width = r.number("width", o.width);
    o.height = r.number("height", o.height);
    // Zero is allowed for either size, and left and top may be negative; only negative sizes are
    // refused.
    if (o.width < 0 || o.height < 0)
        fail(QStringLiteral("\"%1\" tiene un tamaño negativo.").arg(r.path("width")));
    o.text = r.text("text");
    o.font = readFont(Reader(r.object("font"), r.path("font")));
    o.hAlign = r.choice("hAlign", HAlign::Left, kHAlign);
    o.vAlign = r.choice("vAlign", VAlign::Top, kVAlign);
    o.wordWrap = r.flag("wordWrap", true);
    o.stretch = r.flag("stretch", false);
    o.frame = readFrame(Reader(r.object("frame"), r.path("frame")));
    o.color = r.color("color", Qt::black);
    o.fill = r.color("fill", Qt::transparent);
    o.dataSet = r.text("dataSet");
    o.dataField = r.text("dataField");
    const QString image = r.text("image");
    // By default Qt skips characters that are not base 64 and would return a damaged picture; the
    // abort option reports them instead. An absent image is an empty text, which decodes to empty
    // bytes and means no picture.
    auto decoded = QByteArray::fromBase64Encoding(image.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        fail(QStringLiteral("\"%1\" no es una imagen en base 64.").arg(r.path("image")));
    // The result may be dereferenced only after the test above has shown that decoding succeeded.
    o.image = *decoded;
    o.keepAspect = r.flag("keepAspect", true);
    o.center = r.flag("center", true);
    return o;
}

// Objects go into an array in the order of the model, and readBand appends them in that same
// order.
QJsonObject bandJson(const Band& b)
{
    QJsonArray objects;
    for (const ReportObject& o : b.objects)
        objects.append(objectJson(o));
    return {{"kind", enumText(b.kind, kBandKind)},
            {"name", b.name},
            {"height", b.height},
            {"width", b.width},
            {"stretch", b.stretch},
            {"dataSet", b.dataSet},
            {"reprintOnNewPage", b.reprintOnNewPage},
            {"startNewPage", b.startNewPage},
            {"objects", objects}};
}

Band readBand(const Reader& r)
{
    Band b;
    b.kind = r.choice("kind", BandKind::MasterData, kBandKind);
    b.name = r.text("name");
    b.height = r.number("height", b.height);
    if (b.height < 0)
        fail(QStringLiteral("\"%1\" es negativo.").arg(r.path("height")));
    b.width = r.number("width", 0);
    b.stretch = r.flag("stretch", false);
    b.dataSet = r.text("dataSet");
    b.reprintOnNewPage = r.flag("reprintOnNewPage", true);
    b.startNewPage = r.flag("startNewPage", false);
    // An error in any object propagates from here, so one bad object rejects the band and with it
    // the report.
    for (const Reader& o : r.objects("objects"))
        b.objects.append(readObject(o));
    return b;
}

}  // namespace

// Members are written even when they equal their defaults, so a later change of a default in the
// model does not alter reports already stored by this function.
QByteArray ReportStore::save(const Report& report)
{
    const PageSetup& p = report.page;
    QJsonObject page{{"paperWidth", p.paperWidthMm},
                     {"paperHeight", p.paperHeightMm},
                     {"orientation", enumText(p.orientation, kOrientation)},
                     {"left", p.leftMm},
                     {"top", p.topMm},
                     {"right", p.rightMm},
                     {"bottom", p.bottomMm}};
    QJsonArray bands, dataSets, variables, parameters;
    for (const Band& b : report.bands)
        bands.append(bandJson(b));
    for (const DataSetDef& d : report.dataSets)
        dataSets.append(QJsonObject{{"name", d.name}, {"fields", QJsonArray::fromStringList(d.fields)}, {"sql", d.sql}});
    for (const Variable& v : report.variables)
        variables.append(QJsonObject{{"category", v.category}, {"name", v.name}, {"value", v.value}});
    for (const Parameter& pa : report.parameters)
        parameters.append(QJsonObject{
            {"name", pa.name}, {"type", enumText(pa.type, kParamType)}, {"expression", pa.expression}});
    // The version stamped is the current one, not the one the report was loaded from. A change to
    // the members written here that old readers would misread needs a higher kVersion.
    const QJsonObject root{{"format", QString::fromLatin1(kFormat)},
                           {"version", kVersion},
                           {"name", report.name},
                           {"page", page},
                           {"bands", bands},
                           {"dataSets", dataSets},
                           {"variables", variables},
                           {"parameters", parameters}};
    // The indentation is part of the stored bytes; switching to the compact form would make an
    // unchanged report compare as different.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Report ReportStore::load(const QByteArray& bytes)
{
    // Tested ahead of the parser so that an empty or blank value gets its own message instead of a
    // JSON syntax error.
    if (bytes.trimmed().isEmpty())
        fail(QStringLiteral("está vacío."));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("no es un documento de reporte (%1 en la posición %2; ¿está incompleto?).")
                 .arg(error.errorString())
                 .arg(error.offset));
    if (!doc.isObject())
        fail(QStringLiteral("no es un documento de reporte."));
    const Reader root(doc.object(), QString());
    // An absent format reads as an empty text and fails the same comparison, so unrelated JSON
    // objects are turned away before their other members are looked at.
    if (root.text("format") != QLatin1String(kFormat))
        fail(QStringLiteral("no es un documento de reporte (falta \"format\": \"%1\").").arg(QLatin1String(kFormat)));
    // An absent version becomes 0, which the lower limit below refuses as too old.
    const double version = root.number("version", 0);
    // Refuses fractions: 1.5 differs from int(1.5), which is 1. The messages below can then print
    // the version as an integer without loss.
    if (version != int(version))
        fail(QStringLiteral("la versión \"%1\" no es un número entero.").arg(version));
    // With both limits at 1, only version 1 gets through: 0 is reported as too old and 2 as too
    // new.
    if (version < kOldestVersion)
        fail(QStringLiteral("es de la versión %1, anterior a las que este sistema lee (%2 a %3).")
                 .arg(int(version))
                 .arg(kOldestVersion)
                 .arg(kVersion));
    if (version > kVersion)
        fail(QStringLiteral("es de la versión %1, posterior a la última que este sistema lee (%2).")
                 .arg(int(version))
                 .arg(kVersion));

    Report report;
    report.name = root.text("name");
    const Reader page(root.object("page"), QStringLiteral("page"));
    // A reference into the report, so the members not stored keep the defaults that PageSetup was
    // constructed with.
    PageSetup& p = report.page;
    p.paperWidthMm = page.number("paperWidth", p.paperWidthMm);
    p.paperHeightMm = page.number("paperHeight", p.paperHeightMm);
    p.orientation = page.choice("orientation", Orientation::Portrait, kOrientation);
    p.leftMm = page.number("left", p.leftMm);
    p.topMm = page.number("top", p.topMm);
    p.rightMm = page.number("right", p.rightMm);
    p.bottomMm = page.number("bottom", p.bottomMm);
    // The sides are in millimetres: above 0 and up to 10000, that is ten metres, inclusive.
    if (!(p.paperWidthMm > 0 && p.paperHeightMm > 0) || p.paperWidthMm > 10000 || p.paperHeightMm > 10000)
        fail(QStringLiteral("el tamaño del papel no es válido."));
    // Needs the paper, orientation and margins all read, since it judges them together. Margins
    // that are each valid can still use up the whole page.
    if (p.leftMm < 0 || p.rightMm < 0 || p.topMm < 0 || p.bottomMm < 0 || p.printableWidth() <= 0 ||
        p.printableHeight() <= 0)
        fail(QStringLiteral("los márgenes no dejan espacio en la página."));
    for (const Reader& b : root.objects("bands"))
        report.bands.append(readBand(b));
    for (const Reader& d : root.objects("dataSets"))
        report.dataSets.append(DataSetDef{d.text("name"), d.texts("fields"), d.text("sql")});
    for (const Reader& v : root.objects("variables"))
        report.variables.append(Variable{v.text("category"), v.text("name"), v.text("value")});
    for (const Reader& pa : root.objects("parameters"))
        report.parameters.append(
            Parameter{pa.text("name"), pa.choice("type", ParamType::Text, kParamType), pa.text("expression")});
    // Runs last because it looks at the names of the finished model. Only the first problem found
    // is reported.
    const QStringList problems = report.nameProblems();
    if (!problems.isEmpty())
        fail(problems.first());
    return report;
}

}  // namespace reports
