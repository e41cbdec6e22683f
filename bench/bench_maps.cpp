// Timings of the map routines against their floors, in the same run:
// - Calc_BVEL_Map of a lithium test ion on a 64^3 grid over a 100-atom cell (50
//   sodium and 50 oxide ions in P 1, cutoff 5.5 angstrom), against one exponential
//   per grid-point-image pair within the cutoff (the pairs counted beforehand);
// - Build_Isosurface_Mesh of a 128^3 map at one level, against one pass that computes
//   the case number of every cube.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace {

// Sets up two pairs of timings, each a library routine beside a floor that works on the same
// input. The inputs come from Cell_Of_100, Pair_Distances and Iso_Map, which keep them in
// function-local statics: the first call builds them, later calls return the same object. The
// benchmarks fetch them before their timed loops, so building them is not part of the measured
// time. The library reports failures through error state, which the two routine benchmarks read
// after their loops.
constexpr int32_t Sub = 5, Sub_Z = 2;        // sub-cells along a, b and c
constexpr float Sub_Edge = 2.6f;             // angstrom
constexpr float Cutoff = 5.5f;
constexpr int32_t Bvel_Grid = 64;

struct Landscape {
  orvl::Cell_Type cell;
  orvl::Space_Group_Type group;
  orvl::BVS_Atom_List_Type list;
  std::string code;
};

orvl::Atom_Site_Type Ion(const std::string& label, const char* element, float charge, orvl::Atom_Vector pos) {
  orvl::Atom_Site_Type a;
  a.Label = label;
  a.Chem_Symbol = element;
  a.Charge = charge;
  a.Occ = 1.0f;
  a.Mult = 1;
  a.Pos = pos;
  return a;
}

/// The 100 framework ions (a CsCl arrangement of 5 x 5 x 2 sub-cells) and one lithium.
const Landscape& Cell_Of_100() {
  static const Landscape l = [] {
    Landscape s;
    // The edges come to 13, 13 and 5.2 angstrom. The short c axis is why the image search in
    // Pair_Distances reaches further along c than along a and b.
    orvl::Set_Cell_Metrics({Sub * Sub_Edge, Sub * Sub_Edge, Sub_Z * Sub_Edge}, {90, 90, 90}, s.cell, "A");
    orvl::Set_SpaceGroup("P 1", s.group);
    std::vector<orvl::Atom_Site_Type> atoms;
    for (int32_t i = 0; i < Sub; ++i)
      for (int32_t j = 0; j < Sub; ++j)
        for (int32_t k = 0; k < Sub_Z; ++k) {
          // Fractional corner of the sub-cell, which holds the sodium; the oxide sits at its
          // centre, 0.1, 0.1 and 0.25 further on. The label number is the list size at that
          // moment, so the labels run Na0, O1, Na2, O3 and stay distinct.
          const float x = static_cast<float>(i) / Sub, y = static_cast<float>(j) / Sub,
                      z = static_cast<float>(k) / Sub_Z;
          atoms.push_back(Ion("Na" + std::to_string(atoms.size()), "Na", 1, {x, y, z}));
          atoms.push_back(Ion("O" + std::to_string(atoms.size()), "O", -2,
                              {x + 0.5f / Sub, y + 0.5f / Sub, z + 0.5f / Sub_Z}));
        }
    // The lithium has to stay last: Pair_Distances stops one short of Natoms to leave it out.
    atoms.push_back(Ion("Li", "Li", 1, {0.05f, 0.05f, 0.05f}));
    orvl::Allocate_BVS_Atom_List(static_cast<int32_t>(atoms.size()), s.list);
    for (std::size_t n = 0; n < atoms.size(); ++n) s.list.Atom[n] = atoms[n];
    orvl::Species_List_From_Atoms(s.list, std::nullopt, std::nullopt, true, true);
    orvl::Clear_Bond_Valence_Error();
    orvl::Set_Table_BVEL_Params(s.list);
    // Base path of the map's output; BM_Calc_BVEL_Map appends the suffix when it removes the file
    // after its loop.
    s.code = (std::filesystem::temp_directory_path() / "bench_bvel").string();
    return s;
  }();
  return l;
}

void BM_Calc_BVEL_Map(benchmark::State& state) {
  const Landscape& l = Cell_Of_100();
  orvl::Grid_3D_Type<float> e;
  for (auto _ : state) {
    orvl::Calc_BVEL_Map(l.list, l.group, l.cell, l.code, Bvel_Grid, Bvel_Grid, Bvel_Grid, "LI+1", Cutoff,
                        std::nullopt, nullptr, nullptr, nullptr, std::nullopt, &e);
    benchmark::DoNotOptimize(e.Values.data());
  }
  // A failed calculation could return early and look fast, so an error replaces the timing.
  if (orvl::Bond_Valence_Error()) state.SkipWithError(orvl::Bond_Valence_Error_Text().c_str());
  std::filesystem::remove(l.code + "_bvel.pgrid");
}
BENCHMARK(BM_Calc_BVEL_Map)->Unit(benchmark::kMillisecond);

/// The distances of every grid-point-image pair within the cutoff, found once.
const std::vector<float>& Pair_Distances() {
  // The benchmark library may call a benchmark function several times with different iteration
  // counts; the static keeps this long search to a single run.
  static const std::vector<float> d = [] {
    const Landscape& l = Cell_Of_100();
    // The density is 100 ions in 879 cubic angstrom, so a sphere of 5.5 angstrom holds about 79
    // images. Over the 262144 grid points that makes about 21 million floats, some 83 MB.
    std::vector<float> out;
    const auto& m = l.cell.Cr_Orth_cel;
    for (int32_t k = 0; k < Bvel_Grid; ++k)
      for (int32_t j = 0; j < Bvel_Grid; ++j)
        for (int32_t i = 0; i < Bvel_Grid; ++i) {
          const float p[3] = {static_cast<float>(i) / Bvel_Grid, static_cast<float>(j) / Bvel_Grid,
                              static_cast<float>(k) / Bvel_Grid};
          for (int32_t n = 0; n < l.list.Natoms - 1; ++n) {
            const auto& x = l.list.Atom[static_cast<std::size_t>(n)].Pos;
            // The ranges must cover the cutoff from any grid point. Along c it spans 5.5 / 5.2 =
            // 1.06 cells, and a point at 63/64 with an ion at z = 0 needs translations up to 2.
            // Along a and b it spans only 0.42 of a cell. A larger cutoff or a smaller cell needs
            // wider ranges here.
            for (int t0 = -2; t0 <= 2; ++t0)
              for (int t1 = -2; t1 <= 2; ++t1)
                for (int t2 = -3; t2 <= 3; ++t2) {
                  const float dx[3] = {x[0] + t0 - p[0], x[1] + t1 - p[1], x[2] + t2 - p[2]};
                  float d2 = 0;
                  for (int r = 0; r < 3; ++r) {
                    // Row r of the matrix times the fractional difference gives one Cartesian
                    // component, so d2 is right for oblique cells too.
                    const float v = m[r][0] * dx[0] + m[r][1] * dx[1] + m[r][2] * dx[2];
                    d2 += v * v;
                  }
                  // Comparing squares leaves the square root to the pairs that are kept.
                  if (d2 <= Cutoff * Cutoff) out.push_back(std::sqrt(d2));
                }
          }
        }
    return out;
  }();
  return d;
}

void BM_Floor_One_Exp_Per_Pair(benchmark::State& state) {
  const std::vector<float>& d = Pair_Distances();
  for (auto _ : state) {
    double s = 0.0;
    // The argument is a float, so this is the single-precision exponential; only the sum is
    // double.
    for (float x : d) s += std::exp(1.9f * (1.94f - x));
    benchmark::DoNotOptimize(s);
  }
  state.counters["pairs"] = static_cast<double>(d.size());
}
BENCHMARK(BM_Floor_One_Exp_Per_Pair)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
constexpr int32_t Iso_Grid = 128;

const orvl::Map_Array_Type& Iso_Map() {
  static const orvl::Map_Array_Type m = [] {
    orvl::Map_Array_Type r(Iso_Grid, Iso_Grid, Iso_Grid);
    constexpr double tau = 6.283185307179586;
    for (int32_t k = 1; k <= Iso_Grid; ++k)
      for (int32_t j = 1; j <= Iso_Grid; ++j)
        for (int32_t i = 1; i <= Iso_Grid; ++i) {
          // Indices start at 1, so i = 1 gives 0 and i = 128 gives 127/128. All the waves have
          // whole-number frequencies, which makes the map continue smoothly across the cell faces.
          const double x = (i - 1.0) / Iso_Grid, y = (j - 1.0) / Iso_Grid, z = (k - 1.0) / Iso_Grid;
          r(i, j, k) = static_cast<float>(std::cos(tau * 2 * x) + std::cos(tau * y) * std::cos(tau * 3 * z) +
                                          0.5 * std::sin(tau * (x + 2 * y)));
        }
    return r;
  }();
  return m;
}

void BM_Build_Isosurface_Mesh(benchmark::State& state) {
  const orvl::Map_Array_Type& m = Iso_Map();
  const std::vector<float> level{1.2f};
  std::vector<int32_t> counts;
  // Allocated once, outside the loop, so that the timing leaves out this large buffer.
  orvl::Real_Matrix_Type points(4, orvl::Max_Points);
  for (auto _ : state) {
    // Cleared in each pass, so the check after the loop tells of the last pass.
    orvl::Clear_Maps_Error();
    orvl::Build_Isosurface_Mesh(m, m.Extent, level, "TT", counts, points);
    benchmark::DoNotOptimize(points.Elements.data());
  }
  if (orvl::Maps_Error()) state.SkipWithError(orvl::Maps_Error_Text().c_str());
  state.counters["points"] = counts.empty() ? 0 : counts[0];
}
BENCHMARK(BM_Build_Isosurface_Mesh)->Unit(benchmark::kMillisecond);

void BM_Floor_Cube_Indices(benchmark::State& state) {
  const orvl::Map_Array_Type& m = Iso_Map();
  // Must equal the level in BM_Build_Isosurface_Mesh, or the two would classify different cubes.
  const float level = 1.2f;
  const int32_t n = Iso_Grid;
  for (auto _ : state) {
    int64_t cut = 0;
    // The same cube origins as the mesh's default box: -1 to n + 1.
    for (int32_t i = -1; i <= n + 1; ++i) {
      // Wraps both corners into 1 to n; n is added because % keeps the sign of a negative operand.
      // With n = 128, i = -1 gives 127 and 128, and i = 129 gives 1 and 2.
      const int32_t i1 = ((i - 1) % n + n) % n + 1, i2 = (i % n + n) % n + 1;
      for (int32_t j = -1; j <= n + 1; ++j) {
        const int32_t j1 = ((j - 1) % n + n) % n + 1, j2 = (j % n + n) % n + 1;
        for (int32_t k = -1; k <= n + 1; ++k) {
          const int32_t k1 = ((k - 1) % n + n) % n + 1, k2 = (k % n + n) % n + 1;
          // One bit per corner: bits 0 to 3 go round the k1 face, bits 4 to 7 round the k2 face in
          // the same order.
          const int32_t h = (m(i1, j1, k1) >= level) | (m(i2, j1, k1) >= level) << 1 |
                            (m(i2, j2, k1) >= level) << 2 | (m(i1, j2, k1) >= level) << 3 |
                            (m(i1, j1, k2) >= level) << 4 | (m(i2, j1, k2) >= level) << 5 |
                            (m(i2, j2, k2) >= level) << 6 | (m(i1, j2, k2) >= level) << 7;
          // 0 means that all corners are below the level and 255 that none is, so neither cube is
          // crossed. Counting the others makes the result depend on each case number.
          cut += h != 0 && h != 255;
        }
      }
    }
    benchmark::DoNotOptimize(cut);
  }
}
BENCHMARK(BM_Floor_Cube_Indices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
