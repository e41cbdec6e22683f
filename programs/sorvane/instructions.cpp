// instructions.cpp
// The .red instruction file: title, reflection-file name, output code, the keyword lines
// and the twin-law block.
#include <string>
#include <vector>

#include "library/metrics/cell_parameters_range.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/sorvane/sorvane.hpp"

namespace sorvane {

namespace {

// A line holding only blanks and tabs comes back empty, which is what the `line.empty()` tests of
// both readers rely on to skip it.
std::string Left_Adjusted(const std::string& s) {
  const auto p = s.find_first_not_of(" \t");
  return p == std::string::npos ? std::string() : s.substr(p);
}

/// Columns `from` (1-based) to `to` of `s`, as far as it reaches.
std::string Columns(const std::string& s, std::size_t from, std::size_t to) {
  // The test comes before `substr`, which throws for a start beyond the end. It also protects
  // callers that pass the line length as `to`: for a 4-character line read from column 7, `to -
  // from + 1` would wrap round as an unsigned number.
  if (s.size() < from) return {};
  return s.substr(from - 1, to - from + 1);
}

std::string Where(const std::string& file, std::size_t index) {
  return file + ", line " + std::to_string(index + 1);
}

/// Reads the values of one keyword in free form; a failure stops the run.
template <class... T>
void Read_Values(const std::string& text, const std::string& key, const std::string& file, std::size_t index,
                 T&... values) {
  if (orvl::List_Read(text, values...) != orvl::Iostat_OK)
    throw Sorvane_Error(" => Error reading the values of keyword " + key + " in " + Where(file, index));
}

/// Stops the run when a value of a keyword cannot be written in its field of the listing.
void Check_Listed(float value, const char* what, orvl::Field_Type field, const std::string& file, std::size_t index) {
  if (const std::string overflow = orvl::Field_Overflow_Text(what, value, field); !overflow.empty())
    throw Sorvane_Error(" => Error: " + overflow + ", in " + Where(file, index));
}

/// A twin item that cannot be read: the message of the block, which then ends.
void Twin_Item_Error(Sorvane_Run_Type& run, const std::string& text, const std::string& file, std::size_t index) {
  // Nothing is thrown here, unlike a bad keyword value. The caller returns the next index, so the
  // run goes on without `Complete` being set by that block.
  Screen_Line(run, " => Message Error: ");
  Screen_Line(run, text + " (" + Where(file, index) + ")");
}

/// The next domain entry (from 0); more than the table holds stops the run.
int32_t Add_Domain(Twin_Block_Type& tb, const std::string& item, const std::string& file, std::size_t index) {
  if (tb.N_Domains >= Max_Domains)
    throw Sorvane_Error(" => Error: more than " + std::to_string(Max_Domains) + " twin domains (" + item + ") in " +
                        Where(file, index));
  // The count before the increment is the slot, so the first entry gets 0 and the check above
  // keeps each slot below `Max_Domains`.
  return tb.N_Domains++;
}

}  // namespace

bool Read_Text_Lines(const std::string& path, std::vector<std::string>& lines) {
  // A FIFO or a device is refused at once, never waited on or read for ever.
  return orvl::Read_Text_File(path, lines);
}

// `first` is the index of the line after the TWIN keyword, and the result is the index of the next
// line still to be read. Items are matched with their case as written, unlike the keywords of the
// main loop. Items left over after an error fall back to that loop, where their first five
// characters, "TWIN_", match no keyword.
std::size_t Read_Twin_Block(Sorvane_Run_Type& run, const std::vector<std::string>& lines, std::size_t first,
                            const std::string& file_name) {
  Twin_Block_Type& tb = run.Twin_Block;
  tb.N_Domains = 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    // The cut to 132 characters comes before the left adjustment, so leading blanks use up part of
    // that length.
    const std::string line = Left_Adjusted(lines[i].substr(0, std::min<std::size_t>(lines[i].size(), 132)));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string item = orvl::Pad_Text(line, 8);
    const std::string value = Columns(line, 9, 132);
    if (item == "TWIN_nam") {
      tb.Name = orvl::Trim_Text(value.substr(0, std::min<std::size_t>(value.size(), 80)));
    } else if (item == "TWIN_typ") {
      int32_t type = 0;
      if (orvl::List_Read(value, type) != orvl::Iostat_OK) {
        Twin_Item_Error(run, " => Error reading the TWIN law file, item: " + item, file_name, i);
        return i + 1;
      }
      if (type < 1 || type > 4) {
        Twin_Item_Error(run, " => Illegal TWIN_typ: It should be 1,2,3 or 4!", file_name, i);
        return i + 1;
      }
      tb.Type = type;
      // Type 4 keeps slot 0 out of the hands of `Add_Domain`: the next entry goes to slot 1. The
      // count is set rather than raised, so the type line belongs before the domain lines.
      if (type == 4) tb.N_Domains = 1;
    } else if (item == "TWIN_trf" || item == "TWIN_ubm") {
      Mat3& m = item == "TWIN_trf" ? tb.Transformation : tb.UB;
      (item == "TWIN_trf" ? tb.Trf_Given : tb.Ub_Given) = true;
      if (orvl::List_Read(value, m) != orvl::Iostat_OK) {
        Twin_Item_Error(run, " => Error reading the TWIN law file, item: " + item, file_name, i);
        return i + 1;
      }
    } else if (item == "TWIN_rot") {
      Vec3 axis{};
      float angle = 0.0f;
      if (orvl::List_Read(value, axis, angle) != orvl::Iostat_OK) {
        Twin_Item_Error(run, " => Error reading the TWIN law file, item: " + item, file_name, i);
        return i + 1;
      }
      // The slot is taken only once the values have been read, so an unreadable item does not
      // raise the count.
      const int32_t n = Add_Domain(tb, item, file_name, i);
      tb.Axis[n] = axis;
      tb.Angle[n] = angle;
      tb.Rotation[n] = orvl::Rotation_Matrix_Axis(axis, angle);
    } else if (item == "TWIN_mat") {
      Mat3 m{};
      if (orvl::List_Read(value, m) != orvl::Iostat_OK) {
        Twin_Item_Error(run, " => Error reading the TWIN law file, item: " + item, file_name, i);
        return i + 1;
      }
      // Matrices and rotations draw on one counter: the items rot, mat, rot fill slots 0, 1 and 2,
      // each in its own table.
      tb.Domain_Matrix[Add_Domain(tb, item, file_name, i)] = m;
    } else if (item == "TWIN_mac") {
      tb.Instrument = value.substr(0, std::min<std::size_t>(value.size(), 6));
    } else if (item == "TWIN_spg") {
      const std::string symbol = Left_Adjusted(value);
      tb.Domain_Group = orvl::Trim_Text(symbol.substr(0, std::min(symbol.size(), Spgr_Length)));
      tb.Spg_Given = true;
    } else if (item == "TWIN_end") {
      tb.Complete = true;
      return i + 1;
    }
  }
  // Reaching the end of the file closes the block just as TWIN_end does, and the returned size
  // ends the caller's loop.
  tb.Complete = true;
  return lines.size();
}

// The first three lines are fixed by position and the rest are keywords in free order, except
// where one uses a value set by another. Unknown keywords are passed over silently, and a repeated
// one overwrites the earlier values.
void Read_Instructions(Sorvane_Run_Type& run, const std::vector<std::string>& lines, const std::string& file_name) {
  Run_Settings_Type& s = run.Settings;
  if (lines.size() < 3)
    throw Sorvane_Error(" => Error: the instruction file " + file_name +
                        " needs a title, the reflection-file name and the output code (" +
                        std::to_string(lines.size()) + " lines found)");
  s.Title = lines[0].substr(0, std::min(lines[0].size(), Title_Length));
  // The names are taken whole: a name cut short would be another file.
  s.Reflection_File = orvl::Trim_Text(Left_Adjusted(Columns(lines[1], 7, lines[1].size())));
  Screen_Line(run, " => Name of the input file: " + s.Reflection_File);
  s.Output_Code = orvl::Trim_Text(Left_Adjusted(Columns(lines[2], 7, lines[2].size())));
  Screen_Line(run, " => Code of the output file: " + s.Output_Code);
  run.Last_Line = lines[2];

  for (std::size_t i = 3; i < lines.size(); ++i) {
    // Recorded uncut and before blank and comment lines are skipped. Lines consumed by the twin
    // block are not recorded here.
    run.Last_Line = lines[i];
    const std::string line = Left_Adjusted(lines[i].substr(0, std::min(lines[i].size(), Title_Length)));
    if (line.empty() || line[0] == '!') continue;
    // Only the first five characters count, in either case: "kvec" becomes "KVEC " and
    // "Statistics" becomes "STATI".
    const std::string key = orvl::Upper_Case(orvl::Pad_Text(line, 5));
    const std::string values = Columns(line, 6, Title_Length);
    if (key == "KVEC ") {
      if (orvl::List_Read(values, s.Kvec) != orvl::Iostat_OK)
        throw Sorvane_Error(" => Error reading the propagation vector in " + Where(file_name, i));
      // The width matches the f8.4 in which `Prepare_Symmetry` lists the vector: 999.9999 still
      // fits, 1000 does not.
      for (float k : s.Kvec) Check_Listed(k, "propagation vector component", {8, 4}, file_name, i);
      s.Kvec_Given = true;
    } else if (key == "TRANS") {
      Read_Values(Columns(line, 7, Title_Length), key, file_name, i, s.Trans);
      for (const auto& row : s.Trans)
        for (float t : row) Check_Listed(t, "transformation matrix element", {7, 2}, file_name, i);
      s.Trans_Given = true;
    } else if (key == "SCALE") {
      // The test below is written as a negation so that a NaN is refused too.
      Read_Values(values, key, file_name, i, s.Scale);
      // A scale of zero or below would leave weights and amplitudes without meaning.
      if (!(s.Scale > 0.0f)) throw Sorvane_Error(" => Error: the scale factor must be positive, in " + Where(file_name, i));
      s.Scale_Given = true;
    } else if (key == "STATI") {
      // Selects the propagated sigma in `Average_Group`. For sigmas 3 and 4 it is sqrt(25)/2 =
      // 2.5; without the keyword the result is at least their mean, 3.5.
      s.Stati = true;
    } else if (key == "SPGR ") {
      const std::string symbol = Left_Adjusted(values);
      s.Spgr = orvl::Trim_Text(symbol.substr(0, std::min(symbol.size(), Spgr_Length)));
      s.Spgr_Given = true;
    } else if (key == "EPSIL") {
      Read_Values(values, key, file_name, i, s.Epsil);
      s.Epsil_Given = true;
    } else if (key == "NFRDL") {
      // `Prepare_Symmetry` does not ask about Friedel's law in file mode, so this keyword decides
      // it there.
      s.Friedel_Law = false;
    } else if (key == "CELL ") {
      Read_Values(values, key, file_name, i, s.Cell_Parameters);
      const auto& p = s.Cell_Parameters;
      if (const std::string fault = orvl::Cell_Parameters_Fault({p[0], p[1], p[2]}, {p[3], p[4], p[5]}); !fault.empty())
        throw Sorvane_Error(" => Error: the " + fault + ", in " + Where(file_name, i));
      // The metrics must be set before `Cell_Error` is asked, since it reports on that call.
      orvl::Set_Cell_Metrics({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, s.Cell);
      if (orvl::Cell_Error())
        throw Sorvane_Error(" => Error: the cell parameters do not describe a cell in " + Where(file_name, i));
      s.Cell_Given = true;
    } else if (key == "WAVE ") {
      Read_Values(values, key, file_name, i, s.Wave);
      // Every d-spacing and angle of the reduction divides by the wavelength.
      if (!(s.Wave > 0.0f && s.Wave <= orvl::Max_Wavelength))
        throw Sorvane_Error(" => Error: the wavelength must be above 0 and at most 100 angstrom, in " +
                            Where(file_name, i));
      s.Wave_Given = true;
    } else if (key == "HKL_T") {
      Read_Values(values, key, file_name, i, s.Hkl_T);
      s.Hkl_T_Given = true;
    } else if (key == "WARN ") {
      // A fraction, not a percentage: with 0.2, an observation of 70 in a group averaging 100
      // deviates by 0.3 and marks the group dubious.
      Read_Values(values, key, file_name, i, s.Warn);
      s.Warn_Given = true;
    } else if (key == "POWDE") {
      s.Powde = true;
    } else if (key == "TWIN ") {
      // The loop's own increment makes up for the 1 taken off: with TWIN_end at index 9 the call
      // returns 10, `i` becomes 9 and the next pass reads index 10.
      i = Read_Twin_Block(run, lines, i + 1, file_name) - 1;
      s.Twin_Given = true;
      // Copies the wavelength as it stands now, so the WAVE line has to come before the twin
      // block.
      if (run.Twin_Block.Ub_Given) run.Twin_Block.Lambda = s.Wave;
    } else if (key == "DOMAI") {
      s.Domai = true;
    }
  }
}

}  // namespace sorvane
