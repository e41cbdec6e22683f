// phase_atoms_common.cpp
// What the atom dialogs of the special phases share: the atoms of a phase taken out of the
// model and put back whole, the count field held to the model's list, and the reading and
// showing of rows of value and refine-box pairs.
#include <algorithm>
#include <charconv>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/phase_atoms.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/form_factors/form_factor_models.hpp"
#include "kit/program_messages.hpp"
#include "library/keywords/refinement_keywords.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "refinement/codes/kestrane_codes.hpp"

namespace pelquin {

namespace {

/// The group of phase p that its sites are taken in: built from its symbol, or the group
/// the reader made of its operators; false when there is none.
bool Site_Group(const ks::Model_Type& model, std::int32_t p, orvl::Space_Group_Type& group) {
  // A group built here is filled in even when the answer is false, so callers use it only after a
  // true return.
  const ks::Phase_Data_Type& d = model.Phase_Data_Set(p);
  if (d.Items.Isy == ks::Symmetry_Input::Symbol) {
    // The symbol is parsed afresh on each call. Both tests are needed: the symmetry library
    // reports a bad symbol through its error state, and a multiplicity of zero marks a group
    // without operators.
    orvl::Set_SpaceGroup(orvl::Trim_Text(d.Space_Group_Symbol), group);
    return !orvl::Symmetry_Error() && group.Multiplicity > 0;
  }
  group = d.Space_Group;
  return group.Multiplicity > 0;
}

/// Codes and multipliers of x, y and z at `x` that the site allows: code 0 fixed, equal codes
/// tied.
void Site_Position_Codes(const orvl::Space_Group_Type& group, const orvl::Real_Vector_3& x,
                         orvl::Atom_Code_Vector& codes, orvl::Atom_Vector& multipliers) {
  // Codes and multipliers are reset here, so whatever the caller put in them does not survive:
  // Mark_Free_Positions passes 1, 1, 1 and still gets 0 for a fixed coordinate. The count n is
  // needed by the call only and is dropped.
  std::int32_t n = 0;
  codes = {0, 0, 0};
  multipliers = {1.0f, 1.0f, 1.0f};
  orvl::Get_Position_Codes_From_Stabilizer(x, group, n, codes, multipliers);
}

/// A SASH atom without harmonics of its own: spherical ones in the cell's frame.
ks::Shape_Record_Type Plain_Shape() {
  ks::Shape_Record_Type r;
  r.Kind = "ylmp";
  for (std::size_t d = 0; d < 3; ++d) r.Orientation[d][d] = 1.0f;
  return r;
}

/// An atom of phase p that holds a frame record: a multipolar form-factor atom of a phase
/// whose atoms are read with their magnetic part (the reader gives only those a frame).
bool Holds_Frame(const ks::Model_Type& model, std::int32_t p, const ks::Atom_Data_Type& a) {
  // The phase decides as well as the atom, so the test takes p and callers must pass the phase
  // that owns the atom. The sign of N_t does not matter: 4, -4, 5 and -5 all qualify, provided the
  // type is the label of a form-factor model.
  const ks::Phase_Kind k = model.Phase_Data_Set(p).Items.Jbt;
  const bool nuclear_magnetic =
      ks::Model_Of(k) == ks::Phase_Kind::Crystal_Magnetic || k == ks::Phase_Kind::Magnetic_Symmetry_Modes;
  return nuclear_magnetic && ks::Is_Model_Label(orvl::Trim_Text(a.Typ)) &&
         (std::abs(a.Items.N_t) == 4 || std::abs(a.Items.N_t) == 5);
}

/// Calls f(phase, atom) for every atom of the list in its order.
template <class F>
void For_Each_Atom(const ks::Model_Type& model, F&& f) {
  // Atoms are numbered from 1 straight through the phases. With 3 atoms in phase 1 and 2 in phase
  // 2, the first atom of phase 2 arrives as f(2, 4). The counts are those the model holds at the
  // time of the call.
  std::int32_t atom = 0;
  for (std::int32_t q = 1; q <= model.NPHASE; ++q)
    for (std::int32_t i = 1; i <= model.NATM(q); ++i) f(q, ++atom);
}

/// The records of one kind for the whole list once phase p holds `atoms`: the atoms of the
/// other phases keep the record they take now (by order), those of p bring their own.
template <class Record, class Holds, class Own>
std::vector<Record> Records_With(const ks::Model_Type& model, std::int32_t p, const std::vector<Atom_Record_Type>& atoms,
                                 const Record* table, std::int32_t count, Holds holds, Own own) {
  // A record belongs to an atom by rank alone: the k-th holder in the list owns table[k]. This
  // must therefore run while the model still has its old atoms. With one holder in phase 1, two in
  // phase 2 and one in phase 3, storing p = 2 keeps table[0] in `before` and table[3] in `after`.
  std::vector<Record> before, after;
  std::int32_t k = 0;
  For_Each_Atom(model, [&](std::int32_t q, std::int32_t atom) {
    if (!holds(q, model.Atom_Data_Set(atom))) return;
    // The test on k keeps the walk inside the filled part of the table when there are more holders
    // than records.
    if (k < count && q != p) (q < p ? before : after).push_back(table[k]);
    // Holders of phase p are counted too, though their records are not kept, because they still
    // occupy places in the old table.
    ++k;
  });
  std::vector<Record> records = before;
  // The new atoms are filtered by the same test as the old ones, so an atom whose type was changed
  // in a dialog gains or loses its record here.
  for (const Atom_Record_Type& a : atoms)
    if (holds(p, a.Data)) records.push_back(own(a));
  records.insert(records.end(), after.begin(), after.end());
  return records;
}

/// The record (from 0) that the atom takes of the records of one kind; -1 when none.
template <class Holds>
std::int32_t Record_Of(const ks::Model_Type& model, std::int32_t atom, std::int32_t count, Holds holds) {
  // Uses the same ranking as Records_With, but counted only up to the atom asked for. The result
  // stays -1 when that atom holds no record of this kind or its rank lies past `count`.
  std::int32_t k = 0, found = -1;
  For_Each_Atom(model, [&](std::int32_t q, std::int32_t a) {
    if (a > atom || !holds(q, model.Atom_Data_Set(a))) return;
    if (a == atom && k < count) found = k;
    ++k;
  });
  return found;
}

}  // namespace

std::vector<Atom_Record_Type> Phase_Atom_Records(const ks::Model_Type& model, std::int32_t p) {
  // A negative atom count gives an empty list.
  std::vector<Atom_Record_Type> atoms(static_cast<std::size_t>(std::max(0, model.NATM(p))));
  const std::int32_t first = First_Atom(model, p);
  const auto frames = [&](std::int32_t q, const ks::Atom_Data_Type& a) { return Holds_Frame(model, q, a); };
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const std::int32_t atom = first + static_cast<std::int32_t>(i);
    Atom_Record_Type& a = atoms[i];
    a.Data = model.Atom_Data_Set(atom);
    for (std::int32_t k = 1; k <= ks::NAT_P; ++k) a.Slot(k) = model.ATOM_PARAMS(atom, k);
    for (std::int32_t n = 1; n <= ks::NPATT; ++n)
      for (std::int32_t j = 1; j <= 2; ++j)
        a.Pattern_Items[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(j - 1)] = model.Atom_Pattern_Items(atom, j, n);
    const std::int32_t shape = Shape_Record_Of(model, atom);
    if (shape >= 0) a.Shape = model.RUN_ITEMS.Shapes[static_cast<std::size_t>(shape)];
    const std::int32_t frame = Record_Of(model, atom, model.RUN_ITEMS.N_Frames, frames);
    // Framed tells a frame read from the model from a default one, which Store_Phase_Atom_Records
    // replaces with a plain frame along z.
    a.Framed = frame >= 0;
    if (a.Framed) a.Frame = model.RUN_ITEMS.Frames[static_cast<std::size_t>(frame)];
  }
  return atoms;
}

// The work runs in a fixed order: build both record tables from the old atoms, check their sizes,
// resize the phase, and only then write. Every refusal comes before the first write made here.
bool Store_Phase_Atom_Records(ks::Model_Type& model, std::int32_t p, const std::vector<Atom_Record_Type>& atoms) {
  ks::Run_Items_Type& r = model.RUN_ITEMS;
  const std::int32_t n = static_cast<std::int32_t>(atoms.size());
  const std::int32_t first = First_Atom(model, p);
  const auto shapes = [](std::int32_t, const ks::Atom_Data_Type& a) { return Holds_Shape(a); };
  const auto frames = [&](std::int32_t q, const ks::Atom_Data_Type& a) { return Holds_Frame(model, q, a); };
  // Built before Resize_Phase_Atoms, since the ranks that link atoms to records are read from the
  // present list. An atom that has just become a SASH atom has an empty Kind and gets the plain
  // shape.
  const std::vector<ks::Shape_Record_Type> shape_records = Records_With(
      model, p, atoms, r.Shapes.data(), r.N_Shapes, shapes,
      [](const Atom_Record_Type& a) { return a.Shape.Kind.empty() ? Plain_Shape() : a.Shape; });
  const std::vector<ks::Multipole_Frame_Type> frame_records =
      Records_With(model, p, atoms, r.Frames.data(), r.N_Frames, frames, [](const Atom_Record_Type& a) {
        ks::Multipole_Frame_Type plain;
        plain.Axis = {0.0f, 0.0f, 1.0f};
        return a.Framed ? a.Frame : plain;
      });
  if (shape_records.size() > r.Shapes.size()) {
    kit::Error_Message("Too many SASH atoms: the maximum number of shape records is " + std::to_string(r.Shapes.size()));
    return false;
  }
  if (frame_records.size() > r.Frames.size()) {
    kit::Error_Message("Too many multipolar atoms: the maximum number of frame records is " +
                      std::to_string(r.Frames.size()));
    return false;
  }
  // The last step that can refuse. It also makes room for n atoms, so the loop below may write to
  // first .. first + n - 1.
  if (!Resize_Phase_Atoms(model, p, n)) {
    kit::Error_Message("The atoms of all phases together cannot exceed " + std::to_string(ks::NATS));
    return false;
  }
  // Every slot and pattern item is overwritten, so nothing of the atom that stood in a row before
  // remains.
  for (std::int32_t i = 0; i < n; ++i) {
    const Atom_Record_Type& a = atoms[static_cast<std::size_t>(i)];
    model.Atom_Data_Set(first + i) = a.Data;
    for (std::int32_t q = 1; q <= ks::NAT_P; ++q) model.ATOM_PARAMS(first + i, q) = a.Slot(q);
    for (std::int32_t m = 1; m <= ks::NPATT; ++m)
      for (std::int32_t j = 1; j <= 2; ++j)
        model.Atom_Pattern_Items(first + i, j, m) = a.Pattern_Items[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(j - 1)];
  }
  // Only the leading entries are replaced. The counts set with them mark where the valid records
  // end, so table and count must change together.
  std::copy(shape_records.begin(), shape_records.end(), r.Shapes.begin());
  r.N_Shapes = static_cast<std::int32_t>(shape_records.size());
  std::copy(frame_records.begin(), frame_records.end(), r.Frames.begin());
  r.N_Frames = static_cast<std::int32_t>(frame_records.size());
  // The reader numbers the records of the atoms that hold them in their order.
  std::int32_t shape = 0, frame = 0;
  // Renumbers the whole list, not just phase p, because adding or removing a holder shifts the
  // rank of those in later phases. Spc counts from 1, while the tables are indexed from 0: the
  // atom with the third shape gets Spc 3 and its record is Shapes[2].
  For_Each_Atom(model, [&](std::int32_t q, std::int32_t atom) {
    ks::Atom_Data_Type& a = model.Atom_Data_Set(atom);
    if (Holds_Shape(a)) a.Items.Spc = ++shape;
    if (Holds_Frame(model, q, a)) a.Items.Spc = ++frame;
  });
  return true;
}

void Set_Atom_Count_Field(std::int32_t field, const ks::Model_Type& model, std::int32_t p) {
  kit::Set_Field_Colour(field, -1, 0xFFFF00);
  // The upper end is the smaller of the limit for this phase and the size of the model's list.
  kit::Set_Range(field, 0, std::min(Atom_Limit(model, p), ks::NATS));
}

std::int32_t Held_Count(std::int32_t field, std::int32_t limit, std::int32_t current) {
  // The text as typed: a count beyond the field's range is held to it, not dropped.
  const std::string text = orvl::Trim_Text(orvl::Adjust_Left(kit::Get_Text(field)));
  // Read as 64 bits so that a count too large for 32 bits is still held to the limit. With a limit
  // of 50, "120" gives 50 and "-3" gives 0.
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be a number: "12a", "1.5" and an empty field leave `current` in force, as
  // does a number too large for 64 bits.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return current;
  // A negative limit is taken as 0, since clamp needs its lower bound not to exceed the upper one.
  const std::int32_t held = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, std::max(0, limit)));
  if (held != n) kit::Put_Integer(field, held);
  return held;
}

void Mark_Cells(std::int32_t grid, const std::vector<std::int32_t>& columns, std::int32_t rows,
                const std::string& status, const std::string& format) {
  if (kit::Get_Field_State(grid) != kit::Field_State::Enabled) return;
  rows = std::min(rows, kit::Grid_Rows(grid));
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c : columns) {
      // Columns past the edge of the grid and cells that are not enabled are skipped, so a caller
      // may pass one column list for grids of different widths.
      if (c > kit::Grid_Columns(grid) || kit::Get_Cell_State(grid, c, r) != kit::Field_State::Enabled) continue;
      float v = 0.0f;
      // The value is read and put back unchanged in substance; only its refine status is new. A
      // cell that cannot be read keeps its text.
      if (Read_Cell(grid, c, r, v)) Grid_Put_Refinable(grid, c, r, v, status, format);
    }
  // Failed reads are expected here, so their error must not reach the next caller that tests
  // Kit_Error.
  kit::Clear_Kit_Error();
}

void Mark_Free_Positions(const Pelquin_Type& e, std::int32_t p, std::int32_t grid, std::int32_t x_column,
                         std::int32_t rows, const std::string& format) {
  if (kit::Get_Field_State(grid) != kit::Field_State::Enabled) return;
  orvl::Space_Group_Type group;
  // The group is built once and serves all rows.
  const bool sites = Site_Group(e.Run->Model, p, group);
  rows = std::min(rows, kit::Grid_Rows(grid));
  for (std::int32_t r = 1; r <= rows; ++r) {
    orvl::Real_Vector_3 x{};
    bool read = true;
    // The read stands before `&& read` so that all three coordinates are tried even after one
    // fails.
    for (std::int32_t i = 0; i < 3; ++i) read = Read_Cell(grid, x_column + 2 * i, r, x[static_cast<std::size_t>(i)]) && read;
    kit::Clear_Kit_Error();
    // These codes stand when there is no group, which is how every coordinate comes to be marked
    // refined.
    orvl::Atom_Code_Vector codes{1, 1, 1};
    orvl::Atom_Vector multipliers{};
    // The site can be found only from a complete position. For an atom at 0.2, 0.3, 0 on a mirror
    // plane z = 0, the code of z becomes 0 and its box is cleared, while x and y stay free.
    if (sites && read) Site_Position_Codes(group, x, codes, multipliers);
    for (std::int32_t i = 0; i < 3; ++i) {
      const std::int32_t c = x_column + 2 * i;
      if (c > kit::Grid_Columns(grid) || kit::Get_Cell_State(grid, c, r) != kit::Field_State::Enabled) continue;
      // A row with an unreadable coordinate is left as it is, even in its readable cells.
      if (read)
        Grid_Put_Refinable(grid, c, r, x[static_cast<std::size_t>(i)],
                           codes[static_cast<std::size_t>(i)] != 0 ? Status_Refined : Status_Fixed, format);
    }
  }
  kit::Clear_Kit_Error();
}

void Tie_Site_Positions(ks::Model_Type& model, std::int32_t p) {
  orvl::Space_Group_Type group;
  // Without a group no ties are known, and the codes stay as the dialog stored them.
  if (!Site_Group(model, p, group)) return;
  const std::int32_t first = First_Atom(model, p);
  for (std::int32_t atom = first; atom < first + model.NATM(p); ++atom) {
    orvl::Real_Vector_3 x{};
    // The site is taken from the values in the model, so the dialog's atoms must already be
    // stored.
    for (std::int32_t i = 0; i < 3; ++i)
      x[static_cast<std::size_t>(i)] = model.ATOM_PARAMS(atom, ks::Atom_Slot::X + i).Value;
    orvl::Atom_Code_Vector codes{};
    orvl::Atom_Vector multipliers{};
    Site_Position_Codes(group, x, codes, multipliers);
    // Each coordinate in turn acts as leader and looks for followers only among those after it, so
    // each pair is met once.
    for (std::size_t lead = 0; lead < 3; ++lead) {
      ks::Param_Slot_Type& leader = model.ATOM_PARAMS(atom, ks::Atom_Slot::X + static_cast<std::int32_t>(lead));
      // Only boxes just ticked: a code that numbers its parameter is the user's own.
      const auto fresh = [](const ks::Param_Slot_Type& s) {
        // Fresh means refined, with a code clearly different from zero, but with no parameter
        // number yet. Once a follower has been numbered it is no longer fresh: for x,x,x the
        // leader x ties y and z together, and y is then passed over as a leader.
        return std::fabs(s.Code) > 0.001f && ks::Split_Code(s.Code).Number == 0;
      };
      if (codes[lead] == 0 || !fresh(leader)) continue;
      // Zero means no parameter has been given out yet. A leader that finds no follower keeps its
      // unnumbered code.
      std::int32_t number = 0;
      for (std::size_t follow = lead + 1; follow < 3; ++follow) {
        ks::Param_Slot_Type& follower = model.ATOM_PARAMS(atom, ks::Atom_Slot::X + static_cast<std::int32_t>(follow));
        if (codes[follow] != codes[lead] || !fresh(follower)) continue;
        if (number == 0) {
          // The highest number is asked for again at each new tie, so that codes composed for
          // earlier atoms are counted. If it is 7 and the site gives multipliers 1 and 2, leader
          // and follower both take number 8, with 1 and 2 as their factors.
          number = ks::GET_CODE_MAX(model) + 1;
          leader.Code = ks::Compose_Code(number, multipliers[lead]);
        }
        follower.Code = ks::Compose_Code(number, multipliers[follow]);
      }
    }
  }
}

void Label_Atom_Rows(std::int32_t grid, std::int32_t n) {
  for (std::int32_t i = 1; i <= n; ++i) kit::Set_Row_Label(grid, i, Atom_Row_Label(i));
}

void Grow_Atom_Rows(std::int32_t grid, std::int32_t old, std::int32_t n, std::int32_t blank, std::int32_t kind_column) {
  Set_Enabled(grid, true);
  kit::Set_Grid_Rows(grid, n);
  // Rows up to `old` keep their contents. Going from 2 to 5 blanks rows 3 to 5; when n is not
  // above `old` the loop does nothing and only the row count and labels change.
  for (std::int32_t i = old + 1; i <= n; ++i) {
    for (std::int32_t c = 1; c <= blank; ++c) kit::Put_Cell_Text(grid, c, i, "");
    // Set after the blanking, because `kind_column` may lie within 1..`blank` and would otherwise
    // be emptied again.
    kit::Put_Cell_Option(grid, kind_column, i, 1);
  }
  Label_Atom_Rows(grid, n);
}

bool Read_Text_Cell(std::int32_t grid, std::int32_t column, std::int32_t row, std::size_t width, std::string& text) {
  // A row past the end of the grid leaves `text` untouched, whereas a blank cell empties it.
  if (row > kit::Grid_Rows(grid)) return false;
  text = orvl::Strip_Text(kit::Get_Cell_Text(grid, column, row)).substr(0, width);
  return !text.empty();
}

bool Read_Integer_Cell(std::int32_t grid, std::int32_t column, std::int32_t row, std::int32_t& value) {
  std::int64_t v = 0;
  // An error left by an earlier call would otherwise make a good cell look unreadable in the test
  // below.
  kit::Clear_Kit_Error();
  if (row > kit::Grid_Rows(grid) || !kit::Get_Cell_Integer(grid, column, row, v) || kit::Kit_Error()) return false;
  // The grid delivers 64 bits; a number that does not fit in 32 counts as unreadable instead of
  // being cut. `value` changes only on success.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool Read_Slots(std::int32_t grid, const std::vector<std::int32_t>& columns, std::int32_t row,
                const std::vector<std::int32_t>& slots, Atom_Record_Type& a) {
  bool ok = row <= kit::Grid_Rows(grid);
  // columns[k] belongs to slots[k], and the shorter list ends the loop. The read stands before `&&
  // ok`, so one bad cell does not keep later ones from being read.
  for (std::size_t k = 0; k < columns.size() && k < slots.size(); ++k)
    ok = Read_Refinable(grid, columns[k], row, a.Slot(slots[k])) && ok;
  return ok;
}

void Put_Slots(const Pelquin_Type& e, std::int32_t grid, const std::vector<std::int32_t>& columns, std::int32_t row,
               const std::vector<std::int32_t>& slots, const Atom_Record_Type& a) {
  // The same pairing as in Read_Slots, so a dialog that passes both the same lists gets each slot
  // back from the cell it was shown in.
  for (std::size_t k = 0; k < columns.size() && k < slots.size(); ++k)
    Put_Slot(e, grid, columns[k], row, a.Slot(slots[k]), "(f10.5)");
}

// The step of 2 passes over the refine box beside each value: 3 and 9 give 3, 5, 7, 9. The parity
// is that of `first`, and a `last` below `first` gives an empty list.
std::vector<std::int32_t> Odd_Columns(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> c;
  for (std::int32_t k = first; k <= last; k += 2) c.push_back(k);
  return c;
}

// For example, 5 and 3 give 5, 6, 7; n of zero or less gives an empty list.
std::vector<std::int32_t> Slot_Range(std::int32_t first, std::int32_t n) {
  std::vector<std::int32_t> s;
  for (std::int32_t k = 0; k < n; ++k) s.push_back(first + k);
  return s;
}

}  // namespace pelquin
