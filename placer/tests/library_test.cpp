// The placer as an outside editor uses it: the library is loaded with dlopen and driven through its exports
// on layouts built with the kernel. The kernel side of the locked components is also checked directly.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QImage>
#include "oxlkrn/kernel.h"
#include "placer/kernel_layout.h"

#include "oxlkrn/draw.h"

using oxl::placer::LockedShape;
using oxl::placer::Point;
using oxl::placer::Rect;

namespace {

constexpr int32_t kStep = 254000;  // 0.1 inch

struct PlacerApi {
    void* handle = nullptr;
    int32_t (*SetParameters)(const int32_t*) = nullptr;
    int32_t (*DBaseOpen)() = nullptr;
    int32_t (*PlaceLocked)(int32_t) = nullptr;
    int32_t (*PlaceFirstComponent)(int32_t) = nullptr;
    int32_t (*PlaceNextComponent)(int32_t) = nullptr;
    int32_t (*GetStatus)(int32_t) = nullptr;
    int32_t (*GetErrorCode)() = nullptr;
    int32_t (*GetErrorFunction)() = nullptr;
    int32_t (*GetIDComp)() = nullptr;
    int32_t (*GetDBase_SymbolEntry)(int32_t, int32_t*) = nullptr;
    int32_t (*GetDBase_CompGridNumber)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                       int32_t*) = nullptr;
    int32_t (*GetSizeOfComp)() = nullptr;
    int32_t (*GetSizeOfCompNet)() = nullptr;
    int32_t (*GetSizeOfNet)() = nullptr;
    int32_t (*GetSizeOfNetNode)() = nullptr;
    int32_t (*GetSizeOfSymbol)() = nullptr;
    int32_t (*GetSizeOfSymbEntry)() = nullptr;
    int32_t (*GetSizeOfUsedMemory)() = nullptr;
    int32_t (*DBaseClose)() = nullptr;

    template <typename F>
    bool bind(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
        return f != nullptr;
    }

    bool load() {
        handle = dlopen(PLACER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        return bind(SetParameters, "PLCDLL_SetParameters") && bind(DBaseOpen, "PLCDLL_DBaseOpen") &&
               bind(PlaceLocked, "PLCDLL_PlaceLocked") &&
               bind(PlaceFirstComponent, "PLCDLL_PlaceFirstComponent") &&
               bind(PlaceNextComponent, "PLCDLL_PlaceNextComponent") && bind(GetStatus, "PLCDLL_GetStatus") &&
               bind(GetErrorCode, "PLCDLL_GetErrorCode") &&
               bind(GetErrorFunction, "PLCDLL_GetErrorFunction") && bind(GetIDComp, "PLCDLL_GetIDComp") &&
               bind(GetDBase_SymbolEntry, "PLCDLL_GetDBase_SymbolEntry") &&
               bind(GetDBase_CompGridNumber, "PLCDLL_GetDBase_CompGridNumber") &&
               bind(GetSizeOfComp, "PLCDLL_GetSizeOfComp") &&
               bind(GetSizeOfCompNet, "PLCDLL_GetSizeOfCompNet") &&
               bind(GetSizeOfNet, "PLCDLL_GetSizeOfNet") &&
               bind(GetSizeOfNetNode, "PLCDLL_GetSizeOfNetNode") &&
               bind(GetSizeOfSymbol, "PLCDLL_GetSizeOfSymbol") &&
               bind(GetSizeOfSymbEntry, "PLCDLL_GetSizeOfSymbEntry") &&
               bind(GetSizeOfUsedMemory, "PLCDLL_GetSizeOfUsedMemory") &&
               bind(DBaseClose, "PLCDLL_DBaseClose");
    }
};

struct Pad {
    Point at;
    int32_t rotation = 0;
};

class PlacerLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        ASSERT_TRUE(api.load()) << dlerror();
        api.DBaseClose();
    }
    void TearDown() override {
        if (api.DBaseClose) api.DBaseClose();
        if (api.handle) dlclose(api.handle);
        DB_DiscardDataBase();
        S_SetCompLocation(0, 0, 0, 0);
    }

    static int32_t addItem(int32_t symbol, KItemRecord rec) {
        return OA_Add(S_SymbolItemArray(symbol), I_MakeItem(rec));
    }

    static KItemRecord rectangle(const Rect& r, int32_t link = 0) {
        KItemRecord rec;
        rec.kind = 3;
        rec.attribute = 1;
        rec.link = link;
        rec.x = r.x1;
        rec.y = r.y1;
        rec.k1 = r.x2 - r.x1;
        rec.k2 = r.y2 - r.y1;
        return rec;
    }

    // A package whose pads are drilled and wider than high (padW x padH), with a rectangle as its outline.
    static int32_t package(const char* name, const std::vector<Pad>& pads, const Rect& outline,
                           int32_t padW = 60000, int32_t padH = 30000, int32_t wantedId = 0) {
        const int32_t id = S_CreateSymbol(wantedId, name);
        O_Mask(S_Symbol(id), 2, 2);
        addItem(id, rectangle(outline));
        if (pads.empty()) return id;
        const int32_t stack = S_MakePadStack();
        S_ChangePadStackHole(stack, 30000, 0);
        KItemRecord shape = rectangle({-padW / 2, -padH / 2, padW / 2, padH / 2});
        OA_Add(S_PadStackItemArray(stack), I_MakeItem(shape));
        const int32_t stackId = OM_Add(S_SymbolPadStackMap(id), stack, 0);
        for (std::size_t i = 0; i < pads.size(); ++i) {
            const int32_t e = int32_t(i) + 1;
            EXPECT_EQ(S_InsertEntry(id, e, pads[i].at.x, pads[i].at.y), e);
            S_ChangePadPadStack(id, e, stackId);
            if (pads[i].rotation) S_ChangePadRotation(id, e, pads[i].rotation);
        }
        return id;
    }

    static int32_t resistor() {
        return package("RES", {{{-101600, 0}}, {{101600, 0}}}, {-152400, -50800, 152400, 50800});
    }
    static int32_t eightPin() {
        std::vector<Pad> pads;
        for (int32_t y : {-381000, -127000, 127000, 381000}) pads.push_back({{-152400, y}});
        for (int32_t y : {381000, 127000, -127000, -381000}) pads.push_back({{152400, y}, 90000});
        return package("DIP8", pads, {-203200, -457200, 203200, 457200});
    }

    static void net(const std::vector<std::pair<int32_t, int32_t>>& pins, int32_t status = 5) {
        const int32_t id = N_CreateNet(0, status, "");
        ASSERT_NE(id, 0);
        for (const auto& [comp, pad] : pins) ASSERT_NE(N_CreateNode(id, 0, 0, 0, comp, pad), 0);
    }

    static void boardOutline(const Rect& b) {
        ASSERT_EQ(T_CreateTrace(-1, 2, 0), -1);
        const Point corners[5] = {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.y1}};
        for (const Point& c : corners) {
            const int32_t bp = T_CreateBendPoint(0, 0, c.x, c.y);
            ASSERT_NE(T_InsertRecord(-1, -1, 5, bp, 0, 0), 0);
        }
    }

    static void linked(int32_t symbol, int32_t link, int32_t x, int32_t y, const char* text) {
        const int32_t item = I_MakeText(x, y, 0, 10, 10, text, 1, 0, 0);
        I_ChangeItemLink(item, link);
        OA_Add(S_SymbolItemArray(symbol), item);
    }

    // Grids of side A group g (links 2g + 2 for x, 2g + 1 for y) and side B group g (links 2g + 10, 2g + 9).
    static void grid(int32_t symbol, int group, bool sideB, int32_t from, int32_t to, int32_t step) {
        const int32_t xLink = (sideB ? 10 : 2) + 2 * group;
        for (int32_t v = from; v <= to; v += step) {
            linked(symbol, xLink, v, 0, "+");
            linked(symbol, xLink - 1, 0, v, "+");
        }
    }

    static KLayoutCompRecord read(int32_t id) {
        KLayoutCompRecord rec{};
        EXPECT_NE(L_ReadComponent(id, rec), 0);
        return rec;
    }

    static Rect itemsFrame(int32_t id) {
        KRect f{};
        EXPECT_NE(L_FrameCompItems(id, f), 0);
        return {f.x1, f.y1, f.x2, f.y2};
    }

    std::array<int32_t, 15> parameters(int32_t parameterSymbol, int32_t keepOutSymbol) const {
        std::array<int32_t, 15> p{};
        p[0] = p[1] = 25400;
        p[2] = 50800;
        p[3] = parameterSymbol;
        p[4] = keepOutSymbol;
        p[5] = 10000;
        p[14] = 25400;
        return p;
    }

    PlacerApi api;
};

}  // namespace

TEST_F(PlacerLibrary, LayoutPlacedEndToEndThroughTheExports) {
    const Rect board{0, 0, 24 * kStep, 24 * kStep};
    boardOutline(board);
    const int32_t res = resistor(), dip = eightPin();
    const int32_t hole = package("HOLE", {}, {-101600, -101600, 101600, 101600});
    // Parameters: eight-pin parts in side A group 1 with a coarser grid; "J*" parts are type 6.
    const int32_t param = S_CreateSymbol(0, "PLCPARAM");
    linked(param, 22, 0, 0, "U*");
    linked(param, 37, 0, 0, "J*");
    grid(param, 0, false, kStep, 23 * kStep, kStep);
    grid(param, 1, false, kStep, 23 * kStep, 2 * kStep);
    grid(param, 0, true, kStep, 23 * kStep, kStep);
    const int32_t keepOut = S_CreateSymbol(0, "PLCKEEP");
    const Rect forbidden{14 * kStep, 14 * kStep, 18 * kStep, 18 * kStep};
    addItem(keepOut, rectangle(forbidden, 1));

    // Locked: an eight-pin part turned by 90 degrees and a resistor on side B.
    ASSERT_EQ(L_CreateComponent(1, "L1", 1 | 32, 0, dip, 1, 1270000, 1270000, 90000), 1);
    ASSERT_EQ(L_CreateComponent(2, "L2", 1 | 32 | 2, 0, res, 1, 3810000, 3810000, 0), 2);
    int32_t id = 3;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 1; i <= 5; ++i, ++id)
        ASSERT_EQ(L_CreateComponent(id, ("U" + std::to_string(i)).c_str(), 1, 0, dip, 1, 0, 0, 0), id);
    for (int i = 1; i <= 20; ++i, ++id)
        ASSERT_EQ(L_CreateComponent(id, ("R" + std::to_string(i)).c_str(), 1, 0, res, 1, 0, 0, 0), id);
#pragma GCC diagnostic pop
    ASSERT_EQ(L_CreateComponent(id++, "RB1", 1 | 2, 0, res, 1, 0, 0, 0), 28);
    ASSERT_EQ(L_CreateComponent(id++, "J1", 1, 0, res, 1, 0, 0, 0), 29);
    ASSERT_EQ(L_CreateComponent(id++, "H1", 1, 0, hole, 1, 0, 0, 0), 30);
    const int32_t last = id - 1;
    // Resistor r ties two eight-pin parts; the locked part joins the free pins of the eight-pin parts.
    auto uPin = [](int k) { return std::pair<int32_t, int32_t>{3 + k % 5, k / 5 + 1}; };
    for (int r = 0; r < 20; ++r) {
        net({{8 + r, 1}, uPin(2 * r)});
        net({{8 + r, 2}, uPin(2 * r + 1)});
    }
    net({{28, 1}, {2, 1}}, 7);  // the side B resistor and the locked one: a supply net
    net({{28, 2}, {2, 2}});
    net({{29, 1}, {1, 3}});
    net({{29, 2}, {1, 4}});
    net({{30, 1}});  // one pin on a part without pads: dropped
    std::map<int32_t, KLayoutCompRecord> before;
    for (int32_t c = 1; c <= last; ++c) before[c] = read(c);

    const auto params = parameters(param, keepOut);
    ASSERT_EQ(api.SetParameters(params.data()), 1);
    EXPECT_EQ(api.SetParameters(params.data()), 0);
    EXPECT_EQ(api.GetErrorCode(), 25);
    EXPECT_EQ(api.GetErrorFunction(), 18);
    ASSERT_EQ(api.DBaseOpen(), 1) << api.GetErrorCode() << "," << api.GetErrorFunction() << " at "
                                  << api.GetIDComp();
    EXPECT_EQ(api.GetErrorCode(), 0);
    EXPECT_EQ(api.GetIDComp(), 0);
    int32_t counts[8] = {};
    api.GetDBase_CompGridNumber(&counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5],
                                &counts[6], &counts[7]);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 8), (std::vector<int32_t>{23, 23, 12, 12, 0, 0, 0, 0}));
    EXPECT_EQ(api.GetStatus(1) & 0xF, 1 | 2);
    EXPECT_EQ(api.GetStatus(2) & 0xF, 1 | 2 | 4);
    EXPECT_EQ((api.GetStatus(3) >> 7) & 3, 1);    // U1: side A group 1
    EXPECT_EQ((api.GetStatus(29) >> 11) & 7, 6);  // J1: type 6
    // Net 41 is a supply net; there is no component 41.
    EXPECT_EQ(api.GetStatus(41), 16 | 32);
    EXPECT_EQ(api.GetStatus(45) & 16, 0);  // the one-pin net
    EXPECT_GT(api.GetSizeOfComp(), 0);
    EXPECT_GT(api.GetSizeOfSymbEntry(), 0);
    EXPECT_GE(api.GetSizeOfUsedMemory(), api.GetSizeOfComp() + api.GetSizeOfCompNet() + api.GetSizeOfNet() +
                                             api.GetSizeOfNetNode() + api.GetSizeOfSymbol() +
                                             api.GetSizeOfSymbEntry());
    int32_t record[4] = {};
    EXPECT_EQ(api.GetDBase_SymbolEntry(1, record),
              457200);  // the eight-pin part's outline, read first (by L1)
    EXPECT_EQ(record[0], -203200);

    // The editor's drawing target: each placed component is drawn on it.
    int32_t target = 0;
    // Layer 1 shown in red on a white board.
    uint8_t saved1[64], saved2[32], saved11[4];
    std::memcpy(saved1, E_SysTable(1), sizeof saved1);
    std::memcpy(saved2, E_SysTable(2), sizeof saved2);
    std::memcpy(saved11, E_SysTable(11), sizeof saved11);
    E_SysTable(1)[63] = 15;
    E_SysTable(2)[0] = 12;
    E_SysTable(11)[0] = 1;
    QImage image(300, 300, QImage::Format_RGB32);
    auto surface = K_ImageSurface(image);
    target = G_GetDC(surface.get());
    ASSERT_NE(target, 0);
    const KViewRecord view{board.x2 / 280, 300, 300, board.x2 / 2, board.y2 / 2, 4};
    ASSERT_EQ(G_OpenDC(target, view, 1), 1);
    G_ChangeBackgroundColor(target, 63);
    const QImage empty = image.copy();
    ASSERT_EQ(api.PlaceLocked(target), 1);
    ASSERT_EQ(api.PlaceFirstComponent(target), 1);
    for (int32_t c = 3; c <= last; ++c) EXPECT_EQ(api.GetStatus(c) & 8, 0);  // the locked ones stand in
    ASSERT_EQ(api.PlaceNextComponent(target), 1) << api.GetErrorCode() << "," << api.GetErrorFunction();
    G_CloseDC(target, 1);
    EXPECT_NE(image, empty);
    G_DeleteDC(target);
    surface.reset();
    std::memcpy(E_SysTable(1), saved1, sizeof saved1);
    std::memcpy(E_SysTable(2), saved2, sizeof saved2);
    std::memcpy(E_SysTable(11), saved11, sizeof saved11);
    EXPECT_EQ(api.GetErrorCode(), 21);
    EXPECT_EQ(api.GetErrorFunction(), 14);

    for (int32_t c = 1; c <= 2; ++c) {
        const KLayoutCompRecord now = read(c);
        EXPECT_EQ(now.x, before[c].x);
        EXPECT_EQ(now.y, before[c].y);
        EXPECT_EQ(now.angle, before[c].angle);
        EXPECT_EQ(now.status, before[c].status);
    }
    std::map<int32_t, Rect> bodies;
    for (int32_t c = 1; c <= last; ++c) {
        EXPECT_NE(api.GetStatus(c) & 8, 0) << c;
        bodies[c] = itemsFrame(c);
        if (c <= 2) continue;
        const KLayoutCompRecord now = read(c);
        EXPECT_TRUE(now.x != 0 || now.y != 0) << c;
        EXPECT_EQ(now.angle % 90000, 0);
        EXPECT_EQ(now.status & 2, before[c].status & 2) << c;
        // The lower-left corner of the body lies on its group's grid.
        const int32_t pitch = (c >= 3 && c <= 7) ? 2 * kStep : kStep;
        EXPECT_EQ((bodies[c].x1 - kStep) % pitch, 0) << c;
        EXPECT_EQ((bodies[c].y1 - kStep) % pitch, 0) << c;
        if (!(now.status & 2)) {
            EXPECT_FALSE(oxl::placer::overlaps(bodies[c], forbidden)) << c;
        }
    }
    for (int32_t a = 1; a <= last; ++a)
        for (int32_t b = a + 1; b <= last; ++b)
            if ((read(a).status & 2) == (read(b).status & 2)) {
                EXPECT_FALSE(oxl::placer::overlaps(bodies[a], bodies[b])) << a << " / " << b;
            }

    EXPECT_EQ(api.DBaseClose(), 1);
    EXPECT_EQ(api.GetErrorCode(), 0);
    EXPECT_EQ(api.GetStatus(3), 0);
    EXPECT_EQ(api.SetParameters(params.data()), 1);  // a new round may start

    // Without locked components the most connected one (U1, group 1's coarser grid) goes first, its
    // lower-left corner on the grid point nearest the board centre, turned to lie flat.
    O_Mask(L_Component(1), 0, 32);
    O_Mask(L_Component(2), 0, 32);
    ASSERT_EQ(api.DBaseOpen(), 1);
    ASSERT_EQ(api.PlaceLocked(0), 1);
    ASSERT_EQ(api.PlaceFirstComponent(0), 1);
    for (int32_t c = 1; c <= last; ++c) EXPECT_EQ(api.GetStatus(c) & 8, c == 3 ? 8 : 0) << c;
    EXPECT_EQ(itemsFrame(3).x1, 11 * kStep);
    EXPECT_EQ(itemsFrame(3).y1, 11 * kStep);
    EXPECT_EQ(read(3).angle, 270000);
    ASSERT_EQ(api.PlaceNextComponent(0), 1);
    for (int32_t c = 1; c <= last; ++c) EXPECT_EQ(api.GetStatus(c) & 8, 8) << c;
}

TEST_F(PlacerLibrary, FailuresSetTheirPair) {
    const auto params = parameters(0, 0);
    // No board outline yet.
    EXPECT_EQ(api.SetParameters(params.data()), 0);
    EXPECT_EQ(api.GetErrorCode(), 26);
    EXPECT_EQ(api.GetErrorFunction(), 18);
    EXPECT_EQ(api.SetParameters(nullptr), 0);
    EXPECT_EQ(api.GetErrorCode(), 31);
    // Loading before the parameters.
    EXPECT_EQ(api.DBaseOpen(), 0);
    EXPECT_EQ(api.GetErrorCode(), 32);
    EXPECT_EQ(api.PlaceNextComponent(0), 0);
    EXPECT_EQ(api.GetErrorCode(), 32);
    EXPECT_EQ(api.GetErrorFunction(), 14);

    // A footprint with pads whose pads cannot be framed on layer 1.
    boardOutline({0, 0, 20 * kStep, 20 * kStep});
    const int32_t pkg = S_CreateSymbol(0, "ODD");
    O_Mask(S_Symbol(pkg), 2, 2);
    addItem(pkg, rectangle({-50800, -50800, 50800, 50800}));
    const int32_t stack = S_MakePadStack();
    S_ChangePadStackHole(stack, 30000, 0);
    KItemRecord shape = rectangle({-20000, -20000, 20000, 20000});
    shape.style1 = 5;  // on layer index 5 only
    OA_Add(S_PadStackItemArray(stack), I_MakeItem(shape));
    const int32_t stackId = OM_Add(S_SymbolPadStackMap(pkg), stack, 0);
    S_InsertEntry(pkg, 1, 0, 0);
    S_ChangePadPadStack(pkg, 1, stackId);
    ASSERT_EQ(L_CreateComponent(7, "X7", 1, 0, pkg, 1, kStep, kStep, 0), 7);
    ASSERT_EQ(api.SetParameters(params.data()), 1);
    EXPECT_EQ(api.DBaseOpen(), 0);
    EXPECT_EQ(api.GetErrorCode(), 22);
    EXPECT_EQ(api.GetErrorFunction(), 12);
    EXPECT_EQ(api.GetIDComp(), 7);
    // The component was turned back as it stood.
    EXPECT_EQ(read(7).x, kStep);
}

// A pattern text longer than eight characters counts with its first eight: "RESISTOR1" typed for type 3 is
// the exact name RESISTOR.
TEST_F(PlacerLibrary, APatternTextCountsWithItsFirstEightCharacters) {
    boardOutline({0, 0, 20 * kStep, 20 * kStep});
    const int32_t res = resistor();
    const int32_t param = S_CreateSymbol(0, "PLCPARAM");
    linked(param, 34, 0, 0, "RESISTOR1");
    grid(param, 0, false, kStep, 19 * kStep, kStep);
    ASSERT_EQ(L_CreateComponent(1, "RESISTOR", 1, 0, res, 1, 0, 0, 0), 1);
    ASSERT_EQ(L_CreateComponent(2, "RESISTOR1", 1, 0, res, 1, 0, 0, 0), 2);
    const auto params = parameters(param, 0);
    ASSERT_EQ(api.SetParameters(params.data()), 1);
    ASSERT_EQ(api.DBaseOpen(), 1) << api.GetErrorCode() << "," << api.GetErrorFunction();
    EXPECT_EQ((api.GetStatus(1) >> 11) & 7, 3);
    EXPECT_EQ((api.GetStatus(2) >> 11) & 7, 0);
}

// A locked component turned by 90 degrees, with pads turned by their own rotation too: its pads block the
// board exactly where the kernel draws them, turned once.
TEST_F(PlacerLibrary, LockedPadsAreTurnedOnce) {
    const int32_t dip = eightPin();
    for (int32_t angle : {0, 90000, 180000, 270000}) {
        for (int32_t side : {0, 2}) {
            const int32_t id = L_CreateComponent(0, "L", 1 | 32 | side, 0, dip, 1, 1270000, 2540000, angle);
            ASSERT_NE(id, 0);
            LockedShape shape;
            oxl::placer::KernelPlacementHost host;
            ASSERT_EQ(host.lockedShape(id, shape), 0);
            ASSERT_EQ(shape.pads.size(), 8u);
            for (int32_t e = 1; e <= 8; ++e) {
                KEntryRecord er{};
                ASSERT_NE(L_ReadEntry(id, e, er), 0);
                // The pad is 60000 wide and 30000 high at rotation 0; turned a quarter it stands upright.
                const bool upright = (er.rotation / 90000) % 2 == 1;
                const int32_t hw = upright ? 15000 : 30000, hh = upright ? 30000 : 15000;
                const Rect expected{er.x - hw, er.y - hh, er.x + hw, er.y + hh};
                EXPECT_EQ(shape.pads[std::size_t(e - 1)], expected)
                    << "angle " << angle << " side " << side << " pad " << e;
            }
            OM_Delete(DB_LayCompMap(), id);
        }
    }
}

// Ids past the old fixed table sizes (components 4999, footprints 999, nets 4999) load and place: the tables
// grow with the layout.
// "Place next" answers 1 when everything that can be placed is placed, its pair then (21, 14), and 0 when it
// stops early with its own code: an answer of 0 either way told the layout editor that a finished placement
// had failed. A board with room for one resistor of two stops with "no free position" (29 or 30).
TEST_F(PlacerLibrary, PlaceNextAnswersOneWhenDoneAndZeroWhenItStops) {
    struct Case {
        const char* name;
        int32_t gridTo;  // the last grid line: room for both resistors or for one only
        int32_t answer;
    };
    for (const Case& c : {Case{"room for both", 19 * kStep, 1}, Case{"room for one", kStep, 0}}) {
        SCOPED_TRACE(c.name);
        api.DBaseClose();
        DB_DiscardDataBase();
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        const int32_t board = c.gridTo + 2 * kStep;
        boardOutline({0, 0, board, board});
        const int32_t pkg = package("RES", {{{-101600, 0}}, {{101600, 0}}}, {-152400, -50800, 152400, 50800});
        ASSERT_EQ(L_CreateComponent(1, "R1", 1, 0, pkg, 1, 0, 0, 0), 1);
        ASSERT_EQ(L_CreateComponent(2, "R2", 1, 0, pkg, 1, 0, 0, 0), 2);
        const int32_t n = N_CreateNet(1, 5, "N");
        N_CreateNode(n, 0, 0, 0, 1, 2);
        N_CreateNode(n, 0, 0, 0, 2, 1);
        const int32_t param = S_CreateSymbol(0, "PLCPARAM");
        grid(param, 0, false, kStep, c.gridTo, kStep);
        const auto params = parameters(param, 0);
        ASSERT_EQ(api.SetParameters(params.data()), 1);
        ASSERT_EQ(api.DBaseOpen(), 1) << api.GetErrorCode() << "," << api.GetErrorFunction();
        ASSERT_EQ(api.PlaceFirstComponent(0), 1);
        EXPECT_EQ(api.PlaceNextComponent(0), c.answer);
        if (c.answer == 1)
            EXPECT_EQ(std::make_pair(api.GetErrorCode(), api.GetErrorFunction()), std::make_pair(21, 14));
        else
            EXPECT_TRUE(api.GetErrorCode() == 29 || api.GetErrorCode() == 30) << api.GetErrorCode();
    }
}

TEST_F(PlacerLibrary, TablesGrowWithLargeIds) {
    boardOutline({0, 0, 20 * kStep, 20 * kStep});
    const int32_t pkg =
        package("RES", {{{-101600, 0}}, {{101600, 0}}}, {-152400, -50800, 152400, 50800}, 60000, 30000, 1500);
    ASSERT_EQ(pkg, 1500);
    ASSERT_EQ(L_CreateComponent(6000, "R1", 1, 0, pkg, 1, 0, 0, 0), 6000);
    ASSERT_EQ(L_CreateComponent(6001, "R2", 1, 0, pkg, 1, 0, 0, 0), 6001);
    const int32_t n = N_CreateNet(7000, 5, "N");
    ASSERT_EQ(n, 7000);
    N_CreateNode(n, 0, 0, 0, 6000, 2);
    N_CreateNode(n, 0, 0, 0, 6001, 1);
    const int32_t param = S_CreateSymbol(0, "PLCPARAM");
    grid(param, 0, false, kStep, 19 * kStep, kStep);
    const auto params = parameters(param, 0);
    ASSERT_EQ(api.SetParameters(params.data()), 1);
    ASSERT_EQ(api.DBaseOpen(), 1) << api.GetErrorCode() << "," << api.GetErrorFunction();
    EXPECT_EQ(api.GetSizeOfComp(), (6001 + 1) * 4);
    EXPECT_EQ(api.GetSizeOfNet(), (7000 + 1) * 4);
    EXPECT_EQ(api.GetSizeOfSymbol(), (1500 + 1) * 4);
    EXPECT_EQ(api.GetStatus(7000), 16);
    ASSERT_EQ(api.PlaceFirstComponent(0), 1);
    ASSERT_EQ(api.PlaceNextComponent(0), 1);
    EXPECT_EQ(api.GetStatus(6000) & 8, 8);
    EXPECT_EQ(api.GetStatus(6001) & 8, 8);
    EXPECT_EQ(api.GetStatus(7000), 16 | 64);
    // The two resistors lie side by side, their joined pins as close as the grid allows.
    KEntryRecord a{}, b{};
    ASSERT_NE(L_ReadEntry(6000, 2, a), 0);
    ASSERT_NE(L_ReadEntry(6001, 1, b), 0);
    EXPECT_LE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 3 * kStep);
}
