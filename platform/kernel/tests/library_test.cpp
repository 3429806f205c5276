// Library files: writing, reading back, the bytes the list readers rely on, and damaged files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"
#include "oxlkrn/library_batch.h"
#include "oxlkrn/library_steps.h"
#include "platform/kernel/tests/kernel_fixture.h"
#include "platform/testkit/cpu_time.h"

namespace {

using oxl::testkit::cpuMs;
using oxl::testkit::kSlower;

// Field separator inside property and third texts. As a std::string it lets a chain of literals
// join with +, and it keeps the byte apart from the next letters: written as "\x80DIP", the hex
// escape would swallow the D as another digit.
const std::string kSep(1, '\x80');

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string,
// since the iterator of a failed stream equals the end iterator, so check the size before handing
// the result to le32.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts the file to nothing and rewrites it in place, in contrast to the rename that one cache test
// uses. The stream closes on return, so a reader called next sees all the bytes. A failed write is
// not reported.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes, lowest first, starting from the highest so that each shift makes room for the
// next: 14 00 00 00 (hex) gives 20. The cast to uint8_t stops bytes of 0x80 and above from being
// sign-extended into the result. The caller must make sure that at + 4 lies within the string.
int32_t le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

// Overwrites four bytes and does not grow the string, so the field must already exist. Going
// through uint32_t makes negative values well defined: -1 becomes FF FF FF FF, and 21 becomes 15
// 00 00 00 (hex).
void putLe32(std::string& b, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// The write sequence every module uses: open for change, open the write, save, close the write, close.
int32_t storeSymbol(const std::string& path, int32_t id, const char* name) {
    // Mode -1 opens for change and accepts a missing file, so the first store into a new path
    // creates the library. Mode 0 would fail there.
    const int32_t lib = E_OpenLibrary(path.c_str(), "OxlenSLL20", -1);
    if (lib <= 0) return 0;
    int32_t stored = 0;
    const int32_t w = E_OpenLibToWrite(lib, name);
    if (w > 0) {
        const int32_t saved = S_SaveSymbol(id, w);
        // The close stands on the left of && so that it runs even when the save failed. The other
        // way round, a failed save would leave the write open. The result is 1 only when both
        // succeeded.
        stored = E_CloseLibWrite(lib) && saved;
    }
    // Reached also when no write could be opened, for instance because of a refused name, so the
    // handle is released on every path after a successful open.
    E_CloseLibrary(lib);
    return stored;
}

// The part twin of storeSymbol: same order of calls, but with the part signature and D_SaveDevice.
// The signature has to fit the object, since a device is refused by a symbol library's write.
int32_t storePart(const std::string& path, int32_t id, const char* name) {
    const int32_t lib = E_OpenLibrary(path.c_str(), "OxlenDLL20", -1);
    if (lib <= 0) return 0;
    int32_t stored = 0;
    const int32_t w = E_OpenLibToWrite(lib, name);
    if (w > 0) {
        const int32_t saved = D_SaveDevice(id, w);
        stored = E_CloseLibWrite(lib) && saved;
    }
    E_CloseLibrary(lib);
    return stored;
}

// Loads the named object under id; 0 when the library or the object is not there.
int32_t loadSymbol(const std::string& path, int32_t id, const char* name) {
    const int32_t lib = E_OpenLibrary(path.c_str(), "OxlenSLL20", 0);
    if (lib <= 0) return 0;
    const int32_t entry = E_OpenLibToRead(lib, name);
    // The load must come before the library is closed, because closing releases the entry and a
    // later load with it gives 0. An id of 0 lets the kernel choose the id; any other accepted id
    // is used as given, and got tells which one it was.
    const int32_t got = entry > 0 ? S_LoadSymbol(id, entry) : 0;
    E_CloseLibrary(lib);
    return got;
}

// Works like loadSymbol, with the part signature and D_LoadDevice. The result is the id of the
// loaded device, which is negative for a negative id, so callers compare it with the id they asked
// for instead of testing for greater than 0.
int32_t loadPart(const std::string& path, int32_t id, const char* name) {
    const int32_t lib = E_OpenLibrary(path.c_str(), "OxlenDLL20", 0);
    if (lib <= 0) return 0;
    const int32_t entry = E_OpenLibToRead(lib, name);
    const int32_t got = entry > 0 ? D_LoadDevice(id, entry) : 0;
    E_CloseLibrary(lib);
    return got;
}

// Walks the directory by index until the kernel answers with a null pointer, copying each name
// before the library is closed. A library that does not open and one without objects both give an
// empty list.
std::vector<std::string> dirNames(const std::string& path, const char* signature) {
    std::vector<std::string> names;
    const int32_t lib = E_OpenLibrary(path.c_str(), signature, 0);
    if (lib <= 0) return names;
    for (int32_t i = 0; const char* n = E_GetLibDirName(lib, i); ++i) names.emplace_back(n);
    E_CloseLibrary(lib);
    return names;
}

// ---- an independent reader, from the list generator's byte rules ----

struct DirectoryEntry {
    std::string name;
    // The position counts from 1, so the block starts at byte position - 1 of the file: the first
    // block, at byte 20, has position 21. Position 0 stands for no data.
    int32_t position = 0, length = 0;
};

// Status 0: directory loaded and the library has data; 1: no data.
int readLibraryDirectory(const std::string& file, std::vector<DirectoryEntry>& dir) {
    // The header holds the directory's byte offset at 12 and its entry count at 16. Nothing is
    // checked against the file size here, so this reader is for well-formed files only.
    const int32_t offset = le32(file, 12), count = le32(file, 16);
    // Entries are numbered from 1, with a blank one before and after them. The blank at the end
    // also makes dir[1] exist when the count is 0.
    dir.assign(static_cast<size_t>(count) + 2, DirectoryEntry{});
    for (int32_t i = 0; i < count; ++i) {
        // Each entry takes 72 bytes: 64 for the name, 4 for the position and 4 for the length. The
        // second entry of a directory at 1000 is therefore at 1072, with its position at 1136 and
        // its length at 1140.
        const size_t at = static_cast<size_t>(offset) + 72 * static_cast<size_t>(i);
        std::string field = file.substr(at, 64);
        dir[static_cast<size_t>(i) + 1].name = field.substr(0, field.find('\0'));
        dir[static_cast<size_t>(i) + 1].position = le32(file, at + 64);
        dir[static_cast<size_t>(i) + 1].length = le32(file, at + 68);
    }
    // With no entries dir[1] is the blank filler, whose position of 0 gives status 1.
    return dir[1].position != 0 ? 0 : 1;
}

// Removes blanks at both ends and nothing else; tabs and the 0x80 separator stay. For "  AB " the
// first kept index is 2 and the last is 3, so two characters are taken. An empty or all-blank text
// gives an empty string.
std::string trimBlanks(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

struct PartReferences {
    bool packageKnown = false;
    // The token is the whole text in front of the first "AS" mark, the package only its part up to
    // the first blank: "DIP14 Quad NAND..." gives "DIP14".
    std::string packageToken, package;
    std::vector<std::string> symbols;
};

// Finds names by what follows them. The block is cut at its NULs, and a short token starting with
// "AS" makes the token before it the package text. After that, each short token starting with "AP"
// makes the token before it a symbol name. Only tokens that pass the filter count as the one
// before.
PartReferences extractPartReferences(const std::string& block) {
    PartReferences r;
    // The empty first element means there is a token before the first real one. If "AS" is the
    // first token kept, listed has two elements and the package text comes out empty, as it does
    // for the part BARE.
    std::vector<std::string> listed{""};
    size_t p = 0;
    while (p < block.size()) {
        const size_t nul = block.find('\0', p);
        // A tail without a closing NUL is not a token and is dropped.
        if (nul == std::string::npos) break;
        const std::string tok = trimBlanks(block.substr(p, nul - p));
        p = nul + 1;
        // Skips tokens whose first byte is '-' (45) or below, which covers the kernel's own tokens
        // starting with '+' (43). Names such as "-HIDDEN" and "+ALSO" go the same way, while
        // digits start at 48 and stay. The unsigned cast keeps bytes of 0x80 and above from
        // counting as negative and being skipped.
        if (tok.empty() || static_cast<uint8_t>(tok[0]) <= 45) continue;
        listed.push_back(tok);
        const bool shortTok = tok.size() <= 5;
        if (!r.packageKnown) {
            if (shortTok && tok.rfind("AS", 0) == 0) {
                // Once this is set the "AS" test is no longer reached, so the first such mark in
                // the block decides the package.
                r.packageKnown = true;
                r.packageToken = listed[listed.size() - 2];
                r.package = r.packageToken.substr(0, r.packageToken.find(' '));
            }
        } else if (shortTok && tok.rfind("AP", 0) == 0) {
            // The token itself was pushed just above, so the one before it sits at size() - 2. A
            // symbol used by several gates is listed once for each of them.
            r.symbols.push_back(listed[listed.size() - 2]);
        }
    }
    return r;
}

// Drops the package name up to the first blank and cuts the rest at each 0x80. Empty fields are
// kept, so a field's index does not depend on its neighbours: "DIP14 a", separator, separator, "b"
// gives "a", "" and "b".
std::vector<std::string> splitDescriptionFields(const std::string& packageToken) {
    const std::string t = trimBlanks(packageToken);
    const size_t blank = t.find(' ');
    std::vector<std::string> fields;
    // Without a blank there is no description, and the result has no fields at all. A blank with
    // no separator after it gives exactly one field.
    if (blank == std::string::npos) return fields;
    std::string rest = t.substr(blank + 1);
    size_t at = 0;
    for (;;) {
        const size_t sep = rest.find('\x80', at);
        // The last field runs to the end of the text. If the text ends with a separator, the next
        // round starts at its end and adds an empty last field.
        fields.push_back(rest.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
        if (sep == std::string::npos) break;
        at = sep + 1;
    }
    return fields;
}

// ---- fixtures ----

class LibraryTest : public KernelTest {
protected:
    // A 7400-style part: four gates of the symbol "NAND2", supply pins 14 and 7, a thermal record.
    int32_t makeGatePart(const char* name) {
        // The package name, a blank, then ten fields parted by 0x80. The third and the ninth are
        // empty on purpose, so a reader that merges neighbouring separators would give fewer than
        // the ten fields the list reader test expects.
        const std::string third = "DIP14 Quad NAND" + kSep + "IDX7400" + kSep + "" + kSep + "Generic" + kSep +
                                  "Logic" + kSep + "TTL" + kSep + "DIP" + kSep + "7" + kSep + "" + kSep +
                                  "NAND2";
        const int32_t id = D_CreateDevice(0, name, "U", third.c_str());
        D_AddPin(D_SupplyPinArray(id), 14, "VCC");
        D_AddPin(D_SupplyPinArray(id), 7, "GND");
        const char* gates[] = {"A", "B", "C", "D"};
        for (int g = 0; g < 4; ++g) {
            const int32_t n = D_AddGroup(id, gates[g], "NAND2");
            // Gate g gets the pins 3g + 1 to 3g + 3. The third gate (g = 2) has 7, 8 and 9, hence
            // the number 9 expected for its third pin after reading back.
            D_AddPin(D_GroupPinArray(id, n), 3 * g + 1, "IN1");
            D_AddPin(D_GroupPinArray(id, n), 3 * g + 2, "IN2");
            D_AddPin(D_GroupPinArray(id, n), 3 * g + 3, "OUT");
        }
        const int32_t file = FO_CreateFile(D_Device(id), 0, "$PART_THERMO");
        uint8_t record[40];
        // The values wrap at 256: byte 39 is 273, stored as 17. The record starts with a zero
        // byte, so it begins as "+x00" in the written block, which the damaged block cases search
        // for.
        for (int i = 0; i < 40; ++i) record[i] = static_cast<uint8_t>(i * 7);
        FO_Write(D_Device(id), file, record, 40);
        return id;
    }

    // A schematic symbol with two pins, a line, a text carrying 0x80 and high bytes, a picture and a file.
    int32_t makeSymbol(const char* name) {
        const int32_t id = S_CreateSymbol(0, name);
        // The mask -1 covers all bits, so the status becomes exactly 33, the value checked after
        // loading.
        O_Mask(S_Symbol(id), 33, -1);
        S_ChangeSimCode(id, 7);
        S_ChangePropertyText(id,
                             ("Two-input NAND" + kSep + "Gate" + kSep + "7" + kSep + "X\\NAND\\1").c_str());
        S_InsertEntry(id, 1, -254000, 0);
        // The byte 0xB5 lies outside ASCII and checks that entry texts pass through the file as
        // bytes, without conversion.
        S_ChangeEntryAttrib(id, 1, "IN\xB5", 3);
        S_ChangeEntryPA(id, 1, 1000, -2000, 90000);
        S_ChangeEntrySimName(id, 1, "A");
        S_InsertEntry(id, 2, 254000, 0);
        S_ChangeEntryAttrib(id, 2, "OUT", 0);
        KItemRecord line;
        line.kind = 1;
        line.attribute = 1;
        line.x = -254000, line.y = 0, line.k1 = 254000, line.k2 = 100;
        line.style1 = 40, line.style2 = 200, line.width = 1500;
        // The order of the OA_Add calls fixes the item numbers used after loading: 1 the line, 2
        // the text, 3 the TrueType text, 4 the picture.
        OA_Add(S_SymbolItemArray(id), I_MakeItem(line));
        // The letter t is no hex digit, so the escape before it ends there and the literal holds
        // three bytes.
        const std::string text = "R" + kSep + "\xE9t\xE9";
        OA_Add(S_SymbolItemArray(id), I_MakeText(0, 50000, 0, 1000, 800, text.c_str(), 34, 41, 100));
        KItemRecord tt;
        tt.attribute = 4, tt.x = 5, tt.y = 6, tt.k1 = 7, tt.k2 = 8;
        OA_Add(S_SymbolItemArray(id), I_MakeTTFText(tt, "TrueType", "Sans"));
        KItemRecord pic;
        pic.kind = 7, pic.width = 1000, pic.gap = 2000;
        const int32_t picItem = I_MakeItem(pic);
        OA_Add(S_SymbolItemArray(id), picItem);
        const int32_t file = FO_CreateFile(S_Symbol(id), 0, "!SPICE");
        // Starts with a NUL and holds 0xFF and 0x80, so code that treated the content as a C
        // string would lose it. The length of 6 passed to FO_Write leaves out the literal's
        // closing NUL.
        const char bytes[] = "\x00\x01\xFF\x80zz";
        FO_Write(S_Symbol(id), file, bytes, 6);
        return id;
    }

    // A package with two pads using two padstacks of its own map.
    int32_t makePackage(const char* name) {
        const int32_t id = S_CreateSymbol(0, name);
        O_Mask(S_Symbol(id), 2, -1);
        const int32_t map = S_SymbolPadStackMap(id);
        // The two padstacks get the ids 5 and 10, not 1 and 2, so a reader that renumbers them or
        // mistakes the position for the id is caught. Their second hole values, 11 and 22, tell
        // them apart, as does style1 of the square.
        for (int32_t ps = 1; ps <= 2; ++ps) {
            const int32_t h = S_MakePadStack();
            S_ChangePadStackHole(h, ps == 1 ? 80000 : 0, ps * 11);
            KItemRecord square;
            square.kind = 2, square.x = 0, square.y = 0, square.k1 = 150000, square.k2 = 150000;
            square.style1 = static_cast<uint8_t>(ps);
            OA_Add(S_PadStackItemArray(h), I_MakeItem(square));
            OM_Add(map, h, ps * 5);
        }
        S_InsertEntry(id, 1, 0, 0);
        // The pad names its padstack by the id in the symbol's own map, so the map has to be
        // filled first.
        S_ChangePadPadStack(id, 1, 5);
        S_InsertEntry(id, 2, 254000, 0);
        S_ChangePadPadStack(id, 2, 10);
        S_ChangePadRotation(id, 2, 90000);
        return id;
    }
};

TEST_F(LibraryTest, SymbolsWrittenAndReadBack) {
    const std::string lib = path("GATES.SYMBOL");
    const int32_t sym = makeSymbol("NAND2");
    const int32_t pkg = makePackage("DIP14");
    ASSERT_EQ(storeSymbol(lib, sym, "NAND2"), 1);
    ASSERT_EQ(storeSymbol(lib, pkg, "DIP14"), 1);
    // A "@COPY@" working copy is stored under its real name.
    const int32_t copy = S_CopySymbol(sym, 0);
    // The object's own name and the name given to the library differ here. After loading, the
    // symbol must be called "INV", without the prefix.
    O_Rename(S_Symbol(copy), "@COPY@INV");
    ASSERT_EQ(storeSymbol(lib, copy, "INV"), 1);
    // The directory is in name order, although NAND2 was stored first.
    EXPECT_EQ(dirNames(lib, "OxlenSLL20"), (std::vector<std::string>{"DIP14", "INV", "NAND2"}));

    // Throws away the design that made the objects, so whatever is found below can only have come
    // from the file. It also restarts the ids: the first symbol loaded with id 0 gets 1.
    DB_DiscardDataBase();
    std::string c = "MAINHIER", p = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Other", c, p), 0);
    const int32_t s = loadSymbol(lib, 0, "NAND2");
    ASSERT_EQ(s, 1);
    KSymbolRecord rec;
    ASSERT_EQ(S_ReadSymbol(s, rec), 1);
    EXPECT_STREQ(rec.name, "NAND2");
    EXPECT_EQ(rec.status, 33);
    EXPECT_EQ(rec.simCode, 7);
    EXPECT_EQ(std::string(rec.propertyText),
              "Two-input NAND" + kSep + "Gate" + kSep + "7" + kSep + "X\\NAND\\1");
    ASSERT_EQ(rec.entryCount, 2);
    KEntryRecord e;
    ASSERT_EQ(S_ReadEntry(s, 1, e), 1);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.x, -254000);
    EXPECT_STREQ(e.attrText, "IN\xB5");
    EXPECT_EQ(e.attrValue, 3);
    EXPECT_EQ(e.attrX, 1000);
    EXPECT_EQ(e.attrY, -2000);
    EXPECT_EQ(e.attrAngle, 90000);
    EXPECT_STREQ(e.simName, "A");
    ASSERT_EQ(OA_GetCount(S_SymbolItemArray(s)), 4);
    KItemRecord it;
    // I_ReadItem returns the kind of the item it read, so this one call checks both that the item
    // is there and what it is. The values below are 1 for the line, 6 for the text, 8 for the
    // TrueType text and 7 for the picture.
    ASSERT_EQ(I_ReadItem(S_SymbolItem(s, 1), it), 1);
    EXPECT_EQ(it.attribute, 1);
    EXPECT_EQ(it.k1, 254000);
    EXPECT_EQ(it.style1, 40);
    EXPECT_EQ(it.style2, 200);
    EXPECT_EQ(it.width, 1500);
    ASSERT_EQ(I_ReadItem(S_SymbolItem(s, 2), it), 6);
    EXPECT_EQ(std::string(it.text), "R" + kSep + "\xE9t\xE9");
    EXPECT_EQ(it.attribute, 34);
    EXPECT_EQ(it.k2, 800);
    ASSERT_EQ(I_ReadItem(S_SymbolItem(s, 3), it), 8);
    EXPECT_STREQ(it.text, "TrueType");
    EXPECT_STREQ(it.fontName, "Sans");
    ASSERT_EQ(I_ReadItem(S_SymbolItem(s, 4), it), 7);
    EXPECT_EQ(it.gap, 2000);
    const int32_t fmap = O_GetFileMap(S_Symbol(s));
    const int32_t f = OM_FindName(fmap, "!SPICE");
    ASSERT_GT(f, 0);
    char back[8] = {};
    ASSERT_EQ(FO_GetLength(S_Symbol(s), f), 6);
    // Puts the read position at the start before reading, so that all six bytes are expected back.
    FO_Seek(S_Symbol(s), f, 0, 0);
    ASSERT_EQ(FO_Read(S_Symbol(s), f, back, 6), 6);
    EXPECT_EQ(std::memcmp(back, "\x00\x01\xFF\x80zz", 6), 0);

    // The package keeps its padstacks under their ids and its pads refer to them.
    const int32_t k = loadSymbol(lib, -1000, "DIP14");
    ASSERT_EQ(k, -1000);
    ASSERT_EQ(S_ReadSymbol(k, rec), 1);
    EXPECT_EQ(rec.status, 2);
    ASSERT_EQ(S_ReadEntry(k, 2, e), 1);
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.padStack, 10);
    EXPECT_EQ(e.rotation, 90000);
    const int32_t map = S_SymbolPadStackMap(k);
    EXPECT_EQ(OM_GetCount(map), 2);
    KPadStackRecord ps;
    ASSERT_EQ(S_ReadPadStack(OM_Object(map, 5), ps), 1);
    EXPECT_EQ(ps.hole1, 80000);
    EXPECT_EQ(ps.hole2, 11);
    ASSERT_EQ(S_ReadPadStack(OM_Object(map, 10), ps), 1);
    EXPECT_EQ(ps.hole2, 22);
    ASSERT_EQ(I_ReadItem(OA_Object(S_PadStackItemArray(OM_Object(map, 10)), 1), it), 2);
    EXPECT_EQ(it.style1, 2);

    // The package loaded under -1000 does not use up a positive id, so INV becomes number 2, right
    // after NAND2.
    EXPECT_EQ(loadSymbol(lib, 0, "INV"), 2);
    EXPECT_STREQ(O_GetName(S_Symbol(2)), "INV");
}

TEST_F(LibraryTest, PartsWrittenAndReadBack) {
    const std::string lib = path("SAMPLE.PART");
    const int32_t id = makeGatePart("7400");
    ASSERT_EQ(storePart(lib, id, "7400"), 1);
    DB_DiscardDataBase();
    std::string c = "MAINHIER", p = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Other", c, p), 0);

    const int32_t got = loadPart(lib, -1, "7400");
    ASSERT_EQ(got, -1);
    KDeviceRecord rec;
    ASSERT_EQ(D_ReadDevice(got, rec), 1);
    EXPECT_STREQ(rec.name, "7400");
    EXPECT_STREQ(rec.secondName, "U");
    // "DIP14 Quad NAND" has 15 characters, so the first 16 include the separator byte.
    EXPECT_EQ(std::string(rec.thirdText).substr(0, 16), "DIP14 Quad NAND\x80");
    EXPECT_EQ(rec.supplyPinCount, 2);
    ASSERT_EQ(rec.groupCount, 4);
    KGroupRecord g;
    ASSERT_EQ(D_ReadGroup(got, 3, g), 1);
    EXPECT_STREQ(g.name1, "C");
    EXPECT_STREQ(g.name2, "NAND2");
    EXPECT_EQ(g.pinCount, 3);
    KPinRecord pin;
    ASSERT_EQ(D_ReadPin(D_GroupPinArray(got, 3), 3, pin), 1);
    EXPECT_EQ(pin.number, 9);
    EXPECT_STREQ(pin.name, "OUT");
    // The search returns the pin's place in the array, counted from 1, not its number: pin 7 was
    // added second.
    EXPECT_EQ(D_SearchPinNo(D_SupplyPinArray(got), 7), 2);
    EXPECT_STREQ(O_GetName(OA_Object(D_GroupArray(got), 4)), "D");
    const int32_t f = OM_FindName(O_GetFileMap(D_Device(got)), "$PART_THERMO");
    ASSERT_GT(f, 0);
    uint8_t record[40] = {};
    ASSERT_EQ(FO_Read(D_Device(got), f, record, 40), 40);
    EXPECT_EQ(record[39], static_cast<uint8_t>(39 * 7));

    // The importer's pattern: each temporary load replaces the previous one under the same id.
    const int32_t stale = D_Device(-1);
    ASSERT_EQ(loadPart(lib, -1, "7400"), -1);
    EXPECT_EQ(OM_GetCount(DB_DeviceMap()), 1);
    EXPECT_EQ(O_GetName(stale), nullptr);  // the replaced object's handle is gone
    // Moves the temporary part to an id of the kernel's choosing, which frees -1. The moved part
    // takes 1, so the next load with id 0 gives 2.
    ASSERT_EQ(OM_ChangeId(DB_DeviceMap(), -1, 0), 1);
    EXPECT_EQ(loadPart(lib, 0, "7400"), 2);
}

TEST_F(LibraryTest, ListReadersFindHeaderDirectoryAndPartTokens) {
    const std::string lib = path("SAMPLE.PART");
    ASSERT_EQ(storePart(lib, makeGatePart("7400"), "7400"), 1);
    // No package text, and a symbol name the list readers skip.
    const int32_t bare = D_CreateDevice(0, "BARE", "X", "");
    D_AddGroup(bare, "A", "-HIDDEN");
    D_AddGroup(bare, "B", "+ALSO");
    ASSERT_EQ(storePart(lib, bare, "BARE"), 1);
    // A package text that looks like a kernel token, and a gate symbol named after a count token.
    const int32_t tricky = D_CreateDevice(0, "TRICKY", "Q", "+N0 desc");
    D_AddGroup(tricky, "G", "+Q0");
    ASSERT_EQ(storePart(lib, tricky, "TRICKY"), 1);

    const std::string file = readBytes(lib);
    // The header alone takes 20 bytes. The le32 and directory reads below do not check bounds, so
    // the test stops here if the file is shorter.
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(file.substr(0, 10), "OxlenDLL20");
    EXPECT_EQ(file[10], 0);
    EXPECT_EQ(file[11], 0);
    std::vector<DirectoryEntry> dir;
    ASSERT_EQ(readLibraryDirectory(file, dir), 0);
    // Three parts and the blank entries at both ends.
    ASSERT_EQ(dir.size(), 5u);
    EXPECT_EQ(dir[1].name, "7400");
    EXPECT_EQ(dir[2].name, "BARE");
    EXPECT_EQ(dir[3].name, "TRICKY");
    EXPECT_TRUE(dir[0].name.empty());
    EXPECT_TRUE(dir[4].name.empty());
    // Blocks follow one another from byte 20; the directory follows them and ends the file.
    EXPECT_EQ(dir[1].position, 21);
    EXPECT_EQ(dir[2].position, dir[1].position + dir[1].length);
    EXPECT_EQ(dir[3].position, dir[2].position + dir[2].length);
    EXPECT_EQ(le32(file, 12), dir[3].position - 1 + dir[3].length);
    // Nothing follows the three directory entries of 72 bytes, 216 in all.
    EXPECT_EQ(file.size(), static_cast<size_t>(le32(file, 12)) + 3 * 72);
    // Name fields are padded with NULs.
    EXPECT_EQ(file.substr(static_cast<size_t>(le32(file, 12)) + 4, 60), std::string(60, '\0'));

    // Turns a position counted from 1 into an offset counted from 0. The index i is that of dir,
    // where the first part is 1.
    auto block = [&](int i) {
        return file.substr(static_cast<size_t>(dir[static_cast<size_t>(i)].position) - 1,
                           static_cast<size_t>(dir[static_cast<size_t>(i)].length));
    };
    PartReferences gate = extractPartReferences(block(1));
    EXPECT_TRUE(gate.packageKnown);
    EXPECT_EQ(gate.package, "DIP14");
    EXPECT_EQ(gate.symbols, (std::vector<std::string>{"NAND2", "NAND2", "NAND2", "NAND2"}));
    const std::vector<std::string> fields = splitDescriptionFields(gate.packageToken);
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[0], "Quad NAND");
    EXPECT_EQ(fields[1], "IDX7400");
    EXPECT_EQ(fields[2], "");
    EXPECT_EQ(fields[6], "DIP");
    EXPECT_EQ(fields[9], "NAND2");

    PartReferences bareRefs = extractPartReferences(block(2));
    EXPECT_TRUE(bareRefs.packageKnown);
    EXPECT_EQ(bareRefs.package, "");
    EXPECT_TRUE(bareRefs.symbols.empty());

    // The kernel itself reads back what the list readers see differently.
    const int32_t got = loadPart(lib, 0, "TRICKY");
    ASSERT_GT(got, 0);
    KDeviceRecord rec;
    ASSERT_EQ(D_ReadDevice(got, rec), 1);
    EXPECT_STREQ(rec.thirdText, "+N0 desc");
    KGroupRecord g;
    ASSERT_EQ(D_ReadGroup(got, 1, g), 1);
    EXPECT_STREQ(g.name2, "+Q0");
    EXPECT_EQ(g.pinCount, 0);
    const int32_t b = loadPart(lib, 0, "BARE");
    ASSERT_EQ(D_ReadGroup(b, 2, g), 1);
    EXPECT_STREQ(g.name2, "+ALSO");

    // The browser's part information in directory order.
    std::vector<KLibObjectInfo> info(4);
    info[3].name = "untouched";
    ASSERT_EQ(E_GetPartInfo(lib.c_str(), le32(file, 16), info.data()), 3);
    EXPECT_EQ(info[0].name, "7400");
    EXPECT_EQ(info[0].text1, "U");
    EXPECT_EQ(info[0].text2.substr(0, 6), "DIP14 ");
    // For a part the value is the number of its groups: four gates here, two groups for BARE
    // below.
    EXPECT_EQ(info[0].value, 4);
    EXPECT_EQ(info[1].value, 2);
    EXPECT_EQ(info[3].name, "untouched");
    // The information peeks at the tokens; it gives what loading the whole part gives.
    for (int i = 0; i < 3; ++i) {
        KDeviceRecord whole;
        ASSERT_EQ(D_ReadDevice(loadPart(lib, 0, info[i].name.c_str()), whole), 1) << info[i].name;
        EXPECT_EQ(info[i].text1, whole.secondName);
        EXPECT_EQ(info[i].text2, whole.thirdText);
        EXPECT_EQ(info[i].value, whole.groupCount);
    }
    std::vector<KLibObjectInfo> one(2);
    // Asks for fewer entries than the library has: only the first is filled and counted.
    EXPECT_EQ(E_GetPartInfo(lib.c_str(), 1, one.data()), 1);
    EXPECT_TRUE(one[1].name.empty());
    EXPECT_EQ(E_GetSymbolInfo(lib.c_str(), 3, info.data()), 0);  // a part library is no symbol library

    // Read in steps from any entry on, names and third texts laid end to end, it gives what the whole read
    // gives, appended after what the buffers held; past the last entry nothing.
    struct Texts {
        // Buffers that already hold something, with ends to match: the names end at 4 and the
        // texts at 9. Each appended entry adds two numbers to ends, the new end of names and then
        // the new end of texts.
        std::string names = "kept", texts = "also kept";
        std::vector<uint32_t> ends{4, 9};
        // Entry i of what was appended.
        std::pair<std::string, std::string> at(size_t i) const {
            // Entry i lies between the pair of ends before it and its own pair. For i = 0, e is 2:
            // the name runs from ends[0] = 4 to ends[2], the text from ends[1] = 9 to ends[3].
            const size_t e = 2 * (i + 1);
            return {names.substr(ends[e - 2], ends[e] - ends[e - 2]),
                    texts.substr(ends[e - 1], ends[e + 1] - ends[e - 1])};
        }
    };
    // Asks for two entries from each start. Starts 0 and 1 give two, while start 2 gives the
    // single one left, which is what min(2, 3 - start) expects.
    for (int32_t start = 0; start < 3; ++start) {
        Texts step;
        ASSERT_EQ(E_GetPartTextsFrom(lib.c_str(), start, 2, step.names, step.texts, step.ends),
                  std::min(2, 3 - start))
            << start;
        ASSERT_EQ(step.ends.size(), size_t(2 + 2 * std::min(2, 3 - start)));
        EXPECT_EQ(step.names.substr(0, 4), "kept");
        // ends.size() / 2 counts the pairs, one of which was there before the call. The condition
        // leaves that one out: six numbers are three pairs, so i runs over 0 and 1.
        for (size_t i = 0; i + 1 < step.ends.size() / 2; ++i) {
            EXPECT_EQ(step.at(i).first, info[size_t(start) + i].name);
            EXPECT_EQ(step.at(i).second, info[size_t(start) + i].text2);
        }
    }
    Texts past;
    EXPECT_EQ(E_GetPartTextsFrom(lib.c_str(), 3, 1, past.names, past.texts, past.ends), 0);
    EXPECT_EQ(past.ends.size(), 2u);
    std::vector<KLibObjectInfo> step(1);
    EXPECT_EQ(E_GetSymbolInfoFrom(lib.c_str(), 1, 1, step.data()), 0);
    // A file changed between two steps is read again: the next step sees the new directory.
    Texts changed;
    ASSERT_EQ(E_GetPartTextsFrom(lib.c_str(), 0, 1, changed.names, changed.texts, changed.ends), 1);
    EXPECT_EQ(changed.at(0).first, "7400");
    // "1000" sorts before "7400" and pushes it from entry 0 to entry 1. The step that follows
    // starts at 1 and finds "7400" a second time, which it could not do with the old directory.
    ASSERT_EQ(storePart(lib, D_CreateDevice(0, "1000", "U", "First now"), "1000"), 1);
    ASSERT_EQ(E_GetPartTextsFrom(lib.c_str(), 1, 1, changed.names, changed.texts, changed.ends), 1);
    EXPECT_EQ(changed.at(1).first, "7400");
    ASSERT_EQ(E_GetPartTextsFrom(lib.c_str(), 0, 1, changed.names, changed.texts, changed.ends), 1);
    EXPECT_EQ(changed.at(2), (std::pair<std::string, std::string>{"1000", "First now"}));
}

TEST_F(LibraryTest, PartTextsGiveWhatTheWholePartGivesWhereverItsTokensEnd) {
    // Names of 2 to 44 bytes, third texts of 0 to 149, up to two supply pins and groups: the ends of the
    // tokens fall everywhere inside and across the stretches of bytes the peek looks at in one go.
    const std::string lib = path("LENGTHS.PART");
    constexpr int kParts = 150;
    for (int n = 0; n < kParts; ++n) {
        // The number at the end makes each name unique, while the letters in front vary its
        // length: n = 0 gives "A0" and n = 39 gives forty letters followed by "39".
        const std::string name = std::string(1 + n % 40, static_cast<char>('A' + n % 26)) + std::to_string(n);
        const std::string third(static_cast<size_t>(n), static_cast<char>('a' + n % 26));
        const int32_t id = D_CreateDevice(0, name.c_str(), "U", third.c_str());
        // n % 3 supply pins and (n / 3) % 3 groups run through all nine combinations in every nine
        // parts, so the tokens after the third text vary too.
        for (int k = 0; k < n % 3; ++k) D_AddPin(D_SupplyPinArray(id), 10 + k, "VCC");
        for (int g = 0; g < (n / 3) % 3; ++g)
            D_AddPin(D_GroupPinArray(id, D_AddGroup(id, "G", "NAND2")), 1, "IN");
        ASSERT_EQ(storePart(lib, id, name.c_str()), 1) << name;
    }
    std::string names, texts;
    std::vector<uint32_t> ends;
    ASSERT_EQ(E_GetPartTextsFrom(lib.c_str(), 0, kParts, names, texts, ends), kParts);
    ASSERT_EQ(ends.size(), size_t(2 * kParts));
    std::set<std::string> seen;
    for (size_t i = 0; i < kParts; ++i) {
        // The library lists the parts in name order, not in the order of n, so each entry is
        // identified by the name it carries. The buffers were empty, so the first entry starts at
        // 0 and each later one where the entry before it ended.
        const uint32_t name0 = i == 0 ? 0 : ends[2 * i - 2], text0 = i == 0 ? 0 : ends[2 * i - 1];
        const std::string name = names.substr(name0, ends[2 * i] - name0);
        seen.insert(name);
        KDeviceRecord whole;
        ASSERT_EQ(D_ReadDevice(loadPart(lib, 0, name.c_str()), whole), 1) << name;
        EXPECT_EQ(texts.substr(text0, ends[2 * i + 1] - text0), whole.thirdText) << name;
    }
    // A set keeps equal names once, so reaching the full count shows that each part was given
    // exactly once.
    EXPECT_EQ(seen.size(), size_t(kParts));
}

TEST_F(LibraryTest, PartTextsWithANameFilterReadTheBlocksOfTheNamesItAcceptsOnly) {
    const std::string lib = path("FILTER.PART");
    for (const char* name : {"7400", "7404", "BC547", "R10K"})
        ASSERT_EQ(storePart(lib, D_CreateDevice(0, name, "U", (std::string("DIP ") + name).c_str()), name),
                  1);
    const std::string_view prefix = "74";
    // The function captures nothing and gets the prefix through the context pointer, so prefix has
    // to outlive both calls that use the filter.
    const KPartNameFilter filter{[](const void* context, std::string_view name) {
                                     return name.substr(0, 2) ==
                                            *static_cast<const std::string_view*>(context);
                                 },
                                 &prefix};
    // In two steps: every name, the texts of the accepted names only, one mark per entry after what was
    // there.
    std::string names, texts, read = "x";
    std::vector<uint32_t> ends;
    ASSERT_EQ(E_GetPartTextsFrom(lib.c_str(), 0, 3, names, texts, ends, &filter, &read), 3);
    ASSERT_EQ(E_GetPartTextsFrom(lib.c_str(), 3, 1, names, texts, ends, &filter, &read), 1);
    EXPECT_EQ(names, "74007404BC547R10K");
    EXPECT_EQ(texts, "DIP 7400DIP 7404");
    // Pairs of name end and text end. A refused entry still adds its pair but repeats the last
    // text end: "BC547" moves the names from 8 to 13 and leaves the texts at 16.
    EXPECT_EQ(ends, (std::vector<uint32_t>{4, 8, 8, 16, 13, 16, 17, 16}));
    // The marks contain NUL bytes, so the expected string needs its length: the "x" that was there
    // before, two accepted entries and two refused ones.
    EXPECT_EQ(read, std::string("x\1\1\0\0", 5));
    // A filter without a place for the marks is refused.
    EXPECT_EQ(E_GetPartTextsFrom(lib.c_str(), 0, 1, names, texts, ends, &filter, nullptr), 0);
}

TEST_F(LibraryTest, SymbolInfoGivesPropertyTextAndStatus) {
    const std::string lib = path("SAMPLE.PACKAGE");
    // Property texts come with library objects; write one by hand through a loaded symbol.
    const int32_t pkg = makePackage("SOT23");
    ASSERT_EQ(storeSymbol(lib, pkg, "SOT23"), 1);
    std::string file = readBytes(lib);
    const std::string prop = "Small outline" + kSep + "SMD" + kSep + "TO-236";
    // Looks for the property token with nothing behind its "+D". The length of 4 is needed because
    // the pattern starts and ends with a NUL.
    const size_t d = file.find(std::string("\0+D\0", 4));
    ASSERT_NE(d, std::string::npos);
    // Three bytes after the match lies the closing NUL, so the text lands between "+D" and that
    // NUL.
    file.insert(d + 3, prop);
    // The 24 inserted bytes push the directory back and lengthen the block. The header's offset
    // must be corrected first, since the next statement uses the new offset to find the entry's
    // length field.
    putLe32(file, 12, le32(file, 12) + static_cast<int32_t>(prop.size()));
    putLe32(file, static_cast<size_t>(le32(file, 12)) + 68,
            le32(file, static_cast<size_t>(le32(file, 12)) + 68) + static_cast<int32_t>(prop.size()));
    writeBytes(lib, file);
    std::vector<KLibObjectInfo> info(2);
    ASSERT_EQ(E_GetSymbolInfo(lib.c_str(), 1, info.data()), 1);
    EXPECT_EQ(info[0].name, "SOT23");
    EXPECT_EQ(info[0].text1, prop);
    EXPECT_EQ(info[0].text2, "");
    // For a symbol the value is its status, which makePackage set to 2.
    EXPECT_EQ(info[0].value, 2);
    // The property text survives a load and a save.
    const int32_t s = loadSymbol(lib, 0, "SOT23");
    ASSERT_GT(s, 0);
    // The symbol is stored again under a longer name, which sorts right after the first and so
    // becomes the second entry.
    ASSERT_EQ(storeSymbol(lib, s, "SOT23B"), 1);
    ASSERT_EQ(E_GetSymbolInfo(lib.c_str(), 2, info.data()), 2);
    EXPECT_EQ(info[1].name, "SOT23B");
    EXPECT_EQ(info[1].text1, prop);
}

TEST_F(LibraryTest, ReplaceDeleteAndEmptyLibrary) {
    const std::string lib = path("M.SYMBOL");
    // The object is called "A" but is stored under other names: the directory uses the name given
    // to E_OpenLibToWrite.
    const int32_t a = S_CreateSymbol(0, "A");
    O_Mask(S_Symbol(a), 1, -1);
    ASSERT_EQ(storeSymbol(lib, a, "ZETA"), 1);
    ASSERT_EQ(storeSymbol(lib, a, "ALPHA"), 1);
    O_Mask(S_Symbol(a), 5, -1);
    ASSERT_EQ(storeSymbol(lib, a, "ZETA"), 1);  // replaced, not added
    EXPECT_EQ(dirNames(lib, "OxlenSLL20"), (std::vector<std::string>{"ALPHA", "ZETA"}));
    std::vector<KLibObjectInfo> info(2);
    ASSERT_EQ(E_GetSymbolInfo(lib.c_str(), 2, info.data()), 2);
    // Status 5 was set between the two saves of ZETA, so finding it shows that the second object
    // took the first one's place.
    EXPECT_EQ(info[1].value, 5);

    const int32_t ro = E_OpenLibrary(lib.c_str(), "OxlenSLL20", 0);
    EXPECT_EQ(E_DeleteLibObject(ro, "ALPHA"), 0);  // opened for reading
    EXPECT_EQ(E_OpenLibToWrite(ro, "NEW"), 0);
    E_CloseLibrary(ro);

    const int32_t h = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    ASSERT_GT(h, 0);
    // An entry opened before a change keeps what it had; one opened after it reads the new object.
    const int32_t oldEntry = E_OpenLibToRead(h, "ZETA");
    // Opening the same unchanged object again gives the same entry handle.
    EXPECT_EQ(E_OpenLibToRead(h, "ZETA"), oldEntry);
    O_Mask(S_Symbol(a), 9, -1);
    int32_t w = E_OpenLibToWrite(h, "ZETA");
    ASSERT_EQ(S_SaveSymbol(a, w), 1);
    ASSERT_EQ(E_CloseLibWrite(h), 1);
    const int32_t newEntry = E_OpenLibToRead(h, "ZETA");
    EXPECT_NE(newEntry, oldEntry);
    // The old entry still delivers the block with status 5 after the file was rewritten, and the
    // new one delivers status 9. The kernel must therefore keep the old content for as long as an
    // entry refers to it.
    EXPECT_EQ(O_GetStatus(S_Symbol(S_LoadSymbol(-5, oldEntry))), 5);
    EXPECT_EQ(O_GetStatus(S_Symbol(S_LoadSymbol(-5, newEntry))), 9);
    const std::string before = readBytes(lib);
    EXPECT_EQ(E_DeleteLibObject(h, "MISSING"), 0);
    // Deleting a name that is not there returns 0 and leaves the file's bytes as they are.
    EXPECT_EQ(readBytes(lib), before);
    EXPECT_EQ(E_DeleteLibObject(h, "ALPHA"), 1);
    EXPECT_STREQ(E_GetLibDirName(h, 0), "ZETA");
    EXPECT_EQ(E_GetLibDirName(h, 1), nullptr);
    EXPECT_EQ(E_DeleteLibObject(h, "ZETA"), 1);
    EXPECT_EQ(E_GetLibDirName(h, 0), nullptr);
    E_CloseLibrary(h);
    EXPECT_EQ(S_LoadSymbol(-5, newEntry), 0);  // released with its library
    const std::string empty = readBytes(lib);
    // A library without objects is its header alone: the directory offset is 20, the end of the
    // file, and the count is 0. The kernel still opens such a file.
    ASSERT_EQ(empty.size(), 20u);
    EXPECT_EQ(le32(empty, 12), 20);
    EXPECT_EQ(le32(empty, 16), 0);
    std::vector<DirectoryEntry> dir;
    EXPECT_EQ(readLibraryDirectory(empty, dir), 1);  // list readers skip it
    EXPECT_GT(E_OpenLibrary(lib.c_str(), "OxlenSLL20", 0), 0);
}

TEST_F(LibraryTest, OpeningAndWritingRules) {
    const std::string lib = path("NEW.SYMBOL");
    EXPECT_EQ(E_OpenLibrary(lib.c_str(), "OxlenSLL20", 0), 0);  // missing
    EXPECT_EQ(E_OpenLibrary(lib.c_str(), "OxlenSLL", -1), 0);   // no such signature
    EXPECT_EQ(E_OpenLibrary(nullptr, "OxlenSLL20", -1), 0);
    const int32_t h = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    ASSERT_GT(h, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(lib)));  // written with the first object
    EXPECT_EQ(E_OpenLibToWrite(h, ""), 0);
    // The name field has 64 bytes and needs one of them for the closing NUL, so 63 characters is
    // the longest name accepted.
    EXPECT_EQ(E_OpenLibToWrite(h, std::string(64, 'N').c_str()), 0);
    const int32_t w = E_OpenLibToWrite(h, std::string(63, 'N').c_str());
    ASSERT_GT(w, 0);
    EXPECT_EQ(E_OpenLibToWrite(h, "SECOND"), 0);  // one write at a time
    const int32_t part = D_CreateDevice(0, "P", "U", "");
    EXPECT_EQ(D_SaveDevice(part, w), 0);  // a part does not go into a symbol library
    EXPECT_EQ(S_SaveSymbol(12345, w), 0);
    // Although nothing was stored, this ends the write, so the next close finds none open and
    // E_OpenLibToWrite works again below.
    EXPECT_EQ(E_CloseLibWrite(h), 0);  // nothing saved: nothing stored
    EXPECT_FALSE(QFile::exists(QString::fromStdString(lib)));
    EXPECT_EQ(E_CloseLibWrite(h), 0);  // no write open
    const int32_t s = S_CreateSymbol(0, "S");
    const int32_t w2 = E_OpenLibToWrite(h, std::string(63, 'N').c_str());
    ASSERT_GT(w2, 0);
    // w belongs to the write that was closed. Its handle must not stand for the new one, even
    // though both writes are for the same library and the same name.
    EXPECT_EQ(S_SaveSymbol(s, w), 0);  // the closed write is gone
    EXPECT_EQ(S_SaveSymbol(s, w2), 1);
    EXPECT_EQ(E_CloseLibWrite(h), 1);
    EXPECT_EQ(E_GetLibDirName(h, 0), std::string(63, 'N'));
    EXPECT_EQ(E_CloseLibrary(h), 1);
    EXPECT_EQ(E_CloseLibrary(h), 0);
    EXPECT_EQ(E_CloseLibrary(0), 0);
    // A symbol library is refused as a part library and the other way round.
    EXPECT_EQ(E_OpenLibrary(lib.c_str(), "OxlenDLL20", 0), 0);
    std::vector<KLibObjectInfo> info(2);
    EXPECT_EQ(E_GetPartInfo(lib.c_str(), 1, info.data()), 0);
    // Entries of a closed library are no longer valid.
    const int32_t r = E_OpenLibrary(lib.c_str(), "OxlenSLL20", 0);
    const int32_t entry = E_OpenLibToRead(r, std::string(63, 'N').c_str());
    ASSERT_GT(entry, 0);
    // Names are compared whole: "N" does not find the entry made of 63 N's.
    EXPECT_EQ(E_OpenLibToRead(r, "N"), 0);
    EXPECT_EQ(D_LoadDevice(0, entry), 0);  // a symbol entry is no part
    E_CloseLibrary(r);
    EXPECT_EQ(S_LoadSymbol(0, entry), 0);
}

TEST_F(LibraryTest, LoadReplacesTheObjectUnderTheId) {
    const std::string lib = path("R.SYMBOL");
    const int32_t a = S_CreateSymbol(0, "RES");
    S_InsertEntry(a, 1, 0, 0);
    ASSERT_EQ(storeSymbol(lib, a, "RES"), 1);
    const int32_t other = S_CreateSymbol(0, "OTHER");
    S_InsertEntry(other, 1, 0, 0);
    S_InsertEntry(other, 2, 0, 0);
    // The target already has two entries. Finding one afterwards shows that the loaded symbol
    // replaces the old one instead of being merged into it.
    ASSERT_EQ(loadSymbol(lib, other, "RES"), other);
    KSymbolRecord rec;
    ASSERT_EQ(S_ReadSymbol(other, rec), 1);
    EXPECT_STREQ(rec.name, "RES");
    EXPECT_EQ(rec.entryCount, 1);
    // Scratch copies for viewers replace each other.
    EXPECT_EQ(loadSymbol(lib, -2000, "RES"), -2000);
    EXPECT_EQ(loadSymbol(lib, -2000, "RES"), -2000);
    // The three are the symbol "RES", the replaced "OTHER" and the one scratch copy under -2000,
    // which two loads did not double.
    EXPECT_EQ(OM_GetCount(DB_SymbMap()), 3);
    // The lowest 32-bit number, which has no positive counterpart, is refused as an id.
    EXPECT_EQ(loadSymbol(lib, INT32_MIN, "RES"), 0);
}

TEST_F(LibraryTest, ChangesByTwoHandlesAreBothKept) {
    const std::string lib = path("TWO.SYMBOL");
    const int32_t s = S_CreateSymbol(0, "S");
    ASSERT_EQ(storeSymbol(lib, s, "FIRST"), 1);
    // Both handles are opened while the library holds only FIRST. The second write therefore has
    // to start from the file as it is at that moment: one based on what h2 read at its opening
    // would lose ONE.
    const int32_t h1 = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    const int32_t h2 = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    int32_t w = E_OpenLibToWrite(h1, "ONE");
    S_SaveSymbol(s, w);
    ASSERT_EQ(E_CloseLibWrite(h1), 1);
    w = E_OpenLibToWrite(h2, "TWO");
    S_SaveSymbol(s, w);
    ASSERT_EQ(E_CloseLibWrite(h2), 1);
    E_CloseLibrary(h1);
    E_CloseLibrary(h2);
    // Names sort by their bytes: upper case before lower case before the code page's upper half.
    ASSERT_EQ(storeSymbol(lib, s, "\xB5OHM"), 1);
    ASSERT_EQ(storeSymbol(lib, s, "ohm"), 1);
    EXPECT_EQ(dirNames(lib, "OxlenSLL20"),
              (std::vector<std::string>{"FIRST", "ONE", "TWO", "ohm", "\xB5OHM"}));
    // A rewritten file keeps its permissions.
    ASSERT_EQ(::chmod(lib.c_str(), 0640), 0);
    ASSERT_EQ(storeSymbol(lib, s, "LAST"), 1);
    struct stat st {};
    ASSERT_EQ(::stat(lib.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(LibraryTest, ExitReleasesOpenLibraries) {
    const std::string lib = path("X.SYMBOL");
    ASSERT_EQ(storeSymbol(lib, S_CreateSymbol(0, "S"), "S"), 1);
    const int32_t h = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    const int32_t entry = E_OpenLibToRead(h, "S");
    ASSERT_GT(entry, 0);
    // The write is left open on purpose, so the exit has to release a library, an entry and a
    // pending write together.
    ASSERT_GT(E_OpenLibToWrite(h, "T"), 0);
    EX_ExitClean();
    EXPECT_EQ(E_GetLibDirName(h, 0), nullptr);
    EXPECT_EQ(S_LoadSymbol(0, entry), 0);
    EXPECT_EQ(E_CloseLibWrite(h), 0);
    EXPECT_EQ(E_CloseLibrary(h), 0);
    EXPECT_GT(loadSymbol(lib, 0, "S"), 0);  // libraries open again afterwards
}

TEST_F(LibraryTest, UnchangedFilesComeFromTheCacheChangedOnesAreRead) {
    const std::string lib = path("C.SYMBOL");
    const int32_t s = S_CreateSymbol(0, "S");
    ASSERT_EQ(storeSymbol(lib, s, "OLD"), 1);
    // This read gives the kernel the chance to keep the directory, without which the next step
    // would prove little.
    EXPECT_EQ(dirNames(lib, "OxlenSLL20"), std::vector<std::string>{"OLD"});
    // Another program replaces the file with one of the same size.
    std::string bytes = readBytes(lib);
    const size_t at = static_cast<size_t>(le32(bytes, 12));
    // The directory's first entry begins with its name. "NEW" is as long as "OLD", so the file
    // keeps its size and the size alone cannot reveal the change.
    bytes.replace(at, 3, "NEW");
    const std::string other = path("C2.SYMBOL");
    writeBytes(other, bytes);
    // The rename puts a complete other file in place of the old one, instead of rewriting the old
    // one's bytes.
    ASSERT_EQ(std::rename(other.c_str(), lib.c_str()), 0);
    EXPECT_EQ(dirNames(lib, "OxlenSLL20"), std::vector<std::string>{"NEW"});
    // A file that became damaged is refused, also when an earlier copy was kept.
    writeBytes(lib, bytes.substr(0, 19));
    EXPECT_EQ(E_OpenLibrary(lib.c_str(), "OxlenSLL20", 0), 0);
}

TEST_F(LibraryTest, FailedWriteLeavesFileAndLibraryAsTheyWere) {
    const std::string lib = path("F.SYMBOL");
    const int32_t s = S_CreateSymbol(0, "S");
    ASSERT_EQ(storeSymbol(lib, s, "KEEP"), 1);
    const std::string before = readBytes(lib);
    // The temporary file cannot be made: a non-empty folder holds its name.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(lib + ".tmp~/x")));
    const int32_t h = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    const int32_t w = E_OpenLibToWrite(h, "ADDED");
    ASSERT_EQ(S_SaveSymbol(s, w), 1);
    EXPECT_EQ(E_CloseLibWrite(h), 0);
    // Deleting rewrites the file as well and must fail the same way, with the entry still listed
    // afterwards.
    EXPECT_EQ(E_DeleteLibObject(h, "KEEP"), 0);
    EXPECT_STREQ(E_GetLibDirName(h, 0), "KEEP");
    EXPECT_EQ(E_GetLibDirName(h, 1), nullptr);
    E_CloseLibrary(h);
    EXPECT_EQ(readBytes(lib), before);
    // A library in a folder that does not exist opens for change but cannot be stored.
    const std::string nowhere = path("nofolder/X.SYMBOL");
    EXPECT_EQ(storeSymbol(nowhere, s, "X"), 0);
}

TEST_F(LibraryTest, BatchWritesManyObjectsInOneRewrite) {
    const std::string lib = path("B.SYMBOL");
    const int32_t s = S_CreateSymbol(0, "S");
    ASSERT_EQ(storeSymbol(lib, s, "OLD"), 1);
    ASSERT_EQ(storeSymbol(lib, s, "GONE"), 1);
    const std::string before = readBytes(lib);
    const int32_t ro = E_OpenLibrary(lib.c_str(), "OxlenSLL20", 0);
    EXPECT_EQ(E_BeginLibBatch(ro), 0);  // opened for reading
    E_CloseLibrary(ro);

    const int32_t h = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    ASSERT_EQ(E_BeginLibBatch(h), 1);
    EXPECT_EQ(E_BeginLibBatch(h), 0);  // one batch at a time
    // Written in reverse order, one name twice (the later object wins), one removed, one missing.
    for (int i = 99; i >= 0; --i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "N" + std::to_string(1000 + i);
#pragma GCC diagnostic pop
        const int32_t w = E_OpenLibToWrite(h, name.c_str());
        O_Mask(S_Symbol(s), i, -1);
        ASSERT_EQ(S_SaveSymbol(s, w), 1);
        // Inside a batch a 1 here means that the object was taken into the batch; the file has not
        // changed yet.
        ASSERT_EQ(E_CloseLibWrite(h), 1);
    }
    O_Mask(S_Symbol(s), 77, -1);
    int32_t w = E_OpenLibToWrite(h, "N1000");
    ASSERT_EQ(S_SaveSymbol(s, w), 1);
    ASSERT_EQ(E_CloseLibWrite(h), 1);
    EXPECT_EQ(E_DeleteLibObject(h, "GONE"), 1);
    // Deletions are checked against the batch, so the second one finds the name gone, while the
    // directory read through the same handle below still lists it.
    EXPECT_EQ(E_DeleteLibObject(h, "GONE"), 0);
    EXPECT_EQ(E_DeleteLibObject(h, "MISSING"), 0);
    // Nothing reaches the file, and the handle still reads the library as written, until the batch ends.
    EXPECT_EQ(readBytes(lib), before);
    EXPECT_STREQ(E_GetLibDirName(h, 0), "GONE");
    ASSERT_EQ(E_EndLibBatch(h), 1);
    EXPECT_EQ(E_EndLibBatch(h), 0);  // no batch open
    std::vector<std::string> expected;
    // Starting at 1000 gives all the numbers four digits, so byte order and number order agree.
    for (int i = 0; i < 100; ++i) expected.push_back("N" + std::to_string(1000 + i));
    expected.push_back("OLD");
    EXPECT_EQ(dirNames(lib, "OxlenSLL20"), expected);
    EXPECT_STREQ(E_GetLibDirName(h, 0), "N1000");
    EXPECT_EQ(O_GetStatus(S_Symbol(loadSymbol(lib, -5, "N1000"))), 77);
    EXPECT_EQ(O_GetStatus(S_Symbol(loadSymbol(lib, -5, "N1042"))), 42);

    // A file another handle changed during the batch keeps that change; closing the library ends the batch.
    ASSERT_EQ(E_BeginLibBatch(h), 1);
    w = E_OpenLibToWrite(h, "BATCH");
    ASSERT_EQ(S_SaveSymbol(s, w), 1);
    ASSERT_EQ(E_CloseLibWrite(h), 1);
    EXPECT_EQ(E_DeleteLibObject(h, "OLD"), 1);
    // Changes the file behind the open batch, which must be merged into this newer content when
    // the library is closed.
    ASSERT_EQ(storeSymbol(lib, s, "OTHER"), 1);
    EXPECT_EQ(E_CloseLibrary(h), 1);
    const std::vector<std::string> names = dirNames(lib, "OxlenSLL20");
    EXPECT_EQ(std::count(names.begin(), names.end(), "BATCH"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "OTHER"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "OLD"), 0);
    // The library had 101 names, the hundred numbered ones and OLD. BATCH and OTHER were added and
    // OLD was removed, which leaves 102.
    EXPECT_EQ(names.size(), 102u);

    // A batch whose write fails leaves the file as it was and says so.
    const std::string kept = readBytes(lib);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(lib + ".tmp~/x")));
    const int32_t f = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    // A fatal assertion only leaves the lambda, not the test. The calls are therefore wrapped in
    // ASSERT_NO_FATAL_FAILURE, which stops the test as well.
    auto batchOfOne = [&] {
        ASSERT_EQ(E_BeginLibBatch(f), 1);
        w = E_OpenLibToWrite(f, "LOST");
        ASSERT_EQ(S_SaveSymbol(s, w), 1);
        ASSERT_EQ(E_CloseLibWrite(f), 1);
    };
    ASSERT_NO_FATAL_FAILURE(batchOfOne());
    // The failed end still closes the batch, since another one can be started on the same handle
    // right after it.
    EXPECT_EQ(E_EndLibBatch(f), 0);
    EXPECT_EQ(readBytes(lib), kept);
    ASSERT_NO_FATAL_FAILURE(batchOfOne());
    // Closing is the last chance to write the batch, so its result carries the failure that
    // E_EndLibBatch would have returned.
    EXPECT_EQ(E_CloseLibrary(f), 0);
    EXPECT_EQ(readBytes(lib), kept);
    // An empty batch writes nothing.
    QDir(QString::fromStdString(lib + ".tmp~")).removeRecursively();
    const int32_t e = E_OpenLibrary(lib.c_str(), "OxlenSLL20", -1);
    ASSERT_EQ(E_BeginLibBatch(e), 1);
    EXPECT_EQ(E_EndLibBatch(e), 1);
    EXPECT_EQ(readBytes(lib), kept);
    E_CloseLibrary(e);
}

// ---- damaged files ----

class DamagedLibraryTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        good = path("GOOD.PART");
        ASSERT_EQ(storePart(good, makeGatePart("7400"), "7400"), 1);
        ASSERT_EQ(storePart(good, makeGatePart("7401"), "7401"), 1);
        bytes = readBytes(good);
        dirOffset = static_cast<size_t>(le32(bytes, 12));
    }
    // The path of a library with the parts 7400 and 7401, and a copy of its bytes. The tests
    // damage copies of these bytes.
    std::string good, bytes;
    // Offset of the entry for 7400; the one for 7401 follows 72 bytes later. In each entry the
    // position is at 64 and the length at 68.
    size_t dirOffset = 0;
};

TEST_F(DamagedLibraryTest, DamagedHeadersAndDirectoriesAreRefused) {
    // The function gets a fresh copy of the bytes and the directory's offset. The text names the
    // case when an expectation fails.
    struct Case {
        const char* what;
        std::function<void(std::string&, size_t)> damage;
    };
    // Each case breaks one rule and leaves the rest of the file intact, so another check cannot
    // hide the one under test. A count of 3, for example, needs 216 bytes of directory where the
    // file has only 144.
    const std::vector<Case> cases = {
        {"empty file", [](std::string& b, size_t) { b.clear(); }},
        {"shorter than the header", [](std::string& b, size_t) { b.resize(19); }},
        {"other signature", [](std::string& b, size_t) { b[9] = '1'; }},
        {"negative count", [](std::string& b, size_t) { putLe32(b, 16, -1); }},
        {"count the file cannot hold", [](std::string& b, size_t) { putLe32(b, 16, 3); }},
        {"huge count", [](std::string& b, size_t) { putLe32(b, 16, INT32_MAX); }},
        {"directory beyond the end",
         [](std::string& b, size_t) { putLe32(b, 12, static_cast<int32_t>(b.size()) + 1); }},
        {"negative directory offset", [](std::string& b, size_t) { putLe32(b, 12, -72); }},
        {"directory inside the header", [](std::string& b, size_t) { putLe32(b, 12, 12); }},
        {"file cut inside the directory", [](std::string& b, size_t) { b.resize(b.size() - 1); }},
        {"empty name", [](std::string& b, size_t d) { b[d] = '\0'; }},
        {"unterminated name",
         [](std::string& b, size_t d) { std::fill_n(b.begin() + static_cast<long>(d), 64, 'X'); }},
        {"duplicate name", [](std::string& b, size_t d) { b.replace(d + 72, 4, "7400"); }},
        {"position 0", [](std::string& b, size_t d) { putLe32(b, d + 64, 0); }},
        {"position inside the header", [](std::string& b, size_t d) { putLe32(b, d + 64, 20); }},
        {"block beyond the end", [](std::string& b, size_t d) { putLe32(b, d + 72 + 64, INT32_MAX); }},
        {"block into the directory",
         [](std::string& b, size_t d) { putLe32(b, d + 72 + 68, le32(b, d + 72 + 68) + 1); }},
        {"negative length", [](std::string& b, size_t d) { putLe32(b, d + 68, -5); }},
        {"length overflowing", [](std::string& b, size_t d) { putLe32(b, d + 68, INT32_MAX); }},
        {"two entries share a block",
         [](std::string& b, size_t d) {
             // Copies both position and length, so the two entries name exactly the same bytes,
             // each block being valid by itself.
             putLe32(b, d + 72 + 64, le32(b, d + 64));
             putLe32(b, d + 72 + 68, le32(b, d + 68));
         }},
        {"blocks overlap by one byte",
         [](std::string& b, size_t d) { putLe32(b, d + 72 + 64, le32(b, d + 72 + 64) - 1); }},
    };
    std::vector<KLibObjectInfo> info(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = bytes;
        c.damage(b, dirOffset);
        const std::string p = path("DAMAGED.PART");
        writeBytes(p, b);
        EXPECT_EQ(E_OpenLibrary(p.c_str(), "OxlenDLL20", 0), 0);
        EXPECT_EQ(E_OpenLibrary(p.c_str(), "OxlenDLL20", -1), 0);  // a damaged file is not taken as new
        EXPECT_EQ(E_GetPartInfo(p.c_str(), 2, info.data()), 0);
        // Opening for change must leave a refused file as it was: neither repaired nor replaced by
        // an empty library.
        EXPECT_EQ(readBytes(p), b);
        std::remove(p.c_str());
    }
    // A folder or a named pipe where a library should be.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("DIR.PART"))));
    EXPECT_EQ(E_OpenLibrary(path("DIR.PART").c_str(), "OxlenDLL20", -1), 0);
    // Opening a pipe for reading normally waits until someone writes to it. The kernel has to
    // refuse it without waiting, or this test would hang.
    ASSERT_EQ(::mkfifo(path("PIPE.PART").c_str(), 0600), 0);
    EXPECT_EQ(E_OpenLibrary(path("PIPE.PART").c_str(), "OxlenDLL20", 0), 0);
}

// An empty file and one larger than the format can address are named so; a large file of another kind is
// refused from its header, never read (sparse files: no disk taken).
TEST_F(DamagedLibraryTest, EmptyAndLargeFilesAreRefusedFromTheirSizeAndHeader) {
    struct Case {
        const char* what;
        std::string start;  // the file's first bytes, then zeros up to size
        // Two gigabytes are 2147483648 bytes, one more than a signed 32-bit offset can hold. That
        // case starts with a matching header, so the size is the reason left for refusing it.
        qint64 size;
        const char* says;
    } const cases[] = {
        {"empty", {}, 0, "the library file is empty"},
        {"two gigabytes", bytes.substr(0, 20), qint64(2) << 30,
         "the library file is too large (2147483648 bytes)"},
        {"a gigabyte of another kind", "OxlenSLL20", qint64(1) << 30, "not a library of that kind"},
    };
    std::vector<KLibObjectInfo> info(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("SIZED.PART");
        writeBytes(p, c.start);
        QFile f(QString::fromStdString(p));
        // Grows the file to its full size with zeros after the written start.
        ASSERT_TRUE(f.resize(c.size));
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        EXPECT_EQ(E_OpenLibrary(p.c_str(), "OxlenDLL20", 0), 0);
        EXPECT_STREQ(K_LastError(), c.says);
        EXPECT_EQ(E_GetPartInfo(p.c_str(), 2, info.data()), 0);
        EXPECT_STREQ(K_LastError(), c.says);
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is the highest memory use so far, so the difference shows only growth beyond
        // the earlier peak. Reading the whole gigabyte would go far past the 64 MB allowed here.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes
        std::remove(p.c_str());
    }
}

// Other programs may list names and blocks in any order: such a file is as good as a sorted one, and a
// duplicate name or an overlap far apart in the directory is found as well as one between neighbours. The
// information read of a file the kernel does not keep gives what the kept copy gives.
TEST_F(DamagedLibraryTest, DirectoriesInAnyOrderAreCheckedWhole) {
    ASSERT_EQ(storePart(good, makeGatePart("7402"), "7402"), 1);
    const std::string sorted = readBytes(good);
    const size_t d = static_cast<size_t>(le32(sorted, 12));
    // Directory reversed: names falling, blocks going backwards through the file.
    std::string reversed = sorted;
    // Moves whole entries, so each name keeps its position and length while the blocks stay where
    // they are. The source is the sorted copy: reading from the string being changed would pick up
    // entries already overwritten.
    for (size_t i = 0; i < 3; ++i) reversed.replace(d + 72 * i, 72, sorted.substr(d + 72 * (2 - i), 72));
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        // Tells whether the kernel should accept the file, and hides nothing but the fixture's
        // path of that name inside this struct.
        bool good;
    };
    // After the reversal entry 0 is 7402 and entry 2 is 7400. The entry at d + 2 * 72 therefore
    // names the first block in the file, and lengthening it by one byte runs into the block of
    // 7401.
    const std::vector<Case> cases = {
        {"reversed", [](std::string&) {}, true},
        {"first and last entry share a name", [&](std::string& b) { b.replace(d + 2 * 72, 4, "7402"); },
         false},
        {"first block reaches into the second",
         [&](std::string& b) { putLe32(b, d + 2 * 72 + 68, le32(b, d + 2 * 72 + 68) + 1); }, false},
        {"first and last entry share a block",
         [&](std::string& b) {
             putLe32(b, d + 64, le32(b, d + 2 * 72 + 64));
             putLe32(b, d + 68, le32(b, d + 2 * 72 + 68));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = reversed;
        c.change(b);
        // Gives each case its own file, numbered by its place in the list, so nothing kept from
        // one case can answer for the next.
        const std::string name = "ORDER" + std::to_string(&c - cases.data()) + ".PART";
        const std::string p = path(name.c_str());
        writeBytes(p, b);
        std::vector<KLibObjectInfo> read(4), kept(4);
        // This call has to come before the library is opened: it reads a file the kernel does not
        // hold yet. The same call below, with the library open, fills kept for the comparison.
        ASSERT_EQ(E_GetPartInfo(p.c_str(), 4, read.data()), c.good ? 3 : 0);
        const int32_t lib = E_OpenLibrary(p.c_str(), "OxlenDLL20", 0);
        ASSERT_EQ(lib > 0, c.good);
        if (!c.good) continue;
        ASSERT_EQ(E_GetPartInfo(p.c_str(), 4, kept.data()), 3);
        const std::vector<std::string> names = {"7402", "7401", "7400"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read[i].name, names[i]);
            EXPECT_EQ(read[i].text1, "U");
            EXPECT_EQ(read[i].value, 4);
            EXPECT_EQ(kept[i].name, read[i].name);
            EXPECT_EQ(kept[i].text1, read[i].text1);
            EXPECT_EQ(kept[i].text2, read[i].text2);
            EXPECT_EQ(kept[i].value, read[i].value);
        }
        EXPECT_GT(D_LoadDevice(0, E_OpenLibToRead(lib, "7400")), 0);
        E_CloseLibrary(lib);
    }
}

// Neighbouring names that share their first words are compared whole, their bytes as unsigned: a sorted
// directory of long names is read, the same with two equal neighbours is refused.
TEST_F(DamagedLibraryTest, LongNeighbouringNamesAreComparedWhole) {
    // The names share their first 15 bytes and differ only after them. One is the start of
    // another, and the last has the byte 0xC9, which would sort first if bytes were compared as
    // signed.
    const std::string p = path("LONG.PART");
    const std::vector<std::string> names = {"LONG_PART_NAME_A", "LONG_PART_NAME_AB", "LONG_PART_NAME_B",
                                            "LONG_PART_NAME_\xC9"};
    for (const std::string& name : names)
        ASSERT_EQ(storePart(p, makeGatePart(name.c_str()), name.c_str()), 1);
    const std::string sorted = readBytes(p);
    std::vector<KLibObjectInfo> info(4);
    ASSERT_EQ(E_GetPartInfo(p.c_str(), 4, info.data()), 4);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(info[i].name, names[i]);
    // The second entry named as the third: equal neighbours past the first word.
    std::string twice = sorted;
    const size_t d = static_cast<size_t>(le32(twice, 12));
    // Copies only the 64 bytes of the name, so both entries keep their own blocks and the equal
    // names are the one thing wrong.
    twice.replace(d + 72, 64, twice.substr(d + 2 * 72, 64));
    writeBytes(p, twice);
    EXPECT_EQ(E_GetPartInfo(p.c_str(), 4, info.data()), 0);
    EXPECT_NE(std::string(K_LastError()).find("duplicate"), std::string::npos) << K_LastError();
}

// A 1 MB file whose thousands of entries all name one half-megabyte block would decode to gigabytes.
TEST_F(DamagedLibraryTest, EntriesSharingOneBlockAreRefusedQuicklyAndSmall) {
    const int32_t count = 7000;
    const int32_t blockSize = 512 * 1024;
    // The file is built by hand: 10 bytes of signature, 2 NULs and 8 bytes for the two header
    // fields filled in below make up the 20 bytes of the header.
    std::string b = "OxlenDLL20";
    b.append(2, '\0');
    b.append(8, '\0');
    putLe32(b, 12, 20 + blockSize);
    putLe32(b, 16, count);
    b.append("+OXLPART 1");
    // The block tag before it has 10 bytes, so tag and zeros together make exactly blockSize.
    b.append(static_cast<size_t>(blockSize) - 10, '\0');
    for (int32_t i = 0; i < count; ++i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        std::string field = "P" + std::to_string(i);
#pragma GCC diagnostic pop
        field.resize(64, '\0');
        b += field;
        b.append(8, '\0');
        // Each entry gets position 21 and the full block length. With 7000 entries of 72 bytes the
        // file has 1,028,308 bytes, but decoding the block for each entry would take about 3.5 GB.
        putLe32(b, b.size() - 8, 21);
        putLe32(b, b.size() - 4, blockSize);
    }
    const std::string p = path("SHARED.PART");
    writeBytes(p, b);
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const int64_t started = cpuMs();
    std::vector<KLibObjectInfo> info(static_cast<size_t>(count));
    EXPECT_EQ(E_OpenLibrary(p.c_str(), "OxlenDLL20", 0), 0);
    EXPECT_EQ(E_GetPartInfo(p.c_str(), count, info.data()), 0);
    // The limit is on CPU time, so waiting for the disk does not count, and kSlower scales it.
    EXPECT_LT(cpuMs() - started, 1000 * kSlower);
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);  // kilobytes
    // The names all differ, so the refusal must come from the shared block and not from a
    // duplicate name.
    EXPECT_NE(std::string(K_LastError()).find("overlap"), std::string::npos) << K_LastError();
}

TEST_F(DamagedLibraryTest, DamagedBlocksFailToLoadAndLeaveTheDesign) {
    const size_t start = static_cast<size_t>(le32(bytes, dirOffset + 64)) - 1;
    const size_t length = static_cast<size_t>(le32(bytes, dirOffset + 68));
    const std::string block = bytes.substr(start, length);
    // Replaces the first match in a fresh copy of the block. A pattern that is missing is reported
    // and the block returned unchanged, so a case cannot quietly test nothing.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string b = block;
        const size_t at = b.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) b.replace(at, from.size(), to);
        return b;
    };
    // The search's peek reads a block up to its group count: damage before it leaves the part's texts empty
    // and its group count 0, damage after it does not change what the peek gives.
    std::vector<KLibObjectInfo> good(1);
    {
        const std::string p = path("GOOD.PART");
        writeBytes(p, bytes);
        ASSERT_EQ(E_GetPartInfo(p.c_str(), 1, good.data()), 1);
        ASSERT_GT(good[0].value, 0);
        ASSERT_FALSE(good[0].text2.empty());
    }
    struct Case {
        const char* what;
        std::string block;
        bool peeked;         // the peek still gives the texts and the group count
        bool loads = false;  // no damage: the part loads whole
    };
    // Patterns with NULs are built with an explicit length, since a string made from the bare
    // literal would end at the first NUL. The NULs around a token also make sure that the whole
    // token is matched and not a piece of another.
    const std::vector<Case> cases = {
        {"empty block", "", false},
        {"no closing NUL", block.substr(0, block.size() - 1), false},
        {"cut before +END", block.substr(0, block.rfind(std::string("+END", 4))), true},
        {"unknown block tag", replaced("+OXLPART 1", "+OXLPART 9"), false},
        {"symbol block in a part library", replaced("+OXLPART 1", "+OXLSYM 1"), false},
        {"negative supply count", replaced(std::string("\0+Q2\0", 5), std::string("\0+Q-2\0", 6)), false},
        {"count beyond the block", replaced(std::string("\0+H4\0", 5), std::string("\0+H2147483647\0", 14)),
         false},
        {"number not a number", replaced(std::string("\0+#14\0", 6), std::string("\0+#1x4\0", 7)), false},
        {"number too large", replaced(std::string("\0+#14\0", 6), std::string("\0+#99999999999\0", 15)),
         false},
        {"tag out of its place", replaced(std::string("\0+RU\0", 5), std::string("\0+HU\0", 5)), false},
        {"odd hex digits", replaced(std::string("\0+x00", 5), std::string("\0+x0", 4)), true},
        {"bad hex digit", replaced(std::string("\0+x00", 5), std::string("\0+xG0", 5)), true},
        {"empty file name", replaced("+f$PART_THERMO", "+f"), true},
        // No damage: the copy of the third text that follows it, a byte longer or shorter, is passed over as
        // a token that is not the kernel's.
        {"longer copy",
         replaced('\0' + good[0].text2 + '\0' + "AS", '\0' + good[0].text2 + "X" + '\0' + "AS"), true, true},
        {"shorter copy",
         replaced('\0' + good[0].text2 + '\0' + "AS",
                  '\0' + good[0].text2.substr(0, good[0].text2.size() - 1) + '\0' + "AS"),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the changed block between the untouched header and the rest, which is the second
        // block and the directory.
        std::string b = bytes.substr(0, start) + c.block + bytes.substr(start + length);
        // By how much everything behind the block moves. Without its closing NUL the block is one
        // byte shorter: delta is -1, so the directory and the second block both start one byte
        // earlier.
        const int32_t delta = static_cast<int32_t>(c.block.size()) - static_cast<int32_t>(length);
        // A negative delta wraps when cast to size_t, and the addition wraps back, so the sum is
        // still right.
        size_t dir = dirOffset + static_cast<size_t>(delta);
        putLe32(b, 12, static_cast<int32_t>(dir));
        // Header, length and second position are brought in line with the new block, so the
        // directory passes its checks and only the block's content is at fault. Without this the
        // library would be refused on opening, and the load would not be tested.
        putLe32(b, dir + 68, static_cast<int32_t>(c.block.size()));
        putLe32(b, dir + 72 + 64, le32(b, dir + 72 + 64) + delta);
        const std::string p = path("BLOCK.PART");
        writeBytes(p, b);
        // Occupies the id that the load will use, so that a failed load can be seen to leave the
        // earlier object in place.
        const int32_t keep = D_CreateDevice(-1, "KEEP", "", "");
        ASSERT_EQ(keep, -1);
        const int32_t lib = E_OpenLibrary(p.c_str(), "OxlenDLL20", 0);
        ASSERT_GT(lib, 0);
        if (c.loads) {
            EXPECT_EQ(D_LoadDevice(-1, E_OpenLibToRead(lib, "7400")), -1);
        } else {
            EXPECT_EQ(D_LoadDevice(-1, E_OpenLibToRead(lib, "7400")), 0);
            EXPECT_STREQ(O_GetName(D_Device(-1)), "KEEP");  // the object under the id is still there
        }
        EXPECT_GT(D_LoadDevice(0, E_OpenLibToRead(lib, "7401")), 0);  // the rest stays usable
        E_CloseLibrary(lib);
        std::vector<KLibObjectInfo> info(2);
        // A damaged block does not lower the count: the name comes from the directory, and only
        // the fields read from the block stay empty.
        EXPECT_EQ(E_GetPartInfo(p.c_str(), 2, info.data()), 2);
        EXPECT_EQ(info[0].name, "7400");
        EXPECT_EQ(info[0].value, c.peeked ? good[0].value : 0);
        EXPECT_EQ(info[0].text1, c.peeked ? good[0].text1 : "");
        EXPECT_EQ(info[0].text2, c.peeked ? good[0].text2 : "");
        EXPECT_EQ(info[1].value, 4);
        // Laid end to end: the same names and third texts.
        std::string names, texts;
        std::vector<uint32_t> ends;
        ASSERT_EQ(E_GetPartTextsFrom(p.c_str(), 0, 2, names, texts, ends), 2);
        EXPECT_EQ(names, info[0].name + info[1].name);
        EXPECT_EQ(texts, info[0].text2 + info[1].text2);
        // Name end and text end of the first part, then of the second. Where the peek fails, the
        // first text end is 0 and the second part's text starts the buffer.
        EXPECT_EQ(ends, (std::vector<uint32_t>{uint32_t(info[0].name.size()), uint32_t(info[0].text2.size()),
                                               uint32_t(names.size()), uint32_t(texts.size())}));
        // Clears the loaded parts and the one under -1, so the next case can create KEEP under
        // that id again.
        OM_DeleteAll(DB_DeviceMap());
    }
}

TEST_F(DamagedLibraryTest, RandomDamageNeverCrashes) {
    // The fixed seed gives the same damage in each run, so a failure can be repeated. The
    // remainder is used instead of a standard distribution, whose results may differ between
    // libraries.
    std::mt19937 random(20261213);
    const std::string p = path("FUZZ.PART");
    int opened = 0;
    for (int round = 0; round < 600; ++round) {
        std::string b = bytes;
        // Every third round cuts the file to a random shorter length, possibly to nothing. The
        // others overwrite one to six random bytes, which may hit the same place twice or write
        // the value already there.
        if (round % 3 == 0) {
            b.resize(random() % b.size());
        } else {
            const int flips = 1 + static_cast<int>(random() % 6);
            for (int i = 0; i < flips; ++i) b[random() % b.size()] = static_cast<char>(random() & 0xFF);
        }
        writeBytes(p, b);
        const int32_t lib = E_OpenLibrary(p.c_str(), "OxlenDLL20", 0);
        if (lib > 0) {
            ++opened;
            for (int32_t i = 0; const char* n = E_GetLibDirName(lib, i); ++i) {
                const int32_t got = D_LoadDevice(0, E_OpenLibToRead(lib, n));
                // Removes what was loaded, so parts do not pile up over the 600 rounds.
                if (got) OM_Delete(DB_DeviceMap(), got);
            }
            E_CloseLibrary(lib);
        }
        std::vector<KLibObjectInfo> info(3);
        // Any result up to the two entries asked for is accepted. What counts here is that the
        // call returns.
        EXPECT_LE(E_GetPartInfo(p.c_str(), 2, info.data()), 2);
    }
    // Guards the test itself: if each damaged file were refused on opening, the loads in the loop
    // would not run at all.
    EXPECT_GT(opened, 0);  // some damage lies in the blocks only
}

}  // namespace
