// Common-control wrappers: trees and report lists by key, drag data, status panels, image lists,
// tabs and list boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <memory>
#include <stdexcept>

#include "platform/forms/controls/common_controls.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/testkit.h"

namespace oxl::forms {
namespace {

// Seven nodes are added by key and relation so that adding order and shown order differ. Under OX1
// the children go from CI1, CI3 to CI1, CI2, CI3 when CI2 is put before CI3; CI4 then follows CI3,
// and CI0 moves to the front, because First means first among the siblings of the node named, not
// first in the tree.
TEST(TreeViewTest, NodesArePlacedByRelationshipAndFoundByKeyAndIndex) {
    TreeView tree;
    tree.Add("", TreeView::Last, "OX1", "Project");
    tree.Add("OX1", TreeView::Child, "CI1", "Amplifier");
    tree.Add("OX1", TreeView::Child, "CI3", "Filter");
    tree.Add("CI3", TreeView::Previous, "CI2", "Mixer");
    tree.Add("CI3", TreeView::Next, "CI4", "Supply");
    tree.Add("CI4", TreeView::First, "CI0", "Title");
    tree.Add("CI2", TreeView::Child, "PG1", "Page 1");
    QStringList order;
    for (TreeView::Node* n = tree.Nodes("OX1")->Child(); n; n = n->Next()) order << n->Key();
    EXPECT_EQ(order, (QStringList{"CI0", "CI1", "CI2", "CI3", "CI4"}));
    EXPECT_EQ(tree.NodeCount(), 7);
    // Indexes count from 1 and ignore the position on screen: CI1 was the second node added,
    // though CI0 now stands before it.
    EXPECT_EQ(tree.NodeAt(2)->Key(), "CI1");  // in the order of adding
    EXPECT_EQ(tree.Nodes("PG1")->FullPath(), "Project\\Mixer\\Page 1");
    EXPECT_EQ(tree.Nodes("PG1")->Parent()->Key(), "CI2");
    // A key already taken and an unknown relative both throw. Neither failed call may leave a node
    // behind, since the count after the removal below relies on it.
    EXPECT_THROW(tree.Add("OX1", TreeView::Child, "CI1", "again"), std::invalid_argument);
    EXPECT_THROW(tree.Add("nothing", TreeView::Child, "X", "x"), std::invalid_argument);
    // Removing a node takes its whole branch along: CI2 goes with its page PG1, so 7 nodes become
    // 5.
    tree.Remove("CI2");
    EXPECT_EQ(tree.Nodes("PG1"), nullptr);
    EXPECT_EQ(tree.NodeCount(), 5);
    tree.Nodes("CI3")->setSelected(true);
    EXPECT_EQ(tree.SelectedItem()->Key(), "CI3");
    // Clearing must drop the selection too; CI3 was selected, and SelectedItem must not go on
    // pointing to a node that is gone.
    tree.Clear();
    EXPECT_EQ(tree.NodeCount(), 0);
    EXPECT_EQ(tree.SelectedItem(), nullptr);
}

TEST(TreeViewTest, FileDropsArriveAsFormat15AndTheHandlerDecides) {
    TreeView tree;
    tree.resize(200, 200);
    tree.show();
    QStringList opened;
    // The explorer accepts one project file and checks the name again on the drop.
    QObject::connect(
        &tree, &TreeView::OLEDragOver, [](DataObject& d, int& effect, int, int, float, float, int) {
            // Starting from 0 means refusal is the default, so whatever fails the test below is
            // turned away.
            effect = 0;
            // The count is checked before the first name is read, so an empty list is never
            // indexed. Upper-casing the last three letters lets "job.opb" match "OPB".
            if (d.GetFormat(FormatFiles) && d.Files().size() == 1 && d.Files()[0].right(3).toUpper() == "OPB")
                effect = 1;
        });
    QObject::connect(&tree, &TreeView::OLEDragDrop, [&](DataObject& d, int& effect, int, int, float, float) {
        effect = 0;
        if (!d.GetFormat(FormatFiles)) return;
        effect = 1;
        opened << d.Files()[0];
    });
    // Plays a drag as a sequence of enter, move and, if the move was accepted, drop. The result is
    // the answer to the move, which is where the effect set by the OLEDragOver handler shows up.
    auto dragTo = [&](const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        const QPointF at(50, 50);
        // Qt's drag events only point to the mime data, so it has to outlive all three events;
        // here it lives until the lambda returns. The events go to the viewport, where a scroll
        // area receives its drags.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        const bool accepted = move.isAccepted();
        if (accepted) {
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree.viewport(), &drop);
        }
        return accepted;
    };
    // The first drag fails on the extension, the second on the number of files. As neither is
    // dropped, only job.opb may show up in the opened list.
    EXPECT_FALSE(dragTo({"/tmp/a.txt"}));
    EXPECT_FALSE(dragTo({"/tmp/a.opb", "/tmp/b.opb"}));
    EXPECT_TRUE(dragTo({"/tmp/job.opb"}));
    EXPECT_EQ(opened, QStringList{"/tmp/job.opb"});
}

TEST(ListViewTest, ItemsByKeySortedInListTextOrder) {
    ListView list;
    list.addColumn("Name", 1500);
    list.addColumn("Library", 1500);
    // Each key is "K" plus the text, so a row can still be looked up by key once sorting has moved
    // it.
    for (const char* n : {"b2", "B1", "a10", "A2"}) list.Add(QString("K") + n, n).setSubItems(1, "LIB");
    // Key 0 sorts by the item's own text, the first column. Sorting is switched on after the rows
    // are in, so the existing rows have to be reordered.
    list.SortKey = 0;
    list.setSorted(true);
    QStringList order;
    for (int i = 1; i <= list.ItemCount(); ++i) order << list.ItemAt(i)->Text();
    // Digits compare as characters, not as numbers: "a10" comes before "A2" because '1' is less
    // than '2'.
    const QStringList expected{"a10", "A2", "B1", "b2"};  // letter case ignored
    EXPECT_EQ(order, expected);
    EXPECT_EQ(list.ListItems("Ka10")->SubItems(1), "LIB");
    EXPECT_THROW(list.Add("Ka10", "dup"), std::invalid_argument);
    list.Remove("Ka10");
    // Four rows less the one removed leaves three, which also shows that the refused duplicate
    // added nothing.
    EXPECT_EQ(list.ItemCount(), 3);
    EXPECT_EQ(list.ListItems("Ka10"), nullptr);
}

TEST(ListViewTest, KeysAreFoundWhileTheKeyTableGrowsInFillsAndReserves) {
    ListView list;
    list.addColumn("Name", 1500);
    // Rows added one by one, in append fills and after reserves, so that the key table grows several times
    // over; every key then finds its own row, a removed key nothing, and a key that is taken is refused.
    const int rows = 5000;
    for (int i = 1; i <= rows; ++i) {
        // The reserves come when 99 and 999 rows are already in, so keys entered earlier must
        // still be found afterwards.
        if (i == 100) list.reserve(150);
        if (i == 1000) list.reserve(4000);
        if (i > 2000 && i <= 3000) {
            // The fill lasts for one block, so rows 2001 to 3000 each open and close a fill of
            // their own around a single Add.
            ListView::AppendFill fill(list);
            list.Add(QString("PART|3|%1").arg(i), QString::number(i));
        } else {
            list.Add(QString("PART|3|%1").arg(i), QString::number(i));
        }
    }
    ASSERT_EQ(list.ItemCount(), rows);
    for (int i = 1; i <= rows; ++i) {
        const ListView::Item* it = list.ListItems(QString("PART|3|%1").arg(i));
        ASSERT_NE(it, nullptr) << i;
        EXPECT_EQ(it->Text(), QString::number(i));
    }
    // The keys just outside the range, 0 and 5001, share their prefix with the real ones and must
    // still find nothing.
    EXPECT_EQ(list.ListItems("PART|3|0"), nullptr);
    EXPECT_EQ(list.ListItems("PART|3|5001"), nullptr);
    EXPECT_THROW(list.Add("PART|3|2500", "dup"), std::invalid_argument);
    // Taking out a row in the middle shifts those behind it, yet key 2501 must still lead to its
    // own text. The freed key can then be used again, for a new row.
    list.Remove("PART|3|2500");
    EXPECT_EQ(list.ListItems("PART|3|2500"), nullptr);
    EXPECT_EQ(list.ListItems("PART|3|2501")->Text(), "2501");
    list.Add("PART|3|2500", "again");
    EXPECT_EQ(list.ListItems("PART|3|2500")->Text(), "again");
}

TEST(ListViewTest, DragDataIsProducedWhenTheTargetAsksForIt) {
    ListView list;
    list.addColumn("Name", 1500);
    list.Add("R1", "R1");
    list.setCurrentItem(list.ItemAt(1));
    const int format = 0xC123;
    QStringList events;
    // The handler is offered 3, which is 1 | 2, and narrows it to 1 through the reference.
    QObject::connect(&list, &ListView::OLEStartDrag, [&](DataObject&, int& effects) {
        events << QString("start %1").arg(effects);
        effects = 1;
    });
    // Data is supplied here on demand: the drag starts with an empty value, and the bytes are
    // filled in when the target first reads the format.
    QObject::connect(&list, &ListView::OLESetData, [&](DataObject& d, int f) {
        events << QString("set %1").arg(f);
        // The length is given because the data holds zero bytes: R, 0, 1, 0 makes 4, where a plain
        // C string would end after "R". The literal is split because "\01" in one piece would be
        // read as a single octal escape.
        d.SetData(QByteArray("R\0"
                             "1\0",
                             4),
                  f);
    });
    QObject::connect(&list, &ListView::OLECompleteDrag,
                     [&](int& effect) { events << QString("complete %1").arg(effect); });
    QByteArray received;
    // The runner takes the place of the real drag loop and plays the target. It owns the mime data
    // it is handed and frees it on return; its result is the effect that OLECompleteDrag reports.
    list.dragRunner = [&](QMimeData* data, int effects) {
        std::unique_ptr<QMimeData> owned(data);
        DataObject d(*data);
        EXPECT_TRUE(d.GetFormat(format));  // announced before any data
        events << "target asks";
        received = d.GetData(format);
        // The second read must be answered from the data already supplied, so the event list below
        // holds a single "set" entry.
        received = d.GetData(format);  // asked once only
        return effects & 1;
    };
    list.startDrag(format, {}, 1 | 2);
    EXPECT_EQ(events, (QStringList{"start 3", "target asks", QString("set %1").arg(format), "complete 1"}));
    EXPECT_EQ(received, QByteArray("R\0"
                                   "1\0",
                                   4));
}

class ListViewPlatformTest : public testkit::PlatformTest {};

// A drag started with a format name must offer its data under the number that registering the same
// name returns. The fixture is needed for the platform object that does the registering.
TEST_F(ListViewPlatformTest, AFormatByNameIsTheRegisteredClipboardFormat) {
    ListView list;
    const int format = platform.registerClipboardFormat("OXLPART");
    bool announced = false;
    list.dragRunner = [&](QMimeData* data, int) {
        std::unique_ptr<QMimeData> owned(data);
        // The flag is set inside the runner, so it also proves that the runner was called. Format
        // 1 must stay absent: the data is offered under the registered number and not as format 1
        // as well.
        announced = DataObject(*data).GetFormat(format) && !DataObject(*data).GetFormat(1);
        EXPECT_EQ(DataObject(*data).GetData(format), QByteArray("P1"));
        return 1;
    };
    list.startDrag("OXLPART", "P1", 1);
    EXPECT_TRUE(announced);
}

TEST(StatusBarTest, PanelsByKeyAndIndex) {
    StatusBar bar;
    bar.addPanel("msg", "Ready").setSpring(true);
    bar.addPanel("pos").setWidth(1200);
    bar.addPanel("prn");
    EXPECT_EQ(bar.panelCount(), 3);
    // The leading blank is part of the text and must come back untrimmed.
    bar.panel("prn")->setText(" 3");
    // Panels are numbered from 1, so with three panels index 4 is the first to give null.
    EXPECT_EQ(bar.panel(3)->Text(), " 3");
    EXPECT_EQ(bar.panel(4), nullptr);
    EXPECT_EQ(bar.panel(1)->Key, "msg");
    EXPECT_TRUE(bar.property("AlignBottom").toBool());
    // The bar is sized, shown and its events processed first, because the click below is aimed by
    // the label's geometry, which needs a finished layout.
    bar.resize(600, 20);
    bar.show();
    QApplication::processEvents();
    int clicked = 0;
    QObject::connect(&bar, &StatusBar::PanelClick, [&](int i) { clicked = i; });
    // The click is sent to the bar itself, which has to work out from the position that panel 2
    // was hit.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.panel(2)->label()->geometry().center());
    EXPECT_EQ(clicked, 2);
}

// The text a label or tool tip puts on the screen: markup read as Qt reads it.
QString shownText(const QString& text, Qt::TextFormat format) {
    // Plain text, and automatic text that Qt does not take for markup, appears unchanged. Anything
    // else goes through an HTML document, where "<B>" would leave nothing to see.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// Keeps out status texts and their tool tips dropping a quoted name that looks like a tag ("<B>").
TEST(StatusBarTest, StatusTextsAndTheirTipsShowNamesThatLookLikeMarkup) {
    StatusBar bar;
    for (const char* t : {"Project: <BIG> has changed.", "<B>", "<h1>x</h1>", "a < b > c"}) {
        const QString text = QString::fromLatin1(t);
        // The count is read before the panel is added, so the keys run MSG0, MSG1 and so on
        // without clashing.
        StatusBar::Panel& p = bar.addPanel(QStringLiteral("MSG%1").arg(bar.panelCount()), text);
        EXPECT_EQ(shownText(p.label()->text(), p.label()->textFormat()), text);
        p.setToolTipText(text);
        // A tool tip has no format setting of its own, so Qt guesses from the text. Trimming
        // ignores white space at the ends that a conversion to markup may bring in.
        EXPECT_EQ(shownText(p.label()->toolTip(), Qt::AutoText).trimmed(), text);
    }
}

TEST(ImageListTest, PicturesAreScaledAndMasked) {
    ImageList list;
    ASSERT_TRUE(list.setImageSize(16, 16));
    list.setMaskColor(0xC0C0C0);
    QImage big(32, 32, QImage::Format_RGB32);
    big.fill(QColor(0xC0, 0xC0, 0xC0));
    big.setPixel(20, 20, qRgb(255, 0, 0));
    EXPECT_EQ(list.Add(big, "Prn1"), 1);
    // The size is fixed by the first picture, which was scaled from 32 to 16 pixels on entry; a
    // later change is refused by the return value, not by a throw.
    EXPECT_FALSE(list.setImageSize(8, 8));  // not once pictures are in
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::blue);
    EXPECT_EQ(list.Add(small, "Prn2"), 2);
    EXPECT_EQ(list.ListImage("Prn1").size(), QSize(16, 16));
    // Pictures count from 1, and an index past the end gives a null picture instead of a throw.
    EXPECT_EQ(list.ListImage(1).toImage().pixelColor(0, 0).alpha(), 0);  // the mask colour is transparent
    EXPECT_TRUE(list.ListImage(3).isNull());
    EXPECT_EQ(list.indexOf("Prn2"), 2);
    EXPECT_THROW(list.Add(small, "Prn2"), std::invalid_argument);

    PictureClip clip;
    QImage strip(30, 20, QImage::Format_RGB32);
    strip.fill(Qt::white);
    // Cells of a 30 x 20 strip in 2 rows and 3 columns are 10 x 10. Cell 5, counted from 0, is row
    // 1, column 2 and starts at (20, 10), so this pixel turns up at (5, 5) in the cell.
    strip.setPixel(25, 15, qRgb(0, 255, 0));  // in cell 5 of a 2 x 3 strip
    clip.setPicture(strip);
    // Rows and columns are set after the picture, so the cell size has to be worked out when a
    // cell is asked for.
    clip.Rows = 2;
    clip.Cols = 3;
    const QImage cell = clip.GraphicCell(5);
    EXPECT_EQ(cell.size(), QSize(10, 10));
    // The mask drops the alpha byte, leaving only the colour to compare.
    EXPECT_EQ(cell.pixel(5, 5) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_TRUE(clip.GraphicCell(6).isNull());
}

TEST(TabsTest, TabbedDialogReportsThePreviousTab) {
    TabbedDialog tabs;
    tabs.setTabs(3);
    tabs.setTabCaption(1, "Layout", "12345");
    EXPECT_EQ(tabs.property("TabTags").toStringList().value(1), "12345");
    QList<int> previous;
    QObject::connect(&tabs, &TabbedDialog::Click, [&](int p) { previous << p; });
    tabs.setTab(2);
    tabs.setTab(1);
    // Click passes the tab being left: 0 when going to 2, then 2 when going to 1. Changes made by
    // code raise it as well.
    EXPECT_EQ(previous, (QList<int>{0, 2}));
    EXPECT_EQ(tabs.TabCaption(1), "Layout");

    TabStrip strip;
    strip.addTab("part", "Part");
    strip.addTab("symbol", "Symbol");
    // Unlike the tabbed dialog, whose tabs count from 0, the strip counts from 1.
    EXPECT_EQ(strip.tabIndex("symbol"), 2);
    strip.setSelectedItem(2);
    EXPECT_EQ(strip.tabKey(strip.SelectedItem()), "symbol");
}

TEST(ListBoxTest, SortedInsertionAndFileLists) {
    ListBox box;
    box.setSorted(true);
    // In a sorted box the new row can land anywhere, so the index returned by AddItem is the one
    // to use for its data.
    for (const char* s : {"R10", "c1", "R2", "C2"}) box.setItemData(box.AddItem(s), 7);
    QStringList order;
    for (int i = 0; i < box.ListCount(); ++i) order << box.List(i);
    const QStringList expected{"c1", "C2", "R10", "R2"};
    EXPECT_EQ(order, expected);

    QTemporaryDir dir;
    for (const char* f : {"a.SBC", "b.sbc", "c.txt"}) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("sub");
    FileListBox files;
    files.setPattern("*.sbc");
    files.setPath(dir.path());
    // Patterns ignore letter case, so "*.sbc" finds both a.SBC and b.sbc. A semicolon joins
    // patterns, and setting a new one refreshes the list without setting the path again.
    EXPECT_EQ(files.ListCount(), 2);
    files.setPattern("*.txt;*.SBC");
    EXPECT_EQ(files.ListCount(), 3);
    DirListBox dirs;
    dirs.setPath(dir.path());
    // The two rows are ".." and the one sub-folder; the three files are left out.
    ASSERT_EQ(dirs.ListCount(), 2);
    EXPECT_EQ(dirs.List(1), dir.path() + "/sub");
}

// The folder list shows ".." to the folder above (none at the root), then the sub-folders, each row's
// List the full path it leads to; the drive list names the folder each drive stands for and a pick of a row
// makes that drive current.
TEST(ListBoxes, FolderListLeadsUpAndDrivesShowTheirFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Sub One/deeper"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("two"));
    const QString parent = QFileInfo(dir.path()).absolutePath();
    struct Case {
        QString start;
        QStringList texts;
        QStringList paths;
    };
    // The second case differs from the first only by a trailing slash and must give the same rows,
    // with no doubled slash in the paths. The last has no sub-folders and keeps just the way up.
    const std::vector<Case> cases{
        {dir.path(), {"..", "Sub One", "two"}, {parent, dir.path() + "/Sub One", dir.path() + "/two"}},
        {dir.path() + "/", {"..", "Sub One", "two"}, {parent, dir.path() + "/Sub One", dir.path() + "/two"}},
        {dir.path() + "/Sub One", {"..", "deeper"}, {dir.path(), dir.path() + "/Sub One/deeper"}},
        {dir.path() + "/two", {".."}, {dir.path()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        DirListBox dirs;
        int changes = 0;
        QObject::connect(&dirs, &DirListBox::Change, [&] { ++changes; });
        dirs.setPath(c.start);
        // Filling the list may not raise further events: one setPath gives exactly one Change.
        EXPECT_EQ(changes, 1);
        QStringList texts, paths;
        for (int i = 0; i < dirs.ListCount(); ++i) {
            texts << dirs.item(i)->text();
            paths << dirs.List(i);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(paths, c.paths);
    }
    DirListBox root;
    root.setPath("/");
    ASSERT_GT(root.ListCount(), 0);
    EXPECT_NE(root.item(0)->text(), "..");
    EXPECT_TRUE(root.List(0).startsWith('/'));

    testkit::EnvGuard env;
    // With no variable set, drive c: falls back to the home folder, while d: takes the folder its
    // variable names. Both are arranged before the box is built, as its rows are read straight
    // afterwards.
    env.unset("OXLEN_DRIVE_C");
    env.set("OXLEN_DRIVE_D", dir.path().toLocal8Bit());
    DriveListBox drives;
    QStringList shown;
    for (int i = 0; i < drives.ListCount(); ++i) shown << drives.List(i);
    EXPECT_EQ(shown, (QStringList{"c: " + QDir::homePath(), "d: " + dir.path()}));
    EXPECT_EQ(drives.currentRow(), 0);
    int changes = 0;
    QObject::connect(&drives, &DriveListBox::Change, [&] { ++changes; });
    // Choosing the row is enough to switch drives: it raises Change once and moves both Drive and
    // driveRoot to d:.
    drives.setCurrentRow(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(drives.Drive(), "d:");
    EXPECT_EQ(drives.driveRoot(), dir.path());
    // The other direction works too: setting the drive by name moves the current row and the root
    // back to c:.
    drives.setDrive("c:");
    EXPECT_EQ(drives.currentRow(), 0);
    EXPECT_EQ(drives.driveRoot(), QDir::homePath());
}

}  // namespace
}  // namespace oxl::forms
