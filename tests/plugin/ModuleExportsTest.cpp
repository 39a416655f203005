// The module's entry points called as a suite host calls them: through dlsym on the real
// libKBiZelcu.so, with the host's QApplication, against the embedded demo database.
#include "plugin/ModuleLibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>

namespace {

const QString kCaption = QStringLiteral("GESTION ADMON. DE REC. HUMANOS - DovUdir - Educación No Formal");
// A DCOM host that refuses at once: the load stores the session values and then fails to
// connect, which keeps the cases that only look at the stored values quick.
const char16_t* const kUnreachable = u"127.0.0.1:1";

// Releases the library once, after the last test of the run, because the tests share a single
// loaded instance.
class ReleaseModule : public ::testing::Environment {
public:
    void TearDown() override { ModuleLibrary::release(); }
};
// Registered during static initialization, before the tests start. gtest takes ownership of the
// object, so nothing here deletes it.
const auto* const g_release = ::testing::AddGlobalTestEnvironment(new ReleaseModule);

// Names of the host application's top-level widgets, sorted so that two lists taken at different
// times can be compared.
QStringList topLevelNames()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        names << w->objectName();
    names.sort();
    return names;
}

// Base for tests that call the entry points. The library stays loaded between tests, so TearDown
// unloads the module's objects after each one and the next starts without leftover windows.
class ModuleExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so the tests can use the entry points without
        // checking the handle again.
        ASSERT_NE(lib.handle, nullptr);
    }
    void TearDown() override { lib.unload(); }

    // A load that fails at the connection, after the session values are stored.
    TarvelWindowId loadUnreachable(const char16_t* filter, const char16_t* version)
    {
        return lib.loadW(0, u"DCOM", u"key", kUnreachable, u"TARVEL", u"tarvel", u"1DSSSSSSSSS", filter, version);
    }
    // Opens the embedded database through the LOCAL protocol, which needs no server name. The
    // password is a parameter so that a refused login can be tested.
    TarvelWindowId loadDemo(const char16_t* password = u"tarvel")
    {
        return lib.loadW(7, u"LOCAL", u"key", u"", u"TARVEL", password, u"1DSSSSSSSSS", u"", u"14.0;2026-03-01 10:00:00");
    }

    // A reference to the one shared instance, not a copy: session values stored by one test are
    // still there when the next begins, until a load replaces them.
    ModuleLibrary& lib = ModuleLibrary::instance();
};

// ---- Identity of the server component ------------------------------------------------

struct IdentityCase {
    const char* name;
    // Pointers to members of ModuleLibrary that hold the entry points, so one loop can test three
    // functions in both their forms. They are called as (lib.*c.plain)().
    ServerIdentityFunction ModuleLibrary::*plain;
    ServerIdentityWFunction ModuleLibrary::*wide;
    const char16_t* expected;
};

// The two forms differ in ownership. The wide one hands out the same stored pointer at each call,
// and the caller must not free it; the plain one allocates a new string that the caller has to
// free.
TEST_F(ModuleExports, IdentityCallsNeedNoLoadAndKeepTheirPointers)
{
    const IdentityCase cases[] = {
        {"GuidNet", &ModuleLibrary::guidNet, &ModuleLibrary::guidNetW, u"{B483B83E-F108-4F94-BB9A-0B6EDBE34E3D}"},
        {"NameNet", &ModuleLibrary::nameNet, &ModuleLibrary::nameNetW, u"KBiZelcuBD.KBiZelcu"},
        {"PublicT", &ModuleLibrary::publicToken, &ModuleLibrary::publicTokenW, u"b85f0e4297c61d3b"},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = QString::fromUtf16(c.expected);

        // The wide form gives its pointer twice, as the return value and through the argument; the
        // argument may be null.
        const char16_t* stored = nullptr;
        const char16_t* first = (lib.*c.wide)(&stored);
        EXPECT_EQ(first, stored);
        EXPECT_EQ((lib.*c.wide)(nullptr), first);
        const char16_t* again = nullptr;
        (lib.*c.wide)(&again);
        EXPECT_EQ(again, first);
        EXPECT_EQ(QString::fromUtf16(first), expected);

        TarvelOleString ole = (lib.*c.plain)();
        ASSERT_NE(ole, nullptr);
        uint32_t bytes = 0;
        // The byte count sits in the four bytes before the text and leaves out the terminator: the
        // 16-character token gives 32. It is copied out with memcpy to avoid reading the character
        // buffer through another type.
        std::memcpy(&bytes, reinterpret_cast<const char*>(ole) - 4, 4);
        EXPECT_EQ(bytes, uint32_t(expected.size() * 2));
        EXPECT_EQ(ole[expected.size()], u'\0');
        EXPECT_EQ(QString::fromUtf16(ole, expected.size()), expected);
        // Every call hands out a string of its own.
        TarvelOleString other = (lib.*c.plain)();
        EXPECT_NE(other, ole);
        lib.freeString(other);
        lib.freeString(ole);
    }
}

TEST_F(ModuleExports, OleStringsCarryTheirByteCount)
{
    // A zero in the middle must not end the string: the length comes from the stored count, 3, and
    // the terminator follows at index 3.
    const char16_t text[] = {u'a', u'\0', u'b'};
    TarvelOleString s = lib.allocString(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(lib.stringLength(s), 3u);
    EXPECT_EQ(s[1], u'\0');
    EXPECT_EQ(s[3], u'\0');
    lib.freeString(s);

    // No text with length 0 is a real, empty string that has to be freed. No text with length 4 is
    // refused with null, because there is nothing to copy.
    TarvelOleString empty = lib.allocString(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(lib.stringLength(empty), 0u);
    EXPECT_EQ(empty[0], u'\0');
    lib.freeString(empty);

    EXPECT_EQ(lib.stringLength(nullptr), 0u);
    EXPECT_EQ(lib.allocString(nullptr, 4), nullptr);
    // Freeing null has to be harmless, as the refused allocation above gives null.
    lib.freeString(nullptr);
}

// ---- What the load call stores ---------------------------------------------------------

struct FilterCase {
    const char* name;
    const char16_t* filter;
    const char16_t* stored;
};

// The filter is cut at blanks, with a closed quote kept as one token, and the last token beginning
// with AND in either case is stored as written. For "AND_A x ANDB" both ends qualify and ANDB
// wins. An unclosed quote mark is dropped and its words are split like the rest.
TEST_F(ModuleExports, InitialFilterKeepsTheLastTokenBeginningWithAnd)
{
    const FilterCase cases[] = {
        {"blanks only are kept as they came", u"   ", u"   "},
        {"empty", u"", u""},
        {"no token begins with AND", u"cod_empl 1234", u""},
        {"quoted clause", u"cod_empl 1234 \"AND COD_EMPL = 1234\"", u"AND COD_EMPL = 1234"},
        {"quoted clause in lower case", u"x \"and cod_empl = 5\"", u"and cod_empl = 5"},
        {"the later of two", u"AND_A x ANDB", u"ANDB"},
        {"a word that only starts with AND", u"ANDES", u"ANDES"},
        {"quote without its end: the rest goes by blanks", u"\"AND open ANDX", u"ANDX"},
        {"quote without its end: its words are tokens", u"\"AND open", u"AND"},
        {"a closed quote keeps its blanks", u"\"AND a  b\" c", u"AND a  b"},
        {"surrounding control characters", u"\t AND1 \n", u"AND1"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The load returns 0 because the connection fails, but the filter was stored before that
        // and can be read.
        EXPECT_EQ(loadUnreachable(c.filter, u"1;2"), 0u);
        EXPECT_EQ(lib.session(u"gStFiltroInicial"), QString::fromUtf16(c.stored));
        // A failed load leaves its objects alive, so they are removed before the next row loads
        // again.
        lib.unload();
    }
}

struct VersionCase {
    const char* name;
    QString text;
    QString version;
    QString date;
};

// Uses the plain load call, which takes OLE strings. The text is cut at semicolons: the first part
// is the version, the second the date, and the others are ignored, so "a;b;c" gives a and b.
TEST_F(ModuleExports, PlainLoadSplitsTheClientVersion)
{
    const VersionCase cases[] = {
        {"version and date", QStringLiteral("14.0;2026-03-01 10:00"), QStringLiteral("14.0"), QStringLiteral("2026-03-01 10:00")},
        {"no separator", QStringLiteral("14.0"), QStringLiteral("14.0"), QString()},
        {"a third part is dropped", QStringLiteral("a;b;c"), QStringLiteral("a"), QStringLiteral("b")},
        {"empty parts", QStringLiteral(";"), QString(), QString()},
        {"nothing", QString(), QString(), QString()},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These holders are named locals so that the strings outlive the call, which receives just
        // their text pointers.
        const auto protocol = lib.ole(QStringLiteral("DCOM"));
        const auto key = lib.ole(QStringLiteral("llave"));
        const auto server = lib.ole(QString::fromUtf16(kUnreachable));
        const auto user = lib.ole(QStringLiteral("TARVEL"));
        const auto password = lib.ole(QStringLiteral("tarvel"));
        const auto company = lib.ole(QStringLiteral("2CSNSSNNNNN"));
        const auto filter = lib.ole(QString());
        const auto version = lib.ole(c.text);
        EXPECT_EQ(lib.load(0, protocol.text, key.text, server.text, user.text, password.text, company.text, filter.text,
                           version.text),
                  0u);
        EXPECT_EQ(lib.session(u"gStVersionCliente"), c.version);
        EXPECT_EQ(lib.session(u"gStFechaCliente"), c.date);
        // The key and company type are checked too, as a mix-up in the order of the eight string
        // arguments would show here.
        EXPECT_EQ(lib.session(u"gStLlaveLogin"), QStringLiteral("llave"));
        EXPECT_EQ(lib.session(u"gStEmpresaTipo"), QStringLiteral("2CSNSSNNNNN"));
        lib.unload();
    }
}

TEST_F(ModuleExports, UnreachableServerEndsTheLoadWithAReadableMessage)
{
    EXPECT_EQ(loadUnreachable(u"", u""), 0u);
    const QString message = lib.error();
    // The message separates its lines with carriage returns alone, so the checks look for \r and
    // not \n.
    EXPECT_TRUE(message.startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!\r\r"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("ComputerName: 127.0.0.1:1\r"))) << message.toStdString();
    EXPECT_EQ(lib.session(u"gStProtocolo"), QStringLiteral("DCOM"));
    EXPECT_EQ(lib.session(u"gStServidorApp"), QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(lib.session(u"gStServerGUID"), QStringLiteral("{E76B3068-CECC-436D-80E2-3AD119522A51}"));
    EXPECT_EQ(lib.session(u"gStServerName"), QStringLiteral("KBiZelcu.KBiZelcuDmr"));
    // The same GUID, name and token that the identity calls hand out; the two places have to
    // agree.
    EXPECT_EQ(lib.session(u"gStServerGUIDNet"), QStringLiteral("{B483B83E-F108-4F94-BB9A-0B6EDBE34E3D}"));
    EXPECT_EQ(lib.session(u"gStServerNameNet"), QStringLiteral("KBiZelcuBD.KBiZelcu"));
    EXPECT_EQ(lib.session(u"gStPublicKeyToken"), QStringLiteral("b85f0e4297c61d3b"));
    // The objects made before the failure stay until the unload: the data modules and the
    // form whose start-up failed; the two windows after it were never made.
    EXPECT_TRUE(topLevelNames().contains(QStringLiteral("FrmBiZelcu")));
    EXPECT_FALSE(topLevelNames().contains(QStringLiteral("FrmSlArcon")));
    lib.unload();
    EXPECT_FALSE(topLevelNames().contains(QStringLiteral("FrmBiZelcu")));
}

// A password reads as null, just like a name that does not exist, so the caller cannot tell the
// two apart. The load's user name stays readable.
TEST_F(ModuleExports, PasswordsAreNotGivenOut)
{
    loadUnreachable(u"", u"");
    EXPECT_EQ(lib.sessionValue(u"gStClaveCarga"), nullptr);
    EXPECT_EQ(lib.sessionValue(u"gStClave"), nullptr);
    EXPECT_EQ(lib.sessionValue(u"nothing"), nullptr);
    EXPECT_EQ(lib.session(u"gStUsuarioCarga"), QStringLiteral("TARVEL"));
}

TEST_F(ModuleExports, WrongPasswordEndsTheLoadWithTheLoginError)
{
    // Unlike the unreachable host, this load gets as far as the login, so the error is about the
    // credentials and not the connection.
    EXPECT_EQ(loadDemo(u"wrong"), 0u);
    EXPECT_EQ(lib.error(), QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos"));
}

// ---- A load that opens the program -----------------------------------------------------

class LoadedModule : public ModuleExports {
protected:
    void SetUp() override
    {
        ModuleExports::SetUp();
        id = loadDemo();
        ASSERT_NE(id, 0u) << lib.error().toStdString();
        // The load returns a native window id. The widget can be looked up from it because the
        // module and the test share one Qt in the same process.
        form = QWidget::find(WId(id));
        ASSERT_NE(form, nullptr);
    }

    TarvelWindowId id = 0;
    // Owned by the module: tests must not delete it, and after an unload it points to a destroyed
    // object.
    QWidget* form = nullptr;
};

TEST_F(LoadedModule, HandsOutTheCourseRecordsFormAndFillsTheSession)
{
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmBiZelcu"));
    EXPECT_EQ(form->windowTitle(), kCaption);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(lib.error(), QString());
    EXPECT_EQ(lib.session(u"gStNombProg"), QStringLiteral("KBiZelcu"));
    EXPECT_EQ(lib.session(u"gStCodiUsua"), QStringLiteral("TARVEL"));
    EXPECT_EQ(lib.session(u"gStCodiEmpr"), QStringLiteral("1"));
    EXPECT_EQ(lib.session(u"gStTipoUsuario"), QStringLiteral("D"));
    EXPECT_EQ(lib.session(u"gStDriverDB"), QStringLiteral("SQLITE"));
    EXPECT_EQ(lib.session(u"gSmEmpresaActual"), QStringLiteral("1"));
    EXPECT_EQ(lib.session(u"gStVersionCliente"), QStringLiteral("14.0"));
    // The course file load window and the capture dialog exist, hidden.
    const QStringList names = topLevelNames();
    EXPECT_TRUE(names.contains(QStringLiteral("FrmSlArcon")));
    EXPECT_TRUE(names.contains(QStringLiteral("Captura")));
    // Checks each match and not just the first, since object names need not be unique among
    // windows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("FrmSlArcon") || w->objectName() == QLatin1String("Captura")) {
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        }
    }
}

// A host that speaks no Spanish of its own gets the module's texts in Spanish once it loads
// it: the module installs its translation (and Qt's) in the host's application.
TEST_F(LoadedModule, BringsItsSpanishTextsIntoTheHost)
{
    EXPECT_EQ(QCoreApplication::translate("TField", "'%1' is not a valid number for field '%2'"),
              QString::fromUtf8("'%1' no es un número válido para el campo '%2'"));
    EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."), QStringLiteral("Mostrar los detalles..."));
}

// The limit is the given size less a margin of 18 in height and 2 in width: 500 gives 482 and 800
// gives 798. The height comes first in the calls, while QSize takes the width first.
TEST_F(LoadedModule, ResizeCallsLimitTheForm)
{
    EXPECT_EQ(lib.resizeHeight(500), 0);
    // The height-only call is made first; the full resize after it must give the same height
    // limit.
    EXPECT_EQ(form->maximumHeight(), 482);
    EXPECT_EQ(lib.resize(500, 800), 0);
    EXPECT_EQ(form->maximumHeight(), 482);
    EXPECT_EQ(form->maximumWidth(), 798);
    EXPECT_EQ(lib.resize(600, 800), 0);
    EXPECT_EQ(form->maximumSize(), QSize(798, 582));
    // The text form accepts a plus sign: 700 - 18 = 682 and 900 - 2 = 898.
    EXPECT_EQ(lib.resizeW(u"700", u"+900"), 0);
    EXPECT_EQ(form->maximumSize(), QSize(898, 682));
    // Sizes below the margins give no room rather than a negative size.
    EXPECT_EQ(lib.resize(10, 1), 0);
    EXPECT_EQ(form->maximumSize(), QSize(0, 0));
    // Taking the margin from the smallest 32-bit integer would overflow in 32-bit arithmetic; the
    // limit must still come out as 0. At the other end it stops at QWIDGETSIZE_MAX, Qt's largest
    // widget size.
    EXPECT_EQ(lib.resize(INT32_MIN, INT32_MIN), 0);
    EXPECT_EQ(form->maximumSize(), QSize(0, 0));
    EXPECT_EQ(lib.resize(INT32_MAX, INT32_MAX), 0);
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Refused are empty text, the letter O in place of zero, blanks on either side, fractions, a lone
// sign, digits of another script, and 2147483648, one more than a 32-bit integer holds. A null
// pointer is reported as empty text. The message quotes the offending text unchanged.
TEST_F(LoadedModule, ResizeTextsThatAreNoIntegersLeaveTheFormAlone)
{
    // Sets known limits, 482 by 798, which each refused call must leave in place.
    ASSERT_EQ(lib.resize(500, 800), 0);
    const struct {
        const char16_t* alto;
        const char16_t* ancho;
        const char* bad;
    } cases[] = {
        {u"", u"800", ""},
        {u"500", u"8OO", "8OO"},
        {u" 500", u"800", " 500"},
        {u"500 ", u"800", "500 "},
        {u"5.5", u"800", "5.5"},
        {u"-", u"800", "-"},
        {u"2147483648", u"800", "2147483648"},
        {u"500", u"\u0668\u0660\u0660", "\u0668\u0660\u0660"},
        {nullptr, u"800", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        EXPECT_EQ(lib.resizeW(c.alto, c.ancho), -1);
        EXPECT_EQ(lib.error(), QStringLiteral("'%1' no es un valor entero válido").arg(QString::fromUtf8(c.bad)));
        EXPECT_EQ(form->maximumSize(), QSize(798, 482));
    }
    // Both ends of the 32-bit range are still valid, and a call that succeeds clears the error
    // left by the one before.
    EXPECT_EQ(lib.resizeW(u"-2147483648", u"2147483647"), 0);
    EXPECT_EQ(lib.error(), QString());
}

TEST_F(LoadedModule, UnloadDestroysTheObjectsAndASecondOneDoesNothing)
{
    lib.unload();
    // From here on form points to a destroyed widget, so the checks go by window id and object
    // name.
    EXPECT_EQ(QWidget::find(WId(id)), nullptr);
    const QStringList names = topLevelNames();
    for (const char* name : {"FrmBiZelcu", "FrmSlArcon", "Captura"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(name))) << name;
    // Session values stay after the unload until the next load.
    EXPECT_EQ(lib.session(u"gStCodiUsua"), QStringLiteral("TARVEL"));

    lib.unload();
    EXPECT_EQ(topLevelNames(), names);
    // With no form loaded there is nothing to resize: the call answers -1 and leaves a message.
    EXPECT_EQ(lib.resize(500, 800), -1);
    EXPECT_FALSE(lib.error().isEmpty());
}

// ---- A bare master form --------------------------------------------------------------

TEST_F(ModuleExports, FormCreateMakesAMasterFormTheResizeCallsActOn)
{
    QWidget owner;
    // Asking for the id makes Qt create the native window, so there is a real handle to pass as
    // owner.
    owner.winId();
    auto* form = static_cast<QWidget*>(lib.formCreate(TarvelWindowId(owner.winId())));
    ASSERT_NE(form, nullptr) << lib.error().toStdString();
    EXPECT_EQ(form->objectName(), QStringLiteral("frmFormaMaestro"));
    // Tested by class name through Qt's meta-object, which needs no declaration of the module's
    // form classes here.
    EXPECT_TRUE(form->inherits("TfrmFormaMaestro"));
    EXPECT_FALSE(form->inherits("TFrmBiZelcu"));
    // The same margin as for the loaded form: 300 - 18 = 282.
    EXPECT_EQ(lib.resizeHeight(300), 0);
    EXPECT_EQ(form->maximumHeight(), 282);
    // The bare form is no part of the load's objects: an unload leaves it.
    lib.unload();
    EXPECT_TRUE(QApplication::topLevelWidgets().contains(form));
}

// ---- The host's time zone ------------------------------------------------------------

// A host that leaves TZ unset: the load names the system zone file, so that reading local
// date-times does not look at the zone file again for every value.
TEST_F(ModuleExports, LoadInAHostWithoutTZNamesTheSystemZone)
{
    if (!QFile::exists(QStringLiteral("/etc/localtime")))
        GTEST_SKIP() << "this machine has no /etc/localtime";
    const QByteArray before = qgetenv("TZ");
    // qgetenv gives an empty value both for an unset variable and for one set to nothing, so this
    // flag is needed to restore the right one at the end.
    const bool had = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");
    loadUnreachable(u"", u"14.0");
    // The leading colon is the POSIX notation for a zone defined by the system, here by the path
    // of its file.
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    // A zone the host chose stays as it is.
    qputenv("TZ", "America/Bogota");
    loadUnreachable(u"", u"14.0");
    EXPECT_EQ(qgetenv("TZ"), QByteArray("America/Bogota"));
    // The environment belongs to the whole process, so the earlier state is put back for the tests
    // that follow.
    if (had)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
}

} // namespace
