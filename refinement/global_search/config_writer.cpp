// config_writer.cpp
// The kept configurations of a global search written as control-file phase blocks, one file
// <code>.so<k> per rank k (1 to 9): for every phase its title, commands, phase line,
// symmetry and atoms with the values of that rank, ready to be pasted into a control file.
// Refinement codes are written as code words sign(m) (10 n + |m|); a multiplier of 10 or
// more has no such word, so the files are refused before any is written.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/codes/kestrane_codes.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/main_state.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/rigid_bodies_state.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/writer_state.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/run_files/run_outputs.hpp"
#include "refinement/writer/pcr_blocks.hpp"
#include "refinement/global_search/global_search.hpp"
#include "refinement/global_search/search_items.hpp"

namespace ks {
namespace {

using namespace search_detail;

// One unit serves all the files in turn, so each must be closed before the next is opened.
constexpr int Config_Unit = 50;

// The clamp lets the phase loops run from 1 to the result without leaving the phase tables,
// whatever NPHASE holds.
std::int32_t Phase_Count(const Model_Type& model) { return std::clamp(model.NPHASE, 0, NPHT); }

// Atoms of all phases stand in one table, one phase after the other. With 5 and 3 atoms in phases
// 1 and 2, phase 3 has offset 8 and its first atom is row 9; a negative count adds nothing.
std::int32_t Atom_Offset(const Model_Type& model, std::int32_t phase) {
  std::int32_t offset = 0;
  for (std::int32_t p = 1; p < phase; ++p) offset += std::max(model.NATM(p), 0);
  return offset;
}

float Slot_Value(const Model_Type& model, std::int32_t row, std::int32_t slot) { return model.ATOM_PARAMS(row, slot).Value; }

/// The code word of an atom slot as the control file carries it.
float Slot_Code_Word(const Model_Type& model, std::int32_t row, std::int32_t slot) {
  const Param_Slot_Type& s = model.ATOM_PARAMS(row, slot);
  // With split codes the slot holds parameter number and multiplier apart, and they are joined
  // here: number 12 with multiplier -0.5 gives -120.5. Without the split, Code already is the
  // word.
  return model.CODES_SPLIT ? Compose_Code(s.Number, s.Code) : s.Code;
}

// Both ends of the slot range are included, so the range must give as many values as the format of
// the caller has fields.
std::vector<float> Values(const Model_Type& model, std::int32_t row, std::int32_t from, std::int32_t to) {
  std::vector<float> v;
  for (std::int32_t q = from; q <= to; ++q) v.push_back(Slot_Value(model, row, q));
  return v;
}
// Takes the same slot range as Values, so that each code word lands under the value it belongs to.
std::vector<float> Codes(const Model_Type& model, std::int32_t row, std::int32_t from, std::int32_t to) {
  std::vector<float> v;
  for (std::int32_t q = from; q <= to; ++q) v.push_back(Slot_Code_Word(model, row, q));
  return v;
}

void Add(std::vector<std::string>& out, const std::vector<std::string>& records) {
  out.insert(out.end(), records.begin(), records.end());
}
/// Codes kept as enumerations are written as their numbers, as the control-file writer does.
template <class... A>
void Put(std::vector<std::string>& out, std::string_view format, const A&... values) {
  // A format with a slash gives several records from one call, and each becomes a line of its own
  // in out.
  Add(out, orvl::Fortran_Write_Records(format, Code_Number(values)...));
}

/// The first atom slot whose multiplier has no code word (|m| >= 10): "" when every one has.
std::string Unwritable_Multiplier(const Model_Type& model) {
  // Codes that are not split are already words and are written as they stand, so there is no
  // multiplier to check.
  if (!model.CODES_SPLIT) return {};
  for (std::int32_t ph = 1; ph <= Phase_Count(model); ++ph) {
    const std::int32_t offset = Atom_Offset(model, ph);
    for (std::int32_t a = offset + 1; a <= std::min(offset + model.NATM(ph), NATS); ++a)
      for (std::int32_t q = 1; q <= NAT_P; ++q) {
        const Param_Slot_Type& s = model.ATOM_PARAMS(a, q);
        // A multiplier of 10 would run into the digits of the number: number 3 with multiplier 10
        // gives 10 * 3 + 10 = 40, the same word as number 4 with multiplier 0.
        if (std::fabs(s.Code) >= 10.0f)
          return orvl::Fortran_Write("(a,a,a,i0,a,i0,a,f0.4,a)", " => Atom ", orvl::Trim_Text(model.Atom_Data_Set(a).Label),
                                     " (parameter slot ", q, ", number ", s.Number, ") has the multiplier ", s.Code,
                                     ": no code word carries a multiplier of 10 or more, no configuration file is written");
      }
  }
  return {};
}

/// The atom layouts this writer has: "" when the phase's kind is one of them.
std::string Unwritable_Phase(const Model_Type& model_record) {
  for (std::int32_t ph = 1; ph <= Phase_Count(model_record); ++ph) {
    const Phase_Items_Type& it = model_record.Phase_Data_Set(ph).Items;
    const Phase_Kind jbt = it.Jbt;
    const Phase_Kind model = Model_Of(jbt);
    // Crystal is compared with the kind itself and the others through Model_Of, so a different
    // kind that merely reduces to Crystal is refused. The list must match the branches of
    // Atom_Lines, whose last branch takes whatever is left.
    if (jbt == Phase_Kind::Crystal || model == Phase_Kind::Crystal_Magnetic || model == Phase_Kind::Magnetic ||
        model == Phase_Kind::Conical || model == Phase_Kind::Rigid_Body)
      continue;
    return orvl::Fortran_Write("(a,i0,a,i0,a)", " => The configuration files of phase ", ph, " (Jbt = ", Code_Number(jbt),
                               ") are not available in this build");
  }
  return {};
}

/// The command block; a MAGDOM line takes the current populations of its domain.
void Command_Lines(Model_Type& model, std::int32_t ph, std::vector<std::string>& out) {
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  const std::int32_t n = std::min(d.Items.N_Commands, static_cast<std::int32_t>(d.Commands.size()));
  // A phase without commands gets no block at all, not even the opening and closing lines.
  if (n < 1) return;
  const Magdom_Record_Type* m = nullptr;
  // The pointer stays null when the phase has no valid domain record, and its MAGDOM lines are
  // then copied unchanged.
  if (d.Items.Magdom_Set >= 1 && d.Items.Magdom_Set <= N_MAGDOM_RECORDS) m = &model.MAGDOM_PARAMS(d.Items.Magdom_Set);
  out.emplace_back("COMMANDS");
  // Counts the MAGDOM lines met so far: the first such line takes domain 1, the second domain 2,
  // so their order in the commands must be that of the record. Lines beyond the last domain are
  // copied as they are.
  std::int32_t domain = 0;
  for (std::int32_t c = 0; c < n; ++c) {
    std::string line = d.Commands[static_cast<std::size_t>(c)];
    const auto colon = line.find(':');
    // The name is looked for in an upper-case copy, so lines in small letters match too while the
    // text written keeps its own case.
    if (m && orvl::Upper_Case(line).find("MAGDOM") != std::string::npos && colon != std::string::npos &&
        domain < std::min(m->N_Domains, N_MAGDOM_DOMAINS)) {
      const auto j = static_cast<std::size_t>(domain++);
      const auto word = [&](std::size_t k) {
        const auto number = static_cast<std::int32_t>(m->Number[k][j]);
        // A population with no parameter number has no word to compose, so its stored code is
        // written directly.
        return number != 0 ? Compose_Code(number, Domain_Multiplier(m->Code[k][j])) : m->Code[k][j];
      };
      // The text up to and including the colon is kept and everything after it is replaced. A
      // chiral record writes two populations and then their two codes, any other one of each.
      line = line.substr(0, colon + 1) +
             (m->Chiral ? orvl::Fortran_Write("(2F10.5,2F8.2)", m->Population[0][j], m->Population[1][j], word(0), word(1))
                        : orvl::Fortran_Write("(F10.5,F8.2)", m->Population[0][j], word(0)));
    }
    out.push_back(orvl::Pad_Text(line, 132));
  }
  out.emplace_back("END COMMANDS");
}

void Phase_Lines(Model_Type& model, std::int32_t pattern, std::int32_t ph, std::vector<std::string>& out) {
  Phase_Data_Type& d = model.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  const Phase_Pattern_Type& pp = model.Phase_Pattern_Data(ph, pattern);
  // With the marker set, the column takes half the stored count as a negative number: Nvk = 4 is
  // written as -2.
  const std::int32_t nvk = it.Nvk_Marker != 0 ? -(it.Nvk / 2) : it.Nvk;
  out.emplace_back("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  // The values must follow the order and widths of the title line above; a new column means
  // changing title, format and argument list together.
  Put(out, "(3I4,3F4.1,5I4,F12.2,3I4)", model.NATM(ph), it.Dis, it.Ang, pp.PO_Axis[0][0], pp.PO_Axis[0][1],
      pp.PO_Axis[0][2], it.Jbt, 0, Code_Number(it.Isy), Code_Number(it.Str), it.Furth, it.ATZ, nvk, pp.Items.Npr, it.More);
  out.emplace_back("!");
  // More has just been written at the end of the phase line, and this second line is present
  // exactly when that value is not 0.
  if (it.More != 0) {
    out.emplace_back("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp");
    Put(out, "(6I4,4F8.4,I4)", Code_Number(it.Jvi), Code_Number(it.Jdi), Code_Number(it.Hel), it.Sol, it.Mom, it.Ter, pp.Items.Brind, pp.Items.Rmua,
        pp.Items.Rmub, pp.Items.Rmuc, pp.Items.Jtyp);
    out.emplace_back("!");
  }
}

// What follows the symbol line depends on Isy: operators given one by one, symmetry lines copied
// as stored, or nothing but the time reversals when the symbol alone defines the group.
void Symmetry_Lines(Model_Type& model, Messages_Type& messages, std::int32_t ph, std::vector<std::string>& out) {
  const Phase_Data_Type& d = model.Phase_Data_Set(ph);
  const Phase_Items_Type& it = d.Items;
  const std::string symbol = orvl::Pad_Text(orvl::Trim_Text(d.Space_Group_Symbol), 20);
  out.push_back(symbol + (it.Mag != 0 ? " Magnetic symmetry below" : "     <--Space group symbol"));
  if (it.Isy == Symmetry_Input::Operators && it.Nsym >= 1 && it.Ireps != 0 && Is_Magnetic(it.Jbt)) {
    // Operators given one by one with their magnetic matrices: the block as the control-file
    // writer writes it, each operator followed by its matrices, so that the reader takes it back.
    Pcr_Lines_Type lines;
    Write_Symmetry_Block(model, lines, ph);
    // Both messages are looked at before any line is taken over, so an incomplete block does not
    // get into the output.
    if (!lines.Refusal.empty()) WRITE_MESSAGE_STOP(messages, Not_Available_Text(lines.Refusal), 1);
    if (!lines.Fault.empty()) WRITE_MESSAGE_STOP(messages, " => " + lines.Fault, 1);
    Add(out, lines.Lines);
    // The block is complete at this point; going on would write the operators a second time.
    return;
  }
  if (it.Isy != Symmetry_Input::Symbol) {
    out.emplace_back("!Nsym Cen Laue MagMat");
    Put(out, "(4I4)", it.Nsym, it.Cen, Code_Number(it.Laue), it.Ireps);
  }
  if (it.Isy != Symmetry_Input::Symbol && it.Isy != Symmetry_Input::Operators) {
    // The stored lines are limited to those the phase really holds, in case the count is larger
    // than the list.
    const std::int32_t n = std::min(it.N_Symmetry_Lines, static_cast<std::int32_t>(d.Symmetry_Lines.size()));
    for (std::int32_t k = 0; k < n; ++k) out.push_back(orvl::Trim_Text(d.Symmetry_Lines[static_cast<std::size_t>(k)]));
    out.emplace_back("!");
  }
  if (it.Isy == Symmetry_Input::Operators && it.Nsym >= 1) {
    out.emplace_back("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
    const auto& ops = d.Space_Group.Sym_Ops;
    for (std::int32_t j = 0; j < std::min<std::int32_t>(it.Nsym, static_cast<std::int32_t>(ops.size())); ++j) {
      const auto& op = ops[static_cast<std::size_t>(j)];
      const auto& R = op.Rotation;
      // Each record carries one operator as three groups, a row of the rotation followed by the
      // translation along the same axis.
      Put(out, "(3(3I4,F12.6))", R[0][0], R[0][1], R[0][2], op.Translation[0], R[1][0], R[1][1], R[1][2],
          op.Translation[1], R[2][0], R[2][1], R[2][2], op.Translation[2]);
    }
  }
  if (it.Isy == Symmetry_Input::Symbol && Model_Of(it.Jbt) == Phase_Kind::Crystal_Magnetic && it.Mag != 0) {
    out.emplace_back("! Time Reversal Operations on Crystal Space Group");
    // A value of Cen other than 1 adds one more entry after those of the operators: Nsym = 8 gives
    // 9 values. The bound N_TIME_REVERSAL applies after that addition, and the format starts a new
    // line after 24 values.
    const std::int32_t n = std::clamp(it.Nsym + (it.Cen != 1 ? 1 : 0), 0, N_TIME_REVERSAL);
    std::vector<std::int32_t> v(d.Time_Reversal.begin(), d.Time_Reversal.begin() + n);
    Put(out, "(24I3)", v);
  }
}

// Every atom gives a line of values and a line of codes. The size of N_t then decides what
// follows: 2 or 3 adds the beta values, 4 the form-factor parameters, and 5 both.
void Crystal_Atoms(Model_Type& model, std::int32_t ph, std::int32_t offset, std::vector<std::string>& out) {
  out.emplace_back("!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
  if (model.Phase_Data_Set(ph).Items.ATOM_LINE_LEVEL != 0)
    out.emplace_back("!      beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  for (std::int32_t a = offset + 1; a <= offset + model.NATM(ph); ++a) {
    const Atom_Data_Type& at = model.Atom_Data_Set(a);
    // Slots 1 to 5 are written in the order of the title, X, Y, Z, Biso and Occ, with their codes
    // in the same columns of the next record.
    Put(out, "(a,1x,a,2x,5f9.5,3i4/13x,5f9.2)", orvl::Pad_Text(at.Label, 6), orvl::Pad_Text(at.Typ, 4),
        Values(model, a, 1, 5), at.Items.In, at.Items.Fin, at.Items.N_t, Codes(model, a, 1, 5));
    // The sign of N_t does not affect the layout: -4 and 4 write the same lines, while the atom
    // line above keeps the sign.
    const std::int32_t nt = std::abs(at.Items.N_t);
    if (nt == 2 || nt == 3) Put(out, "(4X,6F9.5,/,4X,6F9.2)", Values(model, a, 13, 18), Codes(model, a, 13, 18));
    if (nt == 4 || nt == 5) {
      out.emplace_back("! Form-factor refinable parameters");
      // The fourteen parameters take two pairs of records, slots 19 to 25 and then 26 to 32, each
      // with its codes directly below.
      Put(out, "(4X,7F9.5,/,4X,7F9.2)", Values(model, a, 19, 25), Codes(model, a, 19, 25));
      Put(out, "(4X,7F9.5,/,4X,7F9.2)", Values(model, a, 26, 32), Codes(model, a, 26, 32));
    }
    // For type 5 the beta values come after the form-factor block, whereas types 2 and 3 have them
    // straight after the atom line.
    if (nt == 5) Put(out, "(4X,6F9.5,/,4X,6F9.2)", Values(model, a, 13, 18), Codes(model, a, 13, 18));
  }
}

/// The atoms of a rigid-body or magnetic phase as the control-file writer writes them (group
/// angles in degrees, the layouts by label kind or by magnetic description), with their
/// refinement codes: the layouts the reader takes back.
template <class Writer>
void Writer_Atoms(const Model_Type& model, const Messages_Type& messages, std::int32_t ph, std::int32_t offset, std::vector<std::string>& out, Writer writer) {
  Pcr_Lines_Type lines;
  Phase_Writing_Context_Type c;
  // The context points to a local list, so the writer must finish with it inside this call and
  // must not keep the pointer.
  c.Unit = &lines;
  c.Phase = ph;
  c.Nat = model.NATM(ph);
  c.Atom_Offset = offset;
  c.Work.assign(256, ' ');
  writer(c);
  // A refusal is reported before the lines are copied, so the atoms of a layout that was refused
  // are not added.
  if (!lines.Refusal.empty()) WRITE_MESSAGE_STOP(messages, Not_Available_Text(lines.Refusal), 1);
  Add(out, lines.Lines);
}

// The last branch does not test the kind. It relies on Unwritable_Phase having let through only
// magnetic and conical phases besides those named above it.
void Atom_Lines(Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Messages_Type& messages,
                Writer_State_Type& writer, std::int32_t ph, std::int32_t offset, std::vector<std::string>& out) {
  const Phase_Kind jbt = model.Phase_Data_Set(ph).Items.Jbt;
  if (jbt == Phase_Kind::Crystal) Crystal_Atoms(model, ph, offset, out);
  else if (Model_Of(jbt) == Phase_Kind::Rigid_Body)
    Writer_Atoms(model, messages, ph, offset, out,
                 [&limits, &model, &lsq, &messages, &writer](Phase_Writing_Context_Type& c) {
                   WRITE_ATOMS_RIGID(limits, model, lsq, writer, c);
                 });
  else if (Model_Of(jbt) == Phase_Kind::Crystal_Magnetic)
    Writer_Atoms(model, messages, ph, offset, out,
                 [&limits, &model, &lsq, &messages, &writer](Phase_Writing_Context_Type& c) {
                   WRITE_ATOMS_MAGFF(model, writer, c);
                 });

  else
    Writer_Atoms(
        model, messages, ph, offset, out,
        [&limits, &model, &lsq, &messages, &writer](Phase_Writing_Context_Type& c) { WRITE_ATOMS_MAG(model, c); });
}

/// Puts rank k into the atoms of the phase (only atom parameters; profile and domain values
/// stay as they are).
void Put_Rank_Into_Atoms(Model_Type& model, Lsq_Work_Type& lsq, std::int32_t pattern, std::int32_t ph, std::int32_t offset, std::int32_t rank) {
  // The value comes from column `rank` of SOLUC at the parameter number c. The old atom values are
  // not put back afterwards, so the model holds this rank until the next one is put in.
  Propagate(model, lsq, pattern, ph, offset, model.NATM(ph), {true, false, false},
            [&](std::int32_t c) { return lsq.SOLUC(c, rank); });
}

}  // namespace

// Building the lines changes the model, as the atoms take the values of the rank. The phase kinds
// and multipliers are not checked here; WRITE_CONFIGS does that before it calls.
std::vector<std::string> Config_Lines(Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq,
                                      Messages_Type& messages, Writer_State_Type& writer,
                                      const Rigid_Bodies_State_Type& rigid_bodies, std::int32_t pattern,
                                      std::int32_t rank) {
  std::vector<std::string> out;
  // An invalid pattern or rank, or a missing table of solutions, gives an empty list rather than
  // an error.
  if (pattern < 1 || pattern > NPATT || rank < 1 || rank > NSOL || !lsq.SOLUC.Allocated()) return out;
  // Ranks count from 1 and this array from 0. The one figure belongs to the whole configuration
  // and is repeated in the heading of every phase.
  const float rf2 = rigid_bodies.Search.RF2[static_cast<std::size_t>(rank - 1)];
  for (std::int32_t ph = 1; ph <= Phase_Count(model); ++ph) {
    Phase_Data_Type& d = model.Phase_Data_Set(ph);
    // The phase line is written with the correction the control-file writer applies.
    if (Model_Of(d.Items.Jbt) == Phase_Kind::Profile_Matching_Fixed) model.Phase_Pattern_Data(ph, pattern).Items.Irf = Reflection_List::File_Intensities;
    out.emplace_back("!");
    Put(out, "(A,I3,A,F8.2)", "!  Data for PHASE number: ", ph, "  ==> Current R_Bragg: ", rf2);
    out.push_back(orvl::Pad_Text(d.Name, 164));
    out.emplace_back("!");
    Command_Lines(model, ph, out);
    Phase_Lines(model, pattern, ph, out);
    Symmetry_Lines(model, messages, ph, out);
    const std::int32_t offset = Atom_Offset(model, ph);
    // The rank must be in the model before the atom lines are made, since they read their values
    // from the model and not from SOLUC.
    Put_Rank_Into_Atoms(model, lsq, pattern, ph, offset, rank);
    Atom_Lines(limits, model, lsq, messages, writer, ph, offset, out);
  }
  return out;
}

void WRITE_CONFIGS(Limits_Type& limits, Model_Type& model, Lsq_Work_Type& lsq, Messages_Type& messages,
                   Writer_State_Type& writer, Rigid_Bodies_State_Type& rigid_bodies, const Main_State_Type& main_state,
                   std::int32_t pattern) {
  (void)Kept_Ranks(model, messages, rigid_bodies, true);  // says so when Nsolu is above what is kept
  // The file of each rank from 1 on, as the row of the kept configurations names them.
  const std::vector<std::string> names = Output_Names(Run_File_Code::Kept_Configurations, {model, main_state, messages});
  const auto last = static_cast<std::int32_t>(names.size());
  // The list of names decides how many ranks are considered; when it is empty nothing is checked
  // or written.
  if (last < 1) return;
  // Every file is checked before the first is written: none is left half done.
  for (const std::string& refusal : {Unwritable_Multiplier(model), Unwritable_Phase(model)})
    if (!refusal.empty()) WRITE_MESSAGE_STOP(messages, refusal, 1);
  // The ranks run downwards because each one overwrites the atoms of the model. After the loop the
  // model is left with the lowest rank that holds a configuration, normally rank 1.
  for (std::int32_t k = last; k >= 1; --k) {
    // A rank that holds no configuration is left out, and its name in the list goes unused without
    // moving the names of the others.
    if (!Rank_Holds_Configuration(rigid_bodies, k)) continue;
    const std::vector<std::string> lines = Config_Lines(limits, model, lsq, messages, writer, rigid_bodies, pattern, k);
    const std::string& name = names[static_cast<std::size_t>(k - 1)];
    bool ok = orvl::Open_Unit(Config_Unit, name, orvl::Unit_Status::Replace, orvl::Unit_Action::Write) == orvl::Iostat_OK;
    // The first record that fails ends the writing, and a failed opening skips the loop
    // altogether, so one test below covers both.
    for (std::size_t i = 0; ok && i < lines.size(); ++i) ok = orvl::Write_Record(Config_Unit, lines[i]) == orvl::Iostat_OK;
    if (!ok) {
      // The reason is read before the unit is closed, so that closing it cannot replace the
      // failure being reported.
      const std::string reason = Unit_Failure_Reason_Text();
      (void)orvl::Close_Unit(Config_Unit);
      WRITE_MESSAGE_STOP(messages, " => The configuration file " + name + " cannot be written" + reason, 1);
    }
    Close_Output_Unit(messages, Config_Unit);
  }
}

}  // namespace ks
