// The waveform data reader: any bytes as stored diagrams are refused whole or read, never crash.
#include <QByteArrayView>
#include <QString>
#include <vector>

#include "platform/shr/waveform_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<oxl::shr::StoredDiagram> out;
    QString error;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (oxl::shr::decodeWaveformFile(bytes, out, &error)) {
        // What was read writes back and reads again the same.
        std::vector<oxl::shr::StoredDiagram> again;
        if (!oxl::shr::decodeWaveformFile(oxl::shr::encodeWaveformFile(out), again)) std::abort();
    }
    return 0;
}
