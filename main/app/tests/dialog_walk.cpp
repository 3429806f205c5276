/*
 * Walks through an open window with simulated clicks and keys and returns what it finds as lists
 * of strings, so that a test can print them. One half measures the shown texts against the room
 * their widgets have; the other half enters and leaves the controls and the grid cells. eachPage
 * brings up the pages of a window one by one, and the two "every page" functions run either half
 * on each of them. Snapshots of files and database records, taken before and after, are compared
 * to tell what a walk changed. Input is followed by settle(), because the next step reads focus,
 * visibility and geometry that the events may still change.
 */
#include "main/app/tests/dialog_walk.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "main/options/OPTMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/tree_view.h"
#include "platform/testkit/input.h"

namespace oxl::main::testing {
namespace {

// The text as drawn: a single & marks the access key and is not shown, && shows one &.
QString shownText(const QString& text) {
    // "&Save && Close" comes out as "Save & Close": the first & is dropped, the pair gives one &
    // and the extra ++i steps over its second half. A lone & at the very end is dropped too.
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Breaks only at the line feeds in the text, so wrapping is not considered; an empty text gives 0.
int widestLine(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(u'\n')) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// A control inside a scrolled view (a grid's cell editor, a scrolled page) is seen by scrolling.
bool insideScrolledView(const QWidget* w, const QWidget* top) {
    // The walk starts at the parent, so a text view that is itself a scroll area does not count as
    // scrolled. It stops at top, so a scroll area around the window does not matter either. The
    // parts inside a combo box are left out with the same test.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p)) return true;
    return false;
}

// The class name stands in for a missing object name, so that a report line has something to find
// the widget by.
QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Keeps a report entry on one line: line feeds become |, and a text of more than 60 characters is
// cut to 57 plus three dots, which makes 60 again.
QString describe(const QWidget* w, const QString& text, const QString& why) {
    QString t = text;
    t.replace(u'\n', u'|');
    if (t.size() > 60) t = t.left(57) + QStringLiteral("...");
    return QStringLiteral("%1 \"%2\": %3").arg(nameOf(w), t, why);
}

QString tooNarrow(int need, int have) {
    return QStringLiteral("needs %1 px wide, has %2").arg(need).arg(have);
}

// Why the widget's own text is cut (empty when it shows whole).
QString cutOf(const QWidget* w) {
    // The widget's own font is measured, since it may differ from the window's. Each kind of
    // widget has its own branch that returns, so only the first problem found is reported, width
    // before height where both are tested.
    const QFontMetrics fm(w->font());
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        // Left empty for rich text: font metrics would count the tags as letters, so the branch
        // further down asks the label's size hint instead.
        const QString text = l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(l->text())
                                 ? shownText(l->text())
                                 : QString();
        // A wrapped label adapts to its width, so only the height can fall short; heightForWidth
        // gives the height needed at the present width.
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            if (need > l->height())
                return describe(
                    l, l->text(),
                    QStringLiteral("wrapped, needs %1 px high, has %2").arg(need).arg(l->height()));
            return {};
        }
        // The room for the text is the contents rectangle less the label's margin on all four
        // sides.
        const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (text.isEmpty()) {
            const QSize hint = l->sizeHint();
            if (hint.width() > l->width()) return describe(l, l->text(), tooNarrow(hint.width(), l->width()));
            return {};
        }
        const int need = widestLine(fm, text);
        if (need > cr.width()) return describe(l, l->text(), tooNarrow(need, cr.width()));
        const int lines = int(text.count(u'\n')) + 1;
        // The last line's descent may touch the edge; the letters themselves must be inside.
        const int high = lines * fm.lineSpacing() - fm.leading() - fm.descent();
        // With a line spacing of 16, a leading of 1 and a descent of 3, two lines need 2 * 16 - 1
        // - 3 = 28 px: a label with 28 px inside passes, one with 27 is reported.
        if (high > cr.height())
            return describe(
                l, l->text(),
                QStringLiteral("%1 line(s) need %2 px high, has %3").arg(lines).arg(high).arg(cr.height()));
        return {};
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        const QString text = shownText(b->text());
        if (text.isEmpty()) return {};
        // Starts from the text alone and adds what is drawn beside it. The style is asked for the
        // size of the check or radio mark and its gap, so the result follows the style in use;
        // other buttons, such as tool buttons, are measured by their text only.
        int need = widestLine(fm, text);
        if (qobject_cast<const QCheckBox*>(w))
            need += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                    b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        else if (qobject_cast<const QRadioButton*>(w))
            need += b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                    b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
        else if (qobject_cast<const QPushButton*>(w)) {
            need += 4;  // the frame
            // A push button with a text 50 px wide and a 16 px icon needs 50 + 4 + 16 + 4 = 74 px.
            if (!b->icon().isNull()) need += b->iconSize().width() + 4;
        }
        if (need > b->width()) return describe(b, b->text(), tooNarrow(need, b->width()));
        const int lines = int(text.count(u'\n')) + 1;
        const int high = lines * fm.lineSpacing() - fm.leading() - fm.descent();
        if (high > b->height())
            return describe(b, b->text(),
                            QStringLiteral("needs %1 px high, has %2").arg(high).arg(b->height()));
        return {};
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        const QString text = shownText(g->title());
        if (text.isEmpty()) return {};
        int need = fm.horizontalAdvance(text) + 8;  // the frame's edge before and after the title
        // A checkable group box draws its check mark in the title line, so that width comes on
        // top.
        if (g->isCheckable()) need += g->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, g);
        if (need > g->width()) return describe(g, g->title(), tooNarrow(need, g->width()));
        return {};
    }
    // A read-only description: the whole text in sight, or a scroll bar to reach it.
    const QAbstractScrollArea* area = nullptr;
    QSizeF docSize;
    QString text;
    // An editable text leaves area null and so passes unmeasured: what a user types there may be
    // longer than the view.
    if (const auto* t = qobject_cast<const QTextEdit*>(w); t && t->isReadOnly()) {
        area = t;
        docSize = t->document()->size();
        text = t->toPlainText();
    } else if (const auto* p = qobject_cast<const QPlainTextEdit*>(w); p && p->isReadOnly()) {
        area = p;
        text = p->toPlainText();
        // A plain text document's layout gives its height in lines rather than pixels, so only the
        // width is taken from the document and the height is worked out below.
        docSize = p->document()->documentLayout() ? QSizeF(p->document()->idealWidth(), 0) : QSizeF();
        const int lines = p->document()->blockCount();
        // A block counts as one line here, even when the view wraps it over several: 10 blocks at
        // a spacing of 15 make 150 px.
        docSize.setHeight(lines * fm.lineSpacing());
    }
    if (area && !text.isEmpty()) {
        const QSize view = area->viewport()->size();
        // One pixel of rounding is allowed: in a view of 200 px a text of 201 passes and one of
        // 202 does not. Only a scroll bar that is switched off counts as a cut, since with the
        // other policies the rest can be scrolled to.
        if (docSize.height() > view.height() + 1 && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return describe(w, text,
                            QStringLiteral("text %1 px high in %2 px, no scroll bar")
                                .arg(int(docSize.height()))
                                .arg(view.height()));
        if (docSize.width() > view.width() + 1 && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return describe(
                w, text, tooNarrow(int(docSize.width()), view.width()) + QStringLiteral(", no scroll bar"));
    }
    return {};
}

// These are the kinds cutOf has a branch for. A new kind needs adding in both places and in
// hasText, because cutOf returns empty, meaning "not cut", for a widget it does not know.
bool checked(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// Looks at the text as set, before the & marks are removed. An editable text view gives false even
// when filled, which keeps it out of the check.
bool hasText(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return !b->text().isEmpty();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return !g->title().isEmpty();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return t->isReadOnly() && !t->document()->isEmpty();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->isReadOnly() && !p->document()->isEmpty();
    return false;
}

// Handling one event can post another, hence several rounds. processEvents does not wait, so a
// timer that is not yet due stays pending afterwards.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void tabOut(QWidget* focus) {
    // A multi-line text takes Tab as a character: Ctrl+Tab leaves it, as Qt has it.
    const bool takesTab =
        (qobject_cast<QTextEdit*>(focus) && !static_cast<QTextEdit*>(focus)->tabChangesFocus()) ||
        (qobject_cast<QPlainTextEdit*>(focus) && !static_cast<QPlainTextEdit*>(focus)->tabChangesFocus());
    // The key goes to the focused widget itself, so its own key handling and its focus-out
    // handling run as they do for a user.
    QTest::keyClick(focus, Qt::Key_Tab, takesTab ? Qt::ControlModifier : Qt::NoModifier);
    settle();
    // One that takes Ctrl+Tab too (a command line) is left for the next control of the chain, as a click
    // there leaves it.
    if (takesTab && QApplication::focusWidget() == focus) {
        // The focus chain is a ring, so coming back to the starting widget means there is no other
        // place to go, and the focus then stays where it is. Only a visible, enabled control of
        // the same window that Tab may reach is taken.
        for (QWidget* next = focus->nextInFocusChain(); next && next != focus;
             next = next->nextInFocusChain())
            if (next->window() == focus->window() && next->isVisible() && next->isEnabled() &&
                (next->focusPolicy() & Qt::TabFocus)) {
                next->setFocus(Qt::TabFocusReason);
                break;
            }
        settle();
    }
}

// A scroll bar is a QAbstractSlider too and is ruled out, since it holds no value of the dialog. A
// combo box counts whether or not text can be typed into it.
bool editable(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return !s->isReadOnly();
    if (qobject_cast<const QComboBox*>(w)) return true;
    if (qobject_cast<const QAbstractSlider*>(w)) return !qobject_cast<const QScrollBar*>(w);
    return false;
}

}  // namespace

// One widget can give two entries, one for its cut text and one for its place. An empty list means
// nothing was found.
QStringList cutTexts(QWidget& window) {
    QStringList cuts;
    const QList<QWidget*> all = window.findChildren<QWidget*>();
    for (QWidget* w : all) {
        // isVisibleTo asks whether the widget would show along with the window, so a control on a
        // hidden tab page is skipped until that page is up.
        if (!w->isVisibleTo(&window) || !checked(w) || !hasText(w)) continue;
        if (insideScrolledView(w, &window)) continue;
        if (const QString why = cutOf(w); !why.isEmpty()) cuts << why;
        // The whole control inside what its parent shows.
        const QWidget* parent = w->parentWidget();
        // geometry() is in the parent's coordinates, so it compares directly with the parent's
        // rect(). A control at x 90 and 20 px wide in a parent of 100 px is reported, as it would
        // reach to 110; one that just fills the parent is not. Only the direct parent is looked
        // at.
        if (parent && !parent->rect().contains(w->geometry()))
            cuts << describe(w,
                             hasText(w)
                                 ? (qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text() : QString())
                                 : QString(),
                             QStringLiteral("lies at %1,%2 %3x%4 outside its parent's %5x%6")
                                 .arg(w->x())
                                 .arg(w->y())
                                 .arg(w->width())
                                 .arg(w->height())
                                 .arg(parent->width())
                                 .arg(parent->height()));
    }
    return cuts;
}

// Goes through the window in three passes: the Tab chain, the boxes only a click can focus, then
// the grid cells. The returned names, in the order of entry, show how far the walk came.
QStringList enterAndLeaveEveryControl(QWidget& window) {
    QStringList entered;
    // Without an active window of the application there is no focus widget, and the passes below
    // would end at once.
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    settle();
    // The Tab chain once round, from the first editable control clicked.
    QWidget* first = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && editable(w) && !insideScrolledView(w, &window) &&
            !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSlider*>(w)) {
            // Combo boxes and sliders are passed over as the first control, because the click that
            // starts the walk could open a list or move the value.
            first = w;
            break;
        }
    if (first) {
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(2, first->height() / 2));
        settle();
    } else {
        // With nothing suitable to click, a Tab sent to the window itself brings the focus to a
        // control.
        QTest::keyClick(&window, Qt::Key_Tab);
        settle();
    }
    QWidget* start = QApplication::focusWidget();
    QSet<QWidget*> reached;
    // The limit ends a walk whose focus goes round in a ring that does not contain the starting
    // control.
    for (int step = 0; step < 300; ++step) {
        QWidget* focus = QApplication::focusWidget();
        // The focus can be lost or move to another window, for example to a message opened by
        // leaving a field; the Tab pass ends there.
        if (!focus || focus->window() != &window) break;
        // At step 0 the focus is the start by definition, so the test for a full round begins with
        // step 1.
        if (step > 0 && focus == start) break;
        entered << nameOf(focus);
        // Remembered so that the second pass does not enter the same control again.
        reached.insert(focus);
        tabOut(focus);
        // Leaving a control can run code that closes the window, so its visibility is asked again
        // before more input is sent.
        if (!window.isVisible()) break;
    }
    // A box only a click focuses (the boxes of a tool bar): clicked in its text and left with Tab.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!window.isVisible()) break;
        if (!w->isVisible() || !w->isEnabled() || !editable(w) || insideScrolledView(w, &window)) continue;
        // Controls that Tab can reach belong to the first pass, even when that pass ended before
        // it came to them.
        if ((w->focusPolicy() & Qt::TabFocus) || reached.contains(w)) continue;
        auto* combo = qobject_cast<QComboBox*>(w);
        // In an editable combo box the typing happens in its inner line edit, so that one gets the
        // click.
        QWidget* target = combo && combo->isEditable() ? combo->lineEdit() : w;
        if (combo && !combo->isEditable()) {
            w->setFocus(Qt::MouseFocusReason);  // a click would open its list
        } else {
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, target->height() / 2));
        }
        settle();
        QWidget* focus = QApplication::focusWidget();
        // The click may have opened another window or left nothing focused; the control is then
        // not listed and no Tab is sent.
        if (!focus || focus->window() != &window) continue;
        entered << nameOf(w) + QStringLiteral("(click)");
        tabOut(focus);
    }
    // Every edit, number and combo cell of every grid, clicked and left with Tab.
    for (auto* grid : window.findChildren<forms::O2kGrid*>()) {
        if (!window.isVisible()) break;
        if (!grid->isVisible() || !grid->isEnabled() || !grid->Editable()) continue;
        // At most 200 cells are clicked in one grid, which bounds the time for a large table. Both
        // loops test the count, so reaching it ends the rows as well as the columns.
        int cells = 0;
        // The fixed rows at the top are headings and are skipped.
        for (int row = grid->FixedRows(); row < grid->Rows() && cells < 200; ++row)
            for (int col = 0; col < grid->Cols() && cells < 200; ++col) {
                if (!window.isVisible() || !grid->isVisible()) break;
                const auto kind = grid->cellKind(row, col);
                using K = forms::O2kGrid::CellKind;
                // Cells of other kinds are left alone, since a click on them may act at once
                // instead of opening an editor.
                if (kind != K::Edit && kind != K::Number && kind != K::Combo) continue;
                if (!grid->cellEnabled(row, col) || grid->isRowHidden(row) || grid->isColumnHidden(col))
                    continue;
                // Scrolling comes before the rectangle is asked for: the click below uses it as a
                // place in the viewport, and scrolling moves the cells there.
                grid->scrollTo(grid->model()->index(row, col));
                const QRect r = grid->cellRect(row, col);
                if (!r.isValid() || r.height() <= 0 || r.width() <= 0) continue;
                // Counted only here, so cells that are skipped do not use up the limit.
                ++cells;
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
                settle();
                QWidget* editor = grid->cellEditor();
                QWidget* focus = QApplication::focusWidget();
                // An entry such as "grdList(2,1)*" gives the grid, the row and the column; the
                // star says that an editor was open after the click.
                entered << QStringLiteral("%1(%2,%3)%4")
                               .arg(nameOf(grid))
                               .arg(row)
                               .arg(col)
                               .arg(editor ? "*" : "");
                if (focus && focus->window() == &window) tabOut(focus);
                // Tab need not have closed the editor, for instance when the focus was in another
                // window; it is ended here so that the next cell starts without one.
                if (grid->cellEditor()) grid->EndEdit();
                settle();
            }
    }
    return entered;
}

// The object name F_Accept wins over any caption. Otherwise the first visible button that reads
// Accept or OK is taken, in any case and with its access key mark removed, so "&Ok" matches too.
// Null when there is none.
QPushButton* acceptButton(QWidget& window) {
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        if (b->objectName() == QLatin1String("F_Accept") && b->isVisible()) return b;
    for (QPushButton* b : buttons) {
        const QString t = shownText(b->text()).trimmed();
        if (b->isVisible() && (t.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0 ||
                               t.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0))
            return b;
    }
    return nullptr;
}

// The keys are paths relative to the folder, so snapshots of two different folders can be
// compared. A file that cannot be opened is left out and then looks like a missing one in
// changedFiles.
QMap<QString, QByteArray> filesBelow(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) files.insert(root.relativeFilePath(path), f.readAll());
    }
    return files;
}

// Lists removed and changed files first, in the order of their paths, then the added ones. Two
// equal snapshots give an empty list.
QStringList changedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) {
            changed << it.key() + QStringLiteral(" removed");
            continue;
        }
        const QByteArray& b = it.value();
        const QByteArray& a = after.value(it.key());
        if (a == b) continue;
        const QList<QByteArray> lb = b.split('\n'), la = a.split('\n');
        QString line;
        for (qsizetype i = 0; i < std::max(lb.size(), la.size()); ++i) {
            const QByteArray x = i < lb.size() ? lb[i] : QByteArray(),
                             y = i < la.size() ? la[i] : QByteArray();
            if (x != y) {
                // Lines are counted from 1, and 80 bytes of each are shown. Latin-1 turns every
                // byte into one character, so binary content can be shown as well.
                line = QStringLiteral(" line %1: \"%2\" -> \"%3\"")
                           .arg(i + 1)
                           .arg(QString::fromLatin1(x.left(80)), QString::fromLatin1(y.left(80)));
                break;
            }
        }
        changed << it.key() + line;
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key())) changed << it.key() + QStringLiteral(" added");
    return changed;
}

// The dump folder should lie outside home: the dump is written after home has been read, so inside
// it the file would turn up as a change in the next snapshot.
QMap<QString, QByteArray> recordsNow(const QString& home, const QString& dumpFolder) {
    QMap<QString, QByteArray> files = filesBelow(home);
    if (DB_DataBase() != 0) {
        const QString dump = QDir(dumpFolder).filePath(QStringLiteral("records.db"));
        // An old dump is removed first, so that a save which writes nothing cannot pass the
        // previous records off as the current ones.
        QFile::remove(dump);
        if (DB_SaveDataBase(compat::toAnsi(dump).constData()) == 0) {
            QFile f(dump);
            if (f.open(QIODevice::ReadOnly)) files.insert(QStringLiteral("<database>"), f.readAll());
        } else {
            // A failed save leaves a mark in place of the records, so it shows up as a difference
            // against a snapshot whose save worked.
            files.insert(QStringLiteral("<database>"), QByteArrayLiteral("<not saved>"));
        }
    }
    return files;
}

// visit is called with the page already shown and the events handled. The kind of window decides
// what a page is: a node of the options tree, an item of the analysis tree, or else a tab.
void eachPage(QWidget& d, const std::function<void(const QString&)>& visit) {
    if (auto* options = qobject_cast<OPTMAIN*>(&d)) {
        forms::TreeView& tree = *options->treOpt;
        // The nodes are counted from 1, and the count is read again on each round.
        for (int i = 1; i <= tree.NodeCount(); ++i) {
            forms::TreeView::Node* node = tree.NodeAt(i);
            // The node is brought into view before its rectangle is read, because a click can only
            // land on a row that is laid out inside the viewport.
            node->EnsureVisible();
            tree.scrollTo(node->index());
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node->index()).center());
            settle();
            visit(node->Key());
        }
        return;
    }
    // A window whose pages are picked in a tree widget (the simulator's analysis window): each item clicked.
    // A tree that is a list to pick from (the simulation functions) is a control, not the pages.
    if (auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("tvwAnlys")); tree && tree->isVisible()) {
        // The items are collected before the first click, so no iterator has to live through the
        // visits. The visits must not delete items, as the pointers are used afterwards.
        std::vector<QTreeWidgetItem*> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) items.push_back(*it);
        for (QTreeWidgetItem* item : items) {
            // A visit may have closed the window, for example by accepting it; the remaining items
            // are then dropped.
            if (!d.isVisible()) return;
            tree->scrollToItem(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
            settle();
            visit(item->text(0));
        }
        return;
    }
    // The page the window opens with is visited under this name, so the loop below leaves out each
    // tab widget's current tab. With three tabs and the second one current, the order is "first",
    // tab 0, tab 2, and then back to tab 1.
    visit(QStringLiteral("first"));
    for (QTabWidget* tabs : d.findChildren<QTabWidget*>()) {
        if (!tabs->isVisible()) continue;
        const int first = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == first) continue;
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            settle();
            visit(tabs->tabText(i));
        }
        // Puts the opening tab back, so that the next tab widget is tested for visibility on the
        // page where the walk began.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(first).center());
        settle();
    }
}

// The page name goes in front of each cut, so a control that shows on several pages is reported
// once for each.
QStringList cutTextsOfEveryPage(QWidget& window) {
    QStringList cuts;
    eachPage(window, [&](const QString& page) {
        for (const QString& cut : cutTexts(window)) cuts << page + QStringLiteral(": ") + cut;
    });
    return cuts;
}

// Gives one entry for each page, with the names of its controls joined by blanks. Once the window
// is closed, further pages add nothing.
QStringList enterAndLeaveOnEveryPage(QWidget& window) {
    QStringList entered;
    eachPage(window, [&](const QString& page) {
        if (window.isVisible())
            entered << page + QStringLiteral(": ") + enterAndLeaveEveryControl(window).join(u' ');
    });
    return entered;
}

// True says only that a button was found and clicked. The window may still be up, for instance
// when it refuses its input, so a caller that needs it closed has to check that itself.
bool acceptWindow(QWidget& window) {
    QPushButton* ok = acceptButton(window);
    if (!ok) return false;
    QTest::mouseClick(ok, Qt::LeftButton);
    settle();
    return true;
}

// The caption is compared without its access key mark and in any case. A window without a visible
// Cancel button is closed through its close box instead.
void cancelWindow(QWidget& window) {
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isVisible() &&
            shownText(b->text()).trimmed().compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0) {
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            return;
        }
    testkit::closeBox(&window);
    settle();
}

}  // namespace oxl::main::testing
