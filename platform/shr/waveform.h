#pragma once
// The result set every module hands to the waveform viewer: curves of samples and packed logic states, a
// data set name, an analysis type and the source that made it. One class serves the SPICE editor's and
// the simulator's hand-offs (the editor's signal record through the adapter below; the simulator copies its
// engine records straight into curves) and the main program, which attaches
// its own object to the process-wide hub to hear of every published set.
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oxl_shr_export.h"

namespace oxl::shr {

struct WaveCurve {
    enum Kind : int32_t { XAxis = 0, Analog = 1, LogicXAxis = 2, Logic = 3 };
    int32_t kind = 0;            // 0 x axis, 1 analog, 2 x axis of a logic set, 3 logic
    int32_t byteCount = 0;       // kinds 0-2: 4 x samples; kind 3: number of packed bytes
    std::vector<float> samples;  // kinds 0-2
    std::vector<uint8_t>
        logic;          // kind 3: four 2-bit states per byte, first point lowest; 1 '0', 2 '1', 3 'U'
    std::string name;   // 8-bit text, at most 31 characters
    std::string label;  // 8-bit text, at most 11 characters (unit)
    bool operator==(const WaveCurve&) const = default;

    static constexpr int NameSize = 31;
    static constexpr int LabelSize = 11;
    bool isLogic() const { return kind == Logic; }
    // The number of points a logic curve holds (four per byte).
    int logicPointCount() const { return static_cast<int>(logic.size()) * 4; }
    // The 2-bit state of logic point i (0 beyond the data).
    int logicState(int i) const {
        if (i < 0 || i / 4 >= static_cast<int>(logic.size())) return 0;
        return (logic[static_cast<size_t>(i / 4)] >> ((i % 4) * 2)) & 3;
    }
};

// The curve made consistent: name and label cut to their sizes, byteCount from the data it holds.
OXL_SHR_EXPORT WaveCurve normalisedCurve(WaveCurve curve);
// Four 2-bit states per byte, first state in the lowest bits; a missing state of the last byte is 0.
OXL_SHR_EXPORT std::vector<uint8_t> packLogicStates(const std::vector<int>& states);

// The SPICE editor's signal record: one entry per signal, values as 32-bit floating point numbers. For a
// logic signal (kind 3) each value is a word of four packed states handed over as a number.
struct ViewerSignal {
    int32_t Kind = 0;  // 0 sweep, 1 analog, 2 time axis of a logic set, 3 logic
    int32_t Size = 0;  // what the sender announced; the data itself decides
    std::vector<float> Values;
    std::string Name;
    std::string Unit;  // "s" for the time entries of a logic set
};
struct ViewerSignals {
    int32_t SignalCount = 0;
    std::vector<ViewerSignal> Signals;
};

// Unit becomes the label; a logic word that is not a whole number from 0 to 255 becomes 0xFF (four
// unknown states). Entries beyond the real array are not read, whatever the count says.
OXL_SHR_EXPORT std::vector<WaveCurve> fromSpiceSignals(const ViewerSignals& signalSet);

// One published result set.
struct WaveformResult {
    int32_t source = 0;        // 1 simulator, 2 SPICE editor
    int32_t analysisType = 0;  // read together with the source
    std::string dataSetName;
    std::vector<WaveCurve> curves;
};

class OXL_SHR_EXPORT WaveformData : public QObject {
    Q_OBJECT
public:
    explicit WaveformData(QObject* parent = nullptr);
    ~WaveformData() override;

    void setSource(int32_t source);
    void setAnalysisType(int32_t type);
    void setDataSetName(std::string name);
    void setCurves(std::vector<WaveCurve> curves);
    // Hands the set to the process-wide hub, which copies it into the attached object and raises
    // simulationCompleted there; without an attached object the hub keeps the set (not replayed later).
    void publish();
    // Makes self the object the hub raises its events on (the main program passes its own object);
    // nullptr detaches. An object that is destroyed detaches itself.
    void attachEvents(WaveformData* self);

    const std::vector<WaveCurve>& curves() const { return set_.curves; }
    const std::string& dataSetName() const { return set_.dataSetName; }
    int32_t analysisType() const { return set_.analysisType; }
    int32_t dataKind() const { return set_.source; }
    int32_t source() const { return set_.source; }
    const WaveformResult& result() const { return set_; }

    // The hub: the last set published and the object attached (tests look; nothing else needs them).
    static std::optional<WaveformResult> lastPublished();
    static WaveformData* attachedObject();

signals:
    void simulationCompleted();

private:
    WaveformResult set_;
};

}  // namespace oxl::shr
