#pragma once
// The course form shown on the embedded server for a demo user, with the dialog service and
// the shell recorded and the desktop in a temporary home of the test's own.
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"

#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class QAction;
class QMenu;
class TClientDataSet;

// Answers the next message box the libraries show (they ask through QMessageBox, not the
// dialog service) with a click on that button, and gives its text.
void answerNextBox(QString* text, QMessageBox::StandardButton answer);

class RecordingCourseForm : public TFrmBiZelcu {
public:
    using TFrmBiZelcu::TFrmBiZelcu;
    QStringList errors;

protected:
    void mostrarError(const QString&, const QString&, const QString& message) override { errors << message; }
};

class ToolsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs the user in to company 1 and shows the form.
    void open(const QString& user = QStringLiteral("TARVEL"), const QString& password = QStringLiteral("tarvel"),
              const QString& companyType = QStringLiteral("1D"));
    // The course records of company 1 (ordered by number) in the main dataset.
    TClientDataSet* query(const QString& where = QString());

    QMenu* menu(const QString& name) const;
    QAction* item(const QString& name) const;
    // The desktop folder of the test's home.
    QString desktop() const;

    RecordingDialogService dialogs;
    RecordingShell shell;
    TDtmBiZelcu* dtm = nullptr;
    RecordingCourseForm* form = nullptr;

private:
    std::unique_ptr<DialogService::Scope> m_dialogScope;
    std::unique_ptr<Shell::Scope> m_shellScope;
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};
