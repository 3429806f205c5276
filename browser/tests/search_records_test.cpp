// The records a library search builds from a part's 8-bit text: the same as from the text made whole first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/data/records.h"
#include "platform/compat/codec.h"

namespace oxl::browser::test {
namespace {

// Checks that SetPartProperties fills a PartResult identically from 8-bit text and from the
// decoded QString, then that a PartTextFields passed from call to call lets equal fields share
// storage. The fixed order here pairs the fields of two records by index, and that index is what a
// failure prints.
std::vector<QString> fieldsOf(const PartResult& r) {
    return {r.Package, r.Description, r.ExternalIndexCode, r.SpiceSimulationRef, r.Manufacturer,
            r.Type,    r.Technology,  r.PackageType,       r.SimulationFunction, r.SpiceRefs,
            r.Symbols, r.FirstSymbol};
}

TEST(SearchRecords, APartsEightBitTextGivesTheFieldsOfItsTextMadeWhole) {
    // Kept apart from the literals because a hex escape takes in following hex digits: \x80
    // directly before DIP would also swallow the D.
    const std::string sep(1, '\x80');
    // Covers a missing blank, missing trailing sections, empty sections, more sections than there
    // are fields, and non-ASCII bytes.
    const std::vector<std::string> texts = {
        "",
        " ",
        "NOBLANK",
        "NOBLANK" + sep + "second",
        "DIP14 Quad NAND" + sep + "IX1" + sep + "SREF" + sep + "Generic" + sep + "Logic" + sep + "TTL" + sep +
            "DIP" + sep + "SF" + sep + "X\\M\\V" + sep + "NAND2,INV",
        "SO8 " + sep + sep + sep + "Maker" + sep + sep + sep + sep + sep + sep + "OPAMP",
        "TO92 Transistor" + sep + "IX9",
        "TO92 " + sep,
        sep + " " + sep,
        "A B C" + sep + sep + sep + sep + sep + sep + sep + sep + sep + sep + sep + sep + "beyond",
        "\x93quoted\x94 \x85 more \xe9t\xe9",
    };
    // Each text on its own, and all of them in turn through one reuse of the fields before, twice over
    // (every field then follows one equal to it, or one that differs, or one of another place).
    PartTextFields reuse;
    for (int pass = 0; pass < 3; ++pass) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            SCOPED_TRACE(pass);
            PartResult whole, bytes;
            SetPartProperties(whole, compat::fromAnsi(QByteArray::fromStdString(text)));
            // Pass 0 runs without reuse; passes 1 and 2 keep the same one, so the first text of
            // pass 2 follows the last of pass 1.
            SetPartProperties(bytes, std::string_view(text), pass == 0 ? nullptr : &reuse);
            const std::vector<QString> a = fieldsOf(whole), b = fieldsOf(bytes);
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i], b[i]) << "field " << i;
                // QString compares null and empty as equal, so nullness needs its own check.
                EXPECT_EQ(a[i].isNull(), b[i].isNull()) << "field " << i;
            }
        }
    }
}

TEST(SearchRecords, PartsOfOneLibraryShareTheirEqualFields) {
    const std::string sep(1, '\x80');
    auto text = [&](const std::string& package, const std::string& description, const std::string& maker) {
        // Three separators leave sections two and three empty, putting the maker in the fourth.
        return package + " " + description + sep + sep + sep + maker + sep + "Logic" + sep + "TTL";
    };
    PartTextFields reuse;
    PartResult a, b, c;
    // Named strings, because the string_views passed below must not outlive their text.
    const std::string first = text("DIP14", "Quad NAND", "Generic"),
                      second = text("DIP14", "Hex INV", "Generic"), third = text("SO14", "Hex INV", "Maker");
    SetPartProperties(a, std::string_view(first), &reuse);
    SetPartProperties(b, std::string_view(second), &reuse);
    SetPartProperties(c, std::string_view(third), &reuse);
    // Equal text is not enough here: isSharedWith requires both strings to use the same buffer.
    EXPECT_TRUE(b.Package.isSharedWith(a.Package));
    EXPECT_TRUE(b.Manufacturer.isSharedWith(a.Manufacturer));
    EXPECT_TRUE(c.Type.isSharedWith(a.Type));
    // The second part's description replaced "Quad NAND" for reuse, so the third shares with b,
    // not a.
    EXPECT_TRUE(c.Description.isSharedWith(b.Description));
    EXPECT_EQ(b.Description, QStringLiteral("Hex INV"));
    EXPECT_EQ(c.Package, QStringLiteral("SO14"));
    EXPECT_EQ(c.Manufacturer, QStringLiteral("Maker"));
    // Later parts with other packages must leave the first record's string unchanged.
    EXPECT_EQ(a.Package, QStringLiteral("DIP14"));
}

}  // namespace
}  // namespace oxl::browser::test
