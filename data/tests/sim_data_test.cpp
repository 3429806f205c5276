// The simulator's installation data: the sample symbols carry functions of "STANDARD.SFL" with entries named
// as the functions' pins, and "SAMPLE.MPARAM" holds its entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/sfl.h"

namespace {

// Each test creates a database in the kernel, opens a library, checks its contents and discards
// the database at the end. The symbol test loads one symbol at a time under the fixed id -3 and
// looks up its function in the list read from STANDARD.SFL. The parameter test needs only the
// names in the library's directory.
const std::string kLib = std::string(OXL_TEMPLATE_DIR) + "/LIB/";

}  // namespace

TEST(SimulationData, SampleSymbolsCarryFunctionsWithTheirPinNames) {
    std::string circuit = "C", page = "P";
    ASSERT_TRUE(DB_CreateDataBase("T", circuit, page));
    const auto functions = oxl::mm::readSflFile(kLib + "STANDARD.SFL").functions;
    const int32_t lib = E_OpenLibrary((kLib + "SAMPLE.SYMBOL").c_str(), "OxlenSLL20", 0);
    ASSERT_NE(lib, 0);
    int withFunction = 0;
    for (const char* name : {"RES", "CAP", "IND", "VSRC", "ISRC", "DIODE", "NPN", "PNP", "OPAMP", "INV",
                             "NAND2", "DFF", "SINESRC", "CLOCK", "LOGIC1", "BUF", "AND2", "TFF"}) {
        const int32_t entry = E_OpenLibToRead(lib, name);
        ASSERT_NE(entry, 0) << name;
        const int32_t id = S_LoadSymbol(-3, entry);
        ASSERT_EQ(id, -3) << name;
        KSymbolRecord sym;
        ASSERT_TRUE(S_ReadSymbol(id, sym));
        const oxl::mm::SimFunction* f = nullptr;
        // simCode is the link between symbol and function; f points into functions, which must
        // stay unchanged while f is used.
        for (const auto& candidate : functions)
            if (candidate.number == sym.simCode) f = &candidate;
        ASSERT_NE(f, nullptr) << name << " " << sym.simCode;
        ++withFunction;
        for (int32_t e = 1; e <= sym.entryCount; ++e) {
            KEntryRecord rec;
            ASSERT_TRUE(S_ReadEntry(id, e, rec));
            // simName may be null, and the lookup is then made with an empty name.
            EXPECT_NE(f->pin(rec.simName ? rec.simName : ""), nullptr) << name << " entry " << e;
        }
        // Each round loads under id -3 again, so the symbol is removed first.
        OM_Delete(DB_SymbMap(), id);
    }
    E_CloseLibrary(lib);
    EXPECT_EQ(withFunction, 18);
    DB_DiscardDataBase();
}

TEST(SimulationData, SampleParameterLibraryHoldsItsEntries) {
    std::string circuit = "C", page = "P";
    ASSERT_TRUE(DB_CreateDataBase("T", circuit, page));
    std::vector<std::string> names;
    const int32_t lib = E_OpenLibrary((kLib + "SAMPLE.MPARAM").c_str(), "OxlenSLL20", 0);
    ASSERT_NE(lib, 0);
    // The directory counts from 0 and ends at a null name. The names are copied before the library
    // closes.
    for (int32_t i = 0; const char* name = E_GetLibDirName(lib, i); ++i) names.emplace_back(name);
    E_CloseLibrary(lib);
    // Sorting makes the check independent of the order in the library.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"3#FAST", "M1#1K"}));
    DB_DiscardDataBase();
}
