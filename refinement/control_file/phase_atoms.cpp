// phase_atoms.cpp
// The atom block of a phase: crystal and magnetic atoms with their codes, form-factor and
// shape lines, rigid-body atoms with their groups and internal coordinates, the cell
// transformation, and the normalisation of CONN texts.
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/rigid_bodies/rigid_body_angles.hpp"

namespace ks {

namespace {

using namespace pcr;

// Atoms of all phases share one table with rows counted from 1, and this is the number of rows
// taken by the earlier phases. With 5, 3 and 4 atoms in three phases, phase 3 has offset 8 and its
// first atom is row 9. NATM of every earlier phase must therefore be set before a phase's atoms
// are read.
std::int32_t Row_Offset(const Model_Type& model, std::int32_t phase) {
  std::int32_t b = 0;
  for (std::int32_t p = 1; p < phase; ++p) b += model.NATM(p);
  return b;
}

// Warnings go to the message output and leave the read state alone, so reading continues after
// them.
void Atom_Warning(const Messages_Type& messages, std::string_view text, const std::string& label, std::string_view tail) {
  WRITE_MESSAGE(messages, std::string(text) + orvl::Pad_Text(label, 6) + std::string(tail));
}

/// Reads line 1 of an atom with the given template and stores its label, type and comment.
void Store_Label(Model_Type& model, const Read_State_Type& read, std::int32_t row, const std::string& label, const std::string& typ) {
  // The remark is cut from Current_Line, so this must run straight after the atom's first line is
  // read and before the next read replaces it. The remark keeps its "#" and at most 80 characters;
  // without a "#" the old remark stays.
  Atom_Data_Type& a = model.Atom_Data_Set(row);
  a.Label = orvl::Trim_Text(label);
  a.Typ = orvl::Trim_Text(typ);
  if (const auto hash = read.Current_Line.find('#'); hash != std::string::npos)
    a.Remark = read.Current_Line.substr(hash, 80);
}

/// Values (or codes) of `n` atom slots from one line of template `n` "f", in slot order `slots`.
bool Read_Atom_Slots(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t row, std::span<const std::int32_t> slots, bool codes) {
  // The number of slots sets the template: five slots read with "fffff". Codes are checked against
  // the parameter limit before any is stored, so a refused line changes no slot of the model.
  std::vector<float> v(slots.size(), 0.0f);
  if (!Read_Fields(read, std::string(slots.size(), 'f'), v) || (codes && !Codes_Within_Limit(limits, read, v))) return false;
  std::size_t i = 0;
  for (std::int32_t s : slots)
    (codes ? model.ATOM_PARAMS(row, s).Code : model.ATOM_PARAMS(row, s).Value) = v[i++];
  return true;
}

// The betas take two lines, values first and codes second; the second is not read when the first
// fails.
bool Read_Betas(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t row) {
  return Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Beta_Line, false) &&
         Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Beta_Line, true);
}

// The check returns at the first slot above 0.5 in absolute value, so an atom gets one warning
// however many betas are large. `last_slot` is included.
void Check_Betas(const Model_Type& model, const Messages_Type& messages, std::int32_t row, std::int32_t last_slot) {
  for (std::int32_t s = Atom_Slot::Beta11; s <= last_slot; ++s)
    if (std::fabs(model.ATOM_PARAMS(row, s).Value) > 0.5f) {
      Atom_Warning(messages, " Warning!!, Some anisotropic Beta of atom ", model.Atom_Data_Set(row).Label, " exceeds 0.5!");
      return;
    }
}

/// The checks of a position line. Crystal and magnetic atoms of a layered phase have a
/// stacking coordinate in angstroms, so their coordinates are checked only without layers;
/// the atoms of modulated and nuclear-plus-magnetic phases are checked in every phase.
void Check_Position(const Model_Type& model, const Messages_Type& messages, std::int32_t phase, std::int32_t row, bool every_phase = false) {
  // Nothing here stops the reading. Each coordinate is tested by itself, so one atom can draw
  // three coordinate warnings, followed by those for Biso and Occ. The limits are strict: a
  // coordinate of 1.2 or a Biso of -1.0 gives no warning.
  const std::string& label = model.Atom_Data_Set(row).Label;
  if (every_phase) {
    for (std::int32_t s = Atom_Slot::X; s <= Atom_Slot::Z; ++s)
      if (std::fabs(model.ATOM_PARAMS(row, s).Value) > 1.2f)
        Atom_Warning(messages, " Warning!!, Fractional coordinate of atom ", label, " exceeds 1.2!");
  } else if (model.Phase_Data_Set(phase).Items.Layer_Type == 0) {
    for (std::int32_t s = Atom_Slot::X; s <= Atom_Slot::Z; ++s)
      if (std::fabs(model.ATOM_PARAMS(row, s).Value) > 1.2f)
        Atom_Warning(messages, " Warning!!, Fractional coordidate of atom ", label, " exceeds 1.2!");
  }
  if (model.ATOM_PARAMS(row, Atom_Slot::Biso).Value < -1.0f)
    Atom_Warning(messages, " Warning!!, Isotropic temperature factor of atom ", label, " is strongly negative !");
  if (model.ATOM_PARAMS(row, Atom_Slot::Occ).Value < 0.0f)
    Atom_Warning(messages, " Warning!!, Occupation factor of atom ", label, " is negative !");
}

/// The two groups of form-factor lines (form-factor parameters 1-7 and 8-14).
bool Read_Form_Factor(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t row) {
  for (std::int32_t g = 1; g <= 2; ++g) {
    // For g = 1 this is Form_Factor + 1, covering parameters 1 to 7; for g = 2 it is Form_Factor +
    // 8, covering 8 to 14. Each group is a line of values followed by a line of codes, four lines
    // in all.
    const std::int32_t f = Atom_Slot::Form_Factor + 7 * g - 6;
    const std::array<std::int32_t, 7> s{f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6};
    if (!Read_Atom_Slots(limits, model, read_state, row, s, false) || !Read_Atom_Slots(limits, model, read_state, row, s, true)) return false;
  }
  return true;
}

/// The shape lines of a SASH atom: a new record of the shape table.
bool Read_Shape(Model_Type& model, Read_State_Type& read, std::int32_t row) {
  Run_Items_Type& r = model.RUN_ITEMS;
  // The table is tested for room before a record is taken, because N_Shapes is the index of the
  // next free record.
  if (r.N_Shapes >= N_SHAPE_RECORDS) {
    Content_Error(read, orvl::Fortran_Write("(a,i0)", " Too many SASH atoms: the maximum number of shape records is ",
                                           N_SHAPE_RECORDS));
    return false;
  }
  Shape_Record_Type& s = r.Shapes[static_cast<std::size_t>(r.N_Shapes)];
  // The record index counts from 0 but Spc stores the number from 1: the first shape uses
  // Shapes[0] and leaves Spc = 1. This replaces the Spc read from the atom line. The record stays
  // counted even if one of its lines is refused afterwards.
  model.Atom_Data_Set(row).Items.Spc = ++r.N_Shapes;
  std::string kind;
  std::array<float, 9> m{};
  if (!Read_Fields(read, "4ifffffffff", orvl::Fixed(kind, 4), s.N_Terms, m)) return false;
  float sum = 0.0f;
  for (float v : m) sum += std::fabs(v);
  // The nine values fill the matrix row by row; value i = 5 goes to row 1, column 2, both counted
  // from 0.
  for (std::size_t i = 0; i < 9; ++i) s.Orientation[i / 3][i % 3] = m[i];
  // A matrix whose values add up to less than one is none: the identity stands for it.
  if (sum < 1.0f) s.Orientation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  s.Index = {};
  // The kind is put in lower case before the test, so "YLMP" in the file is accepted, and later
  // comparisons need only the lower-case form.
  s.Kind = Lower(orvl::Trim_Text(kind));
  if (s.Kind != "ylmp" && s.Kind != "klj") {
    Content_Error(read, " Error in the type of SASH! allowed types: ylmp or klj ! ");
    return false;
  }
  // The term count bounds the loop that fills Index below, so it has to be checked before that
  // loop runs.
  if (s.N_Terms < 0 || s.N_Terms > N_SHAPE_TERMS) {
    Content_Error(read,
                  orvl::Fortran_Write("(a,i0)", " Too many terms of a SASH shape: the maximum is ", N_SHAPE_TERMS));
    return false;
  }
  std::array<std::int32_t, 36> idx{};
  if (!Read_Fields(read, std::string(36, 'i'), idx)) return false;
  // A "ylmp" term takes three integers and a "klj" term two. The second term (t = 1) thus takes
  // idx[3] to idx[5] for "ylmp" and idx[2] to idx[3] for "klj". The line is read with 36 integer
  // fields whatever N_Terms is; values beyond the used terms are dropped.
  const std::size_t per = s.Kind == "ylmp" ? 3 : 2;
  for (std::size_t t = 0; t < static_cast<std::size_t>(s.N_Terms); ++t)
    for (std::size_t c = 0; c < per; ++c) s.Index[t][c] = idx[t * per + c];
  return true;
}

// N_t from the first line decides which lines follow the position codes, so the order of the reads
// is the order of the file. A SASH atom with N_t = 5 has its atom line, one line of codes, four
// form-factor lines, two shape lines and two beta lines. Skipping a read here would make the next
// atom start on the wrong line.
bool Read_Crystal_Atom(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                       Read_State_Type& read_state, std::int32_t phase, std::int32_t row) {
  Atom_Items_Type& it = model.Atom_Data_Set(row).Items;
  std::string label, typ;
  // The lambda returns a reference into the parameter table, so Read_Fields writes the coordinates
  // straight into the model.
  auto v = [&](std::int32_t s) -> float& { return model.ATOM_PARAMS(row, s).Value; };
  if (!Read_Fields(read_state, "64fffffiiii", orvl::Fixed(label, 6), orvl::Fixed(typ, 4), v(Atom_Slot::X), v(Atom_Slot::Y),
                   v(Atom_Slot::Z), v(Atom_Slot::Biso), v(Atom_Slot::Occ), it.In, it.Fin, it.N_t, it.Spc))
    return false;
  Store_Label(model, read_state, row, label, typ);
  Check_Position(model, messages, phase, row);
  if (!Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Position_Line, true)) return false;
  if (it.N_t == 2 || it.N_t == 3) {
    if (!Read_Betas(limits, model, read_state, row)) return false;
    Check_Betas(model, messages, row, Atom_Slot::Beta23);
  } else if (std::abs(it.N_t) == 4 || std::abs(it.N_t) == 5) {
    if (!Read_Form_Factor(limits, model, read_state, row)) return false;
    if (model.Atom_Data_Set(row).Typ == "SASH" && !Read_Shape(model, read_state, row)) return false;
    // Only the positive value 5 brings beta lines after the form factor; -5 does not, although
    // both pass the test above.
    if (it.N_t == 5) {
      if (!Read_Betas(limits, model, read_state, row)) return false;
      Check_Betas(model, messages, row, Atom_Slot::Beta23);
    }
  }
  // The code lines of a fixed profile-matching phase are still read, to keep the place in the
  // file, and still checked against the limit. Every code of the row is then cleared.
  if (Model_Of(model.Phase_Data_Set(phase).Items.Jbt) == Phase_Kind::Profile_Matching_Fixed)
    for (std::int32_t s = 1; s <= NAT_P; ++s) model.ATOM_PARAMS(row, s).Code = 0.0f;
  return true;
}

// A magnetic atom has a fixed layout of four lines: values, their codes, the second line of
// values, and its codes. Nothing on the first line changes how many follow.
bool Read_Magnetic_Atom(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                        Read_State_Type& read_state, std::int32_t phase, std::int32_t row) {
  Atom_Items_Type& it = model.Atom_Data_Set(row).Items;
  const Phase_Items_Type& ph = model.Phase_Data_Set(phase).Items;
  // The template has no field for N_t, so it is set here instead of read.
  it.N_t = 1;
  std::string label, typ;
  auto v = [&](std::int32_t s) -> float& { return model.ATOM_PARAMS(row, s).Value; };
  if (!Read_Fields(read_state, "64iiffffffff", orvl::Fixed(label, 6), orvl::Fixed(typ, 4), it.Mag, it.Vek, v(Atom_Slot::X),
                   v(Atom_Slot::Y), v(Atom_Slot::Z), v(Atom_Slot::Biso), v(Atom_Slot::Occ), v(Atom_Slot::Moment_1),
                   v(Atom_Slot::Moment_1 + 1), v(Atom_Slot::Moment_1 + 2)))
    return false;
  Store_Label(model, read_state, row, label, typ);
  // A phase with Nvk = 0 overrides whatever Vek the line gives.
  if (ph.Nvk == 0) it.Vek = 0;
  if (!Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Magnetic_Line, true) ||
      !Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Magnetic_Second_Line, false) ||
      !Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Magnetic_Second_Line, true))
    return false;
  // The checks run only after all four lines are in, so an atom refused on a later line gives no
  // warnings.
  Check_Position(model, messages, phase, row);
  // The moment limit applies to the plain magnetic kind only. The loop leaves after the first
  // component above 14, giving one warning per atom.
  if (ph.Jbt == Phase_Kind::Magnetic)
    for (std::int32_t s = Atom_Slot::Moment_1; s <= Atom_Slot::Moment_2 + 2; ++s)
      if (std::fabs(v(s)) > 14.0f) {
        Atom_Warning(messages, " Warning!!, Some magnetic moment component of atom ", model.Atom_Data_Set(row).Label,
                     " exceeds 14 muB!");
        break;
      }
  Check_Betas(model, messages, row, Atom_Slot::Beta33);
  return true;
}

/// Slots first .. first + n - 1.
std::vector<std::int32_t> Slot_Run(std::int32_t first, std::int32_t n) {
  // `n` must not be negative, since it is converted to an unsigned size. Slot_Run(10, 3) gives 10,
  // 11, 12.
  std::vector<std::int32_t> s(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = first + i;
  return s;
}

/// A line of a label word and the values of `slots`, then the line of their codes.
bool Read_Labelled_Pair(const Limits_Type& limits, Model_Type& model, Read_State_Type& read_state, std::int32_t row, std::span<const std::int32_t> slots) {
  // The leading word only has to be passed over and is not kept. The codes line has no such word,
  // which is why it can go through Read_Atom_Slots.
  std::string word;
  std::vector<float> v(slots.size(), 0.0f);
  if (!Read_Fields(read_state, "e" + std::string(slots.size(), 'f'), orvl::Fixed(word, 20), v)) return false;
  std::size_t i = 0;
  for (std::int32_t s : slots) model.ATOM_PARAMS(row, s).Value = v[i++];
  return Read_Atom_Slots(limits, model, read_state, row, slots, true);
}

// The comparison is case-sensitive, so a type must be written in capitals to be followed by the
// lines that Read_Multipole_Frame reads.
bool Multipole_Type(const std::string& typ) {
  return typ == "MULT" || typ == "DIPO" || typ == "QUAD" || typ == "HXAP" || typ == "DISP";
}

/// The exponents and the local frame of a multipolar atom: a new multipole-frame record.
bool Read_Multipole_Frame(Model_Type& model, Read_State_Type& read, std::int32_t row) {
  // The second line may take either of two forms, and they are told apart by trying: first an
  // angle and an axis as four reals, then, if that fails, two integers and four labels from the
  // same text.
  Run_Items_Type& r = model.RUN_ITEMS;
  if (r.N_Frames >= N_MULTIPOLE_FRAMES) {
    Content_Error(read, orvl::Fortran_Write("(a,i0,a)", " Too many multipolar atoms: the maximum number of frame records is ",
                                           N_MULTIPOLE_FRAMES, " (atom " + model.Atom_Data_Set(row).Label + ")"));
    return false;
  }
  Multipole_Frame_Type& f = r.Frames[static_cast<std::size_t>(r.N_Frames)];
  // As with the shapes, the index counts from 0 and Spc holds the number from 1, replacing the
  // value from the atom line.
  model.Atom_Data_Set(row).Items.Spc = ++r.N_Frames;
  if (!Read_Fields(read, "iiiiii", f.Exponents)) return false;
  if (!Read_Fields(read, "ffff", f.Angle, f.Axis)) {
    // Not an angle and an axis: the same line as a frame of atom labels.
    read.LINE_READ_STATUS = 0;
    // The failed first attempt left an error in the read state. Unless it is cleared,
    // READ_PHASE_ATOMS would stop on its status even when the line is accepted as labels.
    read.LINE_READ_MESSAGES = {};
    std::string work = read.Current_Line, format;
    orvl::FindFMT_Message_Count = 0;
    // The line was already counted when it was first read. FindFMT now works on a copy of its
    // text, so the counter is put back and later messages keep the right line number.
    const std::int32_t saved = orvl::FindFMT_Line_Number;
    orvl::FindFMT(0, work, "ii6666", format);
    orvl::FindFMT_Line_Number = saved;
    if (orvl::FindFMT_Error_Code != 0) {
      Content_Error(read, " Error reading the local frame of atom " + model.Atom_Data_Set(row).Label +
                             ": give an angle and an axis, or Ia Ip and four atom labels");
      return false;
    }
    // A flag of -1 goes with a frame given by labels; the text itself is kept, up to 80
    // characters, and no label is looked up here.
    f.Flag = -1;
    f.Frame_Line = orvl::Trim_Text(orvl::Adjust_Left(read.Current_Line)).substr(0, 80);
  }
  // An axis of zeros has no direction, so the z axis replaces it. The test is on the sum of the
  // absolute components and runs after both forms of the line.
  if (std::fabs(f.Axis[0]) + std::fabs(f.Axis[1]) + std::fabs(f.Axis[2]) <= 1.0e-7f) f.Axis = {0.0f, 0.0f, 1.0f};
  return true;
}

// The optional blocks follow in a fixed order: moments for N_t = 1, 3 or -3; betas for 2 or 3;
// form-factor groups for 4 or 5 of either sign; and betas again for 5. N_t = 3 therefore brings
// moments and then betas, while -3 brings moments alone.
bool Read_Nuclear_Magnetic_Atom(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                                Read_State_Type& read_state, std::int32_t phase, std::int32_t row) {
  Atom_Data_Type& a = model.Atom_Data_Set(row);
  Atom_Items_Type& it = a.Items;
  std::string label, typ;
  auto v = [&](std::int32_t s) -> float& { return model.ATOM_PARAMS(row, s).Value; };
  if (!Read_Fields(read_state, "64iifffffii", orvl::Fixed(label, 6), orvl::Fixed(typ, 4), it.Mag, it.Vek, v(Atom_Slot::X),
                   v(Atom_Slot::Y), v(Atom_Slot::Z), v(Atom_Slot::Biso), v(Atom_Slot::Occ), it.N_t, it.Spc))
    return false;
  Store_Label(model, read_state, row, label, typ);
  if (model.Phase_Data_Set(phase).Items.Nvk == 0) it.Vek = 0;
  Check_Position(model, messages, phase, row, true);
  if (!Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Position_Line, true)) return false;
  if (it.N_t == 1 || std::abs(it.N_t) == 3) {
    const auto s = Slot_Run(Atom_Slot::Moment_1, 7);
    if (!Read_Atom_Slots(limits, model, read_state, row, s, false) || !Read_Atom_Slots(limits, model, read_state, row, s, true)) return false;
  }
  if (it.N_t == 2 || it.N_t == 3) {
    if (!Read_Betas(limits, model, read_state, row)) return false;
    Check_Betas(model, messages, row, Atom_Slot::Beta23);
  }
  if (std::abs(it.N_t) == 4 || std::abs(it.N_t) == 5) {
    // Each group is seven parameters on two lines, values and codes. MULT has 35 parameters on ten
    // lines, HXAP 21 on six, and other types 14 on four.
    const std::int32_t groups = a.Typ == "MULT" ? 5 : a.Typ == "HXAP" ? 3 : 2;
    for (std::int32_t g = 0; g < groups; ++g) {
      // The groups are consecutive: g = 0 covers Form_Factor + 1 to + 7, and g = 4 covers + 29 to
      // + 35.
      const auto s = Slot_Run(Atom_Slot::Form_Factor + 1 + 7 * g, 7);
      if (!Read_Atom_Slots(limits, model, read_state, row, s, false) || !Read_Atom_Slots(limits, model, read_state, row, s, true)) return false;
    }
    // No type passes both tests, so an atom takes at most one record and Spc is the number of
    // either a shape or a multipole frame. The type has to be known to tell which table it points
    // into.
    if (a.Typ == "SASH" && !Read_Shape(model, read_state, row)) return false;
    if (Multipole_Type(a.Typ) && !Read_Multipole_Frame(model, read_state, row)) return false;
  }
  // The betas of N_t = 5 come after the shape or frame lines, so this test cannot be joined with
  // the earlier one for 2 and 3.
  if (it.N_t == 5) {
    if (!Read_Betas(limits, model, read_state, row)) return false;
    Check_Betas(model, messages, row, Atom_Slot::Beta23);
  }
  return true;
}

// Mag holds the number of harmonics, and its sign tells whether displacement harmonics are given
// as well. The values of moments, harmonics and betas stand on lines that start with a word, hence
// Read_Labelled_Pair instead of Read_Atom_Slots.
bool Read_Modulated_Atom(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                         Read_State_Type& read_state, std::int32_t phase, std::int32_t row) {
  Atom_Items_Type& it = model.Atom_Data_Set(row).Items;
  std::string label, typ;
  auto v = [&](std::int32_t s) -> float& { return model.ATOM_PARAMS(row, s).Value; };
  if (!Read_Fields(read_state, "64ifffffii", orvl::Fixed(label, 6), orvl::Fixed(typ, 4), it.Mag, v(Atom_Slot::X),
                   v(Atom_Slot::Y), v(Atom_Slot::Z), v(Atom_Slot::Biso), v(Atom_Slot::Occ), it.N_t, it.Spc))
    return false;
  Store_Label(model, read_state, row, label, typ);
  // The harmonic slots are computed from the harmonic number, so the count must be within the
  // limit before any are read; a larger one would run into slots beyond the harmonics. The sign is
  // ignored here because a negative count is allowed.
  if (std::abs(it.Mag) > Atom_Slot::Max_Harmonics) {
    Content_Error(read_state, " Error in the number of harmonics for atom: " + model.Atom_Data_Set(row).Label +
                           ", the maximum allowed is nharm=4 ! ", 100, false);
    return false;
  }
  Check_Position(model, messages, phase, row, true);
  if (!Read_Atom_Slots(limits, model, read_state, row, Atom_Slot::Position_Line, true)) return false;
  if (it.N_t == 1 || std::abs(it.N_t) == 3) {
    // Each call reads two lines. With Mag = -2 there is one pair for the moment, two for the
    // moment harmonics and two for the displacement harmonics, ten lines in all.
    if (!Read_Labelled_Pair(limits, model, read_state, row, Slot_Run(Atom_Slot::Moment_1, 3))) return false;
    const std::int32_t n = std::abs(it.Mag);
    // Each harmonic has six slots: j = 1 starts at offset 1 and j = 2 at offset 7 from the base
    // slot.
    for (std::int32_t j = 1; j <= n; ++j)
      if (!Read_Labelled_Pair(limits, model, read_state, row, Slot_Run(Atom_Slot::Moment_Harmonic + 6 * j - 5, 6))) return false;
    if (it.Mag < 0)
      for (std::int32_t j = 1; j <= n; ++j)
        if (!Read_Labelled_Pair(limits, model, read_state, row, Slot_Run(Atom_Slot::Displacement_Harmonic + 6 * j - 5, 6))) return false;
  }
  if (it.N_t == 2 || it.N_t == 3) {
    if (!Read_Labelled_Pair(limits, model, read_state, row, Atom_Slot::Beta_Line)) return false;
    Check_Betas(model, messages, row, Atom_Slot::Beta23);
  }
  return true;
}

/// CONN normalisation of the element symbols after "CONN" in an atom's comment.
void Normalise_Conn(std::string& text) {
  // The keyword is looked for in an upper-case copy, so "conn" is found too. The copy has the same
  // length, which makes the position valid in `text`. Without the keyword the text stays as it is.
  const auto at = Upper(text).find("CONN");
  if (at == std::string::npos) return;
  std::size_t i = at + 4;
  const std::size_t end = orvl::Len_Trim(text);
  auto up = [](char c) { return orvl::Upper_Char(c); };
  auto low = [](char c) { return orvl::Lower_Char(c); };
  // Reading past the end gives a blank and writing past the end does nothing, so a symbol or a
  // charge at the very end of the text needs no case of its own.
  auto at_or_blank = [&](std::size_t k) { return k < text.size() ? text[k] : ' '; };
  auto blank = [&](std::size_t k) {
    if (k < text.size()) text[k] = ' ';
  };
  int symbols = 0;
  // The loop stops after two symbols, leaving the rest of the text untouched. "CONN FE O 0.0 2.5"
  // becomes "CONN Fe O 0.0 2.5".
  while (i < end && symbols < 2) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    const char next = at_or_blank(i + 1);
    text[i] = up(c);
    if (next == ' ') {
      i += 1;
    } else if (next == '+' || next == '-') {
      // A charge after a one-letter symbol is blanked, sign and following character together, so
      // "O-2" becomes "O" and two blanks. The length of the text does not change, so `end` stays
      // valid.
      blank(i + 1);
      blank(i + 2);
      i += 3;
    } else {
      // `next` is not a blank here, so position i + 1 lies inside the text and can be written
      // directly.
      text[i + 1] = low(next);
      const char after = at_or_blank(i + 2);
      if (after == '+' || after == '-') {
        // The same for a two-letter symbol: "FE+3" becomes "Fe" and two blanks.
        blank(i + 2);
        blank(i + 3);
        i += 4;
      } else {
        i += 2;
      }
    }
    ++symbols;
  }
}

}  // namespace

// The parts are read in file order: the atoms, the symmetry modes if the phase has them, then the
// cell transformation. Errors are not returned but left in LINE_READ_STATUS, which the caller has
// to test.
void READ_PHASE_ATOMS(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                      Read_State_Type& read_state, std::int32_t phase, std::int32_t nat) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  const Phase_Kind kind = d.Items.Jbt;
  const std::int32_t base = Row_Offset(model, phase);
  if (Model_Of(kind) == Phase_Kind::Rigid_Body) {
    READ_ATOMS_RIGID_BODY(limits, model, messages, read_state, phase, nat);
  } else if (Model_Of(kind) == Phase_Kind::Modulated) {
    READ_ATOMS_MODULATED(limits, model, messages, read_state, phase, nat);
  } else if (Model_Of(kind) == Phase_Kind::Crystal_Magnetic || kind == Phase_Kind::Magnetic_Symmetry_Modes) {
    READ_ATOMS_NUCLEAR_MAGNETIC(limits, model, messages, read_state, phase, nat);
  } else {
    // The rigid-body, modulated and nuclear-magnetic kinds are already dealt with above. Of the
    // others, the kinds named here use the crystal layout and whatever remains is read as
    // magnetic.
    const bool crystal = kind == Phase_Kind::Crystal || Model_Of(kind) == Phase_Kind::Profile_Matching_Fixed ||
                         kind == Phase_Kind::Symmetry_Modes;
    for (std::int32_t i = 1; i <= nat; ++i)
      if (!(crystal ? Read_Crystal_Atom(limits, model, messages, read_state, phase, base + i)
                    : Read_Magnetic_Atom(limits, model, messages, read_state, phase, base + i)))
        return;
  }
  // The readers called above return nothing, so the status is the only sign that one of them
  // stopped early. Going on would read the wrong lines as the next block.
  if (read_state.LINE_READ_STATUS != 0) return;
  if (Model_Of(kind) == Phase_Kind::Symmetry_Modes) READ_SYMMETRY_MODES(limits, model, read_state, phase);
  if (read_state.LINE_READ_STATUS != 0) return;
  // The identity and a zero shift are set first, so a phase without transformation lines does not
  // keep values from before.
  d.Cell_Transformation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  d.Items.Origin_Shift = {};
  if (Uses_Multiple_Cell(d.Items.Jdi))
    for (std::size_t r = 0; r < 3; ++r) {
      // Each of the three lines holds one row of the matrix and the matching component of the
      // origin shift.
      auto& m = d.Cell_Transformation[r];
      if (!Read_Fields(read_state, "ffff", m[0], m[1], m[2], d.Items.Origin_Shift[r])) return;
    }
  // The remarks are normalised last, so this step is reached only when every line of the block was
  // read.
  for (std::int32_t i = 1; i <= nat; ++i) Normalise_Conn(model.Atom_Data_Set(base + i).Remark);
}

void READ_ATOMS_MODULATED(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                          Read_State_Type& read_state, std::int32_t phase, std::int32_t nat) {
  // The offset turns the atom number within the phase, counted from 1, into its row in the common
  // table.
  const std::int32_t base = Row_Offset(model, phase);
  for (std::int32_t i = 1; i <= nat; ++i)
    if (!Read_Modulated_Atom(limits, model, messages, read_state, phase, base + i)) return;
}

void READ_ATOMS_NUCLEAR_MAGNETIC(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                                 Read_State_Type& read_state, std::int32_t phase, std::int32_t nat) {
  const std::int32_t base = Row_Offset(model, phase);
  // The first refused atom ends the loop; the error it left in the read state tells the caller.
  for (std::int32_t i = 1; i <= nat; ++i)
    if (!Read_Nuclear_Magnetic_Atom(limits, model, messages, read_state, phase, base + i)) return;
}

}  // namespace ks

namespace ks {

namespace {

using namespace pcr;

// The three kinds differ in the lines that follow the first: Free has no internal coordinates,
// First carries the origin and orientation of its group, and Member takes its settings from the
// latest First.
enum class Rigid_Atom { Free, First, Member };

/// The kind of a rigid-body atom by the first word of its line: no digit 1-9, a free atom;
/// the number 1 after its first one or two letters, the first atom of a group; else a member.
Rigid_Atom Rigid_Atom_Of(const std::string& line) {
  std::string word = orvl::Adjust_Left(line);
  // The word ends at the first blank or after 14 characters. A line without a blank gives the
  // largest size from find, and the minimum then picks 14.
  word = word.substr(0, std::min(word.find(' '), std::size_t{14}));
  if (HAS_NO_DIGITS(word)) return Rigid_Atom::Free;
  return HAS_INTEGER_SUFFIX(word) ? Rigid_Atom::First : Rigid_Atom::Member;
}

/// A line of `n` reals of which the first slots.size() go to `slots` (values or codes).
bool Read_Rigid_Slots(const Limits_Type& limits, Model_Type& model, Read_State_Type& read, std::int32_t row,
                      std::size_t n, std::span<const std::int32_t> slots, bool codes) {
  // `n` is the number of fields on the line and must be at least the number of slots; the resize
  // then drops the surplus. With n = 8 and Internal_Slots, eight reals are read and the first
  // three kept. Only the kept codes are checked against the limit.
  std::vector<float> v(n, 0.0f);
  if (!Read_Fields(read, std::string(n, 'f'), v)) return false;
  v.resize(slots.size());
  if (codes && !Codes_Within_Limit(limits, read, v)) return false;
  std::size_t i = 0;
  for (std::int32_t s : slots) (codes ? model.ATOM_PARAMS(row, s).Code : model.ATOM_PARAMS(row, s).Value) = v[i++];
  return true;
}

constexpr std::array<std::int32_t, 3> Internal_Slots{Atom_Slot::Rgb_Internal, Atom_Slot::Rgb_Internal + 1,
                                                     Atom_Slot::Rgb_Internal + 2};
// The order is that of the fields on the last line of a group-first atom: three internal
// coordinates, three origin coordinates, then Chi_RGB. Changing it would assign codes to the wrong
// parameters.
constexpr std::array<std::int32_t, 7> First_Second_Codes{Atom_Slot::Rgb_Internal, Atom_Slot::Rgb_Internal + 1,
                                                         Atom_Slot::Rgb_Internal + 2, Atom_Slot::Rgb_Origin,
                                                         Atom_Slot::Rgb_Origin + 1, Atom_Slot::Rgb_Origin + 2,
                                                         Atom_Slot::Chi_RGB};

// Each of these kinds names a source and a target form: -1 is spherical to Cartesian, -2 spherical
// to cylindrical, -10 Cartesian to spherical, -12 Cartesian to cylindrical, -20 cylindrical to
// spherical and -21 cylindrical to Cartesian.
bool Conversion_Request(std::int32_t kind) {
  return kind == -1 || kind == -2 || kind == -10 || kind == -12 || kind == -20 || kind == -21;
}

/// The kind that a conversion request leaves; other kinds stay as they are.
std::int32_t Kind_After(std::int32_t kind) {
  // The results are 1 for Cartesian, 0 for spherical and 2 for cylindrical coordinates. They must
  // agree with the form that Convert_Internal_Coordinates writes for the same request.
  if (kind == -1 || kind == -21) return 1;
  if (kind == -10 || kind == -20) return 0;
  if (kind == -2 || kind == -12) return 2;
  return kind;
}

/// The internal coordinates of a row converted as its kind requests, in degrees when `deg` >= 1.
void Convert_Internal_Coordinates(Model_Type& model, std::int32_t row, std::int32_t kind, std::int32_t deg) {
  if (!Conversion_Request(kind)) return;
  const std::string_view mode = deg >= 1 ? "D" : "";
  auto p = [&](std::int32_t k) -> float& { return model.ATOM_PARAMS(row, Atom_Slot::Rgb_Internal + k).Value; };
  // Every conversion passes through Cartesian coordinates in `c`. For -10 and -12 the values read
  // are Cartesian already and neither call below changes them. `in` keeps the input apart from
  // `c`, which the calls overwrite. For -20, Cylin_To_Cart fills `c` and Cart_To_Spher then writes
  // the slots.
  orvl::Real_Vector_3 c{p(0), p(1), p(2)};
  const orvl::Real_Vector_3 in = c;
  if (kind == -1 || kind == -2) orvl::Spher_To_Cart(in[0], in[1], in[2], c, mode);
  if (kind == -20 || kind == -21) orvl::Cylin_To_Cart(in[0], in[1], in[2], c, mode);
  if (kind == -1 || kind == -21) {
    p(0) = c[0], p(1) = c[1], p(2) = c[2];
  } else if (kind == -2 || kind == -12) {
    orvl::Cart_To_Cylin(c, p(0), p(1), p(2), mode);
  } else {
    orvl::Cart_To_Spher(c, p(0), p(1), p(2), mode);
  }
}

/// Angles given in radians that the atom's DEG < 0 asks to hold in degrees.
void Radians_Given(Model_Type& model, std::int32_t row, bool first, std::int32_t kind) {
  auto deg = [&](std::int32_t s) {
    float& v = model.ATOM_PARAMS(row, s).Value;
    v = Rigid_Body_Angle_In_Degrees(v);
  };
  // The three orientation angles are read for a group-first atom only, so members skip them.
  if (first)
    for (std::int32_t s : {Atom_Slot::Theta_RGB, Atom_Slot::Phi_RGB, Atom_Slot::Chi_RGB}) deg(s);
  // The angles are picked by the form the coordinates have after conversion, so this must run
  // after Convert_Internal_Coordinates. Spherical results, and kind 3, have two angles;
  // cylindrical results have one, in the second slot; Cartesian results (-1, -21, 1) have none.
  if (kind == -20 || kind == -10 || kind == 0 || kind == 3) {
    deg(Atom_Slot::Rgb_Internal + 1);
    deg(Atom_Slot::Rgb_Internal + 2);
  } else if (kind == -12 || kind == -2 || kind == 2) {
    deg(Atom_Slot::Rgb_Internal + 1);
  }
}

bool Read_Free_Rigid_Atom(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages, Read_State_Type& read_state, std::int32_t row) {
  Atom_Data_Type& a = model.Atom_Data_Set(row);
  Atom_Items_Type& it = a.Items;
  // The type number comes from a field read as a real, so it is rounded to the nearest integer:
  // 4.0 gives 4. It then chooses the extra lines, with 2 for betas and 4 or 5 as for a crystal
  // atom.
  it.N_t = static_cast<std::int32_t>(orvl::Nint(model.ATOM_PARAMS(row, Atom_Slot::Rgb_Kind).Value));
  if (!Read_Rigid_Slots(limits, model, read_state, row, 6, Atom_Slot::Position_Line, true)) return false;
  if (it.N_t == 2) {
    if (!Read_Betas(limits, model, read_state, row)) return false;
    Check_Betas(model, messages, row, Atom_Slot::Beta23);
  } else if (std::abs(it.N_t) == 4 || std::abs(it.N_t) == 5) {
    if (!Read_Form_Factor(limits, model, read_state, row)) return false;
    if (a.Typ == "SASH" && !Read_Shape(model, read_state, row)) return false;
    if (it.N_t == 5) {
      if (!Read_Betas(limits, model, read_state, row)) return false;
      Check_Betas(model, messages, row, Atom_Slot::Beta23);
    }
  }
  // A free atom has no line for these two fields. They are cleared because the closing loop of
  // READ_ATOMS_RIGID_BODY goes over its row as well.
  it.Vek = 0;
  it.Mag = 0;
  return true;
}

/// The lines of one atom of a rigid-body phase; `group_first` is the row of the latest
/// group-first atom of the phase (0 before the first).
bool Read_Rigid_Atom(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                     Read_State_Type& read_state, std::int32_t phase, std::int32_t row, std::int32_t& group_first) {
  Atom_Data_Type& a = model.Atom_Data_Set(row);
  Atom_Items_Type& it = a.Items;
  // Only a free atom sets this again, from its own line; atoms of a group keep 0.
  it.N_t = 0;
  std::string label, typ;
  std::array<float, 8> p{};
  if (!Read_Fields(read_state, "64ffffffffi", orvl::Fixed(label, 6), orvl::Fixed(typ, 4), p, it.Spc)) return false;
  for (std::size_t k = 0; k < 8; ++k) model.ATOM_PARAMS(row, Atom_Slot::Rigid_Body_Line[k]).Value = p[k];
  Store_Label(model, read_state, row, label, typ);
  // The kind is taken from the text of the first line, so it must be found before the next read
  // replaces Current_Line.
  const Rigid_Atom kind = Rigid_Atom_Of(read_state.Current_Line);
  Check_Position(model, messages, phase, row);
  if (kind == Rigid_Atom::Free) return Read_Free_Rigid_Atom(limits, model, messages, read_state, row);
  if (kind == Rigid_Atom::Member) {
    // Rows count from 1, so 0 can stand for "no group yet". Without this test the lines below
    // would look up row 0.
    if (group_first == 0) {
      Content_Error(read_state, " The rigid-body atom " + a.Label + " comes before the first atom of any group of its phase");
      return false;
    }
    // A member takes over both settings with their signs still as read, because its own
    // coordinates need the same conversion and the same angle unit as those of the group's first
    // atom.
    it.Vek = model.Atom_Data_Set(group_first).Items.Vek;
    it.Mag = model.Atom_Data_Set(group_first).Items.Mag;
    // The three lines of a member are eight codes of the position, eight values of which three are
    // kept, and seven codes of which three are kept.
    if (!Read_Rigid_Slots(limits, model, read_state, row, 8, Atom_Slot::Position_Line, true) ||
        !Read_Rigid_Slots(limits, model, read_state, row, 8, Internal_Slots, false) ||
        !Read_Rigid_Slots(limits, model, read_state, row, 7, Internal_Slots, true))
      return false;
  } else {
    std::array<float, 8> q{};
    if (!Read_Rigid_Slots(limits, model, read_state, row, 8, Atom_Slot::Rigid_Body_Line, true) ||
        !Read_Fields(read_state, "ffffffffii", q, it.Vek, it.Mag))
      return false;
    for (std::size_t k = 0; k < 8; ++k) model.ATOM_PARAMS(row, Atom_Slot::Rigid_Body_Second_Line[k]).Value = q[k];
    // Vek and Mag of this row are set by now, so the members that follow can copy them.
    group_first = row;
    if (!Read_Rigid_Slots(limits, model, read_state, row, 7, First_Second_Codes, true)) return false;
  }
  // Conversion comes first and works in the unit given; only then does a negative Vek turn the
  // resulting angles from radians into degrees.
  Convert_Internal_Coordinates(model, row, it.Mag, it.Vek);
  if (it.Vek < 0) Radians_Given(model, row, kind == Rigid_Atom::First, it.Mag);
  return true;
}

}  // namespace

void READ_ATOMS_RIGID_BODY(const Limits_Type& limits, Model_Type& model, const Messages_Type& messages,
                           Read_State_Type& read_state, std::int32_t phase, std::int32_t nat) {
  const std::int32_t base = Row_Offset(model, phase);
  // The row of the latest group-first atom is kept across the atoms but starts at 0 for each
  // phase, so a group cannot extend from one phase into the next.
  std::int32_t group_first = 0;
  for (std::int32_t i = 1; i <= nat; ++i)
    if (!Read_Rigid_Atom(limits, model, messages, read_state, phase, base + i, group_first)) return;
  // This needs a loop of its own after all atoms are read. Members copy Vek and Mag from the first
  // atom as the file gives them: with Mag = -1 a member must also see -1 to be converted. Had the
  // first atom been changed to 1 already, its members would stay unconverted.
  for (std::int32_t i = 1; i <= nat; ++i) {
    const std::int32_t row = base + i;
    Atom_Items_Type& it = model.Atom_Data_Set(row).Items;
    // A negative Vek has done its work, since Radians_Given has put those angles in degrees. With
    // the sign dropped, -1 becomes 1, the same setting as angles given in degrees.
    it.Vek = std::abs(it.Vek);
    it.Mag = Kind_After(it.Mag);
    // The run holds the angles in radians; the control file gives them in degrees when DEG >= 1.
    for (std::int32_t slot : Rigid_Atom_Degree_Slots(model, row)) {
      float& v = model.ATOM_PARAMS(row, slot).Value;
      v = Rigid_Body_Angle_In_Radians(v);
    }
  }
}

}  // namespace ks
