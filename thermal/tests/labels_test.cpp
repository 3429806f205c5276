// Temperature labels and the tool profile, on a board of sample parts with an analysis result.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/modwin/tool_menus.h"
#include "thermal/engine/handover.h"
#include "thermal/tests/thermal_fixture.h"
#include "thermal/window/labels.h"

namespace oxl::thermal::testing {
namespace {

// The same texts whatever locale the user runs: never a decimal comma or a thousands separator.
TEST(FormatTemperature, BothUnitsSignAndRoundingInEveryLocale) {
    const QLocale saved;
    const QString deg(QChar(0xB0));
    struct Case {
        double c;
        int unit;
        const char* text;
    } cases[] = {{25, 1, "25.00\u00B0C"},
                 {25, 0, "77.00\u00B0F"},
                 {-40, 0, "-40.00\u00B0F"},
                 {1234.567, 1, "1234.57\u00B0C"},
                 {123456.789, 0, "222254.22\u00B0F"},
                 {25, 2, ""},
                 {-0.004, 1, "0.00\u00B0C"}};
    for (const char* locale : {"C", "en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const Case& c : cases)
            EXPECT_EQ(FormatTemperature(c.c, c.unit, deg), QString::fromUtf8(c.text)) << locale << ' ' << c.c;
    }
    QLocale::setDefault(saved);
}

class Labels : public ThermalTest {
protected:
    void SetUp() override {
        sampleBoard();
        ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
        ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
        texts = DB_LayoutTextArray();
        // A design text with the attribute bit 4 that labels use: never taken for a label.
        designText = OA_Add(texts, I_MakeText(kMm, kMm, 0, 10, 10, "BOARD TEXT", 4, 0, 0));
        ASSERT_GT(designText, 0);
    }
    // A whole label as the window makes it: text at the point, then moved to (tx, ty) and finished.
    int32_t label(int32_t x, int32_t y, int32_t tx, int32_t ty, LabelWork& w) {
        const int32_t text = MakeTempLabelPart(0, x, y, w,
                                               QByteArray("50.00\x18"
                                                          "C"));
        if (!text) return 0;
        KItemRecord rec{};
        I_ReadItem(T_LayoutText(text), rec);
        rec.x = tx, rec.y = ty;
        WriteItemRecord(text, rec);
        MakeTempLabelPart(1, tx, ty, w, QByteArray(1, kLabelMarker));
        MakeTempLabelPart(2, tx, ty, w, QByteArray());
        MakeTempLabelPart(4, tx, ty, w, QByteArray());
        return text;
    }
    std::vector<KItemRecord> itemsOf(int32_t link) {
        std::vector<KItemRecord> out;
        for (int32_t i = 1; i <= OA_GetCount(texts); ++i) {
            KItemRecord r{};
            I_ReadItem(OA_Object(texts, i), r);
            if (r.link == link && (r.attribute & kTemperatureLabelBit)) out.push_back(r);
        }
        return out;
    }
    int32_t texts = 0, designText = 0;
};

TEST_F(Labels, ALabelLeftOfItsPointTurnsItsMarkerAndEnclosesItsText) {
    LabelWork w;
    const int32_t x = 30 * kMm, y = 35 * kMm;
    ASSERT_GT(label(x, y, 10 * kMm, 37 * kMm, w), 0);
    const std::vector<KItemRecord> items = itemsOf(w.link);
    ASSERT_EQ(items.size(), 4u);
    int32_t s1 = 0, s2 = 0, e[2] = {0, 0};
    LabelTextSize(s1, s2);
    G_GetTextSize(s1, s2, 1, e);
    const int32_t cw = e[0], ch = e[1];
    G_GetTextSize(s1, s2, 7, e);
    const int32_t tw = e[0];
    for (const KItemRecord& r : items) {
        EXPECT_EQ(r.attribute & kTemperatureLabelBit, kTemperatureLabelBit);
        EXPECT_EQ(r.style1, 15);  // layer index 15
    }
    // The marker stands on the point, turned towards the text on its left.
    EXPECT_EQ(items[1].kind, 6);
    EXPECT_EQ(items[1].x, x);
    EXPECT_EQ(items[1].angle, 180000);
    // The leader runs from one character right of the text's end to the marker's near end.
    EXPECT_EQ(items[2].kind, 1);
    EXPECT_EQ(items[2].x, 10 * kMm + tw + cw);
    EXPECT_EQ(items[2].x + items[2].k1, x - cw);
    EXPECT_EQ(items[2].y + items[2].k2, y);
    // The frame reaches one character beyond the text on both sides, two characters high.
    EXPECT_EQ(items[3].kind, 3);
    EXPECT_EQ(items[3].x, 10 * kMm + tw + cw);
    EXPECT_EQ(items[3].k1, -(tw + 2 * cw));
    EXPECT_EQ(items[3].k2, 2 * ch);
}

TEST_F(Labels, DeletingAGroupTakesEveryItemOfTheLinkAndNoDesignText) {
    LabelWork a, b;
    ASSERT_GT(label(20 * kMm, 35 * kMm, 25 * kMm, 37 * kMm, a), 0);
    ASSERT_GT(label(40 * kMm, 35 * kMm, 45 * kMm, 37 * kMm, b), 0);
    // The design text shares the first label's link: the link alone selects nothing.
    I_ChangeItemLink(OA_Object(texts, designText), a.link);
    EXPECT_EQ(CountLabelItems(), 8);
    EXPECT_EQ(DeleteLabelGroup(a.link), 4);
    EXPECT_EQ(CountLabelItems(), 4);
    EXPECT_EQ(itemsOf(b.link).size(), 4u);
    KItemRecord rec{};
    I_ReadItem(OA_Object(texts, designText), rec);
    EXPECT_STREQ(rec.text, "BOARD TEXT");
    // The run removes the remaining label and keeps the design text.
    ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
    EXPECT_EQ(CountLabelItems(), 0);
    EXPECT_EQ(OA_GetCount(texts), 1);
}

TEST_F(Labels, AUnitChangeRewritesEveryTextAtItsPlaceAndDropsTextsWithoutMarker) {
    LabelWork a, b;
    ASSERT_GT(label(20 * kMm, 35 * kMm, 25 * kMm, 37 * kMm, a), 0);
    ASSERT_GT(label(40 * kMm, 35 * kMm, 45 * kMm, 37 * kMm, b), 0);
    // The second label loses its marker: its text cannot be made again.
    for (int32_t i = OA_GetCount(texts); i >= 1; --i) {
        KItemRecord r{};
        I_ReadItem(OA_Object(texts, i), r);
        if (r.link == b.link && r.kind == 6 && r.text[0] == kLabelMarker) OA_Delete(texts, i);
    }
    int32_t comp = 0;
    double t = 0, tj = 0;
    ASSERT_EQ(thm::THM_A_TemperatureGet(20 * kMm, 35 * kMm, comp, t, tj), 2);
    EXPECT_EQ(UpdateTempLabels(0), 1);
    const std::vector<KItemRecord> items = itemsOf(a.link);
    ASSERT_EQ(items.size(), 4u);
    const KItemRecord& text = items.back();  // the rewritten text comes last
    EXPECT_EQ(text.kind, 6);
    EXPECT_EQ(text.x, 25 * kMm);
    EXPECT_EQ(text.y, 37 * kMm);
    EXPECT_EQ(QString::fromLatin1(text.text), FormatTemperature(t, 0, QString(QLatin1Char(kLabelDegree))));
    EXPECT_EQ(itemsOf(b.link).size(), 2u);  // line and frame
    // A second change gives exactly one text again.
    EXPECT_EQ(UpdateTempLabels(1), 1);
    EXPECT_EQ(itemsOf(a.link).size(), 4u);
}

TEST_F(Labels, LabelsSurviveASaveAndLoadAsLabels) {
    LabelWork w;
    ASSERT_GT(label(20 * kMm, 35 * kMm, 25 * kMm, 37 * kMm, w), 0);
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("labels.opb")));
    ASSERT_NE(DB_SaveDataBase(path.constData()), 0);
    ASSERT_NE(DB_LoadDataBase(path.constData()), 0);
    texts = DB_LayoutTextArray();
    EXPECT_EQ(CountLabelItems(), 4);
    EXPECT_EQ(DeleteTemperatureLabels(), 4);
    ASSERT_EQ(OA_GetCount(texts), 1);
    KItemRecord rec{};
    I_ReadItem(OA_Object(texts, 1), rec);
    EXPECT_STREQ(rec.text, "BOARD TEXT");
}

TEST_F(Labels, ExtentGrowsToTheLabelsAndReportsNoneWithoutThem) {
    KRect r{0, 0, 10, 10};
    EXPECT_FALSE(TempLabelsExtent(r));
    EXPECT_EQ(r.x2, 10);
    LabelWork w;
    ASSERT_GT(label(20 * kMm, 35 * kMm, 70 * kMm, 45 * kMm, w), 0);
    EXPECT_TRUE(TempLabelsExtent(r));
    EXPECT_EQ(r.x1, 0);
    EXPECT_GT(r.x2, 70 * kMm);
    EXPECT_GT(r.y2, 45 * kMm);
}

TEST(MenuProfile, TheShippedProfileHasTheThermalTools) {
    QFile f(QStringLiteral(OXL_SOURCE_DIR "/data/program/COUNTRY/English/THMFSI.MEN"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QByteArray& raw : f.readAll().split('\n')) lines << QString::fromLatin1(raw).trimmed();
    shared::FunctionSetTable sets;
    QString error;
    ASSERT_TRUE(shared::ParseMenuProfile(lines, sets, error)) << error.toStdString();
    const shared::FunctionSetRec& row = sets[1];
    EXPECT_EQ(row.ActiveTool, 9);
    for (int i : {0, 8, 10}) EXPECT_EQ(row.Tools[size_t(i)].Shown, 0) << i;
    for (int i : {1, 2, 3, 4, 5, 6, 7, 9}) {
        const shared::FunctionToolRec& t = row.Tools[size_t(i)];
        EXPECT_NE(t.Shown, 0) << i;
        EXPECT_TRUE(t.KeyText.at(0).isLetter() && t.KeyText.at(1) == u' ') << i;
        EXPECT_EQ(t.KeyCode, 0) << i;
        EXPECT_EQ(t.KeyMode, 1) << i;
        for (const shared::OptionToolRec& o : t.Options) EXPECT_EQ(o.Shown, 0) << i;
    }
    EXPECT_EQ(row.Tools[6].ToolName, QStringLiteral("Temperature label"));
}

}  // namespace
}  // namespace oxl::thermal::testing
