#pragma once
// The course file load window ("Proceso Cargue de Archivos"). The module creates it hidden
// when it loads and destroys it when it unloads; nothing opens it yet, and its grid of
// course files comes with later work.
#include <QWidget>

class TFrmSlArcon : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSlArcon(QWidget* parent = nullptr);
    ~TFrmSlArcon() override;

    static QString caption() { return QStringLiteral("Proceso Cargue de Archivos"); }
};
