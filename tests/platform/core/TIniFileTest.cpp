/*
 * Checks TIniFile against files written byte for byte into a temporary folder. The reading tests
 * run tables of names and raw values, and the writing tests mostly compare the bytes of the file,
 * so that a lost comment or a moved line shows up. Many of them share kSettings, a sample with a
 * repeated section, stray blanks, quotes and a line without an equals sign. The rest cover
 * encodings, changes by a second writer, delayed saving, and names or targets that must be
 * refused.
 */
#include "platform/core/Exception.h"
#include "platform/core/TIniFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// expected content fails in both cases.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Without the Text flag the line endings reach the disk exactly as given, which the test with
    // \r\n relies on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile destructor closes the file and flushes it, so the bytes are on disk when the
    // helper returns.
    f.write(bytes);
}

// CORREO appears twice, in different case. The second one brings a new key, Extra, and repeats
// SERVIDOR, which shows both that the sections are merged and that the first value wins.
const QByteArray kSettings =
    "; workstation settings\n"
    "[CORREO]\n"
    "Servidor=smtp.example.org\n"
    "Puerto= 587\n"
    "Clave=\"a=b;c\" \n"
    "Formato=%d/%m/%Y %H:%M\n"
    "Vacio=\n"
    "  Sangria  =x\n"
    "; a comment line, not a key=value\n"
    "sin igual\n"
    "\n"
    "[VERSION]\n"
    "MSSQL=80\n"
    "\n"
    "[correo]\n"
    "Extra=1\n"
    "SERVIDOR=otro\n";

// One lookup in kSettings. No value in the sample is "-", so an expected "-" means that the
// default came back.
struct ReadCase {
    const char* section;
    const char* key;
    const char* defaultValue;
    const char* expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ValueAsWritten)
{
    TempDir dir;
    writeBytes(dir.file("t.ini"), kSettings);
    TIniFile ini(dir.file("t.ini"));
    const ReadCase& c = GetParam();
    EXPECT_EQ(ini.readString(c.section, c.key, c.defaultValue), QString::fromUtf8(c.expected));
}

// Section names are matched trimmed and without regard to case, so " version " finds [VERSION]. A
// line is split at its first '=': Clave keeps the later '=', its quotes and the trailing blank as
// part of the value.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::Values(
    ReadCase{"CORREO", "Servidor", "-", "smtp.example.org"},
    ReadCase{"correo", "SERVIDOR", "-", "smtp.example.org"},      // first occurrence wins
    ReadCase{"CORREO", "Puerto", "-", " 587"},                     // blank after '=' kept
    ReadCase{"CORREO", "Clave", "-", "\"a=b;c\" "},                // quotes, '=', trailing blank
    ReadCase{"CORREO", "Formato", "-", "%d/%m/%Y %H:%M"},
    ReadCase{"CORREO", "Vacio", "-", ""},                          // present but empty: not the default
    ReadCase{"CORREO", "Sangria", "-", "x"},                       // key trimmed
    ReadCase{"CORREO", "Extra", "-", "1"},                         // from the duplicate section
    ReadCase{"CORREO", "sin igual", "-", "-"},
    ReadCase{"CORREO", "; a comment line, not a key", "-", "-"},
    ReadCase{" version ", "mssql", "-", "80"},
    ReadCase{"VERSION", "Servidor", "-", "-"},                     // keys belong to their section
    ReadCase{"NOEXISTE", "x", "def", "def"}));

TEST(IniFile, SectionsAndKeysListedOnceInFileOrder)
{
    TempDir dir;
    writeBytes(dir.file("t.ini"), kSettings);
    TIniFile ini(dir.file("t.ini"));
    // The second [correo] adds no entry of its own. Its key Extra comes after those of the first
    // section, and SERVIDOR is not listed again.
    EXPECT_EQ(ini.readSections(), (QStringList{"CORREO", "VERSION"}));
    EXPECT_EQ(ini.readSection("correo"), (QStringList{"Servidor", "Puerto", "Clave", "Formato", "Vacio", "Sangria", "Extra"}));
    EXPECT_EQ(ini.readSectionValues("VERSION"), (QStringList{"MSSQL=80"}));
    EXPECT_EQ(ini.readSectionValues("CORREO").at(2), "Clave=\"a=b;c\" ");
    EXPECT_TRUE(ini.sectionExists("version"));
    EXPECT_FALSE(ini.sectionExists("MONTO0"));
    EXPECT_TRUE(ini.valueExists("CORREO", "vacio"));
    EXPECT_FALSE(ini.valueExists("CORREO", "MSSQL"));
}

TEST(IniFile, EmptySectionDoesNotExist)
{
    TempDir dir;
    writeBytes(dir.file("t.ini"), "[MONTO]\n; nothing yet\n");
    TIniFile ini(dir.file("t.ini"));
    // A section holding just a comment has no keys and counts as missing here, although
    // readSections still lists it.
    EXPECT_FALSE(ini.sectionExists("MONTO"));
    EXPECT_EQ(ini.readSections(), QStringList{"MONTO"});
}

struct IntCase {
    const char* raw;
    // No raw text in the table stands for 7, so an expected 7 means that the text was rejected.
    int expected; // with default 7
};

class IniInteger : public ::testing::TestWithParam<IntCase> {};

TEST_P(IniInteger, ParsedOrDefault)
{
    TempDir dir;
    writeBytes(dir.file("n.ini"), QByteArray("[N]\nv=") + GetParam().raw + "\n");
    TIniFile ini(dir.file("n.ini"));
    EXPECT_EQ(ini.readInteger("N", "v", 7), GetParam().expected) << GetParam().raw;
    // The same parsing decides the boolean: zero is false and other numbers are true. Rejected
    // text gives the default, true, which agrees with 7 != 0.
    EXPECT_EQ(ini.readBool("N", "v", true), GetParam().expected != 0) << GetParam().raw;
}

// Blanks around the number are allowed, and 0x or $ starts a hexadecimal one. 0xFFFFFFFF is taken
// as a 32-bit pattern and gives -1, while decimal 2147483648 is one above the largest int and
// gives the default. Text that is a number only in part, such as 12abc, is rejected as a whole.
// The lowest int is written as a subtraction because 2147483648 does not fit an int before the
// minus is applied.
INSTANTIATE_TEST_SUITE_P(Cases, IniInteger, ::testing::Values(
    IntCase{"12", 12}, IntCase{" 65 ", 65}, IntCase{"-3", -3}, IntCase{"+4", 4}, IntCase{"0", 0},
    IntCase{"0x1F", 31}, IntCase{"$ff", 255}, IntCase{"0xFFFFFFFF", -1},
    IntCase{"", 7}, IntCase{"abc", 7}, IntCase{"3.5", 7}, IntCase{"12abc", 7}, IntCase{"- 3", 7},
    IntCase{"True", 7}, IntCase{"2147483648", 7}, IntCase{"-2147483648", -2147483647 - 1}));

TEST(IniFile, MissingFileGivesDefaultsAndIsCreatedOnWrite)
{
    TempDir dir;
    const QString path = dir.file("nuevo/carpeta/t.ini");
    TIniFile ini(path);
    // Neither opening nor reading needs the file to exist. The first write creates both missing
    // folders, and the first section gets no blank line above it.
    EXPECT_EQ(ini.readInteger("VERSION", "MSSQL", 65), 65);
    EXPECT_TRUE(ini.readSections().isEmpty());
    ini.writeInteger("VERSION", "MSSQL", 80);
    EXPECT_EQ(readBytes(path), "[VERSION]\nMSSQL=80\n");
}

TEST(IniFile, WritesKeepEverythingElseInPlace)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    writeBytes(path, kSettings);
    TIniFile ini(path);
    ini.writeString("correo", "puerto", "25");           // existing key: only its value changes
    ini.writeString("Correo", "Usuario", " ana=\"x\" %1"); // new key: end of the first occurrence
    ini.writeBool("MONTO0", "Activo", true);              // new section: end of file
    ini.writeInteger("version", "MSSQL", 90);
    // Puerto keeps its spelling although the call used lower case, and the blank after '=' goes
    // because it was part of the old value. Usuario lands after the last line with text, ahead of
    // the blank line, so the gap before [VERSION] stays. The new section is set off by a blank
    // line, and true is stored as 1.
    const QByteArray expected =
        "; workstation settings\n"
        "[CORREO]\n"
        "Servidor=smtp.example.org\n"
        "Puerto=25\n"
        "Clave=\"a=b;c\" \n"
        "Formato=%d/%m/%Y %H:%M\n"
        "Vacio=\n"
        "  Sangria  =x\n"
        "; a comment line, not a key=value\n"
        "sin igual\n"
        "Usuario= ana=\"x\" %1\n"
        "\n"
        "[VERSION]\n"
        "MSSQL=90\n"
        "\n"
        "[correo]\n"
        "Extra=1\n"
        "SERVIDOR=otro\n"
        "\n"
        "[MONTO0]\n"
        "Activo=1\n";
    EXPECT_EQ(readBytes(path), expected);
    // A second object has to read the file itself, which shows that the leading blank, the quotes
    // and the percent sign survive the round trip.
    TIniFile again(path);
    EXPECT_EQ(again.readString("CORREO", "Usuario"), " ana=\"x\" %1");
}

TEST(IniFile, EraseSectionRemovesEveryOccurrence)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    writeBytes(path, kSettings);
    TIniFile ini(path);
    ini.eraseSection("Correo");
    // A section reaches up to the next header, so the blank line after the first CORREO goes with
    // it. The comment above the first header stays, as does the blank line that belongs to
    // VERSION.
    EXPECT_EQ(readBytes(path), "; workstation settings\n[VERSION]\nMSSQL=80\n\n");
    EXPECT_FALSE(ini.valueExists("CORREO", "Extra"));
}

TEST(IniFile, DeleteKeyRemovesItFromDuplicateSectionsToo)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    writeBytes(path, kSettings);
    TIniFile ini(path);
    // If just the first entry were removed, SERVIDOR=otro from the repeated section would come to
    // light and be read as the value.
    ini.deleteKey("CORREO", "servidor");
    EXPECT_FALSE(ini.valueExists("CORREO", "Servidor"));
    EXPECT_EQ(ini.readString("CORREO", "Servidor", "ninguno"), "ninguno");
    const QByteArray written = readBytes(path);
    // QByteArray::contains is case-sensitive, so both spellings are looked for.
    EXPECT_FALSE(written.contains("Servidor=")) << written.constData();
    EXPECT_FALSE(written.contains("SERVIDOR=")) << written.constData();
    EXPECT_TRUE(written.contains("Extra=1\n"));
    const QByteArray before = written;
    // Deleting a key that is not there must leave the file as it was.
    ini.deleteKey("CORREO", "NoExiste");
    EXPECT_EQ(readBytes(path), before);
}

TEST(IniFile, Latin1FileIsReadAndRewrittenAsUtf8)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    // Bytes such as 0xE9 followed by a blank are not valid UTF-8, so the text has to be read as a
    // single-byte encoding. Byte 0x80 must come out as the euro sign, as in Windows-1252. The
    // literal is split before "ez" because 'e' is a hexadecimal digit and would be drawn into the
    // \xf1 escape.
    writeBytes(path, "[MONTO0]\r\nMoneda=Pesos Colombianos (\x80)\r\nNombre=Jos\xe9 N\xfa\xf1" "ez\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.readString("MONTO0", "Nombre"), QString::fromUtf8("José Núñez"));
    EXPECT_EQ(ini.readString("MONTO0", "Moneda"), QString::fromUtf8("Pesos Colombianos (€)"));
    ini.writeString("MONTO0", "Centavos", QString::fromUtf8("Céntimos"));
    // The file keeps its line endings and becomes UTF-8.
    EXPECT_EQ(readBytes(path), QString::fromUtf8("[MONTO0]\r\nMoneda=Pesos Colombianos (€)\r\nNombre=José Núñez\r\n"
                                                 "Centavos=Céntimos\r\n").toUtf8());
}

TEST(IniFile, Utf8WithByteOrderMarkKeepsIt)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    // EF BB BF is the UTF-8 byte order mark. It must not hide the header right behind it, and it
    // has to be in front again after a write.
    writeBytes(path, QByteArray("\xEF\xBB\xBF[A]\nx=") + QString::fromUtf8("ñ").toUtf8() + "\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.readSections(), QStringList{"A"});
    EXPECT_EQ(ini.readString("A", "x"), QString::fromUtf8("ñ"));
    ini.writeString("A", "y", "2");
    EXPECT_TRUE(readBytes(path).startsWith("\xEF\xBB\xBF[A]\n"));
}

TEST(IniFile, SeesChangesMadeByAnotherWriter)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    writeBytes(path, "[A]\nx=1\n");
    TIniFile reader(path);
    EXPECT_EQ(reader.readString("A", "x"), "1");
    TIniFile writer(path);
    writer.writeString("A", "x", "222");
    // The reader has already loaded x=1, so it must notice that the file has changed and not
    // answer from what it holds.
    EXPECT_EQ(reader.readString("A", "x"), "222");
}

TEST(IniFile, WithoutAutoSaveNothingIsWrittenUntilUpdateFile)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    writeBytes(path, "[A]\nx=1\n");
    TIniFile ini(path);
    ini.setAutoSave(false);
    ini.writeString("A", "x", "2");
    ini.writeString("B", "y", "3");
    // Reads on the same object see the pending value while the file still has its old bytes.
    // updateFile then writes both changes.
    EXPECT_EQ(ini.readString("A", "x"), "2");
    EXPECT_EQ(readBytes(path), "[A]\nx=1\n");
    ini.updateFile();
    EXPECT_EQ(readBytes(path), "[A]\nx=2\n\n[B]\ny=3\n");
}

TEST(IniFile, RefusesNamesAndValuesThatWouldChangeTheFileStructure)
{
    TempDir dir;
    const QString path = dir.file("t.ini");
    writeBytes(path, "[A]\nx=1\n");
    TIniFile ini(path);
    // Each row would be read back as something else: a line break in a value could start a new
    // section, "k=v" would become key k with value v=1, and ";x" would turn into a comment. An
    // empty key or a blank section name is refused as well.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "x", "1\n[B]\ny=2"},
        {"A", "x", "1\rz=3"},
        {"A", "k=v", "1"},
        {"A", "", "1"},
        {"A", "[B]", "1"},
        {"A", ";x", "1"},
        {"A]\n[B", "x", "1"},
        {"  ", "x", "1"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ini.writeString(c.section, c.key, c.value), EIniFileException) << c.section << "/" << c.key;
    // Saving is immediate here, so a change made before the exception would show in the file.
    EXPECT_EQ(readBytes(path), "[A]\nx=1\n");
}

TEST(IniFile, UnwritableTargetRaisesAndLeavesNoTemporaryFile)
{
    TempDir dir;
    // A regular file stands where the folder would have to be, so the write fails whatever rights
    // the user running the test has.
    writeBytes(dir.file("archivo"), "no soy carpeta");
    TIniFile ini(dir.file("archivo/t.ini"));
    EXPECT_THROW(ini.writeString("A", "x", "1"), EIniFileException);
    // Hidden files are listed too, so a leftover whose name starts with a dot would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"archivo"});
}

TEST(IniFile, SuitePathsAreMappedUnderTarvelHome)
{
    TempDir dir;
    dir.useAsTarvelHome();
    // The names on disk are in lower case while the suite path below is in mixed case. fileName()
    // must return the path as it is on disk.
    writeBytes(dir.file("version/textos.ini"), "[FormatoFechaServidor]\nFormato=dd/mm/yyyy hh:nn:ss\n");
    TIniFile ini("C:\\Tarvel\\Version\\Textos.ini");
    EXPECT_EQ(ini.fileName(), dir.file("version/textos.ini"));
    EXPECT_EQ(ini.readString("FORMATOFECHASERVIDOR", "formato"), "dd/mm/yyyy hh:nn:ss");
}

} // namespace
