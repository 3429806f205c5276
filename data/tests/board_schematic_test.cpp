// The board sample's schematic as the user opens it: no two texts a symbol shows (its pin names, SPICE tag
// and node numbers, the component's name and value) cover one another, measured by the kernel's text
// frames in the component's placement.
#include <algorithm>
#include <cstring>
#include <vector>

#include "data/tests/board_sample_fixture.h"
#include "platform/shr/settings.h"
#include "shared/module_context.h"

namespace oxl::data::testing {
namespace {

using BoardSchematicTest = BoardSampleTest;

struct PlacedText {
    std::string text;
    KRect box;
};

// The page frame of a text item of the component placed at the kernel's component location.
bool placedFrame(int32_t item, KRect& out) {
    KRect f;
    if (I_FrameItem(item, f) == 0) return false;
    bool any = false;
    for (KPoint p : {KPoint{f.x1, f.y1}, KPoint{f.x2, f.y1}, KPoint{f.x1, f.y2}, KPoint{f.x2, f.y2}}) {
        I_LPtoAP(p);
        if (!any) out = KRect{p.x, p.y, p.x, p.y};
        out.x1 = std::min(out.x1, p.x), out.y1 = std::min(out.y1, p.y);
        out.x2 = std::max(out.x2, p.x), out.y2 = std::max(out.y2, p.y);
        any = true;
    }
    return true;
}

// Every text the component draws: its symbol's and its own.
std::vector<PlacedText> textsOf(int32_t component) {
    KComponentRecord c;
    std::vector<PlacedText> out;
    if (C_ReadComponent(component, c) == 0) return out;
    S_SetCompLocation(c.x, c.y, c.angle, (c.status & 2) ? 1 : 0);
    for (const int32_t array : {S_SymbolItemArray(c.symbolId), C_CompTextArray(component)})
        for (int32_t i = 1; i <= OA_GetCount(array); ++i) {
            KItemRecord r;
            const int32_t item = OA_Object(array, i);
            PlacedText t;
            if (I_ReadItem(item, r) != 6 || !placedFrame(item, t.box)) continue;
            t.text = r.text ? r.text : "";
            out.push_back(t);
        }
    return out;
}

bool cover(const KRect& a, const KRect& b) {
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

int32_t SystemLong(int32_t table, int index) {
    int32_t v = 0;
    std::memcpy(&v, E_SysTable(table) + 4 * index, 4);
    return v;
}

// The shipped samples hold their own bus, wire and symbol line widths: BOARDEMO was saved without them and
// opened with every wire and symbol line at width 0. The settings file holds other widths here, so a
// sample that held none would open with those instead of the factory widths it was made with.
TEST_F(BoardSchematicTest, TheShippedSamplesOpenWithTheirOwnLineWidths) {
    start();
    shr::SettingsService& settings = window().context().settings();
    ASSERT_EQ(
        settings.WriteSetting(QStringLiteral("SIZES"), QStringLiteral("Buswidth"), QStringLiteral("777")), 0);
    ASSERT_EQ(
        settings.WriteSetting(QStringLiteral("SIZES"), QStringLiteral("Wirewidth"), QStringLiteral("1000")),
        0);
    ASSERT_EQ(settings.WriteSetting(QStringLiteral("SIZES"), QStringLiteral("LineWidths"),
                                    QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")),
              0);
    for (const QString& name : {QStringLiteral("BOARDEMO"), QStringLiteral("SPICEDEMO")}) {
        SCOPED_TRACE(name.toStdString());
        openSample(name);
        EXPECT_EQ(SystemLong(13, 0), 50800) << "bus width";
        EXPECT_EQ(SystemLong(14, 0), 5080) << "wire width";
        EXPECT_EQ(SystemLong(15, 0), 5080) << "symbol line width 1";
        EXPECT_EQ(SystemLong(15, 1), 25400) << "symbol line width 2";
        EXPECT_EQ(SystemLong(15, 15), 406400) << "symbol line width 16";
    }
}

TEST_F(BoardSchematicTest, NoTwoTextsOfASymbolCoverEachOther) {
    start();
    openSample();
    int32_t checked = 0;
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    while (const int32_t id = OM_SearchMask(DB_SchCompMap(), pos, 0, 0)) {
        if (id < 0) continue;
        const std::string name = O_GetName(C_Component(id));
        SCOPED_TRACE(name);
        const std::vector<PlacedText> texts = textsOf(id);
        // A pin name and a node number a pin, the tag and the name at least.
        KComponentRecord c;
        KSymbolRecord symbol;
        ASSERT_NE(C_ReadComponent(id, c), 0);
        ASSERT_NE(S_ReadSymbol(c.symbolId, symbol), 0);
        ASSERT_GE(texts.size(), 2 * static_cast<size_t>(symbol.entryCount) + 2);
        bool named = false;
        for (size_t i = 0; i < texts.size(); ++i) {
            named = named || texts[i].text == name;
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(cover(texts[i].box, texts[j].box))
                    << "\"" << texts[i].text << "\" and \"" << texts[j].text << "\"";
        }
        EXPECT_TRUE(named);
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace oxl::data::testing
