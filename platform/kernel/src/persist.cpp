// The project file: one SQLite database, read whole and written atomically.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

constexpr int32_t kApplicationId = 0x4F584C4B;
constexpr int32_t kSchemaVersion = 1;

// ---- record blobs: little-endian int32 fields, texts as int32 length + bytes ----

struct Writer {
    std::vector<uint8_t> b;
    Writer& i(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>((u >> s) & 0xFF));
        return *this;
    }
    Writer& t(const std::string& s) {
        i(static_cast<int32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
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
        uint32_t u = 0;
        for (int s = 0; s < 4; ++s) u |= uint32_t{p[at + s]} << (8 * s);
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
    const KItemRecord& r = it.r;
    Writer w;
    w.i(r.kind).i(r.link).i(r.x).i(r.y).i(r.style1).i(r.style2).i(r.width).i(r.gap).i(r.angle);
    w.i(r.k1).i(r.k2).i(r.k3).i(r.k4);
    return w;
}

// ---- saving ----

class Saver {
public:
    explicit Saver(sqlite3* s) : sql(s) {}
    ~Saver() {
        for (sqlite3_stmt* st : {obj, el, file, tab, meta}) sqlite3_finalize(st);
    }

    bool prepare() {
        return sqlite3_prepare_v2(sql, "INSERT INTO objects VALUES (?,?,?,?,?,?,?)", -1, &obj, nullptr) ==
                   SQLITE_OK &&
               sqlite3_prepare_v2(sql, "INSERT INTO elements VALUES (?,?,?,?,?,?,?,?)", -1, &el, nullptr) ==
                   SQLITE_OK &&
               sqlite3_prepare_v2(sql, "INSERT INTO files VALUES (?,?,?,?,?)", -1, &file, nullptr) ==
                   SQLITE_OK &&
               sqlite3_prepare_v2(sql, "INSERT INTO system_tables VALUES (?,?)", -1, &tab, nullptr) ==
                   SQLITE_OK &&
               sqlite3_prepare_v2(sql, "INSERT INTO meta VALUES (?,?)", -1, &meta, nullptr) == SQLITE_OK;
    }

    bool ok = true;

    bool step(sqlite3_stmt* st) {
        const bool good = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (!good) ok = false;
        return good;
    }

    int64_t object(int64_t owner, int32_t mk, const Obj& o, int32_t id, bool named, const Writer& rec) {
        const int64_t oid = nextOid++;
        sqlite3_bind_int64(obj, 1, oid);
        sqlite3_bind_int64(obj, 2, owner);
        sqlite3_bind_int(obj, 3, mk);
        sqlite3_bind_int(obj, 4, id);
        if (named)
            bindBlob(obj, 5, o.name.data(), o.name.size());
        else
            sqlite3_bind_null(obj, 5);
        sqlite3_bind_int(obj, 6, o.status);
        bindBlob(obj, 7, rec.b.data(), rec.b.size());
        step(obj);
        if (o.files) files(oid, *o.files);
        return oid;
    }

    void element(int64_t owner, int32_t ak, int32_t pos, int32_t status, const Writer& rec,
                 const std::string* text = nullptr, const std::string* font = nullptr,
                 const std::vector<uint8_t>* data = nullptr) {
        sqlite3_bind_int64(el, 1, owner);
        sqlite3_bind_int(el, 2, ak);
        sqlite3_bind_int(el, 3, pos);
        sqlite3_bind_int(el, 4, status);
        bindBlob(el, 5, rec.b.data(), rec.b.size());
        if (text) bindBlob(el, 6, text->data(), text->size());
        if (font) bindBlob(el, 7, font->data(), font->size());
        if (data) bindBlob(el, 8, data->data(), data->size());
        step(el);
    }

    void items(int64_t owner, int32_t ak, const Array& a) {
        int32_t pos = 0;
        for (auto& e : a.elems) {
            auto& it = static_cast<const Item&>(*e);
            element(owner, ak, ++pos, it.status, itemRec(it), &it.text, &it.font,
                    it.r.kind == 7 ? &it.data : nullptr);
        }
    }

    void pins(int64_t owner, int32_t ak, const Array& a) {
        int32_t pos = 0;
        for (auto& e : a.elems) {
            auto& p = static_cast<const Pin&>(*e);
            element(owner, ak, ++pos, p.status, Writer().i(p.number), &p.name);
        }
    }

    void ints(int64_t owner, int32_t ak, const std::vector<int32_t>& v) {
        int32_t pos = 0;
        for (int32_t x : v) element(owner, ak, ++pos, 0, Writer().i(x));
    }

    void files(int64_t owner, const Map& m) {
        for (auto& [id, o] : m.objs) {
            auto& f = static_cast<const File&>(*o);
            sqlite3_bind_int64(file, 1, owner);
            sqlite3_bind_int(file, 2, id);
            bindBlob(file, 3, f.name.data(), f.name.size());
            sqlite3_bind_int(file, 4, f.status);
            bindBlob(file, 5, f.data.data(), f.data.size());
            step(file);
        }
    }

    void padStacks(int64_t owner, const Map& m) {
        for (auto& [id, o] : m.objs) {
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
    sqlite3* sql;
    sqlite3_stmt *obj = nullptr, *el = nullptr, *file = nullptr, *tab = nullptr, *meta = nullptr;
    int64_t nextOid = 1;
};

void Saver::save(const Database& d) {
    metaRow("format", std::string("oxlkrn-database"), false);
    metaRow("release", 2000);
    metaRow("project", d.name, true);
    metaRow("current_circuit", d.curCircuit);
    metaRow("saved_by", std::string("oxlkrn"), false);
    Kernel& k = K();
    for (int32_t n = 0; n < kSysTableCount; ++n) {
        if (sysTableSaved(n)) table(n, k.sysTables[n].get(), sysTableSize(n));
    }
    table(kTextSizeTable, k.textSizes.get(), kTextSizeBytes);

    if (d.files) files(0, *d.files);
    for (auto& l : d.layers->elems) object(0, MkLayer, *l, l->id, true, Writer());
    items(0, AkBitmaps, *d.bitmaps);

    for (auto& [id, o] : d.symbols->objs) {
        auto& s = static_cast<const Symbol&>(*o);
        const int64_t oid = object(0, MkSymbol, s, id, true, Writer().i(s.simCode).t(s.prop));
        items(oid, AkSymbolItems, *s.items);
        int32_t pos = 0;
        for (auto& e : s.entries->elems) {
            auto& en = static_cast<const Entry&>(*e);
            Writer w;
            w.i(en.ekind).i(en.x).i(en.y).i(en.attrX).i(en.attrY).i(en.attrAngle).i(en.attrValue);
            w.i(en.rotation).i(en.padStack);
            element(oid, AkSymbolEntries, ++pos, en.status, w, &en.attrText, &en.simName);
        }
        if (s.padStacks) padStacks(oid, *s.padStacks);
    }
    padStacks(0, *d.padStacks);

    for (auto& [id, o] : d.parts->objs) {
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

    for (auto& [cid, co] : d.circuits->objs) {
        auto& c = static_cast<const Circuit&>(*co);
        const int64_t coid = object(0, MkCircuit, c, cid, true, Writer().i(c.curPage));
        for (auto& [id, o] : c.pages->objs) {
            auto& p = static_cast<const Page&>(*o);
            object(coid, MkPage, p, id, true, Writer().i(p.centreX).i(p.centreY).i(p.displayFlag).i(p.scale));
        }
        for (auto& [id, o] : c.schComps->objs) {
            auto& s = static_cast<const SchComp&>(*o);
            Writer w;
            w.i(s.x).i(s.y).i(s.symbolId).i(s.partId).i(s.layoutCompId).i(s.gate).i(s.pageId).i(s.further);
            w.i(s.angle).i(s.value);
            const int64_t oid = object(coid, MkSchComp, s, id, true, w);
            items(oid, AkSchCompTexts, *s.texts);
        }
        for (auto& [id, o] : c.layComps->objs) {
            auto& l = static_cast<const LayComp&>(*o);
            Writer w;
            w.i(l.x).i(l.y).i(l.angle).i(l.packageId).i(l.partId).i(l.value);
            const int64_t oid = object(coid, MkLayComp, l, id, true, w);
            ints(oid, AkGateSlots, l.gates);
            items(oid, AkLayCompTexts, *l.texts);
        }
        for (auto& [id, o] : c.nets->objs) {
            auto& n = static_cast<const Net&>(*o);
            const int64_t noid = object(coid, MkNet, n, id, true, Writer());
            for (auto& [nid, no] : n.nodes->objs) {
                auto& node = static_cast<const Node&>(*no);
                object(noid, MkNode, node, nid, false,
                       Writer().i(node.schComp).i(node.schEntry).i(node.layComp).i(node.layEntry));
            }
        }
        for (auto& [id, o] : c.buses->objs) {
            auto& b = static_cast<const Bus&>(*o);
            const int64_t oid = object(coid, MkBus, b, id, true, Writer());
            ints(oid, AkBusSlots, b.members);
        }
        for (auto& [id, o] : c.branches->objs) {
            auto& b = static_cast<const Branch&>(*o);
            const int64_t oid = object(coid, MkBranch, b, id, false, Writer().i(b.netOrBus).i(b.pageId));
            int32_t pos = 0;
            for (auto& r : b.recs) element(oid, AkBranchRecords, ++pos, r.kind, Writer().i(r.ref));
            items(oid, AkBranchTexts, *b.texts);
        }
        for (auto& [id, o] : c.junctions->objs) {
            auto& j = static_cast<const Junction&>(*o);
            object(coid, MkJunction, j, id, false, Writer().i(j.pageId).i(j.x).i(j.y));
        }
        for (auto& [id, o] : c.traces->objs) {
            auto& t = static_cast<const Trace&>(*o);
            const int64_t oid = object(coid, MkTrace, t, id, false, Writer().i(t.net));
            int32_t pos = 0;
            for (auto& r : t.recs) {
                element(oid, AkTraceRecords, ++pos, r.flags,
                        Writer().i(r.ref).i(r.layer).i(r.width).i(r.gap));
            }
        }
        for (auto& [id, o] : c.bendPoints->objs) {
            auto& b = static_cast<const BendPoint&>(*o);
            object(coid, MkBendPoint, b, id, false, Writer().i(b.x).i(b.y));
        }
        for (auto& [id, o] : c.vias->objs) {
            auto& v = static_cast<const Via&>(*o);
            object(coid, MkVia, v, id, false, Writer().i(v.x).i(v.y).i(v.value).i(v.padStack));
        }
        items(coid, AkLayoutTexts, *c.layoutTexts);
    }
}

bool exec(sqlite3* s, const char* q) {
    return sqlite3_exec(s, q, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool syncPath(const std::string& p, bool dir) {
    const int fd = ::open(p.c_str(), dir ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0) return false;
    const bool good = ::fsync(fd) == 0;
    ::close(fd);
    return good;
}

std::string folderOf(const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// ---- loading ----

struct ObjRow {
    int64_t oid, owner;
    int32_t mk, id, status;
    std::optional<std::string> name;
    std::vector<uint8_t> rec;
};
struct ElRow {
    int64_t owner;
    int32_t ak, pos, status;
    std::vector<uint8_t> rec;
    std::string text, font;
    std::vector<uint8_t> data;
};
struct FileRow {
    int64_t owner;
    int32_t id, status;
    std::string name;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> colBytes(sqlite3_stmt* st, int c) {
    const void* p = sqlite3_column_blob(st, c);
    const int n = sqlite3_column_bytes(st, c);
    if (!p || n <= 0) return {};
    auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}
std::string colString(sqlite3_stmt* st, int c) {
    auto v = colBytes(st, c);
    return std::string(v.begin(), v.end());
}

int mapRank(int32_t mk) {
    static constexpr int32_t order[] = {MkCircuit,  MkSymbol,  MkPart,      MkLayer, MkPadStack, MkGroup,
                                        MkPage,     MkSchComp, MkLayComp,   MkNet,   MkBus,      MkBranch,
                                        MkJunction, MkTrace,   MkBendPoint, MkVia,   MkNode};
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i) {
        if (order[i] == mk) return i;
    }
    return -1;
}

class Loader {
public:
    std::string why;
    std::unique_ptr<Database> d;
    std::map<int64_t, Obj*> byOid;
    int32_t release = 0;
    std::map<int32_t, std::vector<uint8_t>> tables;

    bool bad(std::string w) {
        why = std::move(w);
        return false;
    }

    bool load(sqlite3* s);

private:
    bool buildObject(const ObjRow& r);
    bool buildElements(std::vector<ElRow>& rows);
    bool buildFiles(std::vector<FileRow>& rows);
};

template <class T>
T* as(Obj* o, Kind k) {
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}

bool Loader::buildObject(const ObjRow& r) {
    Reader rd{r.rec.data(), r.rec.size()};
    Obj* owner = r.owner == 0 ? d.get() : (byOid.count(r.owner) ? byOid[r.owner] : nullptr);
    if (!owner) return bad("object without owner");
    if (r.id == 0) return bad("object id 0");
    if (byOid.count(r.oid)) return bad("duplicate oid");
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
            if (byOid.count(-r.id)) return bad("duplicate layer");
            l->name = r.name.value_or("");
            l->status = r.status;
            byOid[-r.id] = l;  // marks the layer as read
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
            g->name = r.name.value_or("");
            g->status = r.status;
            g->id = r.id;
            g->array = p->groups.get();
            if (!rd.done()) return bad("group record");
            byOid[r.oid] = g.get();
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
    o->name = r.name.value_or("");
    if (o->name.size() > static_cast<size_t>(kMaxName)) return bad("name too long");
    o->status = r.status;
    if ((r.mk == MkCircuit || r.mk == MkPage) && into->names.count(o->name)) return bad("duplicate name");
    if (r.mk == MkCircuit && o->name.empty()) return bad("circuit without name");
    Obj* raw = o.get();
    if (mapInsert(*into, std::move(o), r.id) != r.id) return bad("id taken or out of range");
    byOid[r.oid] = raw;
    return true;
}

bool Loader::buildElements(std::vector<ElRow>& rows) {
    std::sort(rows.begin(), rows.end(), [](const ElRow& a, const ElRow& b) {
        return std::tie(a.owner, a.ak, a.pos) < std::tie(b.owner, b.ak, b.pos);
    });
    int64_t lastOwner = -1;
    int32_t lastArray = -1, expect = 1;
    for (ElRow& e : rows) {
        if (e.owner != lastOwner || e.ak != lastArray) expect = 1;
        lastOwner = e.owner, lastArray = e.ak;
        if (e.pos != expect++) return bad("element positions");
        Obj* owner = e.owner == 0 ? d.get() : (byOid.count(e.owner) ? byOid[e.owner] : nullptr);
        if (!owner) return bad("element without owner");
        Reader rd{e.rec.data(), e.rec.size()};
        Array* items = nullptr;
        switch (e.ak) {
            case AkSymbolItems:
                if (auto* s = as<Symbol>(owner, Kind::Symbol)) items = s->items.get();
                break;
            case AkPadStackItems:
                if (auto* p = as<PadStack>(owner, Kind::PadStack)) items = p->items.get();
                break;
            case AkSchCompTexts:
                if (auto* s = as<SchComp>(owner, Kind::SchComp)) items = s->texts.get();
                break;
            case AkLayCompTexts:
                if (auto* l = as<LayComp>(owner, Kind::LayComp)) items = l->texts.get();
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
                en->attrText = e.text, en->simName = e.font, en->status = e.status;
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
                p->name = e.text;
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
            KItemRecord& r = it->r;
            r.kind = rd.i(), r.link = rd.i(), r.x = rd.i(), r.y = rd.i();
            r.style1 = static_cast<uint8_t>(rd.i()), r.style2 = static_cast<uint8_t>(rd.i());
            r.width = rd.i(), r.gap = rd.i(), r.angle = rd.i();
            r.k1 = rd.i(), r.k2 = rd.i(), r.k3 = rd.i(), r.k4 = rd.i();
            if (r.kind < 1 || r.kind > 8) return bad("item kind");
            it->status = e.status;
            it->text = e.text, it->font = e.font, it->data = std::move(e.data);
            it->array = items;
            items->elems.push_back(std::move(it));
        }
        if (!rd.done()) return bad("damaged element");
    }
    return true;
}

bool Loader::buildFiles(std::vector<FileRow>& rows) {
    std::sort(rows.begin(), rows.end(), [](const FileRow& a, const FileRow& b) {
        return std::tie(a.owner, a.id) < std::tie(b.owner, b.id);
    });
    for (FileRow& f : rows) {
        Obj* owner = f.owner == 0 ? d.get() : (byOid.count(f.owner) ? byOid[f.owner] : nullptr);
        Map* m = fileMapOf(owner, true);
        if (!m) return bad("file without owner");
        if (f.name.empty() || f.name.size() > static_cast<size_t>(kMaxName) || m->names.count(f.name)) {
            return bad("file name");
        }
        if (f.data.size() > static_cast<size_t>(kMaxFile) || f.id == 0) return bad("file");
        auto file = std::make_unique<File>();
        file->name = f.name;
        file->status = f.status;
        file->data = std::move(f.data);
        if (mapInsert(*m, std::move(file), f.id) != f.id) return bad("file id");
    }
    return true;
}

bool Loader::load(sqlite3* s) {
    auto pragma = [&](const char* q, int64_t& v) {
        sqlite3_stmt* st = nullptr;
        bool good = sqlite3_prepare_v2(s, q, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
        if (good) v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return good;
    };
    int64_t appId = 0, version = 0;
    if (!pragma("PRAGMA application_id", appId) || appId != kApplicationId)
        return bad("not a kernel database");
    if (!pragma("PRAGMA user_version", version) || version != kSchemaVersion)
        return bad("unknown schema version");

    d = newDatabase();
    sqlite3_stmt* st = nullptr;
    auto query = [&](const char* q) {
        sqlite3_finalize(st);
        st = nullptr;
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
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (key == "format")
            format = colString(st, 1);
        else if (key == "release")
            release = sqlite3_column_int(st, 1);
        else if (key == "project")
            d->name = colString(st, 1);
        else if (key == "current_circuit")
            current = sqlite3_column_int64(st, 1);
    }
    if (rc != SQLITE_DONE) return bad("meta unreadable");
    if (format != "oxlkrn-database") return bad("not a kernel database");
    if (d->name.size() > static_cast<size_t>(kMaxName)) return bad("project name");

    // system tables
    if (!query("SELECT number, data FROM system_tables")) return bad("no system tables");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int32_t n = sqlite3_column_int(st, 0);
        auto data = colBytes(st, 1);
        const int32_t size = n == kTextSizeTable ? kTextSizeBytes : (sysTableSaved(n) ? sysTableSize(n) : -1);
        if (size < 0 || static_cast<int32_t>(data.size()) != size) return bad("system table size");
        tables[n] = std::move(data);
    }
    if (rc != SQLITE_DONE) return bad("system tables unreadable");

    // objects
    std::vector<ObjRow> objs;
    if (!query("SELECT oid, owner, map, id, name, status, rec FROM objects")) return bad("no objects table");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ObjRow r;
        r.oid = sqlite3_column_int64(st, 0);
        r.owner = sqlite3_column_int64(st, 1);
        r.mk = sqlite3_column_int(st, 2);
        r.id = sqlite3_column_int(st, 3);
        if (sqlite3_column_type(st, 4) != SQLITE_NULL) r.name = colString(st, 4);
        r.status = sqlite3_column_int(st, 5);
        r.rec = colBytes(st, 6);
        if (r.oid <= 0 || mapRank(r.mk) < 0) return bad("object row");
        objs.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) return bad("objects unreadable");
    std::stable_sort(objs.begin(), objs.end(), [](const ObjRow& a, const ObjRow& b) {
        return std::make_pair(mapRank(a.mk), a.oid) < std::make_pair(mapRank(b.mk), b.oid);
    });
    for (const ObjRow& r : objs) {
        if (!buildObject(r)) return false;
    }

    std::vector<ElRow> els;
    if (!query("SELECT owner, array, pos, status, rec, text, font, data FROM elements"))
        return bad("no elements");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ElRow e;
        e.owner = sqlite3_column_int64(st, 0);
        e.ak = sqlite3_column_int(st, 1);
        e.pos = sqlite3_column_int(st, 2);
        e.status = sqlite3_column_int(st, 3);
        e.rec = colBytes(st, 4);
        e.text = colString(st, 5);
        e.font = colString(st, 6);
        e.data = colBytes(st, 7);
        els.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) return bad("elements unreadable");
    if (!buildElements(els)) return false;

    std::vector<FileRow> files;
    if (!query("SELECT owner, id, name, status, data FROM files")) return bad("no files table");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        FileRow f;
        f.owner = sqlite3_column_int64(st, 0);
        f.id = sqlite3_column_int(st, 1);
        f.name = colString(st, 2);
        f.status = sqlite3_column_int(st, 3);
        f.data = colBytes(st, 4);
        files.push_back(std::move(f));
    }
    if (rc != SQLITE_DONE) return bad("files unreadable");
    if (!buildFiles(files)) return false;

    // current circuit and pages
    if (current == 0 || !mapFind(*d->circuits, static_cast<int32_t>(current))) {
        current = 0;
        for (auto& [id, c] : d->circuits->objs) {
            if (id > 0) {
                current = id;
                break;
            }
        }
        if (!current && !d->circuits->objs.empty()) current = d->circuits->objs.begin()->first;
    }
    d->curCircuit = static_cast<int32_t>(current);
    for (auto& [id, c] : d->circuits->objs) selectCircuitPage(static_cast<Circuit&>(*c));
    return true;
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t DB_SaveDataBase(const char* path) {
    Database* d = db();
    if (!d || !path || !*path) return fail("no database or path");
    const std::string target = osPath(path);
    const std::string temp = target + ".tmp~";
    std::remove(temp.c_str());
    sqlite3* s = nullptr;
    bool good =
        sqlite3_open_v2(temp.c_str(), &s, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    std::string why = "cannot create the temporary file";
    if (good) {
        good = exec(s, "PRAGMA journal_mode=OFF") && exec(s, "PRAGMA synchronous=OFF") &&
               exec(s, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str()) &&
               exec(s, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()) &&
               exec(s, "BEGIN") && exec(s, kSchema);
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
    if (sqlite3_close(s) != SQLITE_OK) good = false;
    if (good && !syncPath(temp, false)) good = false, why = "cannot flush";
    if (good && std::rename(temp.c_str(), target.c_str()) != 0) good = false, why = "cannot rename";
    if (!good) {
        std::remove(temp.c_str());
        return fail(why.c_str());
    }
    syncPath(folderOf(target), true);
    return 1;
}

int32_t DB_LoadDataBase(const char* path) {
    if (!path || !*path) return fail("no path");
    const std::string file = osPath(path);
    if (::access(file.c_str(), R_OK) != 0) return fail("file missing or unreadable");
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(file.c_str(), &s, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(s);
        return fail("cannot open");
    }
    Loader loader;
    const bool good = loader.load(s);
    sqlite3_close(s);
    if (!good) return fail(loader.why.empty() ? "damaged file" : loader.why.c_str());

    discardDatabase();
    Kernel& k = K();
    for (auto& [n, data] : loader.tables) {
        uint8_t* dest = n == kTextSizeTable ? k.textSizes.get() : k.sysTables[n].get();
        std::memcpy(dest, data.data(), data.size());
    }
    k.db = std::move(loader.d);
    if (loader.release == 32) {
        E_SetString("OLDDB", "1");
        return 32;
    }
    return loader.release == 2000 ? 2000 : 1;
}
