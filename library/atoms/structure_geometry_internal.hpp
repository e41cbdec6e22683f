// structure_geometry_internal.hpp
// Helpers shared by the sources of the structure-geometry module.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/atoms/atom_records_internal.hpp"

#include "library/atoms/structure_geometry.hpp"
#include "library/numerics/geometry_3d_internal.hpp"
#include "library/text/fixed_text.hpp"

namespace orvl::geometry_detail {

/// What a neighbour search visitor decides about a candidate that passed the
/// plane and duplicate tests.
enum class Candidate { Rejected, Accepted, Abort };

/// The fixed part of a neighbour search: the limit, the lattice-plane spacings,
/// the range of whole translations per axis and the centring vectors tried
/// (innermost) in every translation cell.
struct Neighbour_Scan {
  float dmax = 0.0f;
  Atom_Vector q{};                      // 1 / reciprocal length of each axis
  std::array<int32_t, 3> r{};           // translations from -r to +r
  std::vector<Atom_Vector> centrings{{0.0f, 0.0f, 0.0f}};
};

/// Spacings of the cell and a translation range per axis from `range(dmax / length)`.
template <class Range>
Neighbour_Scan Make_Scan(float dmax, const Cell_Type& cell, Range range) {
  Neighbour_Scan s;
  s.dmax = dmax;
  for (int l = 0; l < 3; ++l) {
    s.q[l] = 1.0f / cell.Rec_Len[l];
    // A cell without a proper length (a record never set up) gets no translations
    // rather than a range that is not a number.
    const float ratio = dmax / cell.Cell_Len[l];
    s.r[l] = std::isfinite(ratio) && ratio >= 0.0f && ratio < 1.0e6f ? range(ratio) : 0;
  }
  return s;
}

/// The integer value of a whole number `v`, kept within [lo, hi] (a NaN gives lo).
inline int32_t Bounded_Integer(float v, int32_t lo, int32_t hi) {
  if (!(v >= static_cast<float>(lo))) return lo;
  if (v > static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(v);
}

/// The images of one atom around the central position x0: for operators 1..nop
/// (`image(j)` gives the image of operator j), whole translations t1 (outermost),
/// t2, t3 and the centring vectors (innermost). Candidates farther than dmax
/// along a lattice-plane normal, or within 0.001 of an accepted position (the
/// central one included), are skipped; the others go to
/// `visit(j, t, tn, x1)` with the whole translation t, the full lattice
/// translation tn and the candidate x1. Accepted candidates join `accepted`.
/// Returns false when the visitor aborts.
template <class Image, class Visit>
bool Scan_Images(const Neighbour_Scan& s, const Atom_Vector& x0, int32_t nop, Image image,
                 std::vector<Atom_Vector>& accepted, Visit visit) {
  accepted.assign(1, x0);
  // Centring components bound the translations that can pass the plane test.
  Atom_Vector c_lo{}, c_hi{};
  for (const Atom_Vector& c : s.centrings)
    for (int l = 0; l < 3; ++l) {
      c_lo[l] = std::min(c_lo[l], c[l]);
      c_hi[l] = std::max(c_hi[l], c[l]);
    }
  for (int32_t j = 1; j <= nop; ++j) {
    const Atom_Vector x = image(j);
    // Whole translations outside [lo, hi] fail the plane test on their own axis for
    // every centring vector; skipping them changes neither the result nor the order.
    // The bounds are widened by one to stay clear of rounding.
    std::array<int32_t, 3> lo{}, hi{};
    for (int l = 0; l < 3; ++l) {
      const float reach = s.dmax / s.q[l];
      lo[l] = Bounded_Integer(std::floor(x0[l] - x[l] - c_hi[l] - reach) - 1.0f, -s.r[l], s.r[l] + 1);
      hi[l] = Bounded_Integer(std::ceil(x0[l] - x[l] - c_lo[l] + reach) + 1.0f, -s.r[l] - 1, s.r[l]);
    }
    for (int32_t t1 = lo[0]; t1 <= hi[0]; ++t1)
      for (int32_t t2 = lo[1]; t2 <= hi[1]; ++t2)
        for (int32_t t3 = lo[2]; t3 <= hi[2]; ++t3) {
          const Atom_Vector t = {static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
          for (const Atom_Vector& c : s.centrings) {
            const Atom_Vector tn = Add(c, t);
            const Atom_Vector x1 = Add(x, tn);
            bool far = false;
            for (int l = 0; l < 3 && !far; ++l) far = std::fabs(x1[l] - x0[l]) * s.q[l] > s.dmax;
            if (far) continue;
            bool duplicate = false;
            for (const Atom_Vector& p : accepted) {
              if (atoms_detail::Abs_Sum_Difference(x1, p) <= 0.001f) {
                duplicate = true;
                break;
              }
            }
            if (duplicate) continue;
            const Candidate verdict = visit(j, t, tn, x1);
            if (verdict == Candidate::Abort) return false;
            if (verdict == Candidate::Accepted) accepted.push_back(x1);
          }
        }
  }
  return true;
}

// Listing pieces shared by the distance listings and the restraints writer.

/// Column header of the distance listings with operator symbols.
inline constexpr std::string_view Calc_Columns =
    " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";

/// The symbol of operator `j` (from 1) without trailing blanks; blank when the
/// group record holds no text for it.
inline std::string Operator_Symbol(const Space_Group_Type& group, int32_t j) {
  if (j < 1 || j > static_cast<int32_t>(group.Op_Texts.size())) return std::string();
  return Trim_Text(group.Op_Texts[Slot(j)]);
}

/// `n` records with no characters.
void Empty_Lines(int32_t unit, int n);
/// The header of the neighbours of one central atom (its label already cut to
/// the listing's width), ending with the column header `columns`.
void Write_Distances_Header(int32_t unit, float dmax, const std::string& label, const Atom_Vector& x0,
                            std::string_view columns);
/// The header of the angles around one central atom.
void Write_Angles_Header(int32_t unit, const std::string& label, const Atom_Vector& x0);
/// The 40-column text of a translation, such as (0,0,1) or (1/2,1/2,0).
std::string Translation_Text(const Atom_Vector& t);
/// `text` written over `line` from column `column` (from 1), the line growing when needed.
void Overwrite(std::string& line, std::size_t column, std::string_view text);

/// The most neighbours a search of n atoms in a group of multiplicity m keeps per atom:
/// max(n m, trunc((dmax/0.4)^3)), within int32.
int32_t Coordination_Slot_Limit(int32_t n, int32_t m, float dmax);
/// Replaces the thread's tables with zeroed ones for n atoms of `slots` neighbours each.
void Size_Coordination_Info(int32_t n, int32_t slots);


}  // namespace orvl::geometry_detail
