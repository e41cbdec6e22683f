// atom_lists.cpp
// The atom lists of ordinary, magnetic and rigid-body phases and of phases with nuclear and
// magnetic scattering together, each value line followed by the line of its codes, with the shape
// records of SASH atoms and the exponents and local frames of multipolar atoms.
#include <algorithm>
#include <cmath>
#include <span>

#include "library/math/general_maths.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/writer_state.hpp"
#include "refinement/rigid_bodies/rigid_body_angles.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

// Reads the stored value of one parameter slot, without scaling or unit change; callers that need
// a factor or degrees apply it themselves.
float Value(Model_Type& model, std::int32_t row, std::int32_t slot) { return model.ATOM_PARAMS(row, slot).Value; }
float Code(Model_Type& model, std::int32_t row, std::int32_t slot) { return model.ATOM_PARAMS(row, slot).Code; }

// Collects the slots in the order given, either all values or all codes. Calling it twice with the
// same list keeps each code in the same position as its value, which the two-line layout relies
// on.
std::vector<float> Slots(Model_Type& model, std::int32_t row, std::span<const std::int32_t> slots, bool codes) {
  std::vector<float> v;
  for (std::int32_t s : slots) v.push_back(codes ? Code(model, row, s) : Value(model, row, s));
  return v;
}

/// Writes the records of `format` (copied into the work text first, as a run-time format).
/// Without a comment the first record ends with its last number.
template <class... A>
void Atom_Lines(Phase_Writing_Context_Type& c, std::string_view format, bool has_comment, const A&... values) {
  // The format has to fit in the 256 characters of the work text, or its end would be lost. The
  // padding is trimmed off again before the records are built.
  c.Work = orvl::Pad_Text(format, 256);
  auto records = c.Unit->Records(orvl::Trim_Text(c.Work), values...);
  // The value line ends with two blanks and the remark, so an empty remark would leave trailing
  // blanks. Only the first record carries a remark, hence only that one is trimmed.
  if (!has_comment && !records.empty()) records[0] = orvl::Trim_Text(records[0]);
  for (auto& r : records) c.Unit->Lines.push_back(std::move(r));
}

// Writes the six betas and, below them, their six codes, both taken from Beta_Line so that the
// columns agree. A null `tail` selects the format without the A item, because the format and the
// argument list must match item for item.
void Write_Betas(Model_Type& model, Pcr_Lines_Type& out, std::int32_t row, const char* tail) {
  const auto values = Slots(model, row, Atom_Slot::Beta_Line, false);
  const auto codes = Slots(model, row, Atom_Slot::Beta_Line, true);
  if (tail)
    out.Write("(4X,5F9.5,F10.5,A,/,4X,5F9.2,F10.2)", values, tail, codes);
  else
    out.Write("(4X,5F9.5,F10.5,/,4X,5F9.2,F10.2)", values, codes);
}

/// The form-factor lines of an atom with |N_t| 4 or 5: parameters 1-7 and 8-14 with their
/// codes, the shape record of a SASH atom, and the betas of N_t 5.
void Write_Form_Factor_Lines(Model_Type& model, Writer_State_Type& writer, Pcr_Lines_Type& out, std::int32_t row) {
  const Atom_Data_Type& a = model.Atom_Data_Set(row);
  out.Text("! Form-factor refinable parameters");
  // Form_Factor is the slot just before the first parameter, so the two passes cover Form_Factor +
  // 1 to + 7 and + 8 to + 14. Each pass gives a line of seven values and a line of seven codes.
  for (std::int32_t first : {Atom_Slot::Form_Factor + 1, Atom_Slot::Form_Factor + 8}) {
    std::vector<float> v, k;
    for (std::int32_t s = first; s < first + 7; ++s) {
      v.push_back(Value(model, row, s));
      k.push_back(Code(model, row, s));
    }
    out.Write("(7F10.4,/,7F10.2)", v, k);
  }
  // The shape record comes before the betas. An atom with N_t -5 gets the fourteen parameters but
  // no betas, since the next test is on 5 and not on its absolute value.
  if (orvl::Trim_Text(a.Typ) == "SASH") Write_Shape_Record(model, writer, out);
  if (a.Items.N_t == 5) Write_Betas(model, out, row, " <- Betas 11,22,33,12,13,21");
}

}  // namespace

// Writes the next shape record in sequence. Nothing ties a record to an atom except the running
// counter in `writer`, so SASH atoms must be written in the order in which their records are
// stored, with exactly one call for each.
void Write_Shape_Record(const Model_Type& model, Writer_State_Type& writer, Pcr_Lines_Type& out) {
  ++writer.SHAPE_RECORD_COUNTER;
  // The counter is 1-based after the increment: from 0, the first call uses Shapes[0]. With
  // N_Shapes 2, a third call gives 3 and is refused before the array is indexed.
  if (writer.SHAPE_RECORD_COUNTER < 1 || writer.SHAPE_RECORD_COUNTER > model.RUN_ITEMS.N_Shapes) {
    out.Refuse("A SASH atom without its shape record");
    return;
  }
  const Shape_Record_Type& s =
      model.RUN_ITEMS.Shapes[static_cast<std::size_t>(writer.SHAPE_RECORD_COUNTER - 1)];
  std::vector<float> m;
  // Flattens the orientation row by row into the nine F8.4 fields that follow the number of terms.
  for (const auto& row : s.Orientation) m.insert(m.end(), row.begin(), row.end());
  // The clamped count is both printed and used as the loop bound below, so the index loop stays
  // within N_SHAPE_TERMS and a negative count acts as 0.
  const std::int32_t n = std::clamp(s.N_Terms, 0, N_SHAPE_TERMS);
  out.Write("(A,I3,9F8.4)", orvl::Pad_Text(s.Kind, 4), n, m);
  const std::string kind = orvl::Trim_Text(s.Kind);
  // Only these two kinds have a line of indices; for other kinds the record ends with the
  // orientation.
  if (kind != "ylmp" && kind != "klj") return;
  // A "ylmp" term has three indices and a "klj" term two. Two "ylmp" terms therefore give six
  // numbers, printed as two groups of 3I3.
  const std::size_t per = kind == "ylmp" ? 3 : 2;
  std::vector<std::int32_t> idx;
  for (std::int32_t t = 0; t < n; ++t)
    for (std::size_t c = 0; c < per; ++c) idx.push_back(s.Index[static_cast<std::size_t>(t)][c]);
  // The reader takes the indices from one line, which it skips when blank: an empty list
  // is one zero term, and twelve pairs stay on one line.
  if (idx.empty()) idx.assign(per, 0);
  // The group size in the format has to agree with `per`, otherwise the blanks that separate the
  // terms would fall inside a term.
  out.Write(per == 3 ? "(12(1X,3I3))" : "(12(2X,2I3))", idx);
}

// Writes one value line and one code line for each atom, then the extra lines its N_t asks for.
// The factors of the context scale the values of x, y, z, Biso and occupancy; codes, betas and
// form-factor parameters go out as stored.
void WRITE_ATOMS_CRYST(Model_Type& model, Writer_State_Type& writer, Phase_Writing_Context_Type& c) {
  Pcr_Lines_Type& out = *c.Unit;
  out.Text("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes");
  if (model.Phase_Data_Set(c.Phase).Items.ATOM_LINE_LEVEL != 0)
    out.Text("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  const auto& f = c.Factor;
  // The loop variable is a member of the shared context, so code that receives `c` can see which
  // atom is being written. It is left at Nat + 1 afterwards; with Nat 0 only the headers are
  // written.
  for (c.Atom_Counter = 1; c.Atom_Counter <= c.Nat; ++c.Atom_Counter) {
    // Atoms of all phases share one table and the counter starts at 1: with an offset of 10, the
    // first atom of this phase is row 11.
    const std::int32_t row = c.Atom_Offset + c.Atom_Counter;
    const Atom_Data_Type& a = model.Atom_Data_Set(row);
    const Atom_Items_Type& it = a.Items;
    const std::string remark = orvl::Trim_Text(a.Remark);
    // The label (6), a blank, the type (4) and two blanks take 13 columns, so the 13x of the
    // second record puts each code under its value. Changing a width in one record means changing
    // the other.
    Atom_Lines(c, "(a,1x,a,2x,4f9.5,f10.5,3i4,i5,2x,a/13x,4f9.2,f10.2)", !remark.empty(), orvl::Pad_Text(a.Label, 6),
               orvl::Pad_Text(a.Typ, 4), Value(model, row, Atom_Slot::X) * f[0], Value(model, row, Atom_Slot::Y) * f[1],
               Value(model, row, Atom_Slot::Z) * f[2], Value(model, row, Atom_Slot::Biso) * f[3],
               Value(model, row, Atom_Slot::Occ) * f[4], it.In, it.Fin, it.N_t, it.Spc, remark,
               Slots(model, row, Atom_Slot::Position_Line, true));
    // The reader takes the betas of N_t 2 and 3, and the form factor of |N_t| 4 and 5 with
    // the betas of N_t 5.
    if (it.N_t == 2 || it.N_t == 3) Write_Betas(model, out, row, nullptr);
    // The negative values -4 and -5 also need these lines, whereas the betas above are written for
    // positive N_t only.
    if (std::abs(it.N_t) == 4 || std::abs(it.N_t) == 5) Write_Form_Factor_Lines(model, writer, out, row);
  }
}

// Writes four records for each atom: the main values, their codes, the second set of values and
// their codes. The phase type, symmetry input and helix model choose only the header texts; the
// numeric layout is the same for every branch.
void WRITE_ATOMS_MAG(Model_Type& model, Phase_Writing_Context_Type& c) {
  Pcr_Lines_Type& out = *c.Unit;
  const Phase_Items_Type& ph = model.Phase_Data_Set(c.Phase).Items;
  const std::string first = "!Atom   Typ  Mag Vek    X      Y      Z    ";
  // The narrower conditions stand before the general ones: basis functions before other magnetic
  // input, and the multi-helix before other spherical input. Swapped, the general branch would
  // catch both and the special headers would never appear.
  if (ph.Jbt == Phase_Kind::Magnetic && ph.Isy == Symmetry_Input::Basis_Functions) {
    out.Text(first + "   Biso    Occ      C1      C2      C3");
    out.Text("!     C4     C5     C6      C7      C8      C9      MagPh");
  } else if (ph.Jbt == Phase_Kind::Magnetic) {
    out.Text(first + "   Biso    Occ      Rx      Ry      Rz");
    out.Text("!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh");
  } else if (ph.Jbt == Phase_Kind::Magnetic_Spherical && ph.Hel == Helix_Model::Multi_Helix) {
    out.Text(first + "   Biso    Occ      Mr       Mi     Chi");
    out.Text("!   Phi    Theta  unused  beta11  beta22  beta33    MagPh");
  } else if (ph.Jbt == Phase_Kind::Magnetic_Spherical) {
    out.Text(first + "   Biso    Occ      Rm      Rphi  Rtheta");
    out.Text("!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh");
  } else {
    out.Text(first + "   Biso    Occ      Mom     Phic   Phase");
    out.Text("!   Phi & Theta  of Cone-axis + unused params");
  }
  const auto& f = c.Factor;
  for (c.Atom_Counter = 1; c.Atom_Counter <= c.Nat; ++c.Atom_Counter) {
    const std::int32_t row = c.Atom_Offset + c.Atom_Counter;
    const Atom_Data_Type& a = model.Atom_Data_Set(row);
    const std::string remark = orvl::Trim_Text(a.Remark);
    // Label, type, the two integers and the blanks between them fill 6+1+4+3+1+2+1 = 18 columns,
    // which tr18 skips so that the codes stand under the values. The second value line and its
    // codes both start after tr2. The moment components are written without a factor.
    Atom_Lines(c, "(a,1x,a,i3,1x,i2,1x,4f8.5,f9.5,3f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/tr2,6f8.2,f9.2)",
               !remark.empty(), orvl::Pad_Text(a.Label, 6), orvl::Pad_Text(a.Typ, 4), a.Items.Mag, a.Items.Vek,
               Value(model, row, Atom_Slot::X) * f[0], Value(model, row, Atom_Slot::Y) * f[1],
               Value(model, row, Atom_Slot::Z) * f[2], Value(model, row, Atom_Slot::Biso) * f[3],
               Value(model, row, Atom_Slot::Occ) * f[4], Value(model, row, Atom_Slot::Moment_1),
               Value(model, row, Atom_Slot::Moment_1 + 1), Value(model, row, Atom_Slot::Moment_1 + 2), remark,
               Slots(model, row, Atom_Slot::Magnetic_Line, true), Slots(model, row, Atom_Slot::Magnetic_Second_Line, false),
               Slots(model, row, Atom_Slot::Magnetic_Second_Line, true));
  }
}

namespace {

/// One form-factor group of a multipolar or orbital atom: its comment header (none when
/// empty), the values of form-factor parameters first .. first + n - 1 with a tail on the
/// first group, and their codes.
struct Form_Group {
  const char* header;
  // Number of the group's first parameter, counted from 1 and added to Atom_Slot::Form_Factor to
  // find its slot.
  std::int32_t first;
  std::int32_t n;
};

// Describes how one atom type with named form-factor parameters is written: its groups in file
// order, then the header and the number of its exponents.
struct Form_Kind {
  // Compared with the trimmed atom type, so it must be spelled exactly and without padding.
  const char* typ;
  const char* tail;
  std::vector<Form_Group> groups;
  const char* exponents_header;
  // How many leading entries of the frame record's exponents are printed. It must not exceed the
  // size of that array, because a span of this length is taken from it.
  std::int32_t n_exponents;
};

// The table is built on the first call and then shared, so references and iterators into it stay
// valid. The groups of a type follow one another without gaps: QUAD has 1 to 7 and 8 to 11, eleven
// parameters in all. A gap would leave parameters out of the file, an overlap would write them
// twice.
const std::vector<Form_Kind>& Form_Kinds() {
  static const std::vector<Form_Kind> kinds = {
      {"MULT", " <-Multipole",
       {{"!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ", 1, 7},
        {"!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ", 8, 7},
        {"!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ", 15, 7},
        {"!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ", 22, 7},
        {"!   A(42+)    A(43+)    A(44+)    Zed(4)", 29, 4}},
       "! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):", 6},
      {"DIPO", " <- p-orbital",
       {{"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff", 1, 7}, {"", 8, 7}},
       "! Exponent(n) & Radial Model :", 2},
      {"QUAD", " <- d-orbital",
       {{"!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)", 1, 7},
        {"! Phi(21-)    A(20+)  Phi(20+)      Zeff", 8, 4}},
       "! Exponent(n) & Radial Model :", 2},
      {"HXAP", " <- f-orbital",
       {{"!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)", 1, 7},
        {"! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)", 8, 7},
        {"!     Zeff", 15, 1}},
       "! Exponent(n) & Radial Model :", 2},
      {"DISP", " <- sp-hybrid orbital",
       {{"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ", 1, 7},
        {"! Phi(00+)   Zeff(p)   Zeff(s)", 8, 3}},
       "! Exponents(np, ns) & Radial Model :", 3}};
  return kinds;
}

/// The form-factor groups, exponents and local frame of a form-factor atom (N_t 4 or 5).
void Write_Form_Factor_Block(Model_Type& model, Writer_State_Type& writer, Pcr_Lines_Type& out, std::int32_t row) {
  const Atom_Data_Type& a = model.Atom_Data_Set(row);
  const std::string typ = orvl::Trim_Text(a.Typ);
  const auto& kinds = Form_Kinds();
  // The type alone decides the layout; a type that is not in the table takes the plain
  // fourteen-parameter form below.
  const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const Form_Kind& k) { return typ == k.typ; });
  // Writes `n` consecutive form-factor parameters and, on the next line, their codes, with an
  // optional tail after the values.
  const auto group_lines = [&](std::int32_t first, std::int32_t n, const char* tail) {
    std::vector<float> v, k;
    for (std::int32_t s = first; s < first + n; ++s) {
      v.push_back(Value(model, row, Atom_Slot::Form_Factor + s));
      k.push_back(Code(model, row, Atom_Slot::Form_Factor + s));
    }
    // The repeat count is put into the format as text, as group lengths differ: n = 4 with a tail
    // gives "(4F10.5,A,/,4F10.2)".
    const std::string f = std::to_string(n);
    if (tail)
      out.Write("(" + f + "F10.5,A,/," + f + "F10.2)", v, tail, k);
    else
      out.Write("(" + f + "F10.5,/," + f + "F10.2)", v, k);
  };
  // These atoms return before the frame counter is touched, so only the types of the table use up
  // a frame record. A SASH atom advances the shape counter instead.
  if (kind == kinds.end()) {
    group_lines(1, 7, " <-FormFactor");
    group_lines(8, 7, nullptr);
    if (typ == "SASH") Write_Shape_Record(model, writer, out);
    return;
  }
  for (std::size_t g = 0; g < kind->groups.size(); ++g) {
    const Form_Group& fg = kind->groups[g];
    if (*fg.header) out.Text(fg.header);
    // Only the first group carries the tail that names the kind of atom; later groups pass null
    // and get the format without it.
    group_lines(fg.first, fg.n, g == 0 ? kind->tail : nullptr);
  }
  // Frame records are matched to atoms by order alone, as shape records are. The counter is kept
  // in the writer state and not per phase, so it runs on from one call to the next.
  const std::int32_t k = ++writer.FORM_FACTOR_RECORD_COUNTER;
  // The counter is 1-based, so the last valid value is N_Frames itself. The return keeps a larger
  // value from indexing past the stored frames.
  if (k < 1 || k > model.RUN_ITEMS.N_Frames) {
    out.Refuse("A multipolar atom without its frame record");
    return;
  }
  const Multipole_Frame_Type& f = model.RUN_ITEMS.Frames[static_cast<std::size_t>(k - 1)];
  out.Text(kind->exponents_header);
  out.Write("(" + std::to_string(kind->n_exponents) + "I3)",
            std::span<const std::int32_t>(f.Exponents.data(), static_cast<std::size_t>(kind->n_exponents)));
  // The flag tells which description of the local frame is held: a nonzero flag writes the stored
  // line of atom references back as text, and zero writes the rotation angle followed by its axis.
  if (f.Flag != 0) {
    out.Text("! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame");
    out.Trimmed(f.Frame_Line);
  } else {
    out.Text("! Angle and axis of rotation matrix to local orthogonal frame");
    out.Write("(F8.4,2X,3F8.4)", f.Angle, f.Axis);
  }
}

}  // namespace

// Writes the atoms of phases with both kinds of scattering. N_t decides which blocks follow an
// atom's two main lines, always in the order magnetic parameters, betas, form factor, betas of N_t
// 5. Unlike the crystal and magnetic lists, this one applies no factors from the context.
void WRITE_ATOMS_MAGFF(Model_Type& model, Writer_State_Type& writer, Phase_Writing_Context_Type& c) {
  Pcr_Lines_Type& out = *c.Unit;
  const Phase_Items_Type& ph = model.Phase_Data_Set(c.Phase).Items;
  out.Text("!Atom   Typ    Mag Vek      X         Y    "
           "     Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes");
  // Chooses only the names in the header of the magnetic parameters; the lines written for the
  // atoms do not depend on this choice.
  if (!Is_Negative(ph.Jbt) || ph.Jbt == Phase_Kind::Magnetic_Symmetry_Modes) {
    if (ph.Isy == Symmetry_Input::Basis_Functions)
      out.Text("!       C1       C2        C3        C4   "
               "     C5        C6      MagPh  / Line below:Codes");
    else
      out.Text("!       Rx       Ry        Rz        Ix   "
               "     Iy        Iz      MagPh  / Line below:Codes");
  } else if (ph.Hel == Helix_Model::Multi_Helix) {
    out.Text("!       Mr       Mi        Chi        Phi   "
             "   Theta   unused      MagPh  / Line below:Codes");
  } else {
    out.Text("!       Rm      Rphi   Rtheta        Im   "
             "    Iphi     Itheta      MagPh  / Line below:Codes");
  }
  out.Text("!      beta11   beta22   beta33   beta12"
           "   beta13   beta23  / Line below:Codes");
  for (c.Atom_Counter = 1; c.Atom_Counter <= c.Nat; ++c.Atom_Counter) {
    const std::int32_t row = c.Atom_Offset + c.Atom_Counter;
    const Atom_Data_Type& a = model.Atom_Data_Set(row);
    const Atom_Items_Type& it = a.Items;
    const std::string remark = orvl::Trim_Text(a.Remark);
    // The items before the coordinates take 6+1+4+3+4+1+2+1 = 22 columns, matching the 22x in
    // front of the codes.
    Atom_Lines(c, "(a,1x,a,3x,i4,1x,i2,1x,5f10.5,2i5,2x,a/22x,5f10.2)", !remark.empty(), orvl::Pad_Text(a.Label, 6),
               orvl::Pad_Text(a.Typ, 4), it.Mag, it.Vek, Slots(model, row, Atom_Slot::Position_Line, false), it.N_t,
               it.Spc, remark, Slots(model, row, Atom_Slot::Position_Line, true));
    // The lines follow the reader's conditions on N_t (a negative 3, 4 or 5 reads its lines
    // too), so that every line read is written back.
    std::vector<std::int32_t> magnetic(7);
    // Seven adjacent slots from Moment_1 to Moment_1 + 6: the six components and the magnetic
    // phase named in the header.
    for (std::int32_t i = 0; i < 7; ++i) magnetic[static_cast<std::size_t>(i)] = Atom_Slot::Moment_1 + i;
    // N_t 3 passes this test and the next, so it gets the magnetic lines and then the betas. N_t
    // -3 gets the magnetic lines alone, and N_t -1 neither.
    if (it.N_t == 1 || std::abs(it.N_t) == 3)
      out.Write("(2X,7F10.5,A,/,2X,7F10.2)", Slots(model, row, magnetic, false), " <-MagPar",
                Slots(model, row, magnetic, true));
    if (it.N_t == 2 || it.N_t == 3)
      out.Write("(2X,6F10.5,A,/,2X,6F10.2)", Slots(model, row, Atom_Slot::Beta_Line, false), " <-Betas",
                Slots(model, row, Atom_Slot::Beta_Line, true));
    if (std::abs(it.N_t) == 4 || std::abs(it.N_t) == 5) Write_Form_Factor_Block(model, writer, out, row);
    // For N_t 5 the betas come after the whole form-factor block, including any shape or frame
    // record. N_t -5 ends with that block.
    if (it.N_t == 5) {
      out.Text("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
      out.Write("(6F10.5,A,/,6F10.2)", Slots(model, row, Atom_Slot::Beta_Line, false), " <-Betas",
                Slots(model, row, Atom_Slot::Beta_Line, true));
    }
  }
}

}  // namespace ks

namespace ks {

namespace {

/// The control-file values of a rigid-body atom: its slots, with the angles the control file
/// gives in degrees turned back into degrees. The store keeps its radians, so that writing
/// the file twice writes the same angles.
std::array<float, 17> Rigid_Values(Model_Type& model, std::int32_t row) {
  // One element more than the sixteen slots, so that p[s] can be addressed by slot number; p[0]
  // stays 0 and is not used.
  std::array<float, 17> p{};
  for (std::int32_t s = 1; s <= 16; ++s) p[static_cast<std::size_t>(s)] = Value(model, row, s);
  // Which slots hold angles depends on the atom, so the list is asked for by row. Only the local
  // copy is converted.
  for (std::int32_t s : Rigid_Atom_Degree_Slots(model, row))
    p[static_cast<std::size_t>(s)] = Rigid_Body_Angle_In_Degrees(p[static_cast<std::size_t>(s)]);
  return p;
}

/// The limits and steps of the angular parameters of an annealing that the set-up turned into
/// radians (those it marked) go back into degrees, once.
void Annealing_Limits_To_Degrees(const Limits_Type& limits, const Model_Type& model, Lsq_Work_Type& lsq) {
  // Does nothing for other jobs or when the marks were never allocated, since they are read below.
  if (model.RUN_ITEMS.Cry != Run_Job::Annealing || !lsq.VL_Ch.Allocated()) return;
  const std::int32_t n = std::min(model.RUN_ITEMS.Nre, limits.MaxPARAM);
  for (std::int32_t i = 1; i <= n; ++i) {
    // Two numberings meet here: `i` counts the refined parameters and indexes VL_Ch and DVX, while
    // `p` is the parameter number held in ILI and indexes the two limits.
    const std::int32_t p = lsq.ILI(i);
    if (p < 1 || p > limits.MaxPARAM || !lsq.VL_Ch(i)) continue;
    // Clearing the mark makes repeated calls harmless. The atom loop calls this for every atom
    // given in degrees: the first call converts all marked limits, and later calls find no mark
    // and leave them alone.
    lsq.VL_Ch(i) = false;
    for (float* v : {&lsq.VLIM1(p), &lsq.VLIM2(p), &lsq.DVX(i)}) *v = Rigid_Body_Angle_In_Degrees(*v);
  }
}

}  // namespace

// Writes each atom in one of three layouts chosen by its label: the first atom of a group with the
// group's placement, a free atom outside any group, or a further member with its internal
// coordinates. It also changes `lsq`, whose marked annealing limits are in degrees afterwards.
void WRITE_ATOMS_RIGID(const Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Writer_State_Type& writer, Phase_Writing_Context_Type& c) {
  Pcr_Lines_Type& out = *c.Unit;
  // The layout of a group's first atom given in radians: every real F9.5.
  constexpr const char* radians_layout = "(a,1x,a,2x,8f9.5,i3,2x,a/13x,8f9.2/4x,8f9.5,2i6/ 4x,7f9.2)";
  out.Text("!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  bool molecules = false;
  // The whole list is scanned before any atom is written, because one header serves the entire
  // phase. The kind is stored as a real, so it is rounded first; 4 and -4 both count, and a single
  // such atom switches the header.
  for (std::int32_t i = 1; i <= c.Nat; ++i)
    molecules = molecules || std::abs(orvl::Nint(Value(model, c.Atom_Offset + i, Atom_Slot::Rgb_Kind))) == 4;
  out.Text(molecules ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                     : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  const auto& f = c.Factor;
  for (c.Atom_Counter = 1; c.Atom_Counter <= c.Nat; ++c.Atom_Counter) {
    const std::int32_t row = c.Atom_Offset + c.Atom_Counter;
    const Atom_Data_Type& a = model.Atom_Data_Set(row);
    const Atom_Items_Type& it = a.Items;
    // In a rigid-body phase these two integer items hold the degree flag and the kind of
    // coordinates, not the magnetic meaning they have in the other lists.
    const std::int32_t deg = it.Vek, kind = it.Mag;
    // `first` is tested before `free`; a label that meets neither condition belongs to a further
    // member of a group.
    const bool first = HAS_INTEGER_SUFFIX(a.Label), free = HAS_NO_DIGITS(a.Label);
    const std::string label = orvl::Pad_Text(a.Label, 6), typ = orvl::Pad_Text(a.Typ, 4);
    const std::string remark = orvl::Trim_Text(a.Remark);
    if (deg > 0) Annealing_Limits_To_Degrees(limits, model, lsq);
    const auto p = Rigid_Values(model, row);
    const auto P = [&](std::int32_t s) { return p[static_cast<std::size_t>(s)]; };
    const auto K = [&](std::int32_t s) { return Code(model, row, s); };
    // Codes of an inclusive range of slots: codes(9, 15) gives seven numbers.
    const auto codes = [&](std::int32_t from, std::int32_t to) {
      std::vector<float> v;
      for (std::int32_t s = from; s <= to; ++s) v.push_back(K(s));
      return v;
    };
    if (first) {
      // These five values complete the third record after P9 to P11, making eight in all. The
      // fourth record has only the codes of slots 9 to 15, so P16 is written without a code.
      const std::array<float, 5> tail{P(12) * f[0], P(13) * f[1], P(14) * f[2], P(15) * f[3], P(16) * f[4]};
      if (deg > 0) {
        // The angles of the kind in F9.3; a kind of no known layout is written as Cartesian.
        const char* third = kind == 0 || kind == 3 ? "4x,f9.5,2f9.3,3f9.5,2f9.3,2i6"
                            : kind == 2            ? "4x,f9.5,f9.3,4f9.5,2f9.3,2i6"
                                                   : "4x,6f9.5,2f9.3,2i6";
        // The angle fields have three decimals and the others five. For kind 0 or 3 the third
        // record has P10 and P11 as angles, for kind 2 only P10. The total width of the fields is
        // the same for every kind, so the columns do not move.
        Atom_Lines(c, std::string("(a,1x,a,2x,6f9.5,2f9.3,i3,2x,a/13x,8f9.2/") + third + "/4x,7f9.2)", !remark.empty(),
                   label, typ, P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), it.Spc, remark, codes(1, 8), P(9),
                   P(10), P(11), tail, deg, kind, codes(9, 15));
      } else {
        // Here the flag is zero or negative, and the kind does not affect the number of decimals.
        Atom_Lines(c, radians_layout, !remark.empty(), label, typ, P(1), P(2), P(3), P(4), P(5), P(6), P(7),
                   P(8), it.Spc, remark, codes(1, 8), P(9), P(10), P(11), tail, deg, kind, codes(9, 15));
      }
    } else if (free) {
      // The Uij flag and the listing flag of a free atom (P7, P8) are kept: the betas of an
      // atom whose Uij were not converted yet read back as Uij.
      Atom_Lines(c, "(a,1x,a,2x,5f9.5,20x,4i3,2x,a/13x,5f9.2)", !remark.empty(), label, typ, P(1) * f[0], P(2) * f[1],
                 P(3) * f[2], P(4) * f[3], P(5) * f[4], it.N_t, orvl::Nint(P(7)), orvl::Nint(P(8)), it.Spc, remark,
                 codes(1, 5));
      // The betas are written here for N_t 2 only; those of N_t 5 come from the form-factor lines
      // below.
      if (it.N_t == 2) out.Write("(4X,6F9.5,/,4X,6F9.2)", Slots(model, row, Atom_Slot::Beta_Line, false),
                                 Slots(model, row, Atom_Slot::Beta_Line, true));
      if (std::abs(it.N_t) == 4 || std::abs(it.N_t) == 5) Write_Form_Factor_Lines(model, writer, out, row);
    } else {
      // Layout of P9 to P11. Without degrees all three have five decimals whatever the kind; with
      // degrees it follows the same choice of angles as the first atom of the group.
      const char* internal = deg <= 0                 ? "4x,3f9.5"
                             : kind == 0 || kind == 3 ? "4x,f9.5,2f9.3"
                             : kind == 2              ? "4x,f9.5,f9.3,f9.5"
                                                      : "4x,3f9.5";
      // P6 to P8 are stored as reals but stand for integers in this layout, so they are rounded to
      // I4 fields and have no codes. The code lines cover slots 1 to 5 and 9 to 11 only.
      Atom_Lines(c, std::string("(a,1x,a,2x,5f9.5,8x,3i4,7x,i3,2x,a/13x,5f9.2/") + internal + "/4x,3f9.2)",
                 !remark.empty(), label, typ, P(1), P(2), P(3), P(4), P(5), orvl::Nint(P(6)), orvl::Nint(P(7)),
                 orvl::Nint(P(8)), it.Spc, remark, codes(1, 5), P(9), P(10), P(11), codes(9, 11));
    }
  }
}

}  // namespace ks
