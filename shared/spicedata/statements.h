#pragma once
// The analysis records of a circuit as SPICE statements: the engine form ("tran 1u 1m", what the console
// sends) or the netlist form (".TRAN 1u 1m"). A builder that lacks a value it needs returns "": nothing is
// run then. Nets and sources are named by their numbers below the editor's hierarchy path ("5:2:12").
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kspcdata_export.h"
#include "shared/spicedata/records.h"

namespace oxl::spicedata {

// The hierarchy path of the editor's stack, top first: "5:2:" (flag false) or ":5:2:" (flag true); "" at
// the top level. The editor installs it; without it every name is a top-level name.
O2KSPCDATA_EXPORT std::function<QString(bool lead)>& HierarchyPrefixProvider();
O2KSPCDATA_EXPORT QString HierarchyPathPrefix(bool lead);
// Where the engine finds a net of the shown circuit: the path and number of the same node in the circuit
// at the top of the stack (a subcircuit port is the net its instance connects there; number 0 for a
// subcircuit's ground). The editor installs it; without it the net keeps its number below the stack's path.
O2KSPCDATA_EXPORT std::function<void(int32_t net, QString& path, int32_t& number)>& StackNetProvider();
O2KSPCDATA_EXPORT void ResolveStackNet(int32_t net, QString& path, int32_t& number);
// The circuit at the top of the editor's hierarchy stack, which the runs simulate; 0 for the current one.
O2KSPCDATA_EXPORT std::function<int32_t()>& NominalCircuitProvider();
O2KSPCDATA_EXPORT int32_t NominalCircuit();

// The net as a statement names it: hierarchy path and net number.
O2KSPCDATA_EXPORT QString NetText(int32_t net);
// "V" or "I" when the component exists and its symbol's SPICE tag names an independent source, else "".
O2KSPCDATA_EXPORT QString SourceLetter(int32_t component);
// Letter, hierarchy path with its leading ":" and component number: "V12", "V:5:2:12".
O2KSPCDATA_EXPORT QString SourceName(int32_t component);

O2KSPCDATA_EXPORT QString BuildAcCommand(const AcAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildDcCommand(const DcAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildDistoCommand(const DistoAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildNoiseCommand(const NoiseAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildPzCommand(const PoleZeroAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildSensCommand(const SensAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildTfCommand(const TfAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildTranCommand(const TranAnalysis& r, bool netlistForm = false);
O2KSPCDATA_EXPORT QString BuildFourierCommand(double fundamental, const std::vector<OutputVector>& list,
                                              bool netlistForm = false);
// "temp 27 50": the stored temperatures when asSetup is set and there are some, else 27. Values are
// separated by one blank, so a negative one is never glued to the one before.
O2KSPCDATA_EXPORT QString BuildTempCommand(bool netlistForm, int32_t asSetup);

// What the waveform list of an analysis says about the names and value parts the viewer gets.
struct SaveListChoices {
    int32_t UseDesignNames = 1;     // 0 when "SPICE Naming Convs." (option 2) is set
    int32_t ComplexValueKinds = 0;  // options AND 60: real, imaginary, magnitude, phase
};
// "save V(3) V7#branch" from the stored waveform list of analysis 1..9; "" when it cannot be read or is
// empty. choices are set in every case.
O2KSPCDATA_EXPORT QString BuildSaveCommandOfAnalysis(int32_t analysis, SaveListChoices& choices);
// "save V(3) V7#branch" of a list in its order; "" for an empty list.
O2KSPCDATA_EXPORT QString BuildSaveStatement(const std::vector<OutputRequest>& list);
// The save statement of an operating point on the marks: "" for "All Points" (choice 1) or no marks.
O2KSPCDATA_EXPORT QString BuildSaveCommand(int32_t opPointsChoice, const std::vector<ResultMark>& marks);
// The ".PRINT" (kind 1) or ".PLOT" (kind 2) lines of analysis 1..9 from its stored list, with CR LF,
// continued on "+" lines before 78 characters; a lone CR LF when the list cannot be read.
O2KSPCDATA_EXPORT QString WritePrintPlotStatements(int32_t listKind, int32_t analysis);
// The same statement of a list in memory (the dialog's preview), without the closing CR LF; "" for an empty
// list.
O2KSPCDATA_EXPORT QString BuildPrintPlotStatement(int32_t listKind, int32_t analysis,
                                                  const std::vector<OutputRequest>& list);

}  // namespace oxl::spicedata
