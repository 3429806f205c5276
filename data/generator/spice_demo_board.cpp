// Each flat circuit of the sample SPICE project gets a board: its resistors, capacitors, diode and transistor
// as the sample library's parts in a row, pin 1 of each on the left. The sources are bench supplies, drawn
// and simulated but not placed, as on the sample board; SUBTEST holds only sub-sheet and sub-circuit blocks
// and gets none. The schematic components keep no part of their own: the simulators take their values and
// models from the components as they are.
//
// Board positions in half grid steps (1.27 mm).
#include "data/generator/spice_demo_board.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/generator/board_kit.h"
#include "oxlkrn/kernel.h"
#include "shared/spicedata/demo_design.h"

namespace oxl::data {

namespace {

constexpr int32_t kStep = 127000;  // half of 0.1 inch

struct OnBoard {
    const char* name;
    const char* part;
    const char* package;
    std::vector<int32_t> pads;  // by symbol pin
};

struct CircuitBoard {
    const char* circuit;
    std::vector<OnBoard> parts;
};

const std::vector<CircuitBoard>& boards() {
    static const std::vector<CircuitBoard> all = {
        {"MAINHIER", {{"R1", "R1K", "0805", {1, 2}}, {"C1", "C1U", "0805", {1, 2}}}},
        {"RECTIFIER", {{"D1", "1N4148", "0805", {1, 2}}, {"R1", "R1K", "0805", {1, 2}}}},
        {"AMPLIFIER",
         {{"R1", "R47K", "0805", {1, 2}},
          {"R2", "R10K", "0805", {1, 2}},
          {"Q1", "BC547", "TO92", {1, 2, 3}},
          {"RC", "R4K7", "0805", {1, 2}},
          {"RE", "R1K", "0805", {1, 2}}}},
        {"DIVIDER", {{"RA", "R1K", "0805", {1, 2}}, {"RB", "R1K", "0805", {1, 2}}}},
    };
    return all;
}

}  // namespace

bool nameSpiceDemoPins(QString& error) {
    int32_t pos = OM_GetFirst(DB_SymbMap());
    while (const int32_t symbol = OM_SearchMask(DB_SymbMap(), pos, 0, 0)) {
        KEntryRecord e;
        for (int32_t k = 1; S_ReadEntry(symbol, k, e) != 0; ++k) {
            if (e.attrText && *e.attrText) continue;
            const std::string text = e.simName && *e.simName ? std::string(e.simName) : std::to_string(k);
            if (S_ChangeEntryAttrib(symbol, k, text.c_str(), 0) == 0) {
                error =
                    QStringLiteral("pin text of symbol ") + QString::fromLatin1(O_GetName(S_Symbol(symbol)));
                return false;
            }
        }
    }
    return true;
}

namespace {

// The frame of the outline of the current page (the branch the page's id names, as the editors find it);
// false when it has none.
bool pageOutlineFrame(KRect& frame) {
    return B_FrameBranchLines(-100 - DB_CurPage(), -1, frame) != 0;
}

// The frame of a component's symbol, pins and texts about its place.
bool componentFrame(int32_t c, const KComponentRecord& rec, KRect& frame) {
    frame = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    bool any = false;
    KRect r{};
    for (auto part : {C_FrameCompItems, C_FrameCompTexts, C_FrameCompEntries}) {
        if (part(c, r) == 0) continue;
        any = true;
        frame = {std::min(frame.x1, r.x1), std::min(frame.y1, r.y1), std::max(frame.x2, r.x2),
                 std::max(frame.y2, r.y2)};
    }
    frame = {frame.x1 - rec.x, frame.y1 - rec.y, frame.x2 - rec.x, frame.y2 - rec.y};
    return any;
}

}  // namespace

bool addSpiceDemoCopies(int32_t copies, QString& error, CopyLayout layout) {
    const int32_t current = DB_CurHier(), currentPage = DB_CurPage();
    const int32_t circuit = OM_FindName(DB_HierarchyMap(), "MAINHIER");
    if (circuit <= 0 || DB_SetCurHier(circuit) == 0) {
        error = QStringLiteral("no circuit MAINHIER");
        return false;
    }
    const int32_t r1 = OM_FindName(DB_SchCompMap(), "R1");
    KComponentRecord rec;
    int32_t in = 0, out = 0;
    if (r1 <= 0 || C_ReadComponent(r1, rec) == 0 || N_FindCompEntry(r1, 1, in) == 0 ||
        N_FindCompEntry(r1, 2, out) == 0 || DB_SetCurPage(rec.pageId) == 0) {
        error = QStringLiteral("MAINHIER: no connected R1");
        return false;
    }
    // R1's texts, its name among them, as each copy carries them.
    std::vector<KItemRecord> texts;
    const int32_t r1Texts = C_CompTextArray(r1);
    for (int32_t i = 1; i <= OA_GetCount(r1Texts); ++i) {
        KItemRecord t;
        if (I_ReadItem(OA_Object(r1Texts, i), t) != 0) texts.push_back(t);
    }
    spicedata::DemoBuilder b;
    // Rows of copies below the circuit, 3 grid steps apart across and 2 down.
    constexpr int32_t P = 254000;
    int32_t columns = 1;
    while (columns * columns < copies) ++columns;
    std::function<KPoint(int32_t)> place = [&](int32_t k) {
        return KPoint{((k - 1) % columns - columns / 2) * 3 * P, -8 * P - (k - 1) / columns * 2 * P};
    };
    if (layout == CopyLayout::Packed) {
        // A grid over the page inside its outline, as many columns to rows as the page is wide to high, each
        // copy with its symbol and texts wholly inside: the page's first view shows every one.
        KRect page{}, own{};
        if (!pageOutlineFrame(page) || !componentFrame(r1, rec, own)) {
            error = QStringLiteral("MAINHIER: no page outline or no frame of R1");
            return false;
        }
        // The longest name's text reaches further than R1's by its further characters (6 sixths each).
        const int32_t more = int32_t(std::to_string(copies + 1).size()) - 1;
        for (const KItemRecord& t : texts) {
            if (t.kind != 6 || !t.text || std::string(t.text) != "R1") continue;
            const int32_t reach = 6 * t.k1 * more;
            if ((t.angle + rec.angle) % 360000 == 0) {
                own.x2 += reach;
            } else {
                own = {own.x1 - reach, own.y1 - reach, own.x2 + reach, own.y2 + reach};
            }
        }
        const double across = double(page.x2 - page.x1) - double(own.x2 - own.x1),
                     down = double(page.y2 - page.y1) - double(own.y2 - own.y1);
        if (across <= 0 || down <= 0) {
            error = QStringLiteral("MAINHIER: R1 is larger than its page");
            return false;
        }
        columns = std::max(1, int32_t(std::ceil(std::sqrt(double(copies) * across / down))));
        const int32_t rows = std::max(1, (copies + columns - 1) / columns);
        const double dx = columns > 1 ? across / (columns - 1) : 0, dy = rows > 1 ? down / (rows - 1) : 0;
        const int32_t left = page.x1 - own.x1, top = page.y2 - own.y2;
        place = [=](int32_t k) {
            return KPoint{left + int32_t(std::floor((k - 1) % columns * dx)),
                          top - int32_t(std::floor((k - 1) / columns * dy))};
        };
    }
    int32_t from = out;
    for (int32_t k = 1; k <= copies; ++k) {
        const std::string name = std::string(1, 'R').append(std::to_string(k + 1));
        const int32_t to =
            k == copies ? b.ground() : N_CreateNet(0, 5, std::string("CH").append(std::to_string(k)).c_str());
        const KPoint at = place(k);
        const int32_t x = at.x, y = at.y;
        const int32_t c =
            to ? b.component(QString::fromStdString(name), rec.symbolId, {from, to}, x, y, rec.angle) : 0;
        bool ok = c != 0;
        for (size_t i = 0; i < texts.size() && ok; ++i) {
            const KItemRecord& t = texts[i];
            const char* text = t.text && std::string(t.text) == "R1" ? name.c_str() : t.text;
            int32_t item = 0;
            if (t.kind == 6) {
                item = I_MakeText(t.x, t.y, t.angle, t.k1, t.k2, text, t.attribute, t.style1, t.width);
                ok = item != 0 && I_ChangeItemAttr(item, t.attribute, t.style1, t.style2, t.width) != 0 &&
                     I_ChangeItemLink(item, t.link) != 0 && I_ChangeItemGap(item, t.gap) != 0;
            } else {
                item = t.kind == 8 ? I_MakeTTFText(t, text, t.fontName) : I_MakeItem(t);
            }
            ok = ok && item != 0 && OA_Add(C_CompTextArray(c), item) != 0;
        }
        const char* failed = !ok                         ? "its texts"
                             : !b.values(c, {{1, 1000}}) ? "its value"
                             : !b.simValues(c, {{QStringLiteral("R"), QStringLiteral("1k")}})
                                 ? "its simulation value"
                                 : nullptr;
        if (failed) {
            error = QStringLiteral("MAINHIER: cannot copy R1 as ") + QString::fromStdString(name) +
                    QStringLiteral(": ") + QLatin1String(failed);
            return false;
        }
        from = to;
    }
    DB_SetCurHier(current);
    DB_SetCurPage(currentPage);
    return true;
}

bool placeSpiceDemoBoards(const QString& libraries, QString& error, int32_t copies) {
    putBoardLayers();
    SampleLibraries lib(libraries);
    const int32_t current = DB_CurHier();
    bool ok = true;
    for (const CircuitBoard& board : boards()) {
        const int32_t circuit = OM_FindName(DB_HierarchyMap(), board.circuit);
        if (circuit <= 0 || DB_SetCurHier(circuit) == 0) {
            error = QStringLiteral("no circuit ") + QLatin1String(board.circuit);
            ok = false;
            break;
        }
        // Parts 4 steps apart on a line 4 steps above the board's lower edge, 4 steps of board round them.
        const int32_t count = static_cast<int32_t>(board.parts.size());
        // R1's copies in MAINHIER (R2, R3, ...) in rows above the line, 4 steps apart either way.
        const int32_t extra = std::string(board.circuit) == "MAINHIER" ? copies : 0;
        int32_t columns = count;
        while (columns * columns < extra) ++columns;
        for (int32_t k = 1; k <= extra && ok; ++k) {
            const std::string name = std::string(1, 'R').append(std::to_string(k + 1));
            const int32_t schematic = OM_FindName(DB_SchCompMap(), name.c_str());
            if (placeOnBoard(schematic, name.c_str(), lib.part("R1K"), lib.package("0805"), {1, 2},
                             (4 + 4 * ((k - 1) % columns)) * kStep, (8 + 4 * ((k - 1) / columns)) * kStep,
                             0) == 0) {
                error = QStringLiteral("MAINHIER: cannot place ") + QString::fromStdString(name);
                ok = false;
            }
        }
        const int32_t rows = extra > 0 ? (extra + columns - 1) / columns : 0;
        for (int32_t i = 0; i < count && ok; ++i) {
            const OnBoard& p = board.parts[static_cast<size_t>(i)];
            const int32_t schematic = OM_FindName(DB_SchCompMap(), p.name);
            if (placeOnBoard(schematic, p.name, lib.part(p.part), lib.package(p.package), p.pads,
                             (4 + 4 * i) * kStep, 4 * kStep, 0) == 0) {
                error =
                    QLatin1String(board.circuit) + QStringLiteral(": cannot place ") + QLatin1String(p.name);
                ok = false;
            }
        }
        if (ok && !boardOutline((4 + 4 * columns) * kStep, (8 + 4 * rows) * kStep)) {
            error = QLatin1String(board.circuit) + QStringLiteral(": board outline");
            ok = false;
        }
    }
    DB_SetCurHier(current);
    return ok;
}

}  // namespace oxl::data
