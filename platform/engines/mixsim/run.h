#pragma once
// Runs of a translated circuit in the shared ngspice session and the result records copied out right after.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "oxlsim_export.h"
#include "platform/engines/mixsim/translate.h"
#include "platform/shr/waveform.h"

namespace oxl::mm {

// What a result record measures: the voltage of a flat net, or the current into a component's pin.
struct ProbeSpec {
    std::string label;         // "TP1"
    int32_t net = 0;           // flat net
    int32_t component = 0;     // flat component id for a current probe
    std::string pin;           // its pin name
    int32_t referenceNet = 0;  // relative probe: value minus this net's voltage (0 none)
};

// One record set pair of a run: set 1 (x axis first, then analog records) and set 0 (event time axis first,
// then logic records; empty without digital probes).
struct RecordSets {
    std::vector<shr::WaveCurve> analog;
    std::vector<shr::WaveCurve> digital;
};

enum class RunOutcome { Done, Failed, Stopped };

using StatusCallback = std::function<void(const std::string& status)>;

// Engine text of the last load or run (errors and notes), newest last.
OXLSIM_EXPORT const std::vector<std::string>& engineMessages();

// A deck's lines kept to be compared with a later deck: in one block, not a string each (a large design's
// deck has some hundred thousand lines).
class OXLSIM_EXPORT KeptLines {
public:
    KeptLines() = default;
    explicit KeptLines(const std::vector<std::string>& lines);
    // The same lines in the same order.
    bool operator==(const std::vector<std::string>& lines) const;

private:
    std::string text_;          // the lines one after another
    std::vector<size_t> ends_;  // where each line ends in text_
};

// Prepares and loads the deck into the session; 0 when the engine took it. Engine lines go to `message`.
// With `reuseUnrun`, the same lines as the layer's last load are not loaded again while that circuit has
// neither run nor been replaced since. `meanwhile` runs while the engine parses the deck, when it does.
OXLSIM_EXPORT int loadDeck(const std::vector<std::string>& lines, std::string& message,
                           bool reuseUnrun = false, const std::function<void()>& meanwhile = {});
// True while the engine holds the circuit of the layer's last load of exactly these lines, not run and not
// replaced since.
OXLSIM_EXPORT bool loadedUnrun(const std::vector<std::string>& lines);
// Merges the small blocks freed by the layer's idle-time tidying (the previous run's records, the engine's
// previous circuit) while the program is still idle: the C library otherwise merges them all at the next
// large allocation, which is the next preprocess's or run's, and the user waits for it.
OXLSIM_EXPORT void mergeFreedBlocks();
// Removes the layer's circuits and plots from the engine while the layer's circuit is current there (a
// run in progress or another caller's circuit: none is touched), and forgets its decks and messages.
OXLSIM_EXPORT void unloadDeck();
// The lines last handed to the engine (after preparation).
OXLSIM_EXPORT const std::vector<std::string>& lastDeck();

// Runs an analysis line in the background (Stop halts it); the status texts go to `status`.
OXLSIM_EXPORT RunOutcome runAnalysis(const std::string& line, const StatusCallback& status = {});

// Runs an engine command in this thread and returns every text line it wrote; false when it failed.
OXLSIM_EXPORT bool commandText(const std::string& line, std::vector<std::string>& text);

// The name of the newest plot of the engine ("tran1"), empty when none.
OXLSIM_EXPORT std::string newestPlot();

// The test point's name from its label, without the value a label shows after a bias point ("TP1").
OXLSIM_EXPORT std::string pointName(const ProbeSpec& probe);

// Value of a probe in the newest (operating point) plot; false when it has none.
OXLSIM_EXPORT bool probeValue(const Translation& t, const ProbeSpec& probe, double& value);
// The last value of every real vector of the newest plot, by lower-case name: what a probe of that run reads
// once later runs (a Monte Carlo, a Fourier) have loaded other circuits and made other plots.
using ValueSnapshot = std::map<std::string, double>;
OXLSIM_EXPORT ValueSnapshot snapshotValues();
// Value of a probe in a snapshot; false when the snapshot does not hold its vector.
OXLSIM_EXPORT bool snapshotValue(const ValueSnapshot& values, const Translation& t, const ProbeSpec& probe,
                                 double& value);
// Voltage or state text of a net after a bias point ("3.3" or a logic state "1", "0", "U").
OXLSIM_EXPORT std::string digitalState(const Translation& t, int32_t net);

// Records of the newest plot: transient (x = time), DC (x = sweep), single values per probe.
OXLSIM_EXPORT RecordSets collectRealPlot(const Translation& t, const std::vector<ProbeSpec>& probes,
                                         const std::string& xName, const std::string& xUnit, bool withEvents);
// AC records: per probe one record for each output bit (1 real, 2 imaginary, 4 magnitude, 8 phase, 16 group
// delay), phase within [lower, lower + 360).
OXLSIM_EXPORT RecordSets collectAcPlot(const Translation& t, const std::vector<ProbeSpec>& probes,
                                       int32_t outputMask, double phaseLower);

// The engine vector name of a probe's quantity (without reference), empty when it cannot be measured.
OXLSIM_EXPORT std::string probeVector(const Translation& t, const ProbeSpec& probe);

// Where the newest transient plot ended: the voltage of every analog node a capacitor or `.ic` needs and the
// current of every inductor. A continued run starts from it.
struct FinalState {
    std::vector<std::pair<std::string, double>> nodes;  // analog node of a flat net, its voltage
    std::map<std::string, double> stores;  // lower-case element ("c12", "l3"): voltage or current
};
OXLSIM_EXPORT FinalState finalState(const Translation& t);
// The deck restarted from `state`: each capacitor's and inductor's IC becomes the value it ended with (the
// templates' own IC holds the start value of the first run) and the nets get `.ic` lines. Run it with UIC.
OXLSIM_EXPORT std::vector<std::string> continuedDeck(const std::vector<std::string>& deck,
                                                     const FinalState& state);

// "time"-ordered logic states of an event node: 1 '0', 2 '1', 3 'U' at each of `times` (the union axis).
OXLSIM_EXPORT int logicStateCode(const std::string& engineValue);

}  // namespace oxl::mm
