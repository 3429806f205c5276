/*
 * Checks the way from SPICE library text to sub-circuit files on disk. parseSpiceLibrary turns the
 * text into blocks, a block that cannot be used staying in the result with a refusal text, and
 * writeSubcircuits turns the usable ones into .SBC files in a family folder plus records in
 * SUBCIR.IDX. The first two tests work on text alone; the fixture's tests start from a folder tree
 * that already has a family and an index. The dialog tests drive the same steps through check
 * boxes and edit fields, and open and delete the shared dialogs.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

#include "platform/outside/sbmp.h"
#include "platform/testkit/testkit.h"

namespace oxl::sbmp {
namespace {

// Four blocks in a fixed order that the tests index: 0 opa1 and 1 VREG are usable, 2 FILT is
// refused for its PARAMS: and 3 for its name "..". VREG spreads its nodes over a "+" line and has
// no comment line, which gives it an empty description.
const char* const Library =
    "* vendor library\r\n"
    ".subckt opa1 inp inn out\r\n"
    "* Behavioural op-amp, one pole\r\n"
    "rin inp inn 1meg\r\n"
    "e1 1 0 inp inn 1e5\r\n"
    "rout 1 out 75\r\n"
    ".ends opa1\r\n"
    "\r\n"
    ".SUBCKT VREG in gnd\r\n"
    "+ out\r\n"
    "R1 in out 1\r\n"
    ".ENDS\r\n"
    ".subckt FILT a b PARAMS: f=1k\r\n"
    "* refused\r\n"
    ".ends\r\n"
    ".subckt .. a b\r\n"
    ".ends\r\n";

// Reads without text translation, so the \r\n line ends stay visible to the comparisons. EXPECT is
// used because gtest's ASSERT macros need a function that returns void.
QString read(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromLatin1(f.readAll());
}

TEST(SubcircuitAdapter, ParsesBlocksJoinsContinuationsAndRefusesParameters) {
    const auto blocks = parseSpiceLibrary(QString::fromLatin1(Library));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].name, QStringLiteral("opa1"));
    EXPECT_EQ(blocks[0].nodes, (QStringList{"inp", "inn", "out"}));
    EXPECT_EQ(blocks[0].description, QStringLiteral("Behavioural op-amp, one pole"));
    // The comment line and the three elements; the .subckt and .ends lines are not part of the
    // body.
    EXPECT_EQ(blocks[0].body.size(), 4);
    EXPECT_TRUE(blocks[0].refusal.isEmpty());
    // "out" comes from the continuation line, so nodes are split after the "+" lines have been
    // joined.
    EXPECT_EQ(blocks[1].nodes, (QStringList{"in", "gnd", "out"}));
    EXPECT_FALSE(blocks[2].refusal.isEmpty());
    EXPECT_FALSE(blocks[3].refusal.isEmpty()) << "a name that would leave the family folder";
}

TEST(SubcircuitAdapter, SbcFileHasTheHeaderTheSpiceModuleReads) {
    const auto blocks = parseSpiceLibrary(QString::fromLatin1(Library));
    // The second line is read by commas, as description and node count, so the comma inside the
    // description becomes a semicolon: "one pole, 3" ends with the count of 3 nodes. Name and
    // nodes are upper-cased in the header, while the body lines keep their case and their original
    // comma.
    EXPECT_EQ(sbcText(blocks[0]), QStringLiteral(".SUBCKT OPA1 INP INN OUT\r\n"
                                                 "*Behavioural op-amp; one pole, 3\r\n"
                                                 "*Node 1,INP\r\n*Node 2,INN\r\n*Node 3,OUT\r\n"
                                                 "* Behavioural op-amp, one pole\r\n"
                                                 "rin inp inn 1meg\r\ne1 1 0 inp inn 1e5\r\nrout 1 out 75\r\n"
                                                 ".ENDS OPA1\r\n"));
}

class SubcircuitAdapterFiles : public testkit::PlatformTest {
protected:
    void SetUp() override {
        sbk = platform.root() + QStringLiteral("/OXS_SBK");
        QDir().mkpath(sbk + QStringLiteral("/OpAmps"));
        QFile idx(sbk + QStringLiteral("/SUBCIR.IDX"));
        ASSERT_TRUE(idx.open(QIODevice::WriteOnly));
        // Three records that tell the match rule apart: OPA1 in OPAMPS is to be replaced, OTHER
        // differs in name and the second OPA1 differs in family, so both must survive.
        idx.write(
            "X|OPA1|library|old text|OPAMPS| 3\r\n\r\nX|OTHER|library|kept|OPAMPS| 2\r\n\r\n"
            "X|OPA1|library|other family|FILTERS| 3\r\n\r\n");
        lib = platform.root() + QStringLiteral("/vendor.lib");
        QFile l(lib);
        ASSERT_TRUE(l.open(QIODevice::WriteOnly));
        l.write(Library);
    }
    QString sbk, lib;
};

TEST_F(SubcircuitAdapterFiles, WritesFilesIntoTheFamilyAndReplacesTheirIndexRecords) {
    const auto blocks = parseSpiceLibrary(QString::fromLatin1(Library));
    // The family is typed in another case: the existing folder is used, the index names it upper-cased.
    const WriteResult r = writeSubcircuits(sbk, QStringLiteral("opamps"), blocks);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.written, (QStringList{sbk + "/OpAmps/OPA1.SBC", sbk + "/OpAmps/VREG.SBC"}));
    // FILT and ".." are reported one by one and do not stop the two usable blocks from being
    // written.
    EXPECT_EQ(r.refused.size(), 2);
    // With no description the second line keeps its comma, so the node count stays in its place.
    EXPECT_TRUE(read(sbk + "/OpAmps/VREG.SBC").startsWith(".SUBCKT VREG IN GND OUT\r\n*, 3\r\n"));
    // Kept records hold their order and the new ones follow at the end. OPA1 of FILTERS is still
    // there, so a record is replaced when both name and family match, not on the name alone.
    EXPECT_EQ(read(sbk + "/SUBCIR.IDX"),
              QStringLiteral("X|OTHER|library|kept|OPAMPS| 2\r\n\r\n"
                             "X|OPA1|library|other family|FILTERS| 3\r\n\r\n"
                             "X|OPA1|library|Behavioural op-amp; one pole|OPAMPS| 3\r\n\r\n"
                             "X|VREG|library||OPAMPS| 3\r\n\r\n"));
    EXPECT_FALSE(QFileInfo::exists(platform.root() + "/a.SBC"));
}

TEST_F(SubcircuitAdapterFiles, RefusesAFamilyThatIsNoFolderName) {
    const auto blocks = parseSpiceLibrary(QString::fromLatin1(Library));
    // A bad family fails the whole call through error and writes nothing, unlike a bad block,
    // which just lands in refused.
    const WriteResult r = writeSubcircuits(sbk, QStringLiteral("../escape"), blocks);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.written.isEmpty());
    // A name that holds the separator "|" is put in quotes so that it stays one field; the empty
    // family still takes up its field before the node count.
    EXPECT_EQ(indexRecord("A|B", "x", "", 2), QStringLiteral("X|\"A|B\"|library|x|| 2"));
}

// Links planted in the sub-circuit folder are not written through, and names with control characters are
// refused, whatever the library file holds.
TEST_F(SubcircuitAdapterFiles, RefusesPlantedLinksAndControlCharactersInNames) {
    const QString outside = platform.root() + QStringLiteral("/outside.txt");
    QFile o(outside);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write("mine");
    // Closing flushes the text, so the later reads of this file compare against what is really on
    // disk.
    o.close();
    // The link sits exactly where the file of block 0 would go.
    ASSERT_TRUE(QFile::link(outside, sbk + QStringLiteral("/OpAmps/OPA1.SBC")));
    const auto blocks = parseSpiceLibrary(QString::fromLatin1(Library));
    WriteResult r = writeSubcircuits(sbk, QStringLiteral("OpAmps"), blocks);
    EXPECT_EQ(r.written, QStringList{sbk + "/OpAmps/VREG.SBC"});
    EXPECT_TRUE(r.refused.join(u'\n').contains(QLatin1String("OPA1.SBC is a symbolic link")));
    EXPECT_EQ(read(outside), QStringLiteral("mine"));
    // The link itself must also be left as it was, not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(sbk + QStringLiteral("/OpAmps/OPA1.SBC")).isSymLink());

    // A linked family folder and a linked index are refused too.
    ASSERT_TRUE(QDir().mkpath(platform.root() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(platform.root() + QStringLiteral("/elsewhere"), sbk + QStringLiteral("/Linked")));
    r = writeSubcircuits(sbk, QStringLiteral("Linked"), blocks);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(QDir(platform.root() + QStringLiteral("/elsewhere")).isEmpty());
    // The regular index from SetUp has to go first, since QFile::link does not overwrite an
    // existing file.
    ASSERT_TRUE(QFile::remove(sbk + QStringLiteral("/SUBCIR.IDX")));
    ASSERT_TRUE(QFile::link(outside, sbk + QStringLiteral("/SUBCIR.IDX")));
    r = writeSubcircuits(sbk, QString(), blocks);
    EXPECT_TRUE(r.error.contains(QLatin1String("symbolic link"))) << r.error.toStdString();
    EXPECT_EQ(read(outside), QStringLiteral("mine"));

    const auto odd = parseSpiceLibrary(QStringLiteral(".subckt A\x01B x y\r\n.ends\r\n"));
    ASSERT_EQ(odd.size(), 1u);
    // The block is still returned, so the caller can show why it was refused.
    EXPECT_FALSE(odd[0].refusal.isEmpty());
    EXPECT_FALSE(writeSubcircuits(sbk, QStringLiteral("Fam\x07"), blocks).error.isEmpty());
}

TEST_F(SubcircuitAdapterFiles, DialogPicksTheLibraryThroughTheInteractionServiceAndWritesCheckedBlocks) {
    SBMP_ServerPath("/opt/oxlen/SYS");
    EXPECT_EQ(serverPath(), QStringLiteral("/opt/oxlen/SYS"));
    SubcircuitAdapterDialog dialog(sbk);
    // Write before anything is loaded, or with nothing checked, says there is nothing to write.
    EXPECT_TRUE(dialog.writeChecked().written.isEmpty());
    EXPECT_TRUE(dialog.status().text().startsWith(QStringLiteral("Nothing to write: no SPICE library")))
        << dialog.status().text().toStdString();
    // The answer has to be queued before openLibrary, which asks for the file through the file
    // dialog.
    script.onFileDialog().answer(lib);
    ASSERT_TRUE(dialog.openLibrary());
    // Loaded blocks start unchecked, so loading alone leaves nothing to write.
    EXPECT_TRUE(dialog.writeChecked().written.isEmpty());
    EXPECT_TRUE(dialog.status().text().startsWith(QStringLiteral("Nothing to write: no sub-circuit")));
    QTreeWidget& tree = dialog.blocks();
    // Refused blocks are listed as well, so row numbers equal block indexes; row 2, FILT, is
    // disabled.
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    EXPECT_FALSE(tree.topLevelItem(2)->flags() & Qt::ItemIsEnabled);
    tree.topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The text edited in column 2 is what ends up as the description in the index record below.
    tree.topLevelItem(1)->setText(2, QStringLiteral("Regulator"));
    // No such folder exists yet, so this write also has to create the family folder.
    dialog.family().setEditText(QStringLiteral("REGULATORS"));
    const WriteResult r = dialog.writeChecked();
    EXPECT_EQ(r.written, QStringList{sbk + "/REGULATORS/VREG.SBC"});
    EXPECT_TRUE(read(sbk + "/SUBCIR.IDX").endsWith("X|VREG|library|Regulator|REGULATORS| 3\r\n\r\n"));
    EXPECT_TRUE(dialog.status().text().startsWith(QStringLiteral("1 file(s) written")));
}

TEST_F(SubcircuitAdapterFiles, DialogsOpenModelessAndCloseTogether) {
    SBMP_LoadSBCA();
    SBMP_LoadMPLE();
    ASSERT_NE(subcircuitDialog(), nullptr);
    ASSERT_NE(modelDialog(), nullptr);
    EXPECT_TRUE(subcircuitDialog()->isVisible());
    QFile m(platform.root() + "/models.mod");
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    // The two models differ in form: the first has its bracket right after the type and runs over
    // a "+" line, the second has a blank before the bracket. Both must come out as name and type
    // alone.
    m.write(".MODEL Q2N2222 NPN(IS=1E-14\n+ BF=200)\n.model D1N4148 D (IS=2.5n)\n");
    m.close();
    ASSERT_TRUE(modelDialog()->loadModelFile(m.fileName()));
    EXPECT_EQ(modelDialog()->models(), (QStringList{"Q2N2222 NPN", "D1N4148 D"}));
    SBMP_DeleteDlgs();
    // The accessors must give null after the deletion, not a pointer to a dialog that is gone.
    EXPECT_EQ(subcircuitDialog(), nullptr);
    EXPECT_EQ(modelDialog(), nullptr);
}

}  // namespace
}  // namespace oxl::sbmp
