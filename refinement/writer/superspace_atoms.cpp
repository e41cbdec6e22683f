// superspace_atoms.cpp
// The atom list of a modulated phase: per atom its average position, the homogeneous
// moment, the cosine and sine amplitudes of the moment for each modulation coefficient,
// those of the displacements when the atom has them, and the average betas, each value
// line followed by its codes, in the layout the reader of modulated atoms takes back.
#include <cstdlib>
#include <vector>

#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

std::vector<float> Run_Of(const Model_Type& model, std::int32_t row, std::int32_t first, std::int32_t n, bool codes) {
  std::vector<float> v;
  for (std::int32_t s = first; s < first + n; ++s) {
    const Param_Slot_Type& p = model.ATOM_PARAMS(row, s);
    v.push_back(codes ? p.Code : p.Value);
  }
  return v;
}

/// A labelled value line of n slots from `first` and its code line.
void Labelled(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t row, const std::string& label, std::int32_t first,
              std::int32_t n, const char* tail) {
  const std::string reps = std::to_string(n);
  out.Write("(A," + reps + "F12.5,A)", label, Run_Of(model, row, first, n, false), tail);
  out.Write("(15X," + reps + "F12.5)", Run_Of(model, row, first, n, true));
}

}  // namespace

void WRITE_ATOMS_SUPERSPACE(const Model_Type& model, Phase_Writing_Context_Type& c) {
  Pcr_Lines_Type& out = *c.Unit;
  const Phase_Items_Type& ph = model.Phase_Data_Set(c.Phase).Items;
  out.Text("!Atom   Typ  Max_Qcoeff         X          Y           Z         Biso         Occ   N_type Spc / Line below:Codes");
  if (Is_Negative(ph.Jbt))
    out.Text("!                      Rcos      Phicos    Thetacos        Rsin      Phisin    Thetasin       / Line below:Codes");
  else
    out.Text("!                     Mcosx       Mcosy       Mcosz       Msinx       Msiny       Msinz        / Line below:Codes");
  bool displacements = false;
  for (std::int32_t i = 1; i <= c.Nat; ++i) displacements = displacements || model.Atom_Data_Set(c.Atom_Offset + i).Items.Mag < 0;
  if (displacements)
    out.Text("!                     Ucosx       Ucosy       Ucosz       Usinx       Usiny       Usinz       / Line below:Codes");
  out.Text("!                   beta11      beta22      beta33      beta12      beta13     beta23          / Line below:Codes");
  for (c.Atom_Counter = 1; c.Atom_Counter <= c.Nat; ++c.Atom_Counter) {
    const std::int32_t row = c.Atom_Offset + c.Atom_Counter;
    const Atom_Data_Type& a = model.Atom_Data_Set(row);
    const Atom_Items_Type& it = a.Items;
    out.Write("(A,1X,A,3X,I4,5X,5F12.5,2I5,2X,A)", orvl::Pad_Text(a.Label, 6), orvl::Pad_Text(a.Typ, 4), it.Mag,
              Run_Of(model, row, Atom_Slot::X, 5, false), it.N_t, it.Spc, orvl::Trim_Text(a.Remark));
    out.Write("(23X,5F12.5)", Run_Of(model, row, Atom_Slot::X, 5, true));
    // The moment lines go with N_type 1, 3 and -3, as the reader takes them.
    if (it.N_t == 1 || std::abs(it.N_t) == 3) {
      Labelled(model, out, row, "  MagM0-Moment:", Atom_Slot::Moment_1, 3, "   <- Homogeneous magnetic moment");
      const std::int32_t q = std::min(std::abs(it.Mag), Atom_Slot::Max_Harmonics);
      for (std::int32_t j = 1; j <= q; ++j)
        Labelled(model, out, row, "   Mcos-Msin-" + std::to_string(j) + ":", Atom_Slot::Moment_Harmonic + 6 * j - 5, 6,
                 "   <-Amplitudes of Modulated moments");
      if (it.Mag < 0)
        for (std::int32_t j = 1; j <= q; ++j)
          Labelled(model, out, row, "   Dcos-Dsin-" + std::to_string(j) + ":", Atom_Slot::Displacement_Harmonic + 6 * j - 5,
                   6, "   <-Amplitudes of Modulated displacements");
    }
    if (it.N_t == 2 || it.N_t == 3)
      Labelled(model, out, row, "   Beta_0(i,j):", Atom_Slot::Beta11, 6, "   <-Betas");
  }
}

}  // namespace ks
