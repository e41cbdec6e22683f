// observed_data.cpp
// The observations of the structure optimiser: integrated intensities of single
// reflections, of groups of overlapped powder reflections, and the powder profile written
// by the refinement program with the profile factors of the reflections at every point.
// Every failure names the file and, for bad contents, the line.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "library/text/console_io.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/line_faults.hpp"
#include "programs/tavrin/tavrin.hpp"

namespace tavrin {

using namespace orvl;

namespace {

void Obs_Failure(Tavrin_Run_Type& run, const std::string& message) {
  run.Obs_Error = true;
  run.Obs_Error_Mess = Message_Within(message, Obs_Error_Mess_Length);
}

std::string Line_Message(const std::string& file, std::size_t line, const std::string& what) {
  return " Error in file " + Trim_Text(file) + ", line " + std::to_string(line) + ": " + what;
}

/// The lines of a file; false, with the failure set, when it cannot be opened (saying
/// `cannot_open`), could not be read (naming it and the reason) or a line of it holds what no reader takes (a NUL byte, a decimal comma).
bool Read_Lines(Tavrin_Run_Type& run, const std::string& name, std::vector<std::string>& lines,
                const std::string& cannot_open) {
  lines.clear();
  const int u = Find_Free_Unit_Number();
  if (const int ios = Open_Unit(u, name, Unit_Status::Old, Unit_Action::Read); ios != Iostat_OK) {
    Obs_Failure(run, Open_Failure_Text(ios, cannot_open));
    return false;
  }
  std::string line;
  while (Read_Record(u, line) == Iostat_OK) lines.push_back(line);
  Close_Unit(u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (const std::string problem = Text_Line_Problem(lines[i]); !problem.empty()) {
      Obs_Failure(run, Line_Message(name, i + 1, problem));
      return false;
    }
  return true;
}

/// False, with the failure set, when a record could not be read from line `first` (from 0)
/// on: the end of the lines ends the records, anything else is refused at its line.
bool Records_End(Tavrin_Run_Type& run, const std::string& file, int ios, std::size_t first) {
  if (ios == Iostat_End) return true;
  Obs_Failure(run, Line_Message(file, first + 1, "the reflection cannot be read"));
  return false;
}

/// A free-format record from line `next` (0-based) on: a record with too few values
/// continues on the following lines. On success `next` is the line after the record.
int Read_Free(const std::vector<std::string>& lines, std::size_t& next, std::span<const Fortran_Target> targets) {
  if (next >= lines.size()) return Iostat_End;
  std::string record = lines[next];
  std::size_t last = next;
  for (;;) {
    const int ios = List_Read_Targets(record, targets);
    if (ios != Iostat_End || last + 1 >= lines.size()) {
      if (ios == Iostat_OK) next = last + 1;
      return ios;
    }
    record += ' ' + lines[++last];
  }
}

template <class... A>
int Read_Free_Items(const std::vector<std::string>& lines, std::size_t& next, A&... items) {
  auto t = Fortran_Targets(items...);
  return Read_Free(lines, next, t);
}

/// Indices of the records ordered by increasing s (equal values in any order).
std::vector<std::size_t> Order_By(const std::vector<float>& s) {
  std::vector<std::size_t> idx(s.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return s[a] < s[b]; });
  return idx;
}

/// The three header lines of the .int layout: title, format and the wavelength first on
/// line 3. On success `next` is the first record line.
bool Read_Int_Header(Tavrin_Run_Type& run, const std::string& file_name, const std::vector<std::string>& lines,
                     std::size_t& next) {
  if (lines.size() < 3) {
    Obs_Failure(run, Line_Message(file_name, lines.size() + 1, "missing header line of the .int layout"));
    return false;
  }
  float lambda = 0.0f;
  if (List_Read(lines[2], lambda) != Iostat_OK) {
    Obs_Failure(run, Line_Message(file_name, 3, "the wavelength cannot be read"));
    return false;
  }
  run.Lambda_Obs = lambda;
  next = 3;
  return true;
}

struct Int_Record {
  Hkl_Vector h{};
  float f = 0.0f, sigma = 0.0f, two_theta = 0.0f, s = 0.0f;
  int32_t code = 0;
};

/// False, with the failure set, when the intensity, its sigma or the angle of the record read
/// from line `first` (from 0) is NaN or beyond single precision: the cost would be NaN.
bool Finite_Record(Tavrin_Run_Type& run, const Int_Record& r, const std::string& file, std::size_t first) {
  if (!(std::isfinite(r.f) && std::isfinite(r.sigma) && std::isfinite(r.two_theta))) {
    Obs_Failure(run, Line_Message(file, first + 1, "the intensity, its sigma or its angle is not a finite number"));
    return false;
  }
  // The list of observed and calculated structure factors writes the indices in i4 and the
  // observations in f12.5.
  std::string overflow;
  for (const int32_t index : r.h)
    if (overflow.empty()) overflow = Integer_Field_Overflow_Text("index", index, 4);
  if (overflow.empty()) overflow = Field_Overflow_Text("observation", r.f, {12, 5});
  if (overflow.empty()) overflow = Field_Overflow_Text("sigma", r.sigma, {12, 5});
  if (overflow.empty()) return true;
  Obs_Failure(run, Line_Message(file, first + 1, overflow));
  return false;
}

}  // namespace

void Read_Int_Reflections(Tavrin_Run_Type& run, const std::string& file_name, bool friedel) {
  const int u = Find_Free_Unit_Number();
  Write_Record(6, List_Write("  Logical unit ", u));
  std::vector<std::string> lines;
  if (!Read_Lines(run, Trim_Text(file_name), lines, "  Error opening the file: " + Trim_Text(file_name))) return;
  const bool int_layout = file_name.find(".int") != std::string::npos;
  std::size_t next = 0;
  if (int_layout && !Read_Int_Header(run, file_name, lines, next)) return;
  std::vector<Int_Record> recs;
  for (;;) {
    Int_Record r;
    int ios;
    const std::size_t first = next;
    if (int_layout) {
      float skip1 = 0, skip2 = 0, skip3 = 0;
      ios = Read_Free_Items(lines, next, r.h[0], r.h[1], r.h[2], r.f, r.sigma, skip1, skip2, skip3, r.two_theta);
      if (ios == Iostat_OK && r.f < 0.0f) r.f = 1.0e-5f;
    } else {
      ios = Read_Free_Items(lines, next, r.h[0], r.h[1], r.h[2], r.f, r.sigma);
    }
    if (ios != Iostat_OK) {
      if (!Records_End(run, file_name, ios, first)) return;
      break;
    }
    if (!Finite_Record(run, r, file_name, first)) return;
    recs.push_back(r);
  }
  const std::size_t n = recs.size();
  run.TwoTheta_Obs.assign(n, 0.0f);
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (int_layout) {
      run.TwoTheta_Obs[i] = recs[i].two_theta;
      s[i] = static_cast<float>(std::sin(static_cast<double>(recs[i].two_theta) * 0.5 * M_PI / 180.0)) /
             run.Lambda_Obs;
    } else {
      s[i] = Hkl_Sinth_Lambda(recs[i].h, run.Cell);
    }
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (!int_layout) order = Order_By(s);
  run.Obs_Reflections.NRef = static_cast<int32_t>(n);
  run.Obs_Reflections.Ref.assign(n, Hkl_Refl_Type{});
  run.Sum_Obs = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const Int_Record& r = recs[order[k]];
    Hkl_Refl_Type& ref = run.Obs_Reflections.Ref[k];
    ref.H = r.h;
    ref.Mult = Hkl_Multiplicity(r.h, run.SpG, friedel);
    ref.Fo = r.f;
    ref.SFo = r.sigma;
    ref.S = s[order[k]];
    run.Sum_Obs += std::fabs(r.f);
  }
}

void Read_Int_Groups(Tavrin_Run_Type& run, const std::string& file_name, bool friedel) {
  std::vector<std::string> lines;
  if (!Read_Lines(run, Trim_Text(file_name), lines, "  Error opening the file: " + Trim_Text(file_name))) return;
  const bool int_layout =
      file_name.find(".int") != std::string::npos || file_name.find(".INT") != std::string::npos;
  std::size_t next = 0;
  if (int_layout && !Read_Int_Header(run, file_name, lines, next)) return;
  // Records: members gather until one with F > 0 closes their group.
  std::vector<Int_Record> recs;
  std::vector<int32_t> group_of, member_of;
  Obs_Group_List_Type groups;
  Obs_Group_Type current;
  std::vector<std::size_t> current_records;
  for (;;) {
    Int_Record r;
    const std::size_t first = next;
    if (const int ios = Read_Free_Items(lines, next, r.h[0], r.h[1], r.h[2], r.f, r.sigma, r.code); ios != Iostat_OK) {
      if (!Records_End(run, file_name, ios, first)) return;
      break;
    }
    if (!Finite_Record(run, r, file_name, first)) return;
    recs.push_back(r);
    group_of.push_back(-1);
    member_of.push_back(static_cast<int32_t>(current.Hkl.size()));
    current.Hkl.push_back(r.h);
    current.Member_Code.push_back(r.code);
    current_records.push_back(recs.size() - 1);
    if (r.f > 0.0f) {
      current.Nref = static_cast<int32_t>(current.Hkl.size());
      current.Gobs = r.f;
      current.SGobs = r.sigma;
      current.Refl_Index.assign(current.Hkl.size(), 0);
      for (std::size_t rec : current_records) group_of[rec] = static_cast<int32_t>(groups.Groups.size());
      groups.Groups.push_back(std::move(current));
      current = Obs_Group_Type{};
      current_records.clear();
    }
  }
  groups.N_Groups = static_cast<int32_t>(groups.Groups.size());
  run.Sum_Obs = 0.0f;
  for (const Obs_Group_Type& g : groups.Groups) run.Sum_Obs += g.Gobs;

  const std::size_t m = recs.size();
  std::vector<float> s(m);
  for (std::size_t i = 0; i < m; ++i) s[i] = recs[i].s = Hkl_Sinth_Lambda(recs[i].h, run.Cell);
  const std::vector<std::size_t> order = Order_By(s);

  // Distinct reflections: runs of neighbouring equivalent reflections share one entry.
  std::vector<bool> marked(m, false);
  std::vector<int32_t> entry_of(m, 0);
  std::vector<std::size_t> entries;  // sorted position of the reflection of each entry
  auto refer = [&](std::size_t pos, int32_t entry) {
    entry_of[pos] = entry;
    const std::size_t rec = order[pos];
    if (group_of[rec] >= 0)
      groups.Groups[static_cast<std::size_t>(group_of[rec])].Refl_Index[static_cast<std::size_t>(member_of[rec])] =
          entry;
  };
  auto new_entry = [&](std::size_t pos) {
    entries.push_back(pos);
    marked[pos] = true;
    refer(pos, static_cast<int32_t>(entries.size()));
  };
  std::size_t i = 0;
  while (i < m) {
    if (!marked[i]) new_entry(i);
    std::size_t j = i + 1;
    while (j < m && Hkl_Equiv(recs[order[j]].h, recs[order[i]].h, run.SpG, friedel)) {
      marked[j] = true;
      refer(j, entry_of[i]);
      ++j;
    }
    if (j < m) {
      new_entry(j);
      i = j + 1;
    } else {
      ++i;
    }
  }
  run.Obs_Reflections.NRef = static_cast<int32_t>(entries.size());
  run.Obs_Reflections.Ref.assign(entries.size(), Hkl_Refl_Type{});
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Int_Record& r = recs[order[entries[k]]];
    Hkl_Refl_Type& ref = run.Obs_Reflections.Ref[k];
    ref.H = r.h;
    ref.Mult = Hkl_Multiplicity(r.h, run.SpG, friedel);
    ref.S = r.s;
  }
  run.Obs_Groups = std::move(groups);
}

void Read_Profile_Obs(Tavrin_Run_Type& run, const std::string& file_name) {
  std::string name = Trim_Text(file_name);
  if (name.find('.') == std::string::npos) name += ".spr";
  std::vector<std::string> lines;
  if (!Read_Lines(run, name, lines, " Error reading the profile intensity file: " + name)) return;
  if (lines.size() < 4) {
    Obs_Failure(run, Line_Message(name, lines.size() + 1, "missing header line of the profile file"));
    return;
  }
  int32_t npts = 0, neff = 0;
  if (List_Read(lines[1], npts, neff) != Iostat_OK) {
    Obs_Failure(run, Line_Message(name, 2, "the numbers of points and reflections cannot be read"));
    return;
  }
  // Every point takes a line at least: a count beyond the file is not believed.
  if (npts < 0 || static_cast<std::size_t>(npts) > lines.size() - 4) {
    Obs_Failure(run, Line_Message(name, 2, "the file holds fewer than the " + std::to_string(npts) + " points it announces"));
    return;
  }
  if (run.Max_Refl_Index == 0) run.Max_Refl_Index = neff;
  Profile_List_Type& prof = run.Profile_Points;
  prof.N_Points = npts;
  prof.Points.assign(static_cast<std::size_t>(std::max(npts, 0)), Profile_Point_Type{});
  run.Profile_Yobs_Sum = 0.0f;
  double var_sum = 0.0;
  std::size_t next = 4;
  int32_t nref1 = 0, nref2 = 0;
  for (int32_t i = 1; i <= npts; ++i) {
    Profile_Point_Type& p = prof.Points[static_cast<std::size_t>(i - 1)];
    if (next >= lines.size()) {
      Obs_Failure(run, Line_Message(name, next + 1, "the profile ends before its point " + std::to_string(i)));
      prof.N_Points = i - 1;
      return;
    }
    // A point line that cannot be read keeps what it read; the other fields keep what they held.
    int32_t n_point = 0, i_point = 0;
    std::size_t line_no = next;
    if (Read_Free_Items(lines, next, n_point, i_point, nref1, nref2, p.Yobs, p.Var, p.Ycal, p.Backg, p.X) !=
        Iostat_OK)
      next = line_no + 1;
    var_sum += p.Var;
    // Eight profile factors a line: a range beyond the rest of the file is not believed.
    if (static_cast<int64_t>(nref2) - nref1 + 1 > 8 * static_cast<int64_t>(lines.size() - std::min(next, lines.size()))) {
      Obs_Failure(run, Line_Message(name, line_no + 1, "the reflection range of point " + std::to_string(i) +
                                                           " has more profile factors than the file holds"));
      prof.N_Points = i - 1;
      return;
    }
    p.NContrib = nref2 - nref1 + 1;
    p.Ref1 = nref1;
    p.Ref2 = nref2;
    p.Contrib.assign(static_cast<std::size_t>(std::max(p.NContrib, 0)), 0.0f);
    if (nref2 > run.Max_Refl_Index) {
      prof.N_Points = i - 1;
      break;
    }
    run.Profile_Yobs_Sum += p.Yobs;
    for (std::size_t c = 0; c < p.Contrib.size(); c += 8) {
      if (next >= lines.size()) {
        Obs_Failure(run, Line_Message(name, next + 1, "missing profile-factor line of point " + std::to_string(i)));
        prof.N_Points = i - 1;
        return;
      }
      std::array<float, 8> f{};
      if (Fortran_Read(lines[next], "(24x,8f12.4)", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]) != Iostat_OK) {
        Obs_Failure(run, Line_Message(name, next + 1, "the profile factors cannot be read"));
        prof.N_Points = i - 1;
        return;
      }
      for (std::size_t k = 0; k < 8 && c + k < p.Contrib.size(); ++k) p.Contrib[c + k] = f[k];
      ++next;
    }
  }
  run.Mean_Variance = npts != 0 ? static_cast<float>(var_sum / npts) : 0.0f;
}

}  // namespace tavrin
