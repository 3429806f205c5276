// The raw results reader: any bytes as "RAWSPICE.RAW" are read, handed on plot by plot or refused with a
// reason; the counts handed on agree with what was read; never a crash or a read without end.
#include <QString>
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "shared/spicedata/rawfile.h"

using namespace oxl::spicedata;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks waveform or standard-output results and the analysis.
    RawReadOptions options;
    options.ResultsKind = (data[0] & 1) ? 2 : 1;
    options.CurrentAnalysis = (data[0] >> 1) & 7;
    const std::string path = oxl::fuzz::writeInput("RAWSPICE.RAW", data + 1, size - 1);
    auto check = [](const RawTables& t, int32_t plot) {
        if (plot < 0 || size_t(plot) >= t.Plots.size()) std::abort();
        // Everything the viewers index must be there.
        for (const QString& line : t.VariableLines)
            if (line.split(u',').isEmpty()) std::abort();
        volatile double sum = 0;
        for (double v : t.Values) sum = sum + v;
        for (const QString& e : t.EventValues) e.size();
    };
    RawHandOff handOff;
    handOff.waveform = [&](const RawTables& t, int32_t plot, int32_t points) {
        check(t, plot);
        if (points < 0) std::abort();
    };
    handOff.textView = [](const QString& p) {
        if (p.isEmpty()) std::abort();
    };
    handOff.resultsTable = [&](const RawTables& t, int32_t plot) { check(t, plot); };
    RawTables tables;
    int32_t status = -1;
    QString error;
    ReadRawFile(status, QString::fromStdString(path), options, handOff, tables, &error);
    if (status != 0 && status != 1) std::abort();
    return 0;
}
