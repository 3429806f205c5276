#include "platform/shr/waveform.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace oxl::shr {
namespace {

// The one hub of the process: whoever publishes, the attached object hears of it.
struct WaveformHub {
    QPointer<WaveformData> attached;
    std::optional<WaveformResult> last;
};

WaveformHub& hub() {
    static WaveformHub instance;  // oxl-globals: allowed (the one hub of the process, by design)
    return instance;
}

std::string cut(std::string text, int size) {
    // GCC 12 takes the shortening, inlined, for a write past the text's end (a false report of the
    // compiler's string copies).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    if (static_cast<int>(text.size()) > size) text.resize(static_cast<size_t>(size));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    return text;
}

uint8_t logicWordToByte(float word) {
    if (!std::isfinite(word) || word < 0.0f || word > 255.0f || std::floor(word) != word) return 0xFF;
    return static_cast<uint8_t>(word);
}

}  // namespace

WaveCurve normalisedCurve(WaveCurve curve) {
    curve.name = cut(std::move(curve.name), WaveCurve::NameSize);
    curve.label = cut(std::move(curve.label), WaveCurve::LabelSize);
    if (curve.kind == WaveCurve::Logic) {
        curve.samples.clear();
        curve.byteCount = static_cast<int32_t>(curve.logic.size());
    } else {
        curve.logic.clear();
        curve.byteCount = static_cast<int32_t>(curve.samples.size() * 4);
    }
    return curve;
}

std::vector<uint8_t> packLogicStates(const std::vector<int>& states) {
    std::vector<uint8_t> bytes((states.size() + 3) / 4, 0);
    for (size_t i = 0; i < states.size(); ++i)
        bytes[i / 4] = static_cast<uint8_t>(bytes[i / 4] | ((states[i] & 3) << ((i % 4) * 2)));
    return bytes;
}

std::vector<WaveCurve> fromSpiceSignals(const ViewerSignals& signalSet) {
    std::vector<WaveCurve> curves;
    const size_t count =
        std::min(static_cast<size_t>(std::max(signalSet.SignalCount, 0)), signalSet.Signals.size());
    curves.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const ViewerSignal& s = signalSet.Signals[i];
        WaveCurve c;
        c.kind = s.Kind;
        c.name = s.Name;
        c.label = s.Unit;
        if (s.Kind == WaveCurve::Logic) {
            c.logic.reserve(s.Values.size());
            for (float word : s.Values) c.logic.push_back(logicWordToByte(word));
        } else {
            c.samples = s.Values;
        }
        curves.push_back(normalisedCurve(std::move(c)));
    }
    return curves;
}

WaveformData::WaveformData(QObject* parent) : QObject(parent) {}

WaveformData::~WaveformData() = default;  // the hub's QPointer forgets this object by itself

void WaveformData::setSource(int32_t source) {
    set_.source = source;
}
void WaveformData::setAnalysisType(int32_t type) {
    set_.analysisType = type;
}
void WaveformData::setDataSetName(std::string name) {
    set_.dataSetName = std::move(name);
}
void WaveformData::setCurves(std::vector<WaveCurve> curves) {
    for (auto& c : curves) c = normalisedCurve(std::move(c));
    set_.curves = std::move(curves);
}

void WaveformData::publish() {
    WaveformHub& h = hub();
    WaveformData* target = h.attached.data();
    if (!target) {
        h.last = set_;
        return;
    }
    // The attached object holds the set: a second copy in the hub would keep a long run's curves in
    // memory for the rest of the session.
    h.last.reset();
    if (target != this) target->set_ = set_;
    emit target->simulationCompleted();
}

void WaveformData::attachEvents(WaveformData* self) {
    hub().attached = self;
}

// With an attached object the last set is the one that object holds (the hub keeps no copy of its own).
std::optional<WaveformResult> WaveformData::lastPublished() {
    if (const WaveformData* attached = hub().attached.data()) {
        if (hub().last) return hub().last;
        return attached->set_;
    }
    return hub().last;
}

WaveformData* WaveformData::attachedObject() {
    return hub().attached.data();
}

}  // namespace oxl::shr
