// The SPICE installation data, read by the rules of the readers that take it: the five profiles, the tool
// menu and the pictures it numbers, the shipped sub-circuits and their index, the help folders, and the first
// start that copies them into a data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "main/window/firststart.h"

namespace {

// The profile tests split text files into comma-separated fields, group them into records with
// readProfile() or collect them per tool, and check counts, keys and references. The menu test
// follows picture numbers into two image strips and inspects the pixels of each cell. The
// sub-circuit test rebuilds the index from the file headers and compares it byte for byte with the
// stored one. The last tests build a program folder in a temporary directory and run
// SeedUserFolders() on it, once with nothing at the target and once with files already there.
const QString kSource = QStringLiteral(OXL_SOURCE_DIR "/data");
const QString kPictures = QStringLiteral(OXL_PICTURES_DIR);

// Lines end at CR LF, LF or a lone CR.
QStringList readLines(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty list, just as an empty file does, so callers
    // assert on isEmpty().
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromLatin1(f.readAll());
    // CR LF has to be replaced first; otherwise each pair would turn into two line ends and add a
    // blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // A final line end leaves one empty string after the last split. Only that one is dropped, so
    // other blank lines stay and keep their positions.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// Every "," splits, no quoting.
QStringList fields(const QString& line) {
    return line.split(u',');
}

// Reading through double accepts "2.0" as well as " 2 ". Text that is no number gives 0, so an
// empty count field means no sub-lines.
int whole(const QString& text) {
    return static_cast<int>(std::lrint(text.trimmed().toDouble()));
}

// Field 0 still carries its leading "*", which name() strips. The sub-lines stay in file order
// because their position tells what they describe.
struct Record {
    QStringList fields;
    std::vector<QStringList> subLines;
};

// A profile as the SPICE module reads it: record lines hold a "*", sub-lines follow directly and are taken by
// position. `subCount` gives the number of sub-lines of a record; a short line fails the test.
std::vector<Record> readProfile(const QString& file, int minFields,
                                const std::function<int(const QStringList&)>& subCount,
                                const std::function<int(int)>& minSubFields) {
    const QStringList lines = readLines(QDir(kSource).filePath(QStringLiteral("template/SYS/")) + file);
    EXPECT_FALSE(lines.isEmpty()) << file.toStdString();
    std::vector<Record> records;
    for (int i = 0; i < lines.size(); ++i) {
        // Lines without a "*" that lie between records are skipped. A "*" anywhere makes the line
        // a record, and the check below then demands that it comes first.
        if (!lines[i].contains(u'*')) continue;
        Record r{fields(lines[i]), {}};
        EXPECT_GE(r.fields.size(), minFields) << file.toStdString() << ": " << lines[i].toStdString();
        EXPECT_TRUE(lines[i].startsWith(u'*')) << lines[i].toStdString();
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and the function returns by hand. This must come before subCount, whose callbacks
        // index the fields directly.
        if (r.fields.size() < minFields) return records;
        const int n = subCount(r.fields);
        for (int k = 0; k < n; ++k) {
            ++i;
            EXPECT_LT(i, lines.size()) << file.toStdString() << ": counts run past the end";
            if (i >= lines.size()) return records;
            const QStringList sub = fields(lines[i]);
            EXPECT_GE(sub.size(), minSubFields(k)) << file.toStdString() << ": " << lines[i].toStdString();
            r.subLines.push_back(sub);
        }
        records.push_back(r);
    }
    return records;
}

QString name(const Record& r) {
    return r.fields[0].mid(1);
}

TEST(SpiceProfiles, ElementsHaveTheFieldsAndKeysTheSampleTagsUse) {
    std::vector<int> nodeCounts;
    // Field 4 counts the node lines and field 5 the parameter lines that follow them, so their sum
    // is the number of sub-lines.
    const auto records = readProfile(
        QStringLiteral("elements.spc"), 6, [](const QStringList& f) { return whole(f[4]) + whole(f[5]); },
        [](int) { return 2; });
    // The pointers refer to elements of records, which must not change while the map is in use.
    std::map<std::string, const Record*> byKey;
    for (const auto& r : records) {
        const int nodes = whole(r.fields[4]);
        for (int k = nodes; k < static_cast<int>(r.subLines.size()); ++k)
            EXPECT_GE(r.subLines[k].size(), 10) << name(r).toStdString() << " parameter " << k - nodes + 1;
        // The key leaves out field 1, the descriptive text: "*R,My resistor,,,2,0" becomes "R,,".
        const std::string key = (name(r) + u',' + r.fields[2] + u',' + r.fields[3]).toStdString();
        EXPECT_EQ(byKey.count(key), 0u) << "duplicate " << key;
        byKey[key] = &r;
    }
    // The kinds the sample symbols' tags name, and their node counts.
    const std::pair<const char*, int> tags[] = {
        {"R,,", 2},       {"C,,", 2},      {"L,,", 2},           {"Q,NPN,", 3},
        {"Q,PNP,", 3},    {"D,D,", 2},     {"M,NMOS,", 4},       {"M,PMOS,", 4},
        {"V,,", 2},       {"I,,", 2},      {"X,,", 0},           {"A,d_inverter,", 2},
        {"A,d_nand,", 3}, {"A,d_dff,", 6}, {"A,ADC_BRIDGE,", 2}, {"A,DAC_BRIDGE,", 2}};
    for (const auto& [key, nodes] : tags) {
        // The count is asserted first because operator[] on a missing key would insert a null
        // pointer, which the next line would follow.
        ASSERT_EQ(byKey.count(key), 1u) << key;
        EXPECT_EQ(whole(byKey[key]->fields[4]), nodes) << key;
    }
    // Digital code models carry the bridges the automatic bridge insertion uses; the bridges have none.
    EXPECT_EQ(byKey["A,d_nand,"]->fields.value(6), "ADC_BRIDGE#TTL");
    EXPECT_EQ(byKey["A,d_nand,"]->fields.value(7), "DAC_BRIDGE#TTL");
    // Exactly six fields means that fields 6 and 7, which name the bridges, are absent.
    EXPECT_EQ(byKey["A,ADC_BRIDGE,"]->fields.size(), 6);
    EXPECT_EQ(byKey["A,d_nand,"]->subLines[2].value(4), "1");  // the output is a digital node
}

TEST(SpiceProfiles, FunctionsModelsOptionsAndModifiersReadWhole) {
    const auto functions = readProfile(
        QStringLiteral("functns.spc"), 4, [](const QStringList& f) { return whole(f[2]); },
        [](int) { return 3; });
    std::set<QString> functionNames;
    for (const auto& r : functions) functionNames.insert(name(r));
    // The sets must be equal, so an additional function fails the test just as a missing one does.
    EXPECT_EQ(functionNames, (std::set<QString>{"PULSE", "SIN", "EXP", "PWL", "SFFM", "AM"}));

    const auto models = readProfile(
        QStringLiteral("models.spc"), 4, [](const QStringList& f) { return whole(f[3]); },
        [](int) { return 10; });
    std::map<QString, QString> library;
    std::set<std::pair<QString, QString>> keys;
    for (const auto& r : models) {
        // A name may occur more than once as long as field 2 differs. The library map is keyed by
        // name alone and keeps field 4 of the last such record.
        EXPECT_TRUE(keys.insert({name(r), r.fields[2]}).second) << name(r).toStdString();
        library[name(r)] = r.fields.value(4);
    }
    for (const char* kind : {"D", "NPN", "PNP", "NJF", "PJF", "NMOS", "PMOS", "SW", "CSW", "URC", "LTRA"})
        EXPECT_EQ(library.count(kind), 1u) << kind;
    EXPECT_EQ(library["d_dff"], "digital");
    EXPECT_EQ(library["gain"], "analog");
    EXPECT_EQ(library["ADC_BRIDGE"], "digital");

    const auto options = readProfile(
        QStringLiteral("options.spc"), 5, [](const QStringList&) { return 0; }, [](int) { return 0; });
    // Stays false when the option is missing, so its absence fails like a wrong type or wrong
    // choices.
    bool method = false;
    for (const auto& r : options)
        if (name(r) == "Integration method")
            method = r.fields[2] == "ENUM" && r.fields[3] == "TRAP" && r.fields[4] == "GEAR";
    EXPECT_TRUE(method);
    EXPECT_GE(options.size(), 20u);

    const auto modifiers = readProfile(
        QStringLiteral("modifirs.spc"), 2, [](const QStringList&) { return 0; }, [](int) { return 0; });
    EXPECT_EQ(modifiers.size(), 10u);
}

// Collects what the FSIKEY and OSTKEY records of set 1 say about one tool. The defaults remain
// where a record or its optional trailing fields are missing, and present tells a missing tool
// from a hidden one. An option's picture is firstOptionPicture plus the option number.
struct MenuTool {
    bool present = false;
    int shown = 0, firstOptionPicture = 0;
    QString key;
    int keyCode = 0, keyMode = 0;
    std::map<int, int> optionsShown;  // option → shown
};

TEST(SpiceMenuProfile, ReadsToEndmenuAndEveryPictureIsDrawn) {
    const QStringList lines =
        readLines(QDir(kSource).filePath(QStringLiteral("program/COUNTRY/English/SPCFSI.MEN")));
    ASSERT_FALSE(lines.isEmpty());
    int firstPicture = -1;
    // Tools are numbered 0 to 10. The range assertions below come before the array is indexed.
    MenuTool tools[11];
    bool ended = false;
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        const QStringList f = fields(line);
        // Lines after ENDMENU are not looked at.
        if (f[0] == "ENDMENU") {
            ended = true;
            break;
        }
        if (f[0] == "FSI") {
            ASSERT_GE(f.size(), 6) << line.toStdString();
            ASSERT_TRUE(whole(f[1]) >= 0 && whole(f[1]) <= 11);
            if (whole(f[1]) == 1) firstPicture = whole(f[2]);
        } else if (f[0] == "FSIKEY") {
            ASSERT_GE(f.size(), 10) << line.toStdString();
            const int set = whole(f[1]), tool = whole(f[2]);
            ASSERT_TRUE(set >= 0 && set <= 11 && tool >= 0 && tool <= 10) << line.toStdString();
            // Records of other sets are checked for field count and range only; what is kept
            // belongs to set 1.
            if (set != 1) continue;
            MenuTool& t = tools[tool];
            t.present = true;
            t.shown = whole(f[4]);
            t.firstOptionPicture = whole(f[6]);
            // The trailing fields are optional: key and code need 12 fields, the mode needs 13.
            if (f.size() >= 12) t.key = f[10], t.keyCode = whole(f[11]);
            if (f.size() >= 13) t.keyMode = whole(f[12]);
        } else if (f[0] == "OSTKEY") {
            ASSERT_GE(f.size(), 9) << line.toStdString();
            const int set = whole(f[1]), tool = whole(f[2]), option = whole(f[3]);
            ASSERT_TRUE(set >= 0 && set <= 11 && tool >= 0 && tool <= 10 && option >= 0 && option <= 10);
            // A hidden option gets an entry too, with the value 0, so the option checks at the end
            // of the test count options whether shown or not.
            if (set == 1) tools[tool].optionsShown[option] = whole(f[5]);
        }
    }
    ASSERT_TRUE(ended) << "no ENDMENU";
    // The initial -1 also makes this fail when there is no FSI record for set 1.
    ASSERT_EQ(firstPicture, 0);

    const QImage fsi(QDir(kPictures).filePath(QStringLiteral("SPCFSI_P_FSI.png")));
    const QImage ost(QDir(kPictures).filePath(QStringLiteral("SPCFSI_P_OST1.png")));
    ASSERT_FALSE(fsi.isNull());
    ASSERT_FALSE(ost.isNull());
    ASSERT_EQ(fsi.height(), 18);
    ASSERT_EQ(ost.height(), 18);
    const QRgb transparent = qRgb(192, 192, 192);
    // Cells are 18 pixels wide in a single row. The caller has to make sure that the cell lies
    // inside the strip.
    auto drawn = [&](const QImage& strip, int cell) {
        // The window cuts 16 x 16 at (1, 1) of the cell; a drawn sign leaves its transparent margin.
        bool sign = false;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
                // The margin is two pixels wide, indices 0, 1, 16 and 17, which leaves 14 x 14
                // pixels for the sign. One coloured margin pixel rejects the cell, and so does an
                // area without a sign.
                const bool margin = x < 2 || y < 2 || x > 15 || y > 15;
                // Setting the alpha bits makes the value comparable with qRgb(), which returns an
                // opaque colour.
                const QRgb c = strip.pixel(cell * 18 + x, y) | 0xFF000000;
                if (margin && c != transparent) return false;
                if (!margin && c != transparent) sign = true;
            }
        return sign;
    };
    // Tools the executor acts on (all but the hidden tool 1) are shown, with a two-character key, code 1 (the
    // key works from other sets too) and mode 0: each is a tool on the view, which the key selects (mode 1
    // would run the entry as a command).
    for (int t = 0; t <= 10; ++t) {
        ASSERT_TRUE(tools[t].present) << "tool " << t;
        // Tool 1 must have a record but be hidden; its key and pictures are not checked.
        if (t == 1) {
            EXPECT_EQ(tools[t].shown, 0);
            continue;
        }
        EXPECT_NE(tools[t].shown, 0) << "tool " << t;
        EXPECT_EQ(tools[t].key.size(), 2) << "tool " << t;
        EXPECT_TRUE(tools[t].key[0].isLetter() && tools[t].key[1] == u' ') << "tool " << t;
        EXPECT_EQ(tools[t].keyCode, 1);
        EXPECT_EQ(tools[t].keyMode, 0);
        // The right edge of the cell may touch the strip's width but not pass it: picture 10 needs
        // 198 pixels. Asserted before drawn() reads the pixels.
        ASSERT_LT((firstPicture + t + 1) * 18, fsi.width() + 1);
        EXPECT_TRUE(drawn(fsi, firstPicture + t)) << "function picture " << firstPicture + t;
        // The option band takes all eleven option pictures of a tool, shown or not.
        EXPECT_LE((tools[t].firstOptionPicture + 11) * 18, ost.width()) << "tool " << t;
        for (const auto& [option, shown] : tools[t].optionsShown)
            if (shown) {
                EXPECT_TRUE(drawn(ost, tools[t].firstOptionPicture + option))
                    << "tool " << t << " option " << option;
            }
    }
    // One tool per shortcut.
    std::set<QString> keys;
    // Hidden tools are left out, so they cannot clash with the shortcut of a shown one.
    for (int t = 0; t <= 10; ++t)
        if (tools[t].shown) {
            EXPECT_TRUE(keys.insert(tools[t].key).second) << "shortcut of tool " << t;
        }
    // The options the tools read.
    EXPECT_EQ(tools[0].optionsShown.size(), 2u);
    EXPECT_EQ(tools[3].optionsShown.size(), 1u);
    std::set<int> tagOptions;
    for (const auto& [o, s] : tools[6].optionsShown) tagOptions.insert(o);
    EXPECT_EQ(tagOptions, (std::set<int>{0, 1, 2, 3, 7, 8}));
    // Move: rotate, rotate by pointer, size by pointer, standard size.
    std::set<int> moveOptions;
    for (const auto& [o, s] : tools[7].optionsShown) moveOptions.insert(o);
    EXPECT_EQ(moveOptions, (std::set<int>{0, 1, 3, 4}));

    for (const char* status : {"ST_NORMAL.png", "ST_BUSY.png"}) {
        const QImage img(QDir(kPictures).filePath(QString::fromLatin1(status)));
        EXPECT_EQ(img.size(), QSize(16, 16)) << status;
    }
}

// Filled step by step by readSbcHeader(), so after a failed read it may be partly set. In that
// case nodes is -1 if the node count was not reached.
struct SbcHeader {
    QString name;
    QString description;
    int nodes = -1;
};

// The header rules of the SPICE module's sub-circuit reader.
bool readSbcHeader(const QString& path, SbcHeader& h) {
    QStringList lines = readLines(path);
    // Blank lines go first, so the positions used below count only lines with content.
    lines.removeAll(QString());
    if (lines.size() < 3) return false;
    // The line is put in upper case before the split, so the keyword matches in either case and
    // the name is returned in capitals. ".subckt opamp1 1 2 3" gives five words, the name OPAMP1
    // and 5 - 2 = 3 nodes.
    const QStringList words = lines[0].toUpper().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words[0] != ".SUBCKT") return false;
    h.name = words[1];
    const QStringList d = fields(lines[1]);
    // Exactly two fields are accepted, the description and the node count, so a comma inside the
    // description makes the header fail.
    if (d.size() != 2 || !d[0].startsWith(u'*')) return false;
    h.description = d[0].mid(1).trimmed();
    h.nodes = whole(d[1]);
    if (h.nodes != words.size() - 2 || lines.size() < 2 + h.nodes) return false;
    for (int i = 0; i < h.nodes; ++i) {
        const QStringList n = fields(lines[2 + i]);
        // The number starts after the six characters of "*Node ". It has to run from 1 without
        // gaps: the line for i = 1 must begin with "*Node 2" and have a second field after a
        // comma.
        if (!n[0].startsWith(QStringLiteral("*Node ")) || whole(n[0].mid(6)) != i + 1 || n.size() < 2)
            return false;
    }
    // Both sides are in upper case, since the name was taken from the converted first line.
    return lines.last().toUpper().startsWith(QStringLiteral(".ENDS ") + h.name);
}

TEST(SpiceSubcircuits, HeadersAndIndexAgree) {
    const QString folder = QDir(kSource).filePath(QStringLiteral("template/OXS_SBK"));
    QStringList rebuilt;
    // Families and files are both listed by name, which fixes the order of the rebuilt index; the
    // comparison below depends on it.
    for (const QString& family : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QString& file :
             QDir(folder + u'/' + family).entryList({QStringLiteral("*.SBC")}, QDir::Files, QDir::Name)) {
            SbcHeader h;
            ASSERT_TRUE(readSbcHeader(folder + u'/' + family + u'/' + file, h)) << file.toStdString();
            EXPECT_EQ(h.name, QFileInfo(file).baseName().toUpper());
            // The three-string arg() fills %1 to %3 in one pass, and the second call puts the node
            // count into %4.
            rebuilt << QStringLiteral("X|%1|library|%2|%3| %4")
                           .arg(h.name, h.description, family.toUpper())
                           .arg(h.nodes);
        }
    }
    EXPECT_EQ(rebuilt,
              (QStringList{"X|OPAMP1|library|Operational amplifier behavioural model|OPAMPS| 3",
                           "X|VREG1|library|Voltage regulator 5 V behavioural model|REGULATORS| 3"}));
    // Record line, CR LF, an empty line.
    QFile index(folder + QStringLiteral("/SUBCIR.IDX"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // The index is read raw because readLines() would hide a difference in line ends. join() only
    // separates the records, so the last one gets its CR LF and empty line added.
    EXPECT_EQ(QString::fromLatin1(index.readAll()),
              rebuilt.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n"));
}

TEST(SpiceHelp, BothHelpFoldersHaveAnIndex) {
    for (const char* folder : {"O2Kspced.help", "O2KSpice.help"}) {
        const QStringList lines = readLines(kSource + QStringLiteral("/program/") +
                                            QString::fromLatin1(folder) + QStringLiteral("/index.html"));
        ASSERT_FALSE(lines.isEmpty()) << folder;
        // The lines are joined so that one search covers the page; the search is case-sensitive.
        EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("<script"))) << folder;
    }
}

// Builds a fresh program folder in a temporary directory for each test. The data folder and the
// settings file are only named, not created, so each test decides what exists before the seeding
// runs. The QTemporaryDir removes the whole tree when the fixture is destroyed.
class SpiceFirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        program_ = tmp_.path() + QStringLiteral("/program");
        data_ = tmp_.path() + QStringLiteral("/data");
        settings_ = tmp_.path() + QStringLiteral("/config/OXLEN2K.INI");
        // A program folder with the shipped template and settings template.
        QDirIterator it(kSource + QStringLiteral("/template"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            // The path relative to the template folder keeps the subfolders, such as SYS, in the
            // copy.
            const QString dst = program_ + QStringLiteral("/template/") +
                                QDir(kSource + QStringLiteral("/template")).relativeFilePath(src);
            // QFile::copy() does not create folders, so the target folder has to exist first.
            QDir().mkpath(QFileInfo(dst).absolutePath());
            ASSERT_TRUE(QFile::copy(src, dst));
        }
        // This copy relies on the loop above having created the program folder.
        ASSERT_TRUE(QFile::copy(kSource + QStringLiteral("/program/OXLEN2K.INI.in"),
                                program_ + QStringLiteral("/OXLEN2K.INI.in")));
    }
    QTemporaryDir tmp_;
    QString program_, data_, settings_;
};

TEST_F(SpiceFirstStart, FreshStartSeedsTheSpiceData) {
    // Neither the data folder nor the settings file exists here, and in that state seeded must be
    // true.
    const auto r = oxl::main::SeedUserFolders(program_, data_, settings_);
    ASSERT_TRUE(r.seeded) << r.problems.join(u'\n').toStdString();
    for (const char* file :
         {"SYS/elements.spc", "SYS/functns.spc", "SYS/models.spc", "SYS/options.spc", "SYS/modifirs.spc",
          "OXS_SBK/SUBCIR.IDX", "OXS_SBK/OPAMPS/OPAMP1.SBC", "OXS_SBK/REGULATORS/VREG1.SBC"})
        EXPECT_TRUE(QFileInfo::exists(data_ + u'/' + QString::fromLatin1(file))) << file;
}

TEST_F(SpiceFirstStart, PartlySeededFolderGainsWhatItLacksAndKeepsItsOwn) {
    QDir().mkpath(data_ + QStringLiteral("/SYS"));
    QDir().mkpath(QFileInfo(settings_).absolutePath());
    {
        // The inner block closes both files before the seeding runs, so their contents are written
        // out and no longer held open.
        QFile own(data_ + QStringLiteral("/SYS/elements.spc"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("*R,My resistor,,,2,0\n1,A\n2,B\n");
        QFile ini(settings_);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[OXLEN]\n");
    }
    const auto r = oxl::main::SeedUserFolders(program_, data_, settings_);
    // seeded must be false although missing files are added, so it does not tell whether anything
    // was copied.
    EXPECT_FALSE(r.seeded);
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(data_ + QStringLiteral("/OXS_SBK/OPAMPS/OPAMP1.SBC")));
    EXPECT_TRUE(QFileInfo::exists(data_ + QStringLiteral("/SYS/models.spc")));
    // The first line carries the test's own description, which shows that the existing profile was
    // not replaced.
    EXPECT_EQ(readLines(data_ + QStringLiteral("/SYS/elements.spc")).value(0), "*R,My resistor,,,2,0");
    QFile ini(settings_);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The settings file must stay byte for byte as the test wrote it.
    EXPECT_EQ(ini.readAll(), QByteArray("[OXLEN]\n"));
}

}  // namespace
