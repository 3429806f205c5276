// The wire-list and OrCad netlist readers: any bytes as a ".WRL" (first byte even) or ".NET" (odd) are
// parsed or refused with a line number inside the file; never a crash, a hang or an unbounded record.
#include <QByteArray>
#include <QString>

#include "wireimport/engine/formats.h"

using namespace oxl::wireimport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // A name of each kind is mapped, so that the lookups run too.
    static const NameDictionary parts{{}, {QStringLiteral("7400"), QStringLiteral("SN7400")}};
    static const NameDictionary packages{{}, {QStringLiteral("SOT23"), QStringLiteral("SOT-23")}};
    ImportError error;
    const int lines = int(bytes.count('\n') + bytes.count('\r')) + 2;
    auto progress = [lines](int line, int percent, const QString&) {
        // Lines are counted from 1 and never past the file; the share stays a share.
        if (line < 1 || line > lines || percent < -1 || percent > 100) std::abort();
        return true;
    };
    RunStatus status;
    if ((data[0] & 1) == 0) {
        WireList list;
        status = ParseWireList(bytes, QStringLiteral("F.WRL"), parts, packages, list, error, progress);
    } else {
        OrcadNetlist net;
        status = ParseOrcadNet(bytes, QStringLiteral("F.NET"), parts, net, error, progress);
    }
    if (status == RunFailed) {
        if (error.line < 0 || error.line > lines) std::abort();
        error.describe();
    }
    return 0;
}
