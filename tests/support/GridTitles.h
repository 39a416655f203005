#pragma once
// Checks that every title of a grid shows whole: its section is at least the text's width in
// the header's font with the style's margins on both sides.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <gtest/gtest.h>

namespace testsupport {

inline void expectTitlesShowWhole(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    const QFontMetrics fm = header->fontMetrics();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    ASSERT_GT(header->count(), 0);
    for (int i = 0; i < header->count(); ++i) {
        const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(i), fm.horizontalAdvance(title) + margins) << title.toStdString();
    }
}

} // namespace testsupport
