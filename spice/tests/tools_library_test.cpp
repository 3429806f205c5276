// What the preprocessing report takes from the libraries: a part's SPICE reference read apart, the own
// subcircuit tag of a component whose part names a library subcircuit, and the model parameters of a
// model-based element imported from the model library its part names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/engines/spice/models/profiles.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/tests/fixtures/spice_fixture.h"
#include "spice/tools/library_import.h"
#include "spice/tools/preprocess.h"
#include "spice/tools/tags_marks.h"

namespace oxl::spice::testing {
namespace {

class ToolsLibraryTest : public SpiceTest {
protected:
    static void SetUpTestSuite() {
        int32_t status = 1;
        spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                                      spicedata::ProfileTables(), nullptr);
        ASSERT_EQ(status, 0);
    }
    void SetUp() override {
        QDir(dir.path()).mkpath(QStringLiteral("sbk/AUDIO"));
        QDir(dir.path()).mkpath(QStringLiteral("mod"));
        saved_ = spicedata::Folders();
        spicedata::Folders().Subcircuits = dir.filePath(QStringLiteral("sbk"));
        spicedata::Folders().Models = dir.filePath(QStringLiteral("mod"));
    }
    void TearDown() override { spicedata::Folders() = saved_; }
    // A part whose device text carries the SPICE reference as word 3.
    static int32_t partWithReference(const char* name, const char* reference) {
        // Package, blank, then the fields: a description of several words, an empty index code, the
        // reference.
        std::string third =
            "TO92 NPN general purpose\x80"
            "\x80";
        third += reference;
        const int32_t part = D_CreateDevice(0, name, "Q", third.c_str());
        EXPECT_GT(part, 0);
        return part;
    }
    static bool modelParamsSet(int32_t component) {
        spicedata::SpiceDefinition def;
        std::vector<spicedata::NodeDefinition> nodes;
        spicemodels::ModelRecord model;
        if (spicedata::ReadComponentSpiceDef(component, def, nodes) != 0 ||
            spicedata::FindModelKind(def, model) != 0)
            return false;
        int32_t status = 1;
        std::vector<spicemodels::ParamValueRow> rows;
        spicedata::ReadModelParams(status, component, spicedata::ProfileTables(), model, rows);
        return status == 0;
    }

    spicedata::SpiceFolders saved_;
};

TEST_F(ToolsLibraryTest, PartReferencesAreReadApartAndUnsafeNamesRefused) {
    struct Case {
        const char* word;
        PartReference::Kind kind;
        const char *library, *model, *suffix, *subcircuit, *family;
    };
    const Case cases[] = {
        {"lib.q2n#a", PartReference::Model, "LIB", "Q2N", "#A", "", ""},
        {"Q2N#A", PartReference::Model, "", "Q2N", "#A", "", ""},
        // A "." after the "#" leaves no model name.
        {"Q2N#A.LIB", PartReference::None, "", "", "", "", ""},
        {"#A", PartReference::None, "", "", "", "", ""},
        {"../X.Q2N#A", PartReference::None, "", "", "", "", ""},
        {"@opamp.audio", PartReference::Subcircuit, "", "", "", "OPAMP", "AUDIO"},
        {"@OPAMP", PartReference::Subcircuit, "", "", "", "OPAMP", ""},
        {"@OPAMP.", PartReference::None, "", "", "", "", ""},
        {"@../OPAMP", PartReference::None, "", "", "", "", ""},
        {"@OP/AMP", PartReference::None, "", "", "", "", ""},
        {"@OPAMP.A\\B", PartReference::None, "", "", "", "", ""},
        {"R1K", PartReference::None, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const PartReference r = ParsePartReference(QString::fromLatin1(c.word));
        EXPECT_EQ(r.kind, c.kind) << c.word;
        EXPECT_EQ(r.library, QString::fromLatin1(c.library)) << c.word;
        EXPECT_EQ(r.model, QString::fromLatin1(c.model)) << c.word;
        EXPECT_EQ(r.suffix, QString::fromLatin1(c.suffix)) << c.word;
        EXPECT_EQ(r.subcircuit, QString::fromLatin1(c.subcircuit)) << c.word;
        EXPECT_EQ(r.family, QString::fromLatin1(c.family)) << c.word;
    }
    const int32_t part = partWithReference("QREF", "LIB.Q2N#A");
    EXPECT_EQ(PartWords(part), (QStringList{"NPN general purpose", "", "LIB.Q2N#A"}));
    EXPECT_TRUE(PartWords(0).isEmpty());
}

TEST_F(ToolsLibraryTest, PartNamingALibrarySubcircuitGivesTheComponentItsOwnTag) {
    QFile sbc(dir.filePath(QStringLiteral("sbk/AUDIO/OPAMP.SBC")));
    ASSERT_TRUE(sbc.open(QIODevice::WriteOnly));
    sbc.write(
        ".SUBCKT OPAMP 1 2 3\r\n*Audio amplifier, 3\r\n*Node 1,IN\r\n*Node 2,OUT\r\n*Node 3,GND\r\n"
        "R1 1 2 10K\r\n.ENDS\r\n");
    sbc.close();
    // The symbol stands for a library subcircuit; its numbering texts put node 1 on pin 3.
    const int32_t symbol = build.symbol("NPN");
    SpiceTagRec symbolTag;
    symbolTag.Kind = QStringLiteral("X");
    symbolTag.Code = QStringLiteral("ANY");
    symbolTag.Source = QStringLiteral("library");
    int32_t status = 1;
    WriteSymbolSpiceTag(status, OwnerSymbol, symbol, symbolTag, {3, 1, 2}, 32);
    ASSERT_EQ(status, 0);
    const int32_t c = build.component("X1", "BC547", "NPN", 50 * kMm, 50 * kMm);
    ASSERT_NE(C_ChangeCompDevice(c, partWithReference("AMPPART", "@OPAMP.AUDIO")), 0);
    PartReferences parts;
    KComponentRecord rec;
    ASSERT_NE(C_ReadComponent(c, rec), 0);
    ASSERT_TRUE(AdoptPartSubcircuitTag(c, parts.of(rec.partId), 32));
    SpiceTagRec own;
    ReadComponentSpiceTag(status, c, own);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(own.Kind, QStringLiteral("X"));
    EXPECT_EQ(own.Code, QStringLiteral("OPAMP"));
    EXPECT_EQ(own.Source, QStringLiteral("library"));
    EXPECT_EQ(own.Variant, QStringLiteral("AUDIO"));
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    ASSERT_EQ(spicedata::ReadComponentSpiceDef(c, def, nodes), 0);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[1].Entry, 3);
    EXPECT_EQ(nodes[2].Entry, 1);
    EXPECT_EQ(nodes[3].Entry, 2);
    // A component with its own tag keeps it.
    EXPECT_FALSE(AdoptPartSubcircuitTag(c, parts.of(rec.partId), 32));
    // A part naming a family that lacks the file gets no tag from a file of that name in another family,
    // nor from one in the subcircuit folder itself.
    QFile::copy(sbc.fileName(), dir.filePath(QStringLiteral("sbk/OPAMP.SBC")));
    const int32_t other = build.component("X2", "BC547", "NPN", 90 * kMm, 50 * kMm);
    ASSERT_NE(C_ChangeCompDevice(other, partWithReference("VIDPART", "@OPAMP.VIDEO")), 0);
    KComponentRecord otherRec;
    ASSERT_NE(C_ReadComponent(other, otherRec), 0);
    EXPECT_FALSE(AdoptPartSubcircuitTag(other, parts.of(otherRec.partId), 32));
    ReadComponentSpiceTag(status, other, own);
    EXPECT_NE(status, 0);
    QFile::remove(dir.filePath(QStringLiteral("sbk/OPAMP.SBC")));
    // The report lists the file in its sub-folder with the header's description.
    const PreprocessResult r = RunPreprocessReport(QStringLiteral("SBK"));
    EXPECT_TRUE(r.report.contains(QStringLiteral("SBK/AUDIO/OPAMP.SBC [Audio amplifier]")))
        << r.report.toStdString();
}

TEST_F(ToolsLibraryTest, MissingModelParametersAreImportedFromTheNamedLibrary) {
    const int32_t q1 = build.component("Q1", "BC547", "NPN", 50 * kMm, 50 * kMm);
    const int32_t q2 = build.component("Q2", "BC547", "NPN", 90 * kMm, 50 * kMm);
    ASSERT_NE(C_ChangeCompDevice(q1, partWithReference("QLIB", "MYLIB.NPN#A")), 0);
    ASSERT_NE(C_ChangeCompDevice(q2, partWithReference("QNONE", "NOLIB.NPN#B")), 0);
    ASSERT_FALSE(modelParamsSet(q1));
    // MYLIB.SPARAM holds NPN#A with a current gain of 321.
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    ASSERT_EQ(spicedata::ReadComponentSpiceDef(q1, def, nodes), 0);
    spicemodels::LibraryModel lib;
    ASSERT_EQ(spicedata::FindModelKind(def, lib.Model), 0);
    lib.Description = QStringLiteral("test transistor");
    lib.Rows = spicemodels::BuildModelRows(spicedata::ProfileTables(), lib.Model);
    ASSERT_FALSE(lib.Rows.empty());
    lib.Rows[0].Value = 321;
    int32_t status = 1;
    spicemodels::WriteLibraryModel(status, dir.filePath(QStringLiteral("mod/MYLIB.SPARAM")),
                                   QStringLiteral("NPN#A"), lib);
    ASSERT_EQ(status, 0);
    PartReferences parts;
    KComponentRecord rec;
    ASSERT_NE(C_ReadComponent(q1, rec), 0);
    QString instanceNote, libraryNote;
    EXPECT_TRUE(CheckComponentLibraries(q1, parts.of(rec.partId), nullptr, instanceNote, libraryNote));
    EXPECT_EQ(libraryNote, QStringLiteral("(lib:MYLIB.NPN#A)"));
    EXPECT_TRUE(instanceNote.isEmpty());
    ASSERT_TRUE(modelParamsSet(q1));
    std::vector<spicemodels::ParamValueRow> rows;
    spicemodels::ModelRecord model;
    spicedata::FindModelKind(def, model);
    spicedata::ReadModelParams(status, q1, spicedata::ProfileTables(), model, rows);
    EXPECT_EQ(rows[0].Value, 321);
    // The temporary library symbol is gone.
    EXPECT_EQ(OM_Object(DB_SymbMap(), -98), 0);
    // Present now: nothing more is imported.
    EXPECT_FALSE(CheckComponentLibraries(q1, parts.of(rec.partId), nullptr, instanceNote, libraryNote));
    // No library holds NPN#B: the note says so and the report line shows it.
    ASSERT_NE(C_ReadComponent(q2, rec), 0);
    EXPECT_FALSE(CheckComponentLibraries(q2, parts.of(rec.partId), nullptr, instanceNote, libraryNote));
    EXPECT_EQ(instanceNote, QStringLiteral("NPN#B ( not found)"));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int32_t pin = 1; pin <= 3; ++pin)
        ASSERT_NE(N_CreateNode(N_CreateNet(0, 1, ("P" + std::to_string(pin)).c_str()), 0, q2, pin, 0, 0), 0);
#pragma GCC diagnostic pop
    const PreprocessResult r = RunPreprocessReport(QStringLiteral("SBK"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(QStringLiteral("(lib:NOLIB.NPN#B) [")) &&
                r.report.contains(QStringLiteral(" parameters not setNPN#B ( not found)]")))
        << r.report.toStdString();
}

TEST_F(ToolsLibraryTest, UpdatingASymbolsInstancesRenewsThemInEveryCircuit) {
    const auto staleText = [](int32_t c, const char* text) {
        ASSERT_NE(OA_Add(C_CompTextArray(c), I_MakeText(0, 0, 0, 0, 0, text, 32, 32, 0)), 0);
    };
    const int32_t top = DB_CurHier();
    const int32_t r1 = build.component("R1", "R1K", "RES", 20 * kMm, 20 * kMm);
    staleText(r1, "R,OLD");
    int32_t index = 0;
    ASSERT_EQ(PlaceComponentIdTag(r1, 0, 10 * kMm, 10 * kMm, index), 0);
    const int32_t sub = build.hierarchy("SUB", "SUBPAGE");
    const int32_t r2 = build.component("R2", "R1K", "RES", 20 * kMm, 20 * kMm);
    const int32_t c2 = build.component("C2", "C100N", "CAP", 60 * kMm, 20 * kMm);
    staleText(r2, "R,OLD");
    staleText(c2, "C,OLD");
    ASSERT_NE(DB_SetCurHier(top), 0);
    KComponentRecord rec;
    ASSERT_NE(C_ReadComponent(r1, rec), 0);
    EXPECT_EQ(UpdateSymbolInstances(rec.symbolId), 2);
    EXPECT_EQ(DB_CurHier(), top);
    // The own texts went; the element id tag stays, renewed.
    EXPECT_EQ(OA_SearchMask(C_CompTextArray(r1), 1, 32), 0);
    const int32_t tag = FindElementIdTag(r1);
    ASSERT_GT(tag, 0);
    KItemRecord item;
    ASSERT_EQ(I_ReadItem(C_CompText(r1, tag), item), 6);
    EXPECT_EQ(QString::fromLatin1(item.text), QStringLiteral("[R%1]").arg(r1));
    // In the other circuit too; a component of another symbol is left alone.
    ASSERT_NE(DB_SetCurHier(sub), 0);
    EXPECT_EQ(OA_SearchMask(C_CompTextArray(r2), 1, 32), 0);
    EXPECT_GT(OA_SearchMask(C_CompTextArray(c2), 1, 32), 0);
    DB_SetCurHier(top);
}

// The symbol's node numbering texts are read in Windows-1252: beside node 1's "1" on pin 3 a later text
// "…1" (byte 0x85 the ellipsis) on pin 1 numbers no node, so node 1 keeps pin 3. (Read as Latin-1 the byte
// was a blank trimmed away and the text moved node 1 to pin 1.)
TEST_F(ToolsLibraryTest, ANumberingTextIsReadInItsOwnLetters) {
    QFile sbc(dir.filePath(QStringLiteral("sbk/AUDIO/OPAMP.SBC")));
    ASSERT_TRUE(sbc.open(QIODevice::WriteOnly));
    sbc.write(
        ".SUBCKT OPAMP 1 2 3\r\n*Audio amplifier, 3\r\n*Node 1,IN\r\n*Node 2,OUT\r\n*Node 3,GND\r\n"
        "R1 1 2 10K\r\n.ENDS\r\n");
    sbc.close();
    const int32_t symbol = build.symbol("NPN");
    SpiceTagRec symbolTag;
    symbolTag.Kind = QStringLiteral("X");
    symbolTag.Code = QStringLiteral("ANY");
    symbolTag.Source = QStringLiteral("library");
    int32_t status = 1;
    WriteSymbolSpiceTag(status, OwnerSymbol, symbol, symbolTag, {3, 1, 2}, 32);
    ASSERT_EQ(status, 0);
    const int32_t stray = I_MakeText(0, 0, 0, 0, 0,
                                     "\x85"
                                     "1",
                                     kSpiceTextMask, 32, 0);
    ASSERT_NE(stray, 0);
    I_ChangeItemLink(stray, 1);
    ASSERT_NE(OA_Add(S_SymbolItemArray(symbol), stray), 0);
    const int32_t c = build.component("X1", "BC547", "NPN", 50 * kMm, 50 * kMm);
    ASSERT_NE(C_ChangeCompDevice(c, partWithReference("AMPPART", "@OPAMP.AUDIO")), 0);
    PartReferences parts;
    KComponentRecord rec;
    ASSERT_NE(C_ReadComponent(c, rec), 0);
    ASSERT_TRUE(AdoptPartSubcircuitTag(c, parts.of(rec.partId), 32));
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    ASSERT_EQ(spicedata::ReadComponentSpiceDef(c, def, nodes), 0);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[1].Entry, 3);
    EXPECT_EQ(nodes[2].Entry, 1);
    EXPECT_EQ(nodes[3].Entry, 2);
}

}  // namespace
}  // namespace oxl::spice::testing
