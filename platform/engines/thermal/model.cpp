// Grid, physics and the Eigen solution of the steady-state heat balance.
#include "platform/engines/thermal/model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace oxl::thm::model {

namespace {

using Clock = std::chrono::steady_clock;

// Turns a board outline with its components into a grid of square cells and solves the steady heat
// balance on it. The build step lays out the cells, derives the conductances and fixes the
// sparsity pattern of one symmetric matrix, with the cells first and one row per component after
// them. The solve step then repeats: it computes heat transfer coefficients from the last
// temperatures, adds them to the stored base matrix, factorizes and solves, until the temperatures
// settle. It relies on the positions and base values the build step stored, so it may run only
// after a build that returned 0.
double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double polygonArea(const std::vector<Point>& p) {
    double s = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    // The sign of the sum depends on the turning sense, so the absolute value accepts outlines
    // drawn either way.
    return std::abs(s) / 2;
}

double polygonPerimeter(const std::vector<Point>& p) {
    double s = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i)
        s += std::hypot(p[(i + 1) % n].x - p[i].x, p[(i + 1) % n].y - p[i].y);
    return s;
}

// Inside a convex quadrilateral given in order (either turning sense).
bool insideQuad(const std::array<Point, 4>& q, Point p) {
    int pos = 0, neg = 0;
    for (int k = 0; k < 4; ++k) {
        const Point& a = q[size_t(k)];
        const Point& b = q[size_t((k + 1) % 4)];
        const double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (c > 0) ++pos;
        if (c < 0) ++neg;
    }
    // A point on an edge gives a zero cross product, counts for neither side and so is inside.
    return pos == 0 || neg == 0;
}

double quadArea(const std::array<Point, 4>& q) {
    return polygonArea(std::vector<Point>(q.begin(), q.end()));
}

}  // namespace

// Free convection in W/(m²K) from the temperature rise and a length in metres. With dT 16 and
// length 1 the fourth root is 2, giving 2.84 for a vertical face, 2.64 for an upper and 1.18 for a
// lower one. The floor on dT also covers cells at or below ambient, where a negative base would
// make pow return NaN.
double NaturalCoefficient(bool vertical, bool upper, double dT, double length) {
    dT = std::max(dT, 0.1);
    length = std::max(length, 1e-6);
    if (vertical) return 1.42 * std::pow(dT / length, 0.25);
    return (upper ? 1.32 : 0.59) * std::pow(dT / length, 0.25);
}

// The T⁴ law divided by the temperature difference: multiplied by (t - ta) it gives back t⁴ - ta⁴.
// This lets radiation enter the linear system as a plain coefficient, recomputed on each pass. The
// sums need kelvin, hence the offsets.
double RadiationCoefficient(double emissivity, double tC, double ambientC) {
    const double t = tC + 273.15, ta = ambientC + 273.15;
    return emissivity * kStefanBoltzmann * (t * t + ta * ta) * (t + ta);
}

// Conductance per square metre between a package and the board; build() multiplies it by the
// footprint area. The stored code is mapped first, so the cases are mapped codes, and codes not
// listed get 500.
double MountingCoefficient(int32_t stored) {
    const int32_t code = MapPackageCode(stored);
    switch (code) {
        case 10:
        case 11:
        case 12:
        case 19:
        case 22:
        case 28:
        case 29:
        case 30:
        case 49:
        case 50:
        case 51:
            return 1500;
        case 20:
        case 21:
        case 23:
        case 24:
            return 3000;
        default:
            if ((code >= 31 && code <= 39) || (code >= 43 && code <= 48)) return 300;
            return 500;
    }
}

// Sheet conductance in W/K, laminate and copper in parallel, the copper scaled by its coverage in
// percent. Between square cells the width and the distance cancel, so the value serves for any
// raster. The clamp keeps the laminate term from going negative when the copper is thicker than
// the board.
double SheetConductance(const BoardThermalParams& b) {
    const double tb = b.thickness * 1e-3, tcu = b.copperThickness * 1e-3;
    return b.conductivity * std::max(tb - tcu, 0.0) + kCopperConductivity * tcu * (b.surfaceCopper / 100.0);
}

// Replaces the earlier model at once, so after a non-zero return neither the old nor the new one
// can be solved.
int32_t Solver::build(const BoardInput& input) {
    in_ = input;
    grid_ = Grid{};
    compCells_.clear();
    const std::vector<Point>& poly = in_.outline;
    if (poly.size() < 3 || in_.raster <= 0) return kErrBoardNotLoaded;
    const double area = polygonArea(poly);
    if (area <= 0) return kErrBoardNotLoaded;
    const double a = in_.raster;
    // The count of centres inside stays close to area / a²; far beyond the limit is refused before any grid
    // is laid out.
    if (area / (a * a) > 2.0 * kMaxActiveCells + 4.0 * polygonPerimeter(poly) / a) return kErrTooBigBoard;
    double xmin = poly[0].x, xmax = xmin, ymin = poly[0].y, ymax = ymin;
    for (const Point& p : poly) {
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    const double nxD = std::ceil((xmax - xmin) / a), nyD = std::ceil((ymax - ymin) / a);
    // The index holds one entry per position of the bounding box, so a long thin diagonal outline
    // can be too big here despite its small area.
    if (nxD * nyD > 16.0e6) return kErrTooBigBoard;
    grid_.nx = std::max(1, int(nxD));
    grid_.ny = std::max(1, int(nyD));
    grid_.x0 = xmin;
    grid_.y0 = ymin;
    grid_.a = a;
    grid_.index.assign(size_t(grid_.nx) * grid_.ny, -1);
    std::vector<double> cross;
    for (int j = 0; j < grid_.ny; ++j) {
        const double yc = ymin + (j + 0.5) * a;
        cross.clear();
        for (size_t k = 0, n = poly.size(); k < n; ++k) {
            const Point& p = poly[k];
            const Point& q = poly[(k + 1) % n];
            // Counting only one end as above the line makes a vertex on it count once and skips
            // horizontal edges, which would divide by zero. The crossings of a closed outline
            // therefore come in pairs.
            if ((p.y > yc) != (q.y > yc)) cross.push_back(p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y));
        }
        std::sort(cross.begin(), cross.end());
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            // Cells whose centre lies strictly between the two crossings.
            const int i0 = std::max(0, int(std::floor((cross[k] - xmin) / a - 0.5)) + 1);
            // With xmin 0, raster 2 and crossings at 1 and 7, i0 is 1 and i1 is 2: the centres 3
            // and 5 are taken, while those at 1 and 7 lie on the outline and are not.
            const int i1 = std::min(grid_.nx - 1, int(std::ceil((cross[k + 1] - xmin) / a - 0.5)) - 1);
            for (int i = i0; i <= i1; ++i) {
                if (grid_.active() >= kMaxActiveCells) return kErrTooBigBoard;
                // The number of cells so far becomes the index, so cells are numbered row by row.
                // The matrix assembly relies on this order.
                grid_.index[size_t(j) * grid_.nx + i] = grid_.active();
                grid_.cellAt.push_back(j * grid_.nx + i);
            }
        }
    }
    if (grid_.active() == 0) return kErrBoardNotLoaded;
    const int32_t n = grid_.active();
    const double am = a * kMetresPerUnit;

    boundarySides_.assign(size_t(n), 0);
    forced_.assign(size_t(n), 0.0);
    const CoolingParams& c = in_.cooling;
    const double fanD = std::max(0, c.fanDistance) * 1e-3;
    // Forced convection at a point, falling with its distance from the edge where the air enters;
    // direction 1 blows from the low x side. Without a valid direction or air speed it is 0.
    auto forcedAt = [&](Point p) {
        if (c.direction < 1 || c.direction > 4 || c.airVelocity <= 0) return 0.0;
        double x = 0;
        switch (c.direction) {
            case 1:
                x = p.x - xmin;
                break;
            case 2:
                x = xmax - p.x;
                break;
            case 3:
                x = ymax - p.y;
                break;
            default:
                x = p.y - ymin;
                break;
        }
        // A component's origin may lie upstream of the board edge, and a negative distance could
        // break the root below. Half a cell is added there so that the edge itself does not divide
        // by zero.
        x = std::max(x, 0.0) * kMetresPerUnit;
        return 1.94 * std::sqrt(c.airVelocity / (x + fanD + am / 2));
    };
    for (int32_t k = 0; k < n; ++k) {
        const int i = grid_.cellAt[size_t(k)] % grid_.nx, j = grid_.cellAt[size_t(k)] / grid_.nx;
        // Counts the sides without a neighbouring cell, 0 to 4. They lose heat through the board's
        // edge, along cutouts in the outline as well.
        uint8_t sides = 0;
        for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            if (grid_.at(i + di, j + dj) < 0) ++sides;
        boundarySides_[size_t(k)] = sides;
        forced_[size_t(k)] = forcedAt(grid_.centre(i, j));
    }
    gs_ = SheetConductance(in_.board);
    lv_ = (ymax - ymin) * kMetresPerUnit;
    // Characteristic length of a horizontal face, area over perimeter: a board of 100 by 50 units
    // gives 5000 / 300, about 16.7 units.
    lh_ = area / polygonPerimeter(poly) * kMetresPerUnit;

    // Components: cells under the footprint, conductances to the board and to the air, power.
    const size_t m = in_.components.size();
    compCells_.assign(m, {});
    gcb_.assign(m, 0.0), gca_.assign(m, 0.0), pc_.assign(m, 0.0);
    for (size_t ci = 0; ci < m; ++ci) {
        const ComponentInput& comp = in_.components[ci];
        const ComponentThermalParams& p = comp.params;
        double fx0 = comp.footprint[0].x, fx1 = fx0, fy0 = comp.footprint[0].y, fy1 = fy0;
        for (const Point& q : comp.footprint) {
            fx0 = std::min(fx0, q.x), fx1 = std::max(fx1, q.x);
            fy0 = std::min(fy0, q.y), fy1 = std::max(fy1, q.y);
        }
        const int i0 = std::max(0, int(std::floor((fx0 - xmin) / a))),
                  i1 = std::min(grid_.nx - 1, int((fx1 - xmin) / a));
        const int j0 = std::max(0, int(std::floor((fy0 - ymin) / a))),
                  j1 = std::min(grid_.ny - 1, int((fy1 - ymin) / a));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const int32_t k = grid_.at(i, j);
                if (k >= 0 && insideQuad(comp.footprint, grid_.centre(i, j))) compCells_[ci].push_back(k);
            }
        // A footprint smaller than a cell can miss every centre; it then heats the cell under its
        // origin. If that lies off the board too, the component keeps no contact and cools to the
        // air alone.
        if (compCells_[ci].empty()) {
            const int32_t k = grid_.at(int(std::floor((comp.origin.x - xmin) / a)),
                                       int(std::floor((comp.origin.y - ymin) / a)));
            if (k >= 0) compCells_[ci].push_back(k);
        }
        double ac = quadArea(comp.footprint) * kMetresPerUnit * kMetresPerUnit;
        // A footprint without area counts as one cell, so the contact conductance and the fan
        // formula below stay finite.
        if (ac <= 0) ac = am * am;
        gcb_[ci] = compCells_[ci].empty() ? 0.0 : MountingCoefficient(p.packageCode) * ac;
        double hAir = forcedAt(comp.origin);
        if (p.fan && p.fanSpeed > 0) hAir = std::max(hAir, 1.94 * std::sqrt(p.fanSpeed / std::sqrt(ac)));
        // Moving air scales the cooling up but never below the still-air figure: hAir 25 gives a
        // factor of 2.5, anything up to 10 gives 1.
        const double f = std::max(1.0, hAir / 10.0);
        double g = f / std::max(p.rca, 1e-3);
        if (p.heatSink) {
            const double ri = p.interface ? p.rInterface : 0.5;
            // The heat sink is a second path beside the case. Air flow improves the sink but not
            // the interface: with f 2, a sink of 4 K/W and an interface of 0.5, it adds 1 / (2 +
            // 0.5) = 0.4 W/K.
            g += 1.0 / std::max(p.rHeatSink / f + ri, 1e-3);
        }
        gca_[ci] = g;
        // The duty is a percentage, and the minimum power is a floor: 2 W at 50 % gives 1 W, or
        // 1.2 W if that is the minimum.
        pc_[ci] = std::max(p.minPower, p.maxPower * p.duty / 100.0);
    }

    // The fixed pattern: lower triangle of cells (4-neighbours), then the components.
    using Triplet = Eigen::Triplet<double>;
    std::vector<Triplet> trip;
    trip.reserve(size_t(n) * 3 + m * 4);
    std::vector<double> diag(size_t(n + int32_t(m)), 0.0);
    for (int32_t k = 0; k < n; ++k) {
        const int i = grid_.cellAt[size_t(k)] % grid_.nx, j = grid_.cellAt[size_t(k)] / grid_.nx;
        for (auto [di, dj] : {std::pair{-1, 0}, {0, -1}}) {
            const int32_t q = grid_.at(i + di, j + dj);
            if (q < 0) continue;
            trip.emplace_back(k, q, -gs_);  // k > q: both lie below the diagonal's row order
            diag[size_t(k)] += gs_;
            diag[size_t(q)] += gs_;
        }
    }
    for (size_t ci = 0; ci < m; ++ci) {
        const int32_t row = n + int32_t(ci);
        const auto& cells = compCells_[ci];
        if (!cells.empty()) {
            const double share = gcb_[ci] / double(cells.size());
            for (int32_t k : cells) {
                // Component rows come after all cells, so this entry also lies in the lower
                // triangle, the only one the factorization reads.
                trip.emplace_back(row, k, -share);
                diag[size_t(k)] += share;
            }
        }
        // The conductance to the air is above zero, so even a component without contact has a
        // solvable row.
        diag[size_t(row)] += gcb_[ci] + gca_[ci];
    }
    // Each diagonal entry is stored even when it is zero, as on a board of one cell, because
    // solve() writes to these places.
    for (size_t k = 0; k < diag.size(); ++k) trip.emplace_back(int(k), int(k), diag[k]);
    const int32_t total = n + int32_t(m);
    matrix_.resize(total, total);
    matrix_.setFromTriplets(trip.begin(), trip.end());  // duplicates (a cell shared twice) are summed
    matrix_.makeCompressed();
    base_.assign(matrix_.valuePtr(), matrix_.valuePtr() + matrix_.nonZeros());
    diagPos_.resize(size_t(n));
    // Offsets into the value array, not pointers. They hold as long as the pattern does not
    // change, and coeffRef inserts nothing because the entries exist.
    for (int32_t k = 0; k < n; ++k) diagPos_[size_t(k)] = &matrix_.coeffRef(k, k) - matrix_.valuePtr();
    rhs_.setZero(total);
    return 0;
}

void Solver::coefficients(const Eigen::VectorXd& t, const std::optional<FixedCoefficients>& fixed,
                          std::vector<double>& face, std::vector<double>& edge) const {
    const int32_t n = grid_.active();
    const double ta = in_.ambient;
    const bool vertical = in_.board.orientation >= 0.5;
    for (int32_t k = 0; k < n; ++k) {
        if (fixed) {
            // The face value stands for both board sides together, so a fixed coefficient given
            // per side is doubled.
            face[size_t(k)] = 2 * fixed->face;
            edge[size_t(k)] = fixed->edge;
            continue;
        }
        const double dT = t[k] - ta;
        const double hf3 = std::pow(forced_[size_t(k)], 3);
        const double hr = RadiationCoefficient(in_.board.emissivity, t[k], ta);
        double h = 0;
        if (vertical) {
            const double hn = NaturalCoefficient(true, true, dT, lv_);
            // Natural and forced convection are blended by the cube root of the summed cubes, so
            // the stronger one dominates: 5 and 10 give about 10.4. Radiation is added outside the
            // root, and the 2 covers both sides.
            h = 2 * (std::cbrt(hn * hn * hn + hf3) + hr);
        } else {
            const double hu = NaturalCoefficient(false, true, dT, lh_),
                         hl = NaturalCoefficient(false, false, dT, lh_);
            h = std::cbrt(hu * hu * hu + hf3) + std::cbrt(hl * hl * hl + hf3) + 2 * hr;
        }
        face[size_t(k)] = h;
        // The narrow edge gets natural convection only, as a vertical face, in either orientation.
        edge[size_t(k)] = NaturalCoefficient(true, true, dT, lv_);
    }
}

// Returns nothing when a factorization fails or a temperature is not finite. Running out of passes
// is no failure: the last temperatures come back without converged being set.
std::optional<Solution> Solver::solve(std::optional<FixedCoefficients> fixed) {
    const auto started = Clock::now();
    const int32_t n = grid_.active();
    const int32_t m = int32_t(in_.components.size());
    const double ta = in_.ambient;
    const double am = grid_.a * kMetresPerUnit;
    const double cellArea = am * am, edgeArea = in_.board.thickness * 1e-3 * am;
    Solution s;
    // Starting above ambient gives the first pass a realistic temperature rise for its
    // coefficients.
    Eigen::VectorXd t = Eigen::VectorXd::Constant(n + m, ta + 10.0);
    std::vector<double> face(static_cast<size_t>(n) + 0), edge(static_cast<size_t>(n) + 0);
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt;
    // The pattern is the same in every pass, so the ordering is worked out once and only the
    // numbers are factorized again.
    ldlt.analyzePattern(matrix_);
    s.assemblySeconds = seconds(started);
    const auto iterStart = Clock::now();
    for (int it = 1; it <= 50; ++it) {
        coefficients(t, fixed, face, edge);
        // The matrix still holds the last pass's surface terms; without this copy they would pile
        // up.
        std::memcpy(matrix_.valuePtr(), base_.data(), base_.size() * sizeof(double));
        double* values = matrix_.valuePtr();
        for (int32_t k = 0; k < n; ++k) {
            const double g =
                cellArea * face[size_t(k)] + boundarySides_[size_t(k)] * edgeArea * edge[size_t(k)];
            values[diagPos_[size_t(k)]] += g;
            // The loss g * (t - ta) is split: g goes on the diagonal and g * ta to the right-hand
            // side.
            rhs_[k] = g * ta;
        }
        for (int32_t c = 0; c < m; ++c) rhs_[n + c] = pc_[size_t(c)] + gca_[size_t(c)] * ta;
        ldlt.factorize(matrix_);
        if (ldlt.info() != Eigen::Success) return std::nullopt;
        Eigen::VectorXd next = ldlt.solve(rhs_);
        if (ldlt.info() != Eigen::Success || !next.allFinite()) return std::nullopt;
        // The largest change in any cell or component decides. With fixed coefficients the second
        // pass repeats the first and ends the loop.
        const double change = (next - t).cwiseAbs().maxCoeff();
        t = std::move(next);
        s.iterations = it;
        if (change < 0.01) {
            s.converged = true;
            break;
        }
    }
    s.iterationSeconds = seconds(iterStart);
    // Losses with the coefficients the last system was built from.
    for (int32_t k = 0; k < n; ++k) {
        s.faceLoss += cellArea * face[size_t(k)] * (t[k] - ta);
        s.edgeLoss += boundarySides_[size_t(k)] * edgeArea * edge[size_t(k)] * (t[k] - ta);
    }
    s.cell.assign(t.data(), t.data() + n);
    s.caseT.resize(size_t(m)), s.junctionT.resize(size_t(m)), s.power.resize(size_t(m));
    for (int32_t c = 0; c < m; ++c) {
        const double tc = t[n + c];
        s.caseT[size_t(c)] = tc;
        s.power[size_t(c)] = pc_[size_t(c)];
        // A case at 80 degrees with 2 W and an rjc of 5 puts the junction at 90.
        s.junctionT[size_t(c)] = tc + pc_[size_t(c)] * in_.components[size_t(c)].params.rjc;
        s.caseLoss += gca_[size_t(c)] * (tc - ta);
    }
    const auto [lo, hi] = std::minmax_element(s.cell.begin(), s.cell.end());
    s.boardLow = s.low = *lo;
    s.boardHigh = s.high = *hi;
    // low and high take in the component cases, while boardLow and boardHigh cover the cells
    // alone.
    for (double tc : s.caseT) s.low = std::min(s.low, tc), s.high = std::max(s.high, tc);
    return s;
}

}  // namespace oxl::thm::model
