#pragma once
// Writes part libraries in the library container format directly, so that tests and benchmarks can make
// big libraries quickly: one data block per part (name, reference prefix, third text, no pins or groups).
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oxl::browser::test {

struct LibraryPart {
    std::string name;   // 1 ... 63 bytes
    std::string third;  // package, blank, properties separated by byte 0x80
};

inline void appendToken(std::string& out, const std::string& token) {
    out += token;
    out.push_back('\0');
}

inline void appendLe(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

// The third text of a part as the sample libraries write it: package, blank, ten properties.
inline std::string partThird(const std::string& package, const std::string& description,
                             const std::string& type, const std::string& symbols) {
    const std::string sep(1, '\x80');
    return package + " " + description + sep + sep + sep + "Generic" + sep + type + sep + "TTL" + sep +
           "DIP" + sep + sep + sep + symbols;
}

inline bool writePartLibrary(const QString& path, std::vector<LibraryPart> parts) {
    std::sort(parts.begin(), parts.end(),
              [](const LibraryPart& a, const LibraryPart& b) { return a.name < b.name; });
    std::string data, directory;
    for (const LibraryPart& p : parts) {
        std::string block;
        appendToken(block, "+OXLPART 1");
        appendToken(block, "+S0");
        appendToken(block, "+N" + p.name);
        appendToken(block, "+RU");
        appendToken(block, "+D" + p.third);
        if (!p.third.empty()) appendToken(block, p.third);
        appendToken(block, "AS");
        appendToken(block, "+Q0");
        appendToken(block, "+H0");
        appendToken(block, "+F0");
        appendToken(block, "+END");
        std::string entry = p.name;
        entry.resize(64, '\0');
        appendLe(entry, static_cast<int32_t>(20 + data.size() + 1));  // counted from 1
        appendLe(entry, static_cast<int32_t>(block.size()));
        directory += entry;
        data += block;
    }
    std::string file = "OxlenDLL20";
    file.push_back('\0');
    file.push_back('\0');
    appendLe(file, static_cast<int32_t>(20 + data.size()));
    appendLe(file, static_cast<int32_t>(parts.size()));
    file += data;
    file += directory;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(file.data(), static_cast<qint64>(file.size())) == static_cast<qint64>(file.size());
}

}  // namespace oxl::browser::test
