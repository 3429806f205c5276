// The project file: one SQLite database, read in one pass and written atomically.
#include <fcntl.h>
#include <limits.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>

#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/compat/file_errors.h"
#include "platform/compat/safefile.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

constexpr int32_t kApplicationId = 0x4F584C4B;
constexpr int32_t kSchemaVersion = 1;

// ---- record blobs: little-endian int32 fields, texts as int32 length + bytes ----

// A record of a few fields stays in place; only long texts take the heap.
struct Writer {
    Writer& i(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        const uint8_t le[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                               static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
        put(le, 4);
        return *this;
    }
    Writer& t(const std::string& s) {
        i(static_cast<int32_t>(s.size()));
        put(s.data(), s.size());
        return *this;
    }
    const uint8_t* data() const { return heap.empty() ? small : heap.data(); }
    size_t size() const { return n; }

private:
    void put(const void* p, size_t len) {
        const auto* b = static_cast<const uint8_t*>(p);
        if (heap.empty() && n + len <= sizeof small) {
            std::memcpy(small + n, b, len);
        } else {
            if (heap.empty()) heap.assign(small, small + n);
            heap.insert(heap.end(), b, b + len);
        }
        n += len;
    }
    uint8_t small[64];
    size_t n = 0;
    std::vector<uint8_t> heap;
};

struct Reader {
    const uint8_t* p = nullptr;
    size_t n = 0, at = 0;
    bool ok = true;
    int32_t i() {
        if (!ok || n - at < 4) {
            ok = false;
            return 0;
        }
        // One load where the host is little-endian, as the file is.
        uint32_t u;
        std::memcpy(&u, p + at, 4);
        if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
        at += 4;
        return static_cast<int32_t>(u);
    }
    std::string t(size_t limit = 65535) {
        const int32_t len = i();
        if (!ok || len < 0 || static_cast<size_t>(len) > limit || n - at < static_cast<size_t>(len)) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p + at), static_cast<size_t>(len));
        at += static_cast<size_t>(len);
        return s;
    }
    bool done() const { return ok && at == n; }
};

std::string osPath(const char* path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

const char* kSchema =
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "CREATE TABLE objects (oid INTEGER PRIMARY KEY, owner INTEGER NOT NULL, map INTEGER NOT NULL,"
    " id INTEGER NOT NULL, name BLOB, status INTEGER NOT NULL, rec BLOB NOT NULL, UNIQUE (owner, map, id));"
    "CREATE TABLE elements (owner INTEGER NOT NULL, array INTEGER NOT NULL, pos INTEGER NOT NULL,"
    " status INTEGER NOT NULL, rec BLOB NOT NULL, text BLOB, font BLOB, data BLOB,"
    " PRIMARY KEY (owner, array, pos)) WITHOUT ROWID;"
    "CREATE TABLE files (owner INTEGER NOT NULL, id INTEGER NOT NULL, name BLOB NOT NULL,"
    " status INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (owner, id)) WITHOUT ROWID;"
    "CREATE TABLE system_tables (number INTEGER PRIMARY KEY, data BLOB NOT NULL);";

void bindBlob(sqlite3_stmt* st, int idx, const void* data, size_t n) {
    if (n == 0)
        sqlite3_bind_zeroblob(st, idx, 0);
    else
        sqlite3_bind_blob(st, idx, data, static_cast<int>(n), SQLITE_STATIC);
}

Writer itemRec(const Item& it) {
    const ItemRec& r = it.r;
    Writer w;
    w.i(r.kind).i(r.link).i(r.x).i(r.y).i(r.style1).i(r.style2).i(r.width).i(r.gap).i(r.angle);
    w.i(r.k1).i(r.k2).i(r.k3).i(r.k4);
    return w;
}

// ---- saving ----

class Saver {
public:
    // A row statement and what it holds bound, slot by slot. A reset keeps a statement's bindings, so a whole
    // number or a NULL that a slot already holds is not bound again: a row's key columns, kind, status and
    // missing texts mostly repeat those of the row a batch before.
    enum Kind : uint8_t { kUnbound, kInt, kNull, kBlob };
    struct Statement {
        sqlite3_stmt* st = nullptr;
        std::vector<int64_t> value;
        std::vector<uint8_t> kind;
        void integer(int i, int64_t v) {
            if (kind[i] == kInt && value[i] == v) return;
            sqlite3_bind_int64(st, i, v);
            kind[i] = kInt;
            value[i] = v;
        }
        void null(int i) {
            if (kind[i] == kNull) return;
            sqlite3_bind_null(st, i);
            kind[i] = kNull;
        }
        void blob(int i, const void* data, size_t n) {
            bindBlob(st, i, data, n);
            kind[i] = kBlob;
        }
        template <class Bytes>
        void blobOrNull(int i, const Bytes* b) {
            if (b)
                blob(i, b->data(), b->size());
            else
                null(i);
        }
    };

    explicit Saver(sqlite3* s) : sql(s) {}
    ~Saver() {
        for (sqlite3_stmt* st : {tab, meta}) sqlite3_finalize(st);
        for (Statement* st : {&obj, &el, &file, &objMany, &elMany, &fileMany}) sqlite3_finalize(st->st);
    }

    // Object, element and file rows go to SQLite a batch at a time, many rows to one statement: a
    // statement run costs about as much again as the row it inserts. The rows and their order are those
    // of one statement a row; the rows short of a batch at the end go one by one.
    static constexpr int kBatch = 64;

    static std::string insert(const char* table, int columns, int rows) {
        std::string row = "(?";
        for (int c = 1; c < columns; ++c) row += ",?";
        row += ')';
        std::string q = std::string("INSERT INTO ") + table + " VALUES " + row;
        for (int r = 1; r < rows; ++r) q += ',' + row;
        return q;
    }
    bool prepareOne(const std::string& q, sqlite3_stmt** st) {
        return sqlite3_prepare_v2(sql, q.c_str(), int(q.size()), st, nullptr) == SQLITE_OK;
    }
    bool prepareRows(const char* table, int columns, int rows, Statement& st) {
        st.value.assign(size_t(columns * rows + 1), 0);
        st.kind.assign(size_t(columns * rows + 1), kUnbound);
        return prepareOne(insert(table, columns, rows), &st.st);
    }
    bool prepare() {
        return prepareRows("objects", kObjCols, 1, obj) &&
               prepareRows("objects", kObjCols, kBatch, objMany) && prepareRows("elements", kElCols, 1, el) &&
               prepareRows("elements", kElCols, kBatch, elMany) && prepareRows("files", kFileCols, 1, file) &&
               prepareRows("files", kFileCols, kBatch, fileMany) &&
               prepareOne(insert("system_tables", 2, 1), &tab) && prepareOne(insert("meta", 2, 1), &meta);
    }

    bool ok = true;

    // Every statement binds each of its columns for every row (a missing text as NULL): nothing of the
    // row before is left to clear.
    bool step(sqlite3_stmt* st) {
        const bool good = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        if (!good) ok = false;
        return good;
    }

    int64_t object(int64_t owner, int32_t mk, const Obj& o, int32_t id, bool named, const Writer& rec) {
        const int64_t oid = nextOid++;
        objRows.push_back(
            {oid, owner, mk, id, o.status, named ? &o.name : nullptr, objRec.size(), rec.size()});
        objRec.insert(objRec.end(), rec.data(), rec.data() + rec.size());
        if (objRows.size() == kBatch) writeObjects();
        if (const Map* fm = fileMapOf(o)) files(oid, *fm);
        return oid;
    }

    // Element and file rows are written after every object row, table by table: rows that arrive in key
    // order, one table at a time, are appended to their tree, where rows of three tables in turn would
    // spill the page cache to disk again and again.
    void element(int64_t owner, int32_t ak, int32_t pos, int32_t status, const Writer& rec,
                 std::optional<std::string_view> text = {}, std::optional<std::string_view> font = {},
                 const std::vector<uint8_t>* data = nullptr) {
        elRows.push_back({owner, ak, pos, status, recBytes.size(), rec.size(), text, font, data});
        recBytes.insert(recBytes.end(), rec.data(), rec.data() + rec.size());
    }

    // The object rows gathered so far (a batch, or the last few). Their row keys are 1, 2, 3 ... in the
    // order they are written, so each is given as NULL and SQLite takes the next one (the largest key plus
    // one) without first looking up whether the key is taken; the key the last row got is checked.
    void writeObjects() {
        const bool many = objRows.size() == kBatch;
        int at = 0;
        Statement& st = many ? objMany : obj;
        for (const ObjectRow& r : objRows) {
            st.null(at + 1);
            st.integer(at + 2, r.owner);
            st.integer(at + 3, r.mk);
            st.integer(at + 4, r.id);
            st.blobOrNull(at + 5, r.name);
            st.integer(at + 6, r.status);
            st.blob(at + 7, objRec.data() + r.recAt, r.recSize);
            if (many)
                at += kObjCols;
            else
                step(obj.st);
        }
        if (many) step(objMany.st);
        if (!objRows.empty() && sqlite3_last_insert_rowid(sql) != objRows.back().oid) ok = false;
        objRows.clear();
        objRec.clear();
    }

    void writeElements() {
        writeObjects();
        const size_t whole = elRows.size() - elRows.size() % kBatch;
        for (size_t n = 0; n < elRows.size(); ++n) {
            const ElementRow& r = elRows[n];
            Statement& st = n < whole ? elMany : el;
            const int at = n < whole ? int(n % kBatch) * kElCols : 0;
            st.integer(at + 1, r.owner);
            st.integer(at + 2, r.ak);
            st.integer(at + 3, r.pos);
            st.integer(at + 4, r.status);
            st.blob(at + 5, recBytes.data() + r.recAt, r.recSize);
            st.blobOrNull(at + 6, r.text ? &*r.text : nullptr);
            st.blobOrNull(at + 7, r.font ? &*r.font : nullptr);
            st.blobOrNull(at + 8, r.data);
            if (n >= whole || n % kBatch == kBatch - 1) step(st.st);
        }
        size_t count = 0;
        for (const auto& [owner, m] : fileMaps) count += m->objs.size();
        const size_t wholeFiles = count - count % kBatch;
        size_t n = 0;
        for (const auto& [owner, m] : fileMaps) {
            for (auto&& [id, o] : m->objs) {
                auto& f = static_cast<const File&>(*o);
                Statement& st = n < wholeFiles ? fileMany : file;
                const int at = n < wholeFiles ? int(n % kBatch) * kFileCols : 0;
                st.integer(at + 1, owner);
                st.integer(at + 2, id);
                st.blob(at + 3, f.name.data(), f.name.size());
                st.integer(at + 4, f.status);
                st.blob(at + 5, f.data.data(), f.data.size());
                if (n >= wholeFiles || n % kBatch == kBatch - 1) step(st.st);
                ++n;
            }
        }
    }

    void items(int64_t owner, int32_t ak, const Array& a) {
        int32_t pos = 0;
        for (auto& e : a.elems) {
            auto& it = static_cast<const Item&>(*e);
            element(owner, ak, ++pos, it.status, itemRec(it), it.text, it.font,
                    it.r.kind == 7 ? &it.data.bytes() : nullptr);
        }
    }

    void pins(int64_t owner, int32_t ak, const Array& a) {
        int32_t pos = 0;
        for (auto& e : a.elems) {
            auto& p = static_cast<const Pin&>(*e);
            element(owner, ak, ++pos, p.status, Writer().i(p.number), p.name.view());
        }
    }

    template <class Ints>
    void ints(int64_t owner, int32_t ak, const Ints& v) {
        int32_t pos = 0;
        for (int32_t x : v) element(owner, ak, ++pos, 0, Writer().i(x));
    }

    void files(int64_t owner, const Map& m) {
        if (!m.objs.empty()) fileMaps.emplace_back(owner, &m);
    }

    void padStacks(int64_t owner, const Map& m) {
        for (auto&& [id, o] : m.objs) {
            auto& ps = static_cast<const PadStack&>(*o);
            const int64_t oid = object(owner, MkPadStack, ps, id, false, Writer().i(ps.hole1).i(ps.hole2));
            items(oid, AkPadStackItems, *ps.items);
        }
    }

    void metaRow(const char* key, int64_t v) {
        sqlite3_bind_text(meta, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_int64(meta, 2, v);
        step(meta);
    }
    void metaRow(const char* key, const std::string& v, bool blob) {
        sqlite3_bind_text(meta, 1, key, -1, SQLITE_STATIC);
        if (blob)
            bindBlob(meta, 2, v.data(), v.size());
        else
            sqlite3_bind_text(meta, 2, v.c_str(), -1, SQLITE_TRANSIENT);
        step(meta);
    }

    void table(int32_t number, const uint8_t* data, int32_t size) {
        sqlite3_bind_int(tab, 1, number);
        bindBlob(tab, 2, data, static_cast<size_t>(size));
        step(tab);
    }

    void save(const Database& d);

private:
    static constexpr int kObjCols = 7, kElCols = 8, kFileCols = 5;
    sqlite3* sql;
    sqlite3_stmt *tab = nullptr, *meta = nullptr;
    Statement obj, el, file, objMany, elMany, fileMany;
    int64_t nextOid = 1;
    // The object rows not yet written (fewer than a batch), their records in one buffer.
    struct ObjectRow {
        int64_t oid, owner;
        int32_t mk, id, status;
        const Name* name;  // nullptr: the row's name is NULL
        size_t recAt, recSize;
    };
    std::vector<ObjectRow> objRows;
    std::vector<uint8_t> objRec;
    // The element rows in the order they are met (their keys ascend), their records in one buffer; the
    // texts and data stay where the objects hold them until the save ends.
    struct ElementRow {
        int64_t owner;
        int32_t ak, pos, status;
        size_t recAt, recSize;
        std::optional<std::string_view> text, font;
        const std::vector<uint8_t>* data;
    };
    // A deque: the rows of a large design never sit in a vector's doubled capacity and its copy at once,
    // which would make the save (and so the setting aside of the open design before a load) cost about as
    // much memory again as the design itself.
    std::deque<ElementRow> elRows;
    std::vector<uint8_t> recBytes;
    std::vector<std::pair<int64_t, const Map*>> fileMaps;  // by owner row key, ascending
};

void Saver::save(const Database& d) {
    metaRow("format", std::string("oxlkrn-database"), false);
    metaRow("release", 2000);
    metaRow("project", d.name.str(), true);
    metaRow("current_circuit", d.curCircuit);
    metaRow("saved_by", std::string("oxlkrn"), false);
    Kernel& k = K();
    for (int32_t n = 0; n < kSysTableCount; ++n) {
        if (sysTableSaved(n)) table(n, k.sysTables[n].get(), sysTableSize(n));
    }
    table(kTextSizeTable, k.textSizes.get(), kTextSizeBytes);

    if (const Map* fm = fileMapOf(d)) files(0, *fm);
    for (auto& l : d.layers->elems) object(0, MkLayer, *l, l->id, true, Writer());
    items(0, AkBitmaps, *d.bitmaps);

    for (auto&& [id, o] : d.symbols->objs) {
        auto& s = static_cast<const Symbol&>(*o);
        const int64_t oid = object(0, MkSymbol, s, id, true, Writer().i(s.simCode).t(s.prop));
        items(oid, AkSymbolItems, *s.items);
        int32_t pos = 0;
        for (auto& e : s.entries->elems) {
            auto& en = static_cast<const Entry&>(*e);
            Writer w;
            w.i(en.ekind).i(en.x).i(en.y).i(en.attrX).i(en.attrY).i(en.attrAngle).i(en.attrValue);
            w.i(en.rotation).i(en.padStack);
            element(oid, AkSymbolEntries, ++pos, en.status, w, en.attrText, en.simName);
        }
        if (s.padStacks) padStacks(oid, *s.padStacks);
    }
    padStacks(0, *d.padStacks);

    for (auto&& [id, o] : d.parts->objs) {
        auto& p = static_cast<const Part&>(*o);
        const int64_t oid = object(0, MkPart, p, id, true, Writer().t(p.second).t(p.third));
        pins(oid, AkSupplyPins, *p.supply);
        int32_t g = 0;
        for (auto& e : p.groups->elems) {
            auto& grp = static_cast<const Group&>(*e);
            const int64_t goid = object(oid, MkGroup, grp, ++g, true, Writer().t(grp.name2));
            pins(goid, AkGroupPins, *grp.pins);
        }
    }

    for (auto&& [cid, co] : d.circuits->objs) {
        auto& c = static_cast<const Circuit&>(*co);
        const int64_t coid = object(0, MkCircuit, c, cid, true, Writer().i(c.curPage));
        for (auto&& [id, o] : c.pages->objs) {
            auto& p = static_cast<const Page&>(*o);
            object(coid, MkPage, p, id, true, Writer().i(p.centreX).i(p.centreY).i(p.displayFlag).i(p.scale));
        }
        for (auto&& [id, o] : c.schComps->objs) {
            auto& s = static_cast<const SchComp&>(*o);
            Writer w;
            w.i(s.x).i(s.y).i(s.symbolId).i(s.partId).i(s.layoutCompId).i(s.gate).i(s.pageId).i(s.further);
            w.i(s.angle).i(s.value);
            const int64_t oid = object(coid, MkSchComp, s, id, true, w);
            if (const Array* texts = s.texts.peek()) items(oid, AkSchCompTexts, *texts);
        }
        for (auto&& [id, o] : c.layComps->objs) {
            auto& l = static_cast<const LayComp&>(*o);
            Writer w;
            w.i(l.x).i(l.y).i(l.angle).i(l.packageId).i(l.partId).i(l.value);
            const int64_t oid = object(coid, MkLayComp, l, id, true, w);
            ints(oid, AkGateSlots, l.gates);
            if (const Array* texts = l.texts.peek()) items(oid, AkLayCompTexts, *texts);
        }
        for (auto&& [id, o] : c.nets->objs) {
            auto& n = static_cast<const Net&>(*o);
            const int64_t noid = object(coid, MkNet, n, id, true, Writer());
            for (auto&& [nid, no] : n.nodes->objs) {
                auto& node = static_cast<const Node&>(*no);
                object(noid, MkNode, node, nid, false,
                       Writer().i(node.schComp).i(node.schEntry).i(node.layComp).i(node.layEntry));
            }
        }
        for (auto&& [id, o] : c.buses->objs) {
            auto& b = static_cast<const Bus&>(*o);
            const int64_t oid = object(coid, MkBus, b, id, true, Writer());
            ints(oid, AkBusSlots, b.members);
        }
        for (auto&& [id, o] : c.branches->objs) {
            auto& b = static_cast<const Branch&>(*o);
            const int64_t oid = object(coid, MkBranch, b, id, false, Writer().i(b.netOrBus).i(b.pageId));
            int32_t pos = 0;
            for (auto& r : b.recs) element(oid, AkBranchRecords, ++pos, r.kind, Writer().i(r.ref));
            items(oid, AkBranchTexts, *b.texts);
        }
        for (auto&& [id, o] : c.junctions->objs) {
            auto& j = static_cast<const Junction&>(*o);
            object(coid, MkJunction, j, id, false, Writer().i(j.pageId).i(j.x).i(j.y));
        }
        for (auto&& [id, o] : c.traces->objs) {
            auto& t = static_cast<const Trace&>(*o);
            const int64_t oid = object(coid, MkTrace, t, id, false, Writer().i(t.net));
            int32_t pos = 0;
            for (auto& r : t.recs) {
                element(oid, AkTraceRecords, ++pos, r.flags,
                        Writer().i(r.ref).i(r.layer).i(r.width).i(r.gap));
            }
        }
        for (auto&& [id, o] : c.bendPoints->objs) {
            auto& b = static_cast<const BendPoint&>(*o);
            object(coid, MkBendPoint, b, id, false, Writer().i(b.x).i(b.y));
        }
        for (auto&& [id, o] : c.vias->objs) {
            auto& v = static_cast<const Via&>(*o);
            object(coid, MkVia, v, id, false, Writer().i(v.x).i(v.y).i(v.value).i(v.padStack));
        }
        items(coid, AkLayoutTexts, *c.layoutTexts);
    }
    writeElements();
}

bool exec(sqlite3* s, const char* q) {
    return sqlite3_exec(s, q, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Why a name that is not a regular file cannot take a saved project.
const char* notRegularFile(mode_t mode) {
    if (S_ISLNK(mode)) return "the name is a symbolic link";
    if (S_ISDIR(mode)) return "the name is a folder";
    if (S_ISFIFO(mode)) return "the name is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "the name is a device";
    return "the name is not a regular file";
}

// ---- checks before anything of a project file is trusted ----

// The project file as the load reads it: the descriptor opened and checked before SQLite reads a byte, the
// size the check found and the file's state at the open. SQLite reads its pages through this descriptor,
// so the file checked is the file read, and no journal, lock or side file next to the project takes part.
struct ProjectSource {
    int fd = -1;
    sqlite3_int64 size = 0;
    struct stat opened {};
    ProjectSource() = default;
    ProjectSource(const ProjectSource&) = delete;
    ProjectSource& operator=(const ProjectSource&) = delete;
    ~ProjectSource() {
        if (fd >= 0) ::close(fd);
    }
    // The file's state the load starts from. A write is told by its time stamps only when it falls in a later
    // tick of the clock the file system stamps with: a file changed in the current tick is looked at again
    // once the clock has moved on (a few milliseconds; a file stamped in the future is not waited for long).
    bool settle() {
        for (int waited = 0;; ++waited) {
            if (::fstat(fd, &opened) != 0) return false;
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            auto past = [&now](const timespec& t) {
                return t.tv_sec < now.tv_sec || (t.tv_sec == now.tv_sec && t.tv_nsec < now.tv_nsec);
            };
            if ((past(opened.st_mtim) && past(opened.st_ctim)) || waited == 20) return true;
            ::usleep(1000);
        }
    }
    // Whether another program wrote, cut, extended or replaced the file's bytes since the start: each changes
    // the size, the modification or the change time.
    bool changed() const {
        struct stat now {};
        if (::fstat(fd, &now) != 0) return true;
        return now.st_dev != opened.st_dev || now.st_ino != opened.st_ino || now.st_size != opened.st_size ||
               now.st_mtim.tv_sec != opened.st_mtim.tv_sec || now.st_mtim.tv_nsec != opened.st_mtim.tv_nsec ||
               now.st_ctim.tv_sec != opened.st_ctim.tv_sec || now.st_ctim.tv_nsec != opened.st_ctim.tv_nsec;
    }
};

uint32_t bigEndian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Reads n bytes of fd at offset `at` into to; the count read, short only where the file ends or refuses.
sqlite3_int64 readAt(int fd, unsigned char* to, sqlite3_int64 n, sqlite3_int64 at) {
    sqlite3_int64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, static_cast<size_t>(n - got), static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
    }
    return got;
}

// The pre-open check: a regular file (a FIFO, device or folder would block, never end or fail later), an
// SQLite header of the rollback-journal kind the kernel writes, and a size that is exactly the header's page
// size times its page count: a copy that lost its last bytes is damaged, not a smaller project. Only the
// header is read here: a large file that is no project is refused without being read.
bool openProjectFile(const std::string& file, ProjectSource& source, std::string& why, int32_t& reason) {
    reason = KFailMissing;
    source.fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source.fd < 0) {
        why = errno == ENOENT         ? "file missing"
              : errno == ENAMETOOLONG ? "file name too long"
                                      : "file unreadable";
        return false;
    }
    struct stat& st = source.opened;
    if (::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (!source.settle()) {
        why = "file unreadable";
        return false;
    }
    constexpr sqlite3_int64 kHeader = 100;
    static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    reason = KFailNotProject;
    why = "not a kernel database";
    const sqlite3_int64 size = st.st_size;
    if (size < static_cast<sqlite3_int64>(sizeof kMagic)) return false;
    unsigned char h[kHeader] = {};
    const sqlite3_int64 headerBytes = std::min(size, kHeader);
    if (readAt(source.fd, h, headerBytes, 0) != headerBytes) {
        reason = KFailMissing;
        why = "file unreadable";
        return false;
    }
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
    reason = KFailDamaged;
    if (size < kHeader) {
        why = "the file is cut short";
        return false;
    }
    sqlite3_int64 pageSize = bigEndian(h + 16, 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        why = "bad page size";
        return false;
    }
    // The kernel writes rollback-journal files only; a WAL file would be read together with its side files.
    if (h[18] != 1 || h[19] != 1) {
        why = "unexpected file format version";
        return false;
    }
    // The page count is valid when the change counter matches the "version valid for" field.
    const uint32_t pages = bigEndian(h + 28, 4);
    if (bigEndian(h + 24, 4) != bigEndian(h + 92, 4) || pages == 0) {
        why = "no valid page count";
        return false;
    }
    if (pageSize * pages != size) {
        why = pageSize * pages > size ? "the file is cut short" : "unexpected bytes after the end";
        return false;
    }
    source.size = size;
    return true;
}

// ---- the file system SQLite sees during a load: the one project file, read-only ----

// Pages are read with pread as SQLite asks for them, into its own small cache: never mapped (a file cut short
// under a mapping kills the process) and never copied whole (a large design's file would take as much memory
// again, page by page). The file is the size the check found; a read that finds fewer bytes fails.
struct ProjectFile {
    sqlite3_file base;
    int fd;
    sqlite3_int64 size;
};
ProjectFile* projectFile(sqlite3_file* f) {
    return reinterpret_cast<ProjectFile*>(f);
}
constexpr const char* kProjectVfs = "oxlkrn-project";

int pfClose(sqlite3_file*) {
    return SQLITE_OK;  // the descriptor belongs to the load
}
int pfRead(sqlite3_file* f, void* to, int n, sqlite3_int64 at) {
    const ProjectFile* p = projectFile(f);
    auto* out = static_cast<unsigned char*>(to);
    const sqlite3_int64 want = std::clamp<sqlite3_int64>(p->size - at, 0, n);
    const sqlite3_int64 got = readAt(p->fd, out, want, at);
    if (got == n) return SQLITE_OK;
    std::memset(out + got, 0, static_cast<size_t>(n - got));  // as SQLite expects of a short read
    return got < want ? SQLITE_IOERR_READ : SQLITE_IOERR_SHORT_READ;
}
int pfWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}
int pfTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}
int pfSync(sqlite3_file*, int) {
    return SQLITE_OK;
}
int pfFileSize(sqlite3_file* f, sqlite3_int64* size) {
    *size = projectFile(f)->size;
    return SQLITE_OK;
}
int pfLock(sqlite3_file*, int) {
    return SQLITE_OK;
}
int pfCheckReservedLock(sqlite3_file*, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int pfFileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}
int pfSectorSize(sqlite3_file*) {
    return 4096;
}
int pfDeviceCharacteristics(sqlite3_file*) {
    return SQLITE_IOCAP_IMMUTABLE;
}
// Version 1: no shared memory (no WAL) and no mapped pages.
const sqlite3_io_methods kProjectFileMethods = {1,
                                                pfClose,
                                                pfRead,
                                                pfWrite,
                                                pfTruncate,
                                                pfSync,
                                                pfFileSize,
                                                pfLock,
                                                pfLock,
                                                pfCheckReservedLock,
                                                pfFileControl,
                                                pfSectorSize,
                                                pfDeviceCharacteristics,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr};

// The name SQLite is given carries the descriptor and the checked size; the project file is the only file
// this file system opens (no journal, no temporary file), and it reports every other name absent.
std::string projectFileName(const ProjectSource& source) {
    return std::string(kProjectVfs) + ":" + std::to_string(source.fd) + ":" + std::to_string(source.size);
}
int pvOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    f->pMethods = nullptr;
    int fd = -1;
    long long size = 0;
    char end = 0;
    const std::string pattern = std::string(kProjectVfs) + ":%d:%lld%c";
    if (!name || !(flags & SQLITE_OPEN_MAIN_DB) || std::sscanf(name, pattern.c_str(), &fd, &size, &end) != 2)
        return SQLITE_CANTOPEN;
    ProjectFile* p = projectFile(f);
    p->fd = fd;
    p->size = size;
    f->pMethods = &kProjectFileMethods;
    if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}
int pvDelete(sqlite3_vfs*, const char*, int) {
    return SQLITE_IOERR_DELETE;
}
int pvAccess(sqlite3_vfs*, const char*, int, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int pvFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    sqlite3_snprintf(n, out, "%s", name);
    return SQLITE_OK;
}
sqlite3_vfs* systemVfs() {
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}
int pvRandomness(sqlite3_vfs*, int n, char* out) {
    return systemVfs()->xRandomness(systemVfs(), n, out);
}
int pvSleep(sqlite3_vfs*, int microseconds) {
    return systemVfs()->xSleep(systemVfs(), microseconds);
}
int pvCurrentTime(sqlite3_vfs*, double* now) {
    return systemVfs()->xCurrentTime(systemVfs(), now);
}
int pvGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}

// Version 1: no loadable extensions and no system calls replaced; time and randomness are the system's.
bool registerProjectVfs() {
    static sqlite3_vfs vfs = {1,
                              sizeof(ProjectFile),
                              512,
                              nullptr,
                              kProjectVfs,
                              nullptr,
                              pvOpen,
                              pvDelete,
                              pvAccess,
                              pvFullPathname,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              pvRandomness,
                              pvSleep,
                              pvCurrentTime,
                              pvGetLastError,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};
    static const bool registered = systemVfs() && sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered;
}

// ---- the file system SQLite sees during a save: the pages go to the safe writer as they are written ----

// The new database is built in SQLite's page cache: every page of it is new, so none is read from the file,
// and with spilling off none leaves the cache before the commit, which writes each page once, in page order
// (pages that end on the free list are skipped: their place is filled with zeros). Each write goes on to the
// safe writer, so the file is never held whole in memory a second time. A write back over what was written,
// or a read of it, cannot be served and fails the save. Temporary files (a statement's journal) are the
// system's.
struct SaveFile {
    struct Sink {
        oxl::compat::SafeFileWriter* writer;
        sqlite3_int64 size = 0;  // bytes handed to the writer
        bool failed = false;     // the writer refused a write: its error() says why
    };
    sqlite3_file base;
    Sink* sink;
};
SaveFile* saveFile(sqlite3_file* f) {
    return reinterpret_cast<SaveFile*>(f);
}
constexpr const char* kSaveVfs = "oxlkrn-save";

bool sinkWrite(SaveFile::Sink& k, const void* p, sqlite3_int64 n) {
    if (k.failed || !k.writer->write(QByteArray::fromRawData(static_cast<const char*>(p), qsizetype(n)))) {
        k.failed = true;
        return false;
    }
    k.size += n;
    return true;
}
// Zeros up to `to`, where SQLite leaves a page unwritten.
bool sinkFill(SaveFile::Sink& k, sqlite3_int64 to) {
    static const char zeros[65536] = {};
    while (k.size < to) {
        if (!sinkWrite(k, zeros, std::min<sqlite3_int64>(to - k.size, sizeof zeros))) return false;
    }
    return true;
}
int sfClose(sqlite3_file*) {
    return SQLITE_OK;  // the writer belongs to the save
}
int sfRead(sqlite3_file* f, void* to, int n, sqlite3_int64 at) {
    if (at < saveFile(f)->sink->size) return SQLITE_IOERR_READ;
    std::memset(to, 0, static_cast<size_t>(n));  // nothing there yet: a short read, as SQLite expects
    return SQLITE_IOERR_SHORT_READ;
}
int sfWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    SaveFile::Sink& k = *saveFile(f)->sink;
    if (at < k.size) return SQLITE_IOERR_WRITE;
    return sinkFill(k, at) && sinkWrite(k, p, n) ? SQLITE_OK : SQLITE_IOERR_WRITE;
}
int sfTruncate(sqlite3_file* f, sqlite3_int64 size) {
    SaveFile::Sink& k = *saveFile(f)->sink;
    if (size < k.size) return SQLITE_IOERR_TRUNCATE;
    return sinkFill(k, size) ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}
int sfSync(sqlite3_file*, int) {
    return SQLITE_OK;  // the writer flushes the file to the disk when it is whole
}
int sfFileSize(sqlite3_file* f, sqlite3_int64* size) {
    *size = saveFile(f)->sink->size;
    return SQLITE_OK;
}
int sfDeviceCharacteristics(sqlite3_file*) {
    return 0;
}
// Locks, controls and sectors as the project file's.
const sqlite3_io_methods kSaveFileMethods = {1,
                                             sfClose,
                                             sfRead,
                                             sfWrite,
                                             sfTruncate,
                                             sfSync,
                                             sfFileSize,
                                             pfLock,
                                             pfLock,
                                             pfCheckReservedLock,
                                             pfFileControl,
                                             pfSectorSize,
                                             sfDeviceCharacteristics,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr};

// The name SQLite is given carries the sink; it is the only named file this file system opens.
std::string saveFileName(SaveFile::Sink& sink) {
    char name[64];
    std::snprintf(name, sizeof name, "%s:%p", kSaveVfs, static_cast<void*>(&sink));
    return name;
}
int svOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    f->pMethods = nullptr;
    if (!name) return systemVfs()->xOpen(systemVfs(), name, f, flags, outFlags);
    void* sink = nullptr;
    char end = 0;
    const std::string pattern = std::string(kSaveVfs) + ":%p%c";
    if (!(flags & SQLITE_OPEN_MAIN_DB) || std::sscanf(name, pattern.c_str(), &sink, &end) != 1 || !sink)
        return SQLITE_CANTOPEN;
    saveFile(f)->sink = static_cast<SaveFile::Sink*>(sink);
    f->pMethods = &kSaveFileMethods;
    if (outFlags) *outFlags = flags;
    return SQLITE_OK;
}
int svDelete(sqlite3_vfs*, const char*, int) {
    return SQLITE_OK;  // no side file is ever made
}

bool registerSaveVfs() {
    static sqlite3_vfs vfs = {1,       0,        512,          nullptr,        kSaveVfs,      nullptr,
                              svOpen,  svDelete, pvAccess,     pvFullPathname, nullptr,       nullptr,
                              nullptr, nullptr,  pvRandomness, pvSleep,        pvCurrentTime, pvGetLastError,
                              nullptr, nullptr,  nullptr,      nullptr};
    static const bool registered = [] {
        if (!systemVfs()) return false;
        vfs.szOsFile = std::max<int>(sizeof(SaveFile), systemVfs()->szOsFile);
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered;
}

// A connection that builds a new database for the sink. Large pages make fewer and shallower trees to keep
// in order while the rows go in; no journal (a failed save leaves the old file, not a half-written new one);
// the cache never spills and is limited only by memory, as an in-memory database's would be.
sqlite3* openSaveDatabase(SaveFile::Sink& sink) {
    if (!registerSaveVfs()) return nullptr;
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(
            saveFileName(sink).c_str(), &s,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
            kSaveVfs) != SQLITE_OK ||
        !exec(s, "PRAGMA page_size=16384") || !exec(s, "PRAGMA journal_mode=OFF") ||
        !exec(s, "PRAGMA synchronous=OFF") || !exec(s, "PRAGMA cache_spill=OFF") ||
        !exec(s, "PRAGMA cache_size=-1073741824") || !exec(s, "PRAGMA temp_store=MEMORY")) {
        sqlite3_close(s);
        return nullptr;
    }
    return s;
}

// A read-only connection to the checked file. Views and triggers are switched off and the schema is not
// trusted to run functions, so that nothing in the file can make a read compute.
sqlite3* openProject(const ProjectSource& source) {
    if (!registerProjectVfs()) return nullptr;
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(projectFileName(source).c_str(), &s,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                        kProjectVfs) != SQLITE_OK) {
        sqlite3_close(s);
        return nullptr;
    }
    sqlite3_db_config(s, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(s, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(s, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(s, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(s, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // No value read may be larger than the file itself.
    sqlite3_limit(s, SQLITE_LIMIT_LENGTH, static_cast<int>(std::min<sqlite3_int64>(source.size, INT_MAX)));
    return s;
}

// The work one statement of a load may do: SQLite calls the handler every kStepsPerCall virtual machine
// steps; a statement that needs more calls than its budget is stopped. A sound file needs a few steps per
// byte; a damaged one cannot make a read run for long.
constexpr int kStepsPerCall = 1000;
int64_t workBudget(sqlite3_int64 fileSize) {
    return 1000 + static_cast<int64_t>(fileSize) * 256 / kStepsPerCall;
}
int workStep(void* left) {
    return --*static_cast<int64_t*>(left) < 0 ? 1 : 0;
}

// The schema statements the saver runs, one per table.
std::map<std::string, std::string> expectedTables() {
    std::map<std::string, std::string> out;
    const std::string all = kSchema;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        const std::string stmt = all.substr(at, end - at);
        const size_t nameAt = std::strlen("CREATE TABLE ");
        out[stmt.substr(nameAt, stmt.find(' ', nameAt) - nameAt)] = stmt;
        at = end + 1;
    }
    return out;
}

// ---- loading ----

// Where a blob's bytes lie in the buffer of the rows that hold them: rows are read into fixed structs and
// one shared buffer, so that reading a row allocates nothing of its own.
struct Span {
    size_t at = 0, size = 0;
};
struct ObjRow {
    int64_t oid, owner;
    int32_t mk, id, status;
    bool named;
    Span name, rec;
};
// An element or file row as SQLite holds it while the statement stands on it.
struct Blob {
    const uint8_t* p = nullptr;
    size_t n = 0;
    std::string str() const { return std::string(view()); }
    std::string_view view() const {
        return n ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
    }
};
struct ElRow {
    int64_t owner;
    int32_t ak, pos, status;
    Blob rec, text, font, data;
};

// A column's value is fetched once and read through the value functions: every sqlite3_column_ call takes
// the connection's lock and checks for a failed allocation on its way out, which made reading the cells cost
// as much as the rest of the load. The project connection is opened without a lock of its own
// (SQLITE_OPEN_NOMUTEX), so the values are the statement's own and read as they are.
Blob valueBlob(sqlite3_value* v) {
    const void* p = sqlite3_value_blob(v);
    const int n = sqlite3_value_bytes(v);
    if (!p || n <= 0) return {};
    return {static_cast<const uint8_t*>(p), static_cast<size_t>(n)};
}
Blob colBlob(sqlite3_stmt* st, int c) {
    return valueBlob(sqlite3_column_value(st, c));
}
std::string colString(sqlite3_stmt* st, int c) {
    return colBlob(st, c).str();
}

// The columns of one row, read with the checks a stored value must pass: a NOT NULL column holds a value,
// an integer column an integer that fits the field it is read into. Any failure marks the row as damaged.
struct Cols {
    sqlite3_stmt* st;
    bool ok = true;
    sqlite3_value* at(int c) const { return sqlite3_column_value(st, c); }
    int64_t i64(int c) {
        sqlite3_value* v = at(c);
        if (sqlite3_value_type(v) != SQLITE_INTEGER) {
            ok = false;
            return 0;
        }
        return sqlite3_value_int64(v);
    }
    int32_t i32(int c) {
        const int64_t v = i64(c);
        if (v < INT32_MIN || v > INT32_MAX) ok = false;
        return static_cast<int32_t>(v);
    }
    std::vector<uint8_t> bytes(int c) {
        const Blob b = blob(c);
        return std::vector<uint8_t>(b.p, b.p + b.n);
    }
    Blob blob(int c) {
        sqlite3_value* v = at(c);
        if (sqlite3_value_type(v) == SQLITE_NULL) ok = false;
        return valueBlob(v);
    }
    std::string text(int c) { return blob(c).str(); }
};

// Owners before what they own; -1 for a kind no object row has. Asked for every row: a table by kind.
int mapRank(int32_t mk) {
    static constexpr int32_t order[] = {MkCircuit,  MkSymbol,  MkPart,      MkLayer, MkPadStack, MkGroup,
                                        MkPage,     MkSchComp, MkLayComp,   MkNet,   MkBus,      MkBranch,
                                        MkJunction, MkTrace,   MkBendPoint, MkVia,   MkNode};
    static constexpr auto ranks = [] {
        std::array<int8_t, MkLayer + 1> r{};
        r.fill(-1);
        for (size_t i = 0; i < std::size(order); ++i)
            r[static_cast<size_t>(order[i])] = static_cast<int8_t>(i);
        return r;
    }();
    return mk >= 0 && mk < static_cast<int32_t>(ranks.size()) ? ranks[static_cast<size_t>(mk)] : -1;
}

class Loader {
public:
    std::string why;
    int32_t reason = KFailDamaged;
    std::unique_ptr<Database> d;
    int32_t release = 0;
    std::map<int32_t, std::vector<uint8_t>> tables;

    bool bad(std::string w, int32_t r = KFailDamaged) {
        why = std::move(w);
        reason = r;
        return false;
    }

    sqlite3_int64 fileSize = 0;
    bool load(sqlite3* s);

private:
    int64_t workLeft = 0;
    void budget() { workLeft = workBudget(fileSize); }
    bool checkSchema(sqlite3* s);
    // name and rec: the bytes of the row's name and record (r.name.size and r.rec.size of them)
    bool buildObject(const ObjRow& r, const uint8_t* name, const uint8_t* rec);
    bool buildElement(const ElRow& e);

    // Objects by row key: by index for the keys the saver gives (1 ... the row count), hashed for others.
    std::vector<Obj*> denseOid;
    std::unordered_map<int64_t, Obj*> sparseOid;
    bool layerRead[33] = {};
    Obj* byOid(int64_t oid) const {
        if (oid > 0 && static_cast<uint64_t>(oid) < denseOid.size())
            return denseOid[static_cast<size_t>(oid)];
        const auto it = sparseOid.find(oid);
        return it == sparseOid.end() ? nullptr : it->second;
    }
    void setOid(int64_t oid, Obj* o) {
        if (oid > 0 && static_cast<uint64_t>(oid) < denseOid.size())
            denseOid[static_cast<size_t>(oid)] = o;
        else
            sparseOid[oid] = o;
    }
    Obj* ownerOf(int64_t owner) const { return owner == 0 ? d.get() : byOid(owner); }
    // the element group being read and the position the next element of it must have
    int64_t lastOwner = -1;
    int32_t lastArray = -1, expect = 1;
};

template <class T>
T* as(Obj* o, Kind k) {
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}

bool Loader::buildObject(const ObjRow& r, const uint8_t* nameBytes, const uint8_t* recBytes) {
    Reader rd{recBytes, r.rec.size};
    const std::string_view name =
        r.named && r.name.size ? std::string_view(reinterpret_cast<const char*>(nameBytes), r.name.size)
                               : std::string_view();
    Obj* owner = ownerOf(r.owner);
    if (!owner) return bad("object without owner");
    if (r.id == 0) return bad("object id 0");
    if (byOid(r.oid)) return bad("duplicate oid");
    auto* c = as<Circuit>(owner, Kind::Circuit);
    std::unique_ptr<Obj> o;
    Map* into = nullptr;
    switch (r.mk) {
        case MkCircuit: {
            if (owner != d.get()) return bad("circuit owner");
            auto x = std::make_unique<Circuit>();
            x->curPage = rd.i();
            into = d->circuits.get();
            o = std::move(x);
            break;
        }
        case MkSymbol: {
            if (owner != d.get()) return bad("symbol owner");
            auto x = std::make_unique<Symbol>();
            x->simCode = rd.i();
            x->prop = rd.t();
            into = d->symbols.get();
            o = std::move(x);
            break;
        }
        case MkPart: {
            if (owner != d.get()) return bad("part owner");
            auto x = std::make_unique<Part>();
            x->second = rd.t();
            x->third = rd.t();
            into = d->parts.get();
            o = std::move(x);
            break;
        }
        case MkLayer: {
            if (owner != d.get() || r.id < 1 || r.id > 32) return bad("layer");
            Obj* l = d->layers->elems[r.id - 1].get();
            if (layerRead[r.id]) return bad("duplicate layer");
            l->name = name;
            l->status = r.status;
            layerRead[r.id] = true;
            return rd.done() || bad("layer record");
        }
        case MkPadStack: {
            auto x = std::make_unique<PadStack>();
            x->hole1 = rd.i();
            x->hole2 = rd.i();
            if (owner == d.get())
                into = d->padStacks.get();
            else if (auto* s = as<Symbol>(owner, Kind::Symbol))
                into = &padStackMapOf(*s);
            else
                return bad("padstack owner");
            o = std::move(x);
            break;
        }
        case MkGroup: {
            auto* p = as<Part>(owner, Kind::Part);
            if (!p) return bad("group owner");
            if (r.id != static_cast<int32_t>(p->groups->elems.size()) + 1) return bad("group numbers");
            auto g = std::make_unique<Group>();
            g->name2 = rd.t();
            g->name = name;
            g->status = r.status;
            g->id = r.id;
            g->array = p->groups.get();
            if (!rd.done()) return bad("group record");
            setOid(r.oid, g.get());
            p->groups->elems.push_back(std::move(g));
            return true;
        }
        case MkPage: {
            if (!c) return bad("page owner");
            auto x = std::make_unique<Page>();
            x->centreX = rd.i(), x->centreY = rd.i(), x->displayFlag = rd.i(), x->scale = rd.i();
            into = c->pages.get();
            o = std::move(x);
            break;
        }
        case MkSchComp: {
            if (!c) return bad("component owner");
            auto x = std::make_unique<SchComp>();
            x->x = rd.i(), x->y = rd.i(), x->symbolId = rd.i(), x->partId = rd.i(), x->layoutCompId = rd.i();
            x->gate = rd.i(), x->pageId = rd.i(), x->further = rd.i(), x->angle = rd.i(), x->value = rd.i();
            into = c->schComps.get();
            o = std::move(x);
            break;
        }
        case MkLayComp: {
            if (!c) return bad("component owner");
            auto x = std::make_unique<LayComp>();
            x->x = rd.i(), x->y = rd.i(), x->angle = rd.i(), x->packageId = rd.i(), x->partId = rd.i();
            x->value = rd.i();
            into = c->layComps.get();
            o = std::move(x);
            break;
        }
        case MkNet: {
            if (!c) return bad("net owner");
            into = c->nets.get();
            o = std::make_unique<Net>();
            break;
        }
        case MkNode: {
            auto* n = as<Net>(owner, Kind::Net);
            if (!n) return bad("node owner");
            auto x = std::make_unique<Node>();
            x->schComp = rd.i(), x->schEntry = rd.i(), x->layComp = rd.i(), x->layEntry = rd.i();
            into = n->nodes.get();
            o = std::move(x);
            break;
        }
        case MkBus: {
            if (!c) return bad("bus owner");
            into = c->buses.get();
            o = std::make_unique<Bus>();
            break;
        }
        case MkBranch: {
            if (!c) return bad("branch owner");
            auto x = std::make_unique<Branch>();
            x->netOrBus = rd.i(), x->pageId = rd.i();
            into = c->branches.get();
            o = std::move(x);
            break;
        }
        case MkJunction: {
            if (!c) return bad("junction owner");
            auto x = std::make_unique<Junction>();
            x->pageId = rd.i(), x->x = rd.i(), x->y = rd.i();
            into = c->junctions.get();
            o = std::move(x);
            break;
        }
        case MkTrace: {
            if (!c) return bad("trace owner");
            auto x = std::make_unique<Trace>();
            x->net = rd.i();
            into = c->traces.get();
            o = std::move(x);
            break;
        }
        case MkBendPoint: {
            if (!c) return bad("bend point owner");
            auto x = std::make_unique<BendPoint>();
            x->x = rd.i(), x->y = rd.i();
            into = c->bendPoints.get();
            o = std::move(x);
            break;
        }
        case MkVia: {
            if (!c) return bad("via owner");
            auto x = std::make_unique<Via>();
            x->x = rd.i(), x->y = rd.i(), x->value = rd.i(), x->padStack = rd.i();
            into = c->vias.get();
            o = std::move(x);
            break;
        }
        default:
            return bad("unknown map kind");
    }
    if (!rd.done()) return bad("damaged record");
    if (name.size() > static_cast<size_t>(kMaxName)) return bad("name too long");
    o->name = name;
    o->status = r.status;
    if ((r.mk == MkCircuit || r.mk == MkPage) && nameUsed(*into, o->name)) return bad("duplicate name");
    if (r.mk == MkCircuit && o->name.empty()) return bad("circuit without name");
    Obj* raw = o.get();
    if (mapInsert(*into, std::move(o), r.id) != r.id) return bad("id taken or out of range");
    setOid(r.oid, raw);
    return true;
}

// Elements come in key order (owner, array, position); each array's positions must run 1, 2, 3 ...
bool Loader::buildElement(const ElRow& e) {
    if (e.owner != lastOwner || e.ak != lastArray) expect = 1;
    lastOwner = e.owner, lastArray = e.ak;
    if (e.pos != expect++) return bad("element positions");
    Obj* owner = ownerOf(e.owner);
    if (!owner) return bad("element without owner");
    Reader rd{e.rec.p, e.rec.n};
    Array* items = nullptr;
    switch (e.ak) {
        case AkSymbolItems:
            if (auto* s = as<Symbol>(owner, Kind::Symbol)) items = s->items.get();
            break;
        case AkPadStackItems:
            if (auto* p = as<PadStack>(owner, Kind::PadStack)) items = p->items.get();
            break;
        case AkSchCompTexts:
            if (auto* s = as<SchComp>(owner, Kind::SchComp)) items = s->texts.get(*s);
            break;
        case AkLayCompTexts:
            if (auto* l = as<LayComp>(owner, Kind::LayComp)) items = l->texts.get(*l);
            break;
        case AkBranchTexts:
            if (auto* b = as<Branch>(owner, Kind::Branch)) items = b->texts.get();
            break;
        case AkLayoutTexts:
            if (auto* c = as<Circuit>(owner, Kind::Circuit)) items = c->layoutTexts.get();
            break;
        case AkBitmaps:
            if (owner == d.get()) items = d->bitmaps.get();
            break;
        case AkSymbolEntries: {
            auto* s = as<Symbol>(owner, Kind::Symbol);
            if (!s) return bad("entry owner");
            auto en = std::make_unique<Entry>();
            en->ekind = rd.i(), en->x = rd.i(), en->y = rd.i(), en->attrX = rd.i(), en->attrY = rd.i();
            en->attrAngle = rd.i(), en->attrValue = rd.i(), en->rotation = rd.i(), en->padStack = rd.i();
            en->attrText = e.text.str(), en->simName = e.font.str(), en->status = e.status;
            en->array = s->entries.get();
            s->entries->elems.push_back(std::move(en));
            break;
        }
        case AkSupplyPins:
        case AkGroupPins: {
            Array* a = nullptr;
            if (e.ak == AkSupplyPins) {
                if (auto* p = as<Part>(owner, Kind::Part)) a = p->supply.get();
            } else if (auto* g = as<Group>(owner, Kind::Group)) {
                a = g->pins.get();
            }
            if (!a) return bad("pin owner");
            auto p = std::make_unique<Pin>();
            p->number = rd.i();
            p->name = e.text.str();
            p->status = e.status;
            p->array = a;
            a->elems.push_back(std::move(p));
            break;
        }
        case AkGateSlots: {
            auto* l = as<LayComp>(owner, Kind::LayComp);
            if (!l) return bad("slot owner");
            l->gates.push_back(rd.i());
            break;
        }
        case AkBusSlots: {
            auto* b = as<Bus>(owner, Kind::Bus);
            if (!b) return bad("slot owner");
            b->members.push_back(rd.i());
            break;
        }
        case AkBranchRecords: {
            auto* b = as<Branch>(owner, Kind::Branch);
            if (!b) return bad("record owner");
            // Nearly every branch has two ends or more: one allocation for them instead of two.
            if (b->recs.empty()) b->recs.reserve(2);
            b->recs.push_back(BranchRec{e.status, rd.i()});
            break;
        }
        case AkTraceRecords: {
            auto* t = as<Trace>(owner, Kind::Trace);
            if (!t) return bad("record owner");
            TraceRec r;
            r.flags = e.status;
            r.ref = rd.i(), r.layer = rd.i(), r.width = rd.i(), r.gap = rd.i();
            t->recs.push_back(r);
            break;
        }
        default:
            return bad("unknown array kind");
    }
    if (items ||
        (e.ak == AkSymbolItems || e.ak == AkPadStackItems || e.ak == AkSchCompTexts ||
         e.ak == AkLayCompTexts || e.ak == AkBranchTexts || e.ak == AkLayoutTexts || e.ak == AkBitmaps)) {
        if (!items) return bad("item owner");
        auto it = std::make_unique<Item>();
        ItemRec& r = it->r;
        r.kind = rd.i(), r.link = rd.i(), r.x = rd.i(), r.y = rd.i();
        r.style1 = static_cast<uint8_t>(rd.i()), r.style2 = static_cast<uint8_t>(rd.i());
        r.width = rd.i(), r.gap = rd.i(), r.angle = rd.i();
        r.k1 = rd.i(), r.k2 = rd.i(), r.k3 = rd.i(), r.k4 = rd.i();
        if (r.kind < 1 || r.kind > 8) return bad("item kind");
        it->status = e.status;
        it->text = e.text.view(), it->font = e.font.view();
        if (e.data.n) it->data.assign(e.data.p, e.data.p + e.data.n);
        it->array = items;
        roomForItems(*items);
        items->elems.push_back(std::move(it));
    }
    if (!rd.done()) return bad("damaged element");
    return true;
}

// The schema check: the file's schema is exactly the kernel's, its tables as the saver makes them (same
// columns, types, constraints, no defaults or generated columns) with their automatic indexes, and nothing
// else. A view, a trigger or any other object is refused before a single row is read.
bool Loader::checkSchema(sqlite3* s) {
    std::map<std::string, std::string> tables = expectedTables();
    std::map<std::string, bool> seen;
    sqlite3_stmt* st = nullptr;
    budget();
    if (sqlite3_prepare_v2(s, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &st, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(st);
        return bad("unreadable schema");
    }
    int rc;
    bool good = true;
    while (good && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string type = colString(st, 0), name = colString(st, 1), table = colString(st, 2);
        const bool noSql = sqlite3_column_type(st, 3) == SQLITE_NULL;
        const std::string sql = colString(st, 3);
        auto t = tables.find(table);
        if (type == "table") {
            good = t != tables.end() && name == table && !noSql && sql == t->second && !seen[name];
            seen[name] = true;
        } else if (type == "index") {
            good = t != tables.end() && noSql && name.rfind("sqlite_autoindex_" + table + "_", 0) == 0;
        } else {
            good = false;
        }
    }
    sqlite3_finalize(st);
    if (!good) return bad("unexpected schema object");
    if (rc != SQLITE_DONE) return bad("unreadable schema");
    if (seen.size() != tables.size()) return bad("missing table");
    return true;
}

bool Loader::load(sqlite3* s) {
    sqlite3_progress_handler(s, kStepsPerCall, workStep, &workLeft);
    auto pragma = [&](const char* q, int64_t& v) {
        budget();
        sqlite3_stmt* st = nullptr;
        bool good = sqlite3_prepare_v2(s, q, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
        if (good) v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return good;
    };
    int64_t appId = 0, version = 0;
    if (!pragma("PRAGMA application_id", appId) || appId != kApplicationId)
        return bad("not a kernel database", KFailNotProject);
    if (!pragma("PRAGMA user_version", version) || version != kSchemaVersion)
        return bad("unknown schema version", KFailVersion);
    if (!checkSchema(s)) return false;

    d = newDatabase();
    sqlite3_stmt* st = nullptr;
    auto query = [&](const char* q) {
        sqlite3_finalize(st);
        st = nullptr;
        budget();
        return sqlite3_prepare_v2(s, q, -1, &st, nullptr) == SQLITE_OK;
    };
    struct Finalize {
        sqlite3_stmt*& st;
        ~Finalize() { sqlite3_finalize(st); }
    } fin{st};
    int rc;

    // meta
    if (!query("SELECT key, value FROM meta")) return bad("no meta table");
    std::optional<std::string> format;
    int64_t current = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL) return bad("meta key missing");
        const std::string key = colString(st, 0);
        Cols c{st};
        if (key == "format")
            format = colString(st, 1);
        else if (key == "release")
            release = c.i32(1);
        else if (key == "project")
            d->name = c.text(1);
        else if (key == "current_circuit")
            current = c.i64(1);
        if (!c.ok) return bad("meta value of " + key);
    }
    if (rc != SQLITE_DONE) return bad("meta unreadable");
    if (format != "oxlkrn-database") return bad("not a kernel database", KFailNotProject);
    if (d->name.size() > static_cast<size_t>(kMaxName)) return bad("project name");

    // system tables
    if (!query("SELECT number, data FROM system_tables")) return bad("no system tables");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Cols c{st};
        const int32_t n = c.i32(0);
        auto data = c.bytes(1);
        if (!c.ok) return bad("system table row");
        const int32_t size = n == kTextSizeTable ? kTextSizeBytes : (sysTableSaved(n) ? sysTableSize(n) : -1);
        if (size < 0 || static_cast<int32_t>(data.size()) != size) return bad("system table size");
        tables[n] = std::move(data);
    }
    if (rc != SQLITE_DONE) return bad("system tables unreadable");

    // objects, in row key order. The saver writes every owner before what it owns, so a row is built as it
    // is read; a row whose owner is not built yet waits, with its bytes, and the waiting rows are built
    // after the others, map kind by map kind (owners first).
    std::vector<ObjRow> waiting;
    std::vector<uint8_t> bytes;
    auto keep = [&bytes](const Blob& b) {
        const Span sp{bytes.size(), b.n};
        bytes.insert(bytes.end(), b.p, b.p + b.n);
        return sp;
    };
    // The saver numbers the rows 1 ... n: the highest key sizes the index of the built rows at once (never
    // beyond what the file could hold).
    {
        int64_t top = 0;
        if (!pragma("SELECT max(oid) FROM objects", top)) return bad("no objects table");
        denseOid.assign(static_cast<size_t>(std::clamp<int64_t>(top, 0, fileSize / 16)) + 64, nullptr);
    }
    if (!query("SELECT oid, owner, map, id, name, status, rec FROM objects ORDER BY oid"))
        return bad("no objects table");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ObjRow r;
        Cols c{st};
        r.oid = c.i64(0);
        r.owner = c.i64(1);
        r.mk = c.i32(2);
        r.id = c.i32(3);
        sqlite3_value* nameValue = c.at(4);
        r.named = sqlite3_value_type(nameValue) != SQLITE_NULL;
        const Blob name = r.named ? valueBlob(nameValue) : Blob{};
        r.status = c.i32(5);
        const Blob rec = c.blob(6);
        r.name.size = name.n;
        r.rec.size = rec.n;
        if (!c.ok || r.oid <= 0 || mapRank(r.mk) < 0) return bad("object row");
        if (ownerOf(r.owner)) {
            if (!buildObject(r, name.p, rec.p)) return false;
        } else {
            r.name = keep(name);
            r.rec = keep(rec);
            waiting.push_back(r);
        }
    }
    if (rc != SQLITE_DONE) return bad("objects unreadable");
    if (!waiting.empty()) {
        // by map kind, keeping the key order within each kind
        constexpr int kRanks = 17;
        std::vector<uint32_t> order(waiting.size());
        size_t start[kRanks + 1] = {};
        for (const ObjRow& r : waiting) ++start[mapRank(r.mk) + 1];
        for (int k = 0; k < kRanks; ++k) start[k + 1] += start[k];
        for (uint32_t i = 0; i < waiting.size(); ++i) order[start[mapRank(waiting[i].mk)]++] = i;
        for (uint32_t i : order) {
            const ObjRow& r = waiting[i];
            if (!buildObject(r, bytes.data() + r.name.at, bytes.data() + r.rec.at)) return false;
        }
    }
    std::vector<ObjRow>().swap(waiting);
    std::vector<uint8_t>().swap(bytes);

    if (!query("SELECT owner, array, pos, status, rec, text, font, data FROM elements ORDER BY owner, array, "
               "pos"))
        return bad("no elements");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ElRow e;
        Cols c{st};
        e.owner = c.i64(0);
        e.ak = c.i32(1);
        e.pos = c.i32(2);
        e.status = c.i32(3);
        e.rec = c.blob(4);
        e.text = colBlob(st, 5);
        e.font = colBlob(st, 6);
        e.data = colBlob(st, 7);
        if (!c.ok) return bad("element row");
        if (!buildElement(e)) return false;
    }
    if (rc != SQLITE_DONE) return bad("elements unreadable");

    if (!query("SELECT owner, id, name, status, data FROM files ORDER BY owner, id"))
        return bad("no files table");
    // Rows come by owner: the owner's file map is looked up once for its files.
    int64_t mapOwner = -1;
    Map* m = nullptr;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Cols c{st};
        const int64_t ownerOid = c.i64(0);
        const int32_t id = c.i32(1);
        const Blob name = c.blob(2);
        const int32_t status = c.i32(3);
        const Blob data = c.blob(4);
        if (!c.ok) return bad("file row");
        if (ownerOid != mapOwner || !m) {
            m = fileMapOf(ownerOf(ownerOid), true);
            mapOwner = ownerOid;
        }
        if (!m) return bad("file without owner");
        const std::string_view fileName = name.view();
        if (fileName.empty() || fileName.size() > static_cast<size_t>(kMaxName) || nameUsed(*m, fileName))
            return bad("file name");
        if (data.n > static_cast<size_t>(kMaxFile) || id == 0) return bad("file");
        auto file = std::make_unique<File>();
        file->name = fileName;
        file->status = status;
        if (data.n) file->data.assign(data.p, data.p + data.n);
        if (mapInsert(*m, std::move(file), id) != id) return bad("file id");
    }
    if (rc != SQLITE_DONE) return bad("files unreadable");

    // current circuit and pages
    if (current == 0 || !mapFind(*d->circuits, static_cast<int32_t>(current))) {
        current = 0;
        for (auto&& [id, c] : d->circuits->objs) {
            if (id > 0) {
                current = id;
                break;
            }
        }
        if (!current && !d->circuits->objs.empty()) current = d->circuits->objs.begin()->first;
    }
    d->curCircuit = static_cast<int32_t>(current);
    for (auto&& [id, c] : d->circuits->objs) selectCircuitPage(static_cast<Circuit&>(*c));
    return true;
}

// A refused load says what kind of refusal it is first, the detail after.
int32_t failLoad(int32_t reason, const std::string& why) {
    if (reason == KFailDamaged) return fail(reason, ("the file is damaged: " + why).c_str());
    return fail(reason, why.c_str());
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t DB_SaveDataBase(const char* path) {
    Database* d = db();
    if (!d || !path || !*path) return fail("no database or path");
    const std::string target = osPath(path);
    // Refused before anything is written: a link would make the save replace whatever it names (a private
    // file, a device), and a FIFO or device is no place for a project.
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return fail(KFailMissing, notRegularFile(old.st_mode));
        // A file the user may not write is not replaced behind his back (not even by root, who could).
        if ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            return fail(KFailReadOnly, "the file is read-only");
    }
    // The safe writer writes a temporary file beside the target and renames it over the target: a killed save
    // leaves the old file or the new one. The database is built in SQLite's page cache and its commit hands
    // the pages straight to the writer (see SaveFile).
    oxl::compat::SafeFileWriter writer(QFile::decodeName(target.c_str()));
    SaveFile::Sink sink{&writer};
    bool good = writer.open();
    std::string why = "out of memory";
    if (good) {
        sqlite3* s = openSaveDatabase(sink);
        good = s != nullptr;
        if (good) {
            good = exec(s, "BEGIN") &&
                   exec(s, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str()) &&
                   exec(s, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()) &&
                   exec(s, kSchema);
            if (good) {
                Saver saver(s);
                good = saver.prepare();
                if (good) {
                    saver.save(*d);
                    good = saver.ok;
                }
            }
            good = good && exec(s, "COMMIT");
            if (!good) why = sqlite3_errmsg(s);
        }
        sqlite3_close(s);
        // Every page written once, the file is whole.
        good = good && sink.size > 0 && !sink.failed;
        if (!good && !sink.failed) {
            writer.cancel();
            return fail(why.c_str());
        }
    }
    if (!good || !writer.commit()) {
        const QString error = writer.error();
        // Planted between the look above and the write: the writer refused it all the same.
        struct stat now {};
        if (::lstat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
            return fail(KFailMissing, notRegularFile(now.st_mode));
        if (error == oxl::compat::file_errors::kPermissionDenied)
            return fail(KFailReadOnly, "permission denied");
        return fail(error == oxl::compat::file_errors::kDiskFull ? "the disk is full"
                                                                 : error.toLower().toStdString().c_str());
    }
    return 1;
}

int32_t DB_LoadDataBase(const char* path) {
    if (!path || !*path) return fail(KFailMissing, "no path");
    const std::string file = osPath(path);
    ProjectSource source;
    std::string why;
    int32_t reason = KFailOther;
    if (!openProjectFile(file, source, why, reason)) return failLoad(reason, why);
    sqlite3* s = openProject(source);
    if (!s) return failLoad(KFailDamaged, "cannot open");
    Loader loader;
    loader.fileSize = source.size;
    const bool good = loader.load(s);
    sqlite3_close(s);
    // Rows read from a file another program wrote meanwhile may mix two versions of it.
    if (source.changed()) return failLoad(KFailDamaged, "the file changed while it was read");
    if (!good) return failLoad(loader.reason, loader.why.empty() ? "unreadable" : loader.why);

    discardDatabase();
    Kernel& k = K();
    for (auto& [n, data] : loader.tables) {
        uint8_t* dest = n == kTextSizeTable ? k.textSizes.get() : k.sysTables[n].get();
        std::memcpy(dest, data.data(), data.size());
    }
    k.db = std::move(loader.d);
    ++k.shape;
    ++k.circuitShape;
    if (loader.release == 32) {
        E_SetString("OLDDB", "1");
        return 32;
    }
    return loader.release == 2000 ? 2000 : 1;
}
