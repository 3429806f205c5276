#pragma once
// The circuit preprocessing report: whether the circuit to simulate and every subcircuit below it are
// complete SPICE circuits (elements, node assignments, subcircuit sources, ground), as a report text and a
// verdict. It renews the GND tags on the way.
#include <QString>
#include <cstdint>
#include <functional>

#include "o2kspced_export.h"
#include "shared/family/family_module.h"

namespace oxl::spice {

// Message lookups of the report (number, English text); the window passes its message service.
using ReportMessage = std::function<QString(const char* english, const char* number)>;

struct PreprocessResult {
    int32_t status = 0;   // 0 the circuit can be simulated, 1 not fully defined
    QString report;       // starts with "Circuit Preprocessing:"
    int32_t changes = 0;  // design records the check brought up to date (0: the design is as it was)
};

// The hierarchy stack the editor shows: its listing heads the report and its nominal circuit (the circuit at
// the top of the stack; 0 for the current circuit) is the one checked.
struct PreprocessStack {
    QString listing;
    int32_t nominal = 0;
    bool valid = true;  // false: an entry is no sub-sheet subcircuit; the report warns
};
// The stack's listing and nominal circuit: every saved entry's component must be, in its circuit, a
// subcircuit element ("X") whose source is "hierarchy"; otherwise the current circuit is nominal.
O2KSPCED_EXPORT PreprocessStack CheckHierStack(shared::FamilyModule& m, const ReportMessage& message);

// Checks the stack's nominal circuit (the current one without a stack) and its subcircuits; the current
// circuit is current again at the end. subcircuitFolder names the library subcircuit folder in the report's
// lines. On the way a component whose part names a library subcircuit gets its own SPICE tag (written in
// textStyle), and a model-based element without model parameters gets them from the model library its part
// names.
O2KSPCED_EXPORT PreprocessResult RunPreprocessReport(const QString& subcircuitFolder,
                                                     ReportMessage message = nullptr, uint8_t textStyle = 0,
                                                     const PreprocessStack& stack = {});

}  // namespace oxl::spice
