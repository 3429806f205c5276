#pragma once
// Netlist preparation before the engine sees a deck: includes expanded, control blocks removed, one ".end" at
// the very end, code-model libraries and files taken out of the deck. Pure text work, testable without the
// engine; loadPrepared() then hands the result to the session.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "oxl_ngspice_export.h"

namespace oxl::ngs {

class Session;

struct NetlistOptions {
    std::filesystem::path codeModelFolder;  // "cml=<name>" → <folder>/<name>.cm
    std::filesystem::path udnFolder;        // "udn=<name>" → <folder>/<name>.cm
    std::filesystem::path stageFolder;      // where "fname=" files are linked; empty: left as written
};

struct CodeModelRequest {
    std::string name;
    bool userDefinedNode = false;
};

struct PreparedNetlist {
    std::vector<std::string> lines;     // for Session::loadCircuit; the last is ".end"
    std::vector<std::string> messages;  // the layer's own notes (ignored control blocks, missing files)
    std::vector<std::string> outputStatements;  // ".print ..." and ".plot ..." lines as written
    std::vector<CodeModelRequest> codeModels;
    std::vector<std::string> missingFiles;  // includes and libraries that could not be found
    std::string title;
};

// Lines split at CR LF, LF or CR.
OXL_NGSPICE_EXPORT std::vector<std::string> splitLines(const std::string& bytes);

// Prepares the lines of a deck read from `file` (its folder is the base of relative includes).
OXL_NGSPICE_EXPORT PreparedNetlist prepareNetlist(const std::vector<std::string>& lines,
                                                  const std::filesystem::path& file,
                                                  const NetlistOptions& options);

// Reads and prepares a netlist file; false with `error` when the file cannot be read.
OXL_NGSPICE_EXPORT bool readNetlist(const std::filesystem::path& file, const NetlistOptions& options,
                                    PreparedNetlist& out, std::string& error);

// Loads the requested code models (messages for missing ones) and the circuit; `removePrevious` runs
// "remcirc" first. "destroy all" runs first too, so no plot of an earlier run stays, unless `keepPlots`: the
// caller then removes them itself. 0 when the engine took the circuit. `meanwhile` runs while the engine
// loads the circuit (Session::loadCircuit).
OXL_NGSPICE_EXPORT int loadPrepared(Session& session, PreparedNetlist& netlist, const NetlistOptions& options,
                                    bool removePrevious, bool keepPlots = false,
                                    const std::function<void()>& meanwhile = {});

// The library base names whose code models the engine's start-up loads.
OXL_NGSPICE_EXPORT bool isStandardCodeModel(const std::string& name);

}  // namespace oxl::ngs
