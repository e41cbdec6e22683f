// reflections.cpp
// The crystal's reflections with their structure factors, the whole reciprocal lattice
// within the resolution limit with the reflections as spots, and the index ranges that
// the layer commands step through.
#include <algorithm>
#include <cmath>

#include "library/math/general_maths.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/rivelo/viewer_internal.hpp"

namespace rivelo {

namespace {

using namespace internal;

/// "NUC", "ELE" or "XRA" from the RADIATION text.
std::string Radiation_Code(const std::string& radiation) {
  // Lower-casing makes the match blind to case, so "Neutrons" and "NEUTRONS" both give "NUC". A
  // text with neither "neu" nor "elec", the empty one included, falls through to "XRA".
  const std::string r = orvl::Lower_Case(radiation);
  if (r.find("neu") != std::string::npos) return "NUC";
  if (r.find("elec") != std::string::npos) return "ELE";
  return "XRA";
}

/// |F|^2 of every reflection read from the file.
void File_Reflections_Squared(Viewer_Model_Type& model) {
  const bool xrays = model.Rad_Code == "XRA";
  // The tables must be built for the current Rad_Code before the loop, which reads them through
  // SF_Work. The wavelength goes along for X-rays only.
  orvl::Build_Scattering_Tables(model.SF_Work, model.Atoms, model.Rad_Code,
                                xrays ? std::optional<float>(model.Lambda) : std::nullopt);
  for (orvl::Hkl_Refl_Type& r : model.Refl_List.Ref) {
    float sf2 = 0.0f;
    // The call takes the square of S, while the list keeps S itself. Fc then receives sf2 as it
    // comes, with no root taken.
    orvl::Single_hkl_StrFactor(model.SF_Work, 'S', model.Rad_Code[0], r.H, r.S * r.S, model.Atoms, model.SpG, sf2);
    r.Fc = sf2;
  }
}

/// Every reflection of the index box up to s = 1/D_Min with |F|, replacing the list.
void Generate_Reflections(Viewer_Model_Type& model) {
  const orvl::Cell_Type& cell = model.Cells[0];
  const float s_max = 1.0f / model.D_Min;
  // The cast to 64 bits comes before the multiplications, so a large product can still be compared
  // with Max_Points. An estimate of 1000 with Centric_Code 2 and Num_Ops 4 gives 8000; a
  // Centric_Code of 0 counts as 1.
  const int64_t capacity = static_cast<int64_t>(orvl::Estimate_Num_Refl(s_max, cell.Dir_Vol, std::nullopt,
                                                                        model.SpG.Multiplicity)) *
                           std::max(1, model.SpG.Centric_Code) * model.SpG.Num_Ops;
  if (capacity > Max_Points) {
    Refuse_Capacity(model, capacity);
    return;
  }
  int32_t n = 0;
  orvl::Gen_Hkl_List_Box(cell, model.SpG, 0.0001f, s_max, n, model.Refl_List);
  // NRef and the size of Ref are cut together so that they keep agreeing. The lower limit of 0
  // keeps a negative capacity from becoming a huge unsigned size.
  if (model.Refl_List.NRef > capacity) {
    model.Refl_List.NRef = static_cast<int32_t>(std::max<int64_t>(capacity, 0));
    model.Refl_List.Ref.resize(static_cast<std::size_t>(model.Refl_List.NRef));
  }
  // The work arrays are allocated from the list, so this has to follow the trimming above and
  // precede the calculation.
  orvl::Alloc_StrFactor_Arrays(model.SF_Work, model.Refl_List, model.Atoms, model.SpG, model.Rad_Code);
  orvl::Structure_Factors(model.SF_Work, model.Atoms, model.SpG, model.Refl_List, model.Rad_Code);
}

/// The spot value of a reflection by Int_Source.
float Spot_Intensity(const orvl::Hkl_Refl_Type& r, int32_t source) {
  switch (source) {
    case 0: return r.Fo;
    case 1: return r.Fc;
    case 2: return r.Spare2;
    default: return 0.0f;
  }
}

Vec3 To_Real(const Hkl_Vector& h) {
  return {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
}

}  // namespace

void Set_Structure_Factors(Viewer_Model_Type& model) {
  // Without atoms both Rad_Code and the reflection list stay as they were.
  if (model.Atoms.Atom_Count <= 0) return;
  model.Rad_Code = Radiation_Code(model.Radiation);
  // The list in the model is kept only if it is not empty and Hkl_Last_Count is 5; otherwise it is
  // generated anew.
  if (model.Refl_List.NRef > 0 && model.Hkl_Last_Count == 5)
    File_Reflections_Squared(model);
  else
    Generate_Reflections(model);
}

void Build_Lattice_Spots(Viewer_Model_Type& model, const std::optional<Mat3>& rotation) {
  const orvl::Cell_Type& cell = model.Cells[0];
  const Mat3 f = Net_Frame(model, {1, 0, 0}, {0, 1, 0}, cell);
  const orvl::Real_Matrix_Type gr(cell.GR);
  const float s_max = 1.0f / model.D_Min;
  std::array<std::optional<int32_t>, 3> l;
  for (std::size_t i = 0; i < 3; ++i) {
    Vec3 axis{};
    axis[i] = 1.0f;
    // The limit over the reciprocal length of one axis gives the steps along it. With D_Min 0.5
    // and an axis of 0.2 this is 2 / 0.2 = 10, and the loops below add one step on either side,
    // -11 to 11.
    l[i] = Nint_Bound(s_max / orvl::Norm_With_MetricR(axis, gr));
  }
  const int64_t capacity = Box_Capacity({l[0], l[1], l[2]});
  // This check stands ahead of the loops that dereference the bounds, and ahead of the clearing of
  // the net.
  if (capacity <= 0 || capacity > Max_Points) {
    Refuse_Capacity(model, capacity);
    return;
  }
  orvl::Init_Hkl_List(model.Net_List);
  model.Net_List.Ref.reserve(static_cast<std::size_t>(capacity));
  model.Net_Xyz.clear();
  model.Net_Xyz.reserve(static_cast<std::size_t>(capacity));
  for (int32_t h = -(*l[0] + 1); h <= *l[0] + 1; ++h)
    for (int32_t k = -(*l[1] + 1); k <= *l[1] + 1; ++k)
      for (int32_t m = -(*l[2] + 1); m <= *l[2] + 1; ++m) {
        // The origin has length zero, so its spacing would be infinite and pass the resolution
        // test below.
        if (h == 0 && k == 0 && m == 0) continue;
        const Hkl_Vector hkl{h, k, m};
        const float len = orvl::Norm_With_MetricI(hkl, gr);
        // Written as a negation so that a NaN length is dropped too. With D_Min 0.5 a length of
        // 2.0 is kept and 2.1 is not.
        if (!(1.0f / len >= model.D_Min)) continue;
        orvl::Hkl_Refl_Type r;
        r.H = hkl;
        r.S = len;
        // Both lists grow together, so entry i of Net_Xyz is the position of entry i of Net_List.
        model.Net_List.Ref.push_back(r);
        model.Net_Xyz.push_back(Apply(f, To_Real(hkl)));
      }
  model.Net_List.NRef = static_cast<int32_t>(model.Net_List.Ref.size());

  const int32_t n = model.Refl_List.NRef;
  if (n <= 0) return;
  Reset_Spots(model, n);
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    const orvl::Hkl_Refl_Type& r = model.Refl_List.Ref[j];
    const Vec3 x = Apply(f, To_Real(r.H));
    // The first three values are the position, then the intensity, then the spacing 1 / S: an S of
    // 0.25 gives 4.
    model.Spot_Val[j] = {x[0], x[1], x[2], Spot_Intensity(r, model.Int_Source), 1.0f / r.S};
    model.Spot_Hkl[j] = r.H;
    model.Spot_Tag[j] = true;
  }
  if (rotation) Rotate_Spots(model, n, *rotation);
  model.N_Spots = n;
  model.Spot_Capacity = n;
}

void Set_Index_Ranges(Viewer_Model_Type& model) {
  // Clearing comes before the early return, so an empty list does not leave the ranges of an
  // earlier one.
  model.Index_Range = {};
  model.Layer_Index = {};
  if (model.Refl_List.NRef <= 0) return;
  for (std::size_t i = 0; i < 3; ++i) {
    // Starting from the first reflection rather than from zero keeps 0 out of a range that does
    // not reach it.
    int32_t lo = model.Refl_List.Ref[0].H[i], hi = lo;
    for (const orvl::Hkl_Refl_Type& r : model.Refl_List.Ref) {
      lo = std::min(lo, r.H[i]);
      hi = std::max(hi, r.H[i]);
    }
    model.Index_Range[i] = {lo, hi};
    // Stepping starts at layer 0, or at the lowest index when that is positive: a range of -4 to 6
    // starts at 0, one of 2 to 6 at 2.
    model.Layer_Index[i] = std::max(0, lo);
  }
}

}  // namespace rivelo
