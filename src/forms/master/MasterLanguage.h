#pragma once
// The user's language beyond the start-up pass: once the form holds a language definition,
// every window of the program shown afterwards (the query by example, the notes, the
// lookups and pickers, the attachment manager) is translated as it appears, the program's
// questions go through the definition (TKLngDialogService), and the form's texts are
// translated again after another company was chosen (its place labels follow the company).
// Lives from the start-up's language step to the form's end.
#include <QObject>
#include <QPointer>
#include <memory>

class IDialogService;
class TKLngDefi;
class TKLngDialogService;
class TfrmFormaMaestro;

class MasterLanguage : public QObject {
    Q_OBJECT
public:
    MasterLanguage(TfrmFormaMaestro& form, TKLngDefi& definition);
    ~MasterLanguage() override;

    // Translates the form again once the handlers of the change have run.
    void companyChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToForm(const QWidget* window) const;
    void followDataSets(QObject* root);
    void translateWindow(QWidget* window);

    TfrmFormaMaestro& m_form;
    QPointer<TKLngDefi> m_definition;
    // Cleared when this goes; the handlers chained on the datasets then pass straight on.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    quint64 m_serial;
    std::unique_ptr<TKLngDialogService> m_dialogs;
    IDialogService* m_previousDialogs = nullptr;
};
