#include <gtest/gtest.h>

#include "main/exchange/ascii_project.h"
#include "main/project/OPTNSMB.h"

namespace oxl::main::testing {
namespace {

// The in-place split into a vector of its fields; false (and no fields) where it leaves the line to the
// copying split.
bool SplitInPlace(char* line, size_t size, std::vector<QByteArrayView>& fields, size_t readable = 0) {
    fields.resize(size + 1);
    fields.resize(SplitAsciiFieldsInPlace(line, size, fields.data(), readable));
    return !fields.empty();
}

void Unsplit(char* line, const std::vector<QByteArrayView>& fields) {
    UnsplitAsciiFieldsInPlace(line, fields.data(), fields.size());
}

TEST(AsciiFormatTest, NumbersCarryABlankOrAMinus) {
    EXPECT_EQ(SignedNumber(0), " 0");
    EXPECT_EQ(SignedNumber(1500), " 1500");
    EXPECT_EQ(SignedNumber(-2540000), "-2540000");
    EXPECT_EQ(SignedNumber(INT32_MIN), "-2147483648");
    EXPECT_EQ(SignedNumber(INT32_MAX), " 2147483647");
}

// A writer's field takes each number in the room of the one before it, longer or shorter, and a field that
// shares its bytes with a line already written leaves that line as it was.
TEST(AsciiFormatTest, AFieldTakesEachNumberInPlaceOfTheLast) {
    QByteArray field = "\"a text field longer than any number\"";
    const QByteArray written = field;
    for (const int32_t value : {-2147483647 - 1, 7, -45, 2147483647, 0, 120000000}) {
        SetSignedNumber(field, value);
        EXPECT_EQ(field, SignedNumber(value)) << value;
    }
    EXPECT_EQ(written, "\"a text field longer than any number\"");
    EXPECT_EQ(field, " 120000000");
}

TEST(AsciiFormatTest, TextsWithCommasAndQuotesSplitBackWhole) {
    const struct {
        QByteArray text;
        QByteArray plain;  // as a plain (unquoted unless needed) field
    } table[] = {
        {"U12", "U12"},
        {"A,B", "\"A,B\""},
        {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
        {"  blanks  ", "  blanks  "},
        {"\x80\xE9", "\x80\xE9"},  // 8-bit bytes pass unchanged
        {"", ""},
        {"Beyond sixteen bytes, with a comma", "\"Beyond sixteen bytes, with a comma\""},
    };
    std::vector<char> bytes;
    std::vector<QByteArrayView> f;
    for (const auto& t : table) {
        EXPECT_EQ(PlainText(t.text), t.plain);
        const QByteArray line = "1100, 1," + QuotedText(t.text) + "," + PlainText(t.text) + ",x";
        SplitAsciiFields(line, bytes, f);  // the buffer is reused from line to line, as a load does
        ASSERT_EQ(f.size(), 5u) << line.constData();
        EXPECT_EQ(f[2], t.text);
        EXPECT_EQ(f[3], t.text);
        EXPECT_EQ(f[4], "x");
        // Split in place, the same fields, each ending at a NUL, and the line comes back whole; a text with a
        // doubled quote is refused and its line left as it was.
        for (const QByteArray& written : {line, "1100, 1," + PlainText(t.text) + ",x"}) {
            SplitAsciiFields(written, bytes, f);
            QByteArray held = written + "\r\n";
            std::vector<QByteArrayView> g;
            const bool inPlace = SplitInPlace(held.data(), size_t(written.size()), g);
            EXPECT_EQ(inPlace, !t.text.contains('"')) << written.constData();
            if (inPlace) {
                ASSERT_EQ(g.size(), f.size()) << written.constData();
                for (size_t k = 0; k < g.size(); ++k) {
                    EXPECT_EQ(g[k], f[k]) << written.constData();
                    EXPECT_EQ(g[k].data()[g[k].size()], '\0');
                }
                Unsplit(held.data(), g);
            }
            EXPECT_EQ(held.first(written.size()), written);
        }
    }
}

TEST(AsciiFormatTest, WholeNumbersAreReadExactlyOrRefused) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } table[] = {
        {" 16777217", true, 16777217},  // beyond single precision
        {"-219999999", true, -219999999},
        {"0001", true, 1},
        {" 2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {" - ", false, 0},
        {" 999999999", true, 999999999},  // the longest form read in one pass
        {"-1000000000", true, -1000000000},
        {"  7 ", true, 7},
        {"-0", true, 0},
        {"1 2", false, 0},
        {"-", false, 0},
    };
    for (const auto& t : table) {
        int32_t v = 0;
        EXPECT_EQ(ParseWholeNumber(t.text, v), t.ok) << t.text;
        if (t.ok) {
            EXPECT_EQ(v, t.value) << t.text;
        }
    }
}

// A line split in place with readable bytes past it (commas and quotes among them, as in a read buffer)
// gives the fields of the copying split at every length, and leaves those bytes as they were.
TEST(AsciiFormatTest, BytesPastTheLineAreNoPartOfItsFields) {
    std::vector<char> bytes;
    std::vector<QByteArrayView> f, g;
    const QByteArray past = QByteArray(",\"").repeated(16);
    for (const QByteArray& record : {QByteArray("2501, 6, 130, 0,-99600000,-100000000, 33,\"R1\",\"\""),
                                     QByteArray("1100, 1, 0,\"N1\", 2"), QByteArray("0022,\"A\",x")}) {
        for (qsizetype size = 1; size <= record.size(); ++size) {
            const QByteArray line = record.first(size);
            SplitAsciiFields(line, bytes, f);
            QByteArray held = line + past;
            const bool inPlace = SplitInPlace(held.data(), size_t(size), g, size_t(held.size()));
            EXPECT_EQ(held.sliced(size + 1), past.sliced(1)) << line.constData();
            if (!inPlace) {
                // A quote the in-place split does not take (a text cut short): the line as it was.
                EXPECT_EQ(held.first(size), line);
                continue;
            }
            ASSERT_EQ(g.size(), f.size()) << line.constData();
            for (size_t k = 0; k < g.size(); ++k) EXPECT_EQ(g[k], f[k]) << line.constData() << " field " << k;
        }
    }
}

// Lines of many fields, texts (with commas, empty, several among any sixteen bytes) and numbers, split in
// place as the copying split splits them, each field ending at its NUL, the line given back whole; a line
// with a quote the in-place split does not take is left as it was. The writer's lines are all taken.
TEST(AsciiFormatTest, LinesOfManyTextsSplitInPlaceAsTheCopyingSplitDoes) {
    uint32_t seed = 12345;
    auto next = [&](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const QByteArray pieces[] = {
        " 0",     "-99600000", "R1",    "",          "\"\"",
        "\"N1\"", "\"a,b\"",   "\",\"", "\"x,,y,\"", "\"U12 long enough to cross sixteen bytes\""};
    const QByteArray stray[] = {"\"", "a\"b", "\"a\"b", "\"a\"\"b\""};
    std::vector<char> bytes;
    std::vector<QByteArrayView> f, g;
    int taken = 0;
    for (int round = 0; round < 4000; ++round) {
        const bool writers = round % 4 != 0;
        QList<QByteArray> fields;
        for (uint32_t k = 0, n = 1 + next(14); k < n; ++k)
            fields.append(!writers && next(5) == 0 ? stray[next(4)] : pieces[next(10)]);
        const QByteArray line = fields.join(',');
        SplitAsciiFields(line, bytes, f);
        QByteArray held = line + ",\"\r\n,\"\",\"";  // commas and quotes past the line are no part of it
        const bool inPlace = SplitInPlace(held.data(), size_t(line.size()), g, size_t(held.size()));
        if (writers) {
            EXPECT_TRUE(inPlace) << line.constData();
        }
        if (!inPlace) {
            EXPECT_EQ(held.first(line.size()), line);
            continue;
        }
        ++taken;
        ASSERT_EQ(g.size(), f.size()) << line.constData();
        for (size_t k = 0; k < g.size(); ++k) {
            EXPECT_EQ(g[k], f[k]) << line.constData() << " field " << k;
            EXPECT_EQ(g[k].data()[g[k].size()], '\0') << line.constData() << " field " << k;
        }
        Unsplit(held.data(), g);
        EXPECT_EQ(held.first(line.size()), line);
        EXPECT_EQ(held.sliced(line.size() + 1), QByteArray("\"\r\n,\"\",\""));
    }
    EXPECT_GT(taken, 3000);
}

// The writer's form read in one pass: a byte that is no digit refuses the field wherever it stands (the
// digits are read in pairs), and so does any other form, which the whole-number reading still takes.
TEST(AsciiFormatTest, TheWritersNumberFormIsReadWholeOrRefused) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } table[] = {
        {" 7", true, 7},
        {"-12", true, -12},
        {" 600", true, 600},
        {"-99600000", true, -99600000},
        {"-100000000", true, -100000000},
        {" 999999999", true, 999999999},
        {"0", true, 0},
        {"-0", true, 0},
        {" 1000000000", false, 0},  // ten digits
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"  7", false, 0},
        {"- 7", false, 0},
        {"7 ", false, 0},
        {"1a", false, 0},
        {"a1", false, 0},
        {" 12x", false, 0},
        {" 12x4", false, 0},
        {"-1234567/", false, 0},
        {"-12345678:", false, 0},
        {"12345678\xB9", false, 0},
        // A blank and one byte: a digit, or nothing the form takes.
        {" 0", true, 0},
        {" 9", true, 9},
        {" /", false, 0},
        {" :", false, 0},
        {" \xB9", false, 0},
        {" -", false, 0},
    };
    for (const auto& t : table) {
        int32_t v = -1;
        EXPECT_EQ(ParseShortNumber(t.text, v), t.ok) << t.text;
        if (t.ok) {
            EXPECT_EQ(v, t.value) << t.text;
        }
    }
}

TEST(AsciiFormatTest, AnglesOfOlderFilesBecomeThousandthsKeepingFullCircles) {
    const struct {
        int32_t in, out;
    } table[] = {{4550, 46000}, {4450, 44000}, {4525, 45000}, {-9000, 270000}, {0, 0}, {36000, 360000}};
    for (const auto& t : table) {
        int32_t a = t.in;
        EXPECT_TRUE(ConvertAngle(a));
        EXPECT_EQ(a, t.out) << t.in;
    }
}

}  // namespace
}  // namespace oxl::main::testing
