// Further rows for the comma splitter and the reference sort of the list generator.
#include <gtest/gtest.h>

#include <random>

#include "liblist/engine/comma_list.h"
#include "liblist/engine/list_generator.h"

namespace oxl::liblist::test {
namespace {

TEST(CommaListRows, QuotedItemsAndWholeNumbers) {
    struct Case {
        QString text;
        QStringList items;
        std::vector<int32_t> values;
    };
    const std::vector<Case> cases = {
        // The character after a closing quote is skipped, whatever it is.
        {"\"a\",", {"a"}, {0}},
        {"\"a\"x,b", {"a", "", "b"}, {0, 0, 0}},
        {"\"\"", {""}, {0}},
        {",", {"", ""}, {0, 0}},
        {" a , b", {" a ", " b"}, {0, 0}},
        // Values: nearest whole number, halves to the even neighbour.
        {"2.5,3.5,-2.5,0.6,10.4,-0.6", {"2.5", "3.5", "-2.5", "0.6", "10.4", "-0.6"}, {2, 4, -2, 1, 10, -1}},
        {"x1,1x", {"x1", "1x"}, {0, 1}},
    };
    for (const Case& c : cases) {
        const CommaList list = ParseCommaList(c.text);
        ASSERT_EQ(list.count(), c.items.size()) << c.text.toStdString();
        EXPECT_EQ(list.items.mid(1), c.items) << c.text.toStdString();
        EXPECT_EQ(std::vector<int32_t>(list.values.begin() + 1, list.values.end()), c.values)
            << c.text.toStdString();
    }
}

ReferenceRecord record(const char* reference, const char* part) {
    ReferenceRecord r;
    r.Reference = QByteArray(reference).leftJustified(64, ' ');
    r.Part = QByteArray(part).leftJustified(64, ' ');
    r.Library = QByteArray("L").leftJustified(64, ' ');
    r.key = QByteArray(reference).trimmed();
    return r;
}

// The exchange sort as the list generator did it: every record exchanged with each later one that sorts
// before it.
void exchangeSort(std::vector<ReferenceRecord>& v, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i)
        for (size_t j = i + 1; j <= hi; ++j)
            if (v[i].key > v[j].key) std::swap(v[i], v[j]);
}

TEST(ReferenceSortRows, EqualReferencesEndAsTheExchangesLeaveThem) {
    std::vector<ReferenceRecord> v = {record("B", "1"), record("A", "2"), record("B", "3"), record("A", "4")};
    SortReferenceRecords(v, 0, v.size() - 1);
    std::vector<QByteArray> parts;
    for (const ReferenceRecord& r : v) parts.push_back(r.Part.trimmed());
    EXPECT_EQ(parts, (std::vector<QByteArray>{"2", "4", "3", "1"}));

    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const size_t n = 1 + random() % 40;
        std::vector<ReferenceRecord> a;
        for (size_t i = 0; i < n; ++i) {
            const char key[2] = {static_cast<char>('A' + random() % 4), 0};
            a.push_back(record(key, QByteArray::number(int(i)).constData()));
        }
        std::vector<ReferenceRecord> b = a;
        const size_t lo = random() % n, hi = lo + random() % (n - lo);
        SortReferenceRecords(a, lo, hi);
        exchangeSort(b, lo, hi);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(a[i].Part, b[i].Part) << "round " << round << " row " << i;
    }
}

}  // namespace
}  // namespace oxl::liblist::test
