// The aperture table file, name dictionaries and the dialogs of the store.
#include "main/settings/tests/testsupport.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

class Files : public SettingsTest {
protected:
    QString sysDir;

    void SetUp() override {
        SettingsTest::SetUp();
        sysDir = dir.filePath("SYS");
        QDir().mkpath(sysDir);
        store.folders.SysDir = sysDir;
    }

    QString writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    int32_t readApertures(const QString& name) {
        store.Aper = name;
        int32_t error = -7;
        ReadAptFile(store, service, host, error, ".APT");
        return error;
    }
};

TEST_F(Files, ApertureTableOfTheDefaultNameIsFoundInAnyCase) {
    writeFile(sysDir + "/none.apt",
              "254000,10,11,0\r\n508000,12,0,0\r\n\"#\",\"#\",\"#\",\"#\"\r\nignored\r\n");
    ReadAptName(store, service);  // no [POSTART]: "NONE"
    EXPECT_EQ(readApertures(store.Aper), 0);
    ASSERT_EQ(store.ApertureTable.size(), 3u);
    EXPECT_EQ(store.ApertureTable[1].Size, 254000);
    EXPECT_EQ(store.ApertureTable[1].LineDCode, 10);
    EXPECT_EQ(store.ApertureTable[1].RoundDCode, 11);
    EXPECT_EQ(store.ApertureTable[2].Size, 508000);
    EXPECT_EQ(store.ApertureTable[2].LineDCode, 12);
    EXPECT_EQ(store.ApertureTable[2].Flag, 0);
    EXPECT_TRUE(host.script.record().empty());
}

TEST_F(Files, ApertureTableFailures) {
    struct Case {
        const char* name;
        QByteArray text;      // of the file named name + ".APT"; empty: no file
        int32_t error;        // the error flag
        const char* message;  // the message shown, "" for none
        const char* title;
    };
    const Case cases[] = {
        // the first entry ends the table: empty, no error, no message
        {"EMPTY", "#,#,#,#\n", 0, "", ""},
        // items read as leading numbers, spread over lines as the field input takes them
        {"SPREAD", "100,1\n2,3,200,4,5,6\n#,0,0,0\n", 0, "", ""},
        // the file ends before its "#" entry
        {"SHORT", "254000,10,11,0\n508000,12\n", 1, "Can't read file: ", "Input past end of file"},
        {"HUGE", "99999999999,1,2,3\n#,#,#,#\n", 1, "Can't read file: ", "Overflow"},
        {"MISSING", "", 1, "Path not found", "Oxlen 2000 - Oxlen 2000 (Test)"},
        // a name that is not a plain file name is not looked up anywhere
        {"../SYS/EMPTY", "", 1, "Path not found", "Oxlen 2000 - Oxlen 2000 (Test)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.script.clearRecord();
        if (!c.text.isEmpty()) writeFile(sysDir + "/" + c.name + ".APT", c.text);
        if (*c.message) host.script.onMessageBox(containing(c.message)).answer(Answer::OK);
        store.ApertureTable.assign(3, AptEntry{5});
        EXPECT_EQ(readApertures(c.name), c.error);
        if (c.error) {
            // a failed read leaves no entries behind
            EXPECT_EQ(store.ApertureTable.size(), 1u);
        }
        if (*c.message) {
            ASSERT_EQ(host.script.record().size(), 1u);
            EXPECT_EQ(host.script.record()[0].title, c.title);
            EXPECT_EQ(host.script.record()[0].style, 48 + 4096);
        } else {
            EXPECT_TRUE(host.script.record().empty());
        }
        EXPECT_TRUE(host.script.pending().isEmpty());
    }
    readApertures("SPREAD");
    ASSERT_EQ(store.ApertureTable.size(), 3u);
    EXPECT_EQ(store.ApertureTable[1].SquareDCode, 3);
    EXPECT_EQ(store.ApertureTable[2].Size, 200);
    // The file as it lies on this system, never the folder joined with a "\".
    EXPECT_EQ(store.CurrentFileName, sysDir + "/SPREAD.APT");
}

TEST_F(Files, ApertureSizeSearch) {
    struct Case {
        int32_t size, found, index;  // index -1: not looked at
    };
    const Case cases[] = {{25, 0, 3},  {5, 0, 1},   {35, 0, 4}, {20, 2, -1},
                          {10, 1, -1}, {30, 3, -1}, {15, 0, 2}};
    store.ApertureTable = {{}, {10}, {20}, {30}};
    for (const Case& c : cases) {
        int32_t found = -1, index = -1;
        FindApertureSize(store, found, c.size, index);
        EXPECT_EQ(found, c.found) << c.size;
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index) << c.size;
        }
    }
    store.ApertureTable.assign(1, AptEntry{});
    int32_t found = -1, index = -1;
    FindApertureSize(store, found, 20, index);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(index, 0);
}

TEST_F(Files, DCodeCellText) {
    const std::pair<int32_t, const char*> cases[] = {{0, "         "}, {7, "D7*  "},    {10, "D10* "},
                                                     {100, "D100*"},   {1234, "D1234"}, {-5, "D5*  "}};
    for (const auto& [code, text] : cases) EXPECT_EQ(FormatDCode(code), text) << code;
}

TEST_F(Files, NameDictionary) {
    const QString path = writeFile(dir.filePath("names.oxd"),
                                   "R1,RES1\n"
                                   "single\n"
                                   "\n"
                                   "  C1 , CAP 1 ,extra\n"
                                   "\"A,B\",Q\n" +
                                       QByteArray(98, 'x') + ",y\n" + QByteArray(97, 'z') + ",y\n");
    NameDictionary dictionary;
    int32_t error = -1;
    LoadNameDictionary(store, service, host, error, path, dictionary);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(dictionary.size(), 5u);
    EXPECT_EQ(dictionary[1].Name, "R1");
    EXPECT_EQ(dictionary[1].MappedName, "RES1");
    EXPECT_EQ(dictionary[2].Name, "C1");
    EXPECT_EQ(dictionary[2].MappedName, "CAP 1");
    EXPECT_EQ(dictionary[3].Name, "A,B");
    EXPECT_EQ(dictionary[4].Name, QString(97, u'z'));  // a line of 100 characters or more is skipped

    // A file that cannot be read is reported and leaves the dictionary as it was.
    host.script.onMessageBox(containing("Can't read file: ")).answer(Answer::OK);
    LoadNameDictionary(store, service, host, error, dir.filePath("missing.oxd"), dictionary);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(dictionary.size(), 5u);
    EXPECT_TRUE(host.script.record().back().text.endsWith("missing.oxd"));
}

TEST_F(Files, FolderPickerAndQuestion) {
    host.script.onFolderDialog(containing("Select Job Files path")).answer("/data/JOB");
    EXPECT_EQ(BrowseForFolder(host, "Select Job Files path :"), "/data/JOB");
    host.script.onFolderDialog().cancel();
    EXPECT_EQ(BrowseForFolder(host, "Select Job Files path :"), "");

    host.script.onMessageBox(containing("Save changes?")).answer(Answer::Cancel);
    int32_t answer = 0;
    AskYesNoCancel(host, answer, "Save changes?", "Close Project");
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(host.script.record().back().style, 4131);
    EXPECT_EQ(host.script.record().back().title, "Close Project");
}

}  // namespace
}  // namespace oxl::main::testing
