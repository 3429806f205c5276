// The records a library search builds from a part's 8-bit text: the same as from the text made whole first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/data/records.h"
#include "platform/compat/codec.h"

namespace oxl::browser::test {
namespace {

std::vector<QString> fieldsOf(const PartResult& r) {
    return {r.Package, r.Description, r.ExternalIndexCode, r.SpiceSimulationRef, r.Manufacturer,
            r.Type,    r.Technology,  r.PackageType,       r.SimulationFunction, r.SpiceRefs,
            r.Symbols, r.FirstSymbol};
}

TEST(SearchRecords, APartsEightBitTextGivesTheFieldsOfItsTextMadeWhole) {
    const std::string sep(1, '\x80');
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
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        PartResult whole, bytes;
        SetPartProperties(whole, compat::fromAnsi(QByteArray::fromStdString(text)));
        SetPartProperties(bytes, std::string_view(text));
        const std::vector<QString> a = fieldsOf(whole), b = fieldsOf(bytes);
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i], b[i]) << "field " << i;
            EXPECT_EQ(a[i].isNull(), b[i].isNull()) << "field " << i;
        }
    }
}

}  // namespace
}  // namespace oxl::browser::test
