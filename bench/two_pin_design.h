// The generated design of the kernel and project benchmarks: two-pin components in a ring of nets.
#pragma once

#include <cstdint>
#include <string>

#include "oxlkrn/kernel.h"

namespace oxl::bench {

// n two-pin components on the page and the board of the open design, each pin on a net shared with the next
// component; rotated turns the schematic components a quarter turn more each, in turn.
// Symbol 1 "RES" (schematic) and symbol 2 "R0805" (package), two pins each.
inline void addTwoPinSymbols() {
    S_CreateSymbol(1, "RES");
    O_Mask(S_Symbol(1), 1, -1);
    S_InsertEntry(1, 1, -254000, 0);
    S_InsertEntry(1, 2, 254000, 0);
    S_CreateSymbol(2, "R0805");
    O_Mask(S_Symbol(2), 2, -1);
    S_InsertEntry(2, 1, -100000, 0);
    S_InsertEntry(2, 2, 100000, 0);
}

inline void addTwoPinRing(int32_t n, bool rotated) {
    addTwoPinSymbols();
    for (int32_t i = 1; i <= n; ++i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "R" + std::to_string(i);
#pragma GCC diagnostic pop
        const int32_t x = (i % 500) * 400000, y = (i / 500) * 400000;  // inside the drawing area
        C_CreateComponent(i, name.c_str(), 1, 0, 1, 1, x, y, rotated ? (i % 4) * 90000 : 0);
        L_CreateComponent(i, name.c_str(), 1, 0, 2, 1, x, y, 0);
        L_AddSchCompId(i, i);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        N_CreateNet(i, 5, ("N" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
    }
    for (int32_t i = 1; i <= n; ++i) {
        N_CreateNode(i, 0, i, 2, i, 2);
        N_CreateNode(i, 0, i % n + 1, 1, i % n + 1, 1);
    }
}

}  // namespace oxl::bench
