// The editor's keys in the settings file.
#include <gtest/gtest.h>

#include "platform/shr/settings.h"
#include "shared/helpers/files.h"
#include "spice/data/settings.h"
#include "spice/tests/fixtures/spice_fixture.h"

namespace oxl::spice::testing {
namespace {

// Checks how the editor's view, unit, zoom and ruler keys are read into an EditorViewSettings and
// written back. The fixture binds ctx to a settings file, then the tests plant raw texts with
// write, load them through LoadSpiceSettings or LoadZoomAndRulerSettings, and compare the struct.
// Where saving is tested, the struct goes back through the matching save call and read shows the
// stored text, so a key's text is both input and result.
class SpiceSettingsTest : public SpiceTest {
protected:
    SpiceSettingsTest() { shared::GetIniFileName(ctx); }
    QString read(const char* section, const char* key) {
        return ctx.settings().ReadSetting(QString::fromLatin1(section), QString::fromLatin1(key),
                                          QStringLiteral("?"));
    }
    void write(const char* section, const char* key, const char* value) {
        ctx.settings().WriteSetting(QString::fromLatin1(section), QString::fromLatin1(key),
                                    QString::fromLatin1(value));
    }
};

TEST_F(SpiceSettingsTest, FirstStartDefaults) {
    EditorViewSettings v;
    // Set against the expected result, so the check below proves that the load switched the ruler
    // on.
    v.RulerOn = false;
    LoadSpiceSettings(ctx, v);
    LoadZoomAndRulerSettings(ctx, v);
    EXPECT_EQ(v.DisplayUnit, 0);
    EXPECT_TRUE(v.RulerOn);
    EXPECT_EQ(v.PageOutlineOn, -1);
    EXPECT_EQ(v.NodesOn, 0);
    EXPECT_EQ(v.EntriesMode, 0);
    EXPECT_EQ(v.DrawFlags, 0);
    EXPECT_EQ(v.ZoomFactor, 2);
    EXPECT_EQ(v.RulerType, 0);
    EXPECT_EQ(v.CustomRulerCalibration, 2);
}

TEST_F(SpiceSettingsTest, EverythingOnRoundTrips) {
    write("VIEW", "SPICE", "1,1,1,1,1,1,512,1,8");
    EditorViewSettings v;
    LoadSpiceSettings(ctx, v);
    // The seventh and ninth fields together: 512 is 0x200, and 0x200 with 8 gives 0x208.
    EXPECT_EQ(v.DrawFlags, 0x208);
    EXPECT_EQ(v.EntriesMode, 512);
    EXPECT_EQ(v.MonochromeMode, 8);
    EXPECT_EQ(v.BitmapsOn, -1);
    SaveSpiceSettings(ctx, v);
    // The eighth field goes in as 1 and comes back as -1, while the first six stay 1.
    EXPECT_EQ(read("VIEW", "SPICE"), QStringLiteral("1,1,1,1,1,1,512,-1,8"));
    EditorViewSettings again;
    LoadSpiceSettings(ctx, again);
    EXPECT_EQ(again.PageOutlineOn, -1);
    EXPECT_EQ(ViewSettingsText(again), ViewSettingsText(v));
}

// Keeps out the system unit being stored as the editor's own: switched off, the editor opens in its user's
// unit.
TEST_F(SpiceSettingsTest, SystemUnitOverridesButIsNeverWrittenBack) {
    struct Case {
        const char* system;
        const char* own;
        double unit;
    };
    // The first system field must be 1 to override: "1,0" beats the editor's own 1, but "2,1"
    // leaves the own 0 in force.
    const Case cases[] = {
        {"1,1", "0", 1}, {"1,0", "1", 0}, {"2,1", "0", 0}, {"0,1", "0", 0}, {"0,0", "1", 1}};
    for (const Case& c : cases) {
        write("UNIT", "SYSTEM", c.system);
        write("UNIT", "SPICE", c.own);
        EditorViewSettings v;
        LoadSpiceSettings(ctx, v);
        EXPECT_EQ(v.DisplayUnit, c.unit) << c.system << " " << c.own;
        SaveSpiceSettings(ctx, v);
        EXPECT_EQ(read("UNIT", "SPICE"), QString::fromLatin1(c.own)) << c.system;
    }
}

TEST_F(SpiceSettingsTest, ZoomFactorAndRulerType) {
    struct Case {
        const char* zoom;
        double factor;
    };
    // 1 and the smaller values here fall back to 2, while 1.1 is kept; a comma reads as a decimal
    // point.
    for (const Case& c : {Case{"1", 2}, Case{"0,5", 2}, Case{"1,1", 1.1}, Case{"0", 2}, Case{"3.5", 3.5}}) {
        write("ZOOM", "SPICE", c.zoom);
        EditorViewSettings v;
        LoadZoomAndRulerSettings(ctx, v);
        EXPECT_DOUBLE_EQ(v.ZoomFactor, c.factor) << c.zoom;
    }
    write("RULER_TYPE", "SPICE", "7");
    EditorViewSettings v;
    LoadZoomAndRulerSettings(ctx, v);
    // 7 is past the last ruler type and is held at 3.
    EXPECT_EQ(v.RulerType, 3);
    v.RulerType = 2;
    v.CustomRulerCalibration = -5;
    v.ZoomFactor = 2.5;
    SaveZoomAndRulerSettings(ctx, v);
    EXPECT_EQ(read("RULER_TYPE", "SPICE"), QStringLiteral("2"));
    // The calibration is stored without its sign: -5 becomes 5.
    EXPECT_EQ(read("RULER_TYPE", "SPICE_CUSTOM"), QStringLiteral("5"));
    EXPECT_EQ(read("ZOOM", "SPICE"), QStringLiteral("2.5"));
}

}  // namespace
}  // namespace oxl::spice::testing
