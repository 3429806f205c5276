// Library files on disk: the container of parts ("OxlenDLL20") and of symbols, packages and padstacks
// ("OxlenSLL20"), its directory, and the transfer of objects between a library and the open database.
//
// A library file is read whole and checked before anything is used: nothing in a file (sizes, counts,
// offsets, names) is trusted. Every change rewrites the whole file compactly through a temporary file in the
// same folder that is renamed over the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFile>

#include "oxlkrn/kernel.h"
#include "oxlkrn/library_batch.h"
#include "oxlkrn/library_steps.h"
#include "platform/compat/safefile.h"
#include "platform/kernel/src/library_format.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

constexpr size_t kCachedFiles = 32;

// What identifies one version of a file on disk.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;  // -1: no file
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
    }
};

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

struct PendingWrite {
    int32_t handle = 0;
    std::string name;
    std::string block;
    bool filled = false;
};

// Changes held back by a batch: applied to `staged` as they come and written in one go at its end. The
// operations are kept too, so that a file another handle changed meanwhile gets them on top of its content.
struct PendingBatch {
    struct Op {
        std::string name;
        std::shared_ptr<const char[]> bytes;  // nullptr: a removal
        size_t size = 0;
    };
    bool open = false;
    LibraryContentPtr base;
    std::shared_ptr<LibraryContent> staged;
    std::vector<Op> ops;
};

struct Library {
    std::string path;  // with "/" separators
    std::string signature;
    bool change = false;
    LibraryContentPtr content;
    FileStamp stamp;                                   // of the file the content was read from
    std::unordered_map<std::string, int32_t> readers;  // entry handles of the present content, by name
    std::vector<int32_t> entries;                      // every entry handle given out, released on close
    PendingWrite write;
    PendingBatch batch;
};

struct ReadEntry {
    int32_t library = 0;
    LibraryContentPtr content;
    size_t index = 0;
};

struct CachedFile {
    FileStamp stamp;
    LibraryContentPtr content;
    uint64_t used = 0;
};

struct LibraryState {
    std::map<int32_t, std::unique_ptr<Library>> libraries;
    std::unordered_map<int32_t, ReadEntry> entries;
    std::unordered_map<int32_t, int32_t> writes;  // write handle -> library handle
    std::map<std::string, CachedFile> cache;
    uint64_t clock = 0;
    // Reused by every information read of a library not kept: fresh memory is dear, and a search reads
    // many libraries one after the other.
    std::unique_ptr<char[]> scratch;
    size_t scratchSize = 0;
    std::vector<DirectoryEntry> directory;
    // The file whose checked directory `directory` holds (its entries point into scratch), so that a read
    // in steps (E_GetPartTextsFrom) reads and checks the file once; empty when none.
    std::string directoryPath, directorySignature;
    FileStamp directoryStamp;
};

void releaseAll();

LibraryState& LS() {
    // Libraries are not part of the database: they live beside it for the whole process.
    static LibraryState* state = [] {
        K().exitHooks.push_back(&releaseAll);
        return new LibraryState;
    }();
    return *state;
}

void releaseAll() {
    LibraryState& s = LS();
    s.libraries.clear();
    s.entries.clear();
    s.writes.clear();
    s.cache.clear();
    s.scratch.reset();
    s.scratchSize = 0;
    s.directory = {};
    s.directoryPath.clear();
}

int32_t newHandle() {
    return K().nextHandle++;
}

std::string osPath(const char* path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool validSignature(const char* signature) {
    return signature && strnlen(signature, kSignatureSize + 1) == kSignatureSize;
}

// Reads the next n bytes of fd into bytes; false when the file ends or refuses before.
bool readFully(int fd, char* bytes, size_t n) {
    size_t at = 0;
    while (at < n) {
        const ssize_t got = ::read(fd, bytes + at, n - at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += static_cast<size_t>(got);
    }
    return true;
}

// Reads a regular file whole in one sized read into the bytes `buffer` gives for its size, once its header
// has passed the check against the file's size: a large file of another kind is refused unread. missing is
// set when there is no such file.
template <class Buffer>
bool readWhole(const std::string& path, const std::string& signature, Buffer buffer, size_t& size,
               FileStamp& stamp, bool& missing, std::string& why) {
    missing = false;
    // Not blocking: a named pipe in a library's place must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        missing = errno == ENOENT;
        why = missing ? "library file missing" : "cannot open the library file";
        return false;
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "the library file is not a regular file";
        return false;
    }
    char header[kLibraryHeader] = {};
    const size_t headerBytes = static_cast<size_t>(std::min<off_t>(st.st_size, kLibraryHeader));
    if (!readFully(fd, header, headerBytes)) {
        why = "cannot read the library file";
        return false;
    }
    if (!checkLibraryHeader(std::string_view(header, headerBytes), st.st_size, signature, why)) return false;
    // Not zero-filled first: the read overwrites every byte or the file is refused.
    size = static_cast<size_t>(st.st_size);
    char* bytes = buffer(size);
    std::memcpy(bytes, header, headerBytes);
    if (!readFully(fd, bytes + headerBytes, size - headerBytes)) {
        why = "cannot read the library file";
        return false;
    }
    stamp = stampOf(st);
    return true;
}

// The checked content of the library file at path, from the cache when the file is unchanged.
LibraryContentPtr loadContent(const std::string& path, const std::string& signature, FileStamp& stamp,
                              bool& missing) {
    LibraryState& s = LS();
    missing = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        missing = errno == ENOENT;
        fail(missing ? "library file missing" : "cannot reach the library file");
        return nullptr;
    }
    auto hit = s.cache.find(path);
    if (hit != s.cache.end() && hit->second.stamp == stampOf(st)) {
        if (hit->second.content->signature != signature) {
            fail("not a library of that kind");
            return nullptr;
        }
        hit->second.used = ++s.clock;
        stamp = hit->second.stamp;
        return hit->second.content;
    }
    std::shared_ptr<char[]> bytes;
    size_t size = 0;
    std::string why;
    const auto buffer = [&bytes](size_t n) {
        bytes = std::make_shared_for_overwrite<char[]>(n);
        return bytes.get();
    };
    if (!readWhole(path, signature, buffer, size, stamp, missing, why)) {
        fail(why.c_str());
        return nullptr;
    }
    LibraryContentPtr content = parseLibraryFile(std::move(bytes), size, signature, why);
    if (!content) {
        fail(why.c_str());
        return nullptr;
    }
    if (s.cache.size() >= kCachedFiles && !s.cache.count(path)) {
        auto oldest = std::min_element(s.cache.begin(), s.cache.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        s.cache.erase(oldest);
    }
    s.cache[path] = CachedFile{stamp, content, ++s.clock};
    return content;
}

// Writes the library file through the safe writer; on failure the file on disk is as it was.
bool writeFile(const std::string& path, const LibraryContent& content, FileStamp& stamp) {
    std::string bytes;
    if (!serializeLibrary(content, bytes)) return fail("library too large") != 0;
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0) {
        // A link would make the save replace whatever it names; a FIFO or device is no library.
        if (S_ISLNK(old.st_mode)) return fail("the library file is a symbolic link") != 0;
        if (!S_ISREG(old.st_mode)) return fail("the library file is not a regular file") != 0;
        // A file the user may not write is not replaced behind his back.
        if (::access(path.c_str(), W_OK) != 0) return fail("library file is read-only") != 0;
    }
    QString error;
    if (!oxl::compat::WriteFileSafely(QFile::decodeName(path.c_str()),
                                      QByteArray(bytes.data(), qsizetype(bytes.size())), &error))
        return fail(("cannot write the library file: " + error.toLower().toStdString()).c_str()) != 0;
    struct stat st {};
    stamp = ::stat(path.c_str(), &st) == 0 ? stampOf(st) : FileStamp{};
    LS().cache.erase(path);
    return true;
}

Library* library(int32_t handle) {
    auto& libs = LS().libraries;
    auto it = libs.find(handle);
    return it == libs.end() ? nullptr : it->second.get();
}

// The library's content as the file now holds it: another handle may have changed the file since this one
// read it, and a change must not undo that.
LibraryContentPtr currentContent(Library& lib) {
    struct stat st {};
    const bool exists = ::stat(lib.path.c_str(), &st) == 0;
    if (!exists && lib.stamp.size < 0) return lib.content;
    if (exists && stampOf(st) == lib.stamp) return lib.content;
    if (!exists) {
        fail("the library file has gone");
        return nullptr;
    }
    FileStamp stamp;
    bool missing = false;
    return loadContent(lib.path, lib.signature, stamp, missing);
}

// Stores content as the library's new file; the open library follows only on success.
bool commit(Library& lib, std::shared_ptr<LibraryContent> next) {
    FileStamp stamp;
    if (!writeFile(lib.path, *next, stamp)) return false;
    lib.content = std::move(next);
    lib.stamp = stamp;
    return true;
}

// Writes what a batch holds back; the batch ends whatever the outcome.
bool endBatch(Library& lib) {
    PendingBatch batch = std::move(lib.batch);
    lib.batch = PendingBatch{};
    if (batch.ops.empty()) return true;
    LibraryContentPtr current = currentContent(lib);
    if (!current) return false;
    std::shared_ptr<LibraryContent> next = std::move(batch.staged);
    if (current != batch.base) {
        next = std::make_shared<LibraryContent>(*current);
        for (const PendingBatch::Op& op : batch.ops) {
            if (op.bytes)
                next->stage(op.name, std::string(op.bytes.get(), op.size));
            else if (next->index.count(op.name))
                next->remove(op.name);
        }
    }
    next->sortAndIndex();
    next->compact();
    return commit(lib, std::move(next));
}

const ReadEntry* readEntry(int32_t handle) {
    auto& es = LS().entries;
    auto it = es.find(handle);
    return it == es.end() ? nullptr : &it->second;
}

Library* writerLibrary(int32_t write, const char* signature) {
    LibraryState& s = LS();
    auto it = s.writes.find(write);
    if (it == s.writes.end()) return nullptr;
    Library* lib = library(it->second);
    if (!lib || lib->write.handle != write || lib->signature != signature) return nullptr;
    return lib;
}

std::string nameOf(const char* name) {
    return name ? std::string(name, strnlen(name, kNameField)) : std::string();
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t E_OpenLibrary(const char* path, const char* signature, int32_t mode) {
    if (!path || !*path || !validSignature(signature)) return fail("no path or no signature");
    const bool change = mode == -1;
    auto lib = std::make_unique<Library>();
    lib->path = osPath(path);
    lib->signature = signature;
    lib->change = change;
    bool missing = false;
    lib->content = loadContent(lib->path, lib->signature, lib->stamp, missing);
    if (!lib->content) {
        if (!(missing && change)) return 0;
        auto empty = std::make_shared<LibraryContent>();
        empty->signature = lib->signature;
        lib->content = std::move(empty);
        lib->stamp = FileStamp{};
    }
    const int32_t handle = newHandle();
    LS().libraries.emplace(handle, std::move(lib));
    return handle;
}

int32_t E_CloseLibrary(int32_t handle) {
    LibraryState& s = LS();
    auto it = s.libraries.find(handle);
    if (it == s.libraries.end()) return 0;
    const bool written = !it->second->batch.open || endBatch(*it->second);
    for (int32_t entry : it->second->entries) s.entries.erase(entry);
    if (it->second->write.handle) s.writes.erase(it->second->write.handle);
    s.libraries.erase(it);
    return written ? 1 : 0;
}

int32_t E_OpenLibToRead(int32_t handle, const char* name) {
    Library* lib = library(handle);
    if (!lib || !name) return 0;
    const std::string n = nameOf(name);
    auto found = lib->content->index.find(n);
    if (found == lib->content->index.end()) return 0;
    auto known = lib->readers.find(n);
    if (known != lib->readers.end()) {
        const ReadEntry* e = readEntry(known->second);
        if (e && e->content == lib->content) return known->second;
    }
    const int32_t entry = newHandle();
    LS().entries.emplace(entry, ReadEntry{handle, lib->content, found->second});
    lib->readers[n] = entry;
    lib->entries.push_back(entry);
    return entry;
}

int32_t E_OpenLibToWrite(int32_t handle, const char* name) {
    Library* lib = library(handle);
    if (!lib || !lib->change) return fail("library not open for change");
    if (lib->write.handle) return fail("a write is already open in this library");
    const std::string n = nameOf(name);
    if (n.empty() || n.size() > static_cast<size_t>(kMaxName))
        return fail("library object name empty or too long");
    lib->write = PendingWrite{newHandle(), n, {}, false};
    LS().writes.emplace(lib->write.handle, handle);
    return lib->write.handle;
}

int32_t E_CloseLibWrite(int32_t handle) {
    Library* lib = library(handle);
    if (!lib || !lib->write.handle) return fail("no write open");
    PendingWrite w = std::move(lib->write);
    lib->write = PendingWrite{};
    LS().writes.erase(w.handle);
    if (!w.filled) return fail("nothing was written");
    if (lib->batch.open) {
        const size_t size = w.block.size();
        lib->batch.staged->stage(w.name, std::move(w.block));
        lib->batch.ops.push_back({w.name, lib->batch.staged->buffers.back(), size});
        return 1;
    }
    LibraryContentPtr current = currentContent(*lib);
    if (!current) return 0;
    auto next = std::make_shared<LibraryContent>(*current);
    next->put(w.name, std::move(w.block));
    return commit(*lib, std::move(next)) ? 1 : 0;
}

int32_t E_DeleteLibObject(int32_t handle, const char* name) {
    Library* lib = library(handle);
    if (!lib || !lib->change || !name) return fail("library not open for change");
    const std::string n = nameOf(name);
    if (lib->batch.open) {
        if (!lib->batch.staged->index.count(n)) return fail("no such library object");
        lib->batch.staged->remove(n);
        lib->batch.ops.push_back({n, nullptr, 0});
        return 1;
    }
    LibraryContentPtr current = currentContent(*lib);
    if (!current) return 0;
    if (!current->index.count(n)) return fail("no such library object");
    auto next = std::make_shared<LibraryContent>(*current);
    next->remove(n);
    return commit(*lib, std::move(next)) ? 1 : 0;
}

int32_t E_BeginLibBatch(int32_t handle) {
    Library* lib = library(handle);
    if (!lib || !lib->change) return fail("library not open for change");
    if (lib->batch.open) return fail("a batch is already open in this library");
    LibraryContentPtr current = currentContent(*lib);
    if (!current) return 0;
    lib->batch.open = true;
    lib->batch.base = current;
    lib->batch.staged = std::make_shared<LibraryContent>(*current);
    return 1;
}

int32_t E_EndLibBatch(int32_t handle) {
    Library* lib = library(handle);
    if (!lib || !lib->batch.open) return fail("no batch open");
    return endBatch(*lib) ? 1 : 0;
}

const char* E_GetLibDirName(int32_t handle, int32_t index) {
    Library* lib = library(handle);
    if (!lib || index < 0 || static_cast<size_t>(index) >= lib->content->entries.size()) return nullptr;
    return lib->content->entries[static_cast<size_t>(index)].name.c_str();
}

namespace {

// Hands up to count entries, from the entry `start` on, to `take(entries, from, k)`, which takes the entries
// from .. from + k - 1 of the checked directory and gives the count taken. A library the kernel keeps is
// described from its kept content; any other is read into a reused buffer and checked as a whole, but not
// kept: a search over many libraries then holds one file at a time and builds no name index. The last file
// read that way stays checked while it is unchanged, so that a caller reading it in steps (to let its window
// breathe between them) reads it once.
template <class Take>
int32_t readLibraryInfo(const char* path, const char* signature, int32_t start, int32_t count, Take take) {
    if (!path || !*path || count <= 0 || start < 0) return 0;
    const auto fill = [&](const auto& entries) -> int32_t {
        const size_t from = std::min(static_cast<size_t>(start), entries.size());
        return take(entries, from, std::min(static_cast<size_t>(count), entries.size() - from));
    };
    LibraryState& s = LS();
    const std::string p = osPath(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        fail(errno == ENOENT ? "library file missing" : "cannot reach the library file");
        return 0;
    }
    auto hit = s.cache.find(p);
    if (hit != s.cache.end() && hit->second.stamp == stampOf(st)) {
        if (hit->second.content->signature != signature) return fail("not a library of that kind");
        hit->second.used = ++s.clock;
        return fill(hit->second.content->entries);
    }
    if (!s.directoryPath.empty() && s.directoryPath == p && s.directoryStamp == stampOf(st) &&
        s.directorySignature == signature)
        return fill(s.directory);
    s.directoryPath.clear();
    size_t size = 0;
    FileStamp stamp;
    bool missing = false;
    std::string why;
    const auto buffer = [&s](size_t n) {
        if (n > s.scratchSize || !s.scratch) {
            s.scratch = std::make_unique_for_overwrite<char[]>(std::max<size_t>(n, 1));
            s.scratchSize = n;
        }
        return s.scratch.get();
    };
    const bool good = readWhole(p, signature, buffer, size, stamp, missing, why) &&
                      readDirectory(std::string_view(s.scratch.get(), size), signature, s.directory, why);
    const int32_t filled = good ? fill(s.directory) : fail(why.c_str());
    // A very large library does not keep its size in memory after the read.
    constexpr size_t kKeptScratch = size_t{64} << 20;
    if (!good || s.scratchSize > kKeptScratch) {
        s.directory = {};
        if (s.scratchSize > kKeptScratch) {
            s.scratch.reset();
            s.scratchSize = 0;
        }
    } else {
        s.directoryPath = p;
        s.directorySignature = signature;
        s.directoryStamp = stamp;
    }
    return filled;
}

const auto describePart = [](std::string_view block, KLibObjectInfo& info) {
    // A token peek: a library search asks this of every part of every library.
    int32_t groups = 0;
    if (peekPart(block, info.text1, info.text2, groups)) {
        info.value = groups;
    } else {
        info.text1.clear();
        info.text2.clear();
    }
};

const auto describeSymbol = [](std::string_view block, KLibObjectInfo& info) {
    int32_t status = 0;
    std::string prop;
    if (peekSymbol(block, status, prop)) {
        info.text1 = std::move(prop);
        info.value = status;
    }
};

// Fills the records first[0] .. with each entry's name and what `describe` reads from its block; a block that
// cannot be read leaves its texts empty and its value 0.
template <class Describe>
auto recordsOf(KLibObjectInfo* first, Describe describe) {
    return [first, describe](const auto& entries, size_t from, size_t k) {
        for (size_t i = 0; i < k; ++i) {
            KLibObjectInfo& info = first[i];
            info.name = entries[from + i].name;
            info.text1.clear();
            info.text2.clear();
            info.value = 0;
            describe(entries[from + i].block, info);
        }
        return static_cast<int32_t>(k);
    };
}

}  // namespace

int32_t E_GetPartInfo(const char* path, int32_t count, KLibObjectInfo* first) {
    if (!first) return 0;
    return readLibraryInfo(path, kPartSignature, 0, count, recordsOf(first, describePart));
}

int32_t E_GetPartTextsFrom(const char* path, int32_t start, int32_t count, std::string& names,
                           std::string& texts, std::vector<uint32_t>& ends, const KPartNameFilter* wanted,
                           std::string* read) {
    if (wanted && (!wanted->accepts || !read)) return fail("no filter or no place for what was read");
    return readLibraryInfo(path, kPartSignature, start, count,
                           [&](const auto& entries, size_t from, size_t k) -> int32_t {
                               // The offsets are 32-bit: a file is smaller than 2 GB, but the caller's texts
                               // may hold more.
                               if (names.size() >= UINT32_MAX / 2 || texts.size() >= UINT32_MAX / 2)
                                   return fail("texts too long");
                               for (size_t i = 0; i < k; ++i) {
                                   const auto& e = entries[from + i];
                                   std::string_view second, third;
                                   int32_t groups = 0;
                                   names += e.name;
                                   ends.push_back(static_cast<uint32_t>(names.size()));
                                   const bool take = !wanted || wanted->accepts(wanted->context, e.name);
                                   if (take && peekPart(e.block, second, third, groups)) texts += third;
                                   ends.push_back(static_cast<uint32_t>(texts.size()));
                                   if (wanted) read->push_back(take ? '\1' : '\0');
                               }
                               return static_cast<int32_t>(k);
                           });
}

int32_t E_GetSymbolInfo(const char* path, int32_t count, KLibObjectInfo* first) {
    if (!first) return 0;
    return readLibraryInfo(path, kSymbolSignature, 0, count, recordsOf(first, describeSymbol));
}

int32_t E_GetSymbolInfoFrom(const char* path, int32_t start, int32_t count, KLibObjectInfo* first) {
    if (!first) return 0;
    return readLibraryInfo(path, kSymbolSignature, start, count, recordsOf(first, describeSymbol));
}

namespace {

// Loads the object of an open library entry into one of the database's maps. Loading under a taken id
// replaces its object, so that a replaced symbol or part keeps its id.
template <class T>
int32_t loadEntry(int32_t id, int32_t entry, const char* signature, const char* wrongLibrary,
                  Owned<Map> Database::*map, std::unique_ptr<T> (*decode)(std::string_view)) {
    Database* d = db();
    const ReadEntry* e = readEntry(entry);
    if (!d || !e) return fail("no database or no open library entry");
    if (e->content->signature != signature) return fail(wrongLibrary);
    if (id == INT32_MIN) return fail("id outside the range of the map");
    const LibraryEntry& le = e->content->entries[e->index];
    std::unique_ptr<T> o = decode(le.block);
    if (!o) return fail("damaged library object");
    o->name = le.name;
    Map& m = *(d->*map);
    if (id != 0 && mapFind(m, id)) mapDelete(m, id);
    return mapInsert(m, std::move(o), id);
}

}  // namespace

int32_t S_LoadSymbol(int32_t id, int32_t entry) {
    return loadEntry(id, entry, kSymbolSignature, "not a symbol library", &Database::symbols, &decodeSymbol);
}

int32_t D_LoadDevice(int32_t id, int32_t entry) {
    return loadEntry(id, entry, kPartSignature, "not a part library", &Database::parts, &decodePart);
}

int32_t S_SaveSymbol(int32_t id, int32_t write) {
    Library* lib = writerLibrary(write, kSymbolSignature);
    Symbol* s = symbol(id);
    if (!lib || !s) return fail("no such symbol or no open symbol library write");
    lib->write.block = encodeSymbol(*s, lib->write.name);
    lib->write.filled = true;
    return 1;
}

int32_t D_SaveDevice(int32_t id, int32_t write) {
    Library* lib = writerLibrary(write, kPartSignature);
    Part* p = part(id);
    if (!lib || !p) return fail("no such part or no open part library write");
    lib->write.block = encodePart(*p, lib->write.name);
    lib->write.filled = true;
    return 1;
}
