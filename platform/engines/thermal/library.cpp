// Thermal part libraries: parsing and searching.
#include "platform/engines/thermal/library.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/engines/thermal/engine_state.h"

namespace oxl::thm::detail {

namespace {

// Reads thermal part libraries from text into records and looks parts up by name, with letter case
// ignored. Raw bytes pass through a bounded read, a signature check and a line parser; a line that
// fails to parse is skipped, while a bad signature or an overlong line refuses the whole file. Two
// ways of searching sit on top: one walks the libraries of the engine's folder afresh on each
// call, the other keeps one chosen library in the engine state, so a library must be selected
// before it can be searched. Failures are left in the shared engine state for the caller to read.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](unsigned char c) {
            // Only A to Z is folded, so bytes above 127 must match exactly, whatever the locale.
            return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Returns a view into the caller's buffer, which must outlive it. The carriage return is stripped
// at the back only, which lets files with CRLF line ends parse like the others.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A number in the C locale filling the whole field.
std::optional<double> number(std::string_view field) {
    const QByteArray text(field.data(), qsizetype(field.size()));
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Splits at commas and checks every field before a record is built. "U1,12,0.5,2,5,40" gives
// package code 12, 0.5 to 2 W, Rjc 5 and Rca 40.
std::optional<ThermalDeviceRecord> parseLine(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        fields.push_back(
            trimmed(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Fields after the sixth are ignored.
    if (fields.size() < 6) return std::nullopt;
    const std::string_view name = fields[0];
    if (name.empty() || name.size() > size_t(kMaxPartName)) return std::nullopt;
    double v[5];
    for (int i = 0; i < 5; ++i) {
        const auto n = number(fields[size_t(i) + 1]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    // Checked before the cast to uint8_t, which would turn 256 into 0 and 12.5 into 12.
    if (v[0] < 0 || v[0] > 255 || v[0] != std::floor(v[0])) return std::nullopt;
    for (int i = 1; i < 5; ++i)
        if (v[i] < 0) return std::nullopt;
    ThermalDeviceRecord rec;
    rec.partName = std::string(name);
    rec.packageCode = uint8_t(v[0]);
    rec.minPower = v[1];
    rec.maxPower = v[2];
    rec.rjc = v[3];
    rec.rca = v[4];
    return rec;
}

}  // namespace

std::optional<std::vector<ThermalDeviceRecord>> ReadThermalLibrary(const QString& path, std::string* why,
                                                                   std::string* damage) {
    const auto refused = [&](const QString& reason) -> std::optional<std::vector<ThermalDeviceRecord>> {
        if (why) *why = (path + QStringLiteral(": ") + reason).toStdString();
        return std::nullopt;
    };
    const auto tooLong = [&](int line) {
        return refused(QStringLiteral("line %1 is longer than a part record can be").arg(line));
    };
    // A link to a device would be read until memory runs out, a FIFO would block.
    QByteArray all;
    QString error;
    int longLine = 0;
    // A non-zero longLine tells a refusal for line length from the other read errors, which bring
    // their own text.
    if (!compat::ReadTextFileBounded(path, kMaxLibraryBytes, all, longLine, &error))
        return longLine ? tooLong(longLine) : refused(error);
    std::vector<ThermalDeviceRecord> parts;
    bool first = true;
    qsizetype pos = 0;
    int lineNumber = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf('\n', pos);
        // The last line may lack its line feed.
        if (end < 0) end = all.size();
        // Comment and empty lines count too, so the number in a message matches the line in the
        // file.
        ++lineNumber;
        if (end - pos > kMaxLineBytes) return tooLong(lineNumber);
        const std::string_view line = trimmed(std::string_view(all.constData() + pos, size_t(end - pos)));
        pos = end + 1;
        if (first) {
            // The signature: "OXTAL" and the format version 1. A ".TAL" without it is a damaged library.
            if (line.size() < 7 || !sameName(line.substr(0, 5), "OXTAL") || trimmed(line.substr(5)) != "1")
                return refused(QStringLiteral("no thermal library (its first line is not \"OXTAL 1\")"));
            first = false;
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        if (auto rec = parseLine(line))
            parts.push_back(std::move(*rec));
        else if (damage && damage->empty())
            *damage = (path + QStringLiteral(": line %1 is no part record").arg(lineNumber)).toStdString();
    }
    // Still true only when the file has no bytes at all; a blank first line already fails the
    // signature check.
    if (first) return refused(QStringLiteral("the file is empty"));
    return parts;
}

std::optional<ThermalDeviceRecord> FindDevice(const std::vector<ThermalDeviceRecord>& parts,
                                              std::string_view name) {
    // The name gets the same trimming and length limit as the names in a library, so a longer one
    // could never match.
    name = trimmed(name);
    if (name.empty() || name.size() > size_t(kMaxPartName)) return std::nullopt;
    for (const ThermalDeviceRecord& p : parts)
        if (sameName(p.partName, name)) return p;
    return std::nullopt;
}

std::vector<QString> ThermalLibraries(const QString& folder) {
    std::vector<QString> files;
    if (folder.isEmpty()) return files;
    QStringList names = compat::paths::listFiles(folder, QStringLiteral("*.TAL"));
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c =
            QString::compare(compat::paths::fileName(a), compat::paths::fileName(b), Qt::CaseInsensitive);
        // Names that differ only in case get a fixed order, which matters because the first
        // library holding a part wins.
        return c != 0 ? c < 0 : compat::paths::fileName(a) < compat::paths::fileName(b);
    });
    for (const QString& n : names) files.push_back(compat::paths::join(folder, compat::paths::fileName(n)));
    return files;
}

}  // namespace oxl::thm::detail

namespace oxl::thm {

using namespace detail;

// Returns 1 with rec filled from the first library that has the part, else 0 with rec untouched. A
// message about a library skipped on the way stays set even when a later one has the part.
int32_t THM_G_GetDeviceParameters(std::string_view partName, ThermalDeviceRecord& rec) {
    Engine& e = engine();
    e.clearError();
    std::string damage;  // the first line of a library that is no part record: it may hold the part
    for (const QString& file : ThermalLibraries(e.libraryFolder())) {
        std::string why;
        const auto parts = ReadThermalLibrary(file, &why, &damage);
        if (!parts) {
            // The search goes on; the caller can tell the user which library was skipped.
            // Another kind of file is skipped without a word; a refused library is named.
            if (e.errorMessage.empty() && !why.empty())
                e.fail(kErrBoardNotLoaded, kFnLibrary, "Cannot read thermal library " + why);
            continue;
        }
        if (auto found = FindDevice(*parts, partName)) {
            rec = std::move(*found);
            return 1;
        }
    }
    // Damage is reported only when the part was not found and no refused library has already been
    // named.
    if (e.errorMessage.empty() && !damage.empty())
        e.fail(kErrBoardNotLoaded, kFnLibrary, "Damaged thermal library " + damage);
    return 0;
}

// Returns 0 on success and 1 on failure, the reverse of the search functions here.
int32_t THM_L_LibrarySelect(std::string_view path) {
    Engine& e = engine();
    e.clearError();
    const QString resolved =
        compat::paths::resolvePathNoCase(QFile::decodeName(QByteArray(path.data(), qsizetype(path.size()))));
    std::string why;
    auto parts = ReadThermalLibrary(resolved, &why);
    if (!parts) {
        // A failed selection also drops the earlier one, so later searches find nothing instead of
        // answering from the old library.
        e.selectedLibrary.reset();
        e.fail(kErrBoardNotLoaded, kFnLibrary,
               "Cannot read thermal library " +
                   (why.empty()
                        ? QFile::decodeName(QByteArray(path.data(), qsizetype(path.size()))).toStdString()
                        : why));
        return 1;
    }
    e.selectedLibrary = std::move(*parts);
    return 0;
}

// Returns 0 both without a selected library and without a match, and leaves the engine's error
// fields as they were.
int32_t THM_L_DeviceSearch(std::string_view partName, ThermalDeviceRecord& rec) {
    Engine& e = engine();
    if (!e.selectedLibrary) return 0;
    if (auto found = FindDevice(*e.selectedLibrary, partName)) {
        rec = std::move(*found);
        return 1;
    }
    return 0;
}

int32_t THM_L_LibraryFree() {
    engine().selectedLibrary.reset();
    return 1;
}

}  // namespace oxl::thm
