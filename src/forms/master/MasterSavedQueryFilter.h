#pragma once
// The quick filter from saved queries: the button "Ejecutar Filtros" in the quick filters'
// panel lists the saved queries of the form's class (folder "T" + the form's name) as a
// menu; picking one rewrites the main dataset's statement with its conditions and order.
#include "features/IMasterFormFeature.h"

#include <QString>

class QMenu;
class QToolButton;
class TfrmFormaMaestro;

class MasterSavedQueryFilter final : public IMasterFormFeature {
public:
    explicit MasterSavedQueryFilter(TfrmFormaMaestro& form);

    void contribute(MasterFormHost& host) override;

    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    // The folder of the form's saved queries.
    QString folder() const;
    // Fills the menu with the saved queries found now.
    void fill();
    // Runs the saved query of a menu caption (an "&" in it is ignored).
    void run(const QString& caption);

private:
    TfrmFormaMaestro& m_form;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
};
