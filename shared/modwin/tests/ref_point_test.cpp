// The reference point entry and the coordinate read-out the module windows share.
#include <gtest/gtest.h>

#include "shared/modwin/ref_point.h"

using namespace oxl::shared;

TEST(ReferencePointTest, TypedEntryInTheDisplayUnitWithThePageDatum) {
    const KPoint datum{1000000, -500000};
    int datumCalls = 0;
    const auto d = [&] {
        ++datumCalls;
        return datum;
    };
    struct Case {
        const char* answer;
        int unit;
        bool ok;
        int32_t x, y;
    };
    const Case cases[] = {
        {"1,2", 0, true, 2540000, 5080000},                         // inches
        {"1, 2 ,d", 0, true, 2540000 + 1000000, 5080000 - 500000},  // relative to the page datum
        {"25.4,-12.7", 1, true, 2540000, -1270000},                 // millimetres
        {" 2.5 , 3 ", 1, true, 250000, 300000},
        {"abc,1", 1, true, 0, 100000},       // no number counts as 0
        {"1,2,X", 1, true, 100000, 200000},  // a third field other than D is ignored
        {"5", 1, false, 0, 0},               // one number alone
        {"2201,0", 1, false, 0, 0},          // beyond the drawing area
        {"0,-2201", 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto p = ParseReferencePoint(QString::fromLatin1(c.answer), c.unit, d);
        ASSERT_EQ(p.has_value(), c.ok) << c.answer;
        if (!c.ok) continue;
        EXPECT_EQ(p->x, c.x) << c.answer;
        EXPECT_EQ(p->y, c.y) << c.answer;
    }
    // The datum is read only when asked for.
    EXPECT_EQ(datumCalls, 1);
}

TEST(ReferencePointTest, CoordinateReadoutFromTheOrigin) {
    CoordinateTexts t = CoordinateReadout({2540000, -1270000}, {}, false, 1);
    EXPECT_EQ(t.x, QStringLiteral("X= 25.400mm"));
    EXPECT_EQ(t.y, QStringLiteral("Y= -12.700mm"));
    t = CoordinateReadout({2540000, 0}, {0, 0}, false, 0);
    EXPECT_EQ(t.x, QStringLiteral("X= 1.0000\""));
    // Distance mode: one length, the second text empty.
    t = CoordinateReadout({400000, 300000 + 100000}, {100000, 0}, true, 1);
    EXPECT_EQ(t.x, QStringLiteral("D= 5.000mm"));
    EXPECT_TRUE(t.y.isEmpty());
    // A distance format of its own replaces the unit's format for the distance only.
    t = CoordinateReadout({0, 0}, {-284000, 0}, true, 0);
    EXPECT_EQ(t.x, QStringLiteral("D= 0.11181\""));
    t = CoordinateReadout({0, 0}, {-284000, 0}, true, 0, QStringLiteral("#0.000"));
    EXPECT_EQ(t.x, QStringLiteral("D= 0.112\""));
    t = CoordinateReadout({284000, 0}, {}, false, 0, QStringLiteral("#0.000"));
    EXPECT_EQ(t.x, QStringLiteral("X= 0.11181\""));
}
