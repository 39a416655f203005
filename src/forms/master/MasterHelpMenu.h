#pragma once
// The help menu "?" of the master form: the program's help ("Ayuda": its help file from the
// program master, or a local error page when it has none), the desktop's calculator (kept
// hidden in this menu: the tools menu offers it) and the about box, which the product
// picture opens too. The help pages shipped with the program are installed at start-up.
#include "features/IMasterFormFeature.h"

#include <QObject>
#include <QStringList>

class TfrmFormaMaestro;

class MasterHelpMenu final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    explicit MasterHelpMenu(TfrmFormaMaestro& form);

    void contribute(MasterFormHost& host) override;
    void startUp(MasterFormStage stage) override;

    void showHelp();
    // The local path of the page written when a program has no help file.
    static QString errorPage();
    void showAbout();
    // Starts the desktop's calculator, or tells that none is installed.
    void startCalculator();
    static QStringList calculatorPrograms();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrmFormaMaestro& m_form;
};
