#pragma once
// The window of the edit and delete commands: a prompt over the program's saved graphs
// (number and name, the number kept with each item), the command's own controls below the
// list, and its two buttons at the bottom right.
//
//   SavedGraphsWindow w(parent, "FrmEliminarGrafica", title, prompt, saved);
//   auto* remove = w.button("BtnEliminar", QStringLiteral("&Eliminar"));
//   auto* close = w.button("BtnCancelar", QStringLiteral("&Cancelar"));
//   w.finish(remove, close, QSize(380, 300));
#include "SavedGraphs.h"

#include <QDialog>

class QLayout;
class QListWidget;
class QPushButton;
class QSize;
class QVBoxLayout;

class SavedGraphsWindow : public QDialog {
public:
    SavedGraphsWindow(QWidget* parent, const char* name, const QString& title, const QString& prompt,
                      const QList<SavedGraphs::Saved>& saved);

    QListWidget* list() const { return m_list; }
    // The command's controls, between the list and the buttons.
    void addRow(QLayout* row);
    QPushButton* button(const char* name, const QString& caption);
    // The buttons' row, and the window's first size.
    void finish(QPushButton* action, QPushButton* close, const QSize& size);

    // An item's text: the graph's number and name.
    static QString itemText(int number, const QString& name);

private:
    QVBoxLayout* m_root = nullptr;
    QListWidget* m_list = nullptr;
};
