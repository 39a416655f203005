/*
 * Fills a four-column, read-only grid with the libraries the scanner finds. The constructor builds
 * the model and the view once from kColumns; each show then runs refresh(), which replaces only
 * the rows. A cell carries two values: the text shown, and a key under Qt::UserRole that the model
 * sorts by.
 */
#include "dialogs/TDlgDependInfo.h"

#include "platform/db/FormatSettings.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// title is UTF-8, size is the most characters a cell keeps, and width is the column's first width
// in pixels.
struct Column {
    const char* field;
    const char* title;
    int size;
    int width;
};

// refresh() builds its rows by position, so a column moved or added here has to be moved or added
// there too.
const Column kColumns[] = {
    {"LIB_NOMB", "Nombre", 255, 140},
    {"LIB_FILE", "Ruta", 1024, 205},
    {"LIB_VERS", "Versión", 80, 78},
    {"LIB_FECH", "Fecha", 80, 147},
};

// Text cut to the column's size; sorted by sortKey.
QStandardItem* cell(const QString& text, int size, const QVariant& sortKey)
{
    auto* item = new QStandardItem(text.left(size));
    item->setEditable(false);
    // The date column passes its QDateTime and so sorts by time; the others pass an empty QVariant
    // and sort by their cut text.
    item->setData(sortKey.isValid() ? sortKey : QVariant(text.left(size)), Qt::UserRole);
    return item;
}

} // namespace

TDlgDependInfo::TDlgDependInfo(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("DlgDependInfo"));
    setWindowTitle(QStringLiteral("Librerías Vinculadas"));
    setSizeGripEnabled(true);

    m_model = new QStandardItemModel(0, int(std::size(kColumns)), this);
    m_model->setSortRole(Qt::UserRole);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c].title));
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumns[c].field), Qt::UserRole);
    }

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DbgLibrerias"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        m_grid->setColumnWidth(c, kColumns[c].width);
    // Packages stay in the suite's order until a column title is clicked.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator has to be -1
    // before this line.
    m_grid->setSortingEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    // The window's outer minimum of 629 is this client width plus its frame.
    resize(613, 260);
    setMinimumWidth(613);
}

QStringList TDlgDependInfo::fieldNames()
{
    QStringList names;
    for (const Column& c : kColumns)
        names << QString::fromLatin1(c.field);
    return names;
}

void TDlgDependInfo::refresh()
{
    // Takes away the rows but keeps the columns and their headings, which clear() would drop.
    m_model->removeRows(0, m_model->rowCount());
    m_grid->setSortingEnabled(false);
    const FormatSettings& fs = FormatSettings::current();
    for (const LinkedLibrary& lib : m_scanner.scan()) {
        const QString date = lib.modified.isValid() ? fs.formatDateTime(lib.modified) : QString();
        m_model->appendRow({cell(lib.name, kColumns[0].size, QVariant()),
                            cell(lib.folder, kColumns[1].size, QVariant()),
                            cell(lib.version, kColumns[2].size, QVariant()),
                            cell(date, kColumns[3].size, lib.modified)});
    }
    // Sorts the new rows at once by the column last clicked, so the user's choice outlives a
    // refill.
    m_grid->setSortingEnabled(true);
    // Done after the sort, so row 0 is the top row as shown. An empty list has no row to select.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void TDlgDependInfo::showEvent(QShowEvent* event)
{
    refresh();
    QDialog::showEvent(event);
}
