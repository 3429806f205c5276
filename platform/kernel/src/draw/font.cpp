// The vector (stroke) font: the built-in glyph table, the optional font file and its writer.
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/kernel/src/draw/draw_state.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn::draw {

namespace {

// Each glyph is a list of strokes separated by blanks; a stroke is a run of points "xy": x the digit 0 ... 4
// across the cell, y the digit of the height above the baseline plus 2 (0 ... 9: -2 ... 7; capitals reach 8).
struct GlyphText {
    // The byte the glyph is found under; parseGlyph never sees it, builtIn makes it the key of the
    // table.
    uint8_t code;
    const char* strokes;
};

// Read through parseGlyph alone. For example 'A', "022842 1535", becomes the strokes (0,0) (2,6)
// (4,0) and (1,3) (3,3): the height digit is lowered by 2, so the digit 2 is the baseline.
constexpr GlyphText kGlyphs[] = {
    {12, "02084502"},    // label marker
    {24, "1838361618"},  // degree sign
    {'!', "2824 2223"},
    {'"', "1816 3836"},
    {'#', "1218 3238 0444 0646"},
    {'$', "473818070615354443321203 2921"},
    {'%', "0248 0818170708 3343423233"},
    {'&', "42161728370403122244"},
    {'\'', "2826"},
    {'(', "38161432"},
    {')', "18363412"},
    {'*', "2327 0446 0644"},
    {'+', "2327 0545"},
    {',', "232211"},
    {'-', "0545"},
    {'.', "2223"},
    {'/', "0248"},
    {'0', "120307183847433212 0347"},
    {'1', "172822 1232"},
    {'2', "07183847460242"},
    {'3', "0718384746354443321203 1535"},
    {'4', "32380444"},
    {'5', "480805354443321203"},
    {'6', "4738180703123243443505"},
    {'7', "084812"},
    {'8', "15060718384746351504031232434435"},
    {'9', "0312324347381807061545"},
    {':', "2627 2324"},
    {';', "2627 232211"},
    {'<', "480542"},
    {'=', "0444 0646"},
    {'>', "084502"},
    {'?', "07183847462524 2223"},
    {'@', "343616144447381807031242"},
    {'A', "022842 1535"},
    {'B', "02083847463505 3544433202"},
    {'C', "4738180703123243"},
    {'D', "02083847433202"},
    {'E', "48080242 0535"},
    {'F', "480802 0535"},
    {'G', "47381807031232434525"},
    {'H', "0208 4248 0545"},
    {'I', "1838 2822 1232"},
    {'J', "4843321203"},
    {'K', "0208 4804 1542"},
    {'L', "080242"},
    {'M', "0208254842"},
    {'N', "02084248"},
    {'O', "120307183847433212"},
    {'P', "02083847463505"},
    {'Q', "120307183847433212 2442"},
    {'R', "02083847463505 2542"},
    {'S', "473818070615354443321203"},
    {'T', "0848 2822"},
    {'U', "080312324348"},
    {'V', "082248"},
    {'W', "0812253248"},
    {'X', "0842 0248"},
    {'Y', "082548 2522"},
    {'Z', "08480242"},
    {'[', "39191131"},
    {'\\', "0842"},
    {']', "19393111"},
    {'^', "062846"},
    {'_', "0141"},
    {'`', "1827"},
    {'a', "06364542 441403123243"},
    {'b', "0802 0516364543321203"},
    {'c', "461605031242"},
    {'d', "4842 4536160503123243"},
    {'e', "044445361605031242"},
    {'f', "4738281712 0636"},
    {'g', "4641301001 4536160504133344"},
    {'h', "0802 0516364542"},
    {'i', "2622 2827"},
    {'j', "3631201001 3837"},
    {'k', "0802 4603 1442"},
    {'l', "182822 1232"},
    {'m', "0602 05162522 25364542"},
    {'n', "0602 0516364542"},
    {'o', "120305163645433212"},
    {'p', "0600 0516364543321203"},
    {'q', "4640 4536160503123243"},
    {'r', "0602 042646"},
    {'s', "4616051434433202"},
    {'t', "1813223243 0636"},
    {'u', "0603123243 4642"},
    {'v', "062246"},
    {'w', "0612243246"},
    {'x', "0642 0246"},
    {'y', "0622 461000"},
    {'z', "06460242"},
    {'{', "39282615242231"},
    {'|', "2921"},
    {'}', "19282635242211"},
    {'~', "06173546"},
    {181, "0600 03123243 4642"},  // micro sign
};

// Letters of the upper half of the code page drawn as their base letter (192 ... 255).
constexpr char kFold[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo-ouuuuypy";
// 64 letters and the closing zero. glyphOf indexes this string with code - 192, up to 63, without
// a check of its own, so a letter dropped here would shift or end the folding.
static_assert(sizeof(kFold) == 65, "one base letter for each of the bytes 192 ... 255");

// Splits the text at blanks and reads the rest two characters at a time. Every run must have an
// even count of digits, since the loop looks at the closing zero only between pairs.
Glyph parseGlyph(const char* text) {
    Glyph g;
    Stroke s;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            if (!s.empty()) g.push_back(std::move(s));
            // A moved-from vector has no promised content, so it is emptied before the next
            // stroke. Runs of several blanks add no empty strokes either.
            s.clear();
            ++p;
            continue;
        }
        // "28" gives x 2 and y 8 - 2 = 6; "10" gives y -2, below the baseline.
        s.emplace_back(static_cast<int8_t>(p[0] - '0'), static_cast<int8_t>(p[1] - '0' - 2));
        p += 2;
    }
    // The last stroke has no blank after it, so it is stored here.
    if (!s.empty()) g.push_back(std::move(s));
    return g;
}

// Built on the first call and kept for the whole process, so the pointers glyphInfo keeps into
// this table never go stale.
const std::map<uint8_t, Glyph>& builtIn() {
    // Immutable once built.
    static const std::map<uint8_t, Glyph> table = [] {
        std::map<uint8_t, Glyph> t;
        for (const GlyphText& g : kGlyphs) t[g.code] = parseGlyph(g.strokes);
        // The blank is entered as a glyph without strokes; otherwise glyphOf would find nothing
        // for it and draw a question mark.
        t[' '] = {};
        return t;
    }();
    return table;
}

// Null means no entry, which is different from an entry without strokes. The lookup goes through
// find because operator[] would add an empty glyph.
const Glyph* find(const std::map<uint8_t, Glyph>& font, uint8_t code) {
    auto it = font.find(code);
    return it == font.end() ? nullptr : &it->second;
}

// Eight characters with no closing zero, so every use has to give the length 8 itself.
constexpr char kMagic[8] = {'O', 'X', 'L', 'V', 'F', 'N', 'T', '1'};
// Both limits are themselves allowed and hold for x and y alike.
constexpr int8_t kMinCoord = -8, kMaxCoord = 16;

// Reads a font file; false when it is not a whole, well-formed font.
bool parseFont(const QByteArray& bytes, std::map<uint8_t, Glyph>& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t n = static_cast<size_t>(bytes.size());
    size_t at = 0;
    // Hands out the next k bytes, or null without moving on when fewer are left. Since at never
    // passes n, the unsigned n - at cannot wrap round.
    auto take = [&](size_t k) -> const uint8_t* {
        if (n - at < k) return nullptr;
        const uint8_t* r = p + at;
        at += k;
        return r;
    };
    const uint8_t* magic = take(8);
    if (!magic || std::memcmp(magic, kMagic, 8) != 0) return false;
    const uint8_t* countBytes = take(2);
    if (!countBytes) return false;
    // Low byte first: the bytes 0 and 1 stand for 256, a glyph for every code, which one byte
    // could not hold.
    const int count = countBytes[0] | (countBytes[1] << 8);
    if (count < 1 || count > 256) return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* head = take(2);
        // A code given twice makes the whole file invalid instead of letting the later glyph win.
        if (!head || out.count(head[0])) return false;
        Glyph g;
        // A glyph may have no strokes, as the blank has, but a stroke with no points is refused
        // below.
        for (int s = 0; s < head[1]; ++s) {
            const uint8_t* points = take(1);
            if (!points || points[0] == 0) return false;
            const uint8_t* xy = take(2 * size_t{points[0]});
            if (!xy) return false;
            Stroke stroke;
            for (int k = 0; k < points[0]; ++k) {
                // Coordinates are signed bytes: 0xFE is -2, and 0xF8 is -8, the lowest one
                // accepted.
                const auto x = static_cast<int8_t>(xy[2 * k]), y = static_cast<int8_t>(xy[2 * k + 1]);
                if (x < kMinCoord || x > kMaxCoord || y < kMinCoord || y > kMaxCoord) return false;
                stroke.emplace_back(x, y);
            }
            g.push_back(std::move(stroke));
        }
        // The map fills as the file is read, so after a failure it may hold the first glyphs. The
        // caller passes a map of its own and drops it then.
        out[head[0]] = std::move(g);
    }
    // Bytes left over after the last glyph also make the file invalid.
    return at == n;
}

// A path reaches the kernel as the file system's own bytes, as every other path does.
QString localPath(const char* path) {
    return oxl::compat::paths::resolvePathNoCase(QFile::decodeName(path));
}

}  // namespace

const Glyph& glyphOf(uint8_t code) {
    static const Glyph empty;
    const auto& loaded = DS().font;
    const auto& base = builtIn();
    for (uint8_t c : {code, code == 176 ? uint8_t{24} : code,
                      code >= 192 ? static_cast<uint8_t>(kFold[code - 192]) : code}) {
        if (const Glyph* g = find(loaded, c)) return *g;
        if (const Glyph* g = find(base, c)) return *g;
    }
    // Control codes without a glyph draw nothing; 12 and 24 were already found in the built-in
    // table above.
    if (code < 32) return empty;
    // The question mark for an unknown code is the built-in one, even when the loaded font has its
    // own.
    if (const Glyph* g = find(base, '?')) return *g;
    return empty;
}

// Works out a glyph's extent and stroke facts once per code and keeps them in the drawing state. A
// set glyph pointer marks a finished entry; glyphOf returns a reference, so the pointer is never
// null afterwards, even for an empty glyph.
const GlyphInfo& glyphInfo(uint8_t code) {
    GlyphInfo& info = DS().glyphs[code];
    if (info.glyph) return info;
    info = GlyphInfo{};
    info.glyph = &glyphOf(code);
    for (const Stroke& s : *info.glyph) {
        if (s.size() == 1) info.single = true;
        // The point count of the first stroke that has more than one point; it stays 0 when there
        // is none.
        if (s.size() > 1 && info.firstRun == 0) info.firstRun = s.size();
        for (const auto& [gx, gy] : s) {
            info.low = std::min<int>(info.low, gx);
            info.high = std::max<int>(info.high, gx);
            info.yLow = std::min<int>(info.yLow, gy);
            info.yHigh = std::max<int>(info.yHigh, gy);
        }
    }
    return info;
}

}  // namespace oxlkrn::draw

using namespace oxlkrn;
using namespace oxlkrn::draw;

// Replaces the loaded font only after the whole file has been read and parsed, so a failed load
// leaves the font in use as it was.
int32_t G_VectorFontLoad(const char* path) {
    if (!path || !*path) return fail("no font file named");
    QFile f(localPath(path));
    // The font file is optional: without it the built-in font serves and nothing is wrong.
    if (!f.exists()) return 1;
    // A path from the settings may name a FIFO or a device, which would block or never end.
    // 256 glyphs of 255 strokes of 255 points stay far below the bound.
    QByteArray bytes;
    // The bound is 67,108,864 bytes; the largest font needs about 256 * 255 * 511 = 33,358,080, a
    // stroke being one count byte and 510 coordinate bytes.
    if (!oxl::compat::ReadFileBounded(f.fileName(), qint64(64) << 20, bytes))
        return fail("the font file cannot be read");
    std::map<uint8_t, Glyph> font;
    if (!parseFont(bytes, font)) return fail("the font file is damaged");
    DS().font = std::move(font);
    // The kept entries point into the font just replaced, so they must be dropped together with
    // it.
    DS().glyphs = {};
    return 1;
}

// Writes the font as it is in effect: for each code the loaded glyph, else the built-in one. Codes
// with neither are left out, and glyphOf goes on substituting them after the file is loaded again.
int32_t K_VectorFontWrite(const char* path) {
    if (!path || !*path) return fail("no font file named");
    std::map<uint8_t, Glyph> font;
    for (int code = 0; code < 256; ++code) {
        const auto& loaded = DS().font;
        auto it = loaded.find(static_cast<uint8_t>(code));
        if (it != loaded.end()) {
            font[static_cast<uint8_t>(code)] = it->second;
        } else if (const Glyph* g = find(builtIn(), static_cast<uint8_t>(code))) {
            font[static_cast<uint8_t>(code)] = *g;
        }
    }
    QByteArray out(kMagic, 8);
    // The count goes out low byte first, as parseFont reads it; a full 256 is written as 0 and 1.
    out.append(static_cast<char>(font.size() & 0xFF)).append(static_cast<char>(font.size() >> 8));
    for (const auto& [code, g] : font) {
        // Stroke and point counts take one byte each, so neither may exceed 255. The map keeps its
        // keys in order, so glyphs are written by rising code.
        out.append(static_cast<char>(code)).append(static_cast<char>(g.size()));
        for (const Stroke& s : g) {
            out.append(static_cast<char>(s.size()));
            for (const auto& [x, y] : s) out.append(static_cast<char>(x)).append(static_cast<char>(y));
        }
    }
    if (!oxl::compat::WriteFileSafely(localPath(path), out)) {
        return fail("the font file cannot be written");
    }
    return 1;
}
