// reflection_input.cpp
// The reflection file in its eleven layouts: records read into the store with the index
// rules, the intensity floors and the ordering key, then counted, ordered by the key and
// described in the listing.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/sorvane/sorvane.hpp"

namespace sorvane {

namespace {

/// One record as read, before the index rules.
struct Raw_Record {
  int32_t Numor = 0;
  // Indices of the layouts that read real numbers. The index rules turn them into the hr that goes
  // to the store.
  Vec3 H{};
  // Indices of the layouts that read integers. The layouts with real indices leave them zero, and
  // Store copies them as they stand, so st.Hr is the column to use for those layouts.
  std::array<int32_t, 3> Ih{};
  float Intens = 0.0f;
  float Sigma = 0.0f;
  // Element 0 ends up as the ordering key of the record. The order of the other three differs
  // between layouts, so code that reads them has to know the layout.
  std::array<float, 4> Ang{};
  int32_t Domain_Code = 0;
  // Number of the propagation vector in Kvec_List, counted from 1; read in layout 7 when
  // propagation vectors are given.
  int32_t Ivk = 0;
  int32_t Cod = 0;
  float Lambda = 0.0f, Twotheta = 0.0f, Absorpt = 0.0f, Tbar = 0.0f;
};

// Two sets of lower limits, chosen by each layout's reader: A replaces a missing sigma by one
// derived from the intensity, B by a constant.
enum class Floor { A, B };

// Takes the index into the vector of lines, counted from 0, and names the line as an editor counts
// it, from 1.
std::string Where(const Sorvane_Run_Type& run, std::size_t index) {
  return run.Settings.Reflection_File + ", line " + std::to_string(index + 1);
}

Vec3 Transformed(const Sorvane_Run_Type& run, const Vec3& h) { return orvl::Multiply(run.Settings.Trans, h); }

/// Two-theta of the indices for the run's wavelength and cell (180 beyond the sphere).
float Two_Theta(const Sorvane_Run_Type& run, const Vec3& hr) {
  // Wavelength times sin(theta)/lambda is sin(theta): 0.5 gives theta 30 and a result of 60
  // degrees.
  const float s = run.Settings.Wave * orvl::HklR_Sinth_Lambda(hr, run.Settings.Cell);
  return 2.0f * orvl::Asin_Deg_sp(s);
}

void Apply_Floor(Raw_Record& r, Floor floor) {
  if (floor == Floor::A) {
    // The intensity is raised before sigma is derived from it, so the square root has a positive
    // argument: -5 with sigma 0 becomes 0.0001 with sigma 0.01. NaN fails these comparisons and
    // passes unchanged to Check_Record, which stops the run.
    if (r.Intens < 0.0001f) r.Intens = 0.0001f;
    if (r.Sigma < 0.00001f) r.Sigma = std::sqrt(r.Intens);
  } else {
    if (r.Intens <= 0.0f) r.Intens = 0.001f;
    if (r.Sigma <= 0.0f) r.Sigma = 0.004f;
  }
}

/// The largest index the result files hold: they write indices in four columns.
constexpr int32_t Max_Index = 999;

/// Stops the run on a record whose numbers cannot be merged or written: an intensity or
/// sigma that is no finite number, or an index beyond what the result files hold.
void Check_Record(const Sorvane_Run_Type& run, const Raw_Record& r, const Vec3& hr, std::size_t index) {
  if (!std::isfinite(r.Intens) || !std::isfinite(r.Sigma))
    throw Sorvane_Error(" => Error: the intensity or its sigma is not a finite number, in " + Where(run, index));
  // Both the final indices and the integers as read are tested, since both go to the store. The
  // negated comparison also catches a NaN index, and the widening to 64 bits lets std::abs take
  // the lowest 32-bit value without overflow.
  for (std::size_t k = 0; k < 3; ++k)
    if (!(std::fabs(hr[k]) <= static_cast<float>(Max_Index)) || std::abs(static_cast<int64_t>(r.Ih[k])) > Max_Index)
      throw Sorvane_Error(" => Error: an index beyond +-" + std::to_string(Max_Index) + ", in " + Where(run, index));
}

/// Line `index` could not be read as a record: a blank line ends the records, as the end of
/// the file does; a line that holds anything else stops the run at that line, rather than
/// leave it and the records after it unread.
void End_Of_Records(const Sorvane_Run_Type& run, const std::vector<std::string>& lines, std::size_t index) {
  // Returning tells the caller to stop reading and keep what it has, so each call is followed by a
  // break.
  if (lines[index].find_first_not_of(" \t") == std::string::npos) return;
  throw Sorvane_Error(" => Error: the reflection cannot be read from " + Where(run, index));
}

/// Appends a kept record to the store; a file beyond the capacity stops the run.
void Store(Sorvane_Run_Type& run, const Raw_Record& r, const Vec3& hr, std::size_t index) {
  // The checks come before the first push_back, so a rejected record leaves no column longer than
  // the others. N and the length of each column have to agree, since the rest of the program uses
  // one position for them all.
  Check_Record(run, r, hr, index);
  Reflection_Store_Type& st = run.Reflection_Store;
  if (st.N >= Max_Reflections)
    throw Sorvane_Error(" => Error: more than " + std::to_string(Max_Reflections) + " reflections in " +
                        Where(run, index));
  ++st.N;
  st.Numor.push_back(r.Numor);
  st.Hr.push_back(hr);
  st.Ih.push_back(r.Ih);
  st.Intens.push_back(r.Intens);
  st.Sigma.push_back(r.Sigma);
  st.Ang.push_back(r.Ang);
  st.Domain_Code.push_back(r.Domain_Code);
  st.Ivk.push_back(r.Ivk);
  st.Cod.push_back(r.Cod);
  st.Lambda.push_back(r.Lambda);
  st.Twotheta.push_back(r.Twotheta);
  st.Absorpt.push_back(r.Absorpt);
  st.Tbar.push_back(r.Tbar);
  // Kept from 1, so that a message about this reflection can still name its input line after
  // sorting. For the two-line layout it is the first line of the pair.
  st.Line.push_back(static_cast<int32_t>(index + 1));
}

void Removed_Message(Sorvane_Run_Type& run, const Vec3& h) {
  Screen_Line(run, orvl::Fortran_Write("(a,3f8.3)", " => Removed reflection (non-integer): ", h));
}

/// The index rules of the layouts with real indices; false when the record is removed.
bool Real_Indices(Sorvane_Run_Type& run, int32_t layout, const Vec3& h, Vec3& hr) {
  const Run_Settings_Type& s = run.Settings;
  // Indices within the tolerance of Is_Integral are rounded to whole numbers, unless a matrix is
  // given, in which case its product is taken without rounding.
  if (Is_Integral(h)) {
    hr = s.Trans_Given ? Transformed(run, h) : Rounded(h);
    return true;
  }
  // With propagation vectors a fractional index is a valid satellite and is kept as read, without
  // the matrix; the flag records that such indices occur. Layout 8 is left out and goes on to the
  // rules below.
  if (s.Kvec_Given && layout != 8) {
    hr = h;
    run.Real_Index_Mode = true;
    return true;
  }
  // A matrix may turn fractional indices into whole ones: with a doubled first axis (0.5, 0, 0)
  // becomes (1, 0, 0). Layout 1 removes the record if the result is still fractional, the other
  // layouts keep it.
  if (s.Trans_Given) {
    hr = Transformed(run, h);
    if (layout != 1 || Is_Integral(hr)) return true;
    Removed_Message(run, hr);
    return false;
  }
  Removed_Message(run, h);
  return false;
}

/// The key of layouts 3 to 6 and 9: two-theta with CELL and WAVE, else the file's first angle.
void Key_If_Possible(const Sorvane_Run_Type& run, const Vec3& hr, Raw_Record& r) {
  // The calculated value replaces the file's first angle, so it is also what the .int file later
  // shows in that column.
  if (run.Settings.Cell_Given && run.Settings.Wave_Given) r.Ang[0] = Two_Theta(run, hr);
}

// Called before the first record is read, so that a bad format is reported as such and not as an
// unreadable reflection.
void Check_Format(const Sorvane_Run_Type& run, const std::string& format, std::size_t index) {
  if (!orvl::Fortran_Format_Valid(format))
    throw Sorvane_Error(" => Error: the record format \"" + format + "\" cannot be used, in " + Where(run, index));
}

void Read_Shelx_Like(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Raw_Record r;
    if (orvl::Fortran_Read_Whole(lines[i], "(3i4,2f8.2)", r.Ih, r.Intens, r.Sigma) != orvl::Iostat_OK) {
      End_Of_Records(run, lines, i);
      break;
    }
    // A record 0 0 0 ends the list, and lines after it are not looked at.
    if (r.Ih[0] == 0 && r.Ih[1] == 0 && r.Ih[2] == 0) break;
    Vec3 hr{float(r.Ih[0]), float(r.Ih[1]), float(r.Ih[2])};
    if (run.Settings.Trans_Given) hr = Transformed(run, hr);
    Apply_Floor(r, Floor::A);
    // Needs the cell and the wavelength, which Check_Needs has made sure of before this reader is
    // called.
    r.Ang[0] = Two_Theta(run, hr);
    Store(run, r, hr, i);
  }
}

void Read_Free(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Raw_Record r;
    if (orvl::List_Read(lines[i], r.H, r.Intens, r.Sigma) != orvl::Iostat_OK) {
      End_Of_Records(run, lines, i);
      break;
    }
    Vec3 hr{};
    // A removed record is skipped without ending the list; i still counts its line, so later
    // messages name the right one.
    if (!Real_Indices(run, 1, r.H, hr)) continue;
    Apply_Floor(r, Floor::A);
    r.Ang[0] = Two_Theta(run, hr);
    Store(run, r, hr, i);
  }
}

void Read_Two_Line(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  // Each reflection takes two lines, and the items kept here are in the first; the second is
  // stepped over unread.
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    Raw_Record r;
    float gamma = 0.0f, nu = 0.0f, phi = 0.0f;
    if (orvl::Fortran_Read_Whole(lines[i], "(i6,3f7.3,2f10.2,3f8.2)", r.Numor, r.H, r.Intens, r.Sigma, gamma, nu, phi) !=
        orvl::Iostat_OK) {
      End_Of_Records(run, lines, i);
      break;
    }
    Vec3 hr{};
    if (!Real_Indices(run, 2, r.H, hr)) continue;
    Apply_Floor(r, Floor::B);
    // The calculated two-theta goes in front because Order_By_Key sorts on element 0; the angles
    // from the file follow.
    r.Ang = {Two_Theta(run, hr), gamma, nu, phi};
    Store(run, r, hr, i);
  }
}

void Read_Kestrane(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  if (lines.size() < 3) return;
  run.Record_Format = orvl::Trim_Text(lines[1]);
  Check_Format(run, run.Record_Format, 1);
  float wave = 0.0f;
  if (orvl::List_Read(lines[2], wave) != orvl::Iostat_OK)
    throw Sorvane_Error(" => Error reading the wavelength in " + Where(run, 2));
  // The wavelength of the file replaces the one from the settings and must be set before the
  // records, whose keys may use it. Wave_Given is left alone, so two-theta is calculated just when
  // the settings gave a wavelength too.
  run.Settings.Wave = wave;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    // Remembered for the message of Read_Reflections when too few reflections were read.
    run.Last_Line = lines[i];
    Raw_Record r;
    int32_t code = 0;
    if (orvl::Fortran_Read_Whole(lines[i], run.Record_Format, r.Ih, r.Intens, r.Sigma, code, r.Ang) != orvl::Iostat_OK) {
      End_Of_Records(run, lines, i);
      break;
    }
    Vec3 hr{float(r.Ih[0]), float(r.Ih[1]), float(r.Ih[2])};
    if (run.Settings.Trans_Given) hr = Transformed(run, hr);
    Apply_Floor(r, Floor::B);
    Key_If_Possible(run, hr, r);
    Store(run, r, hr, i);
  }
}

/// Layouts 4, 5, 6 and 9: numor, h, k, l, intensity, sigma and four angles.
void Read_One_Line(Sorvane_Run_Type& run, const std::vector<std::string>& lines, int32_t layout,
                   const std::string& format) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (layout == 5) run.Last_Line = lines[i];
    Raw_Record r;
    Vec3 hr{};
    if (layout == 4) {
      if (orvl::Fortran_Read_Whole(lines[i], format, r.Numor, r.Ih, r.Intens, r.Sigma, r.Ang) != orvl::Iostat_OK) {
        End_Of_Records(run, lines, i);
        break;
      }
      // In layout 4 a numor of 0 ends the list; the layouts with real indices have no such end
      // mark.
      if (r.Numor == 0) break;
      hr = {float(r.Ih[0]), float(r.Ih[1]), float(r.Ih[2])};
      if (run.Settings.Trans_Given) hr = Transformed(run, hr);
    } else {
      if (orvl::Fortran_Read_Whole(lines[i], format, r.Numor, r.H, r.Intens, r.Sigma, r.Ang) != orvl::Iostat_OK) {
        End_Of_Records(run, lines, i);
        break;
      }
      if (!Real_Indices(run, layout, r.H, hr)) continue;
    }
    Apply_Floor(r, Floor::B);
    Key_If_Possible(run, hr, r);
    Store(run, r, hr, i);
  }
}

void Read_Sxd(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  const bool kvec = run.Settings.Kvec_Given;
  // Adding a propagation vector to the indices generally makes them fractional, so the mode is set
  // before any record is seen.
  if (kvec) run.Real_Index_Mode = true;
  std::size_t i = 0;
  // Passes a head or comment line on to the .int file, cut or padded to Title_Length. This is why
  // the writers give layout 7 no title of their own.
  auto copy = [&](std::size_t k) {
    std::string padded = lines[k].substr(0, std::min(lines[k].size(), Title_Length));
    padded.resize(Title_Length, ' ');
    Int_Line(run, padded);
    run.Last_Line = lines[k];
  };
  // Lines are copied until the first one that starts with a parenthesis, which is the record
  // format. On leaving by the break, i stands on that line, and the steps below go on from there.
  for (; i < lines.size(); ++i) {
    copy(i);
    if (!lines[i].empty() && lines[i][0] == '(') {
      run.Record_Format = orvl::Trim_Text(lines[i].substr(0, std::min<std::size_t>(lines[i].size(), 50)));
      Check_Format(run, run.Record_Format, i);
      break;
    }
  }
  if (run.Record_Format.empty()) return;
  // The line after the format is copied without being interpreted. The increment inside each test
  // moves on one line and checks for the end of the file in one step.
  if (++i < lines.size()) copy(i);
  if (kvec && ++i < lines.size()) {
    copy(i);
    int32_t count = 0;
    if (orvl::List_Read(lines[i], count) != orvl::Iostat_OK || count < 0)
      throw Sorvane_Error(" => Error reading the number of propagation vectors in " + Where(run, i));
    // Checked before the list is sized by a number taken from the file.
    if (count > Max_Kvectors)
      throw Sorvane_Error(" => Error: more than " + std::to_string(Max_Kvectors) + " propagation vectors in " +
                          Where(run, i));
    run.Kvec_List.assign(count, Vec3{});
    // The count is tested before i is moved, so after the last vector i still stands on its line
    // and the record loop can start with ++i. With a count of 0 nothing is consumed.
    for (int32_t v = 0; v < count && ++i < lines.size(); ++v) {
      copy(i);
      float number = 0.0f;
      Vec3 k{};
      if (orvl::List_Read(lines[i], number, k) == orvl::Iostat_OK) run.Kvec_List[v] = k;
    }
  }
  for (++i; i < lines.size(); ++i) {
    // Comment lines between records are copied at once, so in the .int file they come before the
    // reflections, which are written after merging.
    if (!lines[i].empty() && (lines[i][0] == '#' || lines[i][0] == '!')) {
      copy(i);
      continue;
    }
    run.Last_Line = lines[i];
    Raw_Record r;
    const int ios = kvec ? orvl::Fortran_Read_Whole(lines[i], run.Record_Format, r.Ih, r.Ivk, r.Intens, r.Sigma, r.Cod,
                                              r.Lambda, r.Twotheta, r.Absorpt, r.Tbar)
                         : orvl::Fortran_Read_Whole(lines[i], run.Record_Format, r.Ih, r.Intens, r.Sigma, r.Cod, r.Lambda,
                                              r.Twotheta, r.Absorpt, r.Tbar);
    if (ios != orvl::Iostat_OK) {
      End_Of_Records(run, lines, i);
      break;
    }
    // With propagation vectors 0 0 0 can be a real satellite of the origin, so it ends the list
    // just when the vector number is 0 as well.
    if (r.Ih[0] == 0 && r.Ih[1] == 0 && r.Ih[2] == 0 && (!kvec || r.Ivk == 0)) break;
    Vec3 hr{float(r.Ih[0]), float(r.Ih[1]), float(r.Ih[2])};
    if (kvec) {
      // The number comes from the file and counts from 1, so it is checked before it is used as a
      // position. Indices (1, 0, 2) with the vector (0.5, 0, 0) then give (1.5, 0, 2).
      if (r.Ivk < 1 || r.Ivk > static_cast<int32_t>(run.Kvec_List.size()))
        throw Sorvane_Error(" => Error: propagation vector number " + std::to_string(r.Ivk) +
                            " is not among the " + std::to_string(run.Kvec_List.size()) + " listed, in " +
                            Where(run, i));
      hr = orvl::Add(hr, run.Kvec_List[r.Ivk - 1]);
    }
    const Vec3 key_h = run.Settings.Trans_Given ? Transformed(run, hr) : hr;
    // The key is sin(theta)/lambda and not two-theta, because each record carries its own
    // wavelength. It needs the cell alone, as Check_Needs reflects.
    r.Ang[0] = orvl::HklR_Sinth_Lambda(key_h, run.Settings.Cell);
    Apply_Floor(r, Floor::A);
    Store(run, r, hr, i);
  }
}

void Read_Flipping_Ratios(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Raw_Record r;
    float omega = 0.0f, gamma = 0.0f, nu = 0.0f;
    if (orvl::Fortran_Read_Whole(lines[i], "(i8,6f8.3,2f10.2)", r.Numor, r.H, omega, gamma, nu, r.Intens, r.Sigma) !=
        orvl::Iostat_OK) {
      End_Of_Records(run, lines, i);
      break;
    }
    Vec3 hr{};
    if (!Real_Indices(run, 8, r.H, hr)) continue;
    Apply_Floor(r, Floor::B);
    // The file gives omega, gamma, nu, but they are stored as omega, nu, gamma. Write_Plain takes
    // its arguments for Normal_Beam_Q by these positions, so the two must change together.
    r.Ang = {Two_Theta(run, hr), omega, nu, gamma};
    Store(run, r, hr, i);
  }
}

void Read_Hklf5(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Raw_Record r;
    if (orvl::Fortran_Read_Whole(lines[i], "(3i4,2f8.2,i4)", r.Ih, r.Intens, r.Sigma, r.Domain_Code) != orvl::Iostat_OK) {
      End_Of_Records(run, lines, i);
      break;
    }
    if (r.Ih[0] == 0 && r.Ih[1] == 0 && r.Ih[2] == 0) break;
    // The transformed indices are put back into Ih, unlike in the other readers, because
    // Write_Unmerged writes Ih and tests it for absences.
    if (run.Settings.Trans_Given) {
      const Vec3 t = Transformed(run, {float(r.Ih[0]), float(r.Ih[1]), float(r.Ih[2])});
      for (int j = 0; j < 3; ++j) r.Ih[j] = static_cast<int32_t>(std::trunc(t[j]));
    }
    const Vec3 hr{float(r.Ih[0]), float(r.Ih[1]), float(r.Ih[2])};
    Apply_Floor(r, Floor::A);
    r.Ang[0] = Two_Theta(run, hr);
    Store(run, r, hr, i);
  }
}

void Check_Needs(const Sorvane_Run_Type& run, int32_t layout) {
  // These layouts calculate their key from the indices. Layouts 3 to 6 and 9 bring an angle in the
  // file and can do without the cell.
  const bool cell = layout == 0 || layout == 1 || layout == 2 || layout == 7 || layout == 8 || layout == 10;
  const bool wave = cell && layout != 7;
  if (cell && !run.Settings.Cell_Given) throw Sorvane_Error(" => UNIT CELL not GIVEN! Modify your input file.");
  if (wave && !run.Settings.Wave_Given) throw Sorvane_Error(" => WAVELENGTH not GIVEN! Modify your input file.");
}

}  // namespace

bool Is_Integral(const Vec3& h) { return orvl::Is_Integral_Vector(std::span<const float>(h)); }

Vec3 Rounded(const Vec3& h) { return {std::round(h[0]), std::round(h[1]), std::round(h[2])}; }

// Halves are rounded away from zero: 0.5 gives 1 and -0.5 gives -1. Stored indices are within
// Max_Index, so the conversion cannot overflow for them.
std::array<int32_t, 3> Nearest_Indices(const Vec3& h) {
  return {static_cast<int32_t>(std::lround(h[0])), static_cast<int32_t>(std::lround(h[1])),
          static_cast<int32_t>(std::lround(h[2]))};
}

std::string Layout5_Format(const std::string& first_line, bool& announce) {
  announce = false;
  // Columns count from 1, and a line too short to have the column gives false.
  auto at = [&](std::size_t column) { return first_line.size() >= column && first_line[column - 1] == '.'; };
  // After the six columns of the numor, both f6.2 and f7.3 put their first point in column 10. The
  // second point tells them apart: column 16 for f6.2, column 17 for f7.3.
  if (at(10)) return at(16) ? "(i6,3f6.2,f8.0,f4.0,4f8.2)" : "(i6,3f7.3,2f10.2,4f8.2)";
  const auto first = first_line.find('.');
  const auto second = first == std::string::npos ? std::string::npos : first_line.find('.', first + 1);
  if (second == std::string::npos) return {};
  // The distance between the points is the field width w, and the first field ends at column 6 +
  // w, so w + 6 - p decimals follow the point. Points in columns 11 and 19 give w = 8 and 3
  // decimals, hence 3f8.3.
  const long p = static_cast<long>(first) + 1;
  const long w = static_cast<long>(second - first);
  const long decimals = w - p + 6;
  // A first point inside the numor columns gives decimals >= w and is refused here. The empty
  // result makes Read_Reflections stop the run.
  if (w > 99 || decimals < 0 || decimals > 9 || decimals >= w) return {};
  announce = true;
  return "(i6,3f" + std::to_string(w) + "." + std::to_string(decimals) + ",2f10.2,4f8.2)";
}

// Sorts positions and then applies them to each column, so the columns stay in step; keys 30, 10,
// 20 give the order 1, 2, 0. The sort is stable, so equal keys keep the order of the file. A
// column added to the store has to be permuted here too.
void Order_By_Key(Reflection_Store_Type& st) {
  std::vector<int32_t> order(st.N);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return st.Ang[a][0] < st.Ang[b][0]; });
  auto permute = [&](auto& column) {
    // The copy is needed because writing in place would overwrite values that later positions
    // still have to fetch.
    auto copy = column;
    for (std::size_t i = 0; i < order.size(); ++i) column[i] = copy[order[i]];
  };
  permute(st.Numor);
  permute(st.Hr);
  permute(st.Ih);
  permute(st.Intens);
  permute(st.Sigma);
  permute(st.Ang);
  permute(st.Domain_Code);
  permute(st.Ivk);
  permute(st.Cod);
  permute(st.Lambda);
  permute(st.Twotheta);
  permute(st.Absorpt);
  permute(st.Tbar);
  // The size is tested because a store without line numbers would otherwise be read beyond the end
  // of this column.
  if (st.Line.size() == order.size()) permute(st.Line);
}

void Check_Output_Field(const Sorvane_Run_Type& run, const char* what, float value, orvl::Field_Type field, int32_t d) {
  const std::string overflow = orvl::Field_Overflow_Text(what, value, field);
  if (overflow.empty()) return;
  const Reflection_Store_Type& st = run.Reflection_Store;
  const auto k = static_cast<std::size_t>(d);
  // A position that is negative or has no line number still gives a message, which then names the
  // file alone.
  const std::string where = d >= 0 && k < st.Line.size() ? Where(run, static_cast<std::size_t>(st.Line[k] - 1))
                                                         : run.Settings.Reflection_File;
  throw Sorvane_Error(" => Error: " + overflow + ", in " + where);
}

void Read_Reflections(Sorvane_Run_Type& run, const std::vector<std::string>& lines) {
  const int32_t layout = run.Settings.Hkl_T;
  Check_Needs(run, layout);
  switch (layout) {
    case 0: Read_Shelx_Like(run, lines); break;
    case 1: Read_Free(run, lines); break;
    case 2:
      // This reader does not record its lines, so the message for too few reflections shows the
      // expected format instead.
      run.Last_Line = "(i6,3f7.3,2f10.2,3f8.2)";
      Read_Two_Line(run, lines);
      break;
    case 3: Read_Kestrane(run, lines); break;
    case 4: Read_One_Line(run, lines, 4, "(i6,3i4,2f10.2,4f8.2)"); break;
    case 5: {
      // An empty file has no first line to deduce a format from; it goes on to the test for too
      // few reflections.
      if (lines.empty()) break;
      bool announce = false;
      run.Layout5_Format = Layout5_Format(lines[0], announce);
      if (run.Layout5_Format.empty())
        throw Sorvane_Error(" => Error: the record format cannot be deduced from the decimal points of " +
                            Where(run, 0));
      if (announce) Screen_Line(run, "=> Will use format " + run.Layout5_Format);
      Read_One_Line(run, lines, 5, run.Layout5_Format);
      break;
    }
    case 6: Read_One_Line(run, lines, 6, "(i4,3f6.2,2f10.2,4f8.2)"); break;
    case 7: Read_Sxd(run, lines); break;
    case 8:
      run.Last_Line = "(i8,6f8.3,2f10.2)";
      Read_Flipping_Ratios(run, lines);
      break;
    case 9: Read_One_Line(run, lines, 9, "(i6,3f10.4,2f10.2,4f8.2)"); break;
    case 10: Read_Hklf5(run, lines); break;
    default: break;
  }
  Reflection_Store_Type& st = run.Reflection_Store;
  Screen_Line(run, orvl::Fortran_Write("(a,i6)", " => Total number of reflections read: ", st.N));
  // Also catches the readers that returned early because the file had no usable head.
  if (st.N < 3) {
    Screen_Line(run, " => The number of reflections is TOO LOW! ... there is a problem!");
    throw Sorvane_Error(" => Last read line: " + run.Last_Line);
  }
  // In HKLF5 the records of one overlapped reflection stand on consecutive lines, so sorting could
  // separate them. The other layouts are sorted because merging follows.
  if (layout != 10) {
    Order_By_Key(st);
    Screen_Line(run, " => Reflections ordered by ascending two-theta O.K.!");
  }
}

// Has to run after Read_Reflections, since the texts of layouts 5 and 7 quote the format found
// while reading.
void Write_Layout_Description(Sorvane_Run_Type& run) {
  std::vector<std::string> text;
  switch (run.Settings.Hkl_T) {
    case 0: text = {" Format of the reflections file =>  ShelX-like format h k l intens sigma (3i4,2f8.2)"}; break;
    case 1: text = {" Format of the reflections file =>  FREE format:  h k l intens sigma "}; break;
    case 2:
      text = {" Data from Tekla5 (two lines per reflection) *.fsq           ",
              " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) ",
              " For reading the items: Numor, h k l Int Sigma gamma nu phi"};
      break;
    case 3:
      text = {" Data in Kestrane *.int format           ", " Format of the reflections read in the file ",
              " For reading the items:  h k l Int Sigma angles(1:4)"};
      break;
    case 4:
      text = {" Data from Tekla5 (1 line per reflection) *.tkl (hkl-integer)      ",
              " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) ",
              " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    case 5:
      text = {" Data from Tekla5 (1 line per reflection) *.tkl (hkl-real)",
              " Format of the reflections file =>  " + run.Layout5_Format,
              " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    case 6:
      text = {" Data from Tekla5 (1 line per reflection) *.tkl (hkl-real) Umbrel-Brasko",
              " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) ",
              " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    case 7:
      text = {" Data from SXD in format adequate for Kestrane",
              " Format of the reflections file => " + run.Record_Format,
              run.Settings.Kvec_Given ? " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "
                                      : " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "};
      break;
    case 8:
      text = {" Data from Jaskor file (1 line per reflection) *.flipfr (hkl-real) Jaskor-Velduin",
              " (Warning: if the orientation of the crytal is not in a  ",
              "  symmetry direction, use 'P 1' as space group)",
              " Format of the Flipping Ratio reflections file =>  (i8,6f8.3,2f10.2) ",
              " For reading the items: Numor, h k l omega gamma nu R Sigma(R) "};
      break;
    case 9:
      text = {" Data from Modified Tekla5 (1 line per reflection) *.tkl (hkl-real)",
              " Format of the reflections file =>  (i6,3f10.4,2f10.2,4f8.2) ",
              " For reading the items: Numor, h k l Int Sigma theta omega chi phi"};
      break;
    case 10:
      text = {" Data from SHELX HKLF5-format (domains have been treated outside Sorvane)",
              " Format of the reflections file =>  (3i4,2f8.0,i4) ",
              " For reading the items: h k l Int Sigma domain_code"};
      break;
    // An unknown layout leaves the listing untouched, without even the closing blank line.
    default: return;
  }
  for (const auto& t : text) Out_Line(run, t);
  Out_Line(run, "");
}

}  // namespace sorvane
