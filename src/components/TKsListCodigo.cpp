/*
 * Stores a code inside each list item, under a data role, beside the description it shows. Since
 * the code belongs to the item and not to a separate list, sorting and moving need no realignment.
 * The lookups walk the rows in order and read that role, and both move methods share moveRows,
 * which transfers the item objects themselves.
 */
#include "components/TKsListCodigo.h"

namespace {

constexpr int kCodeRole = Qt::UserRole;

} // namespace

TKsListCodigo::TKsListCodigo(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QStringList TKsListCodigo::codigos() const
{
    QStringList codes;
    codes.reserve(count());
    for (int i = 0; i < count(); ++i)
        codes << item(i)->data(kCodeRole).toString();
    return codes;
}

void TKsListCodigo::setCodigos(const QStringList& codigos)
{
    for (int i = 0; i < count(); ++i)
        item(i)->setData(kCodeRole, i < codigos.size() ? codigos.at(i) : QString());
}

QStringList TKsListCodigo::items() const
{
    QStringList texts;
    texts.reserve(count());
    for (int i = 0; i < count(); ++i)
        texts << item(i)->text();
    return texts;
}

void TKsListCodigo::addItemCodigo(const QString& description, const QString& code)
{
    // Passing the list to the constructor appends the item and gives the list ownership of it.
    auto* it = new QListWidgetItem(description, this);
    it->setData(kCodeRole, code);
}

QString TKsListCodigo::codigoAt(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(kCodeRole).toString() : QString();
}

int TKsListCodigo::indexOfCodigo(const QString& code) const
{
    // The comparison is exact: case and surrounding blanks count.
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kCodeRole).toString() == code)
            return i;
    return -1;
}

QStringList TKsListCodigo::selectedCodigos() const
{
    QStringList codes;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            codes << item(i)->data(kCodeRole).toString();
    return codes;
}

int TKsListCodigo::moveSelectedTo(TKsListCodigo* target) { return moveRows(target, true); }

int TKsListCodigo::moveAllTo(TKsListCodigo* target) { return moveRows(target, false); }

int TKsListCodigo::moveRows(TKsListCodigo* target, bool selectedOnly)
{
    // Moving all items to the same list would never end, since each one taken comes back and the
    // count never falls.
    if (!target || target == this)
        return 0;
    target->clearSelection();
    int moved = 0;
    // The index advances past kept rows alone, because taking a row shifts the next one into its
    // place. With B and C selected in A, B, C, D, both are taken at index 1 and 2 is returned.
    for (int i = 0; i < count();) {
        if (selectedOnly && !item(i)->isSelected()) {
            ++i;
            continue;
        }
        // takeItem gives up ownership and addItem passes it to the target, so nothing is copied or
        // freed.
        QListWidgetItem* it = takeItem(i);
        target->addItem(it);
        // Selection belongs to the list view, so it can be set only once the item is in the
        // target.
        it->setSelected(true);
        ++moved;
    }
    return moved;
}
