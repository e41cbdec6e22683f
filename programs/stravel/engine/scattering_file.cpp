// scattering_file.cpp
// The scattering-factor data file data.sfc: the atom types of the model, their X-ray
// coefficients, neutron lengths and atomic numbers, and the list of the types that the
// file offers when one is missing.
#include <istream>

#include "library/text/input_file_stream.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/engine/engine_internal.hpp"
#include "library/text/text_lines.hpp"

namespace stravel {

using detail::Say;
using detail::Say_Format;

namespace {

constexpr const char* First_Record_Symbol = "H   ";

// The result is four characters in upper case, padded with blanks: "Fe" gives "FE  ". Model names
// go through the same steps in READ_SCATT_FILE, and the two forms must stay alike or the
// comparison finds nothing.
std::string Symbol_Of(const std::string& record) {
  std::string s = record.substr(0, 4);
  s.resize(4, ' ');
  return orvl::Upper_Case(s);
}

/// Reads the real of `width` columns at `column` (from 1) of a record; false when the
/// field holds no number.
bool Read_Field(const std::string& record, size_t column, size_t width, double& value) {
  // The whole field must be present: 11 columns from column 104 need a record of at least 114
  // characters. The test also keeps substr from starting beyond the end, which would throw.
  if (record.size() < column - 1 + width) return false;
  return orvl::Fortran_Read(record.substr(column - 1, width), "(f11.6)", value) == orvl::Iostat_OK;
}

bool Read_Int_Field(const std::string& record, size_t column, size_t width, int32_t& value) {
  if (record.size() < column - 1 + width) return false;
  return orvl::Fortran_Read(record.substr(column - 1, width), "(i3)", value) == orvl::Iostat_OK;
}

/// The data of one record for the radiation of the run; false on a conversion error.
bool Read_Type_Data(Layer_Engine_State& st, const std::string& record, int32_t t) {
  // A record holds the symbol in columns 1 to 4, nine coefficients of 11 columns from 5 to 103,
  // the neutron length in 104 to 114 and an integer in 115 to 117. A neutron run does not look at
  // the coefficients, so errors in them pass unnoticed.
  if (st.radiation == NEUTRON) return Read_Field(record, 104, 11, st.neutron_length(t));
  for (size_t c = 0; c < 9; ++c)
    if (!Read_Field(record, 5 + 11 * c, 11, st.xray_coeff(t)[c])) return false;
  if (st.radiation == ELECTRON) {
    double unused = 0.0;
    // The neutron field is read only as a check; its value is dropped, but a record where it does
    // not convert is rejected for electrons too.
    return Read_Field(record, 104, 11, unused) && Read_Int_Field(record, 115, 3, st.electron_Z(t));
  }
  return true;
}

std::string Path_Word(const Layer_Engine_State& st) { return detail::First_Word(st.scattering_file_path); }

}  // namespace

std::string Scattering_File_Path(const std::string& installation) {
  std::string v = installation.substr(0, std::min<size_t>(installation.size(), 256));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  if (v.empty()) return "data.sfc";
  // Either kind of slash counts as a separator, so "/opt/x" and "/opt/x/" both give
  // "/opt/x/Databases/data.sfc". A blank installation name has already returned the bare file
  // name, relative to the working directory.
  if (v.back() != '/' && v.back() != '\\') v += '/';
  return v + "Databases/data.sfc";
}

// The work goes in two stages: the distinct atom names of the model are numbered from 1 in order
// of appearance, then one pass through the file fills the data of those numbers. On a false return
// the state may be partly filled.
bool READ_SCATT_FILE(Layer_Engine_State& st, std::istream& file) {
  Say(st, " => Reading scattering factor datafile'" + Path_Word(st) + "'. . .");
  for (int32_t t = 1; t <= Max_Atom_Types; ++t) st.type_name(t) = "    ";
  std::array<bool, Max_Atom_Types + 1> found{};
  int32_t n_types = 0;
  for (int32_t g = 1; g <= st.n_unique_layers; ++g)
    for (int32_t k = 1; k <= st.n_atoms(g); ++k) {
      std::string name = st.atom_name(k, g).substr(0, 4);
      name.resize(4, ' ');
      name = orvl::Upper_Case(name);
      int32_t t = 1;
      while (t <= n_types && st.type_name(t) != name) ++t;
      if (t > n_types) {
        // The limit is tested before the count grows, so a full table never gets an entry past its
        // end.
        if (n_types == Max_Atom_Types) {
          Say_Format(st, "(1x,a,i2)", " => There are too many types of atoms in layer ", g);
          Say(st, " => Atoms recorded so far are:");
          for (int32_t m = 1; m <= Max_Atom_Types; ++m)
            Say_Format(st, "(1x,a,i2,a,a)", "       Atom type ", m, "   ", st.type_name(m));
          Say_Format(st, "(1x,a,i2)", " => Maximum number of types allowed is ", Max_Atom_Types);
          return false;
        }
        t = ++n_types;
        st.type_name(t) = name;
      }
      st.atom_type(k, g) = t;
    }
  st.n_atom_types = n_types;

  int32_t n_found = 0;
  std::string record;
  // Reading stops as soon as the last type is found, so later records are not checked at all. The
  // count is tested first, which avoids consuming one more record.
  while (n_found < n_types && orvl::Get_Text_Line(file, record)) {
    if (!record.empty() && record.back() == '\r') record.pop_back();
    const std::string symbol = Symbol_Of(record);
    for (int32_t t = 1; t <= n_types; ++t) {
      // A type already found is skipped, so the first record with a given symbol wins over later
      // duplicates.
      if (found[static_cast<size_t>(t)] || st.type_name(t) != symbol) continue;
      found[static_cast<size_t>(t)] = true;
      ++n_found;
      if (!Read_Type_Data(st, record, t)) {
        Say(st, " => ERROR reading scattering factor data.");
        return false;
      }
      break;
    }
  }
  // Reaching the end of the file is not a fault here; it leads to the list of missing types below.
  // Only a stream error stops at this point.
  if (file.bad()) {
    Say(st, " => Scattering factor file '" + Path_Word(st) + "' DEFECTIVE.");
    return false;
  }
  bool all = true;
  for (int32_t t = 1; t <= n_types; ++t) {
    if (found[static_cast<size_t>(t)]) continue;
    all = false;
    Say(st, " => ERROR: Data for atom '" + st.type_name(t) + "' NOT FOUND IN FILE '" + Path_Word(st) + "'");
    // ATOMS opens the file again by its path, because the stream passed in has already been read
    // to its end. The loop goes on, so every missing type is named before the failure is returned.
    ATOMS(st);
  }
  if (!all) return false;
  Say(st, " => Scattering factor data read in.");
  return true;
}

void ATOMS(Layer_Engine_State& st) {
  orvl::Input_File_Stream file(Path_Word(st));
  if (!file) return;
  Say(st, " Legal atom types are: ");
  std::string record, line;
  bool started = false;
  int32_t on_line = 0;
  while (orvl::Get_Text_Line(file, record)) {
    if (!record.empty() && record.back() == '\r') record.pop_back();
    const std::string symbol = Symbol_Of(record);
    // Once set, the flag stays set: lines before the first "H" record are passed over as heading,
    // and that record itself is listed.
    if (!started) started = symbol == First_Record_Symbol;
    if (!started) continue;
    // The symbol is shown in the case the file uses, padded to four characters so that the columns
    // line up even for a short record.
    line += "'" + record.substr(0, std::min<size_t>(4, record.size())) + std::string(4 - std::min<size_t>(4, record.size()), ' ') + "' ";
    if (++on_line == 10) {
      Say(st, "  " + line);
      line.clear();
      on_line = 0;
    }
  }
  // The last line may hold fewer than ten symbols: 23 of them give two full lines and one of
  // three.
  if (on_line > 0) Say(st, "  " + line);
}

// The name is cut at its first dot, or failing that at its first blank, or failing both at 30
// characters. With the extension "spc", "run.v2.dat" becomes "run.spc".
void NAME_WITH_EXTENSION(const std::string& in_name, std::string& out_name, const std::string& ext) {
  size_t end = in_name.find('.');
  if (end == std::string::npos) end = in_name.find(' ');
  if (end == std::string::npos) end = std::min<size_t>(30, in_name.size());
  out_name = in_name.substr(0, end) + "." + detail::First_Word(ext);
}

}  // namespace stravel
