#pragma once
// Answers the division window in place of the user: notes what the window showed when it
// opened (the codes it was given, the focused node), then runs the test's action (by
// default it cancels).
#include "components/DivisionTreeModel.h"
#include "components/TFrmPolitica.h"
#include "platform/ui/ModalRunner.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeView>
#include <functional>
#include <ostream>

// Codes as test failures print them: {country,department,municipality,locality}.
inline std::ostream& operator<<(std::ostream& os, const DivisionCodes& c)
{
    return os << '{' << c.pais << ',' << c.dpto << ',' << c.mpio << ',' << c.loca << '}';
}

namespace divpoltest {

// The node of the codes, walking down while the codes are above 0; invalid when a level
// is missing from the tree.
inline QModelIndex nodeAt(const DivisionTreeModel* model, const DivisionCodes& codes)
{
    QModelIndex node;
    for (int i = 0; i < 4 && codes.at(i) > 0; ++i) {
        node = model->childByCode(node, codes.at(i));
        if (!node.isValid())
            return {};
    }
    return node;
}

inline void clickButton(TFrmPolitica* frm, const char* name)
{
    frm->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

struct PickerScript {
    std::function<void(TFrmPolitica*)> action; // empty: cancel
    int runs = 0;
    DivisionCodes openedWith;
    DivisionCodes focusedOnOpen;
    QString caption;
    QWidget* owner = nullptr;

    ModalRunner::DriverScope install()
    {
        return ModalRunner::DriverScope([this](QDialog* d) {
            ++runs;
            auto* frm = qobject_cast<TFrmPolitica*>(d);
            if (!frm)
                return int(QDialog::Rejected);
            owner = frm->parentWidget();
            caption = frm->windowTitle();
            openedWith = frm->codigos();
            focusedOnOpen = frm->model()->codes(frm->focusedNode());
            // What the event loop does first once the window shows: the tree lays out.
            QCoreApplication::processEvents();
            if (action)
                action(frm);
            else
                clickButton(frm, "BitBtnCancelar");
            return d->result();
        });
    }
};

} // namespace divpoltest
