// The sample libraries of the installation: readable by the kernel and consistent with one another.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/kernel/tests/kernel_fixture.h"

namespace {

// The tests list a library's directory with infoOf(), bring single objects into the kernel with
// load(), and compare the records read back. Parts are followed to the package and the symbols
// they name, symbol pins to the lines and texts drawn for them, and package pads to their
// padstacks. Objects are handled through integer ids, and a result of 0 or less from a load is
// treated as failure before the id is used. Kernel indices for pins, groups, entries and items
// start at 1.
const std::string kLib = std::string(OXL_TEMPLATE_DIR) + "/LIB/";

// Empty fields are kept: "a,,b" gives three strings and an empty text gives one empty string. The
// exact field counts checked below rely on this.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(sep, at);
        out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) return out;
        at = next + 1;
    }
}

std::vector<KLibObjectInfo> infoOf(const std::string& path, bool parts) {
    // The buffer has one slot more than the 63 passed to the call. It is then cut to the returned
    // count, and a negative result becomes an empty list.
    std::vector<KLibObjectInfo> info(64);
    const int32_t n =
        parts ? E_GetPartInfo(path.c_str(), 63, info.data()) : E_GetSymbolInfo(path.c_str(), 63, info.data());
    info.resize(static_cast<size_t>(std::max(n, 0)));
    return info;
}

// Loads a library object under id; 0 when it is not there.
int32_t load(const std::string& path, const char* signature, const std::string& name, int32_t id) {
    const int32_t lib = E_OpenLibrary(path.c_str(), signature, 0);
    if (lib <= 0) return 0;
    const int32_t entry = E_OpenLibToRead(lib, name.c_str());
    int32_t got = 0;
    // The signature also selects the loader: the device signature leads to D_LoadDevice, the other
    // one used here to S_LoadSymbol. An entry that is not found leaves got at 0, and the library
    // is still closed. Callers pass id 0 and expect a positive id, or pass a negative id and
    // expect that same id back.
    if (entry > 0)
        got = std::strcmp(signature, "OxlenDLL20") == 0 ? D_LoadDevice(id, entry) : S_LoadSymbol(id, entry);
    E_CloseLibrary(lib);
    return got;
}

using SampleLibraries = KernelTest;

TEST_F(SampleLibraries, OpenAsTheirKind) {
    for (const char* file : {"SAMPLE.SYMBOL", "SAMPLE.PACKAGE", "SAMPLE.PADSTACK"}) {
        SCOPED_TRACE(file);
        EXPECT_GT(E_OpenLibrary((kLib + file).c_str(), "OxlenSLL20", 0), 0);
        // The same file under the device signature must be refused with 0.
        EXPECT_EQ(E_OpenLibrary((kLib + file).c_str(), "OxlenDLL20", 0), 0);
        EXPECT_GE(infoOf(kLib + file, false).size(), 4u);
    }
    EXPECT_GT(E_OpenLibrary((kLib + "SAMPLE.PART").c_str(), "OxlenDLL20", 0), 0);
    EXPECT_GE(infoOf(kLib + "SAMPLE.PART", true).size(), 6u);
}

TEST_F(SampleLibraries, PartsReferToExistingSymbolsAndPackages) {
    const std::vector<KLibObjectInfo> parts = infoOf(kLib + "SAMPLE.PART", true);
    ASSERT_FALSE(parts.empty());
    bool gate = false;
    for (const KLibObjectInfo& p : parts) {
        SCOPED_TRACE(p.name);
        // text2 holds the package name, a blank, and then ten fields separated by the byte 0x80.
        // The first blank ends the name, so a package name with a blank in it would be cut short.
        const size_t blank = p.text2.find(' ');
        ASSERT_NE(blank, std::string::npos);
        const std::string package = p.text2.substr(0, blank);
        const std::vector<std::string> fields = split(p.text2.substr(blank + 1), '\x80');
        ASSERT_EQ(fields.size(), 10u);
        EXPECT_FALSE(fields[0].empty());  // description

        const int32_t part = load(kLib + "SAMPLE.PART", "OxlenDLL20", p.name, 0);
        ASSERT_GT(part, 0);
        const int32_t pkg = load(kLib + "SAMPLE.PACKAGE", "OxlenSLL20", package, 0);
        ASSERT_GT(pkg, 0);
        KSymbolRecord pkgRec;
        ASSERT_EQ(S_ReadSymbol(pkg, pkgRec), 1);
        // A package must have the bit of value 2 set. The symbols of the groups below must have
        // the bit of value 1 set and this one clear.
        EXPECT_EQ(pkgRec.status & 2, 2);
        // One flag per pad, with slot 0 unused because pad numbers start at 1. The supply pins and
        // all groups of the part share the flags, so a pad claimed twice anywhere in the part is
        // found.
        std::vector<bool> used(static_cast<size_t>(pkgRec.entryCount) + 1, false);
        // An ASSERT inside a lambda leaves only the lambda. A number out of range is therefore
        // reported without indexing the flags, and the loop goes on with the next pin.
        auto usePad = [&](int32_t number) {
            ASSERT_GE(number, 1);
            ASSERT_LE(number, pkgRec.entryCount);
            EXPECT_FALSE(used[static_cast<size_t>(number)]) << "pad " << number << " used twice";
            used[static_cast<size_t>(number)] = true;
        };
        KDeviceRecord rec;
        ASSERT_EQ(D_ReadDevice(part, rec), 1);
        KPinRecord pin;
        for (int32_t i = 1; i <= rec.supplyPinCount; ++i) {
            ASSERT_EQ(D_ReadPin(D_SupplyPinArray(part), i, pin), 1);
            usePad(pin.number);
        }
        // Remembers whether some part has more than one group; the check after the loop demands at
        // least one such part.
        gate = gate || rec.groupCount > 1;
        for (int32_t g = 1; g <= rec.groupCount; ++g) {
            KGroupRecord grp;
            ASSERT_EQ(D_ReadGroup(part, g, grp), 1);
            EXPECT_EQ(fields[9], grp.name2);
            const int32_t sym = load(kLib + "SAMPLE.SYMBOL", "OxlenSLL20", grp.name2, 0);
            ASSERT_GT(sym, 0);
            KSymbolRecord symRec;
            ASSERT_EQ(S_ReadSymbol(sym, symRec), 1);
            EXPECT_EQ(symRec.status & 3, 1);
            // The loop pairs pin i of the group with entry i of the symbol, so the counts must
            // agree before it starts.
            ASSERT_EQ(grp.pinCount, symRec.entryCount);
            for (int32_t i = 1; i <= grp.pinCount; ++i) {
                ASSERT_EQ(D_ReadPin(D_GroupPinArray(part, g), i, pin), 1);
                usePad(pin.number);
                KEntryRecord entry;
                ASSERT_EQ(S_ReadEntry(sym, i, entry), 1);
                EXPECT_STREQ(pin.name, entry.attrText);
            }
        }
        // Thermal data for the thermal analyser.
        const int32_t file = OM_FindName(O_GetFileMap(D_Device(part)), "$PART_THERMO");
        // The thermal data is a named file inside the device. The read must return all 40 bytes,
        // so a shorter file fails.
        ASSERT_GT(file, 0);
        uint8_t thermo[40];
        ASSERT_EQ(FO_Read(D_Device(part), file, thermo, 40), 40);
        EXPECT_EQ(thermo[0], 3);
    }
    EXPECT_TRUE(gate);
}

TEST_F(SampleLibraries, EveryPinEndsADrawnLead) {
    const std::vector<KLibObjectInfo> symbols = infoOf(kLib + "SAMPLE.SYMBOL", false);
    ASSERT_FALSE(symbols.empty());
    for (const KLibObjectInfo& info : symbols) {
        SCOPED_TRACE(info.name);
        const int32_t sym = load(kLib + "SAMPLE.SYMBOL", "OxlenSLL20", info.name, 0);
        ASSERT_GT(sym, 0);
        KEntryRecord pin;
        // The loop ends when S_ReadEntry returns 0, that is, after the last entry.
        for (int32_t e = 1; S_ReadEntry(sym, e, pin); ++e) {
            EXPECT_EQ(pin.kind, 1);
            bool ends = false, labelled = false;
            KItemRecord it;
            for (int32_t i = 1; i <= OA_GetCount(S_SymbolItemArray(sym)); ++i) {
                const int32_t kind = I_ReadItem(S_SymbolItem(sym, i), it);
                if (kind == 1) {
                    // An item of kind 1 starts at (x, y) and ends at (x + k1, y + k2), and either
                    // end may meet the pin. One at (0, 0) with k1 10 and k2 0 serves pins at (0,
                    // 0) and (10, 0).
                    ends = ends || (it.x == pin.x && it.y == pin.y) ||
                           (it.x + it.k1 == pin.x && it.y + it.k2 == pin.y);
                }
                // Only a text linked to this entry with the attribute bit of value 16 counts as
                // its label. The result is assigned, not accumulated, so the last matching text
                // decides.
                if (kind == 6 && (it.attribute & 16) && it.link == e)
                    labelled = std::string(it.text) == pin.attrText;
            }
            EXPECT_TRUE(ends) << "pin " << e;
            EXPECT_TRUE(labelled) << "pin " << e;
        }
    }
}

TEST_F(SampleLibraries, PadsAndPadstacksAreComplete) {
    for (const KLibObjectInfo& p : infoOf(kLib + "SAMPLE.PACKAGE", false)) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(split(p.text1, '\x80').size(), 3u);
        const int32_t pkg = load(kLib + "SAMPLE.PACKAGE", "OxlenSLL20", p.name, -1000);
        ASSERT_EQ(pkg, -1000);
        KEntryRecord pad;
        for (int32_t i = 1; S_ReadEntry(pkg, i, pad); ++i) {
            EXPECT_EQ(pad.kind, 2);
            // The pad's padStack number is looked up in the map of the package just loaded, not in
            // SAMPLE.PADSTACK.
            const int32_t ps = OM_Object(S_SymbolPadStackMap(pkg), pad.padStack);
            ASSERT_GT(ps, 0) << "pad " << i;
            KRect frame;
            EXPECT_EQ(S_FramePadStack(ps, 1, frame), 1) << "pad " << i << " has no shape on the top layer";
        }
        EXPECT_GT(OA_GetCount(S_SymbolItemArray(pkg)), 0);
    }
    const std::vector<KLibObjectInfo> stacks = infoOf(kLib + "SAMPLE.PADSTACK", false);
    ASSERT_FALSE(stacks.empty());
    for (const KLibObjectInfo& p : stacks) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.value, 6);
        EXPECT_EQ(split(p.text1, '\x80').size(), 3u);
        const int32_t holder = load(kLib + "SAMPLE.PADSTACK", "OxlenSLL20", p.name, -2000);
        ASSERT_EQ(holder, -2000);
        KPadStackRecord rec;
        // A padstack from the library arrives inside a symbol that serves as its holder, and is
        // object 1 of that symbol's padstack map.
        ASSERT_EQ(S_ReadPadStack(OM_Object(S_SymbolPadStackMap(holder), 1), rec), 1);
        // Holds in both directions: a hole without the word "Through" fails, and so does the word
        // without a hole.
        EXPECT_EQ(rec.hole1 != 0, p.text1.find("Through") != std::string::npos);
    }
}

}  // namespace
