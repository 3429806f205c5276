// The simulation references: built at the browser's start-up from the shipped element profile, subcircuit
// index and simulation-function file, filled into a list view as the picker shows them, and read from
// damaged files without stopping.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <limits>

#include "browser/data/sim_refs.h"
#include "browser/tests/browser_fixture.h"

namespace oxl::browser::test {
namespace {

// Writes reference files into the test folders, lets the browser load them, and compares the lists
// in BrowserState and the rows made from them. startFromTask does the first load, so a file meant
// for start-up has to be on disk before it, while later files need a direct call of
// ParseElementProfiles or LoadSubcircuitReferences. The loaded lists keep slot 0 free and hold
// their entries from index 1, so the expected sizes are one above the number of entries. Expected
// message boxes are scripted before the call that raises them.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Rows count from 1. The texts keep the list's order, so comparing the result with a whole
// QStringList checks the sorting as well.
QStringList column(forms::ListView& list, int c) {
    QStringList texts;
    for (int i = 1; i <= list.ItemCount(); ++i) texts << list.ItemAt(i)->SubItems(c);
    return texts;
}

TEST_F(BrowserTest, StartUpBuildsTheReferenceListsFromTheShippedFiles) {
    ASSERT_TRUE(startFromTask());
    BrowserState& s = state();
    EXPECT_TRUE(s.ElementProfileValid);
    // Asserted, not just expected, because the next lines index into the vector.
    ASSERT_GT(s.ElementCodes.size(), 10u);
    EXPECT_EQ(s.ElementCodes[1].Code, QStringLiteral("R"));
    EXPECT_EQ(s.ElementCodes[1].Description, QStringLiteral("Resistor"));
    ASSERT_EQ(s.Subcircuits.size(), 3u);
    EXPECT_EQ(s.Subcircuits[1].Name, QStringLiteral("OPAMP1"));
    EXPECT_EQ(s.Subcircuits[1].Family, QStringLiteral("OPAMPS"));
    EXPECT_EQ(s.Subcircuits[1].NodeCount, 3);
    ASSERT_EQ(s.SimFunctions.size(), 27u);  // the 26 functions of STANDARD.SFL
    // Starts at 2 since each entry is compared with the one before it and slot 0 holds none. Equal
    // numbers may stand side by side.
    for (size_t i = 2; i < s.SimFunctions.size(); ++i)
        EXPECT_LE(s.SimFunctions[i - 1].Number, s.SimFunctions[i].Number);
    EXPECT_EQ(s.SimFunctions[1].FileName, QStringLiteral("STANDARD.SFL"));

    // The picker's lists: every entry with all boxes ticked, the subcircuit families from the folder.
    forms::ListView list;
    QComboBox families;
    SimulationFilters f;
    ResetSimulationFilters(s, &families, f);
    // ALL and one entry for each of the two families, OPAMPS and REGULATORS.
    ASSERT_EQ(families.count(), 3);
    EXPECT_EQ(families.itemText(0), QStringLiteral("ALL"));
    EXPECT_EQ(families.itemText(1), QStringLiteral("OPAMPS"));
    EXPECT_EQ(f.Family, QStringLiteral("ALL"));
    FillReferenceList(s, list, 0, f);
    EXPECT_EQ(list.ItemCount(), 26);
    EXPECT_TRUE(column(list, 0).contains(QStringLiteral("-     12")));
    EXPECT_TRUE(column(list, 0).contains(QStringLiteral("+      1")));
    EXPECT_EQ(list.columnCaption(0), QStringLiteral("Simulation Function"));
    EXPECT_TRUE(list.ItemAt(1)->Selected());
    // The negative numbers are the analog functions: without Analog a row such as "-     12" goes
    // and the rows with "+" stay.
    f.Analog = 0;
    FillReferenceList(s, list, 0, f);
    for (const QString& t : column(list, 0)) EXPECT_TRUE(t.startsWith(u'+')) << t.toStdString();
    // Analog is still off here, yet both subcircuits are listed: that box does not filter list 2.
    FillReferenceList(s, list, 2, f);
    EXPECT_EQ(column(list, 1), (QStringList{QStringLiteral("OPAMP1"), QStringLiteral("VREG1")}));
    f.Family = QStringLiteral("REGULATORS");
    FillReferenceList(s, list, 2, f);
    EXPECT_EQ(column(list, 1), QStringList{QStringLiteral("VREG1")});
    FillReferenceList(s, list, 1, f);
    EXPECT_EQ(list.columnCount(), 4);
    // Taken before CodeModel is cleared, so the refill below has a full count to fall short of.
    const int all = list.ItemCount();
    f.CodeModel = 0;
    FillReferenceList(s, list, 1, f);
    EXPECT_LT(list.ItemCount(), all);
    EXPECT_FALSE(column(list, 0).contains(QStringLiteral("A")));
    FillReferenceList(s, list, 3, f);  // no such list: unchanged
    EXPECT_EQ(list.columnCount(), 4);
}

// The sign comes first, then the digits padded with blanks to seven places: 12 gives "+", five
// blanks and "12". The lowest number, -2147483648, has no positive counterpart in int32_t, so its
// digits cannot come from a plain 32-bit negation.
TEST(SimFunctionText, SignAndSevenCharacters) {
    EXPECT_EQ(SimFunctionText(-12), QStringLiteral("-     12"));
    EXPECT_EQ(SimFunctionText(12), QStringLiteral("+     12"));
    EXPECT_EQ(SimFunctionText(1234567), QStringLiteral("+1234567"));
    // More than seven digits keep the last seven, the lowest number too.
    EXPECT_EQ(SimFunctionText(std::numeric_limits<int32_t>::min()), QStringLiteral("-7483648"));
}

// Element profiles: what is read, and what a damaged one reports.
TEST_F(BrowserTest, ElementProfilesAreReadUpToTheirFirstFault) {
    ASSERT_TRUE(startFromTask());
    BrowserState& s = state();
    struct Case {
        const char* text;
        int status;
        int entries;                // read before the end or the fault
        const char* errorContains;  // error 120's line, or nullptr
    };
    // The second profile announces 2 and 1 in its last fields and has two numbered lines and one
    // free line before the next "*". The third has five fields instead of six and gives no entry.
    // The fourth announces three numbered lines and breaks at the second, when its entry is
    // already in the list.
    const Case cases[] = {
        {"*R,Resistor,R,,0,0\r\n", 0, 1, nullptr},
        {"; comment\r\n*R,Resistor,,,2,1\r\n1,A\r\n2,B\r\nanything\r\n*C,Cap,,,0,0\r\n", 0, 2, nullptr},
        {"*R,Resistor,R,,0\r\n", 1, 0, "*R,Resistor,R,,0"},
        {"*R,Resistor,,,3,0\r\n1,A\r\nBROKEN\r\n", 1, 1, "BROKEN"},
    };
    const QString path = sysDir() + QStringLiteral("/test.spc");
    for (const Case& c : cases) {
        writeFile(path, c.text);
        if (c.errorContains)
            script.onMessageBox(containing(QStringLiteral("Element Template File Invalid.")))
                .answer(ui::Answer::OK);
        // Starts at a value no case expects, so a parser that left the status alone would fail.
        int32_t status = -1;
        ParseElementProfiles(s, status, path);
        EXPECT_EQ(status, c.status) << c.text;
        // Each parse replaces the list: the third profile expects 0 entries right after the second
        // left 2.
        EXPECT_EQ(static_cast<int>(s.ElementCodes.size()) - 1, c.entries) << c.text;
        if (c.errorContains) {
            EXPECT_TRUE(
                platform.interaction().record().back().text.contains(QString::fromLatin1(c.errorContains)));
        }
        // A scripted box that never appeared would still be pending here.
        EXPECT_TRUE(script.pending().isEmpty());
    }
    EXPECT_EQ(s.ElementCodes[1].Code, QStringLiteral("R"));  // the entry read before the fault stays
    // A missing profile: the read message names it.
    script.onMessageBox(containing(QStringLiteral("Can't read file"))).answer(ui::Answer::OK);
    int32_t status = 0;
    ParseElementProfiles(s, status, sysDir() + QStringLiteral("/missing.spc"));
    EXPECT_EQ(status, 1);
}

TEST_F(BrowserTest, SubcircuitsComeFromTheIndexOrAreRebuiltFromTheFiles) {
    ASSERT_TRUE(startFromTask());
    BrowserState& s = state();
    const QString dir = subcircuitDir();
    // An index line of five fields is skipped, like the empty lines.
    writeFile(dir + QStringLiteral("/SUBCIR.IDX"),
              "X|AMP|library|Amplifier|AUDIO| 3\r\n\r\nX|SHORT|library|Five|AUDIO\r\n");
    // The sound line has six fields, and the blank in " 3" does not spoil the node count. The load
    // replaces the three entries from start-up.
    LoadSubcircuitReferences(s);
    ASSERT_EQ(s.Subcircuits.size(), 2u);
    EXPECT_EQ(s.Subcircuits[1].Name, QStringLiteral("AMP"));
    EXPECT_EQ(s.Subcircuits[1].Family, QStringLiteral("AUDIO"));
    EXPECT_EQ(s.Subcircuits[1].NodeCount, 3);

    // No index: one "Can't read file", then the files of the folder and its immediate subfolders.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/SUBCIR.IDX")));
    // Lower-case names and an empty line between the header and the description are accepted; the
    // entry appears as AUDIO/AMP, with the family taken from the folder.
    writeFile(
        dir + QStringLiteral("/Audio/amp.sbc"),
        ".subckt amp in out\r\n\r\n*Audio amplifier,2\r\n*Node 1,in\r\n*Node 2,out\r\nR1 in out 1k\r\n");
    // Announces three nodes but lists two, so it is left out.
    writeFile(dir + QStringLiteral("/Audio/BADCOUNT.SBC"),
              ".SUBCKT BADCOUNT A B\r\n*Bad,3\r\n*Node 1,A\r\n*Node 2,B\r\nR1 A B 1\r\n");
    // Left out for its node number, written 01 instead of 1.
    writeFile(dir + QStringLiteral("/Audio/ZERO.SBC"),
              ".SUBCKT ZERO IN\r\n*Zero,1\r\n*Node 01,IN\r\nR1 IN 0 1\r\n");
    // Left out for the blank after the last node on the header line.
    writeFile(dir + QStringLiteral("/Audio/TRAIL.SBC"),
              ".SUBCKT TRAIL IN \r\n*Trail,1\r\n*Node 1,IN\r\nR1 IN 0 1\r\n");
    // Left out because nothing follows the node lines.
    writeFile(dir + QStringLiteral("/Audio/ENDS.SBC"), ".SUBCKT ENDS IN\r\n*Ends,1\r\n*Node 1,IN\r\n");
    // An empty description is no fault: MARK stays, with an empty text.
    writeFile(dir + QStringLiteral("/Audio/MARK.SBC"),
              ".SUBCKT MARK IN OUT\r\n*,2\r\n*Node 1,IN\r\n*Node 2,OUT\r\nR1 IN OUT 1\r\n");
    // Sound in itself, but two folders down, where the rebuild does not look.
    writeFile(dir + QStringLiteral("/Audio/deeper/DEEP.SBC"),
              ".SUBCKT DEEP IN\r\n*Deep,1\r\n*Node 1,IN\r\nR1 IN 0 1\r\n");
    script.onMessageBox(containing(QStringLiteral("Can't read file"))).answer(ui::Answer::OK);
    LoadSubcircuitReferences(s);
    EXPECT_TRUE(script.pending().isEmpty());
    QStringList names;
    for (size_t i = 1; i < s.Subcircuits.size(); ++i)
        names << s.Subcircuits[i].Family + u'/' + s.Subcircuits[i].Name;
    // The shipped files (their node lines carry the direction and digital flag too) and the sound ones.
    EXPECT_EQ(names, (QStringList{QStringLiteral("AUDIO/AMP"), QStringLiteral("AUDIO/MARK"),
                                  QStringLiteral("OPAMPS/OPAMP1"), QStringLiteral("REGULATORS/VREG1")}));
    EXPECT_EQ(s.Subcircuits[1].Description, QStringLiteral("Audio amplifier"));
    EXPECT_EQ(s.Subcircuits[1].NodeCount, 2);
    EXPECT_EQ(s.Subcircuits[1].Source, QStringLiteral("library"));
    EXPECT_EQ(s.Subcircuits[2].Description, QString());
}

// Of the four names listed, 78 has no section, SIMFUNCX has no number and SIMFUNCM77 has a section
// without a description, so 77 alone remains. The file is written before start-up because the
// functions are loaded there.
TEST_F(BrowserTest, ADamagedSimulationFunctionFileGivesOnlyItsSoundFunctions) {
    writeFile(libDir() + QStringLiteral("/BROKEN.SFL"),
              "[Library]\r\nFormat=OXSFL 1\r\n[ExportStatus]\r\n1=SIMFUNC77\r\n2=SIMFUNC78\r\n3=SIMFUNCX\r\n"
              "4=SIMFUNCM77\r\n[SIMFUNC77]\r\nDescription=Sound\r\nItems=A,Y\r\n[SIMFUNCM77]\r\nItems=A\r\n");
    ASSERT_TRUE(startFromTask());
    BrowserState& s = state();
    int found = 0;
    for (size_t i = 1; i < s.SimFunctions.size(); ++i) {
        if (s.SimFunctions[i].FileName != u"BROKEN.SFL") continue;
        ++found;
        EXPECT_EQ(s.SimFunctions[i].Number, 77);
        EXPECT_EQ(s.SimFunctions[i].Text, QStringLiteral("Sound"));
        EXPECT_EQ(s.SimFunctions[i].Items, QStringLiteral("A,Y"));
        EXPECT_EQ(s.SimFunctions[i].ItemCount, 2);
    }
    EXPECT_EQ(found, 1);
    // The 26 functions of STANDARD.SFL, the one sound function and the free slot 0.
    EXPECT_EQ(s.SimFunctions.size(), 28u);
}

}  // namespace
}  // namespace oxl::browser::test
