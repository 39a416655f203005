#pragma once
// The master form's "Vex&Flags" item (MnuIGnVexif, under "&Parámetros"): enabled while the
// program declares flag variables (the form reads them on every company change), it shows
// their values for the company in the company flags dialog.
#include "features/IMasterFormFeature.h"

#include <QObject>

class MasterFormHost;

class CompanyFlagsFeature final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    void contribute(MasterFormHost& host) override;
    void MnuIGnVexifClick();

private:
    MasterFormHost* m_host = nullptr;
};
