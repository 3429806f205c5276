// The kernel's system tables filled from the settings file and written back, the settings file's scope and
// the project's kept apart.
#include <QFileInfo>
#include <cstring>

#include "main/settings/kerneltables.h"
#include "main/settings/project_settings.h"
#include "main/settings/tests/testsupport.h"
#include "oxlkrn/kernel.h"

namespace oxl::main::testing {
namespace {

template <typename T>
T TableValue(int32_t table, int offset) {
    T v{};
    std::memcpy(&v, E_SysTable(table) + offset, sizeof v);
    return v;
}

int32_t TableLong(int32_t table, int index) {
    return TableValue<int32_t>(table, 4 * index);
}

class KernelTables : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_GT(DB_CreateDataBase("Untitled", circuit, page), 0);
    }
    void TearDown() override { DB_DiscardDataBase(); }

    // A settings file with values off the factory path in every size-like section.
    void useProjectLikeFile() {
        useFile(
            "[TEXTS]\nT1=600, 11\nT31=1200, 22\n"
            "[SIZES]\nAgapsLI=1,2,3\nLI0=10,20,30\nLI15=160,161,162\nBuswidth=777\nWirewidth=1000\n"
            "LineWidths=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
            "[Oxlen2K]\nSchGridTable=3,1,2,3,4,5,6\nPickTable=4,9,8,7,6\nLayPrecision=5\n"
            "[LAYERS]\n0=TOP,0,7\n15=P,1,3\n16=Q,1,4\n31=BOTTOM,1,31\n"
            "[CATEGORIES]\n0=Outline,9,\n31=Background,3,\n63=Background,5,\n");
    }
};

TEST_F(KernelTables, FilledFromTheFileAndWrittenBack) {
    useProjectLikeFile();
    const QString path = service.GetFileName();
    const auto before = QFileInfo(path).lastModified();
    LoadAllSettings(env, KernelMode::SettingsFile);
    SaveSizeSettings(env, KernelMode::Kernel);  // the start-up bracket: the file's values into the kernel

    // text size table: entries of three Longs, height / 6
    const int32_t* texts = reinterpret_cast<const int32_t*>(DB_TextSizeTable());
    EXPECT_EQ(texts[3], 100);
    EXPECT_EQ(texts[4], 100);
    EXPECT_EQ(texts[5], 11);
    EXPECT_EQ(texts[31 * 3 + 1], 200);
    EXPECT_EQ(texts[31 * 3 + 2], 22);
    // sizes
    EXPECT_EQ(TableLong(10, 0), 1);
    EXPECT_EQ(TableLong(10, 2), 3);
    EXPECT_EQ(TableLong(9, 0), 10);
    EXPECT_EQ(TableLong(9, 2), 30);
    EXPECT_EQ(TableLong(9, 45), 160);
    EXPECT_EQ(TableLong(9, 47), 162);
    EXPECT_EQ(TableLong(13, 0), 777);
    EXPECT_EQ(TableLong(14, 0), 1000);
    EXPECT_EQ(TableLong(19, 0), 1000 + 20320);
    EXPECT_EQ(TableLong(15, 15), 16);
    // grids
    EXPECT_EQ(TableLong(3, 0), 3);
    EXPECT_EQ(TableLong(3, 6), 6);
    EXPECT_EQ(TableLong(3, 8), 500000);
    EXPECT_EQ(TableLong(8, 0), 4);
    EXPECT_EQ(TableLong(8, 4), 6);
    EXPECT_EQ(TableLong(21, 0), 5);
    EXPECT_EQ(TableLong(20, 0), 12);
    EXPECT_EQ(TableLong(7, 6), 90000);
    // layers: names on the layer objects, colours in table 2, enable flags 16 to a word in table 11
    EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 1)), "TOP");
    EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 32)), "BOTTOM");
    EXPECT_EQ(E_SysTable(2)[0], 7);
    EXPECT_EQ(E_SysTable(2)[31], 31);
    const uint16_t word0 = TableValue<uint16_t>(11, 0), word1 = TableValue<uint16_t>(11, 2);
    EXPECT_EQ(word0 & 1, 0);            // layer 1 disabled
    EXPECT_EQ(word0 & 0x8000, 0x8000);  // layer 16: bit 15 of the first word
    EXPECT_EQ(word1 & 1, 1);            // layer 17: bit 0 of the second word
    EXPECT_EQ(word1 & 0x8000, 0x8000);
    // categories
    EXPECT_EQ(E_SysTable(1)[0], 9);
    EXPECT_EQ(E_SysTable(1)[31], 3);
    EXPECT_EQ(E_SysTable(1)[63], 5);
    EXPECT_EQ(QFileInfo(path).lastModified(), before) << "the kernel scope must not write the file";

    // The kernel's values read back into a fresh store equal the file's.
    SettingsStore back;
    back.ColourTable = store.ColourTable;
    SettingsEnv env2{back, service, host};
    LoadAllSettings(env2, KernelMode::Kernel);
    for (size_t n = 0; n < 32; ++n) {
        EXPECT_EQ(back.TextSizes[n].Unit2, store.TextSizes[n].Unit2) << n;
        EXPECT_EQ(back.TextSizes[n].LineWidth, store.TextSizes[n].LineWidth) << n;
    }
    EXPECT_EQ(back.SizeGrid, store.SizeGrid);
    EXPECT_EQ(back.BusWidth, 777);
    EXPECT_EQ(back.SymbolLineWidths, store.SymbolLineWidths);
    EXPECT_EQ(back.SchGridValues, store.SchGridValues);
    EXPECT_EQ(back.PickValues, store.PickValues);
    EXPECT_EQ(back.LayPrecisionValues, store.LayPrecisionValues);
    for (size_t n = 0; n < 32; ++n) {
        EXPECT_EQ(back.Layers[n].Name, store.Layers[n].Name) << n;
        EXPECT_EQ(back.Layers[n].Colour, store.Layers[n].Colour) << n;
        EXPECT_EQ(back.Layers[n].Enabled, store.Layers[n].Enabled) << n;
    }
    EXPECT_EQ(back.SchematicCategories[0].Colour, 9);
    EXPECT_EQ(back.SchematicBackground, store.ColourTable[3]);
    EXPECT_EQ(back.LayoutBackground, store.ColourTable[5]);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

TEST_F(KernelTables, ProjectScopeAndSystemScopeStayApart) {
    useProjectLikeFile();
    LoadAllSettings(env, KernelMode::SettingsFile);
    SaveSizeSettings(env, KernelMode::Kernel);
    // The project changes its own settings in the kernel.
    const int32_t projectGrid[14] = {5, 11, 12, 13, 14, 15, 16, 1, 21, 22, 23, 24, 25, 26};
    std::memcpy(E_SysTable(3), projectGrid, sizeof projectGrid);
    const int32_t bus = 4242;
    std::memcpy(E_SysTable(13), &bus, 4);
    const int32_t unit = 50;
    std::memcpy(DB_TextSizeTable() + 12 * 2 + 4, &unit, 4);  // Unit2 of entry 2
    O_Rename(OA_Object(DB_LayerArray(), 2), "PROJECT");

    // System options: the settings file's values.
    ASSERT_TRUE(LoadOptionSettings(env, 0));
    EXPECT_EQ(store.SchGridValues[0], 3);
    EXPECT_EQ(store.BusWidth, 777);
    EXPECT_EQ(store.Layers[1].Name, "COMP.MASK ");
    // Project options: the project's values, the file's where the kernel keeps none.
    ASSERT_TRUE(LoadOptionSettings(env, 1));
    EXPECT_EQ(store.SchGridValues[0], 5);
    EXPECT_EQ(store.SchGridValues[1], 11);
    EXPECT_EQ(store.BusWidth, 4242);
    EXPECT_EQ(store.TextSizes[2].Unit2, 50);
    EXPECT_EQ(store.Layers[1].Name, "PROJECT");
    EXPECT_EQ(store.DialogPageFormats[1].Name, "A(landscape)");

    // A project loaded keeps its own text sizes, sizes and grids: the program takes them from the kernel,
    // which keeps them.
    ASSERT_TRUE(LoadOptionSettings(env, 0));
    TakeProjectSizeSettings(env);
    EXPECT_EQ(TableLong(3, 0), 5);
    EXPECT_EQ(TableLong(13, 0), 4242);
    EXPECT_EQ(store.SchGridValues[0], 5);
    EXPECT_EQ(store.BusWidth, 4242);
    EXPECT_EQ(store.TextSizes[2].Unit2, 50);
}

// A project that holds some size tables and not others (a sample held text sizes but no bus, wire or symbol
// line widths, so every wire and symbol line was drawn at width 0) takes the settings file's values for each
// table it holds as all zero, that table alone; the tables it holds stay its own.
TEST_F(KernelTables, EachSizeTableAProjectHoldsAsZeroTakesTheSettingsFilesValues) {
    useProjectLikeFile();
    LoadAllSettings(env, KernelMode::SettingsFile);
    SaveSizeSettings(env, KernelMode::Kernel);
    SettingsStore file;
    ReadGridTableSettings(file, service);
    ASSERT_NE(file.SchGridValues[1], 0);
    // The project's own bus width and pick table; no wire or symbol line widths, no schematic grid.
    const int32_t bus = 4242, zero = 0, pick[5] = {1, 3, 5, 7, 9};
    std::memcpy(E_SysTable(13), &bus, 4);
    std::memcpy(E_SysTable(14), &zero, 4);
    std::memset(E_SysTable(15), 0, 64);
    std::memset(E_SysTable(3), 0, 56);
    std::memcpy(E_SysTable(8), pick, sizeof pick);
    const int32_t unit = 50;
    std::memcpy(DB_TextSizeTable() + 12 * 2 + 4, &unit, 4);  // Unit2 of entry 2: the project's own

    TakeProjectSizeSettings(env);
    EXPECT_EQ(TableLong(13, 0), 4242);
    EXPECT_EQ(store.BusWidth, 4242);
    EXPECT_EQ(TableLong(14, 0), 1000);
    EXPECT_EQ(store.WireWidth, 1000);
    EXPECT_EQ(TableLong(19, 0), 1000 + 20320);  // the wire width the editors add their margin to
    for (int i = 0; i < 16; ++i) EXPECT_EQ(TableLong(15, i), i + 1) << i;
    for (int i = 0; i < 14; ++i) EXPECT_EQ(TableLong(3, i), file.SchGridValues[size_t(i)]) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TableLong(8, i), pick[i]) << i;
    EXPECT_EQ(store.TextSizes[2].Unit2, 50);

    // A project without text sizes takes the file's text sizes and keeps its widths.
    std::memset(DB_TextSizeTable(), 0, 384);
    TakeProjectSizeSettings(env);
    const int32_t* texts = reinterpret_cast<const int32_t*>(DB_TextSizeTable());
    EXPECT_EQ(texts[3], 100);
    EXPECT_EQ(texts[5], 11);
    EXPECT_EQ(TableLong(13, 0), 4242);
}

// Project options loaded and saved with nothing touched leave every byte the project keeps as it was, also
// the layer it switched off and layer names the settings file names otherwise; the copy shows them so.
// A snapshot put back after other values were written restores them byte for byte.
TEST_F(KernelTables, UntouchedProjectOptionsKeepEveryByteTheProjectKeeps) {
    useProjectLikeFile();
    LoadAllSettings(env, KernelMode::SettingsFile);
    SaveSizeSettings(env, KernelMode::Kernel);
    // The project's own: layer 2 off (bit 1 of the first word), layers 3 and 4 renamed, bus 0.03".
    uint8_t flags[4] = {};
    std::memcpy(flags, E_SysTable(11), 4);
    flags[0] = uint8_t(flags[0] & ~0x02);
    flags[0] |= 0x05;
    std::memcpy(E_SysTable(11), flags, 4);
    ASSERT_NE(O_Rename(OA_Object(DB_LayerArray(), 3), "INNEN1"), 0);
    ASSERT_NE(O_Rename(OA_Object(DB_LayerArray(), 4), "Lage-\xE4"), 0);
    const int32_t bus = 76200, wire = 38100, wireForEditors = 38100 + 20320;
    std::memcpy(E_SysTable(13), &bus, 4);
    std::memcpy(E_SysTable(14), &wire, 4);
    std::memcpy(E_SysTable(19), &wireForEditors, 4);
    const ProjectSettings before = ProjectSettings::OfOpenProject();

    ASSERT_TRUE(LoadOptionSettings(env, 1));
    EXPECT_EQ(store.Layers[1].Enabled, 0);
    EXPECT_EQ(store.Layers[2].Name, "INNEN1");
    EXPECT_EQ(store.Layers[3].Name, QStringLiteral("Lage-\u00E4"));
    EXPECT_EQ(store.BusWidth, 76200);
    ASSERT_TRUE(SaveOptionSettings(env, 1, false));
    EXPECT_TRUE(ProjectSettings::OfOpenProject() == before);
    EXPECT_EQ(TableValue<uint8_t>(11, 0), flags[0]);
    EXPECT_EQ(QByteArray(O_GetName(OA_Object(DB_LayerArray(), 4))), "Lage-\xE4");

    // Every table, the text sizes and the names written otherwise, then the snapshot put back.
    for (int n : {1, 2, 3, 9, 11, 13, 14, 15, 20}) std::memset(E_SysTable(n), 0x5A, 4);
    std::memset(DB_TextSizeTable(), 0, 384);
    ASSERT_NE(O_Rename(OA_Object(DB_LayerArray(), 3), "A"), 0);
    ASSERT_FALSE(ProjectSettings::OfOpenProject() == before);
    before.PutIntoOpenProject();
    EXPECT_TRUE(ProjectSettings::OfOpenProject() == before);
    EXPECT_EQ(TableLong(13, 0), 76200);
    EXPECT_EQ(QByteArray(O_GetName(OA_Object(DB_LayerArray(), 3))), "INNEN1");
}

TEST_F(KernelTables, AnInUseIndexFromTheKernelIsCheckedBeforeUse) {
    const int32_t bad[7] = {40, 1, 2, 3, 4, 5, 6};
    std::memcpy(E_SysTable(7), bad, sizeof bad);
    ReadGridTables(store, service, KernelMode::Kernel);
    EXPECT_EQ(store.AngleSnapValues[0], 1);
    EXPECT_EQ(store.AngleSnapValues[6], 6);
}

TEST_F(KernelTables, LayerFlags) {
    for (auto& l : store.Layers) l = {"L", 0, 0};
    store.Layers[15].Enabled = 1;
    store.Layers[16].Enabled = 1;
    PutLayerNames(store);
    EXPECT_EQ(TableValue<uint16_t>(11, 0), 0x8000);
    EXPECT_EQ(TableValue<uint16_t>(11, 2), 0x0001);
    // One layer switched on or off by a later put: the options dialog's way of changing a single layer.
    store.Layers[31].Enabled = 1;
    PutLayerNames(store);
    EXPECT_EQ(TableValue<uint16_t>(11, 2), 0x8001);
    store.Layers[16].Enabled = 0;
    PutLayerNames(store);
    EXPECT_EQ(TableValue<uint16_t>(11, 2), 0x8000);
    store.Layers[0].Enabled = 1;
    PutLayerNames(store);
    EXPECT_EQ(TableValue<uint16_t>(11, 0), 0x8001);
    store.Layers[16].Enabled = 1;  // in the store only: its kernel bit stays clear
    // A get takes each flag both ways: a layer the project holds switched off is off in the store, however
    // the store held it; a put after it leaves table 11 as it was.
    store.Layers[5].Enabled = 1;
    GetLayerNames(store);
    EXPECT_EQ(store.Layers[5].Enabled, 0);
    EXPECT_EQ(store.Layers[0].Enabled, 1);
    EXPECT_EQ(store.Layers[16].Enabled, 0);
    EXPECT_EQ(store.Layers[31].Enabled, 1);
    PutLayerNames(store);
    EXPECT_EQ(TableValue<uint16_t>(11, 0), 0x8001);
    EXPECT_EQ(TableValue<uint16_t>(11, 2), 0x8000);
}

TEST_F(KernelTables, CategoryColours) {
    std::memset(E_SysTable(1), 0xEE, 64);
    for (int i = 0; i < 6; ++i) store.SchematicCategories[size_t(i)] = {"C", i, 10 + i, ""};
    store.SchematicCategories[4].Name.clear();  // the fifth entry ends the walk
    PutCategoryColours(store, 0);
    EXPECT_EQ(E_SysTable(1)[3], 13);
    EXPECT_EQ(E_SysTable(1)[4], 0xEE);
    EXPECT_EQ(E_SysTable(1)[5], 0xEE);

    // A colour index from the kernel outside the colour table sets no background.
    store.LayoutCategories[0] = {"Background", 63, 0, ""};
    store.LayoutBackground = 123;
    E_SysTable(1)[63] = 200;
    CopyCategoryColours(store, 1);
    EXPECT_EQ(store.LayoutCategories[0].Colour, 200);
    EXPECT_EQ(store.LayoutBackground, 123);
    E_SysTable(1)[63] = 4;
    CopyCategoryColours(store, 1);
    EXPECT_EQ(store.LayoutBackground, store.ColourTable[4]);

    // The dialog's view of the 64 slots: index and RGB value.
    std::memset(E_SysTable(1), 2, 64);
    E_SysTable(1)[10] = 99;
    GetCategoryColours(store);
    EXPECT_EQ(store.CategorySlotColour[0], 2);
    EXPECT_EQ(store.CategorySlotRgb[0], TableLong(0, 2));
    EXPECT_EQ(store.CategorySlotColour[10], 99);
    EXPECT_EQ(store.CategorySlotRgb[10], 0);
}

TEST_F(KernelTables, ProjectChangedAndAutomaticHelp) {
    SetProjectChanged(3);
    EXPECT_EQ(TableLong(18, 0), 3);
    SetProjectChanged(0);
    EXPECT_EQ(TableLong(18, 0), 0);
    useFile("[Oxlen2K]\nAutoHelp=0\n");
    ReadAutoHelp(store, service);
    EXPECT_EQ(TableValue<int32_t>(12, 2044), 0);
    useFile(QString());
    ReadAutoHelp(store, service);
    EXPECT_EQ(store.AutoHelp, -1);
    EXPECT_EQ(TableValue<int32_t>(12, 2044), -1);
}

TEST_F(KernelTables, FoldersAndPadstackArePublished) {
    useFile("[Oxlen2K]\nJobDir=/data/JOB\nSysDir=/data/SYS\n");
    LoadAllSettings(env, KernelMode::SettingsFile);
    EXPECT_STREQ(E_GetString("JobDir"), "/data/JOB");
    EXPECT_STREQ(E_GetString("LibDir"), "C:\\Oxlen 2000\\LIB");
    EXPECT_STREQ(E_GetString("PADSTACKSI"), "C:\\Oxlen 2000\\LIB\\PADSTACK.PADSTACK");
    // A library folder this system names gives a padstack file this system names.
    for (const char* lib : {"/data/LIB", "/data/LIB/"}) {
        SCOPED_TRACE(lib);
        useFile(QStringLiteral("[Oxlen2K]\nLibDir=%1\n").arg(QLatin1String(lib)));
        LoadAllSettings(env, KernelMode::SettingsFile);
        EXPECT_STREQ(E_GetString("PADSTACKSI"), "/data/LIB/PADSTACK.PADSTACK");
    }
    host.serverPath = "/opt/oxlen2000/";
    SetServerPath(store, host);
    EXPECT_STREQ(E_GetString("ServerPath"), "/opt/oxlen2000/");
    const QString ini = dir.filePath("elsewhere/OXLEN2K.INI");
    QDir().mkpath(dir.filePath("elsewhere"));
    E_SetString("IniFile", ini.toLocal8Bit().constData());
    shr::SettingsService other;
    SetSettingsFileName(other);
    EXPECT_EQ(other.GetFileName(), ini);
}

}  // namespace
}  // namespace oxl::main::testing
