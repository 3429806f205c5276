#pragma once
// What a search reads of the objects of a disk library: each object's name and the one text the search
// compares (a part's third text, a symbol's property text). The rows of a library are read through the
// kernel once and kept while the file stays the same file with the same size and time, so that the next
// search, Find in List after a new search, or an alias search over the same libraries does not read and
// decode every object again.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser/data/matching.h"
#include "o2kbrwsr_export.h"
#include "oxlkrn/records.h"

namespace oxl::browser {

struct LibraryInfoRow {
    std::string_view name, text;  // valid until the cache reads or drops that library
};

// The rows of one library as the cache keeps them: each row's name and text point into the kept bytes,
// nothing is copied per row. The names lie one after the other apart from the texts, so that a search that
// looks at the names first reads little. Valid until the cache reads or drops that library.
class LibraryInfoRows {
public:
    size_t size() const { return ends_ ? ends_->size() / 2 : 0; }
    std::string_view name(size_t i) const {
        const uint32_t* e = ends_->data() + 2 * i;
        const uint32_t from = i == 0 ? 0 : e[-2];
        return std::string_view(names_->data() + from, e[0] - from);
    }
    std::string_view text(size_t i) const {
        const uint32_t* e = ends_->data() + 2 * i;
        const uint32_t from = i == 0 ? 0 : e[-1];
        return std::string_view(texts_->data() + from, e[1] - from);
    }
    LibraryInfoRow operator[](size_t i) const { return {name(i), text(i)}; }
    // Whether row i's text was read: a library read for a search by name holds the texts of the names the
    // search could list only (its text is empty otherwise).
    bool hasText(size_t i) const { return read_->empty() || (*read_)[i] != 0; }
    bool complete() const { return read_->empty(); }
    // Each row's first name byte (0 for an empty name), one after the other: a search by the start of the
    // name passes over the rows it cannot take in a few bytes per row.
    std::string_view firsts() const { return firsts_ ? std::string_view(*firsts_) : std::string_view(); }

    // Every row's package (a part's text before its first blank), one after the other (rows complete): made
    // on first ask and kept with the rows, so that a search by package looks at a few bytes per part.
    std::string_view packages() const;
    // The row whose package holds byte `at` of packages() (at below its size), and where a row's package
    // ends there.
    size_t packageRow(size_t at) const;
    size_t packageEnd(size_t row) const { return (*packageEnds_)[row]; }

private:
    friend class LibraryInfoCache;
    struct Packages {
        std::string bytes;
        std::vector<uint32_t> ends;
        bool made = false;
    };
    const std::string* names_ = nullptr;
    const std::string* texts_ = nullptr;
    const std::vector<uint32_t>* ends_ = nullptr;
    const std::string* firsts_ = nullptr;
    const std::string* read_ = nullptr;
    Packages* packages_ = nullptr;
    const std::vector<uint32_t>* packageEnds_ = nullptr;
};

class O2KBRWSR_EXPORT LibraryInfoCache {
public:
    enum class Kind { Parts, Symbols };

    // The rows of the library file at path while they are kept and the file is unchanged since they were
    // read (its header then gives the same count), else none.
    const LibraryInfoRows* kept(const QString& path, Kind kind);

    // The rows of the library file at path (count objects, as its header says). From the cache while the
    // file is unchanged; else read through the kernel (E_GetPartTextsFrom or E_GetSymbolInfo). Null when the
    // kernel refuses the file or gives another count. A library read through the kernel is read in steps of
    // kFirstStep and then kStep objects, `between` asked after each but the last: false stops the read (null
    // then too), so that the caller's window stays live and its Stop works during a large library.
    // With an active `wanted`, a library of parts read now gets the texts of the names it does not reject
    // only, and one kept is given as it is; without, rows that lack texts are read again whole.
    const LibraryInfoRows* rows(const QString& path, Kind kind, int32_t count,
                                const std::function<bool()>& between = {},
                                const NamePrefilter* wanted = nullptr);
    // The first step sizes the kept texts for the rest; a step is then some 0.2 ms: the window turns and
    // Stop is heard between steps, and a library of the usual size takes two calls.
    static constexpr int32_t kFirstStep = 256, kStep = 2048;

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
        std::string names, texts;    // every name, one after the other; every text likewise
        std::vector<uint32_t> ends;  // per row: where its name ends in names, its text in texts
        std::string firsts;          // per row: the first byte of its name
        std::string read;            // per row: 1 when its text was read; empty when every text was
        LibraryInfoRows::Packages packages;
        uint64_t used = 0;
        LibraryInfoRows view;  // points into names, texts and ends (their buffers move with the library)
        size_t bytes() const { return names.size() + texts.size() + firsts.size() + read.size(); }
        void makeFirsts();
    };
    const LibraryInfoRows* use(Library& lib);
    static bool stampOf(const QString& path, Stamp& stamp);
    void makeRoom(size_t bytes);

    std::unordered_map<QString, Library> libraries_;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
    std::vector<KLibObjectInfo> infos_;  // the kernel's symbol records, kept from library to library
    Library unkept_;                     // the rows of a library read but not kept
};

}  // namespace oxl::browser
