#pragma once
// The physical model and its numerical solution, free of the kernel: a board outline with component
// footprints becomes a grid of square cells, the steady-state heat balance becomes a symmetric positive
// definite system solved with Eigen's SimplicialLDLT, and the non-linear film coefficients are met by
// Picard iteration.
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "oxlthm2k_export.h"
#include "platform/engines/thermal/oxlthm2k.h"

namespace oxl::thm::model {

inline constexpr int kMaxActiveCells = 250000;
inline constexpr double kMetresPerUnit = 1e-8;  // design units to metres
inline constexpr double kCopperConductivity = 390.0;
inline constexpr double kStefanBoltzmann = 5.670e-8;

struct Point {
    double x = 0, y = 0;  // design units
};

struct ComponentInput {
    int32_t id = 0;
    Point origin;                    // the component's position
    std::array<Point, 4> footprint;  // corners of the placed package frame, in order around it
    ComponentThermalParams params;
};

struct BoardInput {
    std::vector<Point> outline;  // closed polygon, the last point joins the first
    std::vector<ComponentInput> components;
    BoardThermalParams board;
    CoolingParams cooling;
    double ambient = 25.0;    // °C
    int32_t raster = 254000;  // design units
};

struct Grid {
    int nx = 0, ny = 0;
    double x0 = 0, y0 = 0;        // lower left corner of cell (0, 0), design units
    double a = 0;                 // cell side, design units
    std::vector<int32_t> index;   // nx * ny, row by row from the bottom; -1 inactive
    std::vector<int32_t> cellAt;  // active cell -> position in index
    int32_t active() const { return int32_t(cellAt.size()); }
    int32_t at(int i, int j) const {
        return i < 0 || j < 0 || i >= nx || j >= ny ? -1 : index[size_t(j) * nx + i];
    }
    Point centre(int i, int j) const { return {x0 + (i + 0.5) * a, y0 + (j + 0.5) * a}; }
};

// A test hook: fixed film coefficients in W/(m²·K) (each face; edge sides) with radiation off.
struct FixedCoefficients {
    double face = 0, edge = 0;
};

struct Solution {
    std::vector<double> cell;                     // per active cell, °C
    std::vector<double> caseT, junctionT, power;  // per component
    double boardLow = 0, boardHigh = 0;           // board cells only
    double low = 0, high = 0;                     // board cells and cases
    int iterations = 0;
    bool converged = false;
    // Heat leaving through the faces, the board edges and the cases, W, with the last iteration's
    // coefficients.
    double faceLoss = 0, edgeLoss = 0, caseLoss = 0;
    double assemblySeconds = 0, iterationSeconds = 0;  // pattern set-up; total of the iterations
};

class OXLTHM2K_EXPORT Solver {
public:
    // 0 done, else an engine error code (3 too big a board, 5 no usable outline).
    int32_t build(const BoardInput& input);
    // Solves the field; nothing when the factorisation fails.
    std::optional<Solution> solve(std::optional<FixedCoefficients> fixed = std::nullopt);

    const Grid& grid() const { return grid_; }
    // The matrix and right-hand side of the last iteration (lower triangle stored).
    const Eigen::SparseMatrix<double>& lastMatrix() const { return matrix_; }
    const Eigen::VectorXd& lastRhs() const { return rhs_; }
    // Sheet conductance of the board between two neighbouring cells, W/K.

private:
    void coefficients(const Eigen::VectorXd& t, const std::optional<FixedCoefficients>& fixed,
                      std::vector<double>& face, std::vector<double>& edge) const;

    BoardInput in_;
    Grid grid_;
    std::vector<std::vector<int32_t>> compCells_;
    std::vector<uint8_t> boundarySides_;  // per active cell
    std::vector<double> forced_;          // forced-air coefficient per active cell
    std::vector<double> gcb_, gca_, pc_;  // per component
    double gs_ = 0, lv_ = 0, lh_ = 0;     // sheet conductance; vertical and horizontal plate lengths (m)
    Eigen::SparseMatrix<double> matrix_;
    Eigen::VectorXd rhs_;
    std::vector<double> base_;      // constant part of the stored values
    std::vector<int64_t> diagPos_;  // stored position of each cell's diagonal
};

// Natural convection of one face, W/(m²·K); upper selects the upper face of a horizontal board.
OXLTHM2K_EXPORT double NaturalCoefficient(bool vertical, bool upper, double dT, double length);
OXLTHM2K_EXPORT double RadiationCoefficient(double emissivity, double tC, double ambientC);
// Mounting coefficient (case to board) of a package family, W/(m²·K).
OXLTHM2K_EXPORT double MountingCoefficient(int32_t packageCode);
// Sheet conductance of a board, W/K.
OXLTHM2K_EXPORT double SheetConductance(const BoardThermalParams& b);

}  // namespace oxl::thm::model
