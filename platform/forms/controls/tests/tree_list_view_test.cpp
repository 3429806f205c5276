// The model-based tree and report list: keys after removes, sort order, expansion, selection and its
// signals, label editing, batch fills, and what the view sees of the rows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "platform/forms/controls/common_controls.h"
#include "platform/testkit/testkit.h"

namespace oxl::forms {
namespace {

// Walks one level from its first node along Next, which gives null after the last sibling. A null
// first, as Child returns for a leaf, yields an empty list.
QStringList childKeys(TreeView::Node* first) {
    QStringList keys;
    for (TreeView::Node* n = first; n; n = n->Next()) keys << n->Key();
    return keys;
}

// ItemAt counts rows from 1, so the loop includes ItemCount itself; columns count from 0, and
// column 0 is the row's own text.
QStringList listTexts(const ListView& list, int column = 0) {
    QStringList out;
    for (int i = 1; i <= list.ItemCount(); ++i) out << list.ItemAt(i)->SubItems(column);
    return out;
}

// --- TreeView -----------------------------------------------------------------------------------------

TEST(TreeViewModelTest, KeysStayRightAfterRemovesAndReusedSlots) {
    TreeView tree;
    // An empty relative key means no relative node, so the new node becomes a root.
    tree.Add("", TreeView::Last, "A", "Alpha");
    tree.Add("A", TreeView::Child, "A1", "one");
    tree.Add("A", TreeView::Child, "A2", "two");
    tree.Add("A2", TreeView::Child, "A21", "deep");
    tree.Add("", TreeView::Last, "B", "Beta");
    // A node without a key is counted and shown, but no key lookup can find it.
    tree.Add("B", TreeView::Child, "", "keyless");
    tree.Remove("A2");  // takes its child along
    EXPECT_EQ(tree.Nodes("A2"), nullptr);
    EXPECT_EQ(tree.Nodes("A21"), nullptr);
    // Six nodes were added and two went with A2, which leaves A, A1, B and the keyless one.
    EXPECT_EQ(tree.NodeCount(), 4);
    // New nodes reuse the removed records: the keys found are still each node's own.
    tree.Add("A", TreeView::Previous, "Z", "zero");  // a new first root
    // Freed slots are reused last in, first out. A21 was freed before A2, so Z took A2's slot and
    // A3 now takes A21's.
    tree.Add("A", TreeView::Child, "A3", "three");
    EXPECT_EQ(tree.Nodes("Z")->Text(), "zero");
    // Z was placed before A, which pushes A from row 0 to row 1 among the roots.
    EXPECT_EQ(tree.Nodes("Z")->Next()->Key(), "A");
    EXPECT_EQ(tree.Nodes("A3")->Parent()->Key(), "A");
    EXPECT_EQ(childKeys(tree.Nodes("A")->Child()), (QStringList{"A1", "A3"}));
    EXPECT_EQ(childKeys(tree.Nodes("B")->Child()), QStringList{""});
    EXPECT_EQ(tree.Nodes("A1")->Next()->Key(), "A3");
    // NodeAt follows the order of adding and not the slot or the place on screen: A3 was added
    // last, so it is number 6 although it sits in a reused slot.
    EXPECT_EQ(tree.NodeAt(tree.NodeCount())->Key(), "A3");  // the order of adding
    // The view's model agrees with the nodes.
    QAbstractItemModel* m = tree.model();
    // The roots are Z, A and B, in that order, so A is found at row 1 below.
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "zero");
    const QModelIndex a = m->index(1, 0);
    EXPECT_EQ(m->data(a).toString(), "Alpha");
    ASSERT_EQ(m->rowCount(a), 2);
    EXPECT_EQ(m->data(m->index(1, 0, a)).toString(), "three");
    // Two indexes are equal only if row, column, id and model all match, so this also proves that
    // A's stored row was moved on when Z was inserted before it.
    EXPECT_EQ(m->parent(m->index(1, 0, a)), a);
    EXPECT_EQ(tree.nodeOf(tree.Nodes("A3")->index()), tree.Nodes("A3"));
    tree.Remove("nothing");  // unknown keys are ignored
    // The four nodes left after the remove plus Z and A3; the unknown key changed nothing.
    EXPECT_EQ(tree.NodeCount(), 6);
}

// Covers both ways into sorted order: sorting a tree that is already filled, and adding to one
// that is sorted.
TEST(TreeViewModelTest, SortedTreeKeepsEveryLevelInTextOrder) {
    TreeView tree;
    tree.Add("", TreeView::Last, "R", "root");
    for (const char* t : {"delta", "Bravo", "alpha", "charlie"}) tree.Add("R", TreeView::Child, t, t);
    // Keys and texts run in opposite orders here, so a sort by key by mistake could not pass for a
    // sort by text.
    tree.Add("delta", TreeView::Child, "d2", "z");
    tree.Add("delta", TreeView::Child, "d1", "y");
    // Alpha is selected at row 2 and sorts to row 1, so the selection can only stay right if the
    // view's persistent indexes are moved along with the nodes.
    tree.Nodes("alpha")->setSelected(true);
    tree.setSorted(true);
    // Plain text order: capitals before small letters.
    EXPECT_EQ(childKeys(tree.Nodes("R")->Child()), (QStringList{"Bravo", "alpha", "charlie", "delta"}));
    // The sort reaches deeper levels too: "y" of d1 comes before "z" of d2.
    EXPECT_EQ(childKeys(tree.Nodes("delta")->Child()), (QStringList{"d1", "d2"}));
    EXPECT_EQ(tree.SelectedItem()->Key(), "alpha");  // the selection follows its node
    // Added while sorted: straight into place.
    tree.Add("R", TreeView::Child, "b", "beta");
    // The new text "beta" goes behind "alpha" and before "charlie", although Child would otherwise
    // append it.
    EXPECT_EQ(childKeys(tree.Nodes("R")->Child()), (QStringList{"Bravo", "alpha", "b", "charlie", "delta"}));
    EXPECT_EQ(tree.model()->data(tree.model()->index(2, 0, tree.Nodes("R")->index())).toString(), "beta");
}

// Inside a batch new nodes are simply appended, and the sort runs once when the batch ends. That
// sort must be stable, or equal texts would change places.
TEST(TreeViewModelTest, SortingInABatchKeepsEqualTextsInTheirAddingOrder) {
    TreeView tree;
    {
        TreeView::BatchFill batch(tree);
        // Within a batch this only sets the flag; the end of the batch does the sorting.
        tree.setSorted(true);
        TreeView::Node& root = tree.AddChild(nullptr, "R", "root");
        // Equal texts, on a level already in order and on one that is not.
        TreeView::Node& mixed = tree.AddChild(&root, "m", "mixed");
        // The level under the root reads "mixed", "same", "same", "same", which is already in
        // order and takes the path that skips the sort.
        for (const char* k : {"s1", "s2", "s3"}) tree.AddChild(&root, k, "same");
        for (auto [k, t] : {std::pair{"x1", "b"}, {"x2", "a"}, {"x3", "b"}, {"x4", "a"}})
            tree.AddChild(&mixed, k, t);
    }
    EXPECT_EQ(childKeys(tree.Nodes("R")->Child()), (QStringList{"m", "s1", "s2", "s3"}));
    // The texts b, a, b, a become a, a, b, b: x2 stays before x4 and x1 before x3.
    EXPECT_EQ(childKeys(tree.Nodes("m")->Child()), (QStringList{"x2", "x4", "x1", "x3"}));
    // Rows must be renumbered after the sort; x4 was added at row 3 and now stands at row 1.
    EXPECT_EQ(tree.Nodes("x4")->index().row(), 1);
}

// Checks that changes made in code, by mouse and by keyboard all arrive as the same events, and in
// the order they happened.
TEST(TreeViewModelTest, ExpandCollapseAndClicksRaiseTheirEvents) {
    TreeView tree;
    tree.resize(300, 300);
    tree.Add("", TreeView::Last, "P", "Parent");
    tree.Add("P", TreeView::Child, "C1", "Child 1");
    tree.Add("P", TreeView::Child, "C2", "Child 2");
    tree.show();
    // Item rectangles and key handling depend on a laid out window, so the test waits until it is
    // really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QStringList events;
    QObject::connect(&tree, &TreeView::Expand, [&](TreeView::Node* n) { events << "expand " + n->Key(); });
    QObject::connect(&tree, &TreeView::Collapse,
                     [&](TreeView::Node* n) { events << "collapse " + n->Key(); });
    QObject::connect(&tree, &TreeView::NodeClick, [&](TreeView::Node* n) { events << "click " + n->Key(); });
    // Opening a node in code raises Expand as well, because the event hangs on the view's own
    // signal.
    tree.Nodes("P")->setExpanded(true);
    EXPECT_TRUE(tree.Nodes("P")->Expanded());
    EXPECT_TRUE(tree.isExpanded(tree.Nodes("P")->index()));
    // C2 has a valid rectangle only because its parent was opened first.
    const QRect r = tree.visualRect(tree.Nodes("C2")->index());
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(tree.SelectedItem()->Key(), "C2");
    EXPECT_TRUE(tree.Nodes("C2")->Selected());
    // The keyboard moves the selection and reports it as a click; staying put reports nothing.
    QTest::keyClick(&tree, Qt::Key_Up);
    // The first Up goes from C2 to C1, this one from C1 to P.
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(tree.SelectedItem()->Key(), "P");
    // P is already the first row, so Home leaves the current index alone and no second "click P"
    // may appear.
    QTest::keyClick(&tree, Qt::Key_Home);
    tree.Nodes("P")->setExpanded(false);
    EXPECT_FALSE(tree.Nodes("P")->Expanded());
    // One list for all handlers checks the order across the different signals as well as their
    // number.
    EXPECT_EQ(events, (QStringList{"expand P", "click C2", "click C1", "click P", "collapse P"}));
    // EnsureVisible opens the way down.
    tree.Nodes("C1")->EnsureVisible();
    // P was closed just above, so the child can only come into view by opening it again.
    EXPECT_TRUE(tree.Nodes("P")->Expanded());
    EXPECT_EQ(tree.nodeAt(tree.visualRect(tree.Nodes("C1")->index()).center()), tree.Nodes("C1"));
}

// Drives the real editor of the view, so the whole path from StartLabelEdit through the delegate
// to the model's setData is covered.
TEST(TreeViewModelTest, LabelEditAppliesOrCancelsTheNewText) {
    TreeView tree;
    tree.resize(300, 300);
    tree.Add("", TreeView::Last, "N", "Old name");
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // The handler copies this value into the signal's cancel argument, so the test switches
    // between accepting and refusing without a second connection.
    int cancel = 0;
    QStringList offered;
    QObject::connect(&tree, &TreeView::AfterLabelEdit, [&](int& c, QString& text) {
        offered << text;
        c = cancel;
    });
    auto type = [&](const QString& text) {
        // StartLabelEdit works on the current node, so the node has to be selected first.
        tree.Nodes("N")->setSelected(true);
        tree.StartLabelEdit();
        auto* edit = tree.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr) << "no label editor open";
        edit->setText(text);
        // These are the two signals a delegate sends when the user confirms: the first writes the
        // text to the model, the second closes the editor.
        emit tree.itemDelegate()->commitData(edit);
        emit tree.itemDelegate()->closeEditor(edit, QAbstractItemDelegate::SubmitModelCache);
        // The closed editor is only marked for deletion. Without this flush the next findChild
        // could return the old editor instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    type("New name");
    EXPECT_EQ(tree.Nodes("N")->Text(), "New name");
    cancel = 1;
    type("Refused");
    EXPECT_EQ(tree.Nodes("N")->Text(), "New name");
    // The handler is asked in both cases; the refused text was offered, but never reached the
    // node.
    EXPECT_EQ(offered, (QStringList{"New name", "Refused"}));
    // Outside an edit the label cannot be changed through the view.
    EXPECT_FALSE(tree.model()->setData(tree.Nodes("N")->index(), "sneaked in"));
    EXPECT_FALSE(tree.model()->flags(tree.Nodes("N")->index()) & Qt::ItemIsEditable);
}

// A batch is one model reset for the view, however many nodes are added. This test also covers
// what can't be sent to the view until the reset ends, such as expansion.
TEST(TreeViewModelTest, BatchFillResetsTheViewOnceAndKeepsEverything) {
    TreeView tree;
    ImageList images;
    QImage pic(16, 16, QImage::Format_RGB32);
    pic.fill(Qt::red);
    images.Add(pic, "RED");
    tree.setImageList(&images);
    // Added before the spies exist, so its row insert isn't counted.
    tree.Add("", TreeView::Last, "old", "gone after the clear");
    QSignalSpy resets(tree.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(tree.model(), &QAbstractItemModel::rowsInserted);
    {
        TreeView::BatchFill fill(tree);
        // Clear resets the model itself when used alone. In a batch it must not, or the count of
        // resets below would be 2.
        tree.Clear();
        TreeView::Node& root = tree.AddChild(nullptr, "R", "root", images.indexOf("RED"));
        root.setForeColor(0x0000FF);
        // The view has no usable rows during the batch, so the wish is kept in the node.
        root.setExpanded(true);
        TreeView::Node* last = &root;
        for (int i = 0; i < 1000; ++i) {
            // The reference to root is used on every pass, which is valid because adding nodes
            // never moves existing ones in memory.
            TreeView::Node& n = tree.AddChild(&root, QString("K%1").arg(i), QString("row %1").arg(i));
            n.Tag = QString::number(i);
            last = &n;
        }
        // Lookup by key works in the middle of a batch, so nodes can be hung under ones added
        // moments ago.
        tree.Add("K10", TreeView::Child, "deep", "below ten").setBold(true);
        EXPECT_EQ(last->Key(), "K999");
        // No selection is reported while the model is in a reset, since the indexes mean nothing
        // then.
        EXPECT_EQ(tree.SelectedItem(), nullptr);
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    // The root, its 1000 rows and the one below K10; the old node went with the clear.
    EXPECT_EQ(tree.NodeCount(), 1002);
    EXPECT_EQ(tree.Nodes("old"), nullptr);
    EXPECT_EQ(tree.Nodes("K500")->Tag, "500");
    EXPECT_EQ(tree.Nodes("deep")->Parent()->Key(), "K10");
    EXPECT_TRUE(tree.isExpanded(tree.Nodes("R")->index()));  // set during the batch, applied after
    QAbstractItemModel* m = tree.model();
    const QModelIndex root = m->index(0, 0);
    EXPECT_EQ(m->rowCount(root), 1000);
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(m->data(root, Qt::ForegroundRole).value<QColor>().rgb() & 0xFFFFFFu, 0x0000FFu);
    EXPECT_FALSE(m->data(root, Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(m->data(tree.Nodes("deep")->index(), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(tree.Nodes("K999")->index().row(), 999);
}

// --- ListView -----------------------------------------------------------------------------------------

TEST(ListViewModelTest, KeysRowsAndIndexesAfterRemoves) {
    ListView list;
    list.addColumn("Name", 1200);
    list.addColumn("Value", 1200);
    for (int i = 1; i <= 6; ++i) list.Add(QString("K%1").arg(i), QString("R%1").arg(i)).setSubItems(1, "v");
    list.Add("", "keyless");
    list.Remove("K2");
    list.Remove("K5");
    EXPECT_EQ(list.ItemCount(), 5);
    EXPECT_EQ(list.ListItems("K2"), nullptr);
    // K1, K3 and K4 are left ahead of K6, so it has moved from 6 to 4.
    EXPECT_EQ(list.ListItems("K6")->Index(), 4);
    list.Add("K7", "R7");  // in a removed row's record
    EXPECT_EQ(list.ListItems("K7")->Index(), 6);
    // The removed row had "v" in this column; a reused record must start out empty.
    EXPECT_EQ(list.ListItems("K7")->SubItems(1), "");
    EXPECT_EQ(list.ListItems("K6")->Text(), "R6");
    EXPECT_EQ(listTexts(list), (QStringList{"R1", "R3", "R4", "R6", "keyless", "R7"}));
    QAbstractItemModel* m = list.model();
    EXPECT_EQ(m->rowCount(), 6);
    EXPECT_EQ(m->columnCount(), 2);
    // Row 3 in the model is the fourth row, K6, whose second column still holds its own text.
    EXPECT_EQ(m->data(m->index(3, 1)).toString(), "v");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Value");
    EXPECT_EQ(list.columnCaption(0), "Name");
    // An index in any column leads to the row's item: this one points at column 1.
    EXPECT_EQ(list.itemOf(m->index(5, 1)), list.ListItems("K7"));
}

// Names compare without regard to case at first, so "A2" falls between "a10" and "b" and not ahead
// of them. The comparison is by character, which puts "a10" before "A2".
TEST(ListViewModelTest, SortOrderByColumnAndDirectionIsStable) {
    struct Case {
        int key;
        bool ascending;
        QStringList names;
    };
    const Case cases[] = {
        {0, true, {"a1", "a10", "A2", "b"}},
        {0, false, {"b", "A2", "a10", "a1"}},
        // Equal sub-items keep the order they were added in, either way.
        {1, true, {"A2", "a10", "b", "a1"}},
        {1, false, {"a1", "A2", "a10", "b"}},
    };
    for (const Case& c : cases) {
        ListView list;
        list.addColumn("Name", 1200);
        list.addColumn("Group", 1200);
        // Three rows share "x" in the order A2, a10, b. Turning the ascending result round would
        // give b, a10, A2, so the descending case shows that ties are not reversed.
        list.Add("", "A2").setSubItems(1, "x");
        list.Add("", "a10").setSubItems(1, "x");
        list.Add("", "b").setSubItems(1, "x");
        list.Add("", "a1").setSubItems(1, "y");
        // Key and direction are set before the sort is switched on, so setSorted orders the rows
        // by them.
        list.SortKey = c.key;
        list.SortAscending = c.ascending;
        list.setSorted(true);
        EXPECT_EQ(listTexts(list), c.names) << c.key << c.ascending;
    }
    // Rows added to a sorted list go straight into place, after equal ones; the current row stays itself.
    ListView list;
    list.addColumn("Name", 1200);
    // The rows start as d, b, c and sort to b, c, d; c is then made current at place 2 and has to
    // survive two inserts above it.
    for (const char* n : {"d", "b", "c"}) list.Add(n, n);
    list.setSorted(true);
    list.setCurrentItem(list.ListItems("c"));
    list.Add("a", "a");
    list.Add("c2", "C");
    EXPECT_EQ(listTexts(list), (QStringList{"a", "b", "C", "c", "d"}));  // equal but for case: capitals first
    EXPECT_EQ(list.SelectedItem()->Key(), "c");
    // Two rows were put in ahead of d, which moves it from 3 to 5.
    EXPECT_EQ(list.ListItems("d")->Index(), 5);
}

// Follows selection through clicks, code, batches and removes, always comparing what the items say
// with the list's own count.
TEST(ListViewModelTest, SelectionAndClicksReachTheHandlers) {
    ListView list;
    list.resize(400, 300);
    list.addColumn("Name", 1500);
    for (const char* n : {"R1", "R2", "R3"}) list.Add(n, n);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QStringList clicked;
    QObject::connect(&list, &ListView::ItemClick, [&](ListView::Item* i) { clicked << i->Key(); });
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.ListItems("R2")->index()).center());
    // A single click must reach the handler once, and not once per signal of the view.
    EXPECT_EQ(clicked, QStringList{"R2"});
    EXPECT_EQ(list.SelectedItem()->Key(), "R2");
    EXPECT_TRUE(list.ListItems("R2")->Selected());
    EXPECT_EQ(list.selectedCount(), 1);
    EXPECT_EQ(list.itemAt(list.visualRect(list.ListItems("R3")->index()).center()), list.ListItems("R3"));
    // Switching to multiple selection keeps R2 selected, so with R1 and R3 added the count below
    // is 3.
    list.setMultiSelect(true);
    list.ListItems("R1")->setSelected(true);
    list.ListItems("R3")->setSelected(true);
    EXPECT_EQ(list.selectedCount(), 3);
    list.ListItems("R2")->setSelected(false);
    EXPECT_EQ(list.selectedCount(), 2);
    EXPECT_FALSE(list.ListItems("R2")->Selected());
    EXPECT_TRUE(list.ListItems("R3")->Selected());
    list.clearSelection();
    EXPECT_FALSE(list.ListItems("R3")->Selected());
    list.ListItems("R3")->setSelected(true);
    {
        ListView::BatchFill more(list);  // a batch resets the view: nothing stays selected
        list.Add("R4", "R4");
    }
    EXPECT_FALSE(list.ListItems("R3")->Selected());
    EXPECT_EQ(list.selectedCount(), 0);
    list.ListItems("R1")->setSelected(true);
    list.ListItems("R3")->setSelected(true);
    // Removing the current row leaves no stale current row behind.
    list.setCurrentItem(list.ListItems("R3"));
    list.Remove("R3");
    // Either no current row or another live one is accepted after the remove. If there is one,
    // looking up its key must return the very same item, which a leftover of R3 would fail.
    if (ListView::Item* current = list.SelectedItem()) {
        EXPECT_EQ(list.ListItems(current->Key()), current);
    }
    // R1, R2 and the R4 from the batch remain.
    EXPECT_EQ(list.ItemCount(), 3);
    list.Clear();
    EXPECT_EQ(list.SelectedItem(), nullptr);
    EXPECT_EQ(list.selectedCount(), 0);
}

// Sorting is on before the fill starts, so the rows have to be ordered when the batch ends, with
// one reset and no single inserts.
TEST(ListViewModelTest, BatchFillSortsOnceAndShowsColoursAndBold) {
    ListView list;
    list.addColumn("Name", 1200);
    list.addColumn("State", 1200);
    list.setSorted(true);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(list.model(), &QAbstractItemModel::rowsInserted);
    {
        ListView::BatchFill fill(list);
        // Counting down adds the rows in exactly the reverse of the wanted order.
        for (int i = 500; i >= 1; --i) {
            // Numbers are padded to three digits, so that text order equals number order: "N007"
            // comes before "N010", while "N7" would come after "N10".
            ListView::Item& it = list.Add(QString("K%1").arg(i), QString("N%1").arg(i, 3, 10, QChar('0')));
            it.setSubItems(1, i % 2 ? "Unconnected" : "Connected");
            if (i % 2) it.setSubItemForeColor(1, 0xFF0000);
        }
        // Keys work during the batch, before the rows have their final places.
        list.ListItems("K7")->setBold(true);
        list.ListItems("K8")->setForeColor(0x808080);
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    ASSERT_EQ(list.ItemCount(), 500);
    EXPECT_EQ(list.ItemAt(1)->Text(), "N001");
    EXPECT_EQ(list.ItemAt(500)->Text(), "N500");
    EXPECT_EQ(list.ListItems("K250")->Index(), 250);
    EXPECT_EQ(list.ItemAt(7)->ForeColor(1), 0xFF0000u);
    // The colour was given to column 1 only, so column 0 of the same row still reports 0.
    EXPECT_EQ(list.ItemAt(7)->ForeColor(0), 0u);
    EXPECT_EQ(list.ItemAt(8)->ForeColor(0), 0x808080u);
    QAbstractItemModel* m = list.model();
    // Row 6 in the model is K7. Bold was set on the row and must show in its second column too.
    EXPECT_TRUE(m->data(m->index(6, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m->data(m->index(6, 1), Qt::ForegroundRole).value<QColor>().rgb() & 0xFFFFFFu, 0xFF0000u);
    EXPECT_FALSE(m->data(m->index(5, 1), Qt::ForegroundRole).isValid());  // no colour: the view's own
}

TEST(ListViewModelTest, ARowColourCoversItsColumnsUntilOneOfThemGetsItsOwn) {
    ListView list;
    for (const char* caption : {"Name", "Library", "Package"}) list.addColumn(caption, 1200);
    ListView::Item& row = list.Add("K1", "N1");
    // Set first so that the row colour below has something to override.
    row.setSubItemForeColor(2, 0x00FF00);
    row.setForeColor(0x0000FF);  // replaces the colour of column 2 too
    list.addColumn("Later", 1200);
    QAbstractItemModel* m = list.model();
    // Returns the colour the model hands to the view. The result for "no colour" has its top byte
    // set, which no masked colour can have, so it can't be confused with black.
    auto shown = [&](int column) {
        const QVariant v = m->data(m->index(0, column), Qt::ForegroundRole);
        return v.isValid() ? v.value<QColor>().rgb() & 0xFFFFFFu : 0xFFFFFFFFu;
    };
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(row.ForeColor(c), 0x0000FFu) << c;
        EXPECT_EQ(shown(c), 0x0000FFu) << c;
    }
    // A column added after the row colour keeps the view's own.
    EXPECT_EQ(row.ForeColor(3), 0u);
    EXPECT_EQ(shown(3), 0xFFFFFFFFu);
    // From here column 1 differs, and columns 0 and 2 must keep the row's colour.
    row.setSubItemForeColor(1, 0xFF0000);
    EXPECT_EQ(row.ForeColor(0), 0x0000FFu);
    EXPECT_EQ(row.ForeColor(1), 0xFF0000u);
    EXPECT_EQ(row.ForeColor(2), 0x0000FFu);
    EXPECT_EQ(shown(1), 0xFF0000u);
    EXPECT_EQ(shown(2), 0x0000FFu);
    EXPECT_EQ(shown(3), 0xFFFFFFFFu);
}

// An append fill holds new rows back and hands them to the view in one insert at the end. Unlike a
// batch it does no reset, so selection and current row survive.
TEST(ListViewModelTest, AppendFillInsertsOnceAndKeepsSelectionAndCurrentRow) {
    struct Case {
        bool sorted;
        QStringList texts;
    };
    const Case cases[] = {
        {false, {"c", "e", "d", "b", "f", "a"}},
        // Sorted once at the end: new rows after equal old ones, among themselves in the order added.
        {true, {"a", "b", "c", "d", "e", "f"}},
    };
    for (const Case& c : cases) {
        ListView list;
        list.setMultiSelect(true);
        list.addColumn("Name", 1200);
        for (const char* n : {"c", "a", "e"}) list.Add(n, n);
        if (c.sorted) list.setSorted(true);
        // The current row counts as selected too, which with "c" makes the two selected rows
        // expected at the end.
        list.setCurrentItem(list.ListItems("e"));
        list.ListItems("c")->setSelected(true);
        // The spies are made after the first rows are in, so they count only what the fill causes.
        QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(list.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
        {
            ListView::AppendFill fill(list);
            // Colouring a row that is held back must not report a data change, which the zero
            // count of changes checks.
            for (const char* n : {"d", "x", "b", "f"}) list.Add(n, n).setForeColor(0x0000FF);
            list.ListItems("x")->setSelected(true);  // not listed yet: no selection
            list.Remove("x");                        // a held-back row goes without the view hearing of it
            list.Remove("a");                        // a listed one as usual
            // ItemCount covers only the rows already listed: c and e, now that "a" is gone.
            EXPECT_EQ(list.ItemCount(), 2) << c.sorted;
            // Rows held back are numbered on behind the listed ones: c 1, e 2, d 3, b 4, f 5.
            EXPECT_EQ(list.ListItems("f")->Index(), 5) << c.sorted;
            // The key is free again after the remove, so it can be used at once for a new row,
            // which joins the end of the held rows.
            list.Add("a", "a");
        }
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(inserts.count(), 1);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(listTexts(list), c.texts) << c.sorted;
        // After the single insert, each row's stored place must match where ItemAt finds it, in
        // the sorted case as well.
        for (int i = 1; i <= list.ItemCount(); ++i) EXPECT_EQ(list.ItemAt(i)->Index(), i);
        EXPECT_EQ(list.SelectedItem()->Key(), "e");
        EXPECT_TRUE(list.ListItems("c")->Selected());
        EXPECT_TRUE(list.ListItems("e")->Selected());
        EXPECT_EQ(list.selectedCount(), 2);
        EXPECT_EQ(list.ListItems("x"), nullptr);
        QAbstractItemModel* m = list.model();
        ASSERT_EQ(m->rowCount(), 6);
        const QModelIndex d = list.ListItems("d")->index();
        EXPECT_EQ(m->data(d).toString(), "d");
        EXPECT_EQ(m->data(d, Qt::ForegroundRole).value<QColor>().rgb() & 0xFFFFFFu, 0x0000FFu);
    }
}

// Compares the list's sizing of all columns at once with the view's own sizing of one column at a
// time, which serves as the reference.
TEST(ListViewModelTest, ColumnsSizedToContentsAsTheViewSizesThem) {
    ListView list;
    list.resize(300, 120);                        // fewer rows fit than there are
    list.header()->setStretchLastSection(false);  // the last column's width is then its own
    ImageList images;
    QImage pic(24, 24, QImage::Format_RGB32);
    pic.fill(Qt::green);
    images.Add(pic, "BIG");
    list.setSmallIcons(&images);
    list.addColumn("Name", 300);
    list.addColumn("A much longer caption", 300);
    list.addColumn("Group", 300);
    for (int i = 0; i < 40; ++i) {
        // Repeated texts; the same text plain and then with an icon or bold must be measured both ways.
        ListView::Item& row = list.Add(QString("K%1").arg(i), i == 3 || i == 7 ? "wide name" : "n");
        if (i == 7) row.setSmallIcon("BIG");
        row.setSubItems(1, i % 3 ? "x" : "");
        row.setSubItems(2, i == 5 || i == 30 ? "WWWWWWWWWWWW" : "group");
        if (i == 30) row.setBold(true);
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto expectViewWidths = [&list](const char* when) {
        std::vector<int> expected;
        for (int c = 0; c < list.columnCount(); ++c) {
            list.resizeColumnToContents(c);
            expected.push_back(list.columnWidth(c));
            // The column is squeezed after its reference width is noted, so the call below has to
            // set the width itself and can't pass on a leftover.
            list.setColumnWidth(c, 5);
        }
        list.resizeColumnsToContents();
        for (int c = 0; c < list.columnCount(); ++c)
            EXPECT_EQ(list.columnWidth(c), expected[size_t(c)]) << when << ", column " << c;
    };
    expectViewWidths("first sizing");
    // Texts measured before are measured again when the font changes, and not when it stays.
    list.ItemAt(1)->setSubItems(2, "WWWWWWWWWWWWWWWWWWWWWWWW");
    expectViewWidths("a longer text");
    QFont larger = list.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    list.setFont(larger);
    expectViewWidths("a larger font");
    // Half of the doubled size leads back to about the first size, but in bold, so widths
    // remembered from the first font would not fit.
    list.setFont(QFont(larger.family(), int(larger.pointSizeF() / 2), QFont::Bold));
    expectViewWidths("a smaller bold font");
}

}  // namespace
}  // namespace oxl::forms
