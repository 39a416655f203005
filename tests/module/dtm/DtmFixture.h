#pragma once
// What the data module tests share: the in-process server on a temporary TARVEL_HOME with
// the demo data, one login per test suite through a connection that counts every call to
// the server, and a fresh data module per test.
#include "support/CountingConnection.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/DialogService.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

namespace dtmtest {

constexpr qint16 kCompany = 1;

class DtmFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static CountingConnection* connection() { return s_connection; }
    static CountingAppServer& counter() { return s_connection->counter(); }

    // Rows of a statement run on the scratch dataset, each as its values in column order.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    void execute(const QString& sql, const QVariantList& values = {});

    // Opens the company's course records with an extra condition (statement text fixed by the test).
    void openCourses(const QString& where = QString());
    // Inserts a course record for the employee with the modality and course, answering the
    // confirmations with the scripted buttons; returns its server-assigned number.
    int insertCourse(double employee, const QString& modality, const QString& course);

    // An employee of the company with (or without) an active contract.
    double employeeWithContract();
    double employeeWithoutContract();
    // A non-formal course whose profile has an active specification and requirement.
    QVariantList profiledCourse(qint16 company = kCompany);
    // A non-formal course whose definition has no requirement.
    QVariantList courseWithoutProfile();

    std::unique_ptr<TDtmBiZelcu> dtm;
    RecordingDialogService dialogs;
    std::unique_ptr<DialogService::Scope> dialogScope;

private:
    static QObject* s_owner;
    static CountingConnection* s_connection;
};

} // namespace dtmtest
