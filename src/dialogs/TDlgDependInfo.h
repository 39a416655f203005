#pragma once
// The linked libraries dialog: the suite's run-time libraries of this workstation with
// their folder, version and date, in a list sorted by clicking a column title. It fills
// itself each time it is shown.
//
//     TDlgDependInfo dlg(form);
//     ModalRunner::run(&dlg);
#include "dialogs/LinkedLibraryScanner.h"

#include <QDialog>

class QStandardItemModel;
class QTableView;

class TDlgDependInfo : public QDialog {
    Q_OBJECT
public:
    explicit TDlgDependInfo(QWidget* parent = nullptr);

    // Where the dialog looks; tests and installations point it elsewhere before showing.
    LinkedLibraryScanner& scanner() { return m_scanner; }

    QTableView* grid() const { return m_grid; }
    // The columns' field names: LIB_NOMB, LIB_FILE, LIB_VERS, LIB_FECH.
    static QStringList fieldNames();

    // Empties the list and fills it again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    LinkedLibraryScanner m_scanner;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};
