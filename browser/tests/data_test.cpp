// The module's shared procedures: field splitters, display options, the registered-type profile, the
// library search lists, the library header check and the error table.
#include <QDir>
#include <QFile>

#include "browser/data/browser_state.h"
#include "browser/data/errors.h"
#include "browser/data/library_file.h"
#include "browser/data/library_info.h"
#include "browser/data/lists.h"
#include "browser/data/maintenance.h"
#include "browser/data/profiles.h"
#include "browser/tests/library_writer.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/inifile.h"
#include "platform/shr/settings.h"
#include "platform/testkit/testkit.h"

namespace oxl::browser::test {
namespace {

using ui::containing;

// Runs the browser module's procedures against real files under a temporary platform root and
// checks both the state they fill and the bytes they leave on disk. Before a test body runs, the
// fixture creates a settings file, binds it to a new BrowserState, and the body then replaces that
// file's text as it needs. Most tests go round a loop: write a file, read it into the state,
// change or save the state, then read again and compare. The lists in the state start at index 1,
// with slot 0 as a filler, so an empty list has size 1. Message boxes are answered through the
// script, and the answers have to be set up before the call that shows the box.
class BrowserDataTest : public testkit::PlatformTest {
protected:
    // The base set-up comes first because the state and the path are both built from the platform.
    // The settings file is created empty before the settings object is pointed at it, so a test
    // that writes no text of its own still starts from an existing file.
    void SetUp() override {
        testkit::PlatformTest::SetUp();
        state = std::make_unique<BrowserState>(platform);
        ini = platform.root() + QStringLiteral("/OXLEN2K.INI");
        writeIni(QString());
        state->ctx.settings().SetFileName(ini);
    }
    // Replaces the whole file and encodes it as Latin-1, so only characters up to U+00FF survive;
    // a test that needs other bytes has to write them itself. The assertion leaves only this
    // helper when the file does not open, and the calling test goes on.
    void writeIni(const QString& text) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toLatin1());
        f.close();
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    QString readIni() const {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    std::unique_ptr<BrowserState> state;
    QString ini;
};

TEST_F(BrowserDataTest, SplittersKeepQuotedFieldsAndEndAnOpenQuoteAtTheEnd) {
    struct Case {
        QString text;
        QStringList fields;
    };
    // A trailing comma yields one more, empty field, and an empty text still yields one field
    // rather than none. A quote groups only when it starts a field: in the last case it comes
    // after the b and stays as an ordinary character.
    const Case cases[] = {
        {QStringLiteral("All,UP"), {QStringLiteral("All"), QStringLiteral("UP")}},
        {QStringLiteral("a,b,"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QString(), {QString()}},
        {QStringLiteral("\"x,y\",z"), {QStringLiteral("x,y"), QStringLiteral("z")}},
        {QStringLiteral("a,\"b,c"), {QStringLiteral("a"), QStringLiteral("b,c")}},
        {QStringLiteral("a,b\""), {QStringLiteral("a"), QStringLiteral("b\"")}},
    };
    for (const Case& c : cases) {
        SplitCommand(*state, c.text);
        // mid(1) leaves out the filler in slot 0, while count() is the number of fields without
        // it: "All,UP" gives a count of 2.
        EXPECT_EQ(state->ctx.fields.FieldTexts.mid(1), c.fields) << c.text.toStdString();
        EXPECT_EQ(state->ctx.fields.count(), c.fields.size());
    }
    // Here the bar separates and the comma does not, so "2,5" stays one field. Its numeric value
    // takes the comma as a decimal sign and becomes 2.5.
    SplitBarList(*state, QStringLiteral("2,5|x,y"));
    EXPECT_EQ(state->ctx.fields.FieldTexts.mid(1),
              (QStringList{QStringLiteral("2,5"), QStringLiteral("x,y")}));
    EXPECT_FLOAT_EQ(state->ctx.fields.FieldValues[1], 2.5f);
    // StripTabs changes the string passed in, so it needs a named variable rather than a literal.
    QString line = QStringLiteral("\t\t1,Sys,1:Resistor");
    StripTabs(line);
    EXPECT_EQ(line, QStringLiteral("1,Sys,1:Resistor"));
}

TEST_F(BrowserDataTest, DisplayOptionsReadClampedCountsAndDefaultsAndSaveBack) {
    // The state keeps four option lists: index 0 is filled from the Part section, 1 from Symbol
    // and 3 from Padstack. No section is written for index 2, which makes it the case for a
    // missing section.
    writeIni(
        QStringLiteral("[Browser Part Options]\nNumber=-5\n"
                       "[Browser Symbol Options]\nNumber=500\n1=Library,-1\n2=Description,0\n"
                       "[Browser Padstack Options]\nNumber= 2,5\n1=Type,-1,0\n2=Shape\n"));
    ReadBrowserOptions(*state);
    EXPECT_EQ(state->DisplayOptions[0].size(), 1u);  // a negative count: an empty list
    // The count of 500 is cut to MaxDisplayOptions, and the filler slot adds one. The size is
    // asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(state->DisplayOptions[1].size(), static_cast<size_t>(MaxDisplayOptions) + 1);
    EXPECT_EQ(state->DisplayOptions[1][1], (DisplayOption{-1, QStringLiteral("Library")}));
    EXPECT_EQ(state->DisplayOptions[1][2], (DisplayOption{0, QStringLiteral("Description")}));
    // Key 3 is within the count but absent from the file, so it takes the default: flag 1 and the
    // text "Undefined".
    EXPECT_EQ(state->DisplayOptions[1][3], (DisplayOption{1, QStringLiteral("Undefined")}));
    ASSERT_EQ(state->DisplayOptions[2].size(), 2u);  // section missing: one entry "Undefined", shown
    EXPECT_EQ(state->DisplayOptions[2][1], (DisplayOption{1, QStringLiteral("Undefined")}));
    ASSERT_EQ(state->DisplayOptions[3].size(), 3u);  // 2,5 reads as 2 (halves to even)
    // The third field of "Type,-1,0" is ignored, and "Shape" without a flag gets 0. A present
    // entry without a flag therefore differs from an absent entry, whose flag is 1.
    EXPECT_EQ(state->DisplayOptions[3][1], (DisplayOption{-1, QStringLiteral("Type")}));
    EXPECT_EQ(state->DisplayOptions[3][2], (DisplayOption{0, QStringLiteral("Shape")}));

    // The snapshot holds the clamped and defaulted values, so the comparison at the end shows that
    // these too survive a save and a second read. The saved count has a blank after the equals
    // sign, which the reader must accept.
    const auto before = state->DisplayOptions;
    SaveBrowserOptions(*state);
    EXPECT_TRUE(readIni().contains(QStringLiteral("Number= 2")));
    ReadBrowserOptions(*state);
    EXPECT_EQ(state->DisplayOptions, before);
}

TEST_F(BrowserDataTest, RegisteredTypeProfileReadsTheShippedFileAndWritesItBackAtomically) {
    // Starting at 1 makes the check meaningful: a reader that left the status untouched on success
    // would fail it.
    int32_t status = 1;
    const QString shipped = QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/O2KBRWSR.ini");
    ReadRegTypeProfile(*state, status, shipped);
    ASSERT_EQ(status, 0);
    // Seven entries without the filler slot, so index 6 is valid in the next line.
    ASSERT_EQ(state->RegTypeCount[1], 7);
    EXPECT_EQ(state->RegTypeArrays[1][6], (RegTypeEntry{0, QStringLiteral("6"), QStringLiteral("Logic")}));
    EXPECT_EQ(state->RegTypeArrays[4][1].Text, QStringLiteral("Through hole"));
    EXPECT_EQ(state->RegTypeArrays[8][3].Text, QStringLiteral("Rectangle"));
    // Copied before the second read, which refills the arrays in the state.
    const auto arrays = state->RegTypeArrays;

    const QString copy = platform.root() + QStringLiteral("/copy.ini");
    ASSERT_TRUE(WriteRegTypeProfile(*state, copy));
    QFile a(shipped), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());  // the writer produces the shipped format byte for byte
    ReadRegTypeProfile(*state, status, copy);
    EXPECT_EQ(state->RegTypeArrays, arrays);
    // No file with a further suffix after "copy.ini" may be left in the folder once the write has
    // finished.
    EXPECT_TRUE(
        QDir(platform.root()).entryList(QStringList{QStringLiteral("copy.ini.*")}, QDir::Files).isEmpty());

    // A folder that cannot be written keeps the old profile and says so, then names the browser profile.
    script.onMessageBox(containing(QStringLiteral("Can't create/write to file: "))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Can't Read Browser Profile"))).answer(ui::Answer::OK);
    // The boxes are counted from here, so the indexes below hold whatever was recorded earlier in
    // the test.
    const size_t shown = script.record().size();
    EXPECT_FALSE(WriteRegTypeProfile(*state, platform.root() + QStringLiteral("/missing/O2KBRWSR.ini")));
    ASSERT_EQ(script.record().size(), shown + 2);
    EXPECT_TRUE(script.record()[shown].text.contains(QStringLiteral("/missing/O2KBRWSR.ini")));
    EXPECT_EQ(script.record()[shown + 1].text, QStringLiteral("Can't Read Browser Profile"));

    script.onMessageBox(containing(QStringLiteral("Can't read file: "))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Can't Read Browser Profile"))).answer(ui::Answer::OK);
    ReadRegTypeProfile(*state, status, platform.root() + QStringLiteral("/none.ini"));
    // A failed read does not keep the previous profile: the entries loaded from the copy are gone
    // and only the filler slot is left.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(state->RegTypeArrays[1].size(), 1u);
}

// What the reader takes of each line: the section from the first field (halves to even), the origin from
// the second, key before the first ":" and text after it, indentation and headers of no weight.
TEST_F(BrowserDataTest, RegisteredTypeProfileLinesAreReadByTheirOwnFields) {
    const QString path = platform.root() + QStringLiteral("/lines.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Lines are sorted by their own number, not by the header above them. The line under
    // [Manufacturer] begins with 1 and so lands in list 1, and the line after [ENDPROFILE] is
    // still read. "8.5" goes to list 8.
    f.write(
        "[PartType]\r\n"
        "\t1,Sys,1:Resistor\r\n"
        "1,sys,1,4:Metal, film:extra\r\n"  // a "," and a second ":" stay in the text
        "'1,Sys,9:Commented\r\n"           // an apostrophe in the first field: a comment
        "  \t\t 3,USER,2:Bipolar  \r\n"    // indentation optional, any origin but SYS is a user's
        "9,Sys,1:Section nine\r\n"         // no such section
        "Type,Sys,1:No number\r\n"
        "1,Usr,7\r\n"  // no ":": an entry with empty key and text
        "8.5,Sys,2:Halves to even\r\n"
        "[End PartType]\r\n"
        "[Manufacturer]\r\n"
        "1,Sys,2:Under another header\r\n"
        "[ENDPROFILE]\r\n"
        "6,Usr,1:After the end\r\n");
    // Closing flushes the buffered text, which the reader then opens by path.
    f.close();
    int32_t status = 1;
    ReadRegTypeProfile(*state, status, path);
    ASSERT_EQ(status, 0);
    const auto& types = state->RegTypeArrays[1];
    // Each entry is origin, key and text, with origin 0 for Sys in any case and 1 for others. In
    // "1,sys,1,4:Metal, film:extra" the key is what lies between the second comma and the first
    // colon, so it is "1,4". The line without a colon still takes up a place.
    const std::vector<RegTypeEntry> expected = {
        {},
        {0, QStringLiteral("1"), QStringLiteral("Resistor")},
        {0, QStringLiteral("1,4"), QStringLiteral("Metal, film:extra")},
        {1, QString(), QString()},
        {0, QStringLiteral("2"), QStringLiteral("Under another header")}};
    EXPECT_EQ(types, expected);
    EXPECT_EQ(state->RegTypeArrays[3],
              (std::vector<RegTypeEntry>{{}, {1, QStringLiteral("2"), QStringLiteral("Bipolar")}}));
    EXPECT_EQ(state->RegTypeArrays[8],
              (std::vector<RegTypeEntry>{{}, {0, QStringLiteral("2"), QStringLiteral("Halves to even")}}));
    EXPECT_EQ(state->RegTypeArrays[6],
              (std::vector<RegTypeEntry>{{}, {1, QStringLiteral("1"), QStringLiteral("After the end")}}));
    for (int a : {2, 4, 5, 7}) EXPECT_EQ(state->RegTypeArrays[a].size(), 1u) << a;
    // The count leaves out the filler slot: five elements in list 1 give a count of 4. The writer
    // relies on this count, not on the size of the list.
    EXPECT_EQ(state->RegTypeCount[1], 4);
    EXPECT_EQ(state->RegTypeCount[2], 0);

    // The writer goes up to the count: one below the entries leaves the last out; one above is lowered.
    state->RegTypeArrays[1].pop_back();
    // After the pop three entries remain, so a count of 2 writes Resistor and Metal film and drops
    // the empty one. List 3 holds a single entry, so its count of 5 comes back as 1.
    state->RegTypeCount[1] = 2;
    state->RegTypeCount[3] = 5;
    const QString copy = platform.root() + QStringLiteral("/written.ini");
    ASSERT_TRUE(WriteRegTypeProfile(*state, copy));
    EXPECT_EQ(state->RegTypeCount[3], 1);
    QFile w(copy);
    ASSERT_TRUE(w.open(QIODevice::ReadOnly));
    const QByteArray text = w.readAll();
    // The first entry of a section is written without indentation and the next one with a tab; the
    // reader ignores the difference. A section with no entries still gets its header and its end
    // line.
    EXPECT_TRUE(
        text.startsWith("[PartType]\r\n\r\n1,Sys,1:Resistor\r\n\r\n\t1,Sys,1,4:Metal, film:extra\r\n\r\n"
                        "[End PartType]\r\n\r\n\r\n\r\n[Manufacturer]\r\n\r\n[End Manufacturer]"))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith("[End PadstackShape]\r\n\r\n\r\n\r\n\r\n\r\n[ENDPROFILE]\r\n"));
}

TEST_F(BrowserDataTest, HostileRegisteredTypeProfilesAreSkippedOrRefusedByName) {
    const QString path = platform.root() + QStringLiteral("/hostile.ini");
    // Each call replaces the file, so both parts of the test use the same path.
    auto write = [&](const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // A section number beyond 32 bits is a line of no section.
    write("99999999999,Sys,1,1:Far\r\n1,Sys,1,2:Near\r\n");
    // The bad line comes first, so finding "Near" shows that the reader goes on after skipping it
    // and still reports success.
    int32_t status = 1;
    ReadRegTypeProfile(*state, status, path);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(state->RegTypeArrays[1].size(), 2u);
    EXPECT_EQ(state->RegTypeArrays[1][1].Text, QStringLiteral("Near"));

    // A set past the stated limit is refused with the file's name, and nothing of it is kept.
    QByteArray many;
    // The loop includes both ends and makes 100,001 lines, one more than the limit of 100,000. A
    // line takes at most 18 bytes and the whole text about 1.69 million, so the reserved space is
    // enough and the array does not grow on the way.
    many.reserve(1700000);
    for (int i = 0; i <= 100000; ++i) many += "1,Usr,1," + QByteArray::number(i) + ":x\r\n";
    write(many);
    // The matcher looks at the text and the title together: the path has to be in the text and the
    // limit in the title. The lambda holds the path by reference, so the path has to outlive the
    // read below.
    script
        .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                      return shown.text.contains(path) && shown.title.contains(u"100000");
                                  },
                                  QStringLiteral("the file named, the limit stated")})
        .answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Can't Read Browser Profile"))).answer(ui::Answer::OK);
    ReadRegTypeProfile(*state, status, path);
    EXPECT_EQ(status, 1);
    // This also shows that "Near", loaded by the first read, is gone after the refusal.
    EXPECT_EQ(state->RegTypeArrays[1].size(), 1u);
}

TEST_F(BrowserDataTest, LibraryListsReadUpToTheFirstGapAndRewriteInOneWrite) {
    // DEVLIBS has no key 3, so reading stops after B.PART and key 4 is never reached. There is no
    // section for the padstack libraries and no SysDir key, which brings out the defaults for
    // both.
    writeIni(
        QStringLiteral("[Oxlen2K]\nLibDir=/lib\n[DEVLIBS]\n1=A.PART\n2=B.PART\n4=D.PART\n"
                       "[SCHLIBS]\n1=S1.SYMBOL\n2=S2.SYMBOL\n3=S3.SYMBOL\n[Other]\nx=1\n"));
    ReadBrowserFolders(*state);
    EXPECT_EQ(state->LibDir, QStringLiteral("/lib"));
    EXPECT_EQ(state->SysDir, QStringLiteral("\\Oxlen 2000\\SYS"));
    ReadBrowserLibraryLists(*state);
    EXPECT_EQ(state->DevLibs, (QStringList{QString(), QStringLiteral("A.PART"), QStringLiteral("B.PART")}));
    // All three symbol keys were found in the file, counted without the filler slot.
    EXPECT_EQ(state->StoredKeyCount[1], 3);
    EXPECT_EQ(state->PadLibs, QStringList{QString()});

    // The symbol list shrinks from three entries to one. If the old keys 2 and 3 stayed in the
    // file, the next read would carry on past NEW.SYMBOL and bring the removed libraries back.
    state->SchLibs = QStringList{QString(), QStringLiteral("NEW.SYMBOL")};
    state->PadLibs = QStringList{QString(), QStringLiteral("P.PADSTACK")};
    ASSERT_TRUE(WriteLibraryList(*state));
    ReadBrowserLibraryLists(*state);
    EXPECT_EQ(state->DevLibs, (QStringList{QString(), QStringLiteral("A.PART"), QStringLiteral("B.PART")}));
    EXPECT_EQ(state->SchLibs, (QStringList{QString(), QStringLiteral("NEW.SYMBOL")}));
    EXPECT_EQ(state->PadLibs, (QStringList{QString(), QStringLiteral("P.PADSTACK")}));
    // Opens the file apart from the state's settings, so these checks look at what is on disk. The
    // default "gone" comes back only if key 2 was really removed. Key 4 of DEVLIBS lies beyond the
    // gap, was never in the list, and has to stay.
    const auto file = compat::IniFile::open(ini);
    EXPECT_EQ(file->read(QStringLiteral("SCHLIBS"), QStringLiteral("2"), QStringLiteral("gone")),
              QStringLiteral("gone"));
    EXPECT_EQ(file->read(QStringLiteral("DEVLIBS"), QStringLiteral("4"), QString()),
              QStringLiteral("D.PART"));
    EXPECT_EQ(file->read(QStringLiteral("Other"), QStringLiteral("x"), QString()), QStringLiteral("1"));
}

// A library in a folder named in letters Windows-1252 lacks is written into the settings file with its own
// letters (the file becomes UTF-8, as the settings store keeps it), never as "?"; the file's other texts,
// in either code, read back as they were.
TEST_F(BrowserDataTest, LibraryListsKeepEveryLetterOfAPath) {
    const QString cyrillic =
        QStringLiteral("/\u0411\u0438\u0431\u043b\u0438\u043e\u0442\u0435\u043a\u0430/A.PART");
    const QString latin = QStringLiteral("/Bibliothek-\u00fc/B.PART");
    // The first two files hold the umlaut as the single byte FC, the third as the UTF-8 pair C3
    // BC. The literal is split before "fung" because a hex escape takes in as many hex digits as
    // follow, and the f would become part of it.
    const struct {
        QByteArray file;  // as on disk
        QString path;     // the library added
    } cases[] = {{QByteArray("[Oxlen2K]\nLibDir=/lib-\xfc\n[Other]\nx=Pr\xfc") + "fung\n", cyrillic},
                 {QByteArray("[Oxlen2K]\nLibDir=/lib-\xfc\n[Other]\nx=Pr\xfc") + "fung\n", latin},
                 {QByteArray("[Oxlen2K]\nLibDir=/lib-\xc3\xbc\n[Other]\nx=Pr\xc3\xbc") + "fung\n", latin}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        {
            // Raw bytes are written here because the encoding on disk is what is being tested. The
            // inner block closes the file before the writer opens it.
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.file);
        }
        state->DevLibs = QStringList{QString(), c.path};
        ASSERT_TRUE(WriteLibraryList(*state));
        const auto file = compat::IniFile::open(ini);
        // The same three reads must succeed whichever encoding the file had before, so the
        // expected texts do not depend on the case.
        EXPECT_EQ(file->read(QStringLiteral("DEVLIBS"), QStringLiteral("1"), QString()), c.path);
        EXPECT_EQ(file->read(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), QString()),
                  QStringLiteral("/lib-\u00fc"));
        EXPECT_EQ(file->read(QStringLiteral("Other"), QStringLiteral("x"), QString()),
                  QStringLiteral("Pr\u00fcfung"));
    }
}

TEST_F(BrowserDataTest, LibraryHeaderIsCheckedAgainstTheFileSize) {
    const QString good = platform.root() + QStringLiteral("/GOOD.PART");
    ASSERT_TRUE(writePartLibrary(good, {{"7400", partThird("DIP14", "NAND", "Logic", "NAND2")}}));
    int32_t offset = 0, count = 0;
    EXPECT_EQ(OpenLibraryHeader(good, offset, count), 0);
    EXPECT_EQ(count, 1);

    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Uses EXPECT, since a failing ASSERT returns without a value and would not compile in a
    // lambda that returns a path. The file is closed when the lambda returns, before its header is
    // read.
    auto variant = [&](const QString& name, QByteArray content) {
        const QString path = platform.root() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    // Both variants change the four bytes from 16 to 19, stored low byte first. Four times FF
    // reads as -1, and 40 in the top byte makes the number at least 1,073,741,824, far more than a
    // file this small can hold.
    QByteArray negative = bytes, huge = bytes;
    negative[16] = char(0xFF), negative[17] = char(0xFF), negative[18] = char(0xFF),
    negative[19] = char(0xFF);
    huge[19] = 0x40;
    // SHORT ends at 12 bytes, before the changed field even begins. CUT lacks only its last byte
    // and is refused all the same, so the check reaches to the exact end of the data.
    for (const QString& path :
         {variant(QStringLiteral("SHORT.PART"), bytes.left(12)),
          variant(QStringLiteral("NEG.PART"), negative), variant(QStringLiteral("HUGE.PART"), huge),
          variant(QStringLiteral("CUT.PART"), bytes.left(bytes.size() - 1))})
        EXPECT_EQ(OpenLibraryHeader(path, offset, count), 2) << path.toStdString();

    // A file that does not open is told apart from a refused header, as CheckFileOpen tells it.
    for (const QString& path :
         {good, platform.root(), QString(), platform.root() + QStringLiteral("/none.PART")}) {
        SCOPED_TRACE(path.toStdString());
        const int32_t opens = CheckFileOpen(path);
        // A folder and an empty path count as not opening, just like a missing file. The code 1
        // keeps them apart from the 2 of a refused header.
        EXPECT_EQ(opens, path == good ? 0 : 1);
        EXPECT_EQ(OpenLibraryHeader(path, offset, count), opens);
    }
}

TEST_F(BrowserDataTest, ALargeLibraryIsReadInStepsThatTheCallerCanStop) {
    // 5,000 parts: four steps (256, 2,048, 2,048 and 648), three pauses between them.
    const QString path = platform.root() + QStringLiteral("/STEPS.PART");
    std::vector<LibraryPart> parts;
    for (int p = 0; p < 5000; ++p) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "P" + std::to_string(10000 + p);
#pragma GCC diagnostic pop
        // The numbers start at 10000, so the names have equal length and row n is expected to be P
        // followed by 10000 + n.
        parts.push_back({name, partThird("SO8", "Part " + name, "Logic", "NAND2")});
    }
    ASSERT_TRUE(writePartLibrary(path, parts));
    // The pause counts in the cases below follow from these two sizes, so a change to either stops
    // the build here instead of giving puzzling failures.
    static_assert(LibraryInfoCache::kFirstStep == 256 && LibraryInfoCache::kStep == 2048);
    struct Case {
        int stopAt;  // the pause at which the caller says stop, 0 never
        int pauses;  // pauses asked
        bool rows;
    };
    // The callback counts first and compares afterwards, so the count is never 0 and stopAt 0 lets
    // the read finish. Stopping at pause 3 gives up just before the last 648 parts, and even then
    // no rows are returned.
    for (const Case c : {Case{0, 3, true}, Case{1, 1, false}, Case{3, 3, false}}) {
        // A new cache for each case, so rows kept by an earlier one cannot answer the read.
        LibraryInfoCache cache;
        int pauses = 0;
        const LibraryInfoRows* rows = cache.rows(path, LibraryInfoCache::Kind::Parts, 5000, [&] {
            ++pauses;
            return pauses != c.stopAt;
        });
        EXPECT_EQ(pauses, c.pauses) << c.stopAt;
        ASSERT_EQ(rows != nullptr, c.rows) << c.stopAt;
        if (rows) {
            ASSERT_EQ(rows->size(), 5000u);
            EXPECT_EQ((*rows)[0].name, "P10000");
            EXPECT_EQ((*rows)[4999].name, "P14999");
            // Row 2500 lies in the third step, which covers rows 2304 to 4351, so this looks at a
            // row away from both ends.
            EXPECT_EQ((*rows)[2500].text.substr(0, 4), "SO8 ");
            continue;
        }
        // A stopped read keeps nothing: the library is not taken as read, and the next read gives it whole.
        EXPECT_EQ(cache.kept(path, LibraryInfoCache::Kind::Parts), nullptr);
        // Without a callback the read has nobody to ask and runs to the end.
        rows = cache.rows(path, LibraryInfoCache::Kind::Parts, 5000);
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->size(), 5000u);
        EXPECT_EQ((*rows)[4999].name, "P14999");
        EXPECT_NE(cache.kept(path, LibraryInfoCache::Kind::Parts), nullptr);
    }
}

TEST_F(BrowserDataTest, APartIsDeletedFromItsLibraryOnlyWhenTheKernelDeletedIt) {
    const QString lib = platform.root() + QStringLiteral("/PARTS.PART");
    ASSERT_TRUE(writePartLibrary(lib, {{"7400", partThird("DIP14", "NAND", "Logic", "NAND2")},
                                       {"7404", partThird("DIP14", "Inverter", "Logic", "INV")}}));
    int32_t failed = 0;
    // A name that is not in the library has to be reported as failed. The next call then has to
    // set the flag back to 0, since the same variable is passed again.
    DeleteFromPartLibrary(failed, lib, QStringLiteral("NONE"));
    EXPECT_EQ(failed, 1);
    DeleteFromPartLibrary(failed, lib, QStringLiteral("7400"));
    EXPECT_EQ(failed, 0);
    // The count is taken from the file's own header, so it shows the deletion on disk: two parts
    // became one.
    int32_t offset = 0, count = 0;
    ASSERT_EQ(OpenLibraryHeader(lib, offset, count), 0);
    EXPECT_EQ(count, 1);  // written at once
    DeleteFromPartLibrary(failed, platform.root() + QStringLiteral("/NONE.PART"), QStringLiteral("7404"));
    EXPECT_EQ(failed, 1);
}

TEST_F(BrowserDataTest, ErrorTableJoinsItsTextsAndTitlesWithTheBrowserTitle) {
    // Both captions get the same text, which is why the expected title has it twice, once after
    // the dash and once in brackets.
    state->BrowserTitle = state->MessageCaption = QStringLiteral("Library Browser");
    struct Case {
        int code;
        QString text;
        int style;
    };
    // The argument goes where the message needs it: at the end for 6 and 80, on a second line for
    // 120, in the middle for 200. Code 8 does not use it. Code 71 falls back to the general text,
    // which also leaves the argument out.
    const Case cases[] = {
        {6, QStringLiteral("Can't find Symbol/Package: AB"), 48},
        {8, QStringLiteral("Can't Read Browser Profile"), 16},
        {80, QStringLiteral("Can't open library: AB"), 48},
        {120, QStringLiteral("Element Template File Invalid.\r\nAB"), 48},
        {200, QStringLiteral("Library File: AB not found"), 48},
        {71, QStringLiteral("Unknown Error"), 16},
    };
    for (const Case& c : cases) {
        // Zero is not an expected style, so a call that failed to set it would be noticed.
        int style = 0;
        EXPECT_EQ(BrowserErrorText(*state, c.code, QStringLiteral("AB"), style), c.text);
        EXPECT_EQ(style, c.style) << c.code;
    }
    EXPECT_EQ(BrowserErrorTitle(*state), QStringLiteral("Oxlen 2000 - Library Browser (Library Browser)"));
}

}  // namespace
}  // namespace oxl::browser::test
