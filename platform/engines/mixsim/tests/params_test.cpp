/*
 * Checks the editing of simulation parameters from the open dialog to the simulated result. An
 * edit starts on one component, changes pending values by number, by choice or from a library
 * entry, and ends by accepting or cancelling. The engine layer holds the preprocessed design, the
 * open edit and the test points as shared state, so the fixture builds them before a test and
 * closes them after it. Accepted values are judged by the voltage a fresh preprocess and bias
 * point give, library files by listing and reading them back from a temporary folder.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/params.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/engines/spice/models/profiles.h"

using namespace oxl::mm;
using oxl::mm::testing::Part;

namespace {

const std::filesystem::path kSource(OXL_SOURCE_DIR);

// The design is a 10 V source over the divider R1 = 1k and R2 = 3k, so OUT lies at 10 * 3 / 4 =
// 7.5 V until a test changes a resistor. D1 and U1 hang on OUT to give the tests a diode and a
// gate to edit; the expected voltages neglect their load.
class MixsimParams : public ::testing::Test {
protected:
    void SetUp() override {
        setFunctionFolder(kSource / "data/template/LIB");
        setSpiceProfileFolder(kSource / "data/template/SYS");
        ASSERT_TRUE(oxl::mm::testing::buildDesign({{"V1", -10, {{"VDC", "10"}}, {{"P", "IN"}, {"N", "SPL0"}}},
                                                   {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
                                                   {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}},
                                                   {"D1", -20, {}, {{"A", "OUT"}, {"K", "X"}}},
                                                   {"U1", 2, {}, {{"A", "X"}, {"Y", "Y"}}}}));
        PreprocessResult r;
        std::string message;
        // A fatal failure here keeps the test body from running, since an edit can only start on a
        // preprocessed design. TearDown still runs.
        ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
    }
    void TearDown() override {
        // Several tests end with an edit still open, so it is dropped before the engine layer is
        // closed.
        MM_ParamCancel();
        MM_Exit();
    }
    // Opens the edit that sample, MM_SetParamValue, MM_Device and the accept or cancel calls then
    // work on. The result is the number of parameters, 0 without a preprocess and -1 when the
    // component's function is not found.
    int32_t start(const std::string& component, std::string& description) {
        ProbeRecord probe;
        probe.component = oxl::mm::testing::componentId(component);
        return MM_GetSimParamCount(probe, description);
    }
    // Gives a row of the open edit as name, value and description with tabs between. The value is
    // the pending one, so a change shows here before it is accepted.
    std::string sample(int32_t i) {
        std::string s;
        EXPECT_EQ(MM_SimSample(i, s, 0), 1);
        return s;
    }
    double outVoltage() {
        PreprocessResult r;
        std::string message;
        // Preprocessing again is what brings accepted values into the circuit; the bias point
        // alone would not show that they reached the design.
        EXPECT_EQ(MM_Preprocess(r, message, 0), 1) << message;
        // A test may call this more than once, so the point of the call before goes first.
        MM_DeleteAllTp();
        ProbeRecord tp;
        tp.kind = 0x4080;
        tp.net = oxl::mm::testing::netId("OUT");
        MM_AddTp(tp);
        EXPECT_EQ(MM_BPSimulation(), 1);
        auto text = MM_SaveTp(tp);
        // A missing text gives -1, which no divider fed from 10 V can produce, so the comparison
        // fails clearly.
        return text ? std::atof(text->c_str()) : -1;
    }
};

}  // namespace

TEST_F(MixsimParams, EditAcceptAndTheNextRunUsesIt) {
    std::string description;
    ASSERT_EQ(start("R2", description), 1);
    EXPECT_EQ(description, "Resistor");
    EXPECT_EQ(sample(0), "R\t3k\tResistance [Ohm]");
    EXPECT_EQ(MM_SetParamValue(6000, 0), 1);
    EXPECT_EQ(MM_ParamAccept(0), 1);
    // R2 is 6k now, so OUT is 10 * 6 / 7 = 8.571 V; a lost edit would give 7.5 V.
    EXPECT_NEAR(outVoltage(), 10.0 * 6 / 7, 0.01);

    // A cancelled edit changes nothing.
    ASSERT_EQ(start("R2", description), 1);
    MM_SetParamValue(1000, 0);
    MM_ParamCancel();
    EXPECT_NEAR(outVoltage(), 10.0 * 6 / 7, 0.01);
}

TEST_F(MixsimParams, ChoicesApplyTheirPresets) {
    std::string description;
    ASSERT_GT(start("U1", description), 0);
    EXPECT_EQ(sample(0), "FAMILY\tTTL\tLogic family {TTL,CMOS5,CMOS3V3}");
    EXPECT_EQ(sample(1), "TPLH\t10n\tDelay low to high [s]");
    // Choices count from 0, so 1 picks CMOS5. The choice also rewrites other rows: TPLH goes from
    // 10n to 20n without being set itself.
    ASSERT_EQ(MM_DropDownListSel(0, 1), 1);
    EXPECT_EQ(sample(0), "FAMILY\tCMOS5\tLogic family {TTL,CMOS5,CMOS3V3}");
    EXPECT_EQ(sample(1), "TPLH\t20n\tDelay low to high [s]");
    // The three families have the indices 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(MM_DropDownListSel(0, 3), 0);
    EXPECT_EQ(MM_SetParamValue(1, 0), 0);  // a choice takes no number
}

TEST_F(MixsimParams, UnknownFunctionAndNoPreprocess) {
    std::string description;
    setFunctionFolder(kSource / "no such folder");
    // The preprocess had already succeeded with the right folder, so the -1 shows that the
    // function is looked up when the edit starts.
    EXPECT_EQ(start("R2", description), -1);
    // The folder is put back first, so the 0 below can only come from the closed simulation.
    setFunctionFolder(kSource / "data/template/LIB");
    MM_Exit();
    EXPECT_EQ(start("R2", description), 0);
}

namespace {

// The entries of a parameter library and the removal of one, as the library tabs of the set-up window reach
// them through the kernel.
std::vector<std::string> libraryEntries(const std::filesystem::path& library) {
    std::vector<std::string> names;
    const int32_t lib = E_OpenLibrary(library.string().c_str(), "OxlenSLL20", 0);
    if (!lib) return names;
    // The index runs from 0 until the kernel returns a null name, which marks the end of the
    // directory.
    for (int32_t i = 0; const char* name = E_GetLibDirName(lib, i); ++i) names.emplace_back(name);
    E_CloseLibrary(lib);
    return names;
}
bool deleteEntry(const std::filesystem::path& library, const char* entry) {
    const int32_t lib = E_OpenLibrary(library.string().c_str(), "OxlenSLL20", -1);
    if (!lib) return false;
    // The result is kept until the library is closed, so a failed removal does not leave it open.
    const bool ok = E_DeleteLibObject(lib, entry) != 0;
    E_CloseLibrary(lib);
    return ok;
}

}  // namespace

TEST_F(MixsimParams, MparamLibrarySaveListLoadDelete) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const std::filesystem::path library = folder / "TEST.MPARAM";
    std::string description;
    ASSERT_EQ(start("R2", description), 1);
    MM_SetParamValue(4700, 0);
    // Saves the pending 4700 without accepting it; the cancel below then leaves R2 at 3k in the
    // design. The entry is named from the first argument, "4K7" becoming "M1#4K7".
    ASSERT_EQ(MM_SimSaveParam("4K7", "RES", "Metal film 4.7k", "TEST.MPARAM", folder.string()), 1);
    EXPECT_EQ(S_Symbol(-98), 0);
    MM_ParamCancel();
    EXPECT_EQ(libraryEntries(library), (std::vector<std::string>{"M1#4K7"}));
    // A second set under another identifier: the library holds both.
    ASSERT_EQ(start("R2", description), 1);
    MM_SetParamValue(4700, 0);
    ASSERT_EQ(MM_SimSaveParam("COPY", "RES", "Metal film 4.7k", "TEST.MPARAM", folder.string()), 1);
    MM_ParamCancel();
    EXPECT_EQ(S_Symbol(-98), 0);
    EXPECT_EQ(libraryEntries(library).size(), 2u);

    std::string desc, code, variant, fn;
    ASSERT_EQ(MM_GetParamValues(desc, code, variant, fn, "M1#COPY", library.string()), 1);
    EXPECT_EQ(desc, "Metal film 4.7k");
    EXPECT_EQ(code, "RES");
    EXPECT_EQ(variant, "COPY");
    // The set carries the function number it was saved from, here the resistor's -1.
    EXPECT_EQ(fn, "-1");

    ASSERT_EQ(start("R1", description), 1);
    // The set was saved from R2 but fits R1 as well, because both have function -1.
    ASSERT_EQ(MM_Device("M1#COPY", library.string(), 1, 1), 1);
    EXPECT_EQ(S_Symbol(-98), 0);
    EXPECT_EQ(sample(0), "R\t4700\tResistance [Ohm]");
    ASSERT_EQ(MM_ParamAccept(0), 1);
    // R1 = 4.7k now, R2 kept its 3k.
    EXPECT_NEAR(outVoltage(), 10.0 * 3 / 7.7, 0.01);

    // With the first entry gone the other still loads.
    ASSERT_TRUE(deleteEntry(library, "M1#4K7"));
    EXPECT_EQ(libraryEntries(library), (std::vector<std::string>{"M1#COPY"}));
    std::string gone;
    EXPECT_EQ(MM_GetParamValues(desc, code, variant, gone, "M1#4K7", library.string()), 0);
    // An entry of another function is not taken.
    ASSERT_GT(start("U1", description), 0);
    // U1 has function 2 and the set belongs to -1, so the entry is refused although it exists.
    EXPECT_EQ(MM_Device("M1#COPY", library.string(), 1, 1), 0);
}

TEST_F(MixsimParams, SpiceDiodeModelFillsMatchingParameters) {
    using namespace oxl::spicemodels;
    Profiles tables;
    // Starts nonzero so that the check for 0 proves the parser reported success.
    int32_t status = 1;
    ParseModelProfile(status, QString::fromStdString((kSource / "data/template/SYS/models.spc").string()),
                      tables);
    ASSERT_EQ(status, 0);
    const int32_t row = FindModelKindRow(tables, "D", "", true);
    ASSERT_GT(row, 0);
    LibraryModel model;
    model.Description = "Test diode";
    model.Model = ModelRecordOf(tables, row);
    model.Rows = BuildModelRows(tables, model.Model);
    // The values are placed by the descriptions in the model tables, which differ from those of
    // the simulation function: "Ohmic resistance" here arrives below as RS, "Series resistance".
    ASSERT_TRUE(MatchModelValue(model.Rows, tables, "Saturation current", 0, 2.5e-9, kMarkAlwaysWrite));
    ASSERT_TRUE(MatchModelValue(model.Rows, tables, "Ohmic resistance", 0, 3, kMarkAlwaysWrite));
    ASSERT_TRUE(MatchModelValue(model.Rows, tables, "Transit time", 0, 5e-9, kMarkAlwaysWrite));
    ASSERT_TRUE(MatchModelValue(model.Rows, tables, "Breakdown voltage", 0, 75, kMarkAlwaysWrite));
    QTemporaryDir dir;
    const std::string library = dir.filePath("TEST.SPARAM").toStdString();
    WriteLibraryModel(status, QString::fromStdString(library), "D#TEST", model);
    ASSERT_EQ(status, 0);

    std::string description;
    ASSERT_GT(start("D1", description), 0);
    ASSERT_EQ(MM_Device("D#TEST", library, 5, 0), 1);
    EXPECT_EQ(S_Symbol(-98), 0);
    EXPECT_EQ(sample(0), "IS\t2.5e-09\tSaturation current [A]");
    EXPECT_EQ(sample(2), "RS\t3\tSeries resistance [Ohm]");
    EXPECT_EQ(sample(4), "BV\t75\tReverse breakdown voltage [V]");
    // The transit time has no counterpart among the diode function's parameters. It is named in
    // the note, and the load still succeeds with the rest.
    EXPECT_EQ(pendingNote(), "Not taken: TT");
    std::string desc, code, variant, fn;
    ASSERT_EQ(MM_GetParamValues(desc, code, variant, fn, "D#TEST", library), 1);
    EXPECT_EQ(desc, "Test diode");
    // The variant is the part of the entry name after the #.
    EXPECT_EQ(variant, "TEST");
}

// A library entry named "D#Ä€" and described "Diode – Ä€", as the set-up window hands its name over in the
// code page's bytes: the entry is found, its values taken, and its description comes back in those bytes.
// (The name was read as UTF-8 and found nothing; the description went out in UTF-8.)
TEST_F(MixsimParams, ALibraryEntryIsNamedAndDescribedInTheCodePage) {
    using namespace oxl::spicemodels;
    Profiles tables;
    int32_t status = 1;
    ParseModelProfile(status, QString::fromStdString((kSource / "data/template/SYS/models.spc").string()),
                      tables);
    ASSERT_EQ(status, 0);
    const int32_t row = FindModelKindRow(tables, "D", "", true);
    ASSERT_GT(row, 0);
    LibraryModel model;
    model.Description = QStringLiteral("Diode \u2013 \u00C4\u20AC");
    model.Model = ModelRecordOf(tables, row);
    model.Rows = BuildModelRows(tables, model.Model);
    ASSERT_TRUE(MatchModelValue(model.Rows, tables, "Saturation current", 0, 2.5e-9, kMarkAlwaysWrite));
    QTemporaryDir dir;
    const std::string library = dir.filePath("TEST.SPARAM").toStdString();
    WriteLibraryModel(status, QString::fromStdString(library), QStringLiteral("D#\u00C4\u20AC"), model);
    ASSERT_EQ(status, 0);

    std::string description;
    ASSERT_GT(start("D1", description), 0);
    // The bytes C4 80 are Ä and € in code page 1252 but also valid UTF-8 for the single letter
    // U+0100. A lookup that took them for UTF-8 would therefore search for another name without
    // any decoding error.
    ASSERT_EQ(MM_Device("D#\xC4\x80", library, 5, 0), 1);
    EXPECT_EQ(sample(0), "IS\t2.5e-09\tSaturation current [A]");
    std::string desc, code, variant, fn;
    ASSERT_EQ(MM_GetParamValues(desc, code, variant, fn, "D#\xC4\x80", library), 1);
    // The en dash U+2013 comes back as the single byte 96, and Ä€ as C4 80.
    EXPECT_EQ(desc, "Diode \x96 \xC4\x80");
    EXPECT_EQ(variant, "\xC4\x80");
}
