// The solver against analysis and physics, on the model alone (no kernel).
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "platform/engines/thermal/model.h"

using namespace oxl::thm;
using namespace oxl::thm::model;

namespace {

constexpr double kMm = 100000;  // design units per millimetre

// Corners run round the outline from (x0, y0), and the first is not repeated at the end.
std::vector<Point> rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Equal minimum and maximum power at 100 percent duty leave one possible value, so a test can
// count on the component giving off exactly `power` watts. Everything else keeps its default.
ComponentInput component(int32_t id, double x0, double y0, double x1, double y1, double power) {
    ComponentInput c;
    c.id = id;
    c.origin = {(x0 + x1) / 2, (y0 + y1) / 2};
    c.footprint = {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
    c.params.minPower = power;
    c.params.maxPower = power;
    c.params.duty = 100;
    return c;
}

// EXPECT rather than ASSERT, because ASSERT_* can only stand in a function returning void. After a
// failure the caller goes on with an empty Solution.
Solution solve(const BoardInput& in, std::optional<FixedCoefficients> fixed = std::nullopt) {
    Solver s;
    EXPECT_EQ(s.build(in), 0);
    auto r = s.solve(fixed);
    EXPECT_TRUE(r.has_value());
    return r.value_or(Solution{});
}

// A 50 mm square board with a 10 mm component of 1 W in its middle.
BoardInput squareBoard(int32_t raster = 250000) {
    // At the default raster of 250000 units (2.5 mm) the board is 20 by 20 cells and the component
    // covers cells 8 to 11 each way. Its edges fall on cell borders, so the layout stays
    // symmetric.
    BoardInput in;
    in.outline = rectangle(0, 0, 50 * kMm, 50 * kMm);
    in.raster = raster;
    in.components.push_back(component(1, 20 * kMm, 20 * kMm, 30 * kMm, 30 * kMm, 1.0));
    return in;
}

TEST(ThermalSolver, StripMatchesTheDiscreteSolutionAndTheFin) {
    const int n = 100;
    const double a = 1 * kMm;
    const double h = 10, ta = 25, power = 0.5;
    BoardInput in;
    in.outline = rectangle(0, 0, n * a, a);
    in.raster = int32_t(a);
    in.ambient = ta;
    in.board.copperThickness = 0.035;
    in.board.surfaceCopper = 100;
    ComponentInput c = component(7, 0, 0, a, a, power);
    // So large a case-to-air resistance lets almost no heat leave by the case: practically all of
    // it must go through cell 0 into the strip.
    c.params.rca = 1e9;
    in.components.push_back(c);
    Solver solver;
    ASSERT_EQ(solver.build(in), 0);
    ASSERT_EQ(solver.grid().active(), n);
    // A fixed coefficient makes the problem linear, so a single matrix solve can be compared with
    // it. The balance below accordingly has only the face loss 2h per cell, with no edge or
    // radiation term.
    const auto sol = solver.solve(FixedCoefficients{h, 0});
    ASSERT_TRUE(sol);

    // The same balance written out: n cells in a row, the case joined to cell 0.
    const double gs = SheetConductance(in.board);
    const double am = a * kMetresPerUnit;
    const double loss = 2 * h * am * am;
    // component() sets no package code, so the 54 here has to agree with what the solver takes for
    // a component left at its defaults. The contact area is the footprint, one cell.
    const double gcb = MountingCoefficient(54) * am * am, gca = 1 / 1e9;
    // Unknowns 0 to n-1 are the cells and unknown n is the case.
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n + 1, n + 1);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(n + 1);
    for (int i = 0; i < n; ++i) {
        m(i, i) += loss;
        rhs[i] = loss * ta;
        if (i + 1 < n) {
            // Each link adds to both diagonals and subtracts from both off-diagonals, so it moves
            // heat between neighbours without creating any and keeps the matrix symmetric, as
            // ldlt() needs.
            m(i, i) += gs, m(i + 1, i + 1) += gs, m(i, i + 1) -= gs, m(i + 1, i) -= gs;
        }
    }
    m(0, 0) += gcb, m(n, n) += gcb + gca, m(0, n) -= gcb, m(n, 0) -= gcb;
    // The power enters at the case, not in the cell beneath it.
    rhs[n] = power + gca * ta;
    const Eigen::VectorXd exact = m.ldlt().solve(rhs);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(sol->cell[size_t(i)], exact[i], 1e-9) << i;
    EXPECT_NEAR(sol->caseT[0], exact[n], 1e-9);

    // The fin with an insulated tip: theta(x) / theta(x0) = cosh(m (L - x)) / cosh(m (L - x0)).
    const double mf = std::sqrt(2 * h / gs), length = n * am;
    // Dividing by the rise at the centre of cell 0 removes the heat input from the comparison,
    // leaving the shape of the decay alone.
    const double theta0 = sol->cell[0] - ta, x0 = am / 2;
    // Steps of 9 run from cell 0 exactly to the last one, 99. The tolerance is 1 percent because
    // the fin is continuous and the strip is not.
    for (int i = 0; i < n; i += 9) {
        const double x = (i + 0.5) * am;
        const double expected = std::cosh(mf * (length - x)) / std::cosh(mf * (length - x0));
        EXPECT_NEAR((sol->cell[size_t(i)] - ta) / theta0, expected, 0.01 * expected) << i;
    }
}

TEST(ThermalSolver, SquareBoardFieldIsSymmetricUnderQuarterTurns) {
    Solver solver;
    ASSERT_EQ(solver.build(squareBoard()), 0);
    const auto sol = solver.solve();
    ASSERT_TRUE(sol);
    const Grid& g = solver.grid();
    ASSERT_EQ(g.nx, 20);
    ASSERT_EQ(g.ny, 20);
    ASSERT_EQ(g.active(), 400);
    // A flat field would pass every symmetry check, so a real spread is required first.
    EXPECT_GT(sol->boardHigh, sol->boardLow + 1);
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
            const double t = sol->cell[size_t(g.at(i, j))];
            // A quarter turn takes (i, j) to (j, 19 - i): corner (0, 0) is compared with (0, 19).
            // The next line does the half turn, (0, 0) with (19, 19).
            EXPECT_NEAR(t, sol->cell[size_t(g.at(j, g.nx - 1 - i))], 1e-8);
            EXPECT_NEAR(t, sol->cell[size_t(g.at(g.nx - 1 - i, g.ny - 1 - j))], 1e-8);
        }
}

TEST(ThermalSolver, PowerEqualsTheLossesThroughFacesEdgesAndCases) {
    BoardInput in = squareBoard();
    // These edges miss the 2.5 mm cell borders (12 mm is 4.8 cells), so the balance also covers a
    // footprint that fills cells only in part.
    in.components.push_back(component(2, 5 * kMm, 5 * kMm, 12 * kMm, 9 * kMm, 0.3));
    in.components.back().params.heatSink = 1;
    in.components.back().params.rHeatSink = 8;
    in.cooling = {1, 1.5, 20};
    in.board.orientation = 0;
    const Solution s = solve(in);
    EXPECT_TRUE(s.converged);
    EXPECT_GT(s.iterations, 1);
    const double power = s.power[0] + s.power[1];
    EXPECT_DOUBLE_EQ(power, 1.3);
    EXPECT_GT(s.edgeLoss, 0);
    EXPECT_GT(s.caseLoss, 0);
    EXPECT_NEAR(s.faceLoss + s.edgeLoss + s.caseLoss, power, 1e-6 * power);
}

TEST(ThermalSolver, HalvingTheRasterChangesThePeakByLessThanFivePercent) {
    const Solution coarse = solve(squareBoard(250000));
    const Solution fine = solve(squareBoard(125000));
    const double ta = 25;
    EXPECT_GT(coarse.boardHigh - ta, 5);
    // Rises above ambient are compared, not temperatures: the 25 degrees common to both would make
    // the relative change look smaller.
    EXPECT_LT(std::abs((fine.boardHigh - ta) - (coarse.boardHigh - ta)), 0.05 * (coarse.boardHigh - ta));
}

TEST(ThermalSolver, IsolatedCopperBoardRisesToTheRootOfItsHeatBalance) {
    // Thick copper spreads the heat: the board is nearly isothermal, and its rise solves
    // P = (2 A (h_n + h_r) + perimeter * t * h_n) * dT.
    BoardInput in;
    const double side = 50 * kMm;
    in.outline = rectangle(0, 0, side, side);
    in.raster = 250000;
    in.board.thickness = 10;
    in.board.copperThickness = 5;
    in.board.surfaceCopper = 100;
    ComponentInput c = component(1, 0, 0, side, side, 2.0);  // covers the board: an even heat input
    // Closes the path from case to air, so the 2 W have to leave through the board, as the balance
    // assumes.
    c.params.rca = 1e12;
    in.components.push_back(c);
    const Solution s = solve(in);
    ASSERT_TRUE(s.converged);
    double mean = 0;
    for (double t : s.cell) mean += t;
    mean /= double(s.cell.size());
    // The balance uses a single temperature for the whole board, so the spread has to be small for
    // it to apply.
    EXPECT_LT(s.boardHigh - s.boardLow, 0.02 * (mean - 25));

    const double sideM = side * kMetresPerUnit, area = sideM * sideM, edges = 4 * sideM * 10e-3;
    // Heat lost at rise dT minus the 2 W put in: negative while the board is too cool, positive
    // when too hot. Both coefficients depend on dT, so the root is found numerically.
    auto balance = [&](double dT) {
        const double hn = NaturalCoefficient(true, true, dT, sideM);
        const double hr = RadiationCoefficient(in.board.emissivity, 25 + dT, 25);
        return (2 * area * (hn + hr) + edges * hn) * dT - 2.0;
    };
    double lo = 0, hi = 500;
    // Bisection: the midpoint replaces hi when the loss there exceeds the power, otherwise lo. 200
    // halvings of 500 degrees go well past double precision.
    for (int k = 0; k < 200; ++k) (balance((lo + hi) / 2) > 0 ? hi : lo) = (lo + hi) / 2;
    EXPECT_NEAR(mean - 25, lo, 0.01 * lo);
}

TEST(ThermalSolver, CoolingAidsLowerTemperaturesAndJunctionFollowsTheCase) {
    const BoardInput still = squareBoard();
    const Solution base = solve(still);

    // Each aid is applied to its own copy of the still board, so each is measured alone against
    // the same base.
    BoardInput air = still;
    air.cooling = {3, 2.0, 0};
    EXPECT_LT(solve(air).boardHigh, base.boardHigh - 1);

    BoardInput sink = still;
    sink.components[0].params.heatSink = 1;
    sink.components[0].params.rHeatSink = 5;
    EXPECT_LT(solve(sink).caseT[0], base.caseT[0] - 1);

    BoardInput fan = still;
    fan.components[0].params.fan = 1;
    fan.components[0].params.fanSpeed = 3;
    EXPECT_LT(solve(fan).caseT[0], base.caseT[0]);

    const double rjc = still.components[0].params.rjc;
    EXPECT_DOUBLE_EQ(base.junctionT[0], base.caseT[0] + base.power[0] * rjc);
    EXPECT_GT(base.caseT[0], base.boardHigh);  // the case feeds the board
}

TEST(ThermalSolver, RefusesBoardsWithoutAreaOrTooManyCells) {
    Solver s;
    BoardInput in;
    in.outline = {{0, 0}, {kMm, 0}};
    EXPECT_EQ(s.build(in), kErrBoardNotLoaded);
    // Three points, but all on one line: the outline encloses no area.
    in.outline = {{0, 0}, {kMm, 0}, {2 * kMm, 0}};
    EXPECT_EQ(s.build(in), kErrBoardNotLoaded);
    in.outline = rectangle(0, 0, 1000 * kMm, 1000 * kMm);  // 1 m square at 1 mm: a million cells
    in.raster = int32_t(kMm);
    EXPECT_EQ(s.build(in), kErrTooBigBoard);
    in.outline = rectangle(0, 0, 500 * kMm, 501 * kMm);  // 250,500 cells: just over the limit
    EXPECT_EQ(s.build(in), kErrTooBigBoard);
    in.outline = rectangle(0, 0, 500 * kMm, 500 * kMm);  // exactly the limit
    // The same Solver has just refused four boards, so this also shows that a failed build does
    // not spoil the next one.
    EXPECT_EQ(s.build(in), 0);
    EXPECT_EQ(s.grid().active(), kMaxActiveCells);
}

TEST(ThermalSolver, LShapedOutlineTakesCellsByTheirCentres) {
    BoardInput in;
    in.outline = {{0, 0},      {4 * kMm, 0}, {4 * kMm, 2 * kMm}, {2 * kMm, 2 * kMm}, {2 * kMm, 4 * kMm},
                  {0, 4 * kMm}};
    in.raster = int32_t(kMm);
    Solver s;
    ASSERT_EQ(s.build(in), 0);
    // The 4 by 4 square has 16 cells and the notch takes 4. Cell (3, 3) has its centre at (3.5,
    // 3.5) mm, in the notch, and at() gives a negative index there; (1, 3), centred at (1.5, 3.5),
    // lies in the upright arm.
    EXPECT_EQ(s.grid().active(), 12);
    EXPECT_LT(s.grid().at(3, 3), 0);
    EXPECT_GE(s.grid().at(1, 3), 0);
}

}  // namespace
