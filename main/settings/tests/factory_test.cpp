// Factory defaults: a fresh installation without a settings file runs on the factory values, and reading
// writes nothing.
#include <QFileInfo>

#include "main/settings/tests/testsupport.h"
#include "platform/compat/numbers.h"

namespace oxl::main::testing {
namespace {

using Row = std::array<int32_t, 3>;

// Runs the settings loaders with no settings file present and compares the store with default
// values written out by hand. The start-up load and the options dialog load are tested apart
// because they give different defaults for some of the same fields, such as the job folder. Both
// end by checking that reading has not created the file. The last test fills the unit tables and
// formats sample lengths with them. A deliberate change to a factory value has to be repeated
// here.
class FactoryDefaults : public SettingsTest {};

TEST_F(FactoryDefaults, StartupLoadGivesEveryFactoryValueAndWritesNothing) {
    // Taken before any loading, so the closing check looks at the file name the service had at the
    // start.
    const QString path = service.GetFileName();
    LoadAllSettings(env, KernelMode::SettingsFile);
    ReadRecoverySettings(store, service);
    ReadActiveApps(store, service);
    ReadSystemInfo(store, service);

    EXPECT_EQ(store.folders.JobDir, "C:\\Oxlen 2000\\JOB");
    EXPECT_EQ(store.folders.LibDir, "C:\\Oxlen 2000\\LIB");
    EXPECT_EQ(store.folders.SysDir, "C:\\Oxlen 2000\\SYS");
    EXPECT_EQ(store.folders.Tarvex3JobDir, "C:\\CADJOB");
    // This path lies inside the default library folder, so a change to the LibDir default is
    // likely to need a change here too.
    EXPECT_EQ(store.PadstackFile, "C:\\Oxlen 2000\\LIB\\PADSTACK.PADSTACK");
    EXPECT_EQ(store.Aper, "NONE");
    EXPECT_EQ(store.libraryLists.devCount(), 0);
    EXPECT_EQ(store.libraryLists.schCount(), 0);
    EXPECT_EQ(store.libraryLists.layCount(), 0);
    EXPECT_FALSE(store.BackupON);
    EXPECT_EQ(store.BackupInt, 5.0f);
    EXPECT_EQ(store.UndoLevel, 3);
    EXPECT_EQ(store.UndoLevelLibEd, 3);
    EXPECT_FALSE(store.OverrideUnits);
    EXPECT_EQ(store.SystemUnit, 0);
    EXPECT_EQ(store.AppStart, (std::array<int32_t, 4>{1, 1, 0, 1}));
    EXPECT_EQ(store.AppWindow, (std::array<int32_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(store.SysName, "Oxlen 2000");
    EXPECT_EQ(store.Ver, "1.0");
    EXPECT_EQ(store.Rev, "930630");

    // text sizes: height / 6 in both units
    EXPECT_EQ(store.TextSizes[0].Unit1, 25400);
    // The factory height of entry 0 is 152400, and 152400 / 6 is 25400. Entry 15 has height 15 x
    // 152400 = 2286000, which gives 381000.
    EXPECT_EQ(store.TextSizes[0].Unit2, 25400);
    EXPECT_EQ(store.TextSizes[0].LineWidth, 0);
    EXPECT_EQ(store.TextSizes[15].Unit2, 381000);
    EXPECT_EQ(store.TextSizes[15].LineWidth, 508000);
    // Entry 16 repeats the height of entry 0 but not its width of 0; it is the one entry where the
    // second half departs from the first.
    EXPECT_EQ(store.TextSizes[16].LineWidth, 5080);
    EXPECT_EQ(store.TextSizes[31].Unit2, 381000);

    // Row 0 is the AgapsLI key and rows 1 to 16 are LI0 to LI15. The numbers are spelled out again
    // because the factory table is local to its own source file.
    const Row rows[17] = {{30480, 30480, 30480},    {12700, 25400, 25400},    {20320, 50800, 50800},
                          {33020, 76200, 76200},    {40640, 101600, 101600},  {50800, 127000, 127000},
                          {76200, 139700, 139700},  {101600, 157480, 157480}, {127000, 177800, 177800},
                          {157480, 190500, 190500}, {177800, 203200, 203200}, {190500, 215900, 215900},
                          {218440, 228600, 228600}, {228600, 254000, 254000}, {254000, 304800, 304800},
                          {381000, 381000, 381000}, {508000, 508000, 508000}};
    for (size_t r = 0; r < 17; ++r) EXPECT_EQ(store.SizeGrid[r], rows[r]) << "row " << r;
    EXPECT_EQ(store.BusWidth, 50800);
    EXPECT_EQ(store.WireWidth, 5080);
    EXPECT_EQ(store.SymbolLineWidths,
              (std::array<int32_t, 16>{5080, 25400, 40640, 5080, 60960, 76200, 91440, 101600, 111760, 152400,
                                       177800, 203200, 228600, 254000, 304800, 406400}));

    // Two groups of seven: elements 0 and 7 each hold a small leading number, followed by six grid
    // values. A missing element would shift the second group, so the order matters as much as the
    // values.
    EXPECT_EQ(store.SchGridValues,
              (std::array<int32_t, 14>{2, 508000, 406400, 254000, 203200, 101600, 50800, 2, 500000, 400000,
                                       250000, 200000, 100000, 50000}));
    // Each snap value is half the grid value at the same place, for example 508000 and 254000; the
    // leading 2 of each group is not halved.
    EXPECT_EQ(store.SchSnapValues,
              (std::array<int32_t, 14>{2, 254000, 203200, 127000, 101600, 50800, 25400, 2, 250000, 200000,
                                       125000, 100000, 50000, 25000}));
    EXPECT_EQ(store.LayGridValues, (std::array<int32_t, 14>{2, 508000, 254000, 127000, 63500, 25400, 12700, 2,
                                                            254000, 200000, 130000, 100000, 65000, 50000}));
    // Here the halving has two exceptions, both in the first group: grid 63500 goes with snap
    // 25400, and grid 12700 with snap 2540.
    EXPECT_EQ(store.LaySnapValues, (std::array<int32_t, 14>{2, 254000, 127000, 63500, 25400, 12700, 2540, 2,
                                                            127000, 100000, 65000, 50000, 32500, 25000}));
    // A single group: element 0 is the index in use, and the six angles follow it.
    EXPECT_EQ(store.AngleSnapValues, (std::array<int32_t, 7>{1, 1000, 5000, 10000, 30000, 45000, 90000}));
    EXPECT_EQ(store.PickValues, (std::array<int32_t, 5>{2, 1, 2, 4, 8}));
    const std::array<int32_t, 32> precision{12,    254,   508,   1270,  2540,  5080,  6350,   10160,
                                            12700, 15240, 19050, 20320, 25400, 50800, 127000, 254000,
                                            12,    100,   500,   1000,  2500,  5000,  7500,   10000,
                                            12500, 15000, 17500, 20000, 25000, 50000, 125000, 250000};
    // One expected table serves both editors. It has no leading index, just two runs of sixteen
    // values that each start at 12.
    EXPECT_EQ(store.SchPrecisionValues, precision);
    EXPECT_EQ(store.LayPrecisionValues, precision);

    EXPECT_EQ(store.Layers[0].Name, "COMP.PRINT");
    // The trailing space is part of the name, and the comparison is exact.
    EXPECT_EQ(store.Layers[1].Name, "COMP.MASK ");
    EXPECT_EQ(store.Layers[1].Enabled, 1);
    EXPECT_EQ(store.Layers[1].Colour, 11);
    for (int n = 3; n <= 28; ++n) {
        // Layers 3 to 28 take the letters in order: 3 gives A and 28 gives Z.
        EXPECT_EQ(store.Layers[size_t(n)].Name, QString(QChar(u'A' + n - 3)));
        EXPECT_EQ(store.Layers[size_t(n)].Enabled, 0);
        EXPECT_EQ(store.Layers[size_t(n)].Colour, 13);
    }
    EXPECT_EQ(store.Layers[30].Name, "SOLD.MASK ");
    EXPECT_EQ(store.Layers[30].Colour, 14);

    // 22 schematic categories packed to the front, then 11 layout categories
    int schematic = 0;
    while (schematic < 32 && !store.SchematicCategories[size_t(schematic)].Name.isEmpty()) ++schematic;
    EXPECT_EQ(schematic, 22);
    EXPECT_EQ(store.SchematicCategories[18].Number, 18);
    // Position and Number part company here: entry 18 has Number 18, but the next one has 29. Code
    // that needs the category's slot must use Number, not the array index.
    EXPECT_EQ(store.SchematicCategories[19].Number, 29);
    EXPECT_EQ(store.SchematicCategories[21].Number, 31);
    EXPECT_EQ(store.SchematicCategories[21].Colour, 15);
    // The quotation marks inside the name must survive the reading of the default text.
    EXPECT_EQ(store.SchematicCategories[14].Name, "OxSpice \"GND\" Marker");
    int layout = 0;
    while (layout < 32 && !store.LayoutCategories[size_t(layout)].Name.isEmpty()) ++layout;
    EXPECT_EQ(layout, 11);
    EXPECT_EQ(store.LayoutCategories[7].Number, 60);
    EXPECT_EQ(store.LayoutCategories[10].Number, 63);
    // The backgrounds hold values looked up in the colour table, not indexes. Schematic category
    // 31 has colour 15, and this is the entry it leads to.
    EXPECT_EQ(store.SchematicBackground, store.ColourTable[15]);
    EXPECT_EQ(store.LayoutBackground, store.ColourTable[0]);

    EXPECT_EQ(store.PageFormatTable[0][0].Name, "A(landscape)");
    EXPECT_EQ(store.PageFormatTable[0][0].XSize, 11);
    EXPECT_EQ(store.PageFormatTable[0][0].YSize, 8.5);
    EXPECT_EQ(store.PageFormatTable[1][5].Name, "A4(portrait)");
    EXPECT_EQ(store.BoardFormatTable[0][5].XSize, 4.5);
    EXPECT_EQ(store.BoardFormatTable[1][0].XSize, 150);

    const auto& p = store.packaging;
    EXPECT_EQ(p.CompNamePrefs.Generate, 1);
    EXPECT_EQ(p.CompNamePrefs.Size, 1);
    EXPECT_EQ(p.CompNamePrefs.FontName, "Oxlen 2000 Vector Font");
    EXPECT_EQ(p.PinoutPrefs.Format, 0);
    EXPECT_EQ(p.PinoutPrefs.Size, 1);
    EXPECT_EQ(p.DescriptionPrefs.PartName, 1);
    EXPECT_EQ(p.DescriptionPrefs.GroupName, 1);
    EXPECT_EQ(p.DescriptionPrefs.FontName, "Oxlen 2000 Vector Font");

    // Stands last so that it covers each of the loads above.
    EXPECT_FALSE(QFileInfo::exists(path)) << "reading the settings must not create the file";
}

TEST_F(FactoryDefaults, OptionsDialogLoadGivesItsOwnDefaults) {
    const QString path = service.GetFileName();
    // Scope 0 asks for the system options, scope 1 for those of the open project. If the load
    // fails, the checks below mean nothing, so the test stops.
    ASSERT_TRUE(LoadOptionSettings(env, 0));

    // No drive letter here, whereas the start-up load gives C: in front of the same folder.
    EXPECT_EQ(store.folders.JobDir, "\\Oxlen 2000\\JOB");
    EXPECT_EQ(store.folders.Tarvex3JobDir, "\\CADJOB");
    // The same four flags as AppStart after the start-up load, held as bool instead of 1 and 0.
    EXPECT_EQ(store.OptionAppStart, (std::array<bool, 4>{true, true, false, true}));
    EXPECT_EQ(store.OptionAppWindow, (std::array<int32_t, 4>{0, 1, 0, 0}));
    // The checks below index element 1, so a shorter list has to end the test first.
    ASSERT_EQ(store.Languages.size(), 2u);
    EXPECT_EQ(store.Languages[1].Name, "English");
    EXPECT_EQ(store.Languages[1].Folder, "English");
    EXPECT_EQ(store.Languages[1].Code, 65535);
    EXPECT_EQ(store.SelectedLanguage, 1);
    EXPECT_EQ(store.ExplorerImageSize, 16);
    EXPECT_EQ(store.TasksImageSize, 16);
    EXPECT_EQ(store.DialogPageFormats[1].Name, "A(landscape)");
    EXPECT_EQ(store.DialogPageFormats[1].XSize, 11);
    // The dialog list is flat and starts at 1. With six formats to a row, the start-up table's
    // [0][0] becomes 1 and [1][5] becomes 1 x 6 + 5 + 1 = 12; the "no default" entry follows at
    // 13.
    EXPECT_EQ(store.DialogPageFormats[12].Name, "A4(portrait)");
    EXPECT_EQ(store.DialogPageFormats[13].Name, "No default Page.");
    EXPECT_EQ(store.DialogBoardFormats[13].Name, "No default Board.");
    EXPECT_EQ(store.DefaultPageIndex, 13);  // "none": no default
    EXPECT_EQ(store.DefaultBoardIndex, 13);
    const auto& label = store.packaging.CompLabelPrefs;
    EXPECT_EQ(label.Entry, 1);
    EXPECT_EQ(label.Style, 1856);
    EXPECT_EQ(label.FontName, "0");
    EXPECT_EQ(store.packaging.LayoutLabelPrefs.UseFontList, 0);
    EXPECT_EQ(store.packaging.LayoutLabelPrefs.Size, 1);
    EXPECT_EQ(store.packaging.LayoutLabelPrefs.FontName, "Oxlen 2000 Vector Font");
    // Loading alone must not register as a change to the options.
    EXPECT_EQ(store.OptionChanges, 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FactoryDefaults, UnitTables) {
    InitUnitTables(store, service);
    struct Case {
        int index;
        double factor;
        const char* suffix;
        const char* name;
        const char* format;
        double mm;  // a length in millimetres, and how it shows in the unit
        const char* shown;
    };
    // Each length is multiplied by the factor and then formatted: 0.0254 mm / 25.4 is 0.001 inch,
    // shown as "0.0010". The zeros in the pattern force four decimals, and the closing # adds a
    // fifth only when it is needed. The second case of each unit tries a very different magnitude.
    const Case cases[] = {
        {0, 1 / 25.4, "\"", "inches", "#0.0000#", 25.4, "1.0000"},
        {0, 1 / 25.4, "\"", "inches", "#0.0000#", 0.0254, "0.0010"},
        {1, 1.0, "mm", "millimeters", "###0.000", 0.5, "0.500"},
        {1, 1.0, "mm", "millimeters", "###0.000", 1189, "1189.000"},
    };
    for (const Case& c : cases) {
        // Two cases share each index, so a failure trace names the unit, not the exact case.
        SCOPED_TRACE(c.index);
        const auto i = size_t(c.index);
        EXPECT_DOUBLE_EQ(store.units.UnitFactor[i], c.factor);
        EXPECT_EQ(store.units.UnitSuffix[i], c.suffix);
        EXPECT_EQ(store.units.UnitName[i], c.name);
        EXPECT_EQ(store.units.UnitNumberFormat[i], c.format);
        EXPECT_EQ(compat::Format(c.mm * store.units.UnitFactor[i], store.units.UnitNumberFormat[i]), c.shown);
    }
    EXPECT_EQ(store.units.AngleNumberFormat, "##0.0#");
    EXPECT_EQ(service.GetUnitScale(), 100000);
}

}  // namespace
}  // namespace oxl::main::testing
