// The engine's entry points: loading the board from the kernel, the board shape, the analysis and the
// component records.
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/engines/thermal/engine_state.h"
#include "platform/shr/settings.h"

namespace oxl::thm {

namespace detail {

// Keeps the thermal engine's state in one process-wide object and provides the calls that fill it.
// The order is fixed: loading collects the components that carry a thermal record, setting the
// board shape turns the outline and those components into solver input, and the analysis solves
// that input and stores the result. Each stage refuses to run without the one before it. Component
// parameters can be read and written by id in between, and a write goes to the design as well as
// to memory. These calls return 1 on success and leave through Engine::fail() with an error code,
// a function code and a message otherwise.
Engine& engine() {
    static Engine e;
    return e;
}

// Empty when the setting is missing or blank. The settings file is switched only if a path was
// given at load time.
QString Engine::libraryFolder() const {
    shr::SettingsService svc;
    if (!iniPath.isEmpty()) svc.SetFileName(iniPath);
    const QString folder = svc.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), QString());
    if (folder.trimmed().isEmpty()) return {};
    return compat::paths::resolvePathNoCase(folder.trimmed());
}

// Sets the lower end and the width of the 16 colour bands, both in fiftieths of a degree. It has
// to run again whenever the result or the scaling parameters change.
void Engine::updateScale() {
    if (!result) return;
    const model::Solution& s = result->solution;
    if (temperatures.scalingMode == 1) {
        // Mode 1 uses the fixed limits: 20 to 100 degrees gives colourMin 1000 and colourGrid 4000
        // / 16 = 250, that is 5 degrees per band.
        result->colourMin = int32_t(std::lround(50 * temperatures.lowerLimit));
        result->colourGrid =
            std::max(1, int32_t(std::lround(50 * (temperatures.upperLimit - temperatures.lowerLimit) / 16)));
    } else {
        // Otherwise the scale follows the result, rounded outwards: 21.25 to 47.75 degrees gives
        // colourMin 1062 and 1325 / 16 = 82.8, so 83. The minimum of 1 in both modes keeps the
        // band calculation from dividing by zero when all temperatures are equal.
        result->colourMin = int32_t(std::floor(50 * s.low));
        result->colourGrid = std::max(1, int32_t(std::ceil(50 * (s.high - s.low) / 16)));
    }
}

// Sorts the footprints into a uniform grid of buckets, stored as one flat list: bucket b owns
// items_[start_[b]] up to, but not including, items_[start_[b + 1]]. Without components start_
// stays empty, and find() takes that as nothing to search.
void FootprintIndex::build(const std::vector<model::ComponentInput>& comps) {
    comps_ = &comps;
    start_.clear();
    items_.clear();
    quads_.clear();
    nx_ = ny_ = 0;
    if (comps.empty()) return;
    double x0 = comps[0].footprint[0].x, x1 = x0, y0 = comps[0].footprint[0].y, y1 = y0;
    for (const auto& c : comps)
        for (const auto& p : c.footprint)
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    // About one bucket per component.
    const double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
    // 100 components spread over 1000 by 1000 units give a bucket size of 100 and 11 buckets each
    // way.
    cell_ = std::max(1.0, std::sqrt(w * h / double(comps.size())));
    nx_ = std::min(2048, int(w / cell_) + 1);
    ny_ = std::min(2048, int(h / cell_) + 1);
    // The size is worked out again because the bucket counts were rounded and capped at 2048. The
    // tiny surplus keeps the far edge below nx_ and ny_, where find() would reject it.
    cell_ = std::max(w / nx_, h / ny_) * 1.000001;
    x0_ = x0, y0_ = y0;
    // Two passes over the footprints: bucket sizes, then the entries.
    start_.assign(size_t(nx_) * ny_ + 1, 0);
    // The range of buckets under each footprint's bounding box, as first and last column, then
    // first and last row. Both passes must use the same ranges, or the entries would not fit the
    // counts.
    std::vector<std::array<int, 4>> spans(comps.size());
    for (size_t k = 0; k < comps.size(); ++k) {
        double fx0 = comps[k].footprint[0].x, fx1 = fx0, fy0 = comps[k].footprint[0].y, fy1 = fy0;
        for (const auto& p : comps[k].footprint)
            fx0 = std::min(fx0, p.x), fx1 = std::max(fx1, p.x), fy0 = std::min(fy0, p.y),
            fy1 = std::max(fy1, p.y);
        spans[k] = {std::clamp(int((fx0 - x0_) / cell_), 0, nx_ - 1),
                    std::clamp(int((fx1 - x0_) / cell_), 0, nx_ - 1),
                    std::clamp(int((fy0 - y0_) / cell_), 0, ny_ - 1),
                    std::clamp(int((fy1 - y0_) / cell_), 0, ny_ - 1)};
        // A component is entered in every bucket its box touches, so find() has to look in one
        // bucket only. Counts go one place further on, ready for the running sum.
        for (int j = spans[k][2]; j <= spans[k][3]; ++j)
            for (int i = spans[k][0]; i <= spans[k][1]; ++i) ++start_[size_t(j) * nx_ + i + 1];
    }
    // Turns counts into start positions: buckets with 2, 0 and 1 entries, held as 0, 2, 0, 1,
    // become 0, 2, 2, 3.
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    items_.resize(size_t(start_.back()));
    quads_.reserve(comps.size());
    for (const auto& c : comps) quads_.push_back(c.footprint);
    // A copy of the starts serves as write positions, leaving start_ itself intact. Components are
    // entered in rising order, which find() relies on.
    std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t k = 0; k < comps.size(); ++k)
        for (int j = spans[k][2]; j <= spans[k][3]; ++j)
            for (int i = spans[k][0]; i <= spans[k][1]; ++i)
                items_[size_t(fill[size_t(j) * nx_ + i]++)] = int32_t(k);
}

// Returns the position in the component list, not the component id, or -1 if no footprint is hit.
int32_t FootprintIndex::find(double x, double y) const {
    if (!comps_ || start_.empty()) return -1;
    const double fi = (x - x0_) / cell_, fj = (y - y0_) / cell_;
    // Checked before the conversion to int, which cuts towards zero and would turn -0.5 into
    // bucket 0.
    if (fi < 0 || fj < 0 || fi >= nx_ || fj >= ny_) return -1;
    const size_t b = size_t(int(fj)) * nx_ + int(fi);
    // Searched backwards, so where footprints overlap the later component is found, the same one
    // that is drawn last and lies on top.
    for (int32_t e = start_[b + 1] - 1; e >= start_[b]; --e) {
        const int32_t k = items_[size_t(e)];
        const auto& q = quads_[size_t(k)];
        int pos = 0, neg = 0;
        for (int k = 0; k < 4; ++k) {
            const auto& a = q[size_t(k)];
            const auto& b = q[size_t((k + 1) % 4)];
            // The sign tells on which side of the edge the point lies. In a footprint with area, a
            // point inside has the same side for all four edges. Either side will do, because
            // mirrored footprints run round the other way, and a point on an edge gives 0 and
            // counts for neither.
            const double c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            pos += c > 0, neg += c < 0;
        }
        if (pos == 0 || neg == 0) return k;
    }
    return -1;
}

namespace {

// Writes the value in little-endian order whatever the host's order is. Floating values pass
// through a 64-bit pattern, so that branch is for double only.
template <typename T>
void put(uint8_t* at, T v) {
    static_assert(sizeof(T) <= 8);
    if constexpr (std::is_floating_point_v<T>) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, at);
    } else {
        qToLittleEndian(v, at);
    }
}
// The counterpart of put(), with the same restriction to double for floating values.
template <typename T>
T get(const uint8_t* at) {
    if constexpr (std::is_floating_point_v<T>) {
        const uint64_t bits = qFromLittleEndian<uint64_t>(at);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    } else {
        return qFromLittleEndian<T>(at);
    }
}

// A point of the package frame placed as the kernel places symbol points: turned, mirrored, moved.
model::Point place(double px, double py, const LoadedComponent& c) {
    // Angles are in thousandths of a degree: 90000 is a quarter turn.
    const double r = c.angle / 1000.0 * M_PI / 180.0;
    double x = px * std::cos(r) - py * std::sin(r), y = px * std::sin(r) + py * std::cos(r);
    // Mirroring must follow the turn. The point (10, 5) turned by 90 degrees is (-5, 10) and
    // mirrored (5, 10); mirrored first it would end at (-5, -10).
    if (c.mirrored) x = -x;
    return {x + c.x, y + c.y};
}

// A design name (Windows-1252) as the messages carry it: UTF-8.
std::string messageText(const std::string& name) {
    return compat::fromAnsi(QByteArrayView(name.data(), qsizetype(name.size()))).toStdString();
}

// Leaves out untouched unless a full record was read and decoded, so a missing stream and a short
// one are treated alike, as no record.
bool readRecord(int32_t handle, ComponentRecordLC& out) {
    const int32_t map = O_GetFileMap(handle);
    const int32_t file = map ? OM_FindName(map, "$PART_THERMO_LC") : 0;
    if (file <= 0) return false;
    uint8_t bytes[kComponentRecordSize] = {};
    FO_Seek(handle, file, 0, 0);
    if (FO_Read(handle, file, bytes, kComponentRecordSize) != kComponentRecordSize) return false;
    auto rec = DecodeComponentRecord(bytes);
    if (!rec) return false;
    out = *rec;
    return true;
}

}  // namespace

}  // namespace detail

using namespace detail;

// The offsets are the stored format and have to match DecodeComponentRecord(). Bytes that no field
// covers, such as 46 and 47 after the duty, stay zero from the initialisation.
std::array<uint8_t, kComponentRecordSize> EncodeComponentRecord(const ComponentRecordLC& rec) {
    std::array<uint8_t, kComponentRecordSize> b{};
    const ComponentThermalParams& p = rec.params;
    put<int32_t>(&b[0], rec.version);
    put<int32_t>(&b[4], rec.componentId);
    put<int32_t>(&b[8], p.packageCode);
    put<double>(&b[12], p.minPower);
    put<double>(&b[20], p.maxPower);
    put<double>(&b[28], p.rjc);
    put<double>(&b[36], p.rca);
    // Stored in 16 bits; the clamp stops a larger value from wrapping round to a different number.
    put<int16_t>(&b[44], int16_t(std::clamp(p.duty, -32768, 32767)));
    put<double>(&b[48], p.fanSpeed);
    put<double>(&b[56], p.rHeatSink);
    put<double>(&b[64], p.rInterface);
    b[72] = p.fan;
    b[73] = p.heatSink;
    b[74] = p.interface;
    return b;
}

// A shorter span gives nothing; in a longer one the bytes after the record are ignored.
std::optional<ComponentRecordLC> DecodeComponentRecord(std::span<const uint8_t> b) {
    if (b.size() < size_t(kComponentRecordSize)) return std::nullopt;
    ComponentRecordLC rec;
    ComponentThermalParams& p = rec.params;
    rec.version = get<int32_t>(&b[0]);
    rec.componentId = get<int32_t>(&b[4]);
    p.packageCode = get<int32_t>(&b[8]);
    p.minPower = get<double>(&b[12]);
    p.maxPower = get<double>(&b[20]);
    p.rjc = get<double>(&b[28]);
    p.rca = get<double>(&b[36]);
    p.duty = get<int16_t>(&b[44]);
    p.fanSpeed = get<double>(&b[48]);
    p.rHeatSink = get<double>(&b[56]);
    p.rInterface = get<double>(&b[64]);
    p.fan = b[72];
    p.heatSink = b[73];
    p.interface = b[74];
    return rec;
}

// Everything derived from the previous design is dropped before reading starts. If a read fails,
// loaded stays false and the board shape cannot be set.
int32_t THM_A_Oxlen_LoadDataBase(std::string_view iniPath) {
    Engine& e = engine();
    e.clearError();
    e.iniPath = QFile::decodeName(QByteArray(iniPath.data(), qsizetype(iniPath.size())));
    e.loaded = false;
    e.components.clear();
    e.componentById.clear();
    e.shape.reset();
    e.result.reset();
    const int32_t map = DB_LayCompMap();
    if (!DB_DataBase() || !map) return e.fail(kErrBoardNotLoaded, kFnLoadDataBase, "No design is open");
    int32_t pos = OM_GetFirst(map);
    // OM_SearchMask() moves pos along with each call, and an id of 0 ends the loop.
    while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        if (id <= 0) continue;
        LoadedComponent c;
        if (!readRecord(L_Component(id), c.record)) continue;  // without a record: not analysed
        // From here on the component is known to take part in the analysis, so a failed read ends
        // the whole load instead of skipping the component.
        KLayoutCompRecord rec{};
        if (!L_ReadComponent(id, rec))
            return e.fail(kErrComponentRead, kFnLoadDataBase,
                          "L_ReadComponent failed on component " + std::to_string(id));
        c.id = id;
        c.name = rec.name ? rec.name : "";
        c.x = rec.x, c.y = rec.y, c.angle = rec.angle;
        c.mirrored = (rec.status & 2) != 0;
        c.packageId = rec.packageId;
        c.partId = rec.partId;
        if (c.partId) {
            // Neither the device nor the symbol contents are used; the two reads only decide
            // whether loading fails. A component without a part skips the first one.
            KDeviceRecord dev{};
            if (!D_ReadDevice(c.partId, dev))
                return e.fail(kErrPartRead, kFnLoadDataBase,
                              "D_ReadDevice failed on part of " + messageText(c.name));
        }
        KSymbolRecord sym{};
        if (!L_ReadSymbol(id, sym))
            return e.fail(kErrPackageRead, kFnLoadDataBase,
                          "L_ReadSymbol failed on package of " + messageText(c.name));
        // The frame is wanted in the package's own coordinates, since place() applies the
        // component's angle, mirroring and position later. With a location left set they would
        // count twice.
        S_SetCompLocation(0, 0, 0, 0);
        if (!S_FrameSymbolItems(c.packageId, 1, c.frame)) c.frame = KRect{0, 0, 0, 0};
        // The index is taken before the push_back, so it is the position the new entry gets. Such
        // indices stay valid because components are only appended, or cleared together with this
        // map.
        e.componentById[id] = e.components.size();
        e.components.push_back(std::move(c));
    }
    e.loaded = true;
    return 1;
}

// Drops the components, shape and result but keeps the settings path, the board, cooling and
// temperature parameters and the last error.
int32_t THM_A_DeleteDataBase() {
    Engine& e = engine();
    e.loaded = false;
    e.components.clear();
    e.componentById.clear();
    e.shape.reset();
    e.result.reset();
    return 1;
}

int32_t THM_A_ErrorCode() {
    return engine().errorCode;
}
int32_t THM_A_ErrorFunc() {
    return engine().errorFunc;
}
std::string THM_A_ErrorMessage() {
    return engine().errorMessage;
}

// Builds the solver input in a local object and stores it only after the last check. A failure
// therefore leaves no shape, and the analysis refuses to run until a later call succeeds. An
// earlier result is not touched here.
int32_t THM_A_BoardShapeSet() {
    Engine& e = engine();
    e.clearError();
    e.shape.reset();
    if (!e.loaded) return e.fail(kErrBoardNotLoaded, kFnBoardShapeSet, "Board is not loaded");
    KRect frame{};
    KTraceRecord trace{};
    if (!T_FrameTraceLines(-1, 63, frame) || !T_ReadTrace(-1, trace))
        return e.fail(kErrBoardNotLoaded, kFnBoardShapeSet, "The board has no outline");
    model::BoardInput in;
    for (int32_t r = 1; r <= trace.recordCount; ++r) {
        KTracePointRecord p{};
        if (!T_ReadRecord(-1, r, p))
            return e.fail(kErrItemRead, kFnBoardShapeSet, "Cannot read the board outline");
        if (p.flags & 16) continue;  // arcs are taken by their end points
        const model::Point q{double(p.x), double(p.y)};
        // A point equal to the one before it would make an edge of zero length. Exact comparison
        // works because the coordinates come from integers.
        if (!in.outline.empty() && in.outline.back().x == q.x && in.outline.back().y == q.y) continue;
        in.outline.push_back(q);
    }
    // The outline is held open, with the last point joined to the first implicitly. A rectangle
    // given as five points, the last equal to the first, is kept as four.
    if (in.outline.size() > 1 && in.outline.front().x == in.outline.back().x &&
        in.outline.front().y == in.outline.back().y)
        in.outline.pop_back();
    // Counted after arcs and repeated points have been dropped.
    if (in.outline.size() > 100)
        return e.fail(kErrTooComplexShape, kFnBoardShapeSet,
                      "The board outline has more than 100 bending points");
    if (in.outline.size() < 3)
        return e.fail(kErrBoardNotLoaded, kFnBoardShapeSet, "The board outline is incomplete");
    if (e.components.size() > 10000)
        return e.fail(kErrTooManyComponents, kFnBoardShapeSet, "More than 10000 components");
    for (const LoadedComponent& c : e.components) {
        model::ComponentInput ci;
        ci.id = c.id;
        ci.origin = {double(c.x), double(c.y)};
        const KRect& f = c.frame;
        // The corner order matters: drawComponents() takes corners 0 to 1 as the width and 0 to 3
        // as the height.
        ci.footprint = {place(f.x1, f.y1, c), place(f.x2, f.y1, c), place(f.x2, f.y2, c),
                        place(f.x1, f.y2, c)};
        ci.params = c.record.params;
        in.components.push_back(ci);
    }
    in.board = e.board;
    in.cooling = e.cooling;
    in.ambient = e.temperatures.ambient;
    in.raster = e.temperatures.rasterSize;
    // The grid is built here so that a board too big for the solver is refused with the shape.
    model::Solver probe;
    if (const int32_t code = probe.build(in)) {
        return e.fail(code, kFnBoardShapeSet,
                      code == kErrTooBigBoard ? "Too big board: more than 250000 cells at this raster size"
                                              : "The board outline encloses no area");
    }
    e.shape = std::move(in);
    return 1;
}

// Works on a copy of the stored shape. Outline, positions and footprints stay as they were when
// the shape was taken, and a previous result survives if the run fails.
int32_t THM_A_AnalyseBoard() {
    Engine& e = engine();
    e.clearError();
    if (!e.shape) return e.fail(kErrBoardNotLoaded, kFnAnalyseBoard, "Board is not loaded");
    model::BoardInput in = *e.shape;
    // Parameters or records changed since the shape was taken count for this run.
    in.board = e.board;
    in.cooling = e.cooling;
    in.ambient = e.temperatures.ambient;
    // Only parameters are refreshed. A component added since the shape was taken is not in this
    // list and waits for the next board shape.
    for (auto& ci : in.components) {
        const auto it = e.componentById.find(ci.id);
        if (it != e.componentById.end()) ci.params = e.components[it->second].record.params;
    }
    model::Solver solver;
    if (const int32_t code = solver.build(in))
        return e.fail(code, kFnAnalyseBoard, "The board cannot be laid out on the grid");
    auto solution = solver.solve();
    if (!solution) return e.fail(kErrTooBigBoard, kFnAnalyseBoard, "The heat balance could not be solved");
    Result r;
    r.grid = solver.grid();
    r.solution = std::move(*solution);
    r.components = std::move(in.components);
    r.outline = std::move(in.outline);
    e.result = std::move(r);
    // Built only now because the index keeps a pointer to the component list; built before the
    // move, it would point into the local result. The scale also needs the result in place.
    e.result->index.build(e.result->components);
    e.updateScale();
    return 1;
}

// Codes 1 to 6 have fixed replacements and 10 to 54 stay as they are. Anything else becomes 54: 12
// stays 12, while 0, 7 and 60 give 54.
int32_t MapPackageCode(int32_t code) {
    switch (code) {
        case 1:
            return 39;
        case 2:
            return 36;
        case 3:
            return 30;
        case 4:
            return 33;
        case 5:
            return 42;
        case 6:
            return 15;
        default:
            return code < 10 || code > 54 ? 54 : code;
    }
}

// Answers from memory without reading the design again, and leaves p untouched on failure.
int32_t THM_A_ComponentGet(int32_t id, ComponentThermalParams& p) {
    Engine& e = engine();
    e.clearError();
    const auto it = e.componentById.find(id);
    if (it == e.componentById.end())
        return e.fail(kErrComponentRead, kFnComponent, "The component has no thermal record");
    p = e.components[it->second].record.params;
    return 1;
}

// Checks the values, writes the record into the component's own map and only then updates the copy
// in memory, so a failed write leaves that copy as it was.
int32_t THM_A_ComponentSet(int32_t id, const ComponentThermalParams& p) {
    Engine& e = engine();
    e.clearError();
    // Comparisons with NaN are false, so the sign checks let it through. The sum catches it, as it
    // is finite only if every term is.
    if (p.minPower < 0 || p.maxPower < 0 || p.rjc < 0 || p.rca < 0 || p.duty < 0 || p.duty > 100 ||
        p.fanSpeed < 0 || p.rHeatSink < 0 || p.rInterface < 0 ||
        !std::isfinite(p.minPower + p.maxPower + p.rjc + p.rca + p.fanSpeed + p.rHeatSink + p.rInterface))
        return e.fail(kErrBadValue, kFnComponent, "Component thermal values must be finite and not negative");
    const int32_t handle = L_Component(id);
    KLayoutCompRecord rec{};
    if (!handle || !L_ReadComponent(id, rec))
        return e.fail(kErrComponentRead, kFnComponent,
                      "L_ReadComponent failed on component " + std::to_string(id));
    auto it = e.componentById.find(id);
    ComponentRecordLC lc;
    // Starting from the record already held keeps its componentId; version and parameters are
    // replaced below.
    if (it != e.componentById.end()) lc = e.components[it->second].record;
    lc.version = 3;
    lc.params = p;
    const int32_t map = O_GetFileMap(handle);
    int32_t file = map ? OM_FindName(map, "$PART_THERMO_LC") : 0;
    // The stream is created at the first write and reused afterwards.
    if (file <= 0) file = FO_CreateFile(handle, 0, "$PART_THERMO_LC");
    const auto bytes = EncodeComponentRecord(lc);
    if (file <= 0 || FO_Seek(handle, file, 0, 0) < 0 ||
        FO_Write(handle, file, bytes.data(), kComponentRecordSize) != kComponentRecordSize)
        return e.fail(kErrComponentRead, kFnComponent,
                      "Cannot write the thermal record of component " + std::to_string(id));
    // Cuts off whatever an older, longer stream still holds behind the record.
    FO_SetLength(handle, file, kComponentRecordSize);
    // Sets the first four bytes of the table to the integer 1. The copy by memcpy needs no
    // alignment of the byte pointer.
    if (uint8_t* t18 = E_SysTable(18)) {
        const int32_t one = 1;
        std::memcpy(t18, &one, 4);
    }
    if (it == e.componentById.end()) {
        // A component that had no record joins the analysis from the next board shape on.
        LoadedComponent c;
        c.id = id;
        c.name = rec.name ? rec.name : "";
        c.x = rec.x, c.y = rec.y, c.angle = rec.angle;
        c.mirrored = (rec.status & 2) != 0;
        c.packageId = rec.packageId;
        c.partId = rec.partId;
        // The same reset as when loading, so that this frame is in package coordinates too.
        S_SetCompLocation(0, 0, 0, 0);
        if (!S_FrameSymbolItems(c.packageId, 1, c.frame)) c.frame = KRect{0, 0, 0, 0};
        c.record = lc;
        e.componentById[id] = e.components.size();
        e.components.push_back(std::move(c));
    } else {
        e.components[it->second].record = lc;
    }
    return 1;
}

}  // namespace oxl::thm
