// The preview symbols of the options dialog, written with the kernel's library calls.
//
// Units: design units of 10 nm; p is 0.1 inch. Every item carries a drawing category code in its first style
// byte (32 + the category's position: 0 to 31 schematic, 32 to 63 layout), so the preview shows the colours
// of the categories being edited. The symbols are not marked as layout symbols: the kernel would colour the
// board's items by layer instead.
#include "data/generator/preview_symbols.h"

#include <filesystem>
#include <vector>

#include "oxlkrn/kernel.h"

namespace oxl::data {
namespace {

constexpr int32_t p = 254000;

// Schematic categories by position.
constexpr int32_t kOutline = 0, kName = 1, kValue = 3, kPinText = 6, kBus = 7, kBusName = 8, kWire = 10,
                  kJunction = 11, kNetName = 12;
// Layout categories by position.
constexpr int32_t kPad = 32, kVia = 33, kNodeMarker = 34, kTrace = 35, kAirgap = 60, kBoardOutline = 61;

int32_t code(int32_t category) {
    return 32 + category;
}

bool add(int32_t symbol, int32_t item) {
    return item && OA_Add(S_SymbolItemArray(symbol), item) != 0;
}

bool line(int32_t symbol, int32_t category, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
    KItemRecord r;
    r.kind = 1;
    r.attribute = 1;
    r.x = x1, r.y = y1, r.k1 = x2 - x1, r.k2 = y2 - y1;
    r.style1 = static_cast<uint8_t>(code(category));
    r.width = width;
    return add(symbol, I_MakeItem(r));
}

bool rect(int32_t symbol, int32_t category, int32_t x, int32_t y, int32_t w, int32_t h, int32_t width,
          bool dashed = false) {
    KItemRecord r;
    r.kind = 3;
    r.attribute = 1;
    r.x = x, r.y = y, r.k1 = w, r.k2 = h;
    r.style1 = static_cast<uint8_t>(code(category));
    r.style2 = dashed ? 2 : 0;
    r.width = width;
    return add(symbol, I_MakeItem(r));
}

bool circle(int32_t symbol, int32_t category, int32_t x, int32_t y, int32_t radius, bool filled) {
    KItemRecord r;
    r.kind = 4;
    r.attribute = 1;
    r.x = x, r.y = y, r.k1 = radius;
    r.style1 = static_cast<uint8_t>(code(category));
    r.style2 = filled ? 16 : 0;
    r.width = 10000;
    return add(symbol, I_MakeItem(r));
}

bool text(int32_t symbol, int32_t category, int32_t x, int32_t y, const char* t, int32_t height = 150000) {
    // Vector-font sizes are sixths of the height and of a character's advance.
    return add(symbol, I_MakeText(x, y, 0, height / 9, height / 6, t, 1, code(category), 10000));
}

// A resistor between two wires, a junction with a branch, a net name and a bus.
int32_t makeSchematic() {
    const int32_t id = S_CreateSymbol(0, "@SYMB0");
    if (!id || !O_Mask(S_Symbol(id), 1, -1)) return 0;
    bool ok = rect(id, kOutline, -2 * p, -p / 2, 4 * p, p, 15000) &&
              line(id, kOutline, -4 * p, 0, -2 * p, 0, 15000) &&
              line(id, kOutline, 2 * p, 0, 4 * p, 0, 15000);
    const int32_t pins[2] = {-4 * p, 4 * p};
    for (int32_t n = 1; ok && n <= 2; ++n) {
        const int32_t x = pins[n - 1];
        ok = S_InsertEntry(id, n, x, 0) == n && S_ChangeEntryAttrib(id, n, n == 1 ? "1" : "2", 0) &&
             text(id, kPinText, x + (n == 1 ? p / 4 : -p), p / 5, n == 1 ? "1" : "2", 80000);
    }
    ok = ok && text(id, kName, -p, p, "R1") && text(id, kValue, -p, -3 * p / 2, "10K") &&
         line(id, kWire, -8 * p, 0, -4 * p, 0, 10000) && line(id, kWire, 4 * p, 0, 10 * p, 0, 10000) &&
         line(id, kWire, 7 * p, 0, 7 * p, -3 * p, 10000) && circle(id, kJunction, 7 * p, 0, p / 4, true) &&
         text(id, kNetName, 8 * p, p / 3, "OUT") && line(id, kWire, 7 * p, -3 * p, 7 * p, -4 * p, 10000) &&
         line(id, kBus, -8 * p, -4 * p, 10 * p, -4 * p, 50000) &&
         text(id, kBusName, -7 * p, -7 * p / 2, "D[0:7]");
    return ok ? id : 0;
}

// A board outline with a two-pad part, traces, a via, air gaps and the categories' names as texts.
int32_t makeLayout() {
    const int32_t id = S_CreateSymbol(0, "@SYMB1");
    if (!id || !O_Mask(S_Symbol(id), 1, -1)) return 0;
    bool ok = rect(id, kBoardOutline, -8 * p, -5 * p, 16 * p, 10 * p, 20000);
    for (int32_t x : {-2 * p, 2 * p}) {
        ok = ok && circle(id, kPad, x, 0, 3 * p / 8, true) && circle(id, kAirgap, x, 0, p / 2, false);
    }
    ok = ok && rect(id, kPad, -p / 2, 2 * p - p / 3, p, 2 * p / 3, 10000) &&
         line(id, kTrace, -2 * p, 0, -6 * p, 0, 40000) && line(id, kTrace, 2 * p, 0, 5 * p, -3 * p, 40000) &&
         line(id, kNodeMarker, 0, 2 * p, -2 * p, 0, 30000) && circle(id, kVia, 5 * p, -3 * p, p / 3, false) &&
         circle(id, kVia, 5 * p, -3 * p, p / 6, true) && text(id, kPad, -7 * p, 4 * p, "Board Outline") &&
         text(id, kPad, -7 * p, -9 * p / 2, "Airgaps") && text(id, kPad, 3 * p, -9 * p / 2, "Via hole") &&
         text(id, kPad, -p, 3 * p, "U1");
    return ok ? id : 0;
}

bool store(int32_t lib, int32_t id, const char* name) {
    const int32_t w = E_OpenLibToWrite(lib, name);
    if (w <= 0) return false;
    const int32_t saved = S_SaveSymbol(id, w);
    return E_CloseLibWrite(lib) != 0 && saved != 0;
}

bool writeLibrary(const std::string& path, std::string& error) {
    const int32_t schematic = makeSchematic(), layout = makeLayout();
    if (!schematic || !layout) {
        error = "cannot make the preview symbols";
        return false;
    }
    int32_t lib = E_OpenLibrary(path.c_str(), "OxlenSLL20", -1);
    if (lib <= 0) {
        error = "cannot create " + path;
        return false;
    }
    const bool stored = store(lib, schematic, "@SYMB0") && store(lib, layout, "@SYMB1");
    E_CloseLibrary(lib);
    if (!stored) {
        error = "cannot write " + path;
        return false;
    }
    lib = E_OpenLibrary(path.c_str(), "OxlenSLL20", 0);
    bool good = lib > 0;
    for (const char* name : {"@SYMB0", "@SYMB1"}) {
        const int32_t entry = good ? E_OpenLibToRead(lib, name) : 0;
        good = good && entry > 0 && S_LoadSymbol(-1, entry) == -1;
        OM_Delete(DB_SymbMap(), -1);
    }
    if (lib > 0) E_CloseLibrary(lib);
    if (!good) error = "cannot read the preview symbols back from " + path;
    return good;
}

}  // namespace

bool writePreviewSymbols(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder;
        return false;
    }
    const std::string path = folder + "/SCHLAY.PRV";
    std::filesystem::remove(path, ec);
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    if (!DB_CreateDataBase("PREVIEWS", circuit, page)) {
        error = "cannot create a database";
        return false;
    }
    const bool done = writeLibrary(path, error);
    DB_DiscardDataBase();
    return done;
}

}  // namespace oxl::data
