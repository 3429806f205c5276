#pragma once
// The circuit preprocess: the flat circuit is built, the engine preprocesses it, makes its net map, and
// preprocesses again with the user's circuit, whose counts and lists the window shows. The result record
// and the engine's message are module-wide: the function editor and the analysis run read them too.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "mixsim/circuit/sim_hier.h"
#include "o2ksim_export.h"
#include "platform/engines/mixsim/oxlsim.h"

namespace oxl::mixsim {

class SimWindowApi;

// What the circuit part keeps for the life of the simulator module.
struct CircuitState {
    FlatCircuit Flat;
    mm::PreprocessResult PreprocessResult{};
    std::string PreprocessMessage = std::string(1024, ' ');  // fixed length, blank padded
};
O2KSIM_EXPORT CircuitState& SimCircuit();

// The circuit the simulator window shows (the module's user circuit, else the kernel's current one).
O2KSIM_EXPORT int32_t ShownCircuit(SimWindowApi& api);
// The circuit first descended from: the oldest record of the hierarchy stack, else the shown circuit.
O2KSIM_EXPORT int32_t TopCircuit(SimWindowApi& api);

// Builds the flat circuit for the window; 0 on success, else 17392 with the status line saying so.
O2KSIM_EXPORT int32_t BuildFlatCircuitFor(SimWindowApi& api);

// The whole preprocess without a window; true when the engine accepted the circuit (both runs). The
// user's circuit is current in the kernel and the engine afterwards, whatever the outcome.
O2KSIM_EXPORT bool RunCircuitPreprocess(SimWindowApi& api);

// The simulator is closing: the flat circuit leaves the design database and the module's flat lists and
// preprocess result are freed.
O2KSIM_EXPORT void ReleaseSimCircuit();

// The fields of the engine's message as the primitives grid shows them: fields 1 .. count - 1, trimmed.
O2KSIM_EXPORT QStringList PreprocessMessageRows(const std::string& message);

// Sets the fixed-length buffer from the engine's text: cut or padded with blanks to 1024 characters.
O2KSIM_EXPORT void StorePreprocessMessage(const std::string& text);

}  // namespace oxl::mixsim
