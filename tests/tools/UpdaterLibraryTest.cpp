// The real libhwsrlocal.so through its wrapper: each request is one whole line of the
// suite's log, control characters of the request blanked, and a request without a program
// is not logged.
#include "platform/core/LibraryLoader.h"
#include "session/THwsrLocalLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(UpdaterLibrary, LogsEachRequestOnOneLineOfTheSuitesLog)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray before = qgetenv("TARVEL_HOME");
    // The log is read below from Log/hwsrlocal.log under this folder, so the variable has to be
    // set before the first request.
    qputenv("TARVEL_HOME", home.path().toLocal8Bit());
    LibraryLoader::setModuleFolder(QStringLiteral(TARVEL_COMPANIONS_DIR));
    EXPECT_TRUE(THwsrLocalLibrary::actProgServ(QStringLiteral("KBiNomin"), QStringLiteral("C:\\Tarvel\\Nomina"),
                                               QStringLiteral("/empresa 1\n/usuario TARVEL")));
    // A request without a program still returns true; because it is left out of the log, three
    // calls give two lines.
    EXPECT_TRUE(THwsrLocalLibrary::actProgServ(QString(), QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_TRUE(THwsrLocalLibrary::actProgServ(QStringLiteral(" KBiZelcu "), QString(), QString()));
    LibraryLoader::setModuleFolder(QString());
    qputenv("TARVEL_HOME", before);

    QFile log(QDir(home.path()).filePath(QStringLiteral("Log/hwsrlocal.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList first = lines[0].split(u'\t');
    // The line break inside the third argument must have become a blank, or the split above would
    // give three lines. The first of the five columns is not compared.
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[1], QStringLiteral("actualizar"));
    EXPECT_EQ(first[2], QStringLiteral("KBiNomin"));
    EXPECT_EQ(first[3], QStringLiteral("C:\\Tarvel\\Nomina"));
    EXPECT_EQ(first[4], QStringLiteral("/empresa 1 /usuario TARVEL"));
    // The blanks around " KBiZelcu " are gone in the log, and value(2) gives an empty text on a
    // line with fewer columns.
    EXPECT_EQ(lines[1].split(u'\t').value(2), QStringLiteral("KBiZelcu"));
}

} // namespace
