#pragma once
// The first sheet of an .xlsx workbook as a reader sees it, read with Python's openpyxl
// (a separate program: what it reads is what the file holds, not what the writer meant).
//
//     XlsxSheet sheet = XlsxSheet::read(path);
//     ASSERT_EQ(sheet.error, QString());
//     EXPECT_EQ(sheet.cell(1, 1).value.toString(), "Código");   // row 1, column A
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

struct XlsxCell {
    QVariant value; // QString, double, bool, QDateTime (a time of day: its ISO text); null when empty
    QString type;   // openpyxl's data type: "s", "n", "b", "d"
    QString format; // the cell's number format
};

struct XlsxSheet {
    QString error; // empty when the file was read
    QString title;
    int maxRow = 0;
    int maxColumn = 0;
    QMap<QString, double> widths;         // column letter -> width, where set
    QMap<QString, QString> columnFormats; // column letter -> the column's number format
    QVector<QVector<XlsxCell>> rows;

    static XlsxSheet read(const QString& path);
    // 1-based, as the sheet counts; an empty cell outside what was written.
    XlsxCell cell(int row, int column) const;
};
