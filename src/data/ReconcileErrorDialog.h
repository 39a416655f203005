#pragma once
// The standard reconcile-error dialog of the client datasets. Without an installed
// window it asks through the dialog service: the caption names the kind of update
// ("Update Error - Modified"), the text gives the server's message and, one line each,
// the fields the change touched with their original and new values; OK skips the row
// (the change stays to be corrected), Cancel backs the change out, Abort stops the apply.
//
//     ReconcileErrorDialog::Scope scope(myWindow);   // for one scope
//     ReconcileAction a = ReconcileErrorDialog::ask(dataset, error, UpdateKind::Modify);
#include "data/IReconcileErrorDialog.h"

#include <QString>

class ReconcileErrorDialog {
public:
    static ReconcileAction ask(TClientDataSet* dataSet, const ReconcileError& error, UpdateKind kind);
    // Sets the window (nullptr: the dialog service's question) and returns the previous
    // one; the caller keeps ownership.
    static IReconcileErrorDialog* set(IReconcileErrorDialog* dialog);

    // The caption and text of the dialog service's question.
    static QString caption(UpdateKind kind);
    static QString text(const ReconcileError& error);

    class Scope {
    public:
        explicit Scope(IReconcileErrorDialog& dialog) : m_previous(ReconcileErrorDialog::set(&dialog)) {}
        ~Scope() { ReconcileErrorDialog::set(m_previous); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        IReconcileErrorDialog* m_previous;
    };
};
