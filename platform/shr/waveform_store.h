#pragma once
// The waveform viewer's diagrams as the project stores them in the named file "WAVEFORMVIEWER_DATA":
// diagram count N, then per diagram curve count C, analysis type, data kind, name length L, the L name
// bytes, then per curve kind, name (31 bytes, blank-padded), label (11 bytes, blank-padded), value byte
// count S and the S bytes (float32 for kinds 0-2, packed states for kind 3). Little-endian throughout.
//
// The reader trusts nothing: every count and size is checked against the bytes that are left, and a
// damaged file is refused whole with a reason instead of being half read.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "oxl_shr_export.h"
#include "platform/shr/waveform.h"

namespace oxl::shr {

struct StoredDiagram {
    std::string name;  // 8-bit text; at most NameLimit bytes are stored
    int32_t analysisType = 0;
    int32_t dataKind = 0;
    std::vector<WaveCurve> curves;
    bool operator==(const StoredDiagram&) const = default;

    // The reader hands the viewer at most this many name bytes, so the writer stores no more.
    static constexpr int NameLimit = 128;
};

// One diagram's record: its header and its curves (the part appended to the file).
OXL_SHR_EXPORT QByteArray encodeDiagram(const StoredDiagram& diagram);
// A whole file holding the diagrams.
OXL_SHR_EXPORT QByteArray encodeWaveformFile(const std::vector<StoredDiagram>& diagrams);
// Appends one diagram to the bytes of a file: an empty file becomes a file of one diagram; otherwise the
// count at offset 0 grows by one. False (bytes unchanged) when the file is damaged.
OXL_SHR_EXPORT bool appendDiagram(QByteArray& file, const StoredDiagram& diagram, QString* error = nullptr);
// Every diagram of the file. False, out unchanged and a reason in error when a count or size does not fit
// the data (negative, beyond what is left, a float curve whose size is not a multiple of 4) or the file
// ends inside a record. Bytes after the last diagram are ignored.
OXL_SHR_EXPORT bool decodeWaveformFile(QByteArrayView file, std::vector<StoredDiagram>& out,
                                       QString* error = nullptr);

// The same file in the open project's database (kernel named file of the database's file map).
enum class StoredDiagramsState { Missing, Read, Damaged };
OXL_SHR_EXPORT StoredDiagramsState readStoredDiagrams(std::vector<StoredDiagram>& out,
                                                      QString* error = nullptr);
// Appends one diagram, creating the file when missing. False when no database is open, the stored file
// is damaged or the kernel refuses the write.
OXL_SHR_EXPORT bool appendStoredDiagram(const StoredDiagram& diagram, QString* error = nullptr);
// Deletes the file when it exists; true when it is gone afterwards.
OXL_SHR_EXPORT bool deleteStoredDiagrams();

inline constexpr const char* WaveformFileName = "WAVEFORMVIEWER_DATA";

}  // namespace oxl::shr
