// A written settings file reads back unchanged, with "." decimals whatever the locale.
#include <QLocale>

#include "main/settings/tests/testsupport.h"

namespace oxl::main {
// Field-by-field equality of the records, for the comparisons below.
bool operator==(const FormatEntry& a, const FormatEntry& b) {
    // Sizes are compared exactly, without a tolerance, so the written text must carry enough
    // digits to give back the same number.
    return a.Name == b.Name && a.XSize == b.XSize && a.YSize == b.YSize;
}
bool operator==(const LayerEntry& a, const LayerEntry& b) {
    return a.Name == b.Name && a.Enabled == b.Enabled && a.Colour == b.Colour;
}
bool operator==(const CategoryEntry& a, const CategoryEntry& b) {
    // The message number counts too, which is why both tests clear the one text that cannot
    // survive the file.
    return a.Name == b.Name && a.Number == b.Number && a.Colour == b.Colour &&
           a.MessageNumber == b.MessageNumber;
}
bool operator==(const TextSizeEntry& a, const TextSizeEntry& b) {
    return a.Unit1 == b.Unit1 && a.Unit2 == b.Unit2 && a.LineWidth == b.LineWidth;
}
bool operator==(const LanguageEntry& a, const LanguageEntry& b) {
    return a.Name == b.Name && a.Folder == b.Folder && a.Code == b.Code;
}
}  // namespace oxl::main

namespace oxl::main::testing {
namespace {

// The default locale is shared by the whole process. Restoring it here also covers a test that an
// ASSERT ends early, so German number forms cannot leak into later tests.
class RoundTrip : public SettingsTest {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Uses EXPECT throughout, so one run reports each differing field instead of stopping at the
// first. The fields are listed by hand: a new setting is not covered until it gets a line here,
// and the packaging part compares selected fields only.
void ExpectSame(const SettingsStore& a, const SettingsStore& b) {
    EXPECT_EQ(a.folders.JobDir, b.folders.JobDir);
    EXPECT_EQ(a.folders.LibDir, b.folders.LibDir);
    EXPECT_EQ(a.folders.SysDir, b.folders.SysDir);
    EXPECT_EQ(a.folders.Tarvex3JobDir, b.folders.Tarvex3JobDir);
    EXPECT_EQ(a.BackupON, b.BackupON);
    EXPECT_EQ(a.BackupInt, b.BackupInt);
    EXPECT_EQ(a.UndoLevel, b.UndoLevel);
    EXPECT_EQ(a.UndoLevelLibEd, b.UndoLevelLibEd);
    EXPECT_EQ(a.OverrideUnits, b.OverrideUnits);
    EXPECT_EQ(a.SystemUnit, b.SystemUnit);
    EXPECT_EQ(a.OptionAppStart, b.OptionAppStart);
    EXPECT_EQ(a.OptionAppWindow, b.OptionAppWindow);
    // Container comparisons like this one use the operators above. They stand in oxl::main, the
    // namespace of the entry types, because argument-dependent lookup from inside the standard
    // library would not search the testing namespace.
    EXPECT_EQ(a.Languages, b.Languages);
    EXPECT_EQ(a.SelectedLanguage, b.SelectedLanguage);
    EXPECT_EQ(a.Aper, b.Aper);
    EXPECT_EQ(a.DialogPageFormats, b.DialogPageFormats);
    EXPECT_EQ(a.DialogBoardFormats, b.DialogBoardFormats);
    EXPECT_EQ(a.DefaultPageIndex, b.DefaultPageIndex);
    EXPECT_EQ(a.DefaultBoardIndex, b.DefaultBoardIndex);
    EXPECT_EQ(a.SchGridValues, b.SchGridValues);
    EXPECT_EQ(a.SchSnapValues, b.SchSnapValues);
    EXPECT_EQ(a.LayGridValues, b.LayGridValues);
    EXPECT_EQ(a.LaySnapValues, b.LaySnapValues);
    EXPECT_EQ(a.AngleSnapValues, b.AngleSnapValues);
    EXPECT_EQ(a.PickValues, b.PickValues);
    EXPECT_EQ(a.SchPrecisionValues, b.SchPrecisionValues);
    EXPECT_EQ(a.LayPrecisionValues, b.LayPrecisionValues);
    EXPECT_EQ(a.Layers, b.Layers);
    EXPECT_EQ(a.SchematicCategories, b.SchematicCategories);
    EXPECT_EQ(a.LayoutCategories, b.LayoutCategories);
    EXPECT_EQ(a.SizeGrid, b.SizeGrid);
    EXPECT_EQ(a.BusWidth, b.BusWidth);
    EXPECT_EQ(a.WireWidth, b.WireWidth);
    EXPECT_EQ(a.SymbolLineWidths, b.SymbolLineWidths);
    // Compared one by one so that a failure names the text size.
    for (size_t n = 0; n < 32; ++n) EXPECT_EQ(a.TextSizes[n], b.TextSizes[n]) << "text size " << n;
    EXPECT_EQ(a.ExplorerImageSize, b.ExplorerImageSize);
    EXPECT_EQ(a.TasksImageSize, b.TasksImageSize);
    const auto& p = a.packaging;
    const auto& q = b.packaging;
    EXPECT_EQ(p.CompNamePrefs.Size, q.CompNamePrefs.Size);
    EXPECT_EQ(p.CompNamePrefs.Style, q.CompNamePrefs.Style);
    EXPECT_EQ(p.CompNamePrefs.FontName, q.CompNamePrefs.FontName);
    EXPECT_EQ(p.PinoutPrefs.Contents, q.PinoutPrefs.Contents);
    EXPECT_EQ(p.PinoutPrefs.FontName, q.PinoutPrefs.FontName);
    EXPECT_EQ(p.DescriptionPrefs.GroupNameAsValue, q.DescriptionPrefs.GroupNameAsValue);
    EXPECT_EQ(p.DescriptionPrefs.FontName, q.DescriptionPrefs.FontName);
    EXPECT_EQ(p.CompLabelPrefs.Style, q.CompLabelPrefs.Style);
    EXPECT_EQ(p.CompLabelPrefs.FontName, q.CompLabelPrefs.FontName);
    EXPECT_EQ(p.LayoutLabelPrefs.UseFontList, q.LayoutLabelPrefs.UseFontList);
    EXPECT_EQ(p.LayoutLabelPrefs.Size, q.LayoutLabelPrefs.Size);
    EXPECT_EQ(p.LayoutLabelPrefs.FontName, q.LayoutLabelPrefs.FontName);
}

TEST_F(RoundTrip, SavedOptionsReadBackUnchanged) {
    // Loading first fills the whole store, so the save below writes sensible values for the
    // settings this test leaves alone.
    ASSERT_TRUE(LoadOptionSettings(env, 0));
    // Values off the factory path: fractions, negative numbers, commas inside texts, a chosen default.
    store.BackupON = true;
    // 12.5 has an exact binary form, so the float can be compared without rounding trouble.
    store.BackupInt = 12.5f;
    store.OverrideUnits = true;
    store.SystemUnit = 1;
    store.OptionAppStart = {false, true, true, false};
    store.OptionAppWindow = {1, 0, 0, 1};
    store.folders.JobDir = "/data/JOB";
    store.ExplorerImageSize = 24;
    store.DialogPageFormats[3] = {"Wide, long", 22.5, 11};
    store.DialogBoardFormats[7] = {"Euro", 160, 100};
    store.DefaultPageIndex = 8;
    store.DefaultBoardIndex = 7;
    store.SchGridValues[3] = -254000;
    store.AngleSnapValues[0] = 6;
    store.Layers[4] = {"INNER, 2", 1, 20};
    store.SchematicCategories[2].Colour = 9;
    store.SizeGrid[5] = {1, -2, 3};
    store.BusWidth = 60000;
    store.SymbolLineWidths[15] = 7;
    store.TextSizes[4] = {100, 100, 2540};
    store.packaging.CompNamePrefs.FontName = "Arial, Narrow";
    store.packaging.PinoutPrefs.Contents = 2;
    store.packaging.CompLabelPrefs.Style = 1857;
    store.packaging.LayoutLabelPrefs.UseFontList = -1;
    // Category 31's factory message number is one blank, which a settings file cannot keep around a value.
    store.SchematicCategories[21].MessageNumber.clear();

    // German writes a decimal comma. A writer that followed the default locale would give "12,5"
    // here, and the comma would also split the items of a list.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // This flag is what leads to the two UP notices checked below.
    store.OptionChanges = change::Refresh;
    ASSERT_TRUE(SaveOptionSettings(env, 0, true));

    // The written texts use "." and the leading-blank number form.
    EXPECT_EQ(read("Oxlen2K", "BackupInt"), "12.5");
    // The name holds a comma, so it is written in quotes; otherwise the entry would split into
    // four items instead of three.
    EXPECT_EQ(read("FORMATS", "I3"), "\"Wide, long\", 22.5, 11");
    EXPECT_EQ(read("FORMATS", "I1"), "A(landscape), 11, 8.5");
    EXPECT_EQ(read("FORMATS", "SchDefPage"), "1,M2");
    // The board default carries its size as well, taken from entry 7 (160 by 100), before the key
    // M1.
    EXPECT_EQ(read("FORMATS", "LayDefbord"), "1,160,100,M1");
    EXPECT_EQ(read("FORMATS", "BI6"), "F, 4.5, 3.5");
    EXPECT_EQ(read("UNIT", "SYSTEM"), "1,1");
    // True is written as -1 and false as 0. A number that is not negative gets a leading blank
    // where the minus sign would stand, except at the start of the text.
    EXPECT_EQ(read("Oxlen2K", "Apps"), "0,-1,-1, 0");
    // The first item is the index in use, so element 3 of the table is the third grid value, and
    // its minus sign takes the place of the blank.
    EXPECT_EQ(read("Oxlen2K", "SchGridTable"), "2, 508000, 406400,-254000, 203200, 101600, 50800");
    EXPECT_EQ(read("SIZES", "AgapsLI"), "30480, 30480, 30480");
    EXPECT_EQ(read("SIZES", "Buswidth"), "60000");
    EXPECT_EQ(read("TEXTS", "T0"), "152400, 0");
    // The height is written as unit times 6: 100 x 6 = 600, followed by the line width.
    EXPECT_EQ(read("TEXTS", "T4"), "600, 2540");
    EXPECT_EQ(read("LAYERS", "0"), "COMP.PRINT, 1, 12");
    EXPECT_EQ(read("CATEGORIES", "0"), "Comp. Outline, 4,");
    EXPECT_EQ(read("PACKAGING", "PREFCOMPNAME"), "1, 0, 1, 0, 0,\"Arial, Narrow\"");
    EXPECT_EQ(read("PACKAGING", "PREFLAYCOMPLABEL"), "1,1,Oxlen 2000 Vector Font");
    EXPECT_EQ(read("IMAGES", "EXPHEIGHT"), "24");
    // Exactly one round of notices is expected, in this order: first to all modules, then to the
    // main program.
    EXPECT_EQ(host.notices, (QStringList{"ALL UP", "MAIN Oxlen2000,UP"}));

    SettingsStore again;
    again.ColourTable = store.ColourTable;
    // The second environment shares the service and host but has its own store, so apart from the
    // colour table copied above, equal values must have come through the file.
    SettingsEnv env2{again, service, host};
    ASSERT_TRUE(LoadOptionSettings(env2, 0));
    // Adjusted only after the save: -1 went into the file as 1, so the expected side has to change
    // before the comparison.
    store.packaging.LayoutLabelPrefs.UseFontList = 1;  // written as its absolute value
    ExpectSame(store, again);
}

// Covers the other pair of calls, LoadAllSettings and SaveSizeSettings. Despite its name the save
// also has to write the pick table, the layers and the colour categories, since changes to them
// are expected back.
TEST_F(RoundTrip, StartupWriteBackReadsBackUnchanged) {
    LoadAllSettings(env, KernelMode::SettingsFile);
    // Written as 17 x 6 = 102 and divided by 6 again on reading, so a whole unit comes back
    // exactly.
    store.TextSizes[7] = {17, 17, 3};
    store.SizeGrid[16] = {9, 8, 7};
    store.WireWidth = 1234;
    // The leading 3 is the index in use and must point into the four values after it; an index
    // outside them would be read back as the factory index.
    store.PickValues = {3, 1, 2, 3, 4};
    store.Layers[31].Enabled = 0;
    store.LayoutCategories[0].Colour = 3;
    store.SchematicCategories[21].MessageNumber.clear();
    SaveSizeSettings(env, KernelMode::SettingsFile);

    SettingsStore again;
    again.ColourTable = store.ColourTable;
    SettingsEnv env2{again, service, host};
    LoadAllSettings(env2, KernelMode::SettingsFile);
    for (size_t n = 0; n < 32; ++n) EXPECT_EQ(again.TextSizes[n], store.TextSizes[n]) << n;
    EXPECT_EQ(again.SizeGrid, store.SizeGrid);
    EXPECT_EQ(again.WireWidth, 1234);
    EXPECT_EQ(again.PickValues, store.PickValues);
    EXPECT_EQ(again.Layers, store.Layers);
    EXPECT_EQ(again.SchematicCategories, store.SchematicCategories);
    EXPECT_EQ(again.LayoutCategories, store.LayoutCategories);
    // Not changed by this test, so this checks that the values from the first load survive the
    // write-back.
    EXPECT_EQ(again.SchPrecisionValues, store.SchPrecisionValues);
}

}  // namespace
}  // namespace oxl::main::testing
