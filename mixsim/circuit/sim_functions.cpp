/*
 * Checks the sim names of a symbol's entries against the comma-separated names of the function its
 * sim code selects, and clears those that do not fit. Findings are gathered as flags in the
 * caller's status. With a nonzero fix, a bad finding also resets the sim code, and a second pass
 * then clears the remaining names.
 */
#include "mixsim/circuit/sim_functions.h"

#include <QString>
#include <QStringList>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::mixsim {

namespace {

// An unreadable entry and one without a name both give an empty string; only the flag tells them
// apart.
QString entryName(int32_t symbol, int32_t entry, bool& readable) {
    KEntryRecord rec;
    readable = S_ReadEntry(symbol, entry, rec) != 0;
    return readable && rec.simName ? compat::fromAnsi(rec.simName) : QString();
}

}  // namespace

void FixEntrySimNames(int32_t& status, int32_t fix, int32_t symbol,
                      const std::vector<mm::SimFunctionInfo>& functions) {
    status = 0;
    int32_t localFix = fix;
    for (int pass = 0; pass < 2; ++pass) {
        KSymbolRecord sym;
        if (S_ReadSymbol(symbol, sym) == 0) return;
        QStringList names;
        int32_t code = sym.simCode;
        if (code == 0) {
            status |= FixNoFunction;
            localFix = 0;
        } else {
            status |= FixHasSimCode;
            bool found = false;
            // Element 0 is never matched; the search starts at index 1.
            for (size_t i = 1; i < functions.size(); ++i)
                if (functions[i].Number == code) {
                    found = true;
                    if (!functions[i].Items.empty())
                        names = compat::fromAnsi(QByteArray::fromStdString(functions[i].Items)).split(u',');
                    break;
                }
            if (!found) {
                code = 0;
                status |= FixNoFunction;
            }
        }
        for (int32_t i = 1; i <= sym.entryCount; ++i) {
            bool readable = false;
            const QString own = entryName(symbol, i, readable);
            if (!readable) continue;
            bool write = false;
            if (code == 0) {
                status |= FixUnknownName;
                write = true;
            } else {
                const QString name = own.trimmed();
                // A blank name counts as unknown too, unless the function's list itself has an
                // empty item.
                if (!names.contains(name)) {
                    status |= FixUnknownName;
                    write = true;
                } else {
                    // Of several entries with one name only the last keeps it: earlier ones are already
                    // cleared when a later entry is checked.
                    for (int32_t j = 1; j <= sym.entryCount; ++j) {
                        if (j == i) continue;
                        bool other = false;
                        // Read again instead of cached: with "A" on entries 1 and 2, entry 1 is
                        // cleared first, so entry 2 no longer finds a double.
                        const QString theirs = entryName(symbol, j, other);
                        if (other && theirs == name) {
                            status |= FixDoubledName;
                            write = true;
                            break;
                        }
                    }
                }
            }
            if (write) S_ChangeEntrySimName(symbol, i, "");
        }
        if (localFix == 0 || (status & (FixUnknownName | FixDoubledName | FixNoFunction)) == 0) return;
        // The next pass reads code 0, clears every readable entry and returns, as localFix becomes
        // 0; status keeps the first pass's flags.
        S_ChangeSimCode(symbol, 0);
    }
}

}  // namespace oxl::mixsim
