#pragma once
// A multi-select list box that shows descriptions and carries a code for each item:
// Codigos is parallel to the items (entry i is the code of item i). The code travels with
// its item, so sorting or moving items between two lists keeps every pair together.
//
//     lst->addItemCodigo("Nombre del curso", "NOM_CURS");
//     lst->moveSelectedTo(other);          // the selected items and their codes
//     QStringList fields = other->codigos();
#include <QListWidget>
#include <QStringList>

class TKsListCodigo : public QListWidget {
    Q_OBJECT
public:
    explicit TKsListCodigo(QWidget* parent = nullptr);

    // The codes of the items, in item order.
    QStringList codigos() const;
    // Gives item i code i; items past the last code get an empty one, codes past the last
    // item are dropped.
    void setCodigos(const QStringList& codigos);
    QStringList items() const;

    void addItemCodigo(const QString& description, const QString& code);
    // The code of an item; empty outside the list.
    QString codigoAt(int row) const;
    // The first item with this code; -1 when none.
    int indexOfCodigo(const QString& code) const;
    // The codes of the selected items, in item order.
    QStringList selectedCodigos() const;

    // Moves items with their codes to the end of another list, in item order; the moved
    // items stay selected there. Returns how many moved.
    int moveSelectedTo(TKsListCodigo* target);
    int moveAllTo(TKsListCodigo* target);

private:
    int moveRows(TKsListCodigo* target, bool selectedOnly);
};
