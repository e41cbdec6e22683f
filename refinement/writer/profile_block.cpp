// profile_block.cpp
// The profile parameters of a phase for one pattern: scale and shape, widths, cell,
// preferred orientation and asymmetry, time-of-flight exponentials, phase zero shifts,
// multi-axial preferred orientation, second-wavelength widths and the additional pair,
// followed by the model blocks and the trailing lines of the pattern.
#include <cmath>
#include <span>

#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/resolution_data.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

/// The phase and pattern being written.
struct Block {
  // Held by reference, so a Block must not outlive its run, and a change made to the run while the
  // block is in use shows up in the next read.
  const Run_Type& run;
  std::int32_t phase;
  std::int32_t pattern;
  // A slot holds the value and its refinement code together, so V and C called with the same slot
  // number always describe the same parameter of this phase in this pattern.
  const Param_Slot_Type& S(std::int32_t slot) const { return run.Model.PHASE_PARAMS(phase, slot, pattern); }
  float V(std::int32_t slot) const { return S(slot).Value; }
  float C(std::int32_t slot) const { return S(slot).Code; }
  // The order of the slot list becomes the order of the fields on the line, so a slot table and
  // its heading and format must change together.
  std::vector<float> Values(std::span<const std::int32_t> slots) const {
    std::vector<float> v;
    for (std::int32_t s : slots) v.push_back(V(s));
    return v;
  }
  std::vector<float> Codes(std::span<const std::int32_t> slots) const {
    std::vector<float> v;
    for (std::int32_t s : slots) v.push_back(C(s));
    return v;
  }
  const Phase_Data_Type& Ph() const { return run.Model.Phase_Data_Set(phase); }
  const Phase_Pattern_Type& PP() const { return run.Model.Phase_Pattern_Data(phase, pattern); }
  const Pattern_Items_Type& Pat() const { return run.Model.Pattern_Data_Set(pattern).Items; }
  // The shape is taken from the phase's entry for this pattern, so two phases in one pattern can
  // get different line layouts.
  Peak_Shape Shape() const { return PP().Items.Npr; }
};

/// Str1 to Str3 and their codes, or zeros where the strain model gives those slots
/// another meaning.
void Strain_Triple(const Block& b, std::vector<float>& v, std::vector<float>& c) {
  const Phase_Items_Type& it = b.Ph().Items;
  // Laue_Strain keeps the three values just when no Laue class is set; with a class chosen, both
  // the values and the codes go out as zeros, so the line keeps its field count.
  const bool kept = it.Str == Size_Strain::Models || it.Str == Size_Strain::Quadratic_Size_Cell_Strain ||
                    (it.Str == Size_Strain::Laue_Strain && it.Strain_Laue == Laue_Class::None);
  // Stepping by slot number relies on Str1, Str2 and Str3 being numbered consecutively. The
  // results are appended, so the caller passes empty vectors.
  for (std::int32_t s = Phase_Slot::Str1; s <= Phase_Slot::Str3; ++s) {
    v.push_back(kept ? b.V(s) : 0.0f);
    c.push_back(kept ? b.C(s) : 0.0f);
  }
}

/// LorSiz and its code, zero for the size models that use its slot otherwise.
std::pair<float, float> Lorentzian_Size(const Block& b) {
  const std::int32_t m = Code_Number(b.Ph().Items.Size_Model);
  // Models -9 to -2 and 15 upwards give a zero pair. For example, -5 and 15 write 0 for both value
  // and code, while -1, 0 and 14 write the stored LorSiz.
  if (m >= 15 || (m >= -9 && m <= -2)) return {0.0f, 0.0f};
  return {b.V(Phase_Slot::LorSiz), b.C(Phase_Slot::LorSiz)};
}

// Parameters go out as a value line followed by a code line with the same field order. The model
// number closes the value line alone, since it has no code.
void Write_Main_Lines(Pcr_Lines_Type& out, const Block& b) {
  const Phase_Items_Type& it = b.Ph().Items;
  std::vector<float> str, str_codes;
  Strain_Triple(b, str, str_codes);
  const auto [lorsiz, lorsiz_code] = Lorentzian_Size(b);
  // The half-width line but its last field, LorSiz.
  const auto widths = std::span(Phase_Slot::Half_Width_Line).first<6>();
  // The instrumental terms are fetched for every pattern but used just where res is true.
  const Resolution_Data_Type& irf = b.run.Profile_Work.RESOLUTION_DATA(b.pattern);
  const bool res = Has_Resolution_File(b.Pat().Res);
  if (b.Pat().Uni == X_Unit::Time_Of_Flight) {
    out.Text("!  Scale       Extinc      Bov     Str1"
             "     Str2     Str3    Strain-Model");
    // The format's 5F9.4 is filled by extinction, Bov and the three strain values expanded from
    // str, which leaves I8 for the strain model. A different length of str would shift the fields.
    out.Write("(G12.5,5F9.4,I8)", b.V(Phase_Slot::Scale), b.V(Phase_Slot::ExtTOF), b.V(Phase_Slot::Bov), str,
              Strain_Model_Code(it));
    out.Write("(F12.5,5F9.2)", b.C(Phase_Slot::Scale), b.C(Phase_Slot::ExtTOF), b.C(Phase_Slot::Bov), str_codes);
    out.Text("!     Sig-2      Sig-1      Sig-0        Xt  "
             "       Yt         Z1      Z0      Size-Model");
    if (res) {
      if (irf.Has_Sig_Gam)
        out.Text("!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
      else
        out.Write("(A,F10.3,2F11.3,A)", "!", irf.Sig2_i + b.V(Phase_Slot::Sig2), irf.Sig1_i + b.V(Phase_Slot::Sig1),
                  irf.Sig0_i + b.V(Phase_Slot::Sig0), " <- Instr. par. + shifts. Only shifts are refined");
    }
    // Six slots from widths plus lorsiz fill the seven real fields. LorSiz is passed separately
    // because the raw slot may have to be replaced by zero.
    out.Write("(7F11.3,I4)", b.Values(widths), lorsiz, it.Size_Model);
    out.Write("(7F11.2)", b.Codes(widths), lorsiz_code);
    out.Text("!    Gam-2     Gam-1     Gam-0     LStr"
             "       LSiz  ");
    if (res) {
      if (irf.Has_Sig_Gam)
        out.Text("!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
      else
        out.Write("(A,F9.3,2F10.3,A)", "!", irf.Gamma2_i + b.V(Phase_Slot::Gam2), irf.Gamma1_i + b.V(Phase_Slot::Gam1),
                  irf.Gamma0_i + b.V(Phase_Slot::Gam0), " <- Instr. par. + shifts. Only shifts are refined");
    }
    // The same five slots serve two purposes: here they carry the gamma terms and the two sizes,
    // and for split shapes in the other branch they carry the right-hand widths.
    out.Write("(5F10.3)", b.Values(Phase_Slot::Right_Width_Line));
    out.Write("(5F10.2)", b.Codes(Phase_Slot::Right_Width_Line));
    // The time-of-flight layout is complete here; falling through would write the scale and width
    // lines a second time in the other layout.
    return;
  }
  out.Text("!  Scale        Shape1      Bov      Str1"
           "      Str2      Str3   Strain-Model");
  // The second field is Shape1 here, where the time-of-flight line has ExtTOF; the remaining
  // fields keep their order.
  out.Write("(G12.5,5F10.5,I8)", b.V(Phase_Slot::Scale), b.V(Phase_Slot::Shape1), b.V(Phase_Slot::Bov), str,
            Strain_Model_Code(it));
  out.Write("(F12.5,5F10.3)", b.C(Phase_Slot::Scale), b.C(Phase_Slot::Shape1), b.C(Phase_Slot::Bov), str_codes);
  const bool split = Shape_Row(b.Shape()).Split;
  if (split)
    out.Text("!       Ul        Vl         Wl          Xl  "
             "       Y        GauSiz    LorSiz Size-Model");
  else
    out.Text("!       U         V          W           X   "
             "       Y        GauSiz   LorSiz Size-Model");
  out.Write("(7F11.6,I5)", b.Values(widths), lorsiz, it.Size_Model);
  out.Write("(7F11.3)", b.Codes(widths), lorsiz_code);
  // The extra pair of lines appears for split shapes alone, so Npr changes the number of lines as
  // well as their headings.
  if (split) {
    out.Text("!       Ur        Vr         Wr        Etar0       Xr   ");
    out.Write("(5F11.6)", b.Values(Phase_Slot::Right_Width_Line));
    out.Write("(5F11.2)", b.Codes(Phase_Slot::Right_Width_Line));
  }
}

void Write_Cell_Line(Pcr_Lines_Type& out, const Block& b) {
  out.Text("!     a          b         c        alpha"
           "      beta       gamma      #Cell Info");
  // Cell values come from the cell stored for the phase and pattern, not from the values in the
  // cell slots; those slots supply the codes alone.
  const auto& cell = b.PP().Pattern_Cell;
  out.Write("(6F11.6,3X,A)", cell, orvl::Trim_Text(b.Ph().Cell_Info));
  out.Write("(6F11.5)", b.Codes(Phase_Slot::Cell_Line));
}

void Write_Asymmetry_Lines(Pcr_Lines_Type& out, const Block& b) {
  const Resolution_Data_Type& irf = b.run.Profile_Work.RESOLUTION_DATA(b.pattern);
  const bool res = Has_Resolution_File(b.Pat().Res);
  // Pref1, Pref2 and the asymmetry; S_L and D_L follow with Npr = 7.
  const auto asymmetry = std::span(Phase_Slot::Asymmetry_Line).first<6>();
  const Peak_Shape_Row& row = Shape_Row(b.Shape());
  if (b.Pat().Uni == X_Unit::Time_Of_Flight) {
    // Kappa takes the sixth column in place of beta1. The heading alone differs, as both cases
    // write the same six slots.
    if (row.Moderator_Kappa)
      out.Text("!      Pref1      Pref2        alph0       beta0       alph1       Kappa");
    else
      out.Text("!      Pref1      Pref2        alph0       beta0       alph1       beta1");
    // As with the widths, the sums are informative and the value line that follows carries just
    // the shifts.
    if (res) {
      if (irf.Has_Alf_Bet)
        out.Text("!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
      else
        out.Write("(A,4F12.6,A)", "!  Instr. par. + shifts:", irf.Alpha0_i + b.V(Phase_Slot::Alph0),
                  irf.Beta0_i + b.V(Phase_Slot::Beta0), irf.Alpha1_i + b.V(Phase_Slot::Alph1),
                  irf.Beta1_i + b.V(Phase_Slot::Beta1), " <- Only shifts are refined");
    }
    out.Write("(6F12.6)", b.Values(asymmetry));
    out.Write("(6F12.2)", b.Codes(asymmetry));
    // Shapes with thermal terms add four values and four codes after the ordinary exponentials,
    // with or without a resolution file.
    if (row.Thermal_Lines) {
      out.Text("!     alph0t      beta0t      alph1t      beta1t");
      if (res)
        out.Write("(A,4F12.6,A)", "!  Instr. par. + shifts:", irf.Alpha0t_i + b.V(Phase_Slot::Alph0t),
                  irf.Beta0t_i + b.V(Phase_Slot::Beta0t), irf.Alpha1t_i + b.V(Phase_Slot::Alph1t),
                  irf.Beta1t_i + b.V(Phase_Slot::Beta1t), " <- Only shifts are refined");
      out.Write("(4F12.6)", b.Values(Phase_Slot::Thermal_Line));
      out.Write("(4F12.2)", b.Codes(Phase_Slot::Thermal_Line));
    }
  } else if (row.Asymmetry_Axial_Fields) {
    // The full slot list has eight entries, the six shared ones followed by S_L and D_L, which
    // matches 8F9.5.
    out.Text("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
    out.Write("(8F9.5)", b.Values(Phase_Slot::Asymmetry_Line));
    out.Write("(8F9.2)", b.Codes(Phase_Slot::Asymmetry_Line));
  } else {
    out.Text("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
    out.Write("(6F9.5)", b.Values(asymmetry));
    out.Write("(6F9.2)", b.Codes(asymmetry));
  }
}

void Write_Orientation_Lines(Pcr_Lines_Type& out, const Block& b) {
  const Phase_Pattern_Items_Type& q = b.PP().Items;
  // The phase shifts come before the test on the orientation model, so they are written whatever
  // that model is.
  if (q.Ph_Shift != 0) {
    out.Text("!      Zero_ph      SyCos_ph      SySin_ph ");
    out.Write("(3F14.6)", b.Values(Phase_Slot::Phase_Shift_Line));
    out.Write("(3F14.6)", b.Codes(Phase_Slot::Phase_Shift_Line));
  }
  // The reader takes the multi-axial lines for the two multi-axial models only.
  const std::int32_t nor = Code_Number(b.Pat().Nor);
  if (nor != 2 && nor != 3) return;
  // Model 2 states just the number of axes, while model 3 adds the number of integration steps on
  // the same line.
  if (nor == 2) {
    out.Text("!  March-Dollase multi-axial model for preferred orientation (naxes)");
    out.Write("(I6)", q.naxes);
  } else {
    out.Text("!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
    out.Write("(2I6)", q.naxes, q.N_Int_steps);
  }
  out.Text("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
  for (std::int32_t i = 1; i <= q.naxes && i <= N_PO_AXES; ++i) {
    // The axis array counts from zero while i counts from one; the slot arithmetic below uses i
    // unchanged.
    const auto& axis = b.PP().PO_Axis[static_cast<std::size_t>(i - 1)];
    // Each axis owns every second slot, and the first lies two past the named constant: axis 1
    // uses MD_r + 2 and Fraction + 2, axis 2 uses MD_r + 4 and Fraction + 4.
    const std::int32_t r = Phase_Slot::MD_r + 2 * i, f = Phase_Slot::Fraction + 2 * i;
    // Here each value is followed by its code on one line, so an axis takes a single line instead
    // of a value and code pair.
    out.Write("(3F6.2,2(F12.4,F9.3))", axis[0], axis[1], axis[2], b.V(r), b.C(r), b.V(f), b.C(f));
  }
}

void Write_Last_Lines(Pcr_Lines_Type& out, const Block& b) {
  if (b.Pat().Ratio_Sign != 0) {
    out.Text("!Additional U,V,W parameters for Lambda2");
    out.Write("(3F11.6,A)", b.Values(Phase_Slot::Lambda2_Line), "   <--  U2,V2,W2 for lambda(2) ");
    out.Write("(3F11.6)", b.Codes(Phase_Slot::Lambda2_Line));
  }
  const Peak_Shape shape = b.Shape();
  // Shapes without this line end here; the second-wavelength lines above do not depend on the
  // shape.
  if (!Has_Shape_Line(shape)) return;
  // The choice goes by the job kind, whereas the width and asymmetry layouts go by the x unit.
  if (b.Pat().Job == Data_Job::Neutrons_Tof) {
    out.Text("!Absorption correction parameters");
    out.Write("(2(F10.5,F8.2),'            ABS: ABSCOR1  ABSCOR2')", b.V(Phase_Slot::TOF_Abs1),
              b.C(Phase_Slot::TOF_Abs1), b.V(Phase_Slot::TOF_Abs2), b.C(Phase_Slot::TOF_Abs2));
  } else {
    // The shape changes just the heading; Shp1 and Shp2 are written in the same format either way.
    out.Text(Shape_Row(shape).Axial_Shape_Line ? "!Additional asymmetry parameters (S_L, D_L)"
                                                     : "!Additional shape parameters");
    out.Write("(2(F10.5,F8.2),'            Shape: Shp1 CShp1 & Shp2 CShp2')", b.V(Phase_Slot::Shp1),
              b.C(Phase_Slot::Shp1), b.V(Phase_Slot::Shp2), b.C(Phase_Slot::Shp2));
  }
}

}  // namespace

// The order of the calls is the order of the lines in the output, so moving one changes the file
// layout.
void Write_Phase_Pattern_Block(Run_Type& run, Pcr_Lines_Type& out, std::int32_t phase, std::int32_t pattern) {
  const Block b{run, phase, pattern};
  // A single-crystal run takes the integrated layout whatever the phase's Irf says. That layout
  // has a cell line but no width, asymmetry or orientation lines.
  const bool integrated = Is_Integrated_List(b.PP().Items.Irf) || run.Model.RUN_ITEMS.Cry == Run_Job::Single_Crystal;
  if (integrated) {
    Write_Integrated_Scale_Block(run.Model, out, phase, pattern);
    Write_Cell_Line(out, b);
    out.Text("! x-Lambda/2  +          Not yet used parameters");
    out.Write("(5F12.5)", b.Values(Phase_Slot::Lambda_Half_Line));
    out.Write("(5F12.2)", b.Codes(Phase_Slot::Lambda_Half_Line));
  } else {
    out.Write("(A,I3)", "!-------> Profile Parameters for Pattern #", pattern);
    Write_Main_Lines(out, b);
    Write_Cell_Line(out, b);
    Write_Asymmetry_Lines(out, b);
    Write_Orientation_Lines(out, b);
  }
  // Both layouts share everything from here on, so an integrated list can also carry
  // second-wavelength and shape lines.
  Write_Last_Lines(out, b);
  // Peak shifts are written when Sol is nonzero; the two calls after it are made in every case.
  if (b.Ph().Items.Sol != 0) WRITE_PEAK_SHIFTS(run.Model, out, phase, pattern);
  WRITE_SIZE_STRAIN(run.Model, out, phase, pattern);
  WRITE_PATTERN_TRAILING_LINES(run.Model, run.Reflections, out, phase, pattern);
}

}  // namespace ks
