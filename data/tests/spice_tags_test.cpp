// The SPICE tags of the sample symbols, read back through the kernel: each names an element kind of
// "elements.spc" (or a shipped library sub-circuit) and carries one node number text per node, linked to a
// pin.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/kernel/tests/kernel_fixture.h"

namespace {

const std::string kLib = std::string(OXL_TEMPLATE_DIR) + "/LIB/";

// (Kind, Code, Source) → node count, from "elements.spc" and, for sub-circuits, "SUBCIR.IDX".
std::map<std::string, int> elementKinds() {
    // An empty map means that elements.spc could not be opened, which the test asserts against
    // before it looks up a tag.
    std::map<std::string, int> kinds;
    QFile f(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/elements.spc"));
    if (!f.open(QIODevice::ReadOnly)) return kinds;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(u'*')) continue;
        const QStringList r = lines[i].split(u',');
        // The key joins fields 0, 2 and 3, the first without its leading character; field 1 is
        // left out. A line "*Q,x,NPN,,3,1" would give "Q,NPN," with 3 nodes. A line with a star
        // must have at least six fields, as they are indexed unchecked.
        kinds[(r[0].mid(1) + u',' + r[2] + u',' + r[3]).toStdString()] = r[4].toInt();
        // Steps over the lines that belong to this element, so that a star in one of them does not
        // start a new entry. With counts 3 and 1, i moves on by 4 and the loop's own increment
        // reaches the next element.
        i += r[4].toInt() + r[5].toInt();
    }
    QFile idx(QStringLiteral(OXL_SOURCE_DIR "/data/template/OXS_SBK/SUBCIR.IDX"));
    // Without this index the map just lacks the sub-circuits, and a tag that names one then fails
    // at its lookup.
    if (idx.open(QIODevice::ReadOnly))
        for (const QString& line :
             QString::fromLatin1(idx.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList r = line.split(u'|');
            if (r.size() >= 6) kinds[(r[0] + u',' + r[1] + u',' + r[2]).toStdString()] = r[5].toInt();
        }
    return kinds;
}

using SpiceSampleTags = KernelTest;

TEST_F(SpiceSampleTags, EveryTagNamesAKindWithOneNodeTextPerNode) {
    const auto kinds = elementKinds();
    ASSERT_FALSE(kinds.empty());
    std::vector<KLibObjectInfo> infos(64);
    const int32_t n = E_GetSymbolInfo((kLib + "SAMPLE.SYMBOL").c_str(), 63, infos.data());
    ASSERT_GT(n, 0);
    infos.resize(static_cast<size_t>(n));
    std::map<std::string, std::string> tags;  // symbol → tag
    for (const KLibObjectInfo& info : infos) {
        SCOPED_TRACE(info.name);
        const int32_t lib = E_OpenLibrary((kLib + "SAMPLE.SYMBOL").c_str(), "OxlenSLL20", 0);
        ASSERT_GT(lib, 0);
        const int32_t sym = S_LoadSymbol(0, E_OpenLibToRead(lib, info.name.c_str()));
        // Closed before the check on sym, because a failed ASSERT leaves the test at once and
        // would keep the library open.
        E_CloseLibrary(lib);
        ASSERT_GT(sym, 0);
        KSymbolRecord rec;
        ASSERT_EQ(S_ReadSymbol(sym, rec), 1);
        std::string tag;
        bool hasTag = false;
        std::map<int, int32_t> nodes;  // node number → pin
        KItemRecord it;
        for (int32_t i = 1; i <= OA_GetCount(S_SymbolItemArray(sym)); ++i) {
            if (I_ReadItem(S_SymbolItem(sym, i), it) != 6 || !(it.attribute & 32)) continue;
            if (it.link == 0) {
                if (!hasTag) tag = it.text;  // the first unlinked mask-32 text is the tag
                hasTag = true;
                continue;
            }
            // A text that does not start with a number makes stoi throw, which fails the test.
            const int node = std::stoi(it.text);
            // Looked up before the assignment below, which would silently replace the earlier pin.
            EXPECT_EQ(nodes.count(node), 0u) << "node " << node << " twice";
            EXPECT_GE(it.link, 1);
            EXPECT_LE(it.link, rec.entryCount);
            nodes[node] = it.link;
        }
        // A tagged symbol carries bit 32 in its mask.
        EXPECT_EQ(hasTag, (O_Mask(S_Symbol(sym), 0, 0) & 32) != 0);
        if (!hasTag) {
            EXPECT_TRUE(nodes.empty());
            continue;
        }
        tags[info.name] = tag;
        // Padded or cut to the three parts of a key: "R" becomes "R,,", and
        // "X,OPAMP1,library,OPAMPS" becomes "X,OPAMP1,library".
        QStringList f = QString::fromStdString(tag).split(u',');
        while (f.size() < 3) f << QString();
        const std::string key = (f[0] + u',' + f[1] + u',' + f[2]).toStdString();
        ASSERT_EQ(kinds.count(key), 1u) << "tag " << tag;
        const int count = kinds.at(key);
        // The size together with the loop below proves that the node numbers are exactly 1 to
        // count, with no gap and no extra.
        ASSERT_EQ(static_cast<int>(nodes.size()), count) << tag;
        for (int k = 1; k <= count; ++k) EXPECT_EQ(nodes.count(k), 1u) << "node " << k;
    }
    const std::map<std::string, std::string> expected = {{"RES", "R"},
                                                         {"CAP", "C"},
                                                         {"IND", "L"},
                                                         {"NPN", "Q,NPN"},
                                                         {"PNP", "Q,PNP"},
                                                         {"DIODE", "D,D"},
                                                         {"NMOS", "M,NMOS"},
                                                         {"PMOS", "M,PMOS"},
                                                         {"VSRC", "V"},
                                                         {"ISRC", "I"},
                                                         {"INV", "A,d_inverter"},
                                                         {"NAND2", "A,d_nand"},
                                                         {"DFF", "A,d_dff"},
                                                         {"OPAMP", "X,OPAMP1,library,OPAMPS"}};
    // A symbol missing from the library gets an empty tag from operator[] and so shows up as a
    // mismatch. GND is not in the expected list, so this loop cannot add it before the count
    // below.
    for (const auto& [symbol, tag] : expected) EXPECT_EQ(tags[symbol], tag) << symbol;
    EXPECT_EQ(tags.count("GND"), 0u);
}

}  // namespace
