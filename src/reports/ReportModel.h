#pragma once
// The report model: a report of one page layout, bands and the objects on them, the
// datasets it names, its variables and parameters. Geometry is in report units of 1/96
// inch, paper and margins in millimetres. The model is plain data: the renderer lays it out,
// the designer edits it through commands, ReportStore writes and reads its stored form.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

namespace reports {

// Report units per millimetre (96 / 25.4, to the precision the layouts are given in).
inline constexpr double kUnitsPerMm = 3.77953;
inline double mmToUnits(double mm) { return mm * kUnitsPerMm; }
inline double unitsToMm(double units) { return units / kUnitsPerMm; }

enum class Orientation { Portrait, Landscape };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

// Paper and margins of every page. Width and height are those of the paper held upright;
// the orientation turns it.
struct PageSetup {
    double paperWidthMm = 215.9;
    double paperHeightMm = 279.4;
    Orientation orientation = Orientation::Portrait;
    double leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;

    double pageWidthMm() const { return orientation == Orientation::Portrait ? paperWidthMm : paperHeightMm; }
    double pageHeightMm() const { return orientation == Orientation::Portrait ? paperHeightMm : paperWidthMm; }
    // The printable width and height between the margins, in report units.
    double printableWidth() const { return mmToUnits(pageWidthMm() - leftMm - rightMm); }
    double printableHeight() const { return mmToUnits(pageHeightMm() - topMm - bottomMm); }
    bool operator==(const PageSetup&) const = default;
};

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

// The lines drawn around an object.
struct FrameSpec {
    bool left = false, top = false, right = false, bottom = false;
    double width = 1;  // report units
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const FrameSpec&) const = default;
};

enum class ObjectKind { Text, Picture, Line, Rectangle };

// One object on a band. Position is relative to the band's top left corner.
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;  // unique within the report
    double left = 0, top = 0, width = 100, height = 15.12;

    // Text: fixed text with expressions in [ ], e.g. "Página: [Page#]" or
    // "[QryDatos.\"NOM_CURS\"]".
    QString text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    // Grows with its text, and the band's stretching objects follow the tallest one.
    bool stretch = false;
    FrameSpec frame;
    QColor color = Qt::black;       // text or line colour
    QColor fill = Qt::transparent;  // background of text and rectangle

    // Picture: bound to a blob field of a dataset, else the embedded image (a file chosen in
    // the designer is embedded, so the stored report carries it).
    QString dataSet;
    QString dataField;
    QByteArray image;  // encoded image bytes (PNG, JPEG, BMP...)
    bool keepAspect = true;
    bool center = true;

    bool operator==(const ReportObject&) const = default;
};

enum class BandKind { ReportTitle, PageHeader, ColumnHeader, MasterData, PageFooter, Summary };

struct Band {
    Band() = default;
    Band(BandKind kind, QString name, double height) : kind(kind), name(std::move(name)), height(height) {}

    BandKind kind = BandKind::MasterData;
    QString name;  // unique within the report
    double height = 15.12;
    double width = 0;  // 0: the printable width
    // The band grows to hold its stretching objects.
    bool stretch = false;
    // Master data: the dataset whose rows it prints, once per row.
    QString dataSet;
    // Column header: printed again at the top of every page (after the page header).
    bool reprintOnNewPage = true;
    // Master data: starts a new page after each row.
    bool startNewPage = false;
    QList<ReportObject> objects;
    bool operator==(const Band&) const = default;
};

// A dataset the report names. Its rows come at run time from a data source bound under
// the same name (see ReportDataSource); an SQL dataset carries the statement the
// application server runs for it.
struct DataSetDef {
    QString name;
    QStringList fields;  // upper-cased field names known at design time (for the data tree)
    QString sql;         // empty unless an SQL dataset
    bool operator==(const DataSetDef&) const = default;
};

struct Variable {
    QString category;  // e.g. " Globales", " Reporte"
    QString name;
    QString value;  // text value; an expression when it starts with "="
    bool operator==(const Variable&) const = default;
};

enum class ParamType { Text, Integer, Float, Date, Time, DateTime, Boolean };

// A report parameter: SQL datasets take the value of the parameter of the same name.
struct Parameter {
    QString name;
    ParamType type = ParamType::Text;
    QString expression;  // evaluated when the report runs; blank: no value
    bool operator==(const Parameter&) const = default;
};

struct Report {
    QString name;
    PageSetup page;
    QList<Band> bands;  // in the order they were made; the renderer orders them by kind
    QList<DataSetDef> dataSets;
    QList<Variable> variables;
    QList<Parameter> parameters;
    bool operator==(const Report&) const = default;

    Band* band(const QString& name);
    const Band* band(const QString& name) const;
    const Band* firstBand(BandKind kind) const;
    // The object of that name and the band it lies on.
    ReportObject* object(const QString& name, Band** on = nullptr);
    const ReportObject* object(const QString& name) const;
    const DataSetDef* dataSet(const QString& name) const;
    const Variable* variable(const QString& name) const;  // case-insensitive
    void setVariable(const QString& category, const QString& name, const QString& value);
    const Parameter* parameter(const QString& name) const;  // case-insensitive
    void addDataSet(const DataSetDef& def);  // replaces one of the same name

    // Every band and object name in use.
    QStringList names() const;
    // A name not in use: prefix followed by the first free number from 1 ("Memo1", "Memo2").
    QString uniqueName(const QString& prefix) const;
    // Names that are blank or used twice; empty when the report is sound.
    QStringList nameProblems() const;
};

QString bandKindName(BandKind kind);

}  // namespace reports

Q_DECLARE_METATYPE(reports::Report)
