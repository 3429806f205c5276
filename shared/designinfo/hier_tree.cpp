#include "shared/designinfo/hier_tree.h"

#include <QHeaderView>
#include <QPainter>
#include <QStringBuilder>
#include <charconv>
#include <iterator>
#include <optional>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/hierarchy.h"

namespace oxl::designinfo {

namespace {

const QString kTagMarker = QStringLiteral("**@##");
constexpr int32_t kVisitMark = 512;
constexpr QRgb kCurrentColour = 0xFF0000;  // red
constexpr QRgb kSubColour = 0x0000FF;      // blue

QString circuitName(int32_t h) {
    const char* s = O_GetName(OM_Object(DB_HierarchyMap(), h));
    return s ? compat::fromAnsi(s) : QString();
}

QImage picture(QRgb fill, bool chip, bool folder) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qRgb(192, 192, 192));  // the list's mask colour
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor::fromRgb(fill));
    if (folder) {
        p.drawRect(1, 4, 13, 10);
        p.drawRect(1, 2, 6, 2);
    } else if (chip) {
        p.drawRect(4, 2, 8, 12);
        for (int y = 4; y < 14; y += 3) {
            p.drawLine(1, y, 3, y);
            p.drawLine(12, y, 14, y);
        }
    } else {
        p.drawLine(1, 8, 4, 8);
        p.drawRect(4, 5, 8, 6);
        p.drawLine(12, 8, 14, 8);
    }
    return img;
}

// What every row of one fill shares, made once a fill.
struct RowTexts {
    QString currentRoot, otherRoot, recursive;
    // The pictures by key, as the nodes hand them back.
    QVariant curCircuit = QStringLiteral("ST_CURCIR"), circuit = QStringLiteral("ST_CIR"),
             sub = QStringLiteral("ST_SUB"), comp = QStringLiteral("ST_COMP");
};

// The rows of one circuit share their tag: it is made once for a run of rows and handed on, not rebuilt.
class RowTags {
public:
    const QString& of(bool sub, int32_t hierarchy) {
        Slot& s = slots_[sub ? 1 : 0];
        if (s.tag.isNull() || s.hierarchy != hierarchy) {
            char digits[16];
            const auto end = std::to_chars(std::begin(digits), std::end(digits), hierarchy).ptr;
            s.hierarchy = hierarchy;
            s.tag = (sub ? QStringLiteral("SUBHIER") : QStringLiteral("SCOMP")) % kTagMarker %
                    QLatin1StringView(digits, end - digits);
        }
        return s.tag;
    }

private:
    struct Slot {
        int32_t hierarchy = 0;
        QString tag;
    };
    Slot slots_[2];  // components, then sub-sheets
};

// Adds one circuit's rows: record 1 as a root, then each component below its parent of the level above.
void addTree(forms::TreeView& tree, const std::vector<spicedata::HierTreeRow>& rows, bool current,
             const RowTexts& t, RowTags& tags) {
    if (rows.empty()) return;
    std::vector<forms::TreeView::Node*> parents;  // index L holds the last node of level L
    const spicedata::HierTreeRow& head = rows.front();
    forms::TreeView::Node& root =
        tree.AddChild(nullptr, QString(), head.HierarchyName % (current ? t.currentRoot : t.otherRoot));
    root.setImage(current ? t.curCircuit : t.circuit);
    root.Tag = (current ? QStringLiteral("CURHIER") : QStringLiteral("HIER")) % kTagMarker %
               QString::number(head.Hierarchy);
    if (current) root.setForeColor(kCurrentColour);
    parents.push_back(&root);
    for (size_t i = 1; i < rows.size(); ++i) {
        const spicedata::HierTreeRow& r = rows[i];
        const int level = std::max(1, r.Level);
        if (level > int(parents.size()))
            continue;  // a row without a parent is a reader's fault; never shown loose
        const bool sub = r.SubHierarchy != 0;
        QString text =
            sub ? r.ComponentName % QStringLiteral(" ( ") % r.SubHierarchyName % QStringLiteral(" )")
                : r.ComponentName;
        if (r.Recursive) text += t.recursive;
        forms::TreeView::Node& n = tree.AddChild(parents[size_t(level - 1)], QString(), text);
        n.setImage(sub ? t.sub : t.comp);
        n.Tag = tags.of(sub, r.Hierarchy);
        if (sub) n.setForeColor(kSubColour);
        parents.resize(size_t(level));
        parents.push_back(&n);
    }
}

}  // namespace

HierTreeHost::~HierTreeHost() = default;

bool SplitHierTag(const QString& tag, QString& kind, int32_t& hierarchy) {
    const int at = tag.indexOf(kTagMarker);
    if (at <= 0) return false;
    kind = tag.left(at);
    bool ok = false;
    hierarchy = tag.mid(at + kTagMarker.size()).toInt(&ok);
    return ok && (kind == u"CURHIER" || kind == u"HIER" || kind == u"SUBHIER" || kind == u"SCOMP");
}

int32_t FindStackTopCircuit(const QString& stackName) {
    const QByteArray name = compat::toAnsi(stackName.trimmed());
    if (name.isEmpty()) return 0;
    const int32_t map = DB_HierarchyMap();
    if (const int32_t exact = OM_FindNameMask(map, name.constData(), 0, 0); exact > 0) return exact;
    // The stack keeps 15 characters of a longer name: take the one circuit they begin.
    if (name.size() < 15) return 0;
    int32_t found = 0;
    int32_t pos = OM_GetFirst(map);
    while (const int32_t h = OM_SearchMask(map, pos, 0, 0)) {
        if (h < 1) continue;
        if (!compat::toAnsi(circuitName(h)).startsWith(name)) continue;
        if (found != 0) return 0;
        found = h;
    }
    return found;
}

void FillHierImages(forms::ImageList& images) {
    images.Clear();
    images.setMaskColor(qRgb(192, 192, 192));
    images.setUseMaskColor(true);
    images.Add(picture(qRgb(255, 255, 160), false, true), QStringLiteral("ST_CIR"));
    images.Add(picture(qRgb(255, 128, 128), false, true), QStringLiteral("ST_CURCIR"));
    images.Add(picture(qRgb(128, 160, 255), true, false), QStringLiteral("ST_SUB"));
    images.Add(picture(qRgb(255, 255, 255), false, false), QStringLiteral("ST_COMP"));
}

void DisplayCurHierStructure(shared::ModuleContext& ctx, forms::TreeView& tree, forms::ImageList& images,
                             const QString& stackTopName, const TreeTexts& texts) {
    DisplayHierTreeFrom(ctx, tree, images, FindStackTopCircuit(stackTopName), texts);
}

void DisplayHierTreeFrom(shared::ModuleContext& ctx, forms::TreeView& tree, forms::ImageList& images,
                         int32_t top, const TreeTexts& texts) {
    const int32_t keep = DB_CurHier();
    tree.setUpdatesEnabled(false);
    // The view is told once, when the whole tree is in.
    std::optional<forms::TreeView::BatchFill> fill(std::in_place, tree);
    tree.Clear();
    tree.setImageList(&images);
    RowTexts t;
    RowTags tags;
    t.currentRoot =
        QStringLiteral(" ( ") % shared::Msg(ctx, texts.current, texts.currentNo) % QStringLiteral(" )");
    t.otherRoot = QStringLiteral(" ( ") % shared::Msg(ctx, texts.other, texts.otherNo) % QStringLiteral(" )");
    t.recursive =
        QStringLiteral("  ( ") % shared::Msg(ctx, texts.recursive, texts.recursiveNo) % QStringLiteral(" )");
    // Long circuit names scroll sideways instead of being cut.
    tree.header()->setStretchLastSection(false);
    // Measured once when the tree is complete, not again for every node added.
    tree.header()->setSectionResizeMode(0, QHeaderView::Interactive);
    const int32_t map = DB_HierarchyMap();
    OM_MaskAll(map, kVisitMark, kVisitMark);
    bool recursive = false;
    std::vector<spicedata::HierTreeRow> rows;
    // The walk clears the mark of every circuit it reaches.
    if (top > 0) {
        spicedata::BuildHierTreeText(true, top, recursive, rows);
        addTree(tree, rows, true, t, tags);
        // A circuit that cannot be walked is done with all the same.
        if (const int32_t o = OM_Object(map, top)) O_Mask(o, 0, kVisitMark);
    }
    // Walks only clear marks, so the circuits before the last one found stay done: the search goes on from
    // there instead of from the first circuit each time.
    int32_t pos = OM_GetFirst(map);
    for (;;) {
        int32_t other = 0;
        while (const int32_t h = OM_SearchMask(map, pos, kVisitMark, kVisitMark)) {
            if (h >= 1) {
                other = h;
                break;
            }
            // The simulator's flat circuit is never a tree of its own.
            if (const int32_t o = OM_Object(map, h)) O_Mask(o, 0, kVisitMark);
        }
        if (other == 0) break;
        spicedata::BuildHierTreeText(true, other, recursive, rows);
        if (rows.empty()) {
            if (const int32_t o = OM_Object(map, other)) O_Mask(o, 0, kVisitMark);  // unreadable: skipped
            continue;
        }
        addTree(tree, rows, false, t, tags);
    }
    OM_MaskAll(map, 0, kVisitMark);
    if (keep >= 1 && DB_CurHier() != keep) DB_SetCurHier(keep);
    fill.reset();
    tree.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree.setUpdatesEnabled(true);
}

}  // namespace oxl::designinfo
