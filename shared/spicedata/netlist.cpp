#include "shared/spicedata/netlist.h"
#include "shared/spicedata/statements.h"

#include <QFile>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/textfile.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "shared/spicedata/data_state.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/spice_tag.h"
#include "shared/spicedata/subindex.h"

namespace oxl::spicedata {

namespace {

// A terminal known only by its number: named so, no entry.
NodeDefinition NumberedNode(int32_t k) {
    NodeDefinition d;
    d.Name = QString::number(k);
    return d;
}

const QString kCrLf = QStringLiteral("\r\n");

std::string ansi(const QString& s) {
    return compat::toAnsi(s).toStdString();
}
QString fromKernel(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}

QString itemText(int32_t item, int32_t* link = nullptr, int32_t* mask = nullptr) {
    KItemRecord rec;
    if (I_ReadItem(item, rec) != 6 || !rec.text) return QString();
    if (link) *link = rec.link;
    if (mask) *mask = rec.attribute;
    return fromKernel(rec.text);
}
QStringList tagFields(const QString& tag) {
    QStringList f = spice::SpiceTagFields(tag);
    for (QString& s : f) s = s.trimmed();
    return f;
}
QString noBlanks(QString s) {
    return s.remove(u' ');
}

// Restores the node view and the current circuit when a writer is done, whatever path it leaves by.
class KeepView {
public:
    KeepView() : view_(N_SetNodeView(0)) {}
    ~KeepView() { N_SetNodeView(view_); }

private:
    int32_t view_;
};

// A text as the netlist file's bytes. For a piece of a normalised line (`micro`) the Greek mu goes to the
// micro sign first, so that the byte normalisation turns both into "U" as the text's does.
void appendAnsi(std::string& out, const QString& text, bool micro = true) {
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        const qsizetype at = static_cast<qsizetype>(out.size());
        out.resize(out.size() + static_cast<size_t>(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i)
            out[static_cast<size_t>(at + i)] = static_cast<char>(text[i].unicode());
        return;
    }
    QString t = text;
    if (micro) t.replace(QChar(0x3BC), QChar(0xB5));
    const QByteArray b = compat::toAnsi(t);
    out.append(b.constData(), static_cast<size_t>(b.size()));
}
std::string ansiText(const QString& text) {
    std::string s;
    appendAnsi(s, text);
    return s;
}
// NormalizeSpiceValue on the bytes of a line, from [from, end) to `to` (which may be `from`): one blank
// between words, the micro sign as "U", control characters other than the line ends dropped. Each byte goes
// through a table and is written whether kept or not, so that the walk takes no branch per byte. Returns the
// end of the bytes written.
char* normalizeBytes(char* to, const char* from, const char* end) {
    enum : uint8_t { kKeep, kBlank, kDrop };  // the line ends are kept like any text
    struct Tables {
        uint8_t kind[256]{};
        char to[256]{};
        constexpr Tables() {
            for (int c = 0; c < 256; ++c) {
                kind[c] = c == ' ' ? kBlank : (c < 32 && c != '\r' && c != '\n') || c == 127 ? kDrop : kKeep;
                to[c] = static_cast<char>(c == 0xB5 ? 'U' : c);
            }
        }
    };
    static constexpr Tables t;
    bool blank = false;
    for (const char* at = from; at != end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        const uint8_t k = t.kind[c];
        const bool isBlank = k == kBlank;
        const bool drop = k == kDrop || (isBlank && blank);
        *to = t.to[c];
        to += drop ? 0 : 1;
        // A kept byte sets the state: a blank, or anything else (a line end too) clears it.
        blank = drop ? blank : isBlank;
    }
    return to;
}

}  // namespace

Profiles& ProfileTables() {
    return DataState().Tables;
}
SpiceFolders& Folders() {
    return DataState().Folders;
}
int32_t& GroundNet() {
    return DataState().GroundNet;
}

QString CleanNetlistText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 127) out += c;
    return out;
}

QString SubcircuitNameUpper(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    return out;
}

QString PlainNumber(double value) {
    return compat::Str(value);
}

bool IsDigitalNet(int32_t net) {
    const int32_t o = N_Net(net);
    return o != 0 && (O_GetStatus(o) & 96) == 64;
}

int32_t FindGroundNet() {
    GroundNet() = 0;
    const int32_t map = DB_BranchMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) {
        if (O_GetStatus(B_Branch(b)) & 2) continue;
        const int32_t texts = B_BranchTextArray(b);
        const int32_t i = texts ? IA_SearchMaskLink(texts, 1, 16, 0) : 0;
        if (i == 0) continue;
        KItemRecord item;
        if (I_ReadItem(OA_Object(texts, i), item) != 6) continue;
        KBranchRecord rec;
        if (B_ReadBranch(b, rec) && rec.netOrBus != 0) {
            GroundNet() = rec.netOrBus;
            return GroundNet();
        }
    }
    GroundNet() = OM_FindName(DB_NetMap(), "SPL0");
    return GroundNet();
}

bool ReadSpiceTag(int32_t component, QString& tag, bool& fromComponent, int32_t& items) {
    fromComponent = false;
    items = 0;
    KComponentRecord rec;
    if (C_ReadComponent(component, rec) == 0) return false;
    const QString t = spice::ComponentSubcircuitTag(component);
    if (!t.isEmpty()) {
        tag = t;
        fromComponent = true;
        items = C_CompTextArray(component);
        return true;
    }
    const int32_t symItems = S_SymbolItemArray(rec.symbolId);
    const QString s = spice::ItemListSpiceTag(symItems);
    if (s.isEmpty()) return false;
    tag = s;
    items = symItems;
    return true;
}

int32_t FindElementKind(const QString& kind, const QString& typeName, const QString& family) {
    const auto& kinds = ProfileTables().ElementKinds;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Kind.trimmed() == kind && kinds[i].Code.trimmed() == typeName &&
            kinds[i].Source.trimmed() == family)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

int32_t FindModelKind(const SpiceDefinition& def, ModelRecord& model) {
    const int32_t r = spicemodels::FindModelKindRow(ProfileTables(), def.TypeName, def.Source, false);
    if (r == 0) return 1;
    model = spicemodels::ModelRecordOf(ProfileTables(), r);
    return 0;
}

QString FindSbcFile(const QString& name, const QString& family, QString* foundFamily) {
    namespace p = compat::paths;
    const QString root = Folders().Subcircuits;
    if (root.isEmpty() || !p::isSafeComponent(name)) return QString();
    const QString file = name + QStringLiteral(".SBC");
    if (!family.isEmpty() && !p::isSafeComponent(family)) return QString();
    // The named family first; then the subcircuit folder itself and each of its family folders in turn.
    auto tryFolder = [&](const QString& folder, const QString& fam) {
        const QString path = folder.isEmpty() ? QString() : p::findNoCase(folder, file);
        if (path.isEmpty() || !p::isInside(root, path)) return QString();
        if (foundFamily) *foundFamily = fam;
        return path;
    };
    if (!family.isEmpty()) {
        const QString folder = p::findNoCase(root, family);
        const QString path = tryFolder(folder, p::fileName(folder).toUpper());
        if (!path.isEmpty()) return path;
    }
    if (const QString path = tryFolder(root, QString()); !path.isEmpty()) return path;
    for (const QString& fam : p::listFolders(root)) {
        const QString folder = p::findNoCase(root, fam);
        const QString path = tryFolder(folder, p::fileName(folder).toUpper());
        if (!path.isEmpty()) return path;
    }
    return QString();
}

bool ReadSubcircuitBlocks(const QString& path, std::vector<SubcircuitBlock>& blocks) {
    blocks.clear();
    compat::TextFile f;
    if (!f.open(path, compat::TextFile::Mode::Input)) return false;
    SubcircuitBlock current;
    bool inside = false;
    QString line;
    while (!f.atEnd() && f.readLine(line)) {
        const QString t = line.trimmed();
        const QStringList words = t.split(u' ', Qt::SkipEmptyParts);
        const QString head = words.isEmpty() ? QString() : words[0].toUpper();
        if (!inside && head == u".SUBCKT" && words.size() >= 2) {
            inside = true;
            current = SubcircuitBlock{SubcircuitNameUpper(words[1]), {}};
        }
        if (inside) current.Lines << CleanNetlistText(line);
        if (inside && head == u".ENDS") {
            blocks.push_back(current);
            inside = false;
        }
    }
    f.close();
    return true;
}

namespace {

// The next line that is not empty (the editor's own saves put an empty line after every line).
bool filledLine(compat::TextFile& f, QString& line) {
    while (!f.atEnd() && f.readLine(line))
        if (!line.trimmed().isEmpty()) return true;
    return false;
}

// The node count of a library subcircuit: the words of its ".SUBCKT" line after the name. Its description
// line gives the description, and its "*Node k,name[,direction[,digital]]" lines, when all n are there in
// order, the node rows.
int32_t sbcNodeCount(const QString& path, QString* description, std::vector<NodeDefinition>* rows) {
    compat::TextFile f;
    if (!f.open(path, compat::TextFile::Mode::Input)) return -1;
    QString line;
    int32_t n = -1;
    if (filledLine(f, line)) {
        const QStringList w = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (!w.isEmpty() && w[0].toUpper() == u".SUBCKT") {
            n = static_cast<int32_t>(w.size()) - 2;
            if (filledLine(f, line) && description) *description = line.mid(1).section(u',', 0, 0).trimmed();
            std::vector<NodeDefinition> read;
            for (int32_t k = 1; k <= n && filledLine(f, line); ++k) {
                const QStringList nf = line.split(u',');
                if (nf.size() < 2 ||
                    nf[0].trimmed().compare(QStringLiteral("*Node %1").arg(k), Qt::CaseInsensitive) != 0)
                    break;
                NodeDefinition d;
                d.Name = nf[1].trimmed();
                if (nf.size() > 2) d.Direction = compat::Nearest(compat::StrToNumber(nf[2]));
                if (nf.size() > 3) d.Digital = compat::Nearest(compat::StrToNumber(nf[3]));
                read.push_back(d);
            }
            if (rows && static_cast<int32_t>(read.size()) == n) *rows = std::move(read);
        }
    }
    f.close();
    return n;
}

// The circuit's subcircuit node count, read with that circuit current; the rows are named after the nodes'
// descriptions, and a digital input or output on a digital net is a digital terminal of that direction.
int32_t hierarchyNodeCount(int32_t hier, QString* description, std::vector<NodeDefinition>* rows) {
    const int32_t keep = DB_CurHier();
    if (DB_SetCurHier(hier) == 0) return -1;
    int32_t status = 1;
    std::vector<SubcircuitNode> nodes;
    ReadSubcircuitNodes(status, nodes);
    SubcircuitDesc desc;
    int32_t s2 = 1;
    ReadSubcircuitDesc(s2, desc);
    if (description && s2 == 0) *description = desc.Description.trimmed();
    if (rows && status == 0) {
        rows->clear();
        for (const SubcircuitNode& n : nodes) {
            NodeDefinition d;
            d.Name = n.Description.trimmed();
            if ((n.NodeType == 1 || n.NodeType == 2) && IsDigitalNet(n.Net)) {
                d.Direction = n.NodeType;
                d.Digital = 1;
            }
            rows->push_back(d);
        }
    }
    DB_SetCurHier(keep);
    return status == 0 ? static_cast<int32_t>(nodes.size()) : -1;
}

int32_t entryCountOf(int32_t component) {
    KComponentRecord rec;
    if (C_ReadComponent(component, rec) == 0) return 0;
    const int32_t entries = S_SymbolEntryArray(rec.symbolId);
    return entries ? OA_GetCount(entries) : 0;
}

}  // namespace

void TakeElementKind(const spicemodels::ElementKindRec& k, SpiceDefinition& def) {
    def.Description = k.Description.trimmed();
    def.TerminalCount = k.NodeCount;
    def.ParamCount = k.ParamCount;
    def.FirstTerminal = k.FirstNode;
    def.FirstParam = k.FirstParam;
    def.InputBridge = k.Extra1.trimmed();
    def.OutputBridge = k.Extra2.trimmed();
}

NodeDefinition ElementNodeDefinition(int32_t defRow) {
    NodeDefinition d;
    if (const auto* n = spicemodels::row(ProfileTables().ElementNodeDefs, defRow)) {
        d.Name = n->Name;
        d.Direction = n->Direction;
        d.Vector = n->Vector;
        d.Digital = n->Signal == 1 ? 1 : 0;
        d.Bridge = n->Text6;
        d.UserDefined = n->UserDefined;
        d.UserNodeType = n->Text8;
    }
    return d;
}

int32_t ReadComponentSpiceDef(int32_t component, SpiceDefinition& def, std::vector<NodeDefinition>& nodes) {
    return ReadComponentSpiceDef(component, def, nodes, nullptr);
}

int32_t ReadComponentSpiceDef(int32_t component, SpiceDefinition& def, std::vector<NodeDefinition>& nodes,
                              SbcHeaderCache* cache) {
    def = SpiceDefinition{};
    nodes.assign(1, NodeDefinition{});
    QString tag;
    bool fromComponent = false;
    int32_t items = 0;
    if (!ReadSpiceTag(component, tag, fromComponent, items)) return 1;
    const QStringList f = tagFields(tag);
    auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    def.Kind = field(0);
    def.TypeName = field(1);
    def.Source = field(2);
    def.Family = field(3);
    int32_t count = 0;
    bool nodesFromTexts = false;
    std::vector<NodeDefinition> rows;
    if (def.Kind.toUpper() == u"X") {
        def.Kind = QStringLiteral("X");
        if (def.Source.toLower() == u"hierarchy") {
            def.Source = QStringLiteral("hierarchy");
            def.Family.clear();
            const int32_t hier = OM_FindName(DB_HierarchyMap(), ansi(def.TypeName).c_str());
            if (hier < 1) return 1;
            def.ParamCount = hier;
            if (cache) {
                auto it = cache->Circuits.find(hier);
                if (it == cache->Circuits.end()) {
                    SbcHeaderCache::Header h;
                    h.Count = hierarchyNodeCount(hier, &h.Description, &h.Rows);
                    it = cache->Circuits.insert(hier, h);
                }
                count = it->Count;
                def.Description = it->Description;
                rows = it->Rows;
            } else {
                count = hierarchyNodeCount(hier, &def.Description, &rows);
            }
        } else {
            def.Source = QStringLiteral("library");
            // Listed all the same when the file is missing: the netlist reports it.
            auto readHeader = [&] {
                SbcHeaderCache::Header h;
                h.Path = FindSbcFile(def.TypeName, def.Family, &h.Family);
                h.Count = h.Path.isEmpty() ? 0 : sbcNodeCount(h.Path, &h.Description, &h.Rows);
                return h;
            };
            SbcHeaderCache::Header h;
            if (cache) {
                const QString key = def.Family + u'\n' + def.TypeName;
                auto it = cache->Library.constFind(key);
                if (it == cache->Library.constEnd()) it = cache->Library.insert(key, readHeader());
                h = *it;
            } else {
                h = readHeader();
            }
            if (!h.Path.isEmpty()) {
                def.Family = h.Family;
                def.Description = h.Description;
            }
            nodesFromTexts = h.Path.isEmpty();
            rows = h.Rows;
            count = h.Count;
            def.TerminalCount = std::max(count, 0);
            def.FirstParam = fromComponent ? 1 : 0;
        }
        if (count < 0) return 1;
        nodes.resize(static_cast<size_t>(count) + 1);
        // The subcircuit's own node rows; its node numbers when it names none.
        const bool named = rows.size() == static_cast<size_t>(count);
        for (int32_t k = 1; k <= count; ++k)
            nodes[static_cast<size_t>(k)] = named ? rows[static_cast<size_t>(k) - 1] : NumberedNode(k);
    } else {
        int32_t row = 0;
        if (cache) {
            const QString key = def.Kind + u'\n' + def.TypeName + u'\n' + def.Source;
            auto it = cache->Kinds.constFind(key);
            if (it == cache->Kinds.constEnd())
                it = cache->Kinds.insert(key, FindElementKind(def.Kind, def.TypeName, def.Source));
            row = *it;
        } else {
            row = FindElementKind(def.Kind, def.TypeName, def.Source);
        }
        if (row == 0) return 1;
        const spicemodels::ElementKindRec& k = ProfileTables().ElementKinds[static_cast<size_t>(row) - 1];
        TakeElementKind(k, def);
        count = k.NodeCount;
        if (cache && cache->KindOnly) return 0;
        nodes.resize(static_cast<size_t>(count) + 1);
        for (int32_t t = 0; t < count; ++t)
            nodes[static_cast<size_t>(t) + 1] = ElementNodeDefinition(k.FirstNode + t);
    }
    // A pass that lists identifiers only needs no node rows.
    if (cache && cache->KindOnly) return 0;
    // Node numbering texts: row k gets the entry the text is linked to.
    const int32_t entries = entryCountOf(component);
    const int32_t itemCount = items ? OA_GetCount(items) : 0;
    if (nodesFromTexts) {
        // Without its file the subcircuit's nodes are the ones the node texts number, so that its instance
        // line still names it and the engine reports what is missing.
        count = 0;
        for (int32_t i = 1; i <= itemCount; ++i) {
            int32_t link = 0, mask = 0;
            const QString t = itemText(OA_Object(items, i), &link, &mask);
            if (t.isNull() || !(mask & 32) || link == 0 || link > entries) continue;
            const int32_t k = spicemodels::ProfileWhole(t);
            if (k >= 1 && k <= entries) count = std::max(count, k);
        }
        nodes.resize(static_cast<size_t>(count) + 1);
        for (int32_t k = 1; k <= count; ++k) nodes[static_cast<size_t>(k)] = NumberedNode(k);
        def.TerminalCount = count;
    }
    for (int32_t i = 1; i <= itemCount; ++i) {
        int32_t link = 0, mask = 0;
        const QString t = itemText(OA_Object(items, i), &link, &mask);
        if (t.isNull() || !(mask & 32) || link == 0) continue;
        const int32_t k = spicemodels::ProfileWhole(t);
        if (k >= 1 && k <= count && link <= entries) nodes[static_cast<size_t>(k)].Entry = link;
    }
    return 0;
}

namespace {

bool nodesAssigned(const std::vector<NodeDefinition>& nodes) {
    for (size_t k = 1; k < nodes.size(); ++k)
        if (nodes[k].Entry == 0) return false;
    return true;
}

// One netlist line being built, with the wrapping rule.
class LineBuilder {
public:
    explicit LineBuilder(QString start) : text(std::move(start)), running(static_cast<int>(text.size())) {}
    // Element wrapping: a break when the total reaches 79.
    void append(const QString& piece, int limit = 79) {
        if (running + piece.size() >= limit) {
            text += kCrLf + u'+';
            running = 1 + static_cast<int>(piece.size());
        } else {
            running += static_cast<int>(piece.size());
        }
        text += piece;
    }
    QString text;
    int running;
};
// Bytes built piece by piece in a buffer reused from one line or component to the next: the pieces are a
// few bytes each, copied without a call per piece.
class ByteBuffer {
public:
    size_t size() const { return size_; }
    const char* data() const { return buf_.data(); }
    void clear() { size_ = 0; }
    [[gnu::always_inline]] void put(char c) {
        room(1);
        buf_[size_++] = c;
    }
    [[gnu::always_inline]] void put(std::string_view v) {
        room(v.size());
        char* to = buf_.data() + size_;
        if (v.size() <= 16) {
            for (char c : v) *to++ = c;
        } else {
            std::memcpy(to, v.data(), v.size());
        }
        size_ += v.size();
    }
    void number(int64_t v) {
        room(24);
        char* to = buf_.data() + size_;
        size_ = static_cast<size_t>(std::to_chars(to, to + 24, v).ptr - buf_.data());
    }

protected:
    [[gnu::always_inline]] void room(size_t n) {
        if (buf_.size() - size_ < n) [[unlikely]]
            grow(n);
    }
    [[gnu::noinline]] void grow(size_t n) { buf_.resize(std::max(2 * buf_.size(), size_ + n + 128)); }
    std::vector<char> buf_;
    size_t size_ = 0;
};
// The same on the line's bytes (one byte per character of the text, so the counts agree).
class ByteLine : public ByteBuffer {
public:
    void begin(std::initializer_list<std::string_view> parts) {
        size_ = 0;
        for (std::string_view p : parts) put(p);
        running = static_cast<int>(size_);
    }
    // The piece written from `at` to the end: a break goes before it when the total reaches the limit.
    void wrapFrom(size_t at, int limit = 79) {
        const int size = static_cast<int>(size_ - at);
        if (running + size >= limit) {
            room(3);
            char* piece = buf_.data() + at;
            std::memmove(piece + 3, piece, size_ - at);
            std::memcpy(piece, "\r\n+", 3);
            size_ += 3;
            running = 1 + size;
        } else {
            running += size;
        }
    }
    // A piece made of `a` and `b`.
    void append(std::string_view a, std::string_view b = {}, int limit = 79) {
        const size_t at = size_;
        put(a);
        put(b);
        wrapFrom(at, limit);
    }
    int running = 0;
};
// The node texts of a component, end to end in one buffer.
struct NodeTextList {
    ByteBuffer chars;
    std::vector<size_t> ends;
    void clear() {
        chars.clear();
        ends.clear();
    }
    size_t size() const { return ends.size(); }
    bool empty() const { return ends.empty(); }
    std::string_view operator[](size_t i) const {
        const size_t from = i == 0 ? 0 : ends[i - 1];
        return {chars.data() + from, ends[i] - from};
    }
    // The last text, which ends the buffer, gets one more character.
    void extendLast(char c) {
        chars.put(c);
        ends.back() += 1;
    }
};

// Texts of values by the value's bits, looked up once per value written: open addressing in a table at most
// half full, so that a look-up is a multiplication and a load or two. Bounded: emptied at 4096 texts.
class ValueTexts {
public:
    // The text of `v`, made by `make` the first time; valid until the next call.
    template <class Make>
    const std::string& get(double v, Make&& make) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        if (slots_.empty()) slots_.assign(64, kEmpty);
        for (size_t i = slotOf(bits);; i = (i + 1) & (slots_.size() - 1)) {
            const int32_t e = slots_[i];
            if (e == kEmpty) break;
            if (entries_[static_cast<size_t>(e)].bits == bits) return entries_[static_cast<size_t>(e)].text;
        }
        std::string text = make();
        if (entries_.size() >= 4096) {
            entries_.clear();
            slots_.assign(64, kEmpty);
        } else if (2 * (entries_.size() + 1) > slots_.size()) {
            slots_.assign(2 * slots_.size(), kEmpty);
            for (size_t e = 0; e < entries_.size(); ++e) place(entries_[e].bits, static_cast<int32_t>(e));
        }
        entries_.push_back({bits, std::move(text)});
        place(bits, static_cast<int32_t>(entries_.size() - 1));
        return entries_.back().text;
    }

private:
    static constexpr int32_t kEmpty = -1;
    size_t slotOf(uint64_t bits) const {
        // The high bits of a multiplicative hash: values differing in any bit spread over the table.
        const int shift = 64 - std::countr_zero(slots_.size());
        return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift);
    }
    void place(uint64_t bits, int32_t e) {
        size_t i = slotOf(bits);
        while (slots_[i] != kEmpty) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = e;
    }
    struct Entry {
        uint64_t bits;
        std::string text;
    };
    std::vector<int32_t> slots_;
    std::vector<Entry> entries_;
};

struct Writer {
    Writer(std::string& b, NetlistError& e, NetlistRequest& r) : bytes(&b), error(e), request(r) {}
    std::string* bytes;  // the file's bytes, CR LF after each text
    NetlistError& error;
    NetlistRequest& request;
    struct Sub {
        int32_t State = 0;
        QString Name, Family;
        int32_t Hierarchy = 0;
        QString Description;
    };
    std::vector<Sub> subs;
    QStringList codeModelNames, nodeTypeNames;
    // Definitions resolved from symbol tags, by symbol: one netlist resolves each symbol once.
    struct Resolved {
        int32_t result = 1;
        SpiceDefinition def;
        std::vector<NodeDefinition> nodes;
        int32_t modelResult = 1;
        ModelRecord model;
        // Taken once for the element lines.
        bool assigned = false, inOut = false, isX = false, isK = false, isA = false;
        // The kind exactly as resolved ("X" and "A" as the later walks test it), and whether a .MODEL line
        // is written for the component.
        bool kindX = false, kindA = false, hierarchyX = false, modelLine = false;
        std::string kindBytes, rawKindBytes, typeNameBytes;
        void prepare() {
            kindX = def.Kind == u"X";
            kindA = def.Kind == u"A";
            hierarchyX = kindX && def.Source == u"hierarchy";
            assigned = nodesAssigned(nodes);
            modelLine =
                result == 0 && modelResult == 0 && !kindX && assigned && !def.TypeName.trimmed().isEmpty();
            inOut = std::any_of(nodes.begin(), nodes.end(),
                                [](const NodeDefinition& d) { return d.Direction == 3 && d.Digital == 1; });
            const QString kind = def.Kind.trimmed();
            isX = kind == u"X";
            isK = kind == u"K";
            isA = kind == u"A";
            kindBytes = ansiText(CleanNetlistText(kind));
            rawKindBytes = ansiText(def.Kind);
            typeNameBytes = ansiText(CleanNetlistText(def.TypeName.trimmed()));
        }
    };
    std::map<int32_t, Resolved> bySymbol;
    int32_t ground = 0;  // the ground net of the circuit being written

    // Engineering texts of values: a design repeats its values (1K, 100N) many times over.
    std::unordered_map<double, QString> engTexts;
    QString engText(double v) {
        const auto it = engTexts.find(v);
        if (it != engTexts.end()) return it->second;
        if (engTexts.size() >= 4096) engTexts.clear();
        return engTexts.emplace(v, spice::FormatNetlistValue(v)).first->second;
    }
    // The same texts as bytes, and the plain ones, by the value's bits.
    ValueTexts engBytesByBits, plainBytesByBits;
    const std::string& engBytes(double v) {
        return engBytesByBits.get(v, [&] { return ansiText(engText(v)); });
    }
    const std::string& plainBytes(double v) {
        return plainBytesByBits.get(v, [&] { return ansiText(PlainNumber(v).trimmed()); });
    }
    // Buffers the element lines reuse from one component to the next.
    NodeTextList nodeTextBuf;
    std::vector<NodeDefinition> mappedBuf, expandedBuf;  // a code model's terminals as mapped and expanded
    std::vector<int32_t> entryBuf, netBuf;
    std::vector<ParamValueRow> paramRows;
    std::string paramBuffer;
    ByteLine lineBuf, lineBuf2, lineBuf3;
    bool migrateParams = true;  // older-scheme "!SEP" records present

    // The walks ask for each component more than once: answered once per component of a circuit, from a
    // table by component id (the kernel's ids are small and dense), a map for an id beyond it.
    struct CircuitTable {
        std::vector<const Resolved*> byId;
        std::unordered_map<int32_t, const Resolved*> beyond;
    };
    static constexpr int32_t kTableIds = 1 << 20;
    std::unordered_map<int32_t, CircuitTable> byCircuit;
    CircuitTable* table = nullptr;
    int32_t tableHier = 0;
    const Resolved notYet{};              // marks a table entry not resolved yet
    std::map<int64_t, Resolved> ownTags;  // components with a tag of their own

    // `hier` is the current circuit.
    const Resolved* resolve(int32_t hier, int32_t c) {
        if (!table || hier != tableHier) {
            table = &byCircuit[hier];  // stays valid: the map's elements do not move
            tableHier = hier;
        }
        const int64_t key = (static_cast<int64_t>(hier) << 32) | static_cast<uint32_t>(c);
        if (c >= 0 && c < kTableIds) {
            std::vector<const Resolved*>& ids = table->byId;
            if (static_cast<size_t>(c) >= ids.size())
                ids.resize(std::max(static_cast<size_t>(c) + 1, 2 * ids.size()), &notYet);
            if (ids[static_cast<size_t>(c)] == &notYet) ids[static_cast<size_t>(c)] = resolveOnce(c, key);
            return ids[static_cast<size_t>(c)];
        }
        const auto known = table->beyond.find(c);
        if (known != table->beyond.end()) return known->second;
        return table->beyond.emplace(c, resolveOnce(c, key)).first->second;
    }
    const Resolved* resolveOnce(int32_t c, int64_t key) {
        KComponentRecord rec;
        if (C_ReadComponent(c, rec) == 0) return nullptr;
        // Most components hold no texts of their own: counted without asking for their text array.
        const int32_t own = C_CompTextCount(c) > 0 ? C_CompTextArray(c) : 0;
        if (own && IA_SearchMaskLink(own, 1, 32, 0)) {
            // A component's own tag may name another subcircuit: resolved for the component itself.
            Resolved& r = ownTags[key];
            r.result = ReadComponentSpiceDef(c, r.def, r.nodes);
            r.modelResult = r.result == 0 ? FindModelKind(r.def, r.model) : 1;
            r.prepare();
            return &r;
        }
        auto it = bySymbol.find(rec.symbolId);
        if (it == bySymbol.end()) {
            Resolved r;
            r.result = ReadComponentSpiceDef(c, r.def, r.nodes);
            r.modelResult = r.result == 0 && r.def.Kind != u"X" ? FindModelKind(r.def, r.model) : 1;
            r.prepare();
            it = bySymbol.emplace(rec.symbolId, std::move(r)).first;
        }
        return &it->second;
    }

    // One printed text, ended by CR LF; a text ending in CR LF is followed by an empty line. Fixed texts and
    // headers as built (their blanks count); element, model and option lines normalised.
    bool line(const QString& text) {
        appendAnsi(*bytes, text, false);
        *bytes += "\r\n";
        return true;
    }
    bool nline(const QString& text) { return line(spice::NormalizeSpiceValue(text)); }
    // A built line into the file's bytes, normalised and followed by CR LF, so that an empty line follows
    // each; a line is ended as soon as it is complete.
    void endLine(const ByteLine& l) {
        std::string& out = *bytes;
        const size_t at = out.size();
        out.resize(at + l.size() + 4);
        char* const begin = out.data();
        char* to = normalizeBytes(begin + at, l.data(), l.data() + l.size());
        std::memcpy(to, "\r\n\r\n", 4);
        out.resize(static_cast<size_t>(to + 4 - begin));
    }
    bool fail(int32_t code, const QString& text) {
        error = NetlistError{code, text};
        return false;
    }

    // An AD/DA bridge inserted between a mixed net and a digital terminal, and the models they use: both
    // lists belong to the circuit body being written.
    struct Bridge {
        QString ModelText, InstanceName, InNode, OutNode, ModelName;
        SpiceDefinition Definition;
        std::vector<NodeDefinition> Terminals;  // rows 1 and 2
    };
    struct BridgeModel {
        QString Kind, ModelText;
        ModelRecord Model;
    };
    std::vector<Bridge> bridges;
    std::vector<BridgeModel> bridgeModels;
    InsertedBridges defaultBridges;

    // The two-terminal element kind named before the "#" of the bridge's model text.
    bool resolveBridgeKind(Bridge& b) {
        const QString text = b.ModelText.trimmed();
        const int hash = text.indexOf(u'#');
        if (text.isEmpty() || hash < 0) return false;
        b.Definition.TypeName = text.left(hash).trimmed().toUpper();
        const auto& kinds = ProfileTables().ElementKinds;
        for (const spicemodels::ElementKindRec& k : kinds) {
            if (k.Code.trimmed() != b.Definition.TypeName || k.NodeCount != 2) continue;
            b.Definition.Kind = k.Kind.trimmed();
            b.Definition.Source = k.Source.trimmed();
            TakeElementKind(k, b.Definition);
            b.Terminals.assign(3, NodeDefinition{});
            for (int32_t t = 1; t <= 2; ++t) {
                b.Terminals[static_cast<size_t>(t)] = ElementNodeDefinition(k.FirstNode + t - 1);
                b.Terminals[static_cast<size_t>(t)].Entry = t;
            }
            return true;
        }
        return false;
    }

    bool assignBridgeModel(Bridge& b) {
        const QString key = b.ModelText.trimmed().toUpper();
        for (size_t i = 0; i < bridgeModels.size(); ++i)
            if (bridgeModels[i].ModelText.trimmed().toUpper() == key) {
                b.ModelName = QStringLiteral("IB") + QString::number(i + 1);
                return true;
            }
        ModelRecord model;
        if (FindModelKind(b.Definition, model) != 0) return false;
        bridgeModels.push_back({b.Definition.Kind, b.ModelText, model});
        b.ModelName = QStringLiteral("IB") + QString::number(bridgeModels.size());
        return true;
    }

    // The terminals as written: a digital input/output terminal becomes an input and an output; the
    // outputs of a vector form the vector after it. Analog terminals (direction 3 too) stay as they are.
    static std::vector<NodeDefinition> expandedNodes(const std::vector<NodeDefinition>& nodes) {
        std::vector<NodeDefinition> out(1), pending;
        int32_t v = 0, previous = -1;
        for (size_t k = 1; k < nodes.size(); ++k) {
            const NodeDefinition& d = nodes[k];
            if (d.Vector != previous) {
                if (pending.empty()) {
                    v += 1;
                } else {
                    out.insert(out.end(), pending.begin(), pending.end());
                    pending.clear();
                    v += 2;
                }
                previous = d.Vector;
            }
            NodeDefinition copy = d;
            if (copy.Vector > 0) copy.Vector = v;
            if (d.Direction != 3 || d.Digital != 1) {
                out.push_back(copy);
                continue;
            }
            const QString bridge = d.Bridge.trimmed();
            const int colon = bridge.indexOf(u':');
            copy.Direction = 1;
            copy.Bridge = colon < 0 ? QString() : bridge.left(colon);
            NodeDefinition second = copy;
            second.Direction = 2;
            second.Bridge = colon < 0 ? QString() : bridge.mid(colon + 1);
            out.push_back(copy);
            if (d.Vector > 0) {
                second.Vector = v + 1;
                pending.push_back(second);
            } else {
                out.push_back(second);
            }
        }
        out.insert(out.end(), pending.begin(), pending.end());
        return out;
    }

    // The node list of a component, bridging digital terminals on mixed nets; false with `partial` when an
    // assigned terminal has no node.
    bool nodeTexts(int32_t component, const SpiceDefinition& def, const std::vector<NodeDefinition>& defs,
                   bool inOut, NodeTextList& texts, bool& partial) {
        partial = false;
        texts.clear();
        if (inOut) expandedBuf = expandedNodes(defs);
        const std::vector<NodeDefinition>& nodes = inOut ? expandedBuf : defs;
        // The nets of every terminal in one kernel read (an entry 0 reads as no net).
        entryBuf.resize(nodes.size());
        netBuf.resize(nodes.size());
        for (size_t k = 1; k < nodes.size(); ++k) entryBuf[k] = nodes[k].Entry;
        if (nodes.size() > 1)
            N_ReadCompNets(component, static_cast<int32_t>(nodes.size() - 1), entryBuf.data() + 1,
                           netBuf.data() + 1);
        size_t counted = 0;
        int32_t previousVector = 0;
        QString previousPrefix;
        std::string bridgedText, prefixText;
        for (size_t k = 1; k < nodes.size(); ++k) {
            const NodeDefinition& d = nodes[k];
            if (d.Entry == 0) continue;
            ++counted;
            const int32_t net = netBuf[k];
            if (net == 0) continue;
            char numberBuf[16];
            std::string_view text = "0";
            if (net != ground)
                text = {numberBuf,
                        static_cast<size_t>(std::to_chars(numberBuf, numberBuf + sizeof numberBuf, net).ptr -
                                            numberBuf)};
            if (d.Digital == 1 && (d.Direction == 1 || d.Direction == 2) &&
                (O_GetStatus(N_Net(net)) & 96) == 96) {
                bridgedText =
                    ansiText(bridged(component, def, d, k,
                                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
                text = bridgedText;
            }
            // Written as "prefix [~text": the port prefix, the vector's opening, the inversion, the node.
            bool open = false;
            if (d.Vector != previousVector) {
                if (previousVector > 0 && !texts.empty()) texts.extendLast(']');
                open = d.Vector > 0;
                previousVector = d.Vector;
            }
            bool prefixed = false;
            if (!d.PortPrefix.isEmpty()) {
                const QString p = CleanNetlistText(d.PortPrefix.trimmed());
                if (!p.isEmpty() && p != previousPrefix) {
                    prefixText = ansiText(p);
                    prefixed = true;
                    previousPrefix = p;
                }
            }
            if (prefixed) texts.chars.put(prefixText), texts.chars.put(' ');
            if (open) texts.chars.put('[');
            if (d.Inverted == 1) texts.chars.put('~');
            texts.chars.put(text);
            texts.ends.push_back(texts.chars.size());
        }
        if (previousVector > 0 && !texts.empty()) texts.extendLast(']');
        if (texts.empty()) return false;
        partial = texts.size() < counted;
        return !partial;
    }

    // The node a bridged terminal is written on: a node of its own, the bridge joining it to the net. The
    // terminal stays on the net when no bridge kind or model is found.
    QString bridged(int32_t component, const SpiceDefinition& def, const NodeDefinition& d, size_t k,
                    const QString& netText) {
        const bool input = d.Direction == 1;
        Bridge b;
        b.ModelText = d.Bridge.trimmed();
        if (b.ModelText.isEmpty()) b.ModelText = (input ? def.InputBridge : def.OutputBridge).trimmed();
        if (b.ModelText.isEmpty())
            b.ModelText = (input ? defaultBridges.AdcBridge : defaultBridges.DacBridge).trimmed();
        b.ModelText = CleanNetlistText(b.ModelText);
        if (!resolveBridgeKind(b) || !assignBridgeModel(b)) return netText;
        const QString node =
            (def.Kind.trimmed() + QString::number(component) + u'N' + QString::number(k)).toUpper();
        b.InNode = input ? netText : node;
        b.OutNode = input ? node : netText;
        bridges.push_back(b);
        bridges.back().InstanceName = u'I' + QString::number(bridges.size());
        return node;
    }

    bool insertedBridges() {
        if (bridges.empty()) return true;
        if (!line(QStringLiteral("*") + kCrLf) || !line(QStringLiteral("*INSERTED BRIDGES") + kCrLf) ||
            !line(QStringLiteral("*") + kCrLf))
            return false;
        for (const Bridge& b : bridges) {
            LineBuilder l(CleanNetlistText(b.Definition.Kind.trimmed()) + b.InstanceName.trimmed() + u' ');
            const QString in[] = {b.InNode, b.OutNode};
            int32_t previous = 0;
            QStringList texts;
            for (int t = 0; t < 2; ++t) {
                QString text = in[t];
                const int32_t v = b.Terminals[static_cast<size_t>(t) + 1].Vector;
                if (v != previous) {
                    if (previous > 0 && !texts.isEmpty()) texts.last() += u']';
                    if (v > 0) text.prepend(u'[');
                    previous = v;
                }
                texts << text;
            }
            if (previous > 0) texts.last() += u']';
            for (const QString& t : texts) l.append(u' ' + t, 78 + 1);
            l.text += u' ';
            l.running += 1;
            l.append(u' ' + b.ModelName);
            if (!nline(l.text + kCrLf)) return false;
        }
        return line(QStringLiteral("*") + kCrLf);
    }

    bool bridgeModelLines() {
        if (bridges.empty()) return true;
        if (!line(QStringLiteral("*") + kCrLf) || !line(QStringLiteral("*INSERTED BRIDGE MODELS") + kCrLf) ||
            !line(QStringLiteral("*") + kCrLf))
            return false;
        const QString folder = Folders().Models;
        const QStringList libraries =
            folder.isEmpty() ? QStringList() : compat::paths::listFiles(folder, QStringLiteral("*.SPARAM"));
        for (size_t n = 0; n < bridgeModels.size(); ++n) {
            const BridgeModel& e = bridgeModels[n];
            const QStringList fields = SplitBarFields(e.ModelText);
            if (fields.isEmpty()) continue;
            const QString name = fields[0].trimmed();
            const QString head = QStringLiteral(".MODEL IB") + QString::number(n + 1) + u' ' +
                                 CleanNetlistText(e.Model.TypeName.trimmed()) + u' ';
            LineBuilder b(head);
            bool any = false;
            int32_t status = 1, index = -1;
            if (!libraries.isEmpty() && compat::paths::isSafeComponent(name))
                spicemodels::FindModelInLibraries(status, folder, libraries, name, index);
            if (status == 0 && index >= 0 && index < libraries.size()) {
                spicemodels::LibraryModel m;
                spicemodels::ReadLibraryModel(status, compat::paths::join(folder, libraries[index]), name,
                                              ProfileTables(), m);
                if (status == 0) {
                    if (e.Kind == u"A") b.text += u'(';
                    b.running = static_cast<int>(b.text.size());
                    any = modelParameters(b, m.Model, m.Rows, m.Strings, m.StateFile);
                }
            }
            if (e.Kind == u"A") {
                if (any)
                    b.text += u')';
                else
                    b.text = head;
            }
            if (!nline(b.text + kCrLf)) return false;
        }
        return line(QStringLiteral("*") + kCrLf);
    }

    // The texts of value rows first..last (1-based) of an element.
    // The keyword and value form of a parameter format row, taken once per netlist.
    struct RowFormat {
        bool Known = false;
        std::string Keyword;
        bool Engineering = false, OnOff = false;
    };
    std::vector<RowFormat> rowFormats;
    const RowFormat& rowFormat(int32_t row, const spicemodels::ParamDefRec& f) {
        if (row >= static_cast<int32_t>(rowFormats.size())) rowFormats.resize(static_cast<size_t>(row) + 1);
        RowFormat& r = rowFormats[static_cast<size_t>(row)];
        if (!r.Known) {
            const QString unit = f.Unit.trimmed();
            r = RowFormat{true, ansiText(CleanNetlistText(f.Keyword.trimmed())),
                          !unit.isEmpty() && unit != u"ON/OFF", unit == u"ON/OFF"};
        }
        return r;
    }

    void valueTexts(ByteLine& b, int32_t component, const Resolved& res,
                    const std::vector<ParamValueRow>& rows, size_t first, size_t last) {
        const Profiles& t = ProfileTables();
        const SpiceDefinition& def = res.def;
        bool listOpen = false, switchOn = false;
        int listCount = 0;
        // Each piece is written at the end of the line, then wrapped.
        ByteLine& piece = b;
        std::string text;  // a text of the design, as bytes
        for (size_t i = first; i <= last && i <= rows.size(); ++i) {
            const ParamValueRow& r = rows[i - 1];
            const size_t at = piece.size();
            const auto* f =
                spicemodels::row(t.ElementParamDefs, def.FirstParam + static_cast<int32_t>(i) - 1);
            if (!f || f->Class >= 3) {
                b.wrapFrom(at);
                continue;
            }
            const RowFormat& format = rowFormat(def.FirstParam + static_cast<int32_t>(i) - 1, *f);
            const std::string& kw = format.Keyword;
            const bool eng = format.Engineering;
            auto value = [&](double v) -> const std::string& { return eng ? engBytes(v) : plainBytes(v); };
            switch (r.Type) {
                case -6:
                    if (listOpen) {
                        if (listCount++ > 0) piece.put(", ");
                        piece.put(value(r.Value));
                        piece.put(' ');
                    }
                    break;
                case -5:
                    listOpen = r.Value != 0;
                    listCount = 0;
                    if (listOpen) piece.put(kw), piece.put(' ');
                    break;
                case -4:
                    if (r.Value == 0) {
                        listOpen = switchOn = false;
                    } else if (switchOn) {
                        piece.put(kw), piece.put(' '), piece.put(value(r.Value));
                        piece.put(' ');
                    }
                    break;
                case -3:
                    listOpen = switchOn = false;
                    if (r.Value == 1) {
                        int32_t s = 1;
                        QString e;
                        ReadElementRecord(s, component, e);
                        text.clear();
                        appendAnsi(text, CleanNetlistText(e.trimmed()));
                        piece.put(text);
                    }
                    break;
                case -2:
                    listOpen = switchOn = false;
                    if (r.Value == 2) {
                        text.clear();
                        appendAnsi(text, functionText(component));
                        piece.put(text);
                    }
                    break;
                case -1:
                    listOpen = switchOn = false;
                    if (r.Value != 0) {
                        piece.put(res.rawKindBytes);
                        piece.number(component);
                        piece.put(' ');
                    }
                    break;
                case 0:
                    switchOn = r.Value != 0;
                    if (switchOn) piece.put(kw), piece.put(' ');
                    break;
                case 1:
                    listOpen = switchOn = false;
                    if (r.Value != 0 || r.Mark == spicemodels::kMarkAlwaysWrite) {
                        piece.put(kw), piece.put(' ');
                        if (!format.OnOff) piece.put(value(r.Value)), piece.put(' ');
                    }
                    break;
                case 5:
                    listOpen = switchOn = false;
                    if (r.Value != 0) {
                        const int32_t net = static_cast<int32_t>(r.Value);
                        if (net == ground)
                            piece.put("0 ");
                        else
                            piece.number(net), piece.put(' ');
                    }
                    break;
                case 6:
                    listOpen = switchOn = false;
                    if (r.Value != 0) {
                        piece.put('V');
                        piece.number(static_cast<int32_t>(r.Value));
                        piece.put(' ');
                    }
                    break;
                case 7:
                case 8:
                    if (r.Value != 0) {
                        const QString poly = polyText(component);
                        if (!poly.isEmpty()) {
                            text.clear();
                            appendAnsi(text, poly);
                            piece.put(text);
                            b.wrapFrom(at);
                            return;  // the polynomial ends the parameter list
                        }
                    }
                    break;
                default:
                    break;
            }
            b.wrapFrom(at);
        }
    }

    QString functionText(int32_t component) {
        FunctionSetup setup;
        std::vector<ParamValueRow> rows;
        int32_t s = 1;
        ReadFunction(s, component, ProfileTables(), setup, rows);
        if (setup.Code.isEmpty()) return QString();
        QString text = CleanNetlistText(setup.Code) + QStringLiteral(" ( ");
        for (size_t k = 0; k < rows.size(); ++k) {
            const int32_t d = setup.ParamCount > 0 ? static_cast<int32_t>(k) % setup.ParamCount : 0;
            const auto* def = spicemodels::row(ProfileTables().FunctionParamDefs, setup.FirstParam + d);
            const bool eng = def && !def->Text3.trimmed().isEmpty();
            text += (eng ? engText(rows[k].Value) : PlainNumber(rows[k].Value).trimmed()) + u' ';
        }
        return text + QStringLiteral(") ");
    }

    QString polyText(int32_t component) {
        PolyHead head;
        std::vector<PolyControl> controls;
        std::vector<double> coefficients;
        int32_t s = 1;
        ReadPolySource(s, component, head, controls, coefficients);
        if (controls.empty()) return QString();
        QString text =
            QStringLiteral("POLY(") + PlainNumber(controls.size()).trimmed() + QStringLiteral(") ");
        for (const PolyControl& c : controls) {
            if (head.Kind == 7) {
                for (int32_t net : {c.First, c.Second})
                    text += (net == ground ? QStringLiteral("0") : QString::number(net)) + u' ';
            } else {
                text += u'V' + QString::number(c.First) + u' ';
            }
        }
        for (double v : coefficients) text += PlainNumber(v).trimmed() + u' ';
        return text;
    }

    bool elementLines(int32_t component, const Resolved* r) {
        if (!r || r->result != 0 || !r->assigned) return true;
        const SpiceDefinition& def = r->def;
        std::vector<NodeDefinition>& mapped = mappedBuf;
        if (r->isA) {
            mapped = r->nodes;
            std::vector<NodeDefinition>& nodes = mapped;
            std::vector<NodeMapEntry> map;
            for (size_t k = 1; k < nodes.size(); ++k) map.push_back({QString(), 0, nodes[k].Bridge});
            int32_t s = 1;
            ReadNodeMap(s, component, map);
            for (size_t k = 1; k < nodes.size(); ++k) {
                nodes[k].PortPrefix = map[k - 1].PortPrefix;
                nodes[k].Inverted = map[k - 1].Inverted;
                nodes[k].Bridge = map[k - 1].Bridge;
            }
        }
        const std::vector<NodeDefinition>& nodes = r->isA ? mapped : r->nodes;
        NodeTextList& texts = nodeTextBuf;
        bool partial = false;
        if (!nodeTexts(component, def, nodes, r->inOut, texts, partial)) {
            if (!partial) return true;
            KComponentRecord rec;
            C_ReadComponent(component, rec);
            return fail(150, fromKernel(rec.name));
        }
        char idBuf[16];
        const std::string_view id(
            idBuf, static_cast<size_t>(std::to_chars(idBuf, idBuf + sizeof idBuf, component).ptr - idBuf));
        auto appendNodes = [&](ByteLine& b, size_t from, size_t to) {
            for (size_t i = from; i <= to && i < texts.size(); ++i) b.append(" ", texts[i], 78 + 1);
            b.put(' ');
            b.running += 1;
        };
        auto begin = [&](ByteLine& b, std::initializer_list<std::string_view> parts) { b.begin(parts); };
        std::vector<ParamValueRow>& rows = paramRows;
        int32_t s = 1;
        if (!r->isX)
            ReadElementParamValues(s, component, ProfileTables(), def.ParamCount, def.FirstParam, rows,
                                   paramBuffer, migrateParams);
        const bool haveRows = s == 0;
        ByteLine& b = lineBuf;
        if (r->isX) {
            begin(b, {"X", id, " "});
            appendNodes(b, 0, texts.size() - 1);
            b.append(r->typeNameBytes);
            endLine(b);
            return true;
        }
        if (r->isK) {
            ByteLine& k = lineBuf2;
            begin(k, {"K", id, " LA", id, " LB", id, " "});
            k.running = 0;
            if (haveRows) valueTexts(k, component, *r, rows, 5, 5);
            endLine(k);
            begin(b, {"LA", id, " "});
            appendNodes(b, 0, 1);
            if (haveRows) valueTexts(b, component, *r, rows, 1, 2);
            endLine(b);
            ByteLine& bb = lineBuf3;
            begin(bb, {"LB", id, " "});
            appendNodes(bb, 2, 3);
            if (haveRows) valueTexts(bb, component, *r, rows, 3, 4);
            endLine(bb);
            return true;
        }
        begin(b, {r->kindBytes, id, " "});
        appendNodes(b, 0, texts.size() - 1);
        if (haveRows) valueTexts(b, component, *r, rows, 1, rows.size());
        endLine(b);
        return true;
    }

    // The .MODEL line of one component; false (reported) when its state file cannot be read.
    bool modelLine(int32_t component, const Resolved* res) {
        if (!res || !res->modelLine) return true;
        const SpiceDefinition& def = res->def;
        const ModelRecord& model = res->model;
        std::vector<ParamValueRow> rows;
        int32_t s = 1;
        // Without stored model values the element line still names its model: the .MODEL line is written with
        // the engine's defaults rather than left out.
        ReadModelParams(s, component, ProfileTables(), model, rows);
        std::vector<MStringEntry> strings;
        ReadModelString(s, component, strings);
        StateFileRecord state;
        ReadModelFile(s, component, state);
        if (s == 2) {
            KComponentRecord rec;
            C_ReadComponent(component, rec);
            // The stored name, for the message: the reader blanks it.
            return fail(214, fromKernel(rec.name) + QStringLiteral(": ") + storedStateFile(component));
        }
        const QString kind = def.Kind.trimmed();
        const QString head = QStringLiteral(".MODEL ") + kind + QString::number(component) + u' ' +
                             CleanNetlistText(def.TypeName.trimmed()) + u' ';
        LineBuilder b(head);
        if (kind == u"A") b.text += u'(';
        if (!model.FileName.isEmpty() && compat::paths::isSafeComponent(model.FileName))
            b.text +=
                QStringLiteral("fname=") + compat::paths::join(Folders().CodeModels, model.FileName) + u' ';
        b.running = static_cast<int>(b.text.size());
        const bool any = modelParameters(b, model, rows, strings, state);
        if (kind == u"A") {
            if (any)
                b.text += u')';
            else
                b.text = head;
        }
        return nline(b.text + kCrLf);
    }

    static QString storedStateFile(int32_t component) {
        const int32_t o = C_Component(component);
        const int32_t f = o ? OM_FindName(O_GetFileMap(o), "!SFILE") : 0;
        if (!f) return QString();
        QByteArray b(64, '\0');
        FO_Seek(o, f, 0, 0);
        FO_Read(o, f, b.data(), 64);
        return compat::fromAnsi(b.mid(4, 60)).remove(QChar(0)).trimmed();
    }

    // The keyword and unit of a model parameter row, taken once per netlist.
    struct ModelRowFormat {
        bool Known = false;
        QString Keyword, Type;
    };
    std::vector<ModelRowFormat> modelRowFormats;
    const ModelRowFormat& modelRowFormat(int32_t row, const spicemodels::ModelParamRec& d) {
        if (row >= static_cast<int32_t>(modelRowFormats.size()))
            modelRowFormats.resize(static_cast<size_t>(row) + 1);
        ModelRowFormat& f = modelRowFormats[static_cast<size_t>(row)];
        if (!f.Known)
            f = ModelRowFormat{true, CleanNetlistText(d.Keyword.trimmed()), d.Unit.trimmed().toUpper()};
        return f;
    }

    bool modelParameters(LineBuilder& b, const ModelRecord&, const std::vector<ParamValueRow>& rows,
                         const std::vector<MStringEntry>& strings, const StateFileRecord& state) {
        const Profiles& t = ProfileTables();
        bool any = false;
        int32_t vectorLength = 0;
        for (const ParamValueRow& r : rows) {
            const auto* d = spicemodels::row(t.ModelParamDefs, r.DefIndex);
            if (!d || d->Class >= 3) continue;
            const ModelRowFormat& format = modelRowFormat(r.DefIndex, *d);
            const QString& kw = format.Keyword;
            const QString& type = format.Type;
            QString piece;
            if (r.Type == spicemodels::kVectorCountRow) {
                vectorLength = r.Value > 0 ? static_cast<int32_t>(r.Value) : 0;
                continue;
            }
            if (r.Type == 1) {
                QString v;
                bool produced = false;
                if (type == u"ON/OFF") {
                    produced = r.Value != 0;
                } else if (type == u"BOOLEAN") {
                    v = r.Value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    produced = true;
                } else if (r.Value != 0 || r.Mark == spicemodels::kMarkAlwaysWrite) {
                    v = type.isEmpty() ? PlainNumber(r.Value).trimmed() : engText(r.Value);
                    produced = true;
                }
                if (r.InVector != 0 && vectorLength > 0) {
                    if (r.VectorIndex == 1) piece = kw + u'[';
                    piece += v + u' ';
                    if (r.VectorIndex == vectorLength) {
                        piece += QStringLiteral("] ");
                        vectorLength = 0;
                    }
                } else if (produced) {
                    piece = kw + v + u' ';
                }
            } else if (r.Type == 4) {
                const QString f = state.StateFile.trimmed();
                if (!f.isEmpty()) piece = kw + CleanNetlistText(f) + u' ';
            } else if (r.Type == 8) {
                // The model dialog keys a string by the parameter's keyword; the definition's names are
                // matched too, as entries may have been stored by them.
                for (const MStringEntry& e : strings)
                    if (e.Name.trimmed().toLower() == d->Keyword.trimmed().toLower() ||
                        e.Name.trimmed().toLower() == d->Text5.trimmed().toLower() ||
                        e.Name.trimmed().toLower() == d->Name.trimmed().toLower()) {
                        piece = kw + CleanNetlistText(e.Text.trimmed()) + u' ';
                        break;
                    }
            }
            b.append(piece);
            if (!piece.trimmed().isEmpty()) any = true;
        }
        return any;
    }

    // An option that would reach column 79 starts a ".OPTIONS " line; the running length is then the
    // whole text so far, so every later option takes a line of its own.
    static void appendOption(LineBuilder& b, const QString& piece) {
        if (b.running + piece.size() >= 79) {
            b.text += kCrLf + QStringLiteral(".OPTIONS ");
            b.running = static_cast<int>(b.text.size());
        } else {
            b.running += static_cast<int>(piece.size());
        }
        b.text += piece;
    }

    bool options() {
        std::vector<OptionValue> values;
        int32_t s = 1;
        ReadOptions(s, ProfileTables(), values);
        const auto& rows = ProfileTables().SimOptions;
        LineBuilder b(QStringLiteral(".OPTIONS"));
        bool any = false;
        for (size_t i = 0; i < values.size() && i < rows.size(); ++i) {
            const double v = values[i].Value;
            if (!(v > 0)) continue;
            const QString type = rows[i].Type.trimmed();
            // The profile's keyword carries its "=" ("RELTOL="); a value follows it once.
            QString keyword = CleanNetlistText(rows[i].Keyword).trimmed();
            if (keyword.endsWith(u'=')) keyword.chop(1);
            QString piece = u' ' + keyword;
            if (type == u"ON/OFF") {
            } else if (type == u"BOOLEAN") {
                piece += v == 1 ? QStringLiteral("=TRUE") : v == 2 ? QStringLiteral("=FALSE") : QString();
            } else if (type == u"ENUM") {
                piece += v == 1 ? u'=' + rows[i].Choice1 : v == 2 ? u'=' + rows[i].Choice2 : QString();
            } else if (type.isEmpty()) {
                piece += u'=' + PlainNumber(v).trimmed();
            } else {
                piece += u'=' + engText(v);
            }
            appendOption(b, piece);
            any = true;
        }
        return !any || nline(b.text + kCrLf);
    }

    bool nodesetIc(int32_t kind) {
        std::vector<NodeVoltage> list;
        int32_t s = 1;
        bool stored = false;
        ReadNodesetIc(s, kind, list, &stored);
        // A record without entries still gives its bare line; only a circuit without one writes nothing.
        if (!stored) return true;
        LineBuilder b(kind == 0 ? QStringLiteral(".IC") : QStringLiteral(".NODESET"));
        for (const NodeVoltage& v : list) {
            const QString node = v.Net == ground ? QStringLiteral("0") : QString::number(v.Net);
            b.append(QStringLiteral(" V(") + node + QStringLiteral(")=") + engText(v.Voltage));
        }
        return nline(b.text + kCrLf);
    }

    // The components of circuit `hier` (the current one), walked once per netlist: the recursion check and
    // the circuit's body both go through them.
    std::unordered_map<int32_t, std::vector<int32_t>> componentIds;
    const std::vector<int32_t>& components(int32_t hier) {
        const auto known = componentIds.find(hier);
        if (known != componentIds.end()) return known->second;
        std::vector<int32_t>& ids = componentIds[hier];
        const int32_t map = DB_SchCompMap();
        ids.reserve(static_cast<size_t>(std::max(OM_GetCount(map), 0)));
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) ids.push_back(c);
        return ids;
    }

    std::vector<const Resolved*> resolvedBuf;  // the components of the circuit being written
    bool circuit() {
        codeModelNames.clear();
        nodeTypeNames.clear();
        bridges.clear();
        bridgeModels.clear();
        if (request.SubcircuitMode) {
            std::vector<SubcircuitNode> nodes;
            int32_t s = 1;
            ReadSubcircuitNodes(s, nodes);
            if (s != 0) return fail(161, QString());
            // The body names the port nets by their numbers: they must be 1..n in node order.
            for (size_t k = 0; k < nodes.size(); ++k)
                if (nodes[k].Net != static_cast<int32_t>(k) + 1)
                    return fail(166, CleanNetlistText(request.SubcircuitName));
            subs[0].Name = request.SubcircuitName;
            QString head = QStringLiteral(".SUBCKT ") + CleanNetlistText(request.SubcircuitName);
            for (size_t k = 1; k <= nodes.size(); ++k) head += u' ' + QString::number(k);
            if (!line(head + kCrLf)) return false;
            if (!line(u'*' + CleanNetlistText(request.Title) + QStringLiteral(",  ") +
                      QString::number(nodes.size()) + kCrLf))
                return false;
            for (size_t k = 0; k < nodes.size(); ++k) {
                QString n = QStringLiteral("*Node ") + QString::number(k + 1) + u',' +
                            CleanNetlistText(nodes[k].Description.trimmed());
                if (IsDigitalNet(nodes[k].Net) && (nodes[k].NodeType == 1 || nodes[k].NodeType == 2))
                    n += nodes[k].NodeType == 1 ? QStringLiteral(",1,1") : QStringLiteral(",2,1");
                if (!line(n + kCrLf)) return false;
            }
            if (!line(QStringLiteral("*") + kCrLf)) return false;
        } else {
            if (!line(CleanNetlistText(request.Title)) || !line(QStringLiteral("*") + kCrLf) ||
                !line(QStringLiteral("*") + kCrLf))
                return false;
            if (!options() || !nodesetIc(0) || !nodesetIc(1) || !line(QStringLiteral("*") + kCrLf))
                return false;
        }
        const int32_t hier = DB_CurHier();
        const std::vector<int32_t>& comps = components(hier);
        // Each component resolved once for the three walks below, by the first of them: its element lines
        // then read the component while the kernel's objects of it are still at hand.
        std::vector<const Resolved*>& resolved = resolvedBuf;
        resolved.resize(comps.size());
        for (size_t i = 0; i < comps.size(); ++i) {
            const int32_t c = comps[i];
            const Resolved* res = resolved[i] = resolve(hier, c);
            QStringList f;
            if (res && res->result == 0) {
                if (!res->isX) {
                    if (!elementLines(c, res)) return false;
                    continue;
                }
                f = QStringList{res->def.Kind, res->def.TypeName, res->def.Source};
            } else {
                // Unresolved: an "X" tag still names a subcircuit the netlist must report.
                QString tag;
                bool own = false;
                int32_t items = 0;
                if (!ReadSpiceTag(c, tag, own, items)) continue;
                f = tagFields(tag);
            }
            if (noBlanks(f.value(0)).toUpper() == u"X") {
                const QString name = f.value(1);
                size_t found = subs.size();
                for (size_t i = 0; i < subs.size(); ++i)
                    if (noBlanks(subs[i].Name) == noBlanks(name)) {
                        found = i;
                        break;
                    }
                if (found == 0)
                    return fail(
                        164, CleanNetlistText(noBlanks(name)) + QStringLiteral(" in X") + QString::number(c));
                if (found == subs.size()) {
                    SpiceDefinition def;
                    std::vector<NodeDefinition> nodes;
                    ReadComponentSpiceDef(c, def, nodes);
                    Sub s;
                    s.Name = name;
                    s.Description = def.Description;
                    s.Family = def.Source == u"library" ? def.Family : QString();
                    s.Hierarchy = def.Source == u"hierarchy" ? def.ParamCount : 0;
                    if (s.Hierarchy == 0 && f.value(2).toLower() == u"hierarchy")
                        s.Hierarchy = OM_FindName(DB_HierarchyMap(), ansi(name).c_str());
                    subs.push_back(s);
                }
            }
            if (!elementLines(c, res)) return false;
        }
        if (!insertedBridges()) return false;
        for (size_t i = 0; i < comps.size(); ++i)
            if (!modelLine(comps[i], resolved[i])) return false;
        if (!bridgeModelLines()) return false;
        if (!line(QStringLiteral("*CODE MODEL DEFINITIONS") + kCrLf)) return false;
        for (const Resolved* res : resolved) {
            if (!res || res->result != 0 || !res->kindA || !res->assigned) continue;
            const std::vector<NodeDefinition>& nodes = res->nodes;
            const ModelRecord& model = res->model;
            if (res->modelResult == 0 && !model.Library.isEmpty() &&
                !codeModelNames.contains(noBlanks(model.Library)))
                codeModelNames << noBlanks(model.Library);
            for (size_t k = 1; k < nodes.size(); ++k)
                if (nodes[k].UserDefined && !nodes[k].UserNodeType.trimmed().isEmpty() &&
                    !nodeTypeNames.contains(noBlanks(nodes[k].UserNodeType)))
                    nodeTypeNames << noBlanks(nodes[k].UserNodeType);
        }
        for (const BridgeModel& m : bridgeModels)
            if (!m.Model.Library.isEmpty() && !codeModelNames.contains(noBlanks(m.Model.Library)))
                codeModelNames << noBlanks(m.Model.Library);
        for (const Bridge& b : bridges)
            for (size_t k = 1; k < b.Terminals.size(); ++k)
                if (b.Terminals[k].UserDefined && !b.Terminals[k].UserNodeType.trimmed().isEmpty() &&
                    !nodeTypeNames.contains(noBlanks(b.Terminals[k].UserNodeType)))
                    nodeTypeNames << noBlanks(b.Terminals[k].UserNodeType);
        for (const auto& [names, key] : {std::pair{&codeModelNames, QStringLiteral("CML=")},
                                         std::pair{&nodeTypeNames, QStringLiteral("UDN=")}}) {
            if (names->isEmpty()) continue;
            LineBuilder l(QStringLiteral(".OPTIONS "));
            for (const QString& n : *names) appendOption(l, key + CleanNetlistText(n) + u' ');
            if (!nline(l.text + kCrLf)) return false;
        }
        if (!line(QStringLiteral("*") + kCrLf)) return false;
        if (request.SubcircuitMode)
            return line(QStringLiteral("*")) &&
                   line(QStringLiteral(".ENDS ") + CleanNetlistText(request.SubcircuitName) + kCrLf);
        return line(QStringLiteral("*")) && line(QStringLiteral(".END") + kCrLf);
    }

    bool recursive(int32_t hier, std::vector<int32_t>& path) {
        if (std::find(path.begin(), path.end(), hier) != path.end()) return true;
        // A design of one circuit uses no other: nothing to walk (a direct self-use is the element walk's).
        if (path.empty() && OM_GetCount(DB_HierarchyMap()) <= 1) return false;
        path.push_back(hier);
        const int32_t keep = DB_CurHier();
        bool found = false;
        if (DB_SetCurHier(hier) != 0) {
            for (int32_t c : components(hier)) {
                const Resolved* res = resolve(hier, c);
                if (!res || res->result != 0 || !res->hierarchyX) continue;
                const int32_t sub = res->def.ParamCount;
                // A direct self-use is reported by the element walk with its component.
                if (sub >= 1 && sub != hier && recursive(sub, path)) {
                    found = true;
                    break;
                }
            }
            DB_SetCurHier(keep);
        }
        path.pop_back();
        return found;
    }

    bool librarySubcircuits() {
        std::set<QString> written;
        for (;;) {
            bool any = false;
            for (size_t i = 1; i < subs.size(); ++i) {
                if (subs[i].State != 0) continue;
                subs[i].State = 1;
                any = true;
                const QString path = FindSbcFile(subs[i].Name, subs[i].Family);
                if (path.isEmpty()) {
                    // A name that could step out of the subcircuit folder stops the netlist; a file that is
                    // simply missing is named, and every other library subcircuit is still copied.
                    namespace p = compat::paths;
                    const bool safe = p::isSafeComponent(subs[i].Name) &&
                                      (subs[i].Family.isEmpty() || p::isSafeComponent(subs[i].Family));
                    if (!safe) return fail(167, CleanNetlistText(subs[i].Name));
                    if (error.Code == 0) error = NetlistError{167, CleanNetlistText(subs[i].Name)};
                    subs[i].State = 2;
                    continue;
                }
                std::vector<SubcircuitBlock> blocks;
                if (!ReadSubcircuitBlocks(path, blocks)) return fail(167, CleanNetlistText(subs[i].Name));
                // Names are told apart as the engine tells them; letters beyond ASCII by their case too,
                // since an index or a tag of an earlier version may spell them in another case than the file.
                auto same = [](const QString& a, const QString& b) {
                    return noBlanks(a).compare(noBlanks(b), Qt::CaseInsensitive) == 0;
                };
                for (const SubcircuitBlock& block : blocks) {
                    if (written.count(block.Name)) continue;
                    if (!subs[0].Name.isEmpty() && same(block.Name, subs[0].Name))
                        return fail(164, CleanNetlistText(path));
                    written.insert(block.Name);
                    for (size_t j = 1; j < subs.size(); ++j)
                        if (same(subs[j].Name, block.Name) && subs[j].Hierarchy == 0) subs[j].State = 2;
                    // The header goes in upper case, the body as the file has it. The subcircuit the X lines
                    // name is named as they spell it, so that the engine finds it whatever case the file
                    // gives a letter beyond ASCII.
                    QString header = SubcircuitNameUpper(block.Lines.value(0));
                    if (same(block.Name, subs[i].Name) &&
                        header.trimmed().split(u' ', Qt::SkipEmptyParts).size() >= 2) {
                        QStringList words = header.trimmed().split(u' ', Qt::SkipEmptyParts);
                        words[1] = CleanNetlistText(subs[i].Name.trimmed());
                        header = words.join(u' ');
                    }
                    for (qsizetype k = 0; k < block.Lines.size(); ++k)
                        if (!line((k == 0 ? header : block.Lines[k]) + kCrLf)) return false;
                    if (!line(QStringLiteral("*") + kCrLf)) return false;
                }
                subs[i].State = 2;
            }
            if (!any) return true;
        }
    }
};

}  // namespace

namespace {
void writeNetlist(int32_t& status, NetlistRequest& request, std::string& bytes, NetlistError& error) {
    status = 1;
    error = NetlistError{};
    KeepView view;
    const int32_t keepHier = DB_CurHier();
    const int32_t keepGround = GroundNet();
    Writer w(bytes, error, request);
    w.migrateParams = AnyOlderSchemeRecord(QStringLiteral("!SEP"));
    w.subs.assign(1, Writer::Sub{});
    const int32_t nominal = request.FromStackTop ? NominalCircuit() : 0;
    const int32_t top = nominal > 0 ? nominal : keepHier;
    auto finish = [&](bool ok) {
        DB_SetCurHier(keepHier);
        GroundNet() = keepGround;
        status = ok ? 0 : 1;
    };
    if (top < 1 || OM_Object(DB_HierarchyMap(), top) == 0) {
        error = NetlistError{165, QString::number(top)};
        return finish(false);
    }
    std::vector<int32_t> path;
    if (w.recursive(top, path)) {
        error = NetlistError{500, fromKernel(O_GetName(OM_Object(DB_HierarchyMap(), top))).trimmed()};
        return finish(false);
    }
    if (top != keepHier && DB_SetCurHier(top) == 0) {
        error = NetlistError{165, QString::number(top)};
        return finish(false);
    }
    int32_t bridgeStatus = 1;
    ReadInsertedBridges(bridgeStatus, w.defaultBridges);  // the defaults stay when the design has none
    w.ground = FindGroundNet();
    if (!w.circuit()) return finish(false);
    if (w.subs.size() > 1) {
        if (!request.SubcircuitMode &&
            !(w.line(QStringLiteral("*")) && w.line(QStringLiteral("*** SUBCIRCUIT DEFINITION ***")) &&
              w.line(QStringLiteral("*") + kCrLf)))
            return finish(false);
        for (;;) {
            bool wrote = false;
            const size_t last = w.subs.size();
            for (size_t i = 1; i < last; ++i) {
                Writer::Sub& s = w.subs[i];
                if (s.State != 0 || s.Hierarchy < 1 || DB_SetCurHier(s.Hierarchy) == 0) continue;
                request.SubcircuitMode = true;
                request.SubcircuitName = s.Name;
                request.Title = s.Description;
                w.ground = FindGroundNet();
                w.subs[i].State = 1;
                if (!w.circuit()) return finish(false);
                w.subs[i].State = 2;
                if (!w.line(QStringLiteral("*") + kCrLf)) return finish(false);
                wrote = true;
            }
            if (!wrote) break;
        }
        w.subs[0].Name.clear();
        if (!w.librarySubcircuits()) return finish(false);
    }
    DB_SetCurHier(keepHier);
    GroundNet() = keepGround;
    if ((request.PrintWanted || request.PlotWanted) && request.printPlotStatement) {
        if (!w.line(QStringLiteral("*") + kCrLf)) return finish(false);
        for (int32_t kind : {1, 2}) {
            if ((kind == 1 && !request.PrintWanted) || (kind == 2 && !request.PlotWanted)) continue;
            const QString st = request.printPlotStatement(kind);
            if (!st.isEmpty() && !w.line(st + kCrLf)) return finish(false);
        }
    }
    finish(true);
}
}  // namespace

void WriteSpiceNetlistText(int32_t& status, NetlistRequest& request, std::string& bytes,
                           NetlistError& error) {
    bytes.clear();
    writeNetlist(status, request, bytes, error);
}

void WriteSpiceNetlistFile(int32_t& status, NetlistRequest& request, const QString& path,
                           NetlistError& error) {
    compat::SafeFileWriter file(path);
    status = 1;
    // What stands at the path when it is no regular file (a link, a FIFO, a device) says more than the
    // writer's refusal of it.
    auto fileError = [&] {
        const QString kind = compat::NonRegularKind(path);
        return NetlistError{0, path,
                            kind.isEmpty() ? file.error() : kind + QStringLiteral(", not a regular file")};
    };
    if (!file.open()) {
        error = fileError();
        return;
    }
    std::string bytes;
    WriteSpiceNetlistText(status, request, bytes, error);
    if (status != 0) {
        file.cancel();
        return;
    }
    if (!file.write(QByteArray::fromStdString(bytes)) || !file.commit()) {
        error = fileError();
        file.cancel();
        status = 1;
    }
}

}  // namespace oxl::spicedata
