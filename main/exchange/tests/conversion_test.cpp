/*
 * Checks that a project file in the units of an older release ends up in the kernel in design
 * units. One helper builds such a file, with the x position of its component as parameter; the
 * fixture loads it, and ConvertDatabaseUnits then scales what was loaded. The conversion has to
 * follow the load, because it takes the tables and the carried flags from the reader the load
 * leaves behind. One test reads the results back from the kernel, the other pushes a position out
 * of range and expects the conversion to fail.
 */
#include "main/exchange/tests/exchange_fixture.h"

namespace oxl::main::testing {
namespace {

// A file of the older release: no release tag, lengths in thousandths of an inch on the board and
// five-hundredths of an inch on the schematic, angles in hundredths of a degree.
QByteArray OlderFile(int32_t componentX) {
    // Every size row and text size record in the older units.
    QByteArray tables;
    for (const char* code : {"0018", "0019", "0020"}) {
        tables += code;
        for (int k = 0; k < 16; ++k) tables += ", " + QByteArray::number(10 + k);
        tables += "\r\n";
    }
    for (int k = 0; k < 32; ++k) tables += "0022, " + QByteArray::number(k) + ", 10, 12, 2\r\n";
    // The one component carries componentX, so a caller moves a single value out of range and
    // leaves the rest of the file valid.
    return QByteArray("0001,OLD,1.0, 1, 1\r\n") + tables +
           QByteArray(
               "0012, 0, 1, 2, 5, 10, 20, 50\r\n"
               "0013, 0, 10, 20, 50, 100, 200, 500\r\n"
               "0014, 0, 1, 2, 5, 10, 20, 50\r\n"
               "0015, 0, 10, 20, 50, 100, 200, 500\r\n"
               "0016, 0, 4550, 4450, 4525, -9000, 36000, 0\r\n"
               "0021, 10, 8, 9, 10\r\n"
               "0030, 1, 0, 0, 0\r\n"
               "1000, 1,MAINHIER, 0, 0, 0, 0\r\n"
               "1300, 5, 2, 1000,-500, 0, 1\r\n"
               "1400, 7, 0, 100, 100\r\n"
               "1500, 41, 0,\"U1\", ") +
           QByteArray::number(componentX) +
           ", 2000, 4550, 0, 0, 1, 0\r\n"
           "1600, 3, 0, 0, 2\r\n"
           "1601, 4, 7, 1, 10, 5, 0, 0\r\n"
           "1602, 16, 100, 200, 50\r\n"
           "2000, 1,MAINPAGE, 0, 0, 0, 0, 0, 0, 0, 0\r\n"
           "2400, 9, 1, 1, 500, 250\r\n"
           "1001, 1\r\n"
           "9999,End\r\n";
}

TEST_F(ExchangeTest, AnUntaggedFileIsConvertedToDesignUnits) {
    ASSERT_EQ(load(OlderFile(1000)), 0);
    ASSERT_TRUE(reader->ConvertUnits);
    ASSERT_TRUE(ConvertDatabaseUnits(ctx, reader->Tables, reader->TablesCarried, reader->TextSizesCarried));
    KLayoutCompRecord comp;
    ASSERT_NE(L_ReadComponent(41, comp), 0);
    // Board lengths grow by 2540: 1000 thousandths give 2540000, so a design unit is a
    // hundred-thousandth of a millimetre.
    EXPECT_EQ(comp.x, 2540000);  // one inch
    EXPECT_EQ(comp.y, 5080000);
    EXPECT_EQ(comp.angle, 46000);  // 45.5 degrees rounds to 46
    KViaRecord via;
    ASSERT_NE(V_ReadVia(5, via), 0);
    EXPECT_EQ(via.x, 2540000);
    EXPECT_EQ(via.y, -1270000);
    KBendPointRecord bend;
    ASSERT_NE(T_ReadBendPoint(7, bend), 0);
    EXPECT_EQ(bend.x, 254000);
    KTracePointRecord seg, arc;
    ASSERT_NE(T_ReadRecord(3, 1, seg), 0);
    EXPECT_EQ(seg.width, 25400);
    EXPECT_EQ(seg.gap, 12700);
    ASSERT_NE(T_ReadRecord(3, 2, arc), 0);
    // With flag 16 the ref and layer fields hold lengths (100 and 200 here) and are scaled; in the
    // straight record before it they are an id and a layer number.
    EXPECT_NE(arc.flags & 16, 0);
    EXPECT_EQ(arc.ref, 254000);
    EXPECT_EQ(arc.layer, 508000);
    EXPECT_EQ(arc.width, 127000);
    KJunctionRecord junction;
    ASSERT_NE(J_ReadJunction(9, junction), 0);
    EXPECT_EQ(junction.x, 2540000);  // a schematic position of 500 is one inch too
    EXPECT_EQ(junction.y, 1270000);

    // The tables went into the kernel converted.
    const auto* layoutGrid = reinterpret_cast<const int32_t*>(E_SysTable(5));
    EXPECT_EQ(layoutGrid[0], 0);  // the selected index stays
    EXPECT_EQ(layoutGrid[1], 25400);
    EXPECT_EQ(layoutGrid[6], 1270000);
    const auto* angles = reinterpret_cast<const int32_t*>(E_SysTable(7));
    // Half degrees go to the even degree: 45.5 gives 46, 44.5 gives 44. A negative angle gains a
    // full circle, -90 giving 270, while 360 stays 360.
    const int32_t expectedAngles[] = {0, 46000, 44000, 45000, 270000, 360000, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(angles[i], expectedAngles[i]) << i;
    const auto* gaps = reinterpret_cast<const int32_t*>(E_SysTable(10));
    EXPECT_EQ(gaps[0], 8 * 2540);
    // Record 0021 mixes the scales: its first value, 10, is a schematic length (5080 a unit), its
    // second, 8, a board length (2540 a unit).
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(E_SysTable(13)), 10 * 5080);
    const auto* wire = reinterpret_cast<const int32_t*>(E_SysTable(14));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(E_SysTable(19)), *wire + 20320);
    const auto* texts = reinterpret_cast<const int32_t*>(DB_TextSizeTable());
    // Three numbers make a text size, so 3 * 3 is the start of size 3.
    EXPECT_EQ(texts[3 * 3 + 0], 10 * 5080);
    EXPECT_EQ(texts[3 * 3 + 2], 2 * 5080);
}

TEST_F(ExchangeTest, AValueBeyondTheDrawingAreaFailsTheConversion) {
    ASSERT_EQ(load(OlderFile(90000)), 0);  // 228.6 mm... times a thousand: beyond 2.2 m
    // The answer to the message box has to be scripted before the conversion runs, since the box
    // comes up inside it. 90000 * 2540 is 228600000 design units.
    platform.script().onMessageBox(ui::containing(QStringLiteral("Range Error: ")));
    EXPECT_FALSE(ConvertDatabaseUnits(ctx, reader->Tables, reader->TablesCarried, reader->TextSizesCarried));
    ASSERT_FALSE(platform.script().record().empty());
    EXPECT_EQ(platform.script().record().back().text, u"Range Error: Cmp: U1 - Position");
}

}  // namespace
}  // namespace oxl::main::testing
