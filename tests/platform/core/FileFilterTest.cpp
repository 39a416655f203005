/*
 * Checks how a text of descriptions and masks separated by bars becomes a list of Qt name filters.
 */
#include "platform/core/FileFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(FileFilter, SuiteFiltersBecomeQtNameFilters)
{
    // Parts are taken in pairs. Semicolons between masks become blanks, an empty description is
    // replaced by the mask, and a pair without a mask is dropped: "Vacía||Otra|*.b" leaves only
    // "Otra (*.b)".
    const struct {
        const char* suite;
        QStringList qt;
    } cases[] = {
        {"Base de Datos Microsoft Access 2007 - 2013 (*.accdb)|*.accdb|Base de Datos Microsoft Access 2002-2003 (*.mdb)|*.mdb",
         {"Base de Datos Microsoft Access 2007 - 2013 (*.accdb) (*.accdb)", "Base de Datos Microsoft Access 2002-2003 (*.mdb) (*.mdb)"}},
        {"Todos los archivos|*.*", {"Todos los archivos (*.*)"}},
        {"*.txt|Texto", {"*.txt (Texto)"}},                       // description first, as the suite writes it
        {"Imágenes|*.png; *.jpg;", {"Imágenes (*.png *.jpg)"}},
        {"|*.csv", {"*.csv (*.csv)"}},
        {"Sin máscara", {}},
        {"Uno|*.a|Huérfana", {"Uno (*.a)"}},
        {"Vacía||Otra|*.b", {"Otra (*.b)"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileFilter::toQtFilters(QString::fromUtf8(c.suite)), c.qt) << c.suite;
}

} // namespace
