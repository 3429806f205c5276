#pragma once
// What a search reads of the objects of a disk library: each object's name and the one text the search
// compares (a part's third text, a symbol's property text). The rows of a library are read through the
// kernel once and kept while the file stays the same file with the same size and time, so that the next
// search, Find in List after a new search, or an alias search over the same libraries does not read and
// decode every object again.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "o2kbrwsr_export.h"
#include "oxlkrn/records.h"

namespace oxl::browser {

struct LibraryInfoRow {
    std::string_view name, text;  // valid until the cache reads or drops that library
};

class O2KBRWSR_EXPORT LibraryInfoCache {
public:
    enum class Kind { Parts, Symbols };

    // The rows of the library file at path (count objects, as its header says). From the cache while the
    // file is unchanged; else read through the kernel (E_GetPartInfo or E_GetSymbolInfo). False, with no
    // rows, when the kernel refuses the file or gives another count.
    bool rows(const QString& path, Kind kind, int32_t count, std::vector<LibraryInfoRow>& out);

    // The object count of the library at path when its rows are kept and the file is unchanged since they
    // were read (its header then says the same), else -1.
    int32_t keptCount(const QString& path, Kind kind) const;

    // Forgets every library (a refresh, or a library the browser itself changed).
    void clear();

    // Bytes of names and texts kept at most; the libraries used least recently go first.
    static constexpr size_t kMaxBytes = size_t{96} << 20;

private:
    struct Stamp {
        uint64_t dev = 0, ino = 0;
        int64_t size = -1, mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Library {
        Stamp stamp;
        Kind kind = Kind::Parts;
        std::string bytes;             // every name and text, one after the other
        std::vector<uint32_t> bounds;  // per row: where its name begins, its text begins, its text ends
        uint64_t used = 0;
    };
    static bool stampOf(const QString& path, Stamp& stamp);
    void makeRoom(size_t bytes);

    std::unordered_map<QString, Library> libraries_;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
    std::vector<KLibObjectInfo> infos_;  // the kernel's records, kept from library to library
};

}  // namespace oxl::browser
