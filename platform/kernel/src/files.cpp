// Named files of the database's and of objects' file maps.
#include <algorithm>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

// Null when no database is open; fileIn and create both accept that.
Map* dbFiles() {
    Database* d = db();
    return d ? fileMapOf(d, true) : nullptr;
}

// An object that is itself a file map is used directly, any other through its own map. Only
// FO_CreateFile passes true for create; the other calls pass false.
Map* objectFiles(int32_t object, bool create) {
    Obj* o = lookup(object);
    if (!o) return nullptr;
    if (o->kind == Kind::Map && static_cast<Map*>(o)->mk == MkFile) return static_cast<Map*>(o);
    return fileMapOf(o, create);
}

// Lets a null map through as a null file, so the entry points can chain the calls without tests.
// The kind is checked before the cast because the lookup returns a general object.
File* fileIn(Map* m, int32_t id) {
    if (!m) return nullptr;
    Obj* o = mapFind(*m, id);
    return o && o->kind == Kind::File ? static_cast<File*>(o) : nullptr;
}

// The name is cut before it is tested, so two long names that are cut to the same text count as a
// clash.
int32_t create(Map* m, int32_t id, const char* name) {
    if (!m) return fail("no file map");
    std::string n = cutName(name);
    if (n.empty()) return fail("empty file name");
    if (nameUsed(*m, n)) return fail("file name in use");
    auto f = std::make_unique<File>();
    f->name = n;
    return mapInsert(*m, std::move(f), id);
}

// Origin 0 counts from the start, 1 from the position, 2 from the end: offset -10 from the end of
// 100 bytes gives 90. A position past the end is allowed and does not grow the file. On failure
// the position stays as it was.
int32_t seek(File* f, int32_t offset, int32_t origin) {
    if (!f) return -1;
    int64_t base = 0;
    if (origin == 1)
        base = f->pos;
    else if (origin == 2)
        base = static_cast<int64_t>(f->data.size());
    else if (origin != 0)
        return -1;
    // Added in 64 bits, so a large offset is caught by the range test below instead of
    // overflowing.
    const int64_t pos = base + offset;
    if (pos < 0 || pos > INT32_MAX) return -1;
    f->pos = pos;
    return static_cast<int32_t>(pos);
}

// Returns fewer bytes than asked for at the end: with 100 bytes and the position at 90, asking for
// 25 gives 10, and the next call gives 0.
int32_t read(File* f, void* buffer, int32_t count) {
    if (!f || !buffer || count <= 0) return 0;
    const int64_t size = static_cast<int64_t>(f->data.size());
    if (f->pos >= size) return 0;
    const int64_t n = std::min<int64_t>(count, size - f->pos);
    std::memcpy(buffer, f->data.data() + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return static_cast<int32_t>(n);
}

int32_t write(File* f, const void* buffer, int32_t count) {
    if (!f || !buffer || count <= 0) return 0;
    const int64_t end = f->pos + count;
    // Tested before anything changes, so a refused write leaves data and position alone.
    if (end > kMaxFile) return fail("named file too large");
    // A gap left by seeking past the end is filled with zeros: 5 bytes written at 20 into a file
    // of 10 make 25, with bytes 10 to 19 zero.
    if (end > static_cast<int64_t>(f->data.size())) f->data.resize(static_cast<size_t>(end), 0);
    std::memcpy(f->data.data() + f->pos, buffer, static_cast<size_t>(count));
    f->pos = end;
    return count;
}

// -1 means no such file, so that 0 can mean an empty one.
int32_t length(File* f) {
    return f ? static_cast<int32_t>(f->data.size()) : -1;
}

// The position is not moved. After shortening it may lie past the end, where read gives 0 and
// write fills the gap with zeros.
int32_t setLength(File* f, int32_t len) {
    if (!f || len < 0 || len > kMaxFile) return fail("bad length");
    f->data.resize(static_cast<size_t>(len), 0);
    return 1;
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t F_CreateFile(int32_t id, const char* name) {
    return create(dbFiles(), id, name);
}
int32_t F_Seek(int32_t file, int32_t offset, int32_t origin) {
    return seek(fileIn(dbFiles(), file), offset, origin);
}
int32_t F_Read(int32_t file, void* buffer, int32_t count) {
    return read(fileIn(dbFiles(), file), buffer, count);
}
int32_t F_Write(int32_t file, const void* buffer, int32_t count) {
    return write(fileIn(dbFiles(), file), buffer, count);
}
int32_t F_GetLength(int32_t file) {
    return length(fileIn(dbFiles(), file));
}
int32_t F_SetLength(int32_t file, int32_t len) {
    return setLength(fileIn(dbFiles(), file), len);
}

// The FO_ calls do for an object's files what the F_ calls do for the database's; only the choice
// of map differs.
int32_t FO_CreateFile(int32_t object, int32_t id, const char* name) {
    return create(objectFiles(object, true), id, name);
}
int32_t FO_Seek(int32_t object, int32_t file, int32_t offset, int32_t origin) {
    return seek(fileIn(objectFiles(object, false), file), offset, origin);
}
int32_t FO_Read(int32_t object, int32_t file, void* buffer, int32_t count) {
    return read(fileIn(objectFiles(object, false), file), buffer, count);
}
int32_t FO_Write(int32_t object, int32_t file, const void* buffer, int32_t count) {
    return write(fileIn(objectFiles(object, false), file), buffer, count);
}
int32_t FO_GetLength(int32_t object, int32_t file) {
    return length(fileIn(objectFiles(object, false), file));
}
int32_t FO_SetLength(int32_t object, int32_t file, int32_t len) {
    return setLength(fileIn(objectFiles(object, false), file), len);
}
// Takes the file's id within the object's map and gives the handle of the file object itself.
int32_t FO_File(int32_t object, int32_t file) {
    return handleOf(fileIn(objectFiles(object, false), file));
}
