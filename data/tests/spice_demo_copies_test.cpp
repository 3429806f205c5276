// The large designs the data generator makes of the SPICE sample, read back through the kernel: the copies of
// MAINHIER's R1 in rows below the circuit (most of them beyond the page's outline at the benches' sizes) or
// packed on a grid inside it, each copy whole (symbol, pins and texts) within the outline, one copy to a
// place, chained by nets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <utility>

#include "oxlkrn/kernel.h"

namespace {

// Runs the generator; its exit code, or -1 when it did not run.
int generate(const QString& folder, const QStringList& extra) {
    QProcess p;
    p.start(
        QStringLiteral(OXL_DATA_GENERATOR),
        QStringList{QStringLiteral("spicedemo"), folder, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                    QStringLiteral(OXL_TEMPLATE_DIR "/LIB")} +
            extra);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
}

struct Copies {
    int count = 0, inside = 0, chained = 0;
    int likeR1 = 0;  // copies with as many texts as R1, their own name once in place of R1's
    std::set<std::pair<int32_t, int32_t>> places;
};

bool within(const KRect& inner, const KRect& outer) {
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

// The copies R2 ... R<n + 1> of the design in `file`: how many lie wholly inside MAINHIER's page outline and
// how many are joined to the next by a net of their own.
Copies readCopies(const QString& file, int n) {
    Copies out;
    if (DB_LoadDataBase(QFile::encodeName(file).constData()) == 0) return out;
    const int32_t circuit = OM_FindName(DB_HierarchyMap(), "MAINHIER");
    EXPECT_NE(DB_SetCurHier(circuit), 0);
    // The page's outline is the branch the page's id names, as the editors find it.
    KRect page{};
    const bool outline = B_FrameBranchLines(-100 - DB_CurPage(), -1, page) != 0;
    EXPECT_TRUE(outline);
    const int32_t r1Texts = OA_GetCount(C_CompTextArray(OM_FindName(DB_SchCompMap(), "R1")));
    EXPECT_GT(r1Texts, 0);
    for (int k = 2; k <= n + 1; ++k) {
        // Appended, not concatenated: GCC 12 warns falsely on the inlined concatenation.
        std::string own = "R";
        own += std::to_string(k);
        const int32_t c = OM_FindName(DB_SchCompMap(), own.c_str());
        KComponentRecord rec{};
        if (c <= 0 || C_ReadComponent(c, rec) == 0) continue;
        ++out.count;
        out.places.insert({rec.x, rec.y});
        int names = 0;
        const int32_t texts = C_CompTextArray(c);
        for (int32_t i = 1; i <= OA_GetCount(texts); ++i) {
            KItemRecord t;
            names +=
                I_ReadItem(OA_Object(texts, i), t) == 6 && (t.attribute & 2) != 0 && t.text && t.text == own;
        }
        out.likeR1 += names == 1 && OA_GetCount(texts) == r1Texts;
        bool whole = rec.pageId == DB_CurPage();
        KRect r{};
        for (auto part : {C_FrameCompItems, C_FrameCompTexts, C_FrameCompEntries})
            whole = whole && part(c, r) != 0 && within(r, page);
        out.inside += whole;
        int32_t net = 0;
        if (N_FindCompEntry(c, 2, net) != 0 && net > 0) {
            const char* name = O_GetName(OM_Object(DB_NetMap(), net));
            const std::string s = name ? name : "";
            out.chained += s == "CH" + std::to_string(k - 1) || (k == n + 1 && s == "SPL0");
        }
    }
    DB_DiscardDataBase();
    return out;
}

TEST(SpiceDemoCopies, PackedCopiesLieWithinThePageOutlineRowsLargelyBeyondIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int n = 3000;
    const QString packed = dir.filePath(QStringLiteral("packed")),
                  rows = dir.filePath(QStringLiteral("rows"));
    ASSERT_EQ(generate(packed, {QString::number(n), QStringLiteral("packed")}), 0);
    ASSERT_EQ(generate(rows, {QString::number(n)}), 0);

    const Copies p = readCopies(packed + QStringLiteral("/SPICEDEMO.OPB"), n);
    EXPECT_EQ(p.count, n);
    EXPECT_EQ(p.inside, n);
    EXPECT_EQ(int(p.places.size()), n);  // one copy to a place
    EXPECT_EQ(p.chained, n);
    EXPECT_EQ(p.likeR1, n);

    const Copies r = readCopies(rows + QStringLiteral("/SPICEDEMO.OPB"), n);
    EXPECT_EQ(r.count, n);
    EXPECT_EQ(int(r.places.size()), n);
    EXPECT_EQ(r.chained, n);
    EXPECT_EQ(r.likeR1, n);
    EXPECT_LT(r.inside, n / 2);
}

TEST(SpiceDemoCopies, AnUnknownLayoutIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(generate(dir.filePath(QStringLiteral("x")), {QStringLiteral("10"), QStringLiteral("dense")}),
              2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x/SPICEDEMO.OPB"))));
}

}  // namespace
