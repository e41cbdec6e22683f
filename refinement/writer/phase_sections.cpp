// phase_sections.cpp
// The phase loop of the control-file writer: heading, name, commands (with the magnetic
// domain populations written back into their MAGDOM lines), phase and magnetic lines,
// contributions, bond-distance and bond-valence lines, space group, symmetry block, atom
// list, cell transformation, the per-pattern blocks and the scale and extinction block of
// integrated-intensity patterns; and the cell limits of the limit list.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/dims/cycle_setup.hpp"
#include "refinement/dims/cycle_state.hpp"
#include "refinement/dims/layered_phase.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/dims/writer_state.hpp"
#include "refinement/writer/control_file_writer.hpp"
#include "refinement/writer/pcr_blocks.hpp"

namespace ks {

namespace {

// Writes each phase as a run of lines in the order in which the control file is read, and holds a
// separate routine that copies cell limits into the least-squares limit arrays. Write_Phases
// drives the sequence: heading, commands, phase lines, distances, space group, symmetry, atoms,
// cell transformation, then one block per contributing pattern and the trailing lines. It carries
// a running atom offset from phase to phase, because the atoms of the phases lie one after another
// in one store. The helpers append to the same Pcr_Lines_Type and report what they cannot write
// through its Refuse, Reject and Unreadable_Line.
Pattern_Items_Type& Pat(Model_Type& model, std::int32_t k) { return model.Pattern_Data_Set(k).Items; }

// Frames one line of current agreement factors per pattern between two separators. The frame is
// 105 dashes wide with a magnetic group, where each line also shows the magnetic R-factor, and 79
// otherwise.
void Write_Heading(Model_Type& model, const Cycle_State_Type& cycle, Pcr_Lines_Type& out, std::int32_t ph) {
  const bool group_text = model.Phase_Data_Set(ph).Items.Magnetic_Group != 0;
  const std::string separator = "!" + std::string(group_text ? 105 : 79, '-');
  out.Text(separator);
  for (std::int32_t j = 1; j <= model.NPATTERNS; ++j) {
    // Patterns that are not refined, or to which the phase does not contribute, get no line. If
    // that leaves none, the two separators still stand.
    if (Pat(model, j).PATTERN_REFINED == 0 || model.Phase_Pattern_Data(ph, j).Items.Contribution == 0) continue;
    if (group_text)
      out.Write("(a,i3,a,i3,2(a,f8.2))", "!  Data for PHASE number: ", ph, "  ==> Current R_Bragg for Pattern#", j,
                ": ", cycle.RBRAGG_CURRENT(ph, j), "  Magnetic R-Factor: ", cycle.R_MAGNETIC(ph, j));
    else
      out.Write("(a,i3,a,i3,a,f8.2)", "!  Data for PHASE number: ", ph, "  ==> Current R_Bragg for Pattern#", j, ": ",
                cycle.RBRAGG_CURRENT(ph, j));
  }
  out.Text(separator);
}

/// The command block; MAGDOM lines get the current populations and codes of their domain.
void Write_Commands(Model_Type& model, Pcr_Lines_Type& out, std::int32_t ph) {
  Phase_Data_Type& d = model.Phase_Data_Set(ph);
  // The stored count is held to the size of the command list. Without commands the whole block is
  // left out, its COMMANDS and END COMMANDS lines included.
  const std::int32_t n = std::min(d.Items.N_Commands, static_cast<std::int32_t>(d.Commands.size()));
  if (n <= 0) return;
  // A null m means that the phase has no valid domain record; its command lines are then written
  // as stored, MAGDOM lines too.
  Magdom_Record_Type* m = nullptr;
  if (d.Items.Magdom_Set >= 1 && d.Items.Magdom_Set <= N_MAGDOM_RECORDS)
    m = &model.MAGDOM_PARAMS(d.Items.Magdom_Set);
  // Two populations per domain exactly where the reader takes two.
  const bool two = m && m->Chiral && !m->Crystallographic;
  // The last population is never written as refined: its code is cleared in the model before the
  // lines are made. With three domains of one population this is Code[0][2]; with two populations
  // per domain it is Code[1][2], and the first population of that domain keeps its code.
  if (m && m->N_Domains >= 1 && m->N_Domains <= N_MAGDOM_DOMAINS)
    m->Code[two ? 1 : 0][static_cast<std::size_t>(m->N_Domains - 1)] = 0.0f;
  out.Text("COMMANDS");
  std::int32_t domain = 0;
  for (std::int32_t c = 0; c < n; ++c) {
    std::string& line = d.Commands[static_cast<std::size_t>(c)];
    const auto colon = line.find(':');
    // MAGDOM lines are matched to domains by order: the first such line with a colon takes domain
    // 1, the next domain 2. A line without a colon is kept as it is and uses up no domain, and so
    // are lines beyond N_Domains.
    if (m && orvl::Upper_Case(line).find("MAGDOM") != std::string::npos && colon != std::string::npos &&
        domain < m->N_Domains) {
      const auto j = static_cast<std::size_t>(domain++);
      const char* twin = m->Twin ? "TWIN" : "    ";
      // The numbers are made through Records and not Write, since they must be joined to the start
      // of the command line. A number that cannot be read back marks the next line of the file,
      // which is the one this command takes when it is appended below.
      const auto values =
          two ? out.Records("(2F10.5,2F8.2,4X,A)", m->Population[0][j], m->Population[1][j], m->Code[0][j],
                            m->Code[1][j], twin)
              : out.Records("(F10.5,F8.2,4X,A)", m->Population[0][j], m->Code[0][j], twin);
      // Keeps the text up to the colon and replaces the rest. As line refers to the stored
      // command, the model holds the new populations afterwards too.
      line = line.substr(0, colon + 1) + values.front();
      // The reader keeps 132 characters of a command line.
      if (orvl::Trim_Text(line).size() > 132 && out.Unreadable_Line == 0)
        out.Unreadable_Line = static_cast<std::int32_t>(out.Lines.size()) + 1;
      line = line.substr(0, 132);
    }
    out.Trimmed(line);
  }
  out.Text("END COMMANDS");
}

// Writes the phase settings in one of two layouts. The single-pattern layout puts the pattern's
// own items, such as Irf, Npr and the axis, into the phase lines and returns; the general one
// writes the phase items, the contribution flags, and then two headed lines for each contributing
// pattern.
void Write_Phase_Lines(Model_Type& model, Pcr_Lines_Type& out, std::int32_t ph) {
  const Phase_Items_Type& it = model.Phase_Data_Set(ph).Items;
  const std::int32_t nvk = Written_Nvk(model, ph);
  // One pattern alone is not enough: the run must also ask for the single-pattern layout.
  // Otherwise a one-pattern model goes out in the general form with one contribution flag.
  if (model.NPATTERNS == 1 && model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT) {
    const Phase_Pattern_Type& pp = model.Phase_Pattern_Data(ph, 1);
    const auto& po = pp.PO_Axis[0];
    out.Text("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More");
    out.Write("(3I4,3F4.1,5I4,F15.3,3I4)", model.NATM(ph), it.Dis, it.Ang, po[0], po[1], po[2], it.Jbt,
              pp.Items.Irf, it.Isy, it.Str, it.Furth, it.ATZ, nvk, pp.Items.Npr, it.More);
    out.Text("!");
    // More is printed in the line above and announces this one. Jvi, Jdi and the other items here
    // reach the file just when it is not 0, and Write_Distance_Lines relies on the same condition.
    if (it.More != 0) {
      out.Text("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains");
      out.Write("(6I4,4F8.4,I5,3I7)", it.Jvi, it.Jdi, it.Hel, it.Sol, it.Mom, it.Ter, pp.Items.Brind, pp.Items.Rmua,
                pp.Items.Rmub, pp.Items.Rmuc, pp.Items.Jtyp, pp.Items.Nsp_Ref, pp.Items.Ph_Shift, it.N_Domains);
      out.Text("!");
    }
    return;
  }
  out.Text("!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
  out.Write("(7I4,F16.4,2I4)", model.NATM(ph), it.Dis, it.Ang, it.Jbt, it.Isy, it.Str, it.Furth, it.ATZ, nvk,
            it.More);
  if (it.More != 0) {
    out.Text("!Jvi Jdi Hel Sol Mom Ter  N_Domains");
    out.Write("(6I4,I7)", it.Jvi, it.Jdi, it.Hel, it.Sol, it.Mom, it.Ter, it.N_Domains);
  }
  out.Write("(a,i3,a)", "!Contributions (0/1) of this phase to the", model.NPATTERNS, " patterns");
  std::vector<std::int32_t> flags;
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k)
    flags.push_back(model.Phase_Pattern_Data(ph, k).Items.Contribution);
  // Flags are written for all patterns, zeros included, up to 90 to a line. A zero flag means that
  // the pattern gets no lines in the loop below and no pattern block in Write_Phases.
  out.Write("(90I2)", flags);
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    Phase_Pattern_Type& pp = model.Phase_Pattern_Data(ph, k);
    Phase_Pattern_Items_Type& q = pp.Items;
    if (q.Contribution == 0) continue;
    // Profile matching with fixed intensities needs its reflections from a file, so Irf is
    // corrected in the model itself before it is printed.
    if (Model_Of(it.Jbt) == Phase_Kind::Profile_Matching_Fixed && q.Irf != Reflection_List::File_Intensities) q.Irf = Reflection_List::File_Intensities;
    out.Write("(a,i3)", "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", k);
    out.Write("(2I4,I5,2I7)", q.Irf, q.Npr, q.Jtyp, q.Nsp_Ref, q.Ph_Shift);
    out.Write("(a,i3)", "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", k);
    const auto& po = pp.PO_Axis[0];
    out.Write("(7F7.3)", po[0], po[1], po[2], q.Brind, q.Rmua, q.Rmub, q.Rmuc);
  }
  out.Text("!");
}

// Writes the distance limits and, where bond valences are computed, the ion counts, the tolerance
// and the two lists of names. The closing "!" belongs to the bond-valence part and is absent
// without it.
void Write_Distance_Lines(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t ph) {
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  // Jdi is a value of the magnetic line, so without that line there are no distance lines.
  if (it.More == 0 || !Computes_Distances(it.Jdi)) return;
  out.Text("! Max_dst(dist) (angles)  Bond-Valence Calc.");
  out.Write("(2F12.4,8X,A3)", it.Max_dst, it.Max_ang, orvl::Pad_Text(d.Bond_Valence, 3));
  if (!Computes_Bond_Valences(d)) return;
  out.Text("!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
  out.Write("(2(I8,4X),8X,F8.2)", it.N_cations, it.N_anions, it.Tolerance);
  // Cations and anions share this loop and each take one line of up to 16 names, padded to four
  // characters.
  for (const auto& [names, count] : {std::pair{&d.Cation_Names, it.N_cations}, {&d.Anion_Names, it.N_anions}}) {
    std::vector<std::string> list;
    for (std::int32_t k = 0; k < std::min(count, 16); ++k) list.push_back(orvl::Pad_Text((*names)[static_cast<std::size_t>(k)], 4));
    // An empty list still gives an empty record, so the anion names do not move up into the place
    // of the cation names.
    if (list.empty())
      out.Text("");
    else
      out.Write("(16(A,1X))", list);
  }
  out.Text("!");
}

// Four forms are tried in order: the stored lines of a magnetic group, a symbol with magnetic
// symmetry to follow, a Hall symbol, and an ordinary symbol. The order matters, as a phase with a
// magnetic group is written from its stored lines whatever Mag or Hall_Marker say.
void Write_Space_Group(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t ph) {
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  std::string symbol = orvl::Trim_Text(d.Space_Group_Symbol);
  if (it.Magnetic_Group != 0) {
    // At least one line is asked for, even when the stored count is 0, and the size of the list
    // sets the upper bound.
    const std::int32_t n = std::min(std::max(it.N_Symmetry_Lines, 1), static_cast<std::int32_t>(d.Symmetry_Lines.size()));
    for (std::int32_t k = 0; k < n; ++k) out.Trimmed(d.Symmetry_Lines[static_cast<std::size_t>(k)]);
  } else if (it.Mag != 0) {
    out.Write("(A20,A)", orvl::Pad_Text(symbol, 20), " Magnetic symmetry below");
  } else if (it.Hall_Marker == 1) {
    // The reader keeps the word HALL in the symbol it stores.
    if (orvl::Upper_Case(symbol.substr(0, 4)) == "HALL") symbol = orvl::Adjust_Left(symbol.substr(4));
    // The word is put back exactly once: a stored "HALL -P 1" has lost it above and gets it again
    // here, while a stored "-P 1" just gains it.
    out.Write("(A,A20)", "HALL ", orvl::Pad_Text(symbol, 20));
  } else {
    out.Text("!");
    out.Text(orvl::Pad_Text(symbol, 20) + (Is_Magnetic_Only(it.Jbt)
                                               ? "     <--Space group symbol for hkl generation"
                                               : "     <--Space group symbol"));
  }
}

}  // namespace

namespace {

/// A magnetic or displacement matrix of operator `op`: sign(code) times reference rotation
/// |code| with its phase (9I4, F12.6). A code outside the table has no matrix to write.
void Write_Matrix_Line(Pcr_Lines_Type& out, std::int32_t ph, std::int32_t op, const char* what, std::int32_t k,
                       std::int32_t code, float phase) {
  // Code 0 is refused along with codes that are too large, since it names neither a rotation nor a
  // sign. The fault is recorded and no line is appended; the caller goes on with its other
  // matrices, and the first message is the one kept.
  if (code == 0 || std::abs(code) > static_cast<std::int32_t>(orvl::Ref_Rotations.size())) {
    out.Reject(orvl::Fortran_Write("(a,a,i2,a,i3,a,i3,a,i0,a)", "The ", what, k, " of operator", op, " of phase", ph,
                                   " has the code ", code, ", which is no rotation of the reference table (1 to 36)"));
    return;
  }
  const orvl::Int_Matrix_3x3 m = Reference_Rotation(code);
  out.Write("(9I4,F12.6)", m[0], m[1], m[2], phase);
}

}  // namespace

// Takes one of three ways. A symmetry given by its symbol or by a magnetic group needs at most the
// time-reversal list. Other input starts with a line of counts, after which come either the stored
// symmetry lines as text or, for explicit operators, the operators with their matrices.
void Write_Symmetry_Block(const Model_Type& model_record, Pcr_Lines_Type& out, std::int32_t ph) {
  const Phase_Data_Type& d = model_record.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  const Phase_Kind model = Model_Of(it.Jbt);
  if (it.Isy == Symmetry_Input::Symbol || it.Magnetic_Group != 0) {
    const bool time_reversal = model == Phase_Kind::Crystal_Magnetic || model == Phase_Kind::Modulated_Crystal_Magnetic ||
                               it.Jbt == Phase_Kind::Magnetic_Symmetry_Modes;
    if (it.Mag == 1 && time_reversal && it.Isy != Symmetry_Input::Magnetic_Group) {
      out.Text("! Time Reversal Operations on Crystal Space Group");
      // One value per operator, and one more when Cen is not 1: Nsym = 4 with Cen = 2 gives five
      // values. The clamp keeps the span inside the Time_Reversal array.
      const std::int32_t n = std::clamp(it.Nsym + (it.Cen != 1 ? 1 : 0), 0, N_TIME_REVERSAL);
      const std::span<const std::int32_t> values(d.Time_Reversal.data(), static_cast<std::size_t>(n));
      // Splits the values into records of 25, so 30 values give a line of 25 and a line of 5.
      for (std::size_t first = 0; first < values.size(); first += 25)
        out.Write("(25I3)", values.subspan(first, std::min<std::size_t>(25, values.size() - first)));
    }
    return;
  }
  // The count line has three shapes, and the reader depends on which is used. Ireps appears in
  // each: as the number of magnetic matrices under MagMat, and under its own name for basis
  // functions.
  const bool displacements = model == Phase_Kind::Modulated_Crystal_Magnetic;
  if (displacements) {
    out.Text("!Nsym Cen Laue DepMat MagMat");
    out.Write("(5I4)", it.Nsym, it.Cen, it.Laue, d.DepMat, it.Ireps);
  } else if (it.Isy == Symmetry_Input::Basis_Functions) {
    out.Text("! Nsym   Cen  Laue Ireps N_Bas");
    out.Write("(5I6)", it.Nsym, it.Cen, it.Laue, it.Ireps, it.N_Bas);
    out.Text("! Real(0)-Imaginary(1) indicator for Ci");
    // One indicator per basis function, twelve to a line, with N_Bas held between 0 and the size
    // of the array.
    out.Write("(12I3)", std::span<const std::int32_t>(d.Basis_Imaginary.data(),
                                                     static_cast<std::size_t>(std::clamp(it.N_Bas, 0, NBASIS))));
  } else {
    out.Text("!Nsym Cen Laue MagMat");
    out.Write("(4I4)", it.Nsym, it.Cen, it.Laue, it.Ireps);
  }
  if (it.Isy != Symmetry_Input::Operators) {
    out.Text("!");
    const std::int32_t n = std::min(it.N_Symmetry_Lines, static_cast<std::int32_t>(d.Symmetry_Lines.size()));
    for (std::int32_t k = 0; k < n; ++k) out.Trimmed(d.Symmetry_Lines[static_cast<std::size_t>(k)]);
    out.Text("!");
    return;
  }
  // Without operators the block ends with the line of counts, and no operator heading is written.
  if (it.Nsym == 0) return;
  // Magnetic matrices are written just for magnetic phases and displacement matrices just for the
  // modulated magnetic kind. NMAGM bounds both counts because they index the matrix table below.
  const std::int32_t n_magnetic = Is_Magnetic(it.Jbt) ? std::clamp(it.Ireps, 0, NMAGM) : 0;
  const std::int32_t n_displacement = displacements ? std::clamp(d.DepMat, 0, NMAGM) : 0;
  out.Text("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
  if (n_magnetic != 0) out.Text("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
  if (n_displacement != 0) out.Text("!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
  // The matrices belong to the operators of the block as read, in their order.
  std::vector<orvl::Sym_Op_Type> ops = d.Space_Group.Sym_Ops;
  if (n_magnetic + n_displacement != 0) {
    ops.clear();
    for (std::int32_t i = 1; i <= std::min(it.Nsym, N_EQ); ++i) ops.push_back(Table_Operator(d, i));
  }
  // The loop stops at the shorter of Nsym and the list, so a list with fewer operators than
  // announced is not read past its end.
  for (std::int32_t i = 0; i < it.Nsym && i < static_cast<std::int32_t>(ops.size()); ++i) {
    const auto& op = ops[static_cast<std::size_t>(i)];
    std::vector<orvl::Fortran_Item> items;
    for (std::size_t r = 0; r < 3; ++r) {
      // Each row gives three rotation integers and then its translation. The items are collected
      // in that order because integers and reals alternate: three groups of 3I4,F12.6 make one
      // record of 72 columns, to which Records_Of_Items applies the usual check of the numbers.
      auto row = orvl::Fortran_Items(op.Rotation[r][0], op.Rotation[r][1], op.Rotation[r][2],
                                     static_cast<float>(op.Translation[r]));
      items.insert(items.end(), row.begin(), row.end());
    }
    for (auto& rec : out.Records_Of_Items("(3(3I4,F12.6))", items)) out.Text(rec);
    const auto& m = d.Operator_Matrices;
    const auto u = static_cast<std::size_t>(i);
    for (std::int32_t k = 0; k < n_displacement; ++k)
      Write_Matrix_Line(out, ph, i + 1, "displacement matrix", k + 1, m[2][u][static_cast<std::size_t>(k)].I,
                        m[3][u][static_cast<std::size_t>(k)].R);
    for (std::int32_t k = 0; k < n_magnetic; ++k)
      Write_Matrix_Line(out, ph, i + 1, "magnetic matrix", k + 1, m[0][u][static_cast<std::size_t>(k)].I,
                        m[1][u][static_cast<std::size_t>(k)].R);
  }
}

namespace {

// Sends the atoms of one phase to the writer that fits its kind. The context c gives that writer
// the output, the phase, the number of atoms and the offset of its rows in the common atom store.
void Write_Atom_List(const Limits_Type& limits, Model_Type& model_record, Lsq_Work_Type& lsq, Writer_State_Type& writer,
                     Pcr_Lines_Type& out, std::int32_t ph, std::int32_t offset) {
  const Phase_Data_Type& d = model_record.Phase_Data_Set(ph);
  const Phase_Kind model = Model_Of(d.Items.Jbt);
  // The reader takes no atom lines for a phase whose intensities come from a file.
  if (model_record.NATM(ph) == 0 || model == Phase_Kind::Profile_Matching_Variable) return;
  // The rows used are offset + 1 to offset + NATM, so the sum must not pass NATS. A negative count
  // is refused as well, and no atom writer runs in either case.
  if (model_record.NATM(ph) < 0 || offset + model_record.NATM(ph) > NATS) {
    out.Refuse("Writing more atoms than the atom store holds");
    return;
  }
  Phase_Writing_Context_Type c;
  c.Unit = &out;
  c.Phase = ph;
  c.Nat = model_record.NATM(ph);
  c.Atom_Offset = offset;
  // The stacking coordinate of a layered phase goes back to angstroms, as it was read.
  c.Factor = Layer_Coordinate_Factors(d);
  c.Work.assign(256, ' ');
  // This test looks at Jbt itself and stands before the tests on the general kind from Model_Of,
  // so that the magnetic form of the symmetry modes goes to the writer for magnetic atoms.
  if (d.Items.Jbt == Phase_Kind::Magnetic_Symmetry_Modes)
    WRITE_ATOMS_MAGFF(model_record, writer, c);
  else if (model == Phase_Kind::Crystal || model == Phase_Kind::Profile_Matching_Fixed ||
           model == Phase_Kind::Symmetry_Modes)
    WRITE_ATOMS_CRYST(model_record, writer, c);
  else if (model == Phase_Kind::Rigid_Body)
    WRITE_ATOMS_RIGID(limits, model_record, lsq, writer, c);
  else if (model == Phase_Kind::Modulated)
    WRITE_ATOMS_SUPERSPACE(model_record, c);
  else if (model == Phase_Kind::Crystal_Magnetic)
    WRITE_ATOMS_MAGFF(model_record, writer, c);
  else
    WRITE_ATOMS_MAG(model_record, c);
  // The mode blocks come after the atom list and use the same context, so this call has to stay
  // behind the chain above.
  if (model == Phase_Kind::Symmetry_Modes) WRITE_MODES(model_record, c);
}

void Write_Cell_Transformation(const Model_Type& model_record, Pcr_Lines_Type& out, std::int32_t ph) {
  const Phase_Data_Type& d = model_record.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  const Phase_Kind model = Model_Of(it.Jbt);
  // Written wherever the reader reads the atom block, which ends with these lines.
  if (!Uses_Multiple_Cell(it.Jdi) || model == Phase_Kind::Profile_Matching_Variable ||
      (model == Phase_Kind::Profile_Matching_Fixed && model_record.NATM(ph) == 0))
    return;
  out.Text("! Multiple Cell Transformation (origin in old cell)");
  // The heading alone tells the two conventions apart. The matrix is printed as stored in both
  // cases, row by row with one component of the origin shift at the end, and is not transposed
  // here.
  out.Text(it.Jdi == Phase_Geometry::Multiple_Cell ? "! IT convention : (a',b',c') = (a, b, c) . M "
                       : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ");
  for (std::size_t r = 0; r < 3; ++r) {
    const auto& m = d.Cell_Transformation[r];
    out.Write("(3F6.1,F9.4)", m[0], m[1], m[2], it.Origin_Shift[r]);
  }
}

/// Header "!    Scale   " (first group) or "!" (later groups) and the domain labels.
std::string Domain_Header(std::int32_t first, std::int32_t last) {
  // The labels are built to the widths of the numbers below them: 13 characters for the blank and
  // the G12.4 scale, then 12 per domain to match F12.6. The first group has one-digit numbers;
  // later ones keep the width of 12 with one blank less before a two-digit number.
  std::string h = first == 1 ? "!    Scale   " : "!";
  for (std::int32_t k = first; k <= last; ++k)
    h += first == 1 ? orvl::Fortran_Write("(a,i1)", "        Dom", k) : orvl::Fortran_Write("(a,i2)", "       Dom", k);
  return orvl::Trim_Text(h);
}

}  // namespace

// Writes the scale part in one of two forms, then the extinction lines. Without domains the slots
// of Scale_Factors are independent scales; with domains the first is the overall scale and the
// following ones are fractions.
void Write_Integrated_Scale_Block(const Model_Type& model, Pcr_Lines_Type& out, std::int32_t ph, std::int32_t k) {
  const Phase_Items_Type& it = model.Phase_Data_Set(ph).Items;
  const Phase_Pattern_Items_Type& q = model.Phase_Pattern_Data(ph, k).Items;
  const auto value = [&](std::int32_t slot) { return model.PHASE_PARAMS(ph, slot, k).Value; };
  const auto code = [&](std::int32_t slot) { return model.PHASE_PARAMS(ph, slot, k).Code; };
  // Scale factor i (1-24) and fraction i (1-23) share the slot sequence.
  const auto sc = [&](std::int32_t i) { return Phase_Slot::Scale_Factors[static_cast<std::size_t>(i - 1)]; };
  // Gathers scale factors first to last through the slot table, since their slots need not be
  // consecutive; codes selects the codes in place of the values.
  const auto group = [&](std::int32_t first, std::int32_t last, bool codes) {
    std::vector<float> v;
    for (std::int32_t i = first; i <= last; ++i) v.push_back(codes ? code(sc(i)) : value(sc(i)));
    return v;
  };
  out.Write("(A,I3)", "!-------> Scale, Extinction and  Cell Parameters for Pattern #", k);
  const std::int32_t nd = it.N_Domains;
  if (nd == 0) {
    out.Text("!  Scale Factors ");
    const std::int32_t nsf = q.Num_ScaleFact;
    if (nsf == 0) {
      out.Text("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
      out.Write("(6G12.4,/,6F12.2)", group(1, 6, false), group(1, 6, true));
    } else {
      out.Text("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
      out.Write("(6G12.4,I6,/,6F12.2)", group(1, 6, false), nsf, group(1, 6, true));
      const char* heads[] = {"!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ",
                             "!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ",
                             "!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  "};
      // Further lines come in whole groups of six as long as the count reaches into them. With nsf
      // = 8 the group 7 to 12 is written and the next test, 8 <= 12, ends the loop.
      for (std::int32_t g = 1; g <= 3; ++g) {
        if (nsf <= 6 * g) break;
        out.Text(heads[g - 1]);
        out.Write("(6G12.4,/,6F12.2)", group(6 * g + 1, 6 * g + 6, false), group(6 * g + 1, 6 * g + 6, true));
      }
    }
  } else {
    out.Text("!  Scale Factor + Domain Fractions ");
    if (nd >= 1 && nd <= 24) {
      // Fraction i is scale factor i + 1; the last fraction is what the others leave.
      const auto df = [&](std::int32_t i) { return value(sc(i + 1)); };
      float sum = 0.0f;
      // The last fraction is not a parameter but 1 minus the others: for three domains with 0.5
      // and 0.3 the third is printed as 0.2. With a single domain the sum stays 0 and the fraction
      // is 1.
      for (std::int32_t i = 1; i < nd; ++i) sum += df(i);
      const auto fractions = [&](std::int32_t first, std::int32_t last) {
        std::vector<float> v;
        for (std::int32_t i = first; i <= last; ++i) v.push_back(i == nd ? 1.0f - sum : df(i));
        return v;
      };
      // Stops before domain nd, because the derived last fraction has no code of its own.
      const auto fraction_codes = [&](std::int32_t first, std::int32_t last) {
        std::vector<float> v;
        for (std::int32_t i = first; i <= last && i < nd; ++i) v.push_back(code(sc(i + 1)));
        return v;
      };
      // Up to six domains fit on one line after the scale. The code line then holds the code of
      // the scale and nd - 1 codes, at most six numbers.
      if (nd <= 6) {
        out.Text(Domain_Header(1, nd));
        out.Write("(1X,G12.4,6F12.6)", value(Phase_Slot::Scale), fractions(1, nd));
        out.Write("(1X,6F12.2)", code(Phase_Slot::Scale), fraction_codes(1, nd - 1));
      } else {
        out.Text(Domain_Header(1, 5));
        out.Write("(1X,G12.4,5F12.6,/,1X,6F12.2)", value(Phase_Slot::Scale), fractions(1, 5), code(Phase_Slot::Scale),
                  fraction_codes(1, 5));
        // Domains 1 to 5 are written, and the rest go in groups of six, the last group taking up
        // to seven. For nd = 20 the groups are 6 to 11, 12 to 17 and 18 to 20; for nd = 12 the
        // loop does not run and 6 to 12 share one line, hence the 7F12.6.
        std::int32_t first = 6;
        while (nd > first + 6) {
          out.Text(Domain_Header(first, first + 5));
          out.Write("(1X,6F12.6,/,1X,6F12.2)", fractions(first, first + 5), fraction_codes(first, first + 5));
          first += 6;
        }
        out.Text(Domain_Header(first, nd));
        out.Write("(1X,7F12.6)", fractions(first, nd));
        // A last group that starts at 18 has a code line of fixed length: six codes from scale
        // factors 19 to 24, which are the places of fractions 18 to 23, whatever nd is.
        if (first == 18)
          out.Write("(1X,6F12.2)", code(sc(19)), code(sc(20)), code(sc(21)), code(sc(22)), code(sc(23)), code(sc(24)));
        else
          out.Write("(1X,6F12.2)", fraction_codes(first, nd - 1));
      }
    }
  }
  out.Text("!  Extinction Parameters ");
  out.Text("! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model");
  std::vector<float> ext, ext_codes;
  // The slots come from a table in the order of the printed columns. Values and codes are gathered
  // together so that both lines keep the same order, with the extinction model after the values.
  for (std::int32_t s : Phase_Slot::Extinction_Line) {
    ext.push_back(value(s));
    ext_codes.push_back(code(s));
  }
  out.Write("(7G11.4,I4,/,7F11.2)", ext, it.Ext_Model, ext_codes);
}

std::int32_t Written_Nvk(const Model_Type& model, std::int32_t phase) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  // With the marker set, Nvk holds twice the number that belongs in the file, so a stored 4 is
  // written as -2. Without it the number goes out unchanged.
  return it.Nvk_Marker != 0 ? -(it.Nvk / 2) : it.Nvk;
}

void Write_Phases(Run_Type& run, Pcr_Lines_Type& out) {
  // The atom writers take their shape and form-factor records by running counters. Both start from
  // 0 here, so that a second write of the file begins again at the first record.
  run.Writer.SHAPE_RECORD_COUNTER = 0;
  run.Writer.FORM_FACTOR_RECORD_COUNTER = 0;
  std::int32_t offset = 0;
  for (std::int32_t ph = 1; ph <= run.Model.NPHASE; ++ph) {
    Write_Heading(run.Model, run.Cycle, out, ph);
    out.Trimmed(run.Model.Phase_Data_Set(ph).Name);
    out.Text("!");
    Write_Commands(run.Model, out, ph);
    Write_Phase_Lines(run.Model, out, ph);
    Write_Distance_Lines(run.Model, out, ph);
    Write_Space_Group(run.Model, out, ph);
    Write_Symmetry_Block(run.Model, out, ph);
    Write_Atom_List(run.Limits, run.Model, run.Lsq, run.Writer, out, ph, offset);
    Write_Cell_Transformation(run.Model, out, ph);
    // The pattern blocks come after the phase's atoms and cell transformation, one for each
    // pattern with a nonzero contribution flag, in pattern order.
    for (std::int32_t k = 1; k <= run.Model.NPATTERNS; ++k)
      if (run.Model.Phase_Pattern_Data(ph, k).Items.Contribution != 0) Write_Phase_Pattern_Block(run, out, ph, k);
    WRITE_PHASE_TRAILING_LINES(run.Model, out, ph);
    // The offset moves on even when the atom list of this phase was not written, because its rows
    // are still in the store. Phases of 5 and 3 atoms start at offsets 0 and 5, and a third at 8.
    offset += run.Model.NATM(ph);
  }
}

// Goes through the parameter numbers listed in ILI and, where one belongs to a cell parameter of a
// phase in a refined pattern, copies that cell parameter's lower and upper limit into VLIM1 and
// VLIM2.
void SET_CELL_LIMITS(const Limits_Type& limits, Model_Type& model, const Cycle_Setup_Type& cycle_setup, Lsq_Work_Type& lsq) {
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    if (Pat(model, k).PATTERN_REFINED == 0) continue;
    for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph)
      for (std::int32_t e = 1; e <= model.RUN_ITEMS.Nre && e <= limits.MaxPARAM; ++e) {
        const std::int32_t n = lsq.ILI(e);
        // Entries that are no valid parameter number are passed over; n is used as an index into
        // the limit arrays below.
        if (n < 1 || n > limits.MaxPARAM) continue;
        for (std::int32_t c = 1; c <= 6; ++c)
          if (model.PHASE_PARAMS(ph, Phase_Slot::Cell + c - 1, k).Number == n) {
            lsq.VLIM1(n) = cycle_setup.CELL_LIMITS(ph, c, 1);
            lsq.VLIM2(n) = cycle_setup.CELL_LIMITS(ph, c, 2);
          }
      }
  }
}

}  // namespace ks
