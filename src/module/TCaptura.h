#pragma once
// The lookup capture dialog: the module holds one instance, named "Captura", created when
// the module loads and destroyed when it unloads. A modal dialog without border icons; its
// list, searches and acceptance come with the lookup fields.
#include <QDialog>

class TCaptura : public QDialog {
    Q_OBJECT
public:
    explicit TCaptura(QWidget* parent = nullptr);
    ~TCaptura() override;
};
