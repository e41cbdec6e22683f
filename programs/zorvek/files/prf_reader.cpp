// prf_reader.cpp
// Profile files of the refinement program: first lines, kind of file, current layouts.
#include "programs/zorvek/files/prf_reader.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "programs/zorvek/files/text_lines.hpp"

namespace zv {

namespace {

/// A failure of the reader: the message returned to the caller.
struct Prf_Failure {
  std::string message;
};

/// The most reflections a profile file may announce, all phases together: far beyond any
/// pattern's, and a table that still fits in memory. (Its seven columns hold no more points.)
constexpr int64_t Max_Prf_Reflections = 10000000;

/// Lines of the open file, counted, without their line ends.
class Line_Reader {
 public:
  explicit Line_Reader(std::istream& in) : in_(in) {}
  bool Next(std::string& line) {
    if (!Read_Text_Line(in_, line)) return false;
    ++number_;
    return true;
  }
  int32_t Number() const { return number_; }

 private:
  std::istream& in_;
  int32_t number_ = 0;
};

/// Which columns the reflection lines of a phase use.
enum class Refl_Columns { Layout_A, Super_1, Super_2, Super_3 };

/// One reflection line as read, kept for the duration of the call.
struct Refl_Read {
  float position = 0.0f;
  int32_t offset = 0;
  std::array<int32_t, 6> hkl{};  // 3 + the largest number of modulation vectors
  int32_t kindex = 0;
  int32_t wave = 0;
  int32_t line = 0;
};

/// Everything the layout reader keeps while it reads one file.
struct Prf_Context {
  std::string name;
  Line_Reader* lines = nullptr;
  int32_t n_phases = 0;
  bool tof = false;
  float glb1 = 0.0f, glb8 = 0.0f, glb9 = 0.0f;
  std::array<int32_t, Max_Phases> refl_count{};
  std::array<int32_t, Max_Phases> kvec_count{};
  std::array<Refl_Columns, Max_Phases> refl_format{};
  std::array<bool, Max_Phases> superspace{};
  std::array<int64_t, Max_Phases> mark_offset{};
};

std::string At_Line(const Prf_Context& c, int32_t line) {
  return "ERROR: " + c.name + ", line " + std::to_string(line) + ": ";
}

float Corrected(const Prf_Context& c, float v) {
  return c.tof ? v - c.glb1 : v - Prf_Position_Shift(v, c.glb1, c.glb8, c.glb9);
}

/// True when every value is a finite number: a field read as NaN or infinity counts as unreadable.
bool Finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

/// Number of places in the left-adjusted line where a non-blank follows a blank.
int32_t Words_After_First(const std::string& line) {
  const std::string s = orvl::Strip_Text(line);
  int32_t n = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] != ' ' && s[i - 1] == ' ') ++n;
  return n;
}

/// A list-directed read of `targets` that may go on over further lines of the file.
bool List_Read_Lines(Prf_Context& c, std::vector<orvl::Fortran_Target>& targets) {
  std::string first;
  if (!c.lines->Next(first)) return false;
  const orvl::Record_Source more = [&c](std::string& next) { return c.lines->Next(next); };
  return orvl::List_Read_Targets(first, targets, more) == orvl::Iostat_OK;
}

void Read_Counts(Prf_Context& c, Profile_Info_Type& info) {
  const int32_t n = c.n_phases;
  auto read_part = [&](int32_t from, int32_t to, bool with_excluded) {
    std::vector<orvl::Fortran_Target> t;
    for (int32_t p = from; p <= to; ++p)
      t.push_back({orvl::Fortran_Target::Kind::Int32, &c.refl_count[static_cast<std::size_t>(p - 1)]});
    for (int32_t p = from; p <= to; ++p)
      t.push_back({orvl::Fortran_Target::Kind::Int32, &c.kvec_count[static_cast<std::size_t>(p - 1)]});
    if (with_excluded) t.push_back({orvl::Fortran_Target::Kind::Int32, &info.n_excluded});
    if (!List_Read_Lines(c, t)) throw Prf_Failure{"Error reading: ic, nvk"};
  };
  if (n <= 8) {
    read_part(1, n, true);
  } else {
    read_part(1, 8, false);
    read_part(9, n, true);
  }
  int64_t total = 0;
  for (int32_t p = 1; p <= n; ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    if (c.refl_count[i] < 0 || c.kvec_count[i] < 0)
      throw Prf_Failure{At_Line(c, c.lines->Number()) + "negative count of reflections or vectors of phase " +
                        std::to_string(p)};
    total += c.refl_count[i];
  }
  if (total > Max_Prf_Reflections)
    throw Prf_Failure{At_Line(c, c.lines->Number()) + std::to_string(total) + " reflections, at most " +
                      std::to_string(Max_Prf_Reflections) + " are read"};
  if (info.n_excluded < 0 || info.n_excluded > Max_Excluded)
    throw Prf_Failure{At_Line(c, c.lines->Number()) + std::to_string(info.n_excluded) +
                      " excluded regions, at most " + std::to_string(Max_Excluded) + " are allowed"};
}

void Read_Vectors(Prf_Context& c, Profile_Info_Type& info) {
  const int32_t n = c.n_phases;
  int32_t most = 0;
  int64_t total = 0;
  for (int32_t p = 0; p < n; ++p) {
    most = std::max(most, c.kvec_count[static_cast<std::size_t>(p)]);
    total += c.kvec_count[static_cast<std::size_t>(p)];
  }
  info.n_kvectors.assign(c.kvec_count.begin(), c.kvec_count.begin() + n);
  if (total <= 0) {
    info.kvectors_max = 0;
    return;
  }
  // The vectors are read first and stored after, so that the table is as large as the
  // lines the file really holds.
  std::vector<std::array<float, 3>> read;
  for (int32_t p = 1; p <= n; ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    for (int32_t j = 1; j <= c.kvec_count[i]; ++j) {
      std::string line;
      std::array<float, 3> v{};
      if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(3f10.5)", v[0], v[1], v[2]) != orvl::Iostat_OK)
        throw Prf_Failure{"Error reading propagation vectors"};
      read.push_back(v);
      if (orvl::Strip_Text(line.size() > 30 ? line.substr(30) : std::string()) == "superspace") c.superspace[i] = true;
    }
    if (c.superspace[i]) {
      const int32_t d = c.kvec_count[i];
      if (d == 1) c.refl_format[i] = Refl_Columns::Super_1;
      if (d == 2) c.refl_format[i] = Refl_Columns::Super_2;
      if (d == 3) c.refl_format[i] = Refl_Columns::Super_3;
    }
  }
  info.kvectors_max = most;
  info.kvectors.assign(std::size_t{3} * static_cast<std::size_t>(most) * static_cast<std::size_t>(n), 0.0f);
  std::size_t r = 0;
  for (int32_t p = 1; p <= n; ++p)
    for (int32_t j = 1; j <= c.kvec_count[static_cast<std::size_t>(p - 1)]; ++j, ++r)
      for (int32_t k = 1; k <= 3; ++k) Kvector(info, k, j, p) = read[r][static_cast<std::size_t>(k - 1)];
}

void Read_Excluded(Prf_Context& c, Profile_Info_Type& info) {
  for (int32_t j = 0; j < info.n_excluded; ++j) {
    std::string line;
    float lo = 0.0f, hi = 0.0f;
    if (!c.lines->Next(line) || orvl::Fortran_Read(line, "(2f14.5)", lo, hi) != orvl::Iostat_OK || !Finite({lo, hi}))
      throw Prf_Failure{"Error reading excluded regions"};
    info.excl_min[static_cast<std::size_t>(j)] = Corrected(c, lo);
    info.excl_max[static_cast<std::size_t>(j)] = Corrected(c, hi);
  }
}

bool Read_Point(const std::string& line, float& x, float& y, float& yc, float& b) {
  float diff = 0.0f;
  return orvl::Fortran_Read(line, "(f12.4,1x,f8.0,1x,f8.0,1x,f8.0,1x,f8.0)", x, y, yc, diff, b) == orvl::Iostat_OK &&
         Finite({x, y, yc, b});
}

bool Read_Refl_A(const std::string& line, Refl_Read& r) {
  return orvl::Fortran_Read(line, "(f12.4,37x,i8,2x,3i3,2x,2i3)", r.position, r.offset, r.hkl[0], r.hkl[1], r.hkl[2],
                            r.kindex, r.wave) == orvl::Iostat_OK &&
         Finite({r.position});
}

/// The reflection half of a layout-C line, behind its point (columns 50 on).
bool Read_Refl_C(const std::string& line, Refl_Read& r) {
  return orvl::Fortran_Read(line, "(49x,f12.4,1x,i8,2x,3i3,2x,2i3)", r.position, r.offset, r.hkl[0], r.hkl[1],
                            r.hkl[2], r.kindex, r.wave) == orvl::Iostat_OK &&
         Finite({r.position});
}

bool Read_Refl_Super(const std::string& line, Refl_Read& r, int32_t d) {
  const std::string f = "(f12.4,i10,1x," + std::to_string(3 + d) + "i4,1x,2i4)";
  std::vector<orvl::Fortran_Target> t{{orvl::Fortran_Target::Kind::Real_Single, &r.position},
                                      {orvl::Fortran_Target::Kind::Int32, &r.offset}};
  for (int32_t i = 0; i < 3 + d; ++i) t.push_back({orvl::Fortran_Target::Kind::Int32, &r.hkl[static_cast<std::size_t>(i)]});
  t.push_back({orvl::Fortran_Target::Kind::Int32, &r.kindex});
  t.push_back({orvl::Fortran_Target::Kind::Int32, &r.wave});
  return orvl::Fortran_Read_Targets(line, f, t) == orvl::Iostat_OK && Finite({r.position});
}

/// The phase behind the last ":" of a layout-B line (1 without one).
int32_t Phase_Behind_Colon(const Prf_Context& c, const std::string& line, int32_t number) {
  const std::size_t colon = line.rfind(':');
  if (colon == std::string::npos) return 1;
  int32_t p = 0;
  if (orvl::List_Read(line.substr(colon + 1), p) != orvl::Iostat_OK || p < 1 || p > c.n_phases)
    throw Prf_Failure{At_Line(c, number) + "the phase behind \":\" is not a number from 1 to " +
                      std::to_string(c.n_phases)};
  return p;
}

std::string Hkl_Text(const Refl_Read& r, int32_t count) {
  std::string s;
  for (int32_t i = 0; i < count; ++i) s += orvl::Fortran_Write("(i3)", r.hkl[static_cast<std::size_t>(i)]);
  return s;
}

std::string Contribution(const Prf_Context& c, const Refl_Read& r) {
  if (r.kindex < 0 || r.kindex > 2)
    throw Prf_Failure{At_Line(c, r.line) + "contribution index " + std::to_string(r.kindex) +
                      " is not 1 or 2"};
  return orvl::Trim_Text(Prf_Contribution_Names[static_cast<std::size_t>(r.kindex)]);
}

/// Phase, label and code of every reflection read, into the record.
void Finish_Reflections(Prf_Context& c, const std::vector<Refl_Read>& refl, orvl::Diffraction_Pattern_Type& pat,
                        Profile_Info_Type& info) {
  float ymax0 = 0.0f;
  bool any = false;
  for (std::size_t i = 0; i < pat.y.size(); ++i) {
    const float m = std::max(pat.y[i], pat.ycalc[i]);
    ymax0 = any ? std::max(ymax0, m) : m;
    any = true;
  }
  // The level of a phase's marks; intensities beyond any offset a file can hold give no level.
  const double level = std::trunc(static_cast<double>(ymax0) * 0.0625);
  const int64_t step = std::isfinite(level) && std::fabs(level) < 1.0e12 ? static_cast<int64_t>(level) : 0;
  for (int32_t p = 1; p <= c.n_phases; ++p) c.mark_offset[static_cast<std::size_t>(p - 1)] = -(p - 1) * step;
  int64_t total_vectors = 0;
  for (int32_t p = 0; p < c.n_phases; ++p) total_vectors += c.kvec_count[static_cast<std::size_t>(p)];
  const std::size_t n = refl.size();
  info.n_reflections = static_cast<int32_t>(n);
  info.refl_code.assign(n, 0);
  info.refl_kindex.assign(n, 0);
  info.refl_phase.assign(n, 0);
  info.refl_position.assign(n, 0.0f);
  info.refl_label.assign(n, std::string());
  for (std::size_t i = 0; i < n; ++i) {
    const Refl_Read& r = refl[i];
    // The phase of a mark is the level of its offset; an offset of no level counts as phase 1.
    int32_t p = 1;
    for (int32_t q = 1; q <= c.n_phases; ++q)
      if (c.mark_offset[static_cast<std::size_t>(q - 1)] == r.offset) {
        p = q;
        break;
      }
    const std::size_t pi = static_cast<std::size_t>(p - 1);
    const int32_t code = p <= 8 ? p : 8 - p;
    std::string label;
    const std::string ph = ") ph:" + orvl::Fortran_Write("(i2)", p);
    const std::string wl = orvl::Fortran_Write("(i2)", r.wave);
    if (r.kindex == 0) {
      label = " (" + Hkl_Text(r, 3) + ph + "  Lambda: " + wl;
    } else if (total_vectors > 0 && c.superspace[pi]) {
      const int32_t d = c.kvec_count[pi];
      if (d >= 1 && d <= 3) label = " (" + Hkl_Text(r, 3 + d) + ph + ",  Lambda: " + wl + " -> " + Contribution(c, r);
    } else if (total_vectors > 0) {
      if (r.kindex > c.kvec_count[pi] || r.kindex < 0)
        throw Prf_Failure{At_Line(c, r.line) + "vector index " + std::to_string(r.kindex) + " of phase " +
                          std::to_string(p) + " is outside 1.." + std::to_string(c.kvec_count[pi])};
      std::string k;
      for (int32_t j = 1; j <= 3; ++j) k += orvl::Fortran_Write("(f7.4)", Kvector(info, j, r.kindex, p));
      label = " (" + Hkl_Text(r, 3) + ph + ", nvk[" + k + "]  Lambda: " + wl;
    } else {
      label = " (" + Hkl_Text(r, 3) + ph + " -> " + Contribution(c, r);
    }
    info.refl_position[i] = r.position;
    info.refl_phase[i] = p;
    info.refl_kindex[i] = r.kindex;
    info.refl_label[i] = label.substr(0, Refl_Label_Length);
    info.refl_code[i] = Prf_Reflection_Code(r.hkl[0], r.hkl[1], r.hkl[2], 1, code);
  }
}

void Push_Point(orvl::Diffraction_Pattern_Type& pat, const Prf_Context& c, float x, float y, float yc, float b) {
  pat.x.push_back(Corrected(c, x));
  pat.y.push_back(y);
  pat.ycalc.push_back(yc);
  pat.bgr.push_back(b);
}

void Read_Current_Layout(Prf_Context& c, const std::string& line2, orvl::Diffraction_Pattern_Type& pat,
                         Profile_Info_Type& info) {
  const int32_t words = Words_After_First(line2);
  int32_t npts = 0, job = 0;
  float l1 = 0.0f, l2 = 0.0f;
  if (words == 7) {
    if (orvl::Fortran_Read(line2, "(i3,i7,5f12.5)", c.n_phases, npts, l1, l2, c.glb1, c.glb8, c.glb9) !=
            orvl::Iostat_OK ||
        !Finite({l1, l2, c.glb1, c.glb8, c.glb9}))
      throw Prf_Failure{"Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."};
    c.tof = c.glb8 > 10.0f;
  } else if (words == 8) {
    if (orvl::Fortran_Read(line2, "(i3,i7,5f12.5,i5)", c.n_phases, npts, l1, l2, c.glb1, c.glb8, c.glb9, job) !=
            orvl::Iostat_OK ||
        !Finite({l1, l2, c.glb1, c.glb8, c.glb9}))
      throw Prf_Failure{"Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ..."};
    c.tof = job == 1;
  } else {
    throw Prf_Failure{"Error in number of columns"};
  }
  if (c.n_phases < 0 || c.n_phases > Max_Phases)
    throw Prf_Failure{At_Line(c, 2) + std::to_string(c.n_phases) + " phases, at most " + std::to_string(Max_Phases) +
                      " are allowed"};
  info.n_phases = c.n_phases;
  if (c.tof) {
    pat.scat_var = "TOF";
    pat.conv_const[0] = c.glb8;
    pat.conv_const[1] = c.glb9;
  } else {
    // The X space and its menus name this variable "2theta".
    pat.scat_var = "2theta";
    pat.conv_const[0] = l1;
    pat.conv_const[1] = l2;
  }
  if (npts < 1) throw Prf_Failure{At_Line(c, 2) + "Format Special: npts <= 0"};
  Read_Counts(c, info);
  Read_Vectors(c, info);
  Read_Excluded(c, info);

  std::string heading;
  if (!c.lines->Next(heading)) throw Prf_Failure{"Error reading headings of columns"};
  heading = heading.substr(0, 200);
  std::size_t length = orvl::Len_Trim(heading);
  if (heading.find("r.l.u.") != std::string::npos) {
    pat.scat_var = "r.l.u.";
    pat.legend_x = "Reciprocal Lattice Units (r.l.u.)";
    pat.legend_y = heading.find("Log") != std::string::npos ? "Log(Intensity)(arb. units)" : " Intensity (arb. units)";
    length = 46;
  }
  if (length != 46 && length != 52 && length != 53)
    throw Prf_Failure{std::string("Error! Prf is not => Prf=+3 or Prf=-3!") + '\r' + "Line read: " +
                      orvl::Trim_Text(heading)};

  int64_t n_refl = 0;
  for (int32_t p = 0; p < c.n_phases; ++p) n_refl += c.refl_count[static_cast<std::size_t>(p)];
  const std::size_t reserve = static_cast<std::size_t>(std::min(npts, 100000));
  pat.x.reserve(reserve);
  pat.y.reserve(reserve);
  pat.ycalc.reserve(reserve);
  pat.bgr.reserve(reserve);
  std::vector<Refl_Read> refl;
  std::string line;
  if (length == 52) {
    for (int32_t i = 1; i <= npts; ++i) {
      float x = 0, y = 0, yc = 0, b = 0;
      if (!c.lines->Next(line) || !Read_Point(line, x, y, yc, b))
        throw Prf_Failure{"Error reading profile for Prf=-3"};
      Push_Point(pat, c, x, y, yc, b);
      if (i <= n_refl) {
        Refl_Read r;
        r.line = c.lines->Number();
        if (!Read_Refl_C(line, r)) throw Prf_Failure{"Error reading profile for Prf=-3"};
        r.position = Corrected(c, r.position);
        refl.push_back(r);
      }
    }
  } else {
    for (int32_t i = 1; i <= npts; ++i) {
      float x = 0, y = 0, yc = 0, b = 0;
      if (!c.lines->Next(line) || !Read_Point(line, x, y, yc, b))
        throw Prf_Failure{"Error reading profile for Prf=+3"};
      Push_Point(pat, c, x, y, yc, b);
    }
    for (int64_t i = 1; i <= n_refl; ++i) {
      Refl_Read r;
      const bool got = c.lines->Next(line);
      r.line = c.lines->Number();
      bool ok = got;
      if (ok && length == 53) {
        const int32_t p = Phase_Behind_Colon(c, line, r.line);
        const Refl_Columns f = c.refl_format[static_cast<std::size_t>(p - 1)];
        ok = f == Refl_Columns::Layout_A ? Read_Refl_A(line, r)
                                         : Read_Refl_Super(line, r, f == Refl_Columns::Super_1   ? 1
                                                                    : f == Refl_Columns::Super_2 ? 2
                                                                                                 : 3);
      } else if (ok) {
        ok = Read_Refl_A(line, r);
      }
      if (!ok)
        throw Prf_Failure{length == 53 ? "Error reading reflections for Prf=+3 " : "Error reading reflections for Prf=+3"};
      r.position = Corrected(c, r.position);
      refl.push_back(r);
    }
  }
  pat.npts = npts;
  pat.alloc_x = pat.alloc_y = pat.alloc_ycalc = pat.alloc_bgr = true;
  pat.has_y = pat.has_ycalc = pat.has_bgr = true;
  Finish_Reflections(c, refl, pat, info);
  pat.xmin = pat.x.front();
  pat.xmax = pat.x.back();
  float ymax = 0.0f, ymin = 0.0f;
  for (std::size_t i = 0; i < pat.x.size(); ++i) {
    const float m = std::min(pat.y[i], pat.ycalc[i]);
    ymin = i == 0 ? m : std::min(ymin, m);
    bool excluded = false;
    for (int32_t j = 0; j < info.n_excluded; ++j)
      excluded = excluded || (info.excl_min[static_cast<std::size_t>(j)] <= pat.x[i] &&
                              pat.x[i] <= info.excl_max[static_cast<std::size_t>(j)]);
    if (!excluded) ymax = std::max({ymax, pat.y[i], pat.ycalc[i]});
  }
  pat.ymax = ymax;
  pat.ymin = ymin;
}

}  // namespace

float Prf_Position_Shift(float x, float zero, float c1, float c2, bool zero_only) {
  if (zero_only) return zero;
  const float t = x * 0.5f;
  return zero + c1 * orvl::Cos_Deg_sp(t) + c2 * orvl::Sin_Deg_sp(t);
}

int32_t Prf_Reflection_Code(int32_t h, int32_t k, int32_t l, int32_t w, int32_t phase) {
  const int64_t code = static_cast<int64_t>(l + 128) + 256LL * (k + 128) + 65536LL * (h + 128) +
                       (int64_t{1} << 24) * w + (int64_t{1} << 27) * phase;
  return static_cast<int32_t>(code);
}

void Read_PRF_File(const std::string& file_name, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info,
                   bool& err, std::string& errmess) {
  pat = orvl::Diffraction_Pattern_Type{};
  info = Profile_Info_Type{};
  Clear_Profile_Pattern(pat);
  Clear_Profile_Info(info);
  err = true;
  const std::string name = orvl::Trim_Text(file_name);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
    errmess = "ERROR 00: File not found: " + name;
    return;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    errmess = "Error open file: " + name;
    return;
  }
  const orvl::Path_Parts parts = orvl::Split_Path(name);
  if (parts.folder.size() <= 1) {
    info.file_name = name.substr(0, Info_Name_Length);
  } else {
    info.file_path = parts.folder.substr(0, parts.folder.size() - 1).substr(0, Info_Name_Length);
    info.file_name = parts.name.substr(0, Info_Name_Length);
  }
  info.kind = "PRF";
  Line_Reader lines(in);
  Prf_Context c;
  c.name = name;
  c.lines = &lines;
  try {
    std::string line;
    if (!lines.Next(line)) throw Prf_Failure{"ERROR: " + name + ": the file is empty"};
    if (line.compare(0, 4, "IGOR") == 0) throw Prf_Failure{"file type IGOR"};
    line = orvl::Strip_Text(line);
    if (line.compare(0, 6, "Title:") == 0) line = line.substr(6);
    pat.title = line.substr(0, orvl::Pattern_Title_Length);
    if (const std::size_t t = line.find("TEMP:"); t != std::string::npos) {
      float temp = 0.0f;
      pat.tsamp = orvl::List_Read(line.substr(t + 5), temp) == orvl::Iostat_OK ? temp : 0.0f;
    }
    std::string line2;
    if (!lines.Next(line2)) throw Prf_Failure{At_Line(c, 1) + "the file ends after its title"};
    const std::string ext = orvl::Path_Extension(name);
    const std::string head = line2.substr(0, 4);
    if (ext.compare(0, 4, ".qvm") == 0 || head == "qvmk")
      throw Prf_Failure{"Reading of profile-fitting result files (.qvm) is not available in this build"};
    if (head == "3111") throw Prf_Failure{"Reading of profile files of the earlier layout is not available in this build"};
    if (head == " Sin")
      throw Prf_Failure{"Reading of integrated-intensity profile files is not available in this build"};
    if (head == "# R ") throw Prf_Failure{"Reading of G(r) profile files is not available in this build"};
    Read_Current_Layout(c, line2, pat, info);
    err = false;
  } catch (const Prf_Failure& f) {
    // Every refusal names the file and, unless it said where already, the line read last;
    // a layout this build does not read is no fault of the file.
    const bool placed = f.message.compare(0, 7 + name.size(), "ERROR: " + name) == 0 ||
                        f.message.find("not available in this build") != std::string::npos;
    errmess = placed ? f.message : At_Line(c, lines.Number()) + f.message;
  }
}

}  // namespace zv
