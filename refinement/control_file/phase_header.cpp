// phase_header.cpp
// The head of a phase block: name, commands, control lines, per-pattern lines, distance and
// bond-valence lines, the space-group line, and the symmetry operators of the phase.
#include <algorithm>
#include <cmath>

#include "library/scattering/scattering_tables.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/phase_tables.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/dims/work_array.hpp"
#include "refinement/messages/messages.hpp"

namespace ks {

namespace {

using namespace pcr;

// Lines past this number are still read, so that reading reaches END, but they are neither stored
// nor interpreted, and the phase is then refused.
constexpr std::int32_t Max_Commands = 20;

// The number is right-aligned in three columns, so phase 7 gives "  7"; the messages that end in
// "Phase: " rely on this for their spacing.
std::string Phase_No(std::int32_t p) { return orvl::Fortran_Write("(i3)", p); }

/// Error with the phase number appended.
void Phase_Error(Read_State_Type& read, std::string_view text, std::int32_t phase) {
  Content_Error(read, std::string(text) + Phase_No(phase));
}

/// One MAGDOM or MAGDOMT command: one more domain in the phase's set.
bool Read_Magdom(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t phase, const std::string& line, std::int32_t& set) {
  // The caller keeps `set` from one command line of the phase to the next: 0 means no record has
  // been claimed yet, a positive value is the record in use, and -1 means that the phase's domains
  // are skipped.
  Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  // The first domain of a phase claims the record after the highest one used by earlier phases. If
  // phases 1 and 2 hold sets 1 and 0, phase 3 gets set 2. The record is cleared here because the
  // domain count and the flags below build up in it line by line.
  if (set == 0) {
    std::int32_t last = 0;
    for (std::int32_t p = 1; p < phase; ++p) last = std::max(last, model.Phase_Data_Set(p).Items.Magdom_Set);
    set = last + 1;
    if (set > N_MAGDOM_RECORDS) {
      set = -1;
    } else {
      it.Magdom_Set = set;
      model.MAGDOM_PARAMS(set) = Magdom_Record_Type{};
    }
  }
  if (set < 0) return true;  // a fourth set of domains is ignored
  Magdom_Record_Type& d = model.MAGDOM_PARAMS(set);
  // This test must come before N_Domains is used as the zero-based index j, since the per-domain
  // arrays have no slot for one domain more.
  if (d.N_Domains >= N_MAGDOM_DOMAINS) {
    Phase_Error(read, " Too many magnetic domains (at most 24). Phase: ", phase);
    return false;
  }
  const std::string up = Upper(line);
  if (Contains(up, "TWIN")) d.Twin = true;
  const bool crystallographic = up.rfind("MAGDOMT", 0) == 0;
  // This is the length of the keyword. "MAGDOMT x,y,z : 0.5 11.0" starts at 7, which gives the
  // operator " x,y,z " and the rest " 0.5 11.0". The search for the colon also begins here, so a
  // line with nothing after the keyword is refused rather than cut at a wrong place.
  const std::size_t start = crystallographic ? 7 : 6;
  const auto colon = line.find(':', start);
  if (colon == std::string::npos) {
    Phase_Error(read, " Error reading population of magnetic domains. Phase: ", phase);
    return false;
  }
  const auto j = static_cast<std::size_t>(d.N_Domains);
  const std::string op = line.substr(start, colon - start);
  if (crystallographic) {
    d.Crystallographic = true;
    // A damaged operator ("x+3/--1", a fourth field) would be read as another one.
    const orvl::Operator_Text_Reading_Type reading = orvl::Read_Operator_Text(op, true);
    if (!reading.Read()) {
      Phase_Error(read, " Error reading the operator of a magnetic domain: " +
                            reading.Refusal + ". Phase: ",
                  phase);
      return false;
    }
    d.Rotation[j] = reading.Op.Rotation;
    d.Translation[j] = reading.Op.Translation;
  } else {
    std::int32_t number = 0;
    orvl::Read_MSym_Op_Text(op, d.Rotation[j], number);
    // The number read with the operator is kept as the domain's time value. A positive one marks
    // the whole set as chiral, not just this domain, which changes how many values the lines that
    // follow must give.
    d.Time_Value[j] = static_cast<float>(number);
    d.Translation[j] = {};
    if (static_cast<float>(number) > 0.001f) d.Chiral = true;
  }
  // The library reports a bad operator through a shared error state and not through a return
  // value, so it has to be tested before the populations are read.
  if (orvl::Symmetry_Error()) {
    Phase_Error(read, " Error reading population of magnetic domains. Phase: ", phase);
    return false;
  }
  const std::string rest = line.substr(colon + 1);
  int ios;
  // A chiral set given by magnetic operators has two populations and then two codes on the line,
  // in that order. Otherwise there is one population and one code, so the same four numbers would
  // be assigned differently under the other branch.
  if (d.Chiral && !d.Crystallographic)
    ios = orvl::List_Read(rest, d.Population[0][j], d.Population[1][j], d.Code[0][j], d.Code[1][j]);
  else
    ios = orvl::List_Read(rest, d.Population[0][j], d.Code[0][j]);
  if (ios != orvl::Iostat_OK) {
    Phase_Error(read, " Error reading population of magnetic domains. Phase: ", phase);
    return false;
  }
  if (!Finite_Fields(read, orvl::Fortran_Targets(d.Population[0][j], d.Population[1][j]))) return false;
  if (!Codes_Within_Limit(limits, read, {d.Code[0][j], d.Code[1][j]})) return false;
  // The count goes up only once the whole line has been accepted; until then j is the first free
  // slot.
  ++d.N_Domains;
  return true;
}

/// The keywords of one command line.
bool Command_Keywords(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase,
                      const std::string& line, std::int32_t& magdom_set) {
  // The keyword tests are independent of each other, so one line may carry several keywords.
  // MAGDOM has to stay last because its branch returns.
  Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  if (Contains(line, "CONTENT")) {
    const auto at = line.find("CONTENT");
    std::string fmt_line = orvl::Adjust_Left(line.substr(std::min(line.size(), at + 7)));
    std::array<std::string, 30> sym;
    std::array<std::int32_t, 30> count{};
    std::string format;
    std::string work = fmt_line;
    orvl::FindFMT_Message_Count = 0;
    const std::int32_t saved = orvl::FindFMT_Line_Number;
    // The template holds thirty pairs of a two-character symbol and an integer, and FindFMT turns
    // it into a format that fits the free spacing of this line. "CONTENT Fe 2 O 3" gives the pairs
    // Fe 2 and O 3.
    orvl::FindFMT(0, work, "2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i", format);
    // The text parsed here is already in memory, so the reader's line number is put back;
    // otherwise later messages could name the wrong line of the control file.
    orvl::FindFMT_Line_Number = saved;
    auto t = orvl::Fortran_Targets();
    // The targets must follow the template's order, a symbol and then its count for each pair.
    for (std::size_t k = 0; k < 30; ++k) {
      t.push_back({orvl::Fortran_Target::Kind::Fixed_Text, &sym[k], 2});
      t.push_back({orvl::Fortran_Target::Kind::Int32, &count[k]});
    }
    if (orvl::FindFMT_Error_Code == 0) orvl::Fortran_Read_Targets(work, format, t);
    model.RUN_ITEMS.N_Content = 0;
    // The counts start at zero and the first zero ends the list, so a pair written after an
    // element with count 0 is dropped. The example with Fe 2 and O 3 leaves N_Content at 2.
    for (std::size_t k = 0; k < 30 && count[k] != 0; ++k) {
      std::string s;
      orvl::Get_Chem_Symbol(sym[k], s);
      model.RUN_ITEMS.Content_Symbol[k] = s;
      model.RUN_ITEMS.Content_Count[k] = count[k];
      ++model.RUN_ITEMS.N_Content;
    }
    it.Content_Given = -1;
  }
  if (const auto at = line.find("NN_GRID"); at != std::string::npos) {
    if (orvl::List_Read(std::string_view(line).substr(at + 7), it.NN_Grid) != orvl::Iostat_OK) {
      Phase_Error(read_state, " Error reading the grid for density map in phase number: ", phase);
      return false;
    }
  }
  // The keys are LAYER_A, LAYER_B and LAYER_C, for types 1 to 3. "LAYER_B 4" sets Layer_Type to 2
  // and Layer_Order to 4. If a line names several, the last letter wins, as the loop does not stop
  // at a match.
  for (std::int32_t layer = 1; layer <= 3; ++layer) {
    const std::string key = std::string("LAYER_") + static_cast<char>('A' + layer - 1);
    if (const auto at = line.find(key); at != std::string::npos) {
      it.Layer_Type = layer;
      if (orvl::List_Read(std::string_view(line).substr(at + key.size()), it.Layer_Order) != orvl::Iostat_OK) {
        Phase_Error(read_state, " Error reading the order of the supercell in layered structure. Phase: ", phase);
        return false;
      }
    }
  }
  // These switches use -1 for "on", and nothing in this function turns one off again.
  if (Contains(line, "MAG_MERGE")) it.MAG_MERGE = -1;
  if (Contains(line, "EFF_MOMENT")) it.EFF_MOMENT = -1;
  if (Contains(line, "SAVE_MAG_STRF")) it.SAVE_MAG_STRF = -1;
  if (Contains(line, "MAG_ONLY")) it.MAG_ONLY = -1;
  if (Contains(line, "NUC_ONLY")) it.NUC_ONLY = -1;
  // Leading blanks are removed first because Read_Magdom finds its operator by counting characters
  // from the start of the keyword.
  if (Contains(line, "MAGDOM")) return Read_Magdom(limits, model, read_state, phase, orvl::Adjust_Left(line), magdom_set);
  return true;
}

/// Steps 1 and 2: the name line and the optional COMMANDS block.
bool Read_Name_And_Commands(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  std::string line;
  if (!Read_Data_Line(read_state, line)) {
    Phase_Error(read_state, " Error reading the phase name in PCR file. Phase: ", phase);
    return false;
  }
  d.Name = line.substr(0, 164);
  // These two switches may also be written inside the phase name, with the same effect as the
  // commands, so a change to the name text can change the calculation.
  if (Contains(d.Name, "MAG_ONLY")) d.Items.MAG_ONLY = -1;
  if (Contains(d.Name, "NUC_ONLY")) d.Items.NUC_ONLY = -1;
  if (!Read_Data_Line(read_state, line, true, true)) {
    Phase_Error(read_state, " Error reading the command lines of Phase: ", phase);
    return false;
  }
  if (line.substr(0, 8) != "COMMANDS") {
    // The line just read was not COMMANDS and belongs to the control lines, so it is handed back
    // for the next reader. Without this step Read_Control_Lines would start one line too late.
    Step_Back();
    return true;
  }
  std::int32_t count = 0;
  // Declared outside the loop so that the MAGDOM lines of this phase share one set.
  std::int32_t magdom_set = 0;
  while (true) {
    if (!Read_Data_Line(read_state, line, true, true)) {
      Phase_Error(read_state, " Error reading the command lines of Phase: ", phase);
      return false;
    }
    // The prefix alone decides, so "END COMMANDS" closes the block, and so does any other line
    // that begins with END.
    if (line.rfind("END", 0) == 0) break;
    ++count;
    if (count > Max_Commands) continue;
    // The keywords are looked up in this shortened copy, so text beyond column 132 has no effect.
    d.Commands[static_cast<std::size_t>(count - 1)] = line.substr(0, 132);
    d.Items.N_Commands = count;
    if (!Command_Keywords(limits, model, read_state, phase, d.Commands[static_cast<std::size_t>(count - 1)], magdom_set)) return false;
  }
  if (count > Max_Commands) {
    Content_Error(read_state, " Too many command lines for Phase: " + Phase_No(phase) +
                           " # limited to: " + orvl::Fortran_Write("(i3)", Max_Commands));
    return false;
  }
  return true;
}

/// True when the profile of the phase is computed in pattern k: a profile job on a pattern
/// of measured points, the phase's intensities not read from a file.
bool Profile_Computed(const Model_Type& model, const Phase_Pattern_Items_Type& pp, std::int32_t k) {
  // In the single-pattern layout the contribution is not consulted, because Read_Control_Lines
  // sets it to 1 only after this test has been made for the line it has just read.
  return model.RUN_ITEMS.Cry == Run_Job::Profile && !model.INTEGRATED_DATA(k) && !Is_Integrated_List(pp.Irf) &&
         (model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT || pp.Contribution != 0);
}

bool Known_Profile_Function(Peak_Shape npr) { return Is_Known_Shape(npr); }

/// The range of the known profile functions, as the refusals name it.
std::string Known_Profile_Functions() {
  return " (profile functions 0 to " + std::to_string(Code_Number(Last_Peak_Shape)) + ")";
}

/// The profile function that the phase gives for pattern k on the line just read: one that
/// the profile calculation would refuse is refused here, naming the line.
bool Own_Profile_Function_Known(const Model_Type& model, Read_State_Type& read, std::int32_t phase, std::int32_t k) {
  const Phase_Pattern_Items_Type& pp = model.Phase_Pattern_Data(phase, k).Items;
  // An unknown function is let through where no profile will be computed from it, for example with
  // integrated intensities or for a phase that does not contribute to the pattern.
  if (Known_Profile_Function(pp.Npr) || !Profile_Computed(model, pp, k)) return true;
  std::string what = " Illegal profile function request: Npr " + std::to_string(Code_Number(pp.Npr)) + " of phase" + I3(phase);
  if (!model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT) what += " for pattern" + I3(k);
  Content_Error(read, what + Known_Profile_Functions());
  return false;
}

/// Steps 4 to 6: the control lines and the per-pattern lines.
bool Read_Control_Lines(Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  // A reference, so the atom count goes straight into the model as it is read. Check_Phase_Counts
  // tests it before anything here uses it as a size.
  std::int32_t& nat = model.NATM(phase);
  if (model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT) {
    Phase_Pattern_Type& pp = model.Phase_Pattern_Data(phase, 1);
    auto& po = pp.PO_Axis[0];
    // Each letter of the template stands for one field and must match the target in the same
    // position, i for an integer and f for a real. In this layout the axis, Irf and Npr of the
    // only pattern share the line with the phase's own items.
    if (!Read_Fields(read_state, "iiifffiiiiifiii", nat, it.Dis, it.Ang, po[0], po[1], po[2], it.Jbt, pp.Items.Irf, it.Isy,
                     it.Str, it.Furth, it.ATZ, it.Nvk, pp.Items.Npr, it.More) ||
        !Own_Profile_Function_Known(model, read_state, phase, 1))
      return false;
    pp.Items.Jtyp = model.Pattern_Data_Set(1).Items.Job;
    pp.Items.Contribution = 1;
    if (it.More != 0) {
      if (!Read_Fields(read_state, "iiiiiiffffiiii", it.Jvi, it.Jdi, it.Hel, it.Sol, it.Mom, it.Ter, pp.Items.Brind,
                       pp.Items.Rmua, pp.Items.Rmub, pp.Items.Rmuc, pp.Items.Jtyp, pp.Items.Nsp_Ref, pp.Items.Ph_Shift,
                       it.N_Domains))
        return false;
      // The Jtyp field has to be read so that the fields after it fall into place, but its value
      // is then replaced by the job of the pattern.
      pp.Items.Jtyp = model.Pattern_Data_Set(1).Items.Job;
    }
  } else {
    // Irf, Npr and the axis are absent here because in this layout they stand on the lines of each
    // pattern further down.
    if (!Read_Fields(read_state, "iiiiiiifii", nat, it.Dis, it.Ang, it.Jbt, it.Isy, it.Str, it.Furth, it.ATZ, it.Nvk, it.More))
      return false;
    if (it.More != 0 && !Read_Fields(read_state, "iiiiiii", it.Jvi, it.Jdi, it.Hel, it.Sol, it.Mom, it.Ter, it.N_Domains))
      return false;
  }
  // The sign is a marker and not part of the count: -2 becomes two vectors with Nvk_Marker set to
  // 1. This must come before Check_Phase_Counts, which tests only the upper limit and would let a
  // negative count pass.
  if (it.Nvk < 0) {
    it.Nvk = -it.Nvk;
    it.Nvk_Marker = 1;
  }
  if (it.N_Domains != 0) model.RUN_ITEMS.Domains_Present = true;
  if (!model.RUN_ITEMS.SINGLE_PATTERN_LAYOUT) {
    std::array<std::int32_t, 82> flags{};
    if (!Read_Fields(read_state, std::string(82, 'i'), flags)) return false;
    for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
      Phase_Pattern_Type& pp = model.Phase_Pattern_Data(phase, k);
      pp.Items.Contribution = flags[static_cast<std::size_t>(k - 1)];
      // A phase that does not contribute to a pattern has no lines for it. With flags 1 0 1 for
      // three patterns, the file goes on with two lines for pattern 1 and then two for pattern 3;
      // reading lines for pattern 2 would shift all that follows.
      if (pp.Items.Contribution == 0) continue;
      auto& po = pp.PO_Axis[0];
      // The profile function is checked between the two reads, so that a refusal names the line
      // that holds Npr and not the one after it.
      if (!Read_Fields(read_state, "iiiii", pp.Items.Irf, pp.Items.Npr, pp.Items.Jtyp, pp.Items.Nsp_Ref, pp.Items.Ph_Shift) ||
          !Own_Profile_Function_Known(model, read_state, phase, k) ||
          !Read_Fields(read_state, "fffffff", po[0], po[1], po[2], pp.Items.Brind, pp.Items.Rmua, pp.Items.Rmub,
                       pp.Items.Rmuc))
        return false;
    }
  }
  return true;
}

/// Limits of the counts read on the control lines, checked before they are used.
bool Check_Phase_Counts(const Model_Type& model, Read_State_Type& read, std::int32_t phase) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  // The limit on atoms applies to the phases together, so the counts of the earlier ones are added
  // first. With 30 and 20 atoms before it, a phase of 10 is tested as 60.
  std::int32_t before = 0;
  for (std::int32_t p = 1; p < phase; ++p) before += model.NATM(p);
  const std::int32_t nat = model.NATM(phase);
  if (nat < 0 || before + nat > NATS) {
    Content_Error(read, orvl::Fortran_Write("(a,i0,a,i0,a,i0)", " Too many atoms: ", before + nat, " in phases 1 to ",
                                           phase, "; the maximum is ", NATS));
    return false;
  }
  for (const auto& [count, what] : {std::pair{it.Dis, "distance"}, {it.Ang, "angle"}, {it.Mom, "moment"}})
    if (count > NCONST) {
      Content_Error(read, orvl::Fortran_Write("(a,a,a,i0,a,i0,a,i3)", " Too many soft ", what, " constraints: ", count,
                                             " the maximum is ", NCONST, " Phase: ", phase));
      return false;
    }
  // The further parameters take the places after Phase_Slot::Further in a row of MPAR, so the room
  // left there is the largest count allowed.
  if (it.Furth < 0 || it.Furth > MPAR - Phase_Slot::Further) {
    Content_Error(
        read, orvl::Fortran_Write("(a,i0,a,i3)", " Wrong number of further parameters: ", it.Furth, " Phase: ", phase));
    return false;
  }
  if (it.Nvk > N_EQ) {
    Content_Error(read,
                  orvl::Fortran_Write("(a,i0,a,i3)", " Too many propagation vectors: ", it.Nvk, " Phase: ", phase));
    return false;
  }
  return true;
}

/// Steps 7 to 9: the intensity check, derived codes and the per-pattern completion.
bool Derive_Codes(Model_Type& model_record, const Messages_Type& messages, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model_record.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  // In this function `model` is the kind of the phase and `model_record` is the data. The kind is
  // taken once, so the tests below still see it as read even where Jbt is changed on the way.
  const Phase_Kind model = Model_Of(it.Jbt);
  for (std::int32_t k = 1; k <= model_record.NPATTERNS; ++k) {
    const Phase_Pattern_Type& pp = model_record.Phase_Pattern_Data(phase, k);
    if (!model_record.RUN_ITEMS.SINGLE_PATTERN_LAYOUT && pp.Items.Contribution == 0) continue;
    // This kind of phase has no atoms to compute intensities from. With generated reflections
    // nothing else supplies them either, so a job code above 1 cannot be carried out and is
    // refused.
    if (model == Phase_Kind::Profile_Matching_Fixed && pp.Items.Irf == Reflection_List::Generated &&
        Code_Number(model_record.Pattern_Data_Set(k).Items.Job) > 1) {
      std::string first = "  ERROR: You are trying to perform a calculation of intensities without atoms for phase " +
                          Phase_No(phase);
      if (!model_record.RUN_ITEMS.SINGLE_PATTERN_LAYOUT) first += " and pattern #" + I3(k);
      Content_Error(read_state, first, 100, false);
      Add_Message(read_state,
                  "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! ");
      return false;
    }
  }
  // This uses Isy as it was read, before the modulated case below replaces it. Read_Space_Group
  // later relies on the result to tell a symbol line from a block of group lines.
  it.Magnetic_Group = Has_Magnetic_Group(it.Jbt, it.Isy) ? -1 : 0;
  if (model == Phase_Kind::Modulated) {
    it.Superspace = 1;
    it.Isy = Symmetry_Input::Magnetic_Group;
  }
  if (model == Phase_Kind::Symmetry_Modes) {
    // A name asking to vary the positions loses the request; any other name without
    // "FIX xyz" gets it, so that the mode amplitudes alone move the atoms.
    if (const auto at = d.Name.find("VARY xyz"); at != std::string::npos) {
      // Eight blanks replace the eight characters, so the rest of the name keeps its columns.
      d.Name.replace(at, 8, 8, ' ');
    } else if (!Contains(d.Name, "FIX xyz")) {
      const std::string t = orvl::Trim_Text(d.Name);
      // At least one blank separates the name from the added words: a name of 12 characters is
      // padded to 31 and one of 40 characters to 41.
      const std::size_t col = t.size() <= 30 ? 31 : t.size() + 1;
      d.Name = orvl::Pad_Text(t, col) + "FIX xyz";
    }
  }
  if (it.Isy == Symmetry_Input::Basis_Functions && it.Jbt == Phase_Kind::Magnetic_Spherical) it.Jbt = Phase_Kind::Magnetic;
  if (model == Phase_Kind::Profile_Matching_Variable) {
    for (std::int32_t c = 0; c < it.N_Commands; ++c) {
      const std::string& line = d.Commands[static_cast<std::size_t>(c)];
      if (line.rfind("FILE_HKL", 0) != 0) continue;
      std::int32_t pattern = 1, number = 1;
      const std::string rest = line.size() > 8 ? line.substr(8) : std::string();
      // Two numbers are tried first, then one, then none. "FILE_HKL 2 3 nuc.hkl" gives pattern 2
      // and phase 3 of the file; "FILE_HKL 2 nuc.hkl" gives pattern 2 and phase 1; "FILE_HKL
      // nuc.hkl" gives 1 for both.
      if (orvl::List_Read(rest, pattern, number) != orvl::Iostat_OK) {
        number = 1;
        if (orvl::List_Read(rest, pattern) != orvl::Iostat_OK) pattern = 1;
      }
      // This number belongs to the phase and not to the pattern, so with several FILE_HKL lines
      // the last one holds for all of their files.
      it.Hkl_Phase = number;
      const std::string t = orvl::Trim_Text(line);
      // The file name is the last word of the line, so a name with blanks in it would be cut to
      // its final part.
      const auto blank = t.find_last_of(' ');
      if (pattern >= 1 && pattern <= NPATT)
        model_record.Phase_Pattern_Data(phase, pattern).Hkl_File = blank == std::string::npos ? t : t.substr(blank + 1);
    }
  }
  for (std::int32_t k = 1; k <= model_record.NPATTERNS; ++k) {
    Phase_Pattern_Items_Type& pp = model_record.Phase_Pattern_Data(phase, k).Items;
    auto& po = model_record.Phase_Pattern_Data(phase, k).PO_Axis[0];
    Pattern_Items_Type& pat = model_record.Pattern_Data_Set(k).Items;
    // These three steps settle which reflection list the pattern uses, and they come first because
    // the tests below, including Profile_Computed, depend on Irf.
    if (model_record.INTEGRATED_DATA(k)) pp.Irf = Reflection_List::Integrated;
    if (model == Phase_Kind::Magnetic && pp.Irf == Reflection_List::Integrated_Partial) pp.Irf = Reflection_List::Integrated;
    if (!Is_Integrated_List(pp.Irf) && model_record.RUN_ITEMS.Cry != Run_Job::Profile &&
        model_record.RUN_ITEMS.Cry != Run_Job::Single_Crystal)
      pp.Irf = Reflection_List::Integrated;
    if (Is_Integrated_List(pp.Irf) || model_record.RUN_ITEMS.Cry == Run_Job::Single_Crystal) {
      model_record.RUN_ITEMS.Single_Crystal_Data = true;
      // Sol is an item of the phase, so clearing it for one pattern also counts for the patterns
      // handled later in this loop.
      it.Sol = 0;
      if (Is_Integrated_List(pp.Irf) && pp.Rmua < 1.0e-5f) pp.Rmua = 1.0f;
    }
    // An axis of (near) zero length has no direction, so 0 0 1 is used in its place.
    if (std::fabs(po[0]) + std::fabs(po[1]) + std::fabs(po[2]) < 0.01f) po[2] = 1.0f;
    if (it.Sol == 1 && pp.Irf == Reflection_List::File_Multiplicities) pat.Fou = Fourier_Output::None;
    // A zero or negative value is also replaced by 1, so Brind cannot be used to switch a phase
    // off.
    if (pp.Brind < 1.0e-15f) pp.Brind = 1.0f;
    if (!Known_Profile_Function(pat.Npr) && Profile_Computed(model_record, pp, k)) {
      // The pattern's profile function serves the phases that give none of their own.
      if (pp.Npr != Npr_None) {
        WRITE_MESSAGE(messages, " => Warning: the profile function (Npr) " + std::to_string(Code_Number(pat.Npr)) + " of pattern" + I3(k) +
                      " is not known; phase" + I3(phase) + " uses its own, " + std::to_string(Code_Number(pp.Npr)));
      } else {
        Content_Error(read_state,
                      " Illegal profile function request: Npr " + std::to_string(Code_Number(pat.Npr)) + " of pattern" + I3(k) +
                          ", which phase" + I3(phase) + " takes" + Known_Profile_Functions(),
                      100, false);
        Add_Message(read_state, " => Please check the profile function (Npr) on the job line of pattern" + I3(k) + " !");
        return false;
      }
    }
    // This comes after the check above, which needs to see whether the phase gave a function of
    // its own.
    pp.Npr = Phase_Npr(pp.Npr, pat.Npr);
    // Without the extra control line, X_Rays is taken as "not given" and the pattern's job is
    // used. When More is set, the value read for the phase stands.
    if (pp.Jtyp == Data_Job::X_Rays && it.More == 0) pp.Jtyp = pat.Job;
  }
  if (it.Dis != 0 || it.Ang != 0 || it.Mom != 0) model_record.RUN_ITEMS.Distance_Calculation = -1;
  return true;
}

/// Step 10: the distance and bond-valence lines.
bool Read_Distance_Lines(Model_Type& model, Read_State_Type& read, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  // Returning without reading is what keeps the file position right: the line exists only when the
  // control lines asked for distances.
  if (it.More == 0 || !Computes_Distances(it.Jdi)) return true;
  std::string bvs;
  if (!Read_Fields(read, "ff3", it.Max_dst, it.Max_ang, orvl::Fixed(bvs, 3))) return false;
  d.Bond_Valence = orvl::Trim_Text(Upper(bvs));
  if (!Computes_Bond_Valences(d)) return true;
  if (!Read_Fields(read, "iif", it.N_cations, it.N_anions, it.Tolerance)) return false;
  // The counts are tested before use because they index lists of 16 names; a negative count is
  // refused as well.
  for (std::int32_t* n : {&it.N_cations, &it.N_anions})
    if (*n < 0 || *n > 16) {
      Phase_Error(read, " Wrong number of bond-valence species (at most 16). Phase: ", phase);
      return false;
    }
  for (auto* names : {&d.Cation_Names, &d.Anion_Names}) {
    const std::int32_t n = names == &d.Cation_Names ? it.N_cations : it.N_anions;
    if (n == 0) continue;  // an empty list has no line (a blank line is skipped)
    std::array<std::string, 16> w;
    auto t = orvl::Fortran_Targets();
    for (auto& s : w) t.push_back({orvl::Fortran_Target::Kind::Fixed_Text, &s, 4});
    // The line is always read as sixteen fields of four characters, and only the first n of them
    // are kept.
    if (!Read_Template_Targets(read, "4444444444444444", t)) return false;
    for (std::int32_t k = 0; k < n; ++k) (*names)[static_cast<std::size_t>(k)] = orvl::Trim_Text(w[static_cast<std::size_t>(k)]);
  }
  return true;
}

/// Reduces every run of blanks inside a symbol to one blank.
std::string Single_Blanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (!(c == ' ' && !r.empty() && r.back() == ' ')) r += c;
  return orvl::Trim_Text(r);
}

/// Step 12: the symbol of a phase with stored intensities, taken from its hkl file. False
/// when the file or its phase cannot be read.
bool Symbol_From_Hkl_Files(const Model_Type& model, Read_State_Type& read, std::int32_t phase, std::string& symbol) {
  const Phase_Items_Type& it = model.Phase_Data_Set(phase).Items;
  // The first pattern with a file name decides; files named for later patterns are not opened
  // here. With no file at all, the symbol from the control file stays.
  for (std::int32_t k = 1; k <= model.NPATTERNS; ++k) {
    const std::string name = orvl::Trim_Text(model.Phase_Pattern_Data(phase, k).Hkl_File);
    if (name.empty()) continue;
    const auto line = Hkl_Phase_Line(read, name, it.Hkl_Phase, "space group");
    if (!line) return false;
    const auto colon = line->find(':');
    const auto semi = line->find(';');
    // The symbol stands between the first colon and a later semicolon, so "Phase 1: P n m a; ..."
    // gives "P n m a". A line without this form is no error and leaves the symbol as it was.
    if (colon != std::string::npos && semi != std::string::npos && colon < semi) {
      const std::string between = line->substr(colon + 1, semi - colon - 1);
      // The control file's symbol is kept when it occurs in that text; otherwise the one from the
      // hkl file replaces it.
      if (!Contains(between, orvl::Trim_Text(symbol))) symbol = orvl::Trim_Text(orvl::Adjust_Left(between));
    }
    return true;
  }
  return true;
}

/// Step 13 with Isy = 0: the group of the symbol, a Hall symbol after "HALL" or else a
/// Hermann-Mauguin symbol or a number. False, with the message, when it builds none.
bool Build_Symbol_Group(Model_Type& model, Read_State_Type& read, std::int32_t phase, const std::string& symbol) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  // Upper case serves only to recognise the keyword; the symbol goes to the library as it was
  // written. "HALL -P 2ybc" is passed on as "-P 2ybc".
  const std::string up = Upper(orvl::Adjust_Left(symbol));
  if (up.rfind("HALL", 0) == 0) {
    orvl::Set_SpaceGroup(orvl::Adjust_Left(symbol.substr(4)), d.Space_Group, std::nullopt, std::nullopt, "HAL");
    it.Hall_Marker = 1;
  } else {
    orvl::Set_SpaceGroup(symbol, d.Space_Group);
    it.Hall_Marker = 0;
  }
  // A group without operators counts as a failure too, even when the library raises no error.
  if (orvl::Symmetry_Error() || d.Space_Group.Multiplicity < 1) {
    Content_Error(read, " Error in the space group symbol of phase" + Phase_No(phase) + ": " +
                           orvl::Trim_Text(orvl::Symmetry_Error_Text()));
    return false;
  }
  it.N_Operators = d.Space_Group.Num_Ops;
  return true;
}

/// Steps 11 to 14: the space-group line and the symmetry of the phase.
bool Read_Space_Group(Model_Type& model_record, const Messages_Type& messages, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model_record.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  // The kind is worked out again here because Derive_Codes may have changed Jbt.
  const Phase_Kind model = Model_Of(it.Jbt);
  std::string line;
  if (!Read_Data_Line(read_state, line)) {
    Phase_Error(read_state, "  Error reading the space group symbol of phase ", phase);
    return false;
  }
  // The line has fixed columns: the symbol in 1 to 20 and the remark in 21 to 30. A longer symbol
  // would run into the remark.
  std::string symbol = line.substr(0, 20);
  const std::string remark = line.size() > 20 ? line.substr(20, 10) : std::string();
  if (it.Magnetic_Group != 0) {
    // For a magnetic group the line is the first of the group's own lines and is kept whole, so
    // the cleaning done below for plain symbols does not apply.
    d.Symmetry_Lines[0] = orvl::Trim_Text(line.substr(0, 256));
  } else {
    // An explanatory note such as "<--Space group symbol" may begin within the first 20 columns,
    // and it must not become part of the symbol.
    if (const auto lt = symbol.find('<'); lt != std::string::npos) symbol.erase(lt);
    symbol = Single_Blanks(orvl::Adjust_Left(symbol));
  }
  if (model == Phase_Kind::Profile_Matching_Variable && !Symbol_From_Hkl_Files(model_record, read_state, phase, symbol)) return false;
  d.Space_Group_Symbol = symbol;
  it.Mag = 0;
  if (model == Phase_Kind::Profile_Matching_Fixed) {
    model_record.RUN_ITEMS.Ias = 1;
    // A convergence rule chosen by the user is left alone; only its absence is filled in.
    if (model_record.RUN_ITEMS.Dum == Convergence_Rule::None) model_record.RUN_ITEMS.Dum = Convergence_Rule::Profile_Matching;
  }
  // The remark has at most ten characters, so "Mag" can begin only at 0 to 7. When it is not found
  // the result is a very large number, and the comparison with 8 fails as it should.
  if (model == Phase_Kind::Crystal_Magnetic || it.Magnetic_Group != 0)
    if (remark.substr(0, std::min<std::size_t>(remark.size(), 10)).find("Mag") < 8) it.Mag = 1;
  if (it.Isy == Symmetry_Input::Symbol) {
    if (!Build_Symbol_Group(model_record, read_state, phase, symbol)) return false;
    // Here the symbol alone settles the group, so the step that reads the magnetic symmetry is
    // passed over.
    if (it.Magnetic_Group != 0) return true;
  } else if (it.Magnetic_Group != 0) {
    // Counting starts at 1 because the symbol line already fills entry 0.
    std::int32_t n = 1;
    while (true) {
      if (!Read_Whole_Line(read_state, line)) {
        Content_Error(read_state, "Error trying to read Shubnikov Group information ");
        return false;
      }
      // The line with "Atom" ends the group and is used up by this loop. Lines that exceed the
      // array are read but not kept, so the reading still arrives at the atom list.
      if (Contains(line, "Atom")) break;
      if (n < static_cast<std::int32_t>(d.Symmetry_Lines.size())) d.Symmetry_Lines[static_cast<std::size_t>(n++)] = orvl::Trim_Text(line.substr(0, 256));
    }
    it.N_Symmetry_Lines = n;
    if (it.Superspace) {
      READ_SUPERSPACE_GROUP(model_record, read_state, phase);
      // READ_SUPERSPACE_GROUP returns nothing, so its outcome has to be taken from the read
      // status.
      return read_state.LINE_READ_STATUS == 0;
    }
    return Build_Magnetic_Group_From_Lines(model_record, read_state, phase);
  } else {
    // 2 means that no symbol has built the group. Settle_Rhombohedral_Axes acts on the value 0,
    // which stands for a Hermann-Mauguin symbol or number.
    it.Hall_Marker = 2;
  }
  it.Multiplicity_1 = 1;
  it.Multiplicity_2 = 1.0f;
  it.Multiplicity_3 = 1;
  READ_MAGNETIC_SYMMETRY(model_record, messages, read_state, phase, symbol, NMAGM);
  return read_state.LINE_READ_STATUS == 0;
}

}  // namespace

// Runs the steps in the order of the lines in the file, and the first failure stops the rest,
// since each step starts where the one before stopped reading. The order also carries data: the
// counts are checked before the codes are derived, and the derived codes decide which distance and
// symmetry lines are expected. `nat` stays 0 after a failure, but a phase without atoms gives 0
// too, so the outcome must be taken from the read state.
void READ_PHASE_HEADER(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                       Read_State_Type& read_state, std::int32_t phase, std::int32_t& nat) {
  nat = 0;
  if (!Read_Name_And_Commands(limits, model, read_state, phase) || !Read_Control_Lines(model, read_state, phase) ||
      !Check_Phase_Counts(model, read_state, phase) || !Derive_Codes(model, messages, read_state, phase) ||
      !Read_Distance_Lines(model, read_state, phase) || !Read_Space_Group(model, messages, read_state, phase))
    return;
  nat = model.NATM(phase);
}

// Needs the cell as well as the space group, so it can be called only after READ_PHASE_HEADER has
// filled the phase. It may replace the group and its symbol, and anything derived from them before
// the call would then be out of date.
bool Settle_Rhombohedral_Axes(Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state,
                              std::int32_t phase, const std::array<float, 6>& cell) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Items_Type& it = d.Items;
  if (it.Isy != Symmetry_Input::Symbol || it.Magnetic_Group != 0) return true;
  std::string symbol = orvl::Trim_Text(d.Space_Group_Symbol);
  // A Hermann-Mauguin R symbol that names no axes follows the cell, as a structure file's
  // does; the symmetry items of the phase are then derived again from the new group.
  const std::size_t colon = symbol.find(':');
  const bool names_axes = colon != std::string::npos;
  // All conditions must hold: a symbol that is not a Hall symbol, no axes named after a colon, a
  // group now on hexagonal axes (lattice letter R) and a rhombohedral cell. "R -3 c" with a = b =
  // c and three equal angles of 55 degrees becomes "R -3 c:R".
  if (it.Hall_Marker == 0 && !names_axes && Upper(symbol.substr(0, 1)) == "R" &&
      orvl::Trim_Text(d.Space_Group.Lattice_Letter) == "R" && orvl::Rhombohedral_Cell(cell)) {
    const std::string on_rhombohedral_axes = symbol + ":R";
    if (!Build_Symbol_Group(model, read_state, phase, on_rhombohedral_axes)) return false;
    // The new symbol is stored only after its group has been built, so a failure leaves the old
    // one in place.
    d.Space_Group_Symbol = on_rhombohedral_axes;
    READ_MAGNETIC_SYMMETRY(model, messages, read_state, phase, on_rhombohedral_axes, NMAGM);
    if (read_state.LINE_READ_STATUS != 0) return false;
    symbol = on_rhombohedral_axes;
  }
  // This check also covers symbols that name their axes: those are not adapted to the cell, so a
  // disagreement is reported to the user.
  const std::string conflict = orvl::Rhombohedral_Axes_Conflict(d.Space_Group, cell);
  if (conflict.empty()) return true;
  Content_Error(read_state, " The space group " + symbol + " of phase" + Phase_No(phase) + " " +
                         conflict.substr(0, conflict.find(" (")));
  // The lattice letter tells which axes the group is on, and so which of the two remedies fits.
  const bool hexagonal = orvl::Trim_Text(d.Space_Group.Lattice_Letter) == "R";
  Add_Message(read_state, hexagonal
                       ? " => A rhombohedral cell has a = b = c, alpha = beta = gamma /= 90: write the symbol with"
                         " :R, or give the cell on hexagonal axes"
                       : " => Rhombohedral axes need a = b = c, alpha = beta = gamma: write the symbol with :H, or"
                         " give the cell on rhombohedral axes");
  return false;
}

}  // namespace ks
