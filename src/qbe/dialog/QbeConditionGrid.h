#pragma once
// The QBE dialog's grid of conditions. Moving to a condition cell or opening its editor
// scrolls the grid up or down to the row but keeps it at its left edge, so the descriptions
// the user reads stay in view while a condition is typed.
#include <QTableWidget>

class QbeConditionGrid : public QTableWidget {
    Q_OBJECT
public:
    QbeConditionGrid(int rows, int columns, QWidget* parent = nullptr);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
};
