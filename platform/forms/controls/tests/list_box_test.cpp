// The list box: sorted inserts, item data that stays with its entry, selection, the signals of mouse and
// keys, check boxes and the fill of a whole list at once.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "platform/compat/strings.h"
#include "platform/forms/controls/list_box.h"

namespace oxl::forms {
namespace {

QStringList entries(const ListBox& box) {
    QStringList out;
    for (int i = 0; i < box.ListCount(); ++i) out << box.List(i);
    return out;
}

// Each entry's text with its item data, in the list's order.
QStringList entriesWithData(const ListBox& box) {
    QStringList out;
    for (int i = 0; i < box.ListCount(); ++i) out << box.List(i) + u'=' + QString::number(box.ItemData(i));
    return out;
}

// The same texts into two sorted lists: `one` an insert at a time, `all` in one fill.
void sortBothWays(const QStringList& texts, ListBox& one, ListBox& all) {
    one.setSorted(true);
    for (const QString& t : texts) one.AddItem(t);
    all.setSorted(true);
    std::vector<int32_t> positions;
    for (int i = 0; i < texts.size(); ++i) positions.push_back(i);
    all.Fill(texts, positions);
}

TEST(ListBoxTest, SortedInsertsFollowTheListOrder) {
    const struct {
        std::vector<const char*> added;
        QStringList expected;
    } cases[] = {
        {{"R10", "c1", "R2", "C2"}, {"c1", "C2", "R10", "R2"}},
        {{"b", "B", "a", "A"}, {"A", "a", "B", "b"}},  // equal without case: upper case first
        {{"x", "x", "x"}, {"x", "x", "x"}},
        {{"", " z", "z"}, {"", " z", "z"}},
        {{"Ä", "a", "z"}, {"a", "z", "Ä"}},
    };
    for (const auto& c : cases) {
        ListBox box;
        box.setSorted(true);
        std::vector<int> at;
        for (const char* s : c.added) at.push_back(box.AddItem(QString::fromUtf8(s)));
        EXPECT_EQ(entries(box), c.expected) << c.added.front();
        // Each insert reported where the entry went.
        ListBox again;
        again.setSorted(true);
        for (size_t i = 0; i < c.added.size(); ++i) {
            const int where = again.AddItem(QString::fromUtf8(c.added[i]));
            EXPECT_EQ(again.List(where), QString::fromUtf8(c.added[i]));
        }
    }
}

// The fill's sort agrees with the one-by-one order of compareListText, also where case folding is not
// plain ASCII, names share long beginnings, or a text holds characters outside the basic plane.
TEST(ListBoxTest, FillSortsAsSingleInsertsDo) {
    const std::vector<QStringList> cases{
        {"R10", "r1", "R1", "R100", "R1", "R1000", "R10000", "R10001", "R1000A", "r1000a", "R2", "", " "},
        {QString::fromUtf8("\u212A1"), "k1", "K1", "k2",
         QString::fromUtf8("\u212A0")},  // Kelvin sign folds to k
        {QString::fromUtf8("\u03A3A"), QString::fromUtf8("\u03C3A"), QString::fromUtf8("\u03C2A"),
         QString::fromUtf8("\u00DFx"), QString::fromUtf8("ssx"), QString::fromUtf8("\u00C4"), "a", "Z"},
        {"ABCDEFGHIJ", "abcdefghij", "ABCDEFGHI", "abcdefgh", "ABCDEFGH", "ABCDEFGHIJK", "abcdefghIJ"},
        {QString::fromUtf8("x\U0001F600"), "x", QString::fromUtf8("x\uFFFD"), "X"},  // a surrogate pair
    };
    for (const QStringList& texts : cases) {
        ListBox one, all;
        sortBothWays(texts, one, all);
        EXPECT_EQ(all.Texts(), one.Texts()) << texts.join(u',').toStdString();
        // Equal texts keep the order they were given in.
        for (int i = 1; i < all.ListCount(); ++i) {
            if (all.List(i) == all.List(i - 1)) {
                EXPECT_LT(all.ItemData(i - 1), all.ItemData(i));
            }
        }
    }
}

// A long fill (sorted by the keys' bytes rather than pair by pair) agrees with the one-by-one order too:
// names alike in their first eight units, letter case, accents, duplicates and empty texts.
TEST(ListBoxTest, LongFillSortsAsSingleInsertsDo) {
    QStringList texts;
    const QStringList stems{"R",
                            "r",
                            "NET_CLOCK_",
                            "net_clock_",
                            QString::fromUtf8("\u00C4"),
                            QString::fromUtf8("\u00E4"),
                            QString::fromUtf8("\u212A"),
                            "k",
                            ""};
    for (int i = 0; i < 700; ++i) {
        const QString& stem = stems[i % stems.size()];
        texts << stem + QString::number((i * 7919) % 523);  // repeats: equal texts in the given order
    }
    texts << ""
          << ""
          << " ";
    ListBox one, all;
    sortBothWays(texts, one, all);
    ASSERT_EQ(all.Texts(), one.Texts());
    for (int i = 1; i < all.ListCount(); ++i) {
        EXPECT_LE(compat::compareListText(all.List(i - 1), all.List(i)), 0) << i;
        if (all.List(i) == all.List(i - 1)) {
            EXPECT_LT(all.ItemData(i - 1), all.ItemData(i));
        }
        EXPECT_EQ(all.List(i), texts[all.ItemData(i)]);
    }
}

TEST(ListBoxTest, ItemDataStaysWithItsEntry) {
    ListBox box;
    box.setSorted(true);
    const std::vector<std::pair<const char*, int>> added{
        {"R3", 3}, {"R1", 1}, {"C9", 9}, {"R2", 2}, {"C1", 11}};
    for (const auto& [text, id] : added) box.setItemData(box.AddItem(text), id);
    EXPECT_EQ(entriesWithData(box), (QStringList{"C1=11", "C9=9", "R1=1", "R2=2", "R3=3"}));

    box.RemoveItem(2);  // R1
    box.setItemData(box.AddItem("A0"), 100);
    EXPECT_EQ(entriesWithData(box), (QStringList{"A0=100", "C1=11", "C9=9", "R2=2", "R3=3"}));
    box.RemoveItem(0);
    box.RemoveItem(box.ListCount() - 1);
    box.RemoveItem(7);  // out of range: nothing
    EXPECT_EQ(entriesWithData(box), (QStringList{"C1=11", "C9=9", "R2=2"}));
    EXPECT_EQ(box.ItemData(5), 0);
    EXPECT_EQ(box.List(-1), QString());

    // An unsorted list takes the place asked for; sorting it afterwards carries the data along.
    ListBox plain;
    plain.setItemData(plain.AddItem("z"), 26);
    plain.setItemData(plain.AddItem("b"), 2);
    plain.setItemData(plain.AddItem("a", 0), 1);
    plain.setItemData(plain.AddItem("y", 99), 25);  // past the end: appended
    EXPECT_EQ(entriesWithData(plain), (QStringList{"a=1", "z=26", "b=2", "y=25"}));
    plain.setSorted(true);
    EXPECT_EQ(entriesWithData(plain), (QStringList{"a=1", "b=2", "y=25", "z=26"}));
}

TEST(ListBoxTest, SelectionInSingleAndMultiSelect) {
    ListBox box;
    box.Fill({"a", "b", "c", "d"});
    EXPECT_FALSE(box.MultiSelect());
    EXPECT_EQ(box.ListIndex(), -1);
    box.setListIndex(1);
    box.setListIndex(2);
    EXPECT_EQ(box.ListIndex(), 2);
    EXPECT_FALSE(box.Selected(1));
    EXPECT_TRUE(box.Selected(2));
    EXPECT_EQ(box.SelCount(), 1);
    box.setListIndex(-1);
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(box.SelCount(), 0);

    box.setMultiSelect(true);
    EXPECT_TRUE(box.MultiSelect());
    box.setSelected(0, true);
    box.setSelected(3, true);
    box.setSelected(3, true);
    box.setListIndex(1);  // joins the selection
    EXPECT_EQ(box.SelectedRows(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(box.SelCount(), 3);
    box.setSelected(0, false);
    EXPECT_EQ(box.SelectedRows(), (std::vector<int>{1, 3}));

    // Removing an entry moves the selection of the entries behind it along.
    box.RemoveItem(2);
    EXPECT_EQ(box.SelectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(box.List(2), "d");
    box.Clear();
    EXPECT_EQ(box.ListCount(), 0);
    EXPECT_EQ(box.SelCount(), 0);
    EXPECT_EQ(box.ListIndex(), -1);
}

TEST(ListBoxTest, MouseAndKeysSignal) {
    ListBox box;
    box.Fill({"one", "two", "three", "four"}, {1, 2, 3, 4});
    box.resize(200, 200);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QSignalSpy current(&box, &ListBox::currentRowChanged), selection(&box, &ListBox::itemSelectionChanged),
        clicked(&box, &ListBox::itemClicked), doubled(&box, &ListBox::itemDoubleClicked);
    const auto centre = [&](int row) { return box.visualRect(box.model()->index(row, 0)).center(); };

    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, centre(2));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), 2);
    EXPECT_EQ(selection.size(), 1);
    EXPECT_EQ(box.ListIndex(), 2);
    EXPECT_EQ(box.ItemData(box.ListIndex()), 3);

    QTest::keyClick(&box, Qt::Key_Down);
    ASSERT_EQ(current.size(), 2);
    EXPECT_EQ(current.at(1).at(0).toInt(), 3);
    EXPECT_TRUE(box.Selected(3));
    EXPECT_FALSE(box.Selected(2));
    QTest::keyClick(&box, Qt::Key_Home);
    EXPECT_EQ(box.ListIndex(), 0);
    EXPECT_EQ(clicked.size(), 1);  // keys are no clicks
    EXPECT_TRUE(doubled.isEmpty());

    // A double-click is a press and release followed by the double-click press.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, centre(1));
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, centre(1));
    ASSERT_EQ(doubled.size(), 1);
    EXPECT_EQ(doubled.at(0).at(0).toInt(), 1);

    // Setting the entry from code is heard too; clearing the list leaves none current.
    box.setListIndex(3);
    EXPECT_EQ(current.last().at(0).toInt(), 3);
    box.Clear();
    EXPECT_EQ(current.last().at(0).toInt(), -1);
}

TEST(ListBoxTest, FillReplacesTheListInOneReset) {
    ListBox box;
    box.setSorted(true);
    box.AddItem("old");
    box.setListIndex(0);
    QSignalSpy resets(box.model(), &QAbstractItemModel::modelReset),
        inserts(box.model(), &QAbstractItemModel::rowsInserted), current(&box, &ListBox::currentRowChanged);
    box.Fill({"R2", "c1", "R10", "C1", "r2"}, {2, 1, 10, 11});  // the last one without data
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(entriesWithData(box), (QStringList{"C1=11", "c1=1", "R10=10", "R2=2", "r2=0"}));
    ASSERT_EQ(current.size(), 1);  // the old current entry went
    EXPECT_EQ(current.at(0).at(0).toInt(), -1);
    EXPECT_EQ(box.ListIndex(), -1);
    // A sorted list goes on taking single inserts in its order.
    EXPECT_EQ(box.AddItem("c2"), 2);

    ListBox plain;  // unsorted: the order given
    plain.Fill({"z", "a", "m"}, {26, 1, 13});
    EXPECT_EQ(entriesWithData(plain), (QStringList{"z=26", "a=1", "m=13"}));
    plain.Fill({});
    EXPECT_EQ(plain.ListCount(), 0);
}

// Texts changed, inserted and removed one by one leave room behind in the list's buffer; once it is packed
// every entry still reads its own text, through each way of asking.
TEST(ListBoxTest, EditedTextsSurviveThePackedBuffer) {
    ListBox box;
    QStringList texts;
    for (int i = 0; i < 50; ++i) texts << QStringLiteral("entry %1").arg(i);
    box.Fill(texts);
    EXPECT_EQ(box.Texts(), texts);
    QStringList expected = texts;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < box.ListCount(); i += 3) {
            const QString t = QStringLiteral("round %1 entry %2 ").arg(round).arg(i).repeated(3);
            box.setList(i, t);
            expected[i] = t;
        }
        box.RemoveItem(round);
        expected.removeAt(round);
        box.AddItem(QStringLiteral("added %1").arg(round), 1);
        expected.insert(1, QStringLiteral("added %1").arg(round));
        ASSERT_EQ(box.Texts(), expected) << round;  // the text list is built again after each change
    }
    for (int i = 0; i < box.ListCount(); ++i) {
        EXPECT_EQ(box.TextAt(i), expected[i]);
        EXPECT_EQ(box.model()->index(i, 0).data().toString(), expected[i]);
    }
    EXPECT_TRUE(box.TextAt(-1).isEmpty());
    EXPECT_TRUE(box.TextAt(box.ListCount()).isEmpty());
    EXPECT_TRUE(box.List(box.ListCount()).isNull());
}

TEST(ListBoxTest, CheckBoxesKeepTheirMarks) {
    ListBox box;
    box.Fill({"a", "b", "c"});
    box.setItemChecked(0, true);  // no check boxes yet: ignored
    EXPECT_FALSE(box.ItemChecked(0));
    box.setCheckBoxes(true);
    box.setItemChecked(1, true);
    EXPECT_EQ(box.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(box.model()->flags(box.model()->index(1, 0)) & Qt::ItemIsUserCheckable);
    // The view's check box toggles through the model.
    box.model()->setData(box.model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(box.ItemChecked(2));
    box.setList(2, "z");
    box.AddItem("new", 0);
    EXPECT_FALSE(box.ItemChecked(0));
    EXPECT_TRUE(box.ItemChecked(2));
    EXPECT_TRUE(box.ItemChecked(3));
    EXPECT_EQ(box.List(3), "z");
    box.RemoveItem(1);
    EXPECT_EQ(entries(box), (QStringList{"new", "b", "z"}));
    EXPECT_TRUE(box.ItemChecked(1) && box.ItemChecked(2));
}

}  // namespace
}  // namespace oxl::forms
