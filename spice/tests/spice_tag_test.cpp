// The SPICE tag of symbols and components, and the symbol library procedures.
#include <gtest/gtest.h>

#include <QFile>

#include "oxlkrn/kernel.h"
#include "shared/spicedata/device_fields.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/data/design_context.h"
#include "spice/data/symbol_items.h"
#include "spice/tests/fixtures/spice_fixture.h"

namespace oxl::spice::testing {
namespace {

// Tests here plant texts straight into a kernel item list with addText, or let the tag writer do
// it, then check the outcome through spiceTexts or the tag readers. Both helpers take an owner
// kind and id, so the same code serves symbols and components.
class SpiceTagTest : public SpiceTest {
protected:
    // The texts of mask 32 in an owner's list, with their links.
    std::vector<std::pair<QString, int32_t>> spiceTexts(int32_t kind, int32_t owner) {
        std::vector<std::pair<QString, int32_t>> out;
        const int32_t list = OwnerItemList(kind, owner);
        // Kernel lists count from 1, so the loop runs up to and including the count. List order is
        // kept, and callers rely on it when they index the result.
        for (int32_t i = 1; i <= OA_GetCount(list); ++i) {
            KItemRecord r{};
            // An entry must both read successfully and carry status bit 32; plain texts in the
            // same list are passed over.
            if (I_ReadItem(OA_Object(list, i), r) && (O_GetStatus(OA_Object(list, i)) & 32))
                out.emplace_back(KernelText(r.text), r.link);
        }
        return out;
    }
    int32_t addText(int32_t kind, int32_t owner, const char* text, int32_t link = 0) {
        // The mask 32 given here is what spiceTexts and DeleteTextsByMask select by; the "KEEP"
        // text further down is made with 0 instead and is left alone. The link is set in a
        // separate call before the item joins the list.
        const int32_t item = I_MakeText(0, 0, 0, 0, 0, text, 32, 32, 0);
        I_ChangeItemLink(item, link);
        return OA_Add(OwnerItemList(kind, owner), item);
    }
};

// A part's text: a first word, a blank, then fields separated by the byte 0x80, kept as written.
TEST_F(SpiceTagTest, DeviceTextFieldsKeepBlanksAndEmptyFields) {
    // Some literals are split after \x80 because a hex escape takes in every hex digit that
    // follows: "\x801" would be read as one escape, not as the separator and a "1". A trailing
    // separator yields a last empty field, while a text with only the first word and blanks yields
    // no fields at all.
    const struct {
        const char* text;
        QStringList texts;
        std::vector<double> numbers;
    } cases[] = {
        {"PKG a\x80"
         "1,5\x80",
         {"a", "1,5", ""},
         {0, 1.5, 0}},
        {"PKG abc", {"abc"}, {0}},
        {"  PKG  ", {}, {}},
        {"PKG  abc", {" abc"}, {0}},
        {"PKG x\x80\x80"
         "2",
         {"x", "", "2"},
         {0, 0, 2}},
        {"SO8 Dual op amp\x80\x80@OPAMP", {"Dual op amp", "", "@OPAMP"}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const DeviceFields f = SplitDeviceText(QByteArray(c.text));
        EXPECT_EQ(f.texts, c.texts) << c.text;
        // The numbers run parallel to the texts, one for each field: "1,5" gives 1.5 with the
        // comma as decimal sign, and a field that is no number, or is empty, gives 0.
        EXPECT_EQ(f.numbers, c.numbers) << c.text;
    }
    // Through the kernel: a part that cannot be read gives no fields.
    const int32_t part = D_CreateDevice(0, "P1", "U", "SO8 Dual op amp\x80\x80@OPAMP");
    ASSERT_GT(part, 0);
    EXPECT_EQ(ReadDeviceFields(part).texts, (QStringList{"Dual op amp", "", "@OPAMP"}));
    EXPECT_TRUE(ReadDeviceFields(0).texts.isEmpty());
    EXPECT_TRUE(ReadDeviceFields(part + 1000).texts.isEmpty());
}

TEST_F(SpiceTagTest, WriteReadAndRewrite) {
    const int32_t sym = S_CreateSymbol(0, "TAGGED");
    ASSERT_GT(sym, 0);
    SpiceTagRec rec;
    rec.Kind = QStringLiteral(" X ");
    rec.Code = QStringLiteral("OPAMP");
    rec.Source = QStringLiteral("library");
    rec.Variant = QStringLiteral("LINEAR");
    int32_t status = 1;
    // Status starts at 1, so the 0 expected next must come from the call. The list {3, 1, 2} holds
    // the links: node number 1 goes to link 3, number 2 to link 1 and number 3 to link 2.
    WriteSymbolSpiceTag(status, OwnerSymbol, sym, rec, {3, 1, 2}, m.TextStyleByte);
    ASSERT_EQ(status, 0);
    auto texts = spiceTexts(OwnerSymbol, sym);
    ASSERT_EQ(texts.size(), 4u);
    // The blanks around the kind " X " are trimmed on writing.
    EXPECT_EQ(texts[0].first, QStringLiteral("X,OPAMP,library,LINEAR"));
    EXPECT_EQ(texts[0].second, 0);
    EXPECT_EQ(texts[1], std::make_pair(QStringLiteral("1"), 3));
    EXPECT_EQ(texts[3], std::make_pair(QStringLiteral("3"), 2));
    EXPECT_NE(O_GetStatus(S_Symbol(sym)) & 32, 0);
    // Written again: one tag and one set of node numbers.
    rec.Code.clear();
    // An empty code is left out together with its comma, giving "X,library,LINEAR", and the empty
    // node list removes the three earlier numbers. Reading back therefore shifts the remaining
    // fields one place forward, so a tag with an empty middle field does not survive a round trip.
    WriteSymbolSpiceTag(status, OwnerSymbol, sym, rec, {}, m.TextStyleByte);
    texts = spiceTexts(OwnerSymbol, sym);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, QStringLiteral("X,library,LINEAR"));
    SpiceTagRec back;
    ReadSymbolSpiceTag(status, sym, back);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back.Code, QStringLiteral("library"));  // fields by position
    EXPECT_EQ(back.Source, QStringLiteral("LINEAR"));
}

TEST_F(SpiceTagTest, SymbolTagReadings) {
    struct Case {
        const char* text;
        const char* kind;
        const char* code;
    };
    // Reading keeps blanks as they stand, unlike writing, which trims the kind. An empty tag text
    // still counts as a tag: status 0 with empty fields.
    for (const Case& c : {Case{"R", "R", ""}, Case{"", "", ""}, Case{" Q , NPN", " Q ", " NPN"}}) {
        const int32_t sym = S_CreateSymbol(0, "S");
        addText(OwnerSymbol, sym, c.text);
        SpiceTagRec rec;
        int32_t status = 1;
        ReadSymbolSpiceTag(status, sym, rec);
        EXPECT_EQ(status, 0) << c.text;
        EXPECT_EQ(rec.Kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(rec.Code, QString::fromLatin1(c.code));
        OM_Delete(DB_SymbMap(), sym);
    }
    int32_t status = 0;
    SpiceTagRec rec;
    // An id without a symbol reports 1; status is set to 0 beforehand so that the change shows.
    ReadSymbolSpiceTag(status, 99999, rec);
    EXPECT_EQ(status, 1);
}

TEST_F(SpiceTagTest, ComponentTagCountsOnlyForSubcircuits) {
    struct Case {
        const char* text;
        int32_t status;
    };
    // A component's tag is accepted when its kind is X, ignoring case and surrounding blanks, and
    // it has at least three fields. "X,AMP" fails for having two fields, and "R,1K,x" has three
    // but the wrong kind.
    const Case cases[] = {{"X,AMP,hierarchy", 0}, {" x ,AMP,library,FAM", 0}, {"X,AMP", 1}, {"R,1K,x", 1}};
    int n = 0;
    for (const Case& c : cases) {
        ++n;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const int32_t comp = build.component(("U" + std::to_string(n)).c_str(), "R1K", "RES", n * kMm, 0);
#pragma GCC diagnostic pop
        addText(OwnerComponent, comp, c.text);
        SpiceTagRec rec;
        // Neither valid result is -1, so a call that left status alone would fail both kinds of
        // case.
        int32_t status = -1;
        ReadComponentSpiceTag(status, comp, rec);
        EXPECT_EQ(status, c.status) << c.text;
        if (status == 0)
            EXPECT_EQ(rec.Code, QStringLiteral("AMP"));
        else
            EXPECT_TRUE(rec.Kind.isEmpty());
    }
}

TEST_F(SpiceTagTest, DeleteByMaskTakesOnlyTheSpiceTexts) {
    const int32_t sym = S_CreateSymbol(0, "MARKS");
    addText(OwnerSymbol, sym, "A");
    addText(OwnerSymbol, sym, "B");
    addText(OwnerSymbol, sym, "C");
    const int32_t plain = I_MakeText(0, 0, 0, 0, 0, "KEEP", 0, 0, 0);
    OA_Add(S_SymbolItemArray(sym), plain);
    // Three matching texts stand next to each other ahead of the plain one. All must go in one
    // call, after which "KEEP", added fourth, is found at position 1.
    DeleteTextsByMask(OwnerSymbol, sym, 32);
    ASSERT_EQ(OA_GetCount(S_SymbolItemArray(sym)), 1);
    KItemRecord rec;
    ASSERT_EQ(I_ReadItem(S_SymbolItem(sym, 1), rec), 6);
    EXPECT_STREQ(rec.text, "KEEP");
}

TEST_F(SpiceTagTest, LibrarySymbols) {
    const QString lib = dir.filePath(QStringLiteral("TEST.SYMBOL"));
    QFile::copy(QString::fromLatin1(OXL_TEMPLATE_LIB) + QStringLiteral("/SAMPLE.SYMBOL"), lib);
    // QFile::copy carries the source's permissions over, so a read-only template would give a copy
    // that the save and delete steps below could not change.
    QFile(lib).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    int32_t status = 0;
    OpenSymbolLibraryCheck(status, dir.filePath(QStringLiteral("NONE.SYMBOL")), QStringLiteral("RES"));
    EXPECT_EQ(status, 1);
    OpenSymbolLibraryCheck(status, lib, QStringLiteral("RES"));
    EXPECT_EQ(status, 0);
    // A new symbol gets a new id; loading over an existing one keeps its id.
    int32_t id = 0;
    LoadLibrarySymbol(status, id, lib, QStringLiteral("RES"));
    ASSERT_EQ(status, 0);
    ASSERT_GT(id, 0);
    // The id is both input and output: 0 asks for a new symbol, while an existing id has its
    // contents replaced, here RES by CAP.
    int32_t same = id;
    LoadLibrarySymbol(status, same, lib, QStringLiteral("CAP"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(same, id);
    KSymbolRecord rec{};
    ASSERT_NE(S_ReadSymbol(id, rec), 0);
    EXPECT_STREQ(rec.name, "CAP");
    // A failed load keeps the symbol.
    LoadLibrarySymbol(status, same, lib, QStringLiteral("NOSUCH"));
    EXPECT_EQ(status, 1);
    EXPECT_NE(S_Symbol(id), 0);
    // The symbol is stored under a name other than its own, "CAP". The checks that follow look up
    // "MYCAP" in the library file, first to show that it was stored and then, after the delete,
    // that it is gone.
    SaveLibrarySymbol(status, lib, id, QStringLiteral("MYCAP"));
    EXPECT_EQ(status, 0);
    OpenSymbolLibraryCheck(status, lib, QStringLiteral("MYCAP"));
    EXPECT_EQ(status, 0);
    DeleteLibrarySymbol(status, lib, QStringLiteral("MYCAP"));
    EXPECT_EQ(status, 0);
    OpenSymbolLibraryCheck(status, lib, QStringLiteral("MYCAP"));
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace oxl::spice::testing
