// Edge cases of the section readers and writers, each family as a table of cases.
#include "main/settings/tests/testsupport.h"
#include "oxlkrn/kernel.h"

namespace oxl::main::testing {
namespace {

class Sections : public SettingsTest {};

// Grid, snap, angle, pick and precision tables: what a key's text leaves in its table.
TEST_F(Sections, GridTables) {
    struct Case {
        const char* ini;
        int32_t* (*table)(SettingsStore&);
        std::vector<int32_t> expected;  // the leading elements of the table
    };
    auto pick = [](SettingsStore& s) { return s.PickValues.data(); };
    auto angle = [](SettingsStore& s) { return s.AngleSnapValues.data(); };
    auto schGrid = [](SettingsStore& s) { return s.SchGridValues.data(); };
    auto schPrecision = [](SettingsStore& s) { return s.SchPrecisionValues.data(); };
    const Case cases[] = {
        // one number too few: element 4 keeps the factory 8
        {"PickTable=3, 1, 2, 4", pick, {3, 1, 2, 4, 8}},
        // nine numbers: the extra two are ignored
        {"AngleSnapTable=2,1,2,3,4,5,6,7,8", angle, {2, 1, 2, 3, 4, 5, 6}},
        // halves go to the even neighbour
        {"SchGridTable=1, 2.5, 3.5, -2.5, 100000.5, 5, 6", schGrid, {1, 2, 4, -2, 100000, 5, 6, 2, 500000}},
        // an in-use index outside the list becomes the factory index
        {"SchGridTable=9,1,2,3,4,5,6\nSchGridTableM=0,1,2,3,4,5,6", schGrid, {2, 1, 2, 3, 4, 5, 6, 2, 1}},
        {"PickTable=5,1,2,4,8", pick, {2, 1, 2, 4, 8}},
        {"AngleSnapTable=-1,1,2,3,4,5,6", angle, {1, 1, 2, 3, 4, 5, 6}},
        {"AngleSnapTable=6,1,2,3,4,5,6", angle, {6, 1, 2, 3, 4, 5, 6}},
        {"SchPrecision=16", schPrecision, {12, 254}},
        {"SchPrecision=15", schPrecision, {15, 254}},
        // an item without a leading number gives 0
        {"PickTable=1,x,2,4,8", pick, {1, 0, 2, 4, 8}},
        // a number beyond 32 bits keeps the element's value
        {"PickTable=1,1e12,2,4,8", pick, {1, 1, 2, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SettingsStore s;
        useFile(QString());
        ReadGridTables(s, service, KernelMode::SettingsFile);  // factory values first
        useFile(QStringLiteral("[Oxlen2K]\n") + QString::fromLatin1(c.ini) + u'\n');
        ReadGridTables(s, service, KernelMode::SettingsFile);
        const int32_t* t = c.table(s);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(t[i], c.expected[i]) << "element " << i;
    }
}

// Sizes: rows, bus and wire widths and the symbol line widths.
TEST_F(Sections, Sizes) {
    struct Case {
        const char* ini;
        int row;                      // -1: none checked
        std::array<int32_t, 3> cols;  // of that row
        int32_t bus, wire;
        std::vector<int32_t> lineWidths;  // leading symbol line widths
    };
    const std::vector<int32_t> factoryWidths{5080,   25400,  40640,  5080,   60960,  76200,  91440,  101600,
                                             111760, 152400, 177800, 203200, 228600, 254000, 304800, 406400};
    const Case cases[] = {
        {"LI3=10000", 4, {10000, 101600, 101600}, 50800, 5080, factoryWidths},
        {"AgapsLI=1,2,3", 0, {1, 2, 3}, 50800, 5080, factoryWidths},
        // present but empty: one item of value 0
        {"LI15=", 16, {0, 508000, 508000}, 50800, 5080, factoryWidths},
        // a number beyond 32 bits keeps the value
        {"LI0=1e12,5,6", 1, {12700, 5, 6}, 50800, 5080, factoryWidths},
        {"Buswidth=50800.5\nWirewidth=50801.5", -1, {}, 50800, 50802, factoryWidths},
        // "," ends the bus width's number
        {"Buswidth=1,5\nWirewidth= 7", -1, {}, 1, 7, factoryWidths},
        {"Buswidth=abc", -1, {}, 0, 5080, factoryWidths},
        {"LineWidths=1,2,3,4,5,6,7,8,9,10",
         -1,
         {},
         50800,
         5080,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 177800, 203200, 228600, 254000, 304800, 406400}},
        // single precision before rounding: 16777217 loses its lowest bit
        {"LineWidths=16777217", -1, {}, 50800, 5080, {16777216, 25400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SettingsStore s;
        useFile(QString());
        ReadSizes(s, service, KernelMode::SettingsFile);  // factory values first
        useFile(QStringLiteral("[SIZES]\n") + QString::fromLatin1(c.ini) + u'\n');
        ReadSizes(s, service, KernelMode::SettingsFile);
        if (c.row >= 0) {
            EXPECT_EQ(s.SizeGrid[size_t(c.row)], c.cols);
        }
        EXPECT_EQ(s.BusWidth, c.bus);
        EXPECT_EQ(s.WireWidth, c.wire);
        for (size_t i = 0; i < c.lineWidths.size(); ++i)
            EXPECT_EQ(s.SymbolLineWidths[i], c.lineWidths[i]) << i;
    }
    // The write-back form.
    useFile(QString());
    SettingsStore s;
    ReadSizes(s, service, KernelMode::SettingsFile);
    WriteSizes(s, service, KernelMode::SettingsFile);
    EXPECT_EQ(read("SIZES", "LI0"), "12700, 25400, 25400");
    EXPECT_EQ(read("SIZES", "Wirewidth"), "5080");
}

// Text sizes: a height comes back as the nearest multiple of 6.
TEST_F(Sections, TextSizes) {
    struct Case {
        const char* value;    // of T3
        int32_t unit;         // Unit1 = Unit2
        int32_t lineWidth;    // 33020 is the factory width of T3, kept when the item is missing
        const char* written;  // T3 written back
    };
    const Case cases[] = {
        {"9, 5", 2, 5, "12, 5"},
        {"15, 5", 2, 5, "12, 5"},
        {"21, 5", 4, 5, "24, 5"},
        {"100, 5", 17, 5, "102, 5"},
        {"457200", 76200, 33020, "457200, 33020"},
        {"", 0, 33020, "0, 33020"},
        {"-600, 1", -100, 1, "-600, 1"},
        // a height whose Unit2 x 6 would not fit 32 bits is not taken
        {"2147483904, 1", 76200, 1, "457200, 1"},
        {"1e10, 1", 76200, 1, "457200, 1"},
        {"2147483647, 1", 357913941, 1, "2147483646, 1"},
        {"2147483520, 1", 357913920, 1, "2147483520, 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SettingsStore s;
        useFile(QString());
        ReadTextSizes(s, service, KernelMode::SettingsFile);  // factory values first
        useFile(QStringLiteral("[TEXTS]\nT3=") + QString::fromLatin1(c.value) + u'\n');
        ReadTextSizes(s, service, KernelMode::SettingsFile);
        EXPECT_EQ(s.TextSizes[3].Unit1, c.unit);
        EXPECT_EQ(s.TextSizes[3].Unit2, c.unit);
        EXPECT_EQ(s.TextSizes[3].LineWidth, c.lineWidth);
        WriteTextSizes(s, service, KernelMode::SettingsFile);
        EXPECT_EQ(read("TEXTS", "T3"), c.written);
    }
}

// The unit pair of section UNIT and the other recovery settings.
TEST_F(Sections, RecoveryAndUnits) {
    struct Case {
        const char* ini;
        float interval;
        int32_t undo, undoLibEd;
        bool override_;
        int32_t unit;  // the store starts with unit 1
    };
    const Case cases[] = {
        {"[Oxlen2K]\nBackupInt=60", 60, 3, 3, false, 0},
        {"[Oxlen2K]\nBackupInt=1", 1, 3, 3, false, 0},
        {"[Oxlen2K]\nBackupInt=61", 5, 3, 3, false, 0},
        {"[Oxlen2K]\nBackupInt=0", 5, 3, 3, false, 0},
        {"[Oxlen2K]\nBackupInt=soon", 5, 3, 3, false, 0},
        {"[Oxlen2K]\nBackupInt=2,5", 2.5, 3, 3, false, 0},
        // the library editor's default depth is taken after the correction
        {"[UNDO]\nUNDO_REDO_LEVEL=0", 5, 1, 1, false, 0},
        {"[UNDO]\nUNDO_REDO_LEVEL=7\nUNDO_REDO_LEVEL_LIBED=-2", 5, 7, -2, false, 0},
        // one item sets the override and leaves the unit as it was
        {"[UNIT]\nSYSTEM=1", 5, 3, 3, true, 1},
        {"[UNIT]\nSYSTEM=0,1", 5, 3, 3, false, 1},
        {"[UNIT]\nSYSTEM=-1,0", 5, 3, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SettingsStore s;
        s.SystemUnit = 1;
        s.OverrideUnits = false;
        useFile(QString::fromLatin1(c.ini) + u'\n');
        ReadRecoverySettings(s, service);
        EXPECT_EQ(s.BackupInt, c.interval);
        EXPECT_EQ(s.UndoLevel, c.undo);
        EXPECT_EQ(s.UndoLevelLibEd, c.undoLibEd);
        EXPECT_EQ(s.OverrideUnits, c.override_);
        EXPECT_EQ(s.SystemUnit, c.unit);
    }
    SettingsStore s;
    s.OverrideUnits = true;
    s.SystemUnit = 1;
    s.BackupInt = 5;
    WriteRecoverySettings(s, service);
    EXPECT_EQ(read("UNIT", "SYSTEM"), "1,1");
    EXPECT_EQ(read("Oxlen2K", "BackupON"), "0");
}

TEST_F(Sections, ActiveApplications) {
    SettingsStore s;
    useFile("[Oxlen2K]\nApps=0,0,1\nAppsWin=1,1\n");
    ReadActiveApps(s, service);
    // three items: schematic and layout editors on, browser off, the explorer keeps its flag (off)
    EXPECT_EQ(s.AppStart, (std::array<int32_t, 4>{-1, -1, 0, 0}));
    EXPECT_EQ(s.AppWindow, (std::array<int32_t, 4>{0, -1, 0, 0}));
    // the dialog's Boolean form reads back to the same start behaviour
    useFile(QString());
    ReadAppsSettings(s, service);
    WriteAppsSettings(s, service);
    EXPECT_EQ(read("Oxlen2K", "Apps"), "-1,-1, 0,-1");
    ReadActiveApps(s, service);
    EXPECT_EQ(s.AppStart, (std::array<int32_t, 4>{-1, -1, 0, -1}));
}

TEST_F(Sections, PageAndBoardFormats) {
    struct Case {
        const char* ini;
        int32_t pageIndex, boardIndex;  // both start at 5
    };
    const Case cases[] = {
        {"SchDefPage=1,M2", 8, 5},
        {"SchDefPage=1,I6", 6, 5},
        {"SchDefPage=0", 13, 5},
        {"SchDefPage=2,I1", 13, 5},
        {"SchDefPage=none", 5, 5},
        {"SchDefPage=1, I3 ", 3, 5},
        {"SchDefPage=1,M", 6, 5},
        {"SchDefPage=1,X", 1, 5},
        {"SchDefPage=1", 5, 5},
        // a digit past the list means no default
        {"SchDefPage=1,M9", 13, 5},
        {"LayDefbord=1,4,4,I2", 5, 2},
        {"LayDefbord=1,BI2", 5, 5},
        {"LayDefbord=0", 5, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SettingsStore s;
        s.DefaultPageIndex = s.DefaultBoardIndex = 5;
        useFile(QStringLiteral("[FORMATS]\n") + QString::fromLatin1(c.ini) + u'\n');
        ReadPageFormatSettings(s, service);
        ReadBoardFormatSettings(s, service);
        EXPECT_EQ(s.DefaultPageIndex, c.pageIndex);
        EXPECT_EQ(s.DefaultBoardIndex, c.boardIndex);
    }

    SettingsStore s;
    s.DialogPageFormats[3] = {"Old", 1, 2};
    s.DialogPageFormats[4] = {"Old4", 1, 2};
    useFile("[FORMATS]\nI3=C,22\nI4=C,22,17,X\nM2=X,420.6,296.4\nI1=X,11.26,8.5\nM3=Y,0.4,0.6\n");
    ReadPageFormatSettings(s, service);
    EXPECT_EQ(s.DialogPageFormats[3].Name, "Old");   // two items: not taken
    EXPECT_EQ(s.DialogPageFormats[4].Name, "Old4");  // four items: not taken either
    // The sizes as the file holds them, every digit: the page rounds only what it shows, so an untouched
    // Accept writes them back as they were.
    EXPECT_EQ(s.DialogPageFormats[8].XSize, 420.6);
    EXPECT_EQ(s.DialogPageFormats[8].YSize, 296.4);
    EXPECT_EQ(s.DialogPageFormats[1].XSize, 11.26);
    EXPECT_EQ(s.DialogPageFormats[9].XSize, 0.4);
    EXPECT_EQ(s.DialogPageFormats[9].YSize, 0.6);
    ReadPageFormats(s, service);
    EXPECT_EQ(s.PageFormatTable[1][1].XSize, 420.6);  // the start-up table keeps the sizes unrounded too
    EXPECT_EQ(s.PageFormatTable[0][2].Name, "");      // not split into three: the entry keeps what it held
    s.DefaultPageIndex = 0;
    s.DefaultBoardIndex = 14;
    WritePageFormatSettings(s, service);
    WriteBoardFormatSettings(s, service);
    EXPECT_EQ(read("FORMATS", "SchDefPage"), "0");
    EXPECT_EQ(read("FORMATS", "LayDefbord"), "0");
    EXPECT_EQ(read("FORMATS", "M2"), "X, 420.6, 296.4");
    EXPECT_EQ(read("FORMATS", "I1"), "X, 11.26, 8.5");
}

TEST_F(Sections, Layers) {
    SettingsStore s;
    ReadLayers(s, service, KernelMode::SettingsFile);
    useFile("[LAYERS]\n3=INNER1\n4=B2,0.5,1.5\n5=C3,2.5,\n");
    ReadLayers(s, service, KernelMode::SettingsFile);
    EXPECT_EQ(s.Layers[3].Name, "INNER1");  // one item: the flag and colour stay
    EXPECT_EQ(s.Layers[3].Enabled, 0);
    EXPECT_EQ(s.Layers[3].Colour, 13);
    EXPECT_EQ(s.Layers[4].Enabled, 0);
    EXPECT_EQ(s.Layers[4].Colour, 2);
    EXPECT_EQ(s.Layers[5].Enabled, 2);
    EXPECT_EQ(s.Layers[5].Colour, 0);
    WriteLayers(s, service, KernelMode::SettingsFile);
    EXPECT_EQ(read("LAYERS", "4"), "B2, 0, 2");
    EXPECT_EQ(read("LAYERS", "1"), "COMP.MASK , 1, 11");
}

TEST_F(Sections, ColourCategories) {
    SettingsStore s;
    s.ColourTable = store.ColourTable;
    s.SchematicBackground = 77;
    useFile("[CATEGORIES]\n5=\n20=Stray,3,\n31=Background,40,\n63=Background,2,\n");
    ReadSchematicCategories(s, service, KernelMode::SettingsFile);
    ReadLayoutCategories(s, service, KernelMode::SettingsFile);
    EXPECT_EQ(s.SchematicCategories[4].Number, 4);
    EXPECT_EQ(s.SchematicCategories[5].Number, 6);  // categories after 5 move one entry down
    EXPECT_EQ(s.SchematicCategories[5].Name, "Pinout Text");
    EXPECT_EQ(s.SchematicCategories[20].Number, 31);
    EXPECT_EQ(s.SchematicCategories[20].Colour, 40);
    EXPECT_TRUE(s.SchematicCategories[21].Name.isEmpty());  // nothing left over past the last one read
    EXPECT_EQ(s.SchematicBackground, 77);                   // colour 40 is no colour of the table
    EXPECT_EQ(s.LayoutBackground, store.ColourTable[2]);
    WriteSchematicCategories(s, service, KernelMode::SettingsFile);
    EXPECT_EQ(read("CATEGORIES", "5"), "");  // not written: it keeps its empty value
    EXPECT_EQ(read("CATEGORIES", "20"), "Stray,3,");
    EXPECT_EQ(read("CATEGORIES", "6"), "Pinout Text, 7,");
    EXPECT_EQ(read("CATEGORIES", "14"), "OxSpice \"GND\" Marker, 5,");
}

TEST_F(Sections, Packaging) {
    PackagingPrefs p;
    ReadPackagingSettings(service, p);
    useFile(
        "[PACKAGING]\nPREFPINOUT=0,0,1\nPREFDESCRIPTION=1,1,3,1,0,0,0,0,0,1,4,Arial\n"
        "PREFCOMPNAME=1,1,2,1,5,\"Font, with comma\",extra\nPREFCOMPLABEL=\n");
    ReadPackagingSettings(service, p);
    ReadLabelSettings(service, p);
    EXPECT_EQ(p.PinoutPrefs.PinoutText, 0);
    EXPECT_EQ(p.PinoutPrefs.Format, 1);
    EXPECT_EQ(p.PinoutPrefs.Size, 1);  // positions past the third keep their values
    EXPECT_EQ(p.PinoutPrefs.FontName, "Oxlen 2000 Vector Font");
    EXPECT_EQ(p.DescriptionPrefs.FontName, "Arial");
    EXPECT_EQ(p.DescriptionPrefs.GroupNameAsValue, 1);
    EXPECT_EQ(p.DescriptionPrefs.Style, 4);
    EXPECT_EQ(p.CompNamePrefs.FontName, "Font, with comma");
    EXPECT_EQ(p.CompNamePrefs.Style, 5);
    EXPECT_EQ(p.CompLabelPrefs.Create, 0);  // an empty value sets position 1 only
    EXPECT_EQ(p.CompLabelPrefs.FontName, QString());
    WritePackagingSettings(p, service);
    EXPECT_EQ(read("PACKAGING", "PREFCOMPNAME"), "1, 1, 2, 1, 5,\"Font, with comma\"");
}

TEST_F(Sections, ImageSizes) {
    struct Case {
        const char* ini;
        int32_t explorer, tasks;
        // After a save of the sizes as read: a height beside another width becomes that width (icons are
        // square); otherwise the file's own values, and keys it lacks stay missing.
        const char *expWidth, *expHeight, *taskHeight;
    };
    const Case cases[] = {
        {"", 16, 16, "<missing>", "<missing>", "<missing>"},
        {"EXPWIDTH=24\nEXPHEIGHT=32", 24, 16, "24", "24", "<missing>"},
        {"EXPWIDTH=24\nEXPHEIGHT=24", 24, 16, "24", "24", "<missing>"},
        {"TASKWIDTH=20.5\nTASKHEIGHT=32", 16, 20, "<missing>", "<missing>", "20"},
        {"TASKWIDTH=21.5", 16, 22, "<missing>", "<missing>", "<missing>"},
        {"TASKWIDTH=big", 16, 0, "<missing>", "<missing>", "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SettingsStore s;
        useFile(QStringLiteral("[IMAGES]\n") + QString::fromLatin1(c.ini) + u'\n');
        ReadImageSizeSettings(s, service);
        EXPECT_EQ(s.ExplorerImageSize, c.explorer);
        EXPECT_EQ(s.TasksImageSize, c.tasks);
        WriteImageSizeSettings(s, service);
        EXPECT_EQ(read("IMAGES", "EXPWIDTH"), QString::fromLatin1(c.expWidth));
        EXPECT_EQ(read("IMAGES", "EXPHEIGHT"), QString::fromLatin1(c.expHeight));
        EXPECT_EQ(read("IMAGES", "TASKHEIGHT"), QString::fromLatin1(c.taskHeight));
        // A size the user chose is written, width and height alike.
        s.ExplorerImageSize = 20;
        WriteImageSizeSettings(s, service);
        EXPECT_EQ(read("IMAGES", "EXPWIDTH"), QStringLiteral("20"));
        EXPECT_EQ(read("IMAGES", "EXPHEIGHT"), QStringLiteral("20"));
    }
}

TEST_F(Sections, LibraryListsEndAtTheFirstGap) {
    LibraryLists lists;
    useFile("[DEVLIBS]\n1=A.PART\n2=B.PART\n4=D.PART\n[SCHLIBS]\n1=\n2=X.SYMBOL\n[LAYLIBS]\n1=P.PACKAGE\n");
    ReadLibraryLists(service, lists);
    EXPECT_EQ(lists.DevLibs, (QStringList{"", "A.PART", "B.PART"}));
    EXPECT_EQ(lists.schCount(), 0);
    EXPECT_EQ(lists.LayLibs, (QStringList{"", "P.PACKAGE"}));
}

TEST_F(Sections, RecentFiles) {
    struct Case {
        const char* before;  // keys 1 to 4
        const char* project;
        QStringList after;
    };
    const Case cases[] = {
        {"1=A.OPB\n2=B.OPB\n3=C.OPB\n4=D.OPB", "P.OPB", {"P.OPB", "A.OPB", "B.OPB", "C.OPB"}},
        {"1=A.OPB\n2=B.OPB\n3=C.OPB", "c.opb ", {"c.opb", "A.OPB", "B.OPB", "<missing>"}},
        {"1=A.OPB\n2=B.OPB\n3= C.opb", "C.OPB", {"C.OPB", "A.OPB", "B.OPB", "<missing>"}},
        {"1=P.OPB\n2=A.OPB", "P.OPB", {"P.OPB", "A.OPB", "<missing>", "<missing>"}},
        {"1=A.OPB", "P.OPB", {"P.OPB", "A.OPB", "<missing>", "<missing>"}},
        {"", "P.OPB", {"P.OPB", "<missing>", "<missing>", "<missing>"}},
        {"1=A.OPB\n2=none\n3=C.OPB", "P.OPB", {"P.OPB", "A.OPB", "C.OPB", "<missing>"}},
        // However a path was typed, the file is one entry, kept in its clean spelling.
        {"1=/x/A.OPB\n2=/x/B.OPB", "/x/y/../B.OPB", {"/x/B.OPB", "/x/A.OPB", "<missing>", "<missing>"}},
        {"1=/x/A.OPB\n2=/x/y/../B.OPB", "/x//./B.OPB", {"/x/B.OPB", "/x/A.OPB", "<missing>", "<missing>"}},
        {"1=/x/B.OPB", "/x/./sub/../B.OPB", {"/x/B.OPB", "<missing>", "<missing>", "<missing>"}},
        {"1=/x/A.OPB", "/x/sub/../../x/C.OPB", {"/x/C.OPB", "/x/A.OPB", "<missing>", "<missing>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        useFile(QStringLiteral("[RecentFiles]\n") + QString::fromLatin1(c.before) + u'\n');
        UpdateRecentFiles(service, QString::fromLatin1(c.project));
        QStringList after;
        for (int k = 1; k <= 4; ++k) after << read("RecentFiles", QString::number(k));
        EXPECT_EQ(after, c.after);
    }
    struct Cut {
        const char* text;
        const char* cut;
    };
    const Cut cuts[] = {
        {" /x/a.opb ", "/x/a.OPB"}, {"a.opb.bak", "a.OPB"}, {".OPB", ".OPB"}, {"abc", ".OPB"}};
    for (const Cut& c : cuts) {
        QString t = QString::fromLatin1(c.text);
        CutAtProjectExtension(t);
        EXPECT_EQ(t, c.cut);
    }
}

TEST_F(Sections, Languages) {
    struct Case {
        const char* ini;
        int entries;
        const char* folder;  // of the entry in use
        int32_t code;        // of the entry in use
    };
    const Case cases[] = {
        {"", 1, "English", 65535},
        {"Number=3\n1=Deutsch,German,65535", 3, "German", 65535},
        {"Number=3\nDefault=3\n1=Deutsch,German,65535", 3, "English", 65535},
        // a Default outside the table takes entry 1
        {"Number=2\nDefault=7\n1=Deutsch,German,1\n2=Nihongo,Japanese,4", 2, "German", 1},
        {"Number=1\nDefault=0\n1=Deutsch,German,1", 1, "German", 1},
        // two items keep the code of a fresh entry; one item also has no folder
        {"1=Deutsch,German", 1, "German", 0},
        {"1=Deutsch", 1, "", 0},
        // a folder that is not a plain folder name is not taken
        {"1=Evil,..\\..\\etc,65535", 1, "", 65535},
        {"1=Evil,..,65535", 1, "", 65535},
        {"1=Evil,a/b,65535", 1, "", 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SettingsStore s;
        useFile(QStringLiteral("[COUNTRY]\n") + QString::fromLatin1(c.ini) + u'\n');
        ReadLanguageTable(s, service);
        SetLanguagePath(s, service);
        EXPECT_EQ(int(s.Languages.size()) - 1, c.entries);
        EXPECT_EQ(CurrentLanguage(s).Folder, c.folder);
        EXPECT_EQ(CurrentLanguage(s).Code, c.code);
        EXPECT_TRUE(s.LanguagePath.endsWith(QStringLiteral("/COUNTRY/") + c.folder))
            << s.LanguagePath.toStdString();
    }
}

TEST_F(Sections, LanguageSwitchWritesTheChoiceAndTellsEveryModule) {
    useFile("[COUNTRY]\nNumber=2\n1=English,English,65535\n2=Deutsch,German,65535\n");
    ASSERT_TRUE(LoadOptionSettings(env, 0));
    ASSERT_TRUE(SaveOptionSettings(env, 0, false));
    EXPECT_EQ(read("COUNTRY", "Default"), "<missing>");  // no language change: COUNTRY untouched
    store.SelectedLanguage = 2;
    store.OptionChanges = change::Language | change::Refresh;
    host.notices.clear();
    ASSERT_TRUE(SaveOptionSettings(env, 0, false));
    EXPECT_EQ(read("COUNTRY", "Default"), "2");
    EXPECT_TRUE(store.LanguagePath.endsWith("/COUNTRY/German")) << store.LanguagePath.toStdString();
    EXPECT_EQ(host.notices, (QStringList{"ALL LZ", "MAIN Oxlen2000,LZ", "ALL UP", "MAIN Oxlen2000,UP"}));
    // the dialog reloads: both indexes follow the file
    ASSERT_TRUE(LoadOptionSettings(env, 0));
    EXPECT_EQ(store.LoadedLanguage, 2);
}

TEST_F(Sections, LanguageLocalID) {
    const std::pair<int32_t, const char*> cases[] = {{0x0804, "2"}, {0x0404, "2"},     {0x0411, "4"},
                                                     {0x0412, "8"}, {0x0409, "65535"}, {0x0407, "65535"}};
    for (const auto& [lcid, id] : cases) {
        host.lcid = lcid;
        SetLanguageLocalID(host);
        EXPECT_EQ(service.KernelStringText(E_GetString("LanguageLocalID")), id) << lcid;
    }
}

TEST_F(Sections, OptionNotices) {
    struct Case {
        int32_t changes;
        QStringList notices;
        const char* ssq;
    };
    const Case cases[] = {
        {change::Refresh, {"ALL UP", "MAIN Oxlen2000,UP"}, "0"},
        {change::Refresh | change::Options,
         {"ALL OP", "MAIN Oxlen2000,OP", "ALL UP", "MAIN Oxlen2000,UP"},
         "0"},
        {change::Refresh | change::Libraries,
         {"O2KEXPLR O2KEXPLR,RF", "O2KBRWSR O2KBRWSR,RF", "ALL UP", "MAIN Oxlen2000,UP"},
         "1"},
        {0, {}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes);
        E_SetString("SSQ", "0");
        host.notices.clear();
        ASSERT_TRUE(LoadOptionSettings(env, 0));
        store.OptionChanges = c.changes;
        ASSERT_TRUE(SaveOptionSettings(env, 0, false));
        EXPECT_EQ(host.notices, c.notices);
        EXPECT_STREQ(E_GetString("SSQ"), c.ssq);
        EXPECT_EQ(store.OptionChanges, 0);
    }
}

}  // namespace
}  // namespace oxl::main::testing
