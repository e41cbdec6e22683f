// refined_qkd.cpp
// The refined job file: the job file read at the start written anew, block by block, with
// every refined value (and its standard deviation) taken from the model, the structure of
// each phase written by the library's structure writer, and the lines that no block takes
// gathered in a closing block.
#include <chrono>
#include <ctime>

#include "library/formats/structure_files.hpp"
#include "library/math/error_state.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/sorbanel/sorbanel.hpp"

namespace sorbanel {

using namespace orvl;

namespace {

/// A line of the job file as the writer recognises it.
struct Job_Line {
  std::string w;        // left-adjusted, upper case, first 132 characters
  std::string keyword;  // before the first blank of w
  std::string input;    // the line as read, trailing blanks removed
};

Job_Line Recognise(const std::string& line) {
  Job_Line j;
  j.input = Trim_Text(line);
  const std::string left = Adjust_Left(line);
  j.w = Upper_Case(left.substr(0, std::min<std::size_t>(132, left.size())));
  const std::size_t blank = j.w.find(' ');
  j.keyword = Trim_Text(j.w.substr(0, blank));  // a line of one word is its keyword
  return j;
}

bool One_Of(const std::string& key, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys)
    if (key == k) return true;
  return false;
}

/// Comment, blank or block header: no block writes it.
bool Passed_Over(const Job_Line& j) {
  return j.w.empty() || j.w[0] == '!' || j.w[0] == '#' || j.w.compare(0, 6, "PHASE_") == 0 ||
         j.w.compare(0, 8, "PATTERN_") == 0;
}

std::string Value_Std(float value, float sigma, std::size_t width = 132) {
  std::string t;
  SetNum_Std(value, sigma, t, width);
  return Trim_Text(t);
}

/// A GVARY or GFIX line with the names of the other level taken out, in lower case.
std::string Reduced_Line(const std::string& w, bool pattern_block) {
  std::string t = Trim_Text(LOWER_OUTSIDE_QUOTES(w));
  static constexpr std::array<std::string_view, 7> phase_names = {"xfract", "delta1", "delta2", "cell",
                                                                   "size",   "model_sharpf", "sharpf"};
  static constexpr std::array<std::string_view, 3> pattern_names = {"scalef", "qdamp", "qbroad"};
  if (pattern_block)
    for (std::string_view n : phase_names) DELETE_FIRST(t, n);
  else
    for (std::string_view n : pattern_names) DELETE_FIRST(t, n);
  COMPACT_BLANKS(t);
  t = Trim_Text(t);
  if (t == "gvary" || t == "gfix") return {};
  return t;
}

class Writer {
 public:
  Writer(Sorbanel_Model_Type& model, int32_t unit) : model_(model), unit_(unit) {}

  void Line(const std::string& text) { Write_Record(unit_, text); }

  void Header(std::optional<float> chi2) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm t{};
    localtime_r(&now, &t);
    Line("! Automatic qkd file with refined parameters");
    Line(Fortran_Write("(a,i2.2,a,i2.2,a,i4,a,i2.2,a,i2.2)", "! Created on ", t.tm_mday, ".", t.tm_mon + 1, ".",
                       t.tm_year + 1900, " at ", t.tm_hour, ":", t.tm_min));
    if (chi2) Line(Fortran_Write("(a,g12.5)", "! => Current Chi2: ", *chi2));
    Line("");
    Line("! Patterns and general info block");
    Line("");
  }

  void Pattern_Block(int32_t i) {
    const PDF_Pattern_Type& p = model_.Patterns[Slot(i)];
    const bool no_sigma = model_.No_Write_Sigma;
    Line(Fortran_Write("(a,i2.2,2x,f6.2)", "PATTERN_", i, p.Weight));
    const std::array<int32_t, 2> b = Table_Entry(model_.Pattern_Blocks, i, "Pattern_Blocks");
    for (int32_t l = b[0]; l <= b[1]; ++l) {
      const Job_Line j = Recognise(model_.Job_Lines.Text_Lines[Slot(l)]);
      if (!j.w.empty() && j.w[0] == '#') Line(j.input);
      if (j.w.empty() || j.w[0] == '!' || j.w[0] == '#') continue;
      const std::string& k = j.keyword;
      if (One_Of(k, {"ATOM", "SPGR", "CELL", "SUPCEL", "CHEM_FORM", "DNS", "DELTAS", "SPSIZE", "SPHSIZE",
                     "MODEL_SHARPF", "SHARPF"}))
        continue;
      auto refined = [&](std::string_view key, float v, float s) {
        Line(no_sigma ? Fortran_Write("(a,1x,f12.5)", key, v) : std::string(key) + "   " + Value_Std(v, s));
      };
      if (k == "TITLE") Line("TITLE  " + Trim_Text(p.Title));
      else if (k == "NO_WRITE_SIGMA") { if (i == 1) Line("NO_WRITE_SIGMA"); }
      else if (k == "JUST_CALC") { if (i == 1) Line("JUST_CALC"); }
      else if (k == "GLOBAL_ITERATIONS") { if (i == 1) Line(Fortran_Write("(a,2x,i3)", "GLOBAL_ITERATIONS", model_.Global_Iterations)); }
      else if (k == "SCALE_FACTOR") refined("SCALE_FACTOR", p.Scalef, p.Scalef_Std);
      else if (k == "DAMP") refined("DAMP", p.Qdamp, p.Qdamp_Std);
      else if (k == "BROAD") refined("BROAD", p.Qbroad, p.Qbroad_Std);
      else if (k == "QMAX") Line(Fortran_Write("(a,f12.6)", "QMAX", p.Qmax));
      else if (k == "PDF_RANGE") Line(Fortran_Write("(a,2x,3f6.2)", "PDF_RANGE", p.Rmin, p.Dr, p.Rmax));
      // RADIATION and MODIF configure the pattern as JOBTYPE does: they stay in its block.
      else if (One_Of(k, {"JOBTYPE", "RADIATION", "MODIF", "PDFGETFILE", "PDFFORMAT", "PATT_NOACTIVE"})) Line(j.input);
      else if (k == "GVARY" || k == "GFIX") {
        const std::string t = Reduced_Line(j.w, true);
        if (!t.empty()) Line(t);
      }
    }
    Line("");
    Line("");
  }

  void Phase_Block(int32_t q) {
    const std::size_t s = Slot(q);
    PDF_Phase_Type& ph = model_.Phases[s];
    const bool no_sigma = model_.No_Write_Sigma;
    if (no_sigma) {
      Line(Fortran_Write("(a,i2.2,2x,f12.5)", "PHASE_", q, ph.Xfract));
      for (Atom_Site_Type& a : model_.Phase_Atoms[s].Atoms) {
        a.Pos_Sigma = {};
        a.Biso_Sigma = 0.0f;
        a.Occ_Sigma = 0.0f;
        a.Aniso_Sigma = {};
      }
      model_.Phase_Cell[s].Cell_Len_Sig = {};
      model_.Phase_Cell[s].Cell_Ang_Sig = {};
    } else {
      Line(Fortran_Write("(a,i2.2,2x)", "PHASE_", q) + Value_Std(ph.Xfract, ph.Xfract_Std, 20));
    }
    // The structure is written on its unit cell, from which the super-cell is built again.
    Write_QKD(unit_, Unit_Cell_Of(model_, q), model_.Phase_SpG[s], model_.Phase_Atoms[s], Trim_Text(ph.Title));
    const std::array<int32_t, 2> b = Table_Entry(model_.Phase_Blocks, q, "Phase_Blocks");
    const int32_t last = std::min(b[1] + 1, model_.Job_Lines.Line_Count);
    for (int32_t l = b[0]; l <= last; ++l) {
      const Job_Line j = Recognise(model_.Job_Lines.Text_Lines[Slot(l)]);
      if (!j.w.empty() && j.w[0] == '#') Line(j.input);
      if (Passed_Over(j)) continue;
      const std::string& k = j.keyword;
      if (One_Of(k, {"ATOM", "SPGR", "CELL", "BETA", "U_IJ", "B_IJ", "TITLE"})) continue;
      if (k == "DELTAS") {
        Line(no_sigma ? Fortran_Write("(a,1x,2f12.5)", "DELTAS", ph.Delta1, ph.Delta2)
                      : "DELTAS  " + Value_Std(ph.Delta1, ph.Delta1_Std, 20) + "  " + Value_Std(ph.Delta2, ph.Delta2_Std, 20));
      } else if (k == "SPSIZE" || k == "SPHSIZE") {
        Line(no_sigma ? Fortran_Write("(a,1x,i5,f12.5)", k, ph.Nsize, ph.Size)
                      : Fortran_Write("(a,i5,2x)", k, ph.Nsize) + Value_Std(ph.Size, ph.Size_Std));
      } else if (k == "SHARPF") {
        Line(no_sigma ? Fortran_Write("(a,1x,f12.5)", "SHARPF", ph.Sharpf) : "SHARPF " + Value_Std(ph.Sharpf, ph.Sharpf_Std));
      } else if (k == "CHEM_FORM") {
        Line("CHEM_FORM  " + Trim_Text(ph.Formula));
      } else if (k == "DNS") {
        // The reader takes DNS as the mass density, in g/cm^3.
        Line(Fortran_Write("(a,2x,f12.6)", "DNS", ph.Mass_Density));
      } else if (One_Of(k, {"MODEL_SHARPF", "SUPCEL", "PAIRFILE", "SRATIO", "RCUT", "RESTR_FILE", "NOREST_ANGL",
                            "NOREST_DIST", "VARY", "FIX", "EQUAL", "VTL_CMD"})) {
        Line(j.input);
      } else if (k == "GVARY" || k == "GFIX") {
        const std::string t = Reduced_Line(j.w, false);
        if (!t.empty()) Line(t);
      }
    }
    Line("");
    Line("");
  }

  void Fit_Block() {
    Line("! Fit info block");
    Line("");
    for (int32_t l = 1; l <= model_.Job_Lines.Line_Count; ++l) {
      const Job_Line j = Recognise(model_.Job_Lines.Text_Lines[Slot(l)]);
      if (Passed_Over(j)) continue;
      // The anisotropic lines of the atoms are written with their phase.
      if (One_Of(j.keyword, {"TITLE", "ATOM", "SPGR", "CELL", "SUPCEL", "CHEM_FORM", "DNS", "RCUT", "SRATIO", "DELTAS",
                             "SPSIZE", "SPHSIZE", "MODEL_SHARPF", "SHARPF", "PAIRFILE", "SCALE_FACTOR", "DAMP", "BROAD",
                             "QMAX", "PDF_RANGE", "JOBTYPE", "RADIATION", "MODIF", "PDFGETFILE", "RESTR_FILE",
                             "NOREST_ANGL", "NOREST_DIST", "PATT_NOACTIVE", "PDFFORMAT", "GVARY", "VARY", "GFIX", "FIX",
                             "EQUAL", "VTL_CMD", "GLOBAL_ITERATIONS", "NO_WRITE_SIGMA", "JUST_CALC", "BETA", "U_IJ",
                             "B_IJ"}))
        continue;
      Line(j.input);
    }
  }

 private:
  Sorbanel_Model_Type& model_;
  int32_t unit_;
};

}  // namespace

void WRITE_REFINED_QKD(Sorbanel_Model_Type& model, const std::string& file_name, std::optional<float> chi2) {
  const std::string name = Trim_Text(file_name);
  const int32_t unit = Find_Free_Unit_Number();
  // Written whole: the earlier job file stays until all of the new one reached the disk.
  if (unit < 0 || Open_Replacing_Unit(unit, name) != Iostat_OK)
    STOP_PROGRAM("Error opening the file: " + name, unit < 0 ? "no free unit" : Fortran_Io_Message());
  Writer w(model, unit);
  w.Header(chi2);
  for (int32_t i = 1; i <= model.N_Patterns; ++i) w.Pattern_Block(i);
  w.Line("! Phases info block");
  w.Line("");
  for (int32_t q = 1; q <= model.N_Phases; ++q) w.Phase_Block(q);
  w.Fit_Block();
  if (Close_Unit(unit) != Iostat_OK) STOP_PROGRAM("Error writing the file: " + name, Fortran_Io_Message());
}

}  // namespace sorbanel
