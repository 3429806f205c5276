/*
 * Supplies the helpers that the option and registered-type dialogs build on: ticked list lines
 * with their pop-up menu, a wildcard match and small drawn tree pictures. For the menu,
 * AddCheckListMenu must have built the band before PopupCheckListMenu can show it; a menu click or
 * a key translated by CheckListShortcut then ends as a tool name in RunCheckListTool, which ticks
 * or clears the lines. LikeMatch walks text and pattern together and goes back to the last "*" on
 * a mismatch. The pictures are painted from a table of keys, colours and letters. Nothing is kept
 * between calls except what the caller's controls hold.
 */
#include "browser/dialogs/dialog_common.h"

#include <QPainter>

#include "platform/compat/strings.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/os/keys.h"

namespace oxl::browser {

// Turns the box-per-line mode on with each call, so a caller needs no set-up before the first
// line. Returns the row the list gave the new line, which is also the row that gets the tick.
int AddCheckLine(forms::ListBox& list, const QString& text, bool checked) {
    list.setCheckBoxes(true);
    const int at = list.AddItem(text);
    list.setItemChecked(at, checked);
    return at;
}

bool LineChecked(const forms::ListBox& list, int index) {
    return list.ItemChecked(index);
}

void SetLineChecked(forms::ListBox& list, int index, bool checked) {
    list.setItemChecked(index, checked);
}

QString LineText(const forms::ListBox& list, int index) {
    return list.List(index);
}

void SetLineText(forms::ListBox& list, int index, const QString& text) {
    list.setList(index, text);
}

void CheckAllLines(forms::ListBox& list, bool checked) {
    for (int i = 0; i < list.ListCount(); ++i) SetLineChecked(list, i, checked);
}

// The tool names and the band name are the link to RunCheckListTool and PopupCheckListMenu; a
// rename here has to be made there and in CheckListShortcut too.
void AddCheckListMenu(forms::CommandBar& bar) {
    forms::Band& band = bar.addBand(QStringLiteral("mnuOptions"), forms::BandKind::Popup);
    forms::Tool& all = band.addTool(5001, QStringLiteral("ATB_SelectAll"), forms::ToolKind::Button);
    all.setCaption(QStringLiteral("Select &All"));
    all.setShortcut('A', os::shift::Ctrl);
    forms::Tool& none = band.addTool(5002, QStringLiteral("ATB_UnSelectAll"), forms::ToolKind::Button);
    none.setCaption(QStringLiteral("&UnSelect All"));
    none.setShortcut('U', os::shift::Ctrl);
    bar.recalcLayout();
}

void RunCheckListTool(forms::ListBox& list, const QString& toolName) {
    // Trimmed and put in capitals first, so the two comparisons below must stay in capitals.
    const QString n = compat::Trim(toolName).toUpper();
    if (n == u"ATB_SELECTALL") CheckAllLines(list, true);
    if (n == u"ATB_UNSELECTALL") CheckAllLines(list, false);
}

void PopupCheckListMenu(forms::CommandBar& bar, int button) {
    if (button != 2) return;
    // A bar without the band, when AddCheckListMenu has not run on it, shows nothing.
    if (forms::Band* band = bar.band(QStringLiteral("mnuOptions"))) bar.popupBand(*band);
}

QString CheckListShortcut(int& KeyCode, int Shift) {
    // Tests just the Ctrl bit, so Ctrl+Shift+A also counts as Ctrl+A.
    if (!(Shift & os::shift::Ctrl)) return QString();
    QString tool;
    if (KeyCode == 'A')
        tool = QStringLiteral("ATB_SelectAll");
    else if (KeyCode == 'U')
        tool = QStringLiteral("ATB_UnSelectAll");
    // Zeroing the key stops the list from acting on it as well; keys that stand for no tool pass
    // through unchanged.
    if (!tool.isEmpty()) KeyCode = 0;
    return tool;
}

namespace {

// One pattern element at p against character c; p moves past the element. False when the element does
// not match or the pattern is malformed (malformed is set then).
bool matchOne(QStringView pattern, qsizetype& p, QChar c, bool& malformed) {
    const QChar e = pattern[p];
    if (e == u'?') {
        ++p;
        return true;
    }
    if (e == u'#') {
        ++p;
        return c.isDigit();
    }
    if (e == u'[') {
        // The list ends at the first "]", so "]" itself cannot be a member. "[]" matches no
        // character and "[!]" matches any one.
        const qsizetype close = pattern.indexOf(u']', p + 1);
        if (close < 0) {
            malformed = true;
            return false;
        }
        QStringView set = pattern.mid(p + 1, close - p - 1);
        p = close + 1;
        bool negate = false;
        if (!set.isEmpty() && set[0] == u'!') {
            negate = true;
            set = set.mid(1);
        }
        const QChar lc = c.toUpper();
        bool in = false;
        for (qsizetype i = 0; i < set.size(); ++i) {
            // A hyphen makes a range only with a character on both sides; in "[a-]" it is a plain
            // member. For "[a-cx]" the first step takes a to c, and the skip of 2 plus the loop's
            // own step lands on "x".
            if (i + 2 < set.size() && set[i + 1] == u'-') {
                const QChar lo = set[i].toUpper(), hi = set[i + 2].toUpper();
                if (lc >= lo && lc <= hi) in = true;
                i += 2;
            } else if (set[i].toUpper() == lc) {
                in = true;
            }
        }
        return in != negate;
    }
    ++p;
    return e.toUpper() == c.toUpper();
}

// Matches greedily and remembers only the last "*". "AXB" against "*B": the star first takes
// nothing, "A" and "X" fail against "B" and are given to the star one by one, then "B" fits and
// both ends are reached.
bool like(QStringView text, QStringView pattern, bool& malformed) {
    qsizetype t = 0, p = 0;
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            // matchOne moves its position even when the character does not fit, so it works on a
            // copy and p advances on success only.
            qsizetype next = p;
            if (matchOne(pattern, next, text[t], malformed)) {
                p = next;
                ++t;
                continue;
            }
            if (malformed) return false;
        }
        if (starP < 0) return false;
        // The star swallows one more character and matching resumes right behind it. Going back to
        // an earlier star is not needed, since the last one can take up any run.
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Stars left over match nothing at all, so "AB" fits "AB*" but not "ABC".
    return p == pattern.size();
}

QImage regTypePicture(const QString& key) {
    struct Look {
        const char* key;
        QRgb colour;
        char letter;
    };
    static const Look looks[] = {
        {"DIGITAL", qRgb(0, 96, 192), 'D'},        {"ANALOG", qRgb(0, 140, 70), 'A'},
        {"DISCRETE", qRgb(150, 80, 0), 'R'},       {"MANUFACTURER", qRgb(120, 0, 140), 'M'},
        {"TECHNOLOGY", qRgb(0, 120, 130), 'T'},    {"PMD", qRgb(110, 110, 0), 'P'},
        {"SMD", qRgb(170, 60, 60), 'S'},           {"THOLE", qRgb(90, 90, 90), 'H'},
        {"SMOUNT", qRgb(0, 70, 150), 'S'},         {"SHAPE", qRgb(160, 100, 0), 'O'},
        {"TABPART", qRgb(0, 96, 192), 'P'},        {"TABMANUFACTURER", qRgb(120, 0, 140), 'M'},
        {"TABTECHNOLOGY", qRgb(0, 120, 130), 'T'}, {"TABPACKAGE", qRgb(110, 110, 0), 'K'},
        {"USER", qRgb(200, 120, 0), 'U'}};
    // "DIGITALMAIN" is drawn with the look of "DIGITAL" as a filled block. The table holds base
    // keys only; a key it lacks gets a grey "?".
    const bool main = key.endsWith(QLatin1String("MAIN"));
    const QString base = main ? key.left(key.size() - 4) : key;
    QRgb colour = qRgb(128, 128, 128);
    char letter = '?';
    for (const Look& l : looks)
        if (base == QLatin1String(l.key)) {
            colour = l.colour;
            letter = l.letter;
        }
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A family's top node is a filled folder-like block; its members an outlined tag.
    if (main) {
        p.setBrush(QColor(colour));
        p.setPen(QColor(colour).darker(140));
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 12), 2, 2);
        p.setPen(Qt::white);
    } else {
        p.setBrush(Qt::white);
        p.setPen(QColor(colour));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    }
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 1, 16, 15), Qt::AlignCenter, QString(QChar::fromLatin1(letter)));
    return image;
}

}  // namespace

bool LikeMatch(const QString& text, const QString& pattern) {
    bool malformed = false;
    return like(text, pattern, malformed) && !malformed;
}

void AddRegTypePictures(forms::ImageList& list, const QStringList& keys) {
    // Each picture is filed under its full key, the name by which tree nodes ask for it.
    for (const QString& k : keys) list.Add(regTypePicture(k), k);
}

}  // namespace oxl::browser
