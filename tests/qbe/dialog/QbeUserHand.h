#pragma once
// The user's hand on the query-by-example dialog: mouse events go through the window, so
// they reach the widget under the pointer (an editor opened by the first click takes the
// second), and keys go to the widget with the focus.
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qbehand {

inline void activate(QWidget* w)
{
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

inline QPoint cellPoint(QWidget* window, QTableWidget* grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    return grid->viewport()->mapTo(window, grid->visualRect(index).center());
}

inline void clickCell(QTableWidget* grid, int row, int column, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* window = grid->window();
    activate(window);
    QTest::mouseClick(window->windowHandle(), button, {}, cellPoint(window, grid, row, column));
}

inline void doubleClickCell(QTableWidget* grid, int row, int column)
{
    QWidget* window = grid->window();
    activate(window);
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, cellPoint(window, grid, row, column));
}

// At the centre, or at pos (a check box answers on its box and caption only).
inline void clickWidget(QWidget* w, QPoint pos = {})
{
    activate(w->window());
    if (pos.isNull())
        pos = w->rect().center();
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), pos));
}

// Replaces the text of the current cell as the user does: a click on the cell that was
// current opens its editor once no double click can follow; F2 unless an editor is open
// by then; select all, type (or delete).
inline void typeIntoFocus(const QString& text)
{
    // Either way the editor is looked for below.
    (void)QTest::qWaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; },
                          2 * QApplication::doubleClickInterval());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    if (!qobject_cast<QLineEdit*>(focus)) {
        QTest::keyClick(focus, Qt::Key_F2);
        focus = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(focus), nullptr);
    }
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(focus, Qt::Key_Delete);
    QTest::keyClicks(focus, text);
}

inline void pressKey(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

} // namespace qbehand
