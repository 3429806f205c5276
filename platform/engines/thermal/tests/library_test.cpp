// Thermal part libraries: parsing, case, comments and bad lines, first match across files, the selected
// library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/thermal/oxlthm2k.h"

using namespace oxl::thm;

namespace {

// The engine's messages are UTF-8, as the windows read them: a path stands in them with all its letters.
std::string utf8(const QString& path) {
    return path.toStdString();
}

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class ThermalLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        lib = dir.filePath("LIB");
        QDir().mkpath(lib);
        write(lib + "/A.TAL",
              "OXTAL 1\r\n"
              "# sample parts\r\n"
              "\r\n"
              "R1K,28,0,0.125,20,250\r\n"
              "SHORT,28,0,0.1\r\n"            // too few fields
              "BADNUM,28,x,0.1,20,250\r\n"    // not a number
              "BADCODE,300,0,0.1,20,250\r\n"  // package code beyond a byte
              "THISNAMEISTOOLONG,28,0,1,2,3\r\n"
              "  bc547 , 1, 0 , 0.5, 83, 200 \r\n"
              "DUP,30,0,1,10,100\r\n");
        write(lib + "/b.tal", "OXTAL 1\nDUP,51,0,2,20,200\nLM317,23,0.1,2.5,5,50\n");
        write(lib + "/C.TAL", "not a library\nZZZ,1,0,1,1,1\n");
        write(lib + "/D.TXT", "OXTAL 1\nTXTONLY,1,0,1,1,1\n");
        ini = dir.filePath("OXLEN2K.INI");
        write(ini, ("[Oxlen2K]\nLibDir=" + lib + "\n").toUtf8());
        std::string circuit = "MAIN", page = "PAGE";
        ASSERT_NE(DB_CreateDataBase("THMLIB", circuit, page), 0);
        THM_A_Oxlen_LoadDataBase(ini.toStdString());
    }
    void TearDown() override {
        THM_L_LibraryFree();
        THM_A_DeleteDataBase();
        DB_DiscardDataBase();
    }
    QTemporaryDir dir;
    QString lib, ini;
};

TEST_F(ThermalLibrary, SearchesEveryLibraryInNameOrderAndTakesTheFirstMatch) {
    struct Case {
        const char* name;
        bool found;
        int code;
        double maxPower, rjc, rca;
    };
    const Case cases[] = {
        {"R1K", true, 28, 0.125, 20, 250},
        {"r1k", true, 28, 0.125, 20, 250},  // letter case ignored
        {"BC547", true, 1, 0.5, 83, 200},   // blanks around fields
        {"DUP", true, 30, 1, 10, 100},      // "A.TAL" before "b.tal"
        {"LM317", true, 23, 2.5, 5, 50},    // only in the second file
        {"SHORT", false, 0, 0, 0, 0},
        {"BADNUM", false, 0, 0, 0, 0},
        {"BADCODE", false, 0, 0, 0, 0},
        {"THISNAMEISTOOLONG", false, 0, 0, 0, 0},
        {"ZZZ", false, 0, 0, 0, 0},      // file without the signature
        {"TXTONLY", false, 0, 0, 0, 0},  // not a ".TAL"
        {"# sample parts", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThermalDeviceRecord rec;
        ASSERT_EQ(THM_G_GetDeviceParameters(c.name, rec) != 0, c.found);
        if (!c.found) continue;
        EXPECT_EQ(rec.packageCode, c.code);
        EXPECT_DOUBLE_EQ(rec.maxPower, c.maxPower);
        EXPECT_DOUBLE_EQ(rec.rjc, c.rjc);
        EXPECT_DOUBLE_EQ(rec.rca, c.rca);
    }
}

TEST_F(ThermalLibrary, SelectedLibrarySearchesOnlyItself) {
    ThermalDeviceRecord rec;
    EXPECT_EQ(THM_L_DeviceSearch("DUP", rec), 0);                       // nothing selected yet
    ASSERT_EQ(THM_L_LibrarySelect((lib + "/B.TAL").toStdString()), 0);  // found in any letter case
    ASSERT_EQ(THM_L_DeviceSearch("dup", rec), 1);
    EXPECT_EQ(rec.packageCode, 51);
    EXPECT_EQ(rec.partName, "DUP");
    EXPECT_EQ(THM_L_DeviceSearch("R1K", rec), 0);
    EXPECT_NE(THM_L_LibrarySelect((lib + "/C.TAL").toStdString()), 0);  // no signature: refused
    EXPECT_EQ(THM_A_ErrorFunc(), kFnLibrary);
    EXPECT_EQ(THM_L_DeviceSearch("DUP", rec), 0);
    EXPECT_NE(THM_L_LibrarySelect((lib + "/MISSING.TAL").toStdString()), 0);
    ASSERT_EQ(THM_L_LibrarySelect((lib + "/A.TAL").toStdString()), 0);
    EXPECT_EQ(THM_L_LibraryFree(), 1);
    EXPECT_EQ(THM_L_DeviceSearch("R1K", rec), 0);
}

// A library that is a link to a device or a FIFO is no file the folder's list offers: the search passes it
// over without opening it. One with a line no part record can be is refused and named. Either way the search
// goes on in the other libraries, and selecting the name itself is refused and named.
TEST_F(ThermalLibrary, HostileLibrariesAreRefusedAndNamed) {
    struct {
        const char* file;
        const char* why;
    } const cases[] = {{"/0ZERO.TAL", nullptr}, {"/0FIFO.TAL", nullptr}, {"/0LONG.TAL", "line 3 is longer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = lib + QString::fromLatin1(c.file);
        if (QByteArray(c.file).contains("ZERO")) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        }
        if (QByteArray(c.file).contains("FIFO")) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        if (QByteArray(c.file).contains("LONG"))
            write(path, "OXTAL 1\nR1K,1,0,1,1,1\n" + QByteArray(1 << 20, '9'));
        ThermalDeviceRecord rec;
        EXPECT_EQ(THM_G_GetDeviceParameters("NOSUCH", rec), 0);
        if (c.why)
            EXPECT_NE(THM_A_ErrorMessage().find(utf8(path) + ": " + c.why), std::string::npos)
                << THM_A_ErrorMessage();
        else
            EXPECT_EQ(THM_A_ErrorMessage().find(utf8(path)), std::string::npos) << THM_A_ErrorMessage();
        ASSERT_EQ(THM_G_GetDeviceParameters("LM317", rec), 1);  // found in a library after it
        EXPECT_EQ(rec.packageCode, 23);
        EXPECT_NE(THM_L_LibrarySelect(path.toStdString()), 0);
        EXPECT_NE(THM_A_ErrorMessage().find(utf8(path)), std::string::npos);
        QFile::remove(path);
    }
}

// A damaged "STANDARD.TAL" is named with what is wrong, never passed over as a part it does not hold: an
// empty one, one whose signature is garbled, one whose part line is cut short. A part found elsewhere needs
// no word.
TEST_F(ThermalLibrary, ADamagedLibraryIsNamed) {
    for (const char* other : {"/A.TAL", "/b.tal", "/C.TAL"}) QFile::remove(lib + other);
    const QString path = lib + "/STANDARD.TAL";
    const struct {
        QByteArray text;
        const char* why;
    } cases[] = {{"", "the file is empty"},
                 {"OXT\x01L 1\nR5W,28,0,5,20,50\n", "its first line is not \"OXTAL 1\""},
                 {"OXTAL 1\nR1K,28,0,0.125,20,250\nR5W,28,0,5\n", "line 3 is no part record"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        write(path, c.text);
        ThermalDeviceRecord rec;
        EXPECT_EQ(THM_G_GetDeviceParameters("R5W", rec), 0);
        EXPECT_NE(THM_A_ErrorMessage().find(utf8(path) + ": "), std::string::npos) << THM_A_ErrorMessage();
        EXPECT_NE(THM_A_ErrorMessage().find(c.why), std::string::npos) << THM_A_ErrorMessage();
    }
    ThermalDeviceRecord rec;
    ASSERT_EQ(THM_G_GetDeviceParameters("R1K", rec), 1);
    EXPECT_EQ(THM_A_ErrorMessage(), "");
}

TEST_F(ThermalLibrary, NoLibraryFolderFindsNothing) {
    write(ini, "[Oxlen2K]\n");
    ThermalDeviceRecord rec;
    EXPECT_EQ(THM_G_GetDeviceParameters("R1K", rec), 0);
}

}  // namespace

// A library in a folder named in letters beyond Windows-1252 is named with the path's own letters, never
// with a "?" for each; selecting it names it so too.
TEST_F(ThermalLibrary, APathInAnyLettersIsNamedAsItIs) {
    const QString folder = dir.filePath(QStringLiteral("\u0411\u0438\u0431\u043b-\u56de\u8def-\u00fc"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/STANDARD.TAL");
    write(path, "");
    write(ini, ("[Oxlen2K]\nLibDir=" + folder + "\n").toUtf8());
    THM_A_Oxlen_LoadDataBase(ini.toStdString());
    ThermalDeviceRecord rec;
    EXPECT_EQ(THM_G_GetDeviceParameters("R5W", rec), 0);
    const QString shown = QString::fromStdString(THM_A_ErrorMessage());
    EXPECT_TRUE(shown.contains(path + QStringLiteral(": the file is empty"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(u'?')) << shown.toStdString();
    EXPECT_NE(THM_L_LibrarySelect(QFile::encodeName(path).toStdString()), 0);
    EXPECT_TRUE(QString::fromStdString(THM_A_ErrorMessage()).contains(path)) << THM_A_ErrorMessage();
}
