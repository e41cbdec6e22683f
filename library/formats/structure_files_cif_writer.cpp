// structure_files_cif_writer.cpp
// CIF files written from a structure: the structural data alone, or framed in
// the single-crystal or powder submission form of a journal (the fixed sections
// of the forms are in structure_files_cif_forms.cpp), and the template of the
// block of a powder profile.
#include <cmath>
#include <iostream>
#include <string>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_cif_forms.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/math/error_state.hpp"
#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

using namespace formats_internal;

namespace cif_forms {

void Cif_Output::Line(std::string_view text) const {
  if (Write_Record(unit, text) != Iostat_OK) Stop_On_Write_Failure();
}
void Cif_Output::Blank() const { Line(" "); }
void Cif_Output::Rule() const { Line(Cif_Rule); }
void Cif_Output::Placeholders(std::size_t column, std::initializer_list<std::string_view> names) const {
  for (std::string_view name : names) {
    const std::size_t field = std::max<std::size_t>(column - 1, name.size() + 1);
    Line(Pad_Text(name, field) + "?");
  }
}
void Cif_Output::Text_Field(std::string_view name) const {
  Line(name);
  Line("; ?");
  Line(";");
}
void Cif_Output::Loop(std::size_t indent, std::size_t pad, std::initializer_list<std::string_view> names) const {
  Line("loop_");
  for (std::string_view name : names) {
    const std::string line = std::string(indent, ' ') + std::string(name);
    Line(Pad_Text(line, std::max(pad, line.size())));
  }
}
void Cif_Output::Continued(std::string_view first, std::size_t blanks,
                           std::initializer_list<std::string_view> rest) const {
  Line(first);
  for (std::string_view text : rest) Line(std::string(blanks, ' ') + std::string(text));
}

[[noreturn]] void Stop_On_Write_Failure() {
  const std::string text = Fortran_Io_Message();
  std::cerr << text << '\n';
  std::cout.flush();
  throw Fatal_Library_Error(text, Fatal_Error_Exit_Status);
}

}  // namespace cif_forms

using namespace cif_forms;

namespace {

constexpr int32_t CIF_Unit = 61;
constexpr double Eight_Pi2_Exact = 78.95683520871486;
constexpr std::size_t Atom_Buffer_Length = 132;
constexpr std::size_t Value_Text_Length = 30;

/// Connects the file for writing from its start: on the unit the program already has
/// it on, else on unit 61. A file that cannot be opened ends the program.
int32_t Open_CIF_File(const std::string& file_name) {
  int32_t unit = Unit_Of_File(file_name);
  if (unit >= 0)
    Close_Unit(unit);
  else
    unit = CIF_Unit;
  if (Open_Unit(unit, file_name, Unit_Status::Replace, Unit_Action::Write, Unit_Position::Rewind) != Iostat_OK)
    Stop_On_Write_Failure();
  return unit;
}

/// The value(sigma) text of a number; a standard deviation that is negative or not a
/// number is taken as none, so that every value is written.
std::string Value_Text(float value, float sigma) {
  std::string text;
  SetNum_Std(value, (sigma > 0.0f && std::isfinite(sigma)) ? sigma : 0.0f, text, Value_Text_Length);
  return text;
}

/// `buffer` without trailing blanks, followed by `piece`, cut to the buffer length.
void Append(std::string& buffer, std::string_view piece) {
  buffer = Trim_Text(buffer) + std::string(piece);
  buffer = buffer.substr(0, Atom_Buffer_Length);
}

/// The six U values and standard deviations of an anisotropic atom.
void Aniso_U(const Atom_Site_Type& atom, const Cell_Type& cell, Tensor_Six& u, Tensor_Six& s) {
  if (atom.Aniso_Kind == "beta") {
    u = Beta_To_U(atom.Aniso, cell);
    s = Beta_To_U(atom.Aniso_Sigma, cell);
  } else if (atom.Aniso_Kind == "b_ij") {
    u = B_To_U(atom.Aniso);
    s = B_To_U(atom.Aniso_Sigma);
  } else {
    u = atom.Aniso;
    s = atom.Aniso_Sigma;
  }
}

/// The Hermann-Mauguin symbol with the origin choice or the axes of its setting when the
/// group has one, so that readers whose default setting differs get the same operators.
std::string HM_With_Setting(const Space_Group_Type& group) {
  std::string symbol = Trim_Text(group.HM_Symbol);
  const std::string choice = Trim_Text(group.Setting_Choice);
  if (symbol.empty() || !(choice == "1" || choice == "2" || choice == "H" || choice == "R")) return symbol;
  // A tabulated symbol may carry its own suffix in lower case ("R -3 c:r"): the suffix
  // is written in the one form, after a blank and in upper case.
  return Trim_Text(symbol.substr(0, symbol.find(':'))) + " :" + choice;
}

void Write_Crystal_Data(const Cif_Output& out, int32_t form, const Cell_Type& cell, const Space_Group_Type& group) {
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line(form == 1 ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
  out.Blank();
  out.Line("_symmetry_cell_setting               ?");
  out.Line("_symmetry_space_group_name_H-M       '" + HM_With_Setting(group) + "'");
  out.Line("_symmetry_space_group_name_Hall      '" + Trim_Text(group.Hall_Symbol) + "'");
  out.Blank();
  out.Line("loop_");
  out.Line("    _symmetry_equiv_pos_as_xyz");
  const int32_t n = std::min<int32_t>(group.Multiplicity, static_cast<int32_t>(group.Op_Texts.size()));
  for (int32_t k = 1; k <= n; ++k) out.Line("'" + Trim_Text(group.Op_Texts[Slot(k)]) + "'");
  out.Blank();
  static constexpr std::array<std::string_view, 6> names = {"_cell_length_a",   "_cell_length_b",
                                                            "_cell_length_c",   "_cell_angle_alpha",
                                                            "_cell_angle_beta", "_cell_angle_gamma"};
  for (std::size_t k = 0; k < 6; ++k) {
    const float value = k < 3 ? cell.Cell_Len[k] : cell.Cell_Ang[k - 3];
    const float sigma = k < 3 ? cell.Cell_Len_Sig[k] : cell.Cell_Ang_Sig[k - 3];
    out.Line(Pad_Text(names[k], 37) + Trim_Text(Strip_Text(Value_Text(value, sigma))));
  }
  out.Line(Fortran_Write("(a,f14.4)", Pad_Text("_cell_volume", 31), cell.Dir_Vol));
}

/// Site occupancies relative to the first site (the first two atoms when they share it).
void Normalised_Occupancies(const Space_Group_Type& group, const Atom_Site_List_Type& list, std::vector<float>& occ,
                            std::vector<float>& sigma) {
  const auto n = static_cast<std::size_t>(std::max(list.Atom_Count, 0));
  occ.assign(n, 0.0f);
  sigma.assign(n, 0.0f);
  const float general = static_cast<float>(group.Multiplicity);
  for (std::size_t i = 0; i < n && i < list.Atoms.size(); ++i) {
    const Atom_Site_Type& a = list.Atoms[i];
    // Without a multiplicity the occupancy is taken as the site occupancy itself.
    const float share = (a.Mult >= 1 && general >= 1.0f) ? static_cast<float>(a.Mult) / general : 1.0f;
    occ[i] = a.Occ / share;
    sigma[i] = a.Occ_Sigma / share;
  }
  if (n == 0) return;
  float f = occ[0];
  if (n >= 2) {
    const Atom_Vector& p = list.Atoms[0].Pos;
    const Atom_Vector& q = list.Atoms[1].Pos;
    if (std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) < 0.001f) f = occ[0] + occ[1];
  }
  // A first site without occupancy leaves the others as they are.
  if (!std::isfinite(f) || f == 0.0f) f = 1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    occ[i] /= f;
    sigma[i] /= f;
  }
}

void Write_Atom_Sites(const Cif_Output& out, const Cell_Type& cell, const Space_Group_Type& group,
                      const Atom_Site_List_Type& list) {
  out.Blank();
  out.Rule();
  out.Blank();
  out.Line("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  out.Blank();
  out.Line("loop_");
  for (std::string_view name : {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                                "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
                                "_atom_site_occupancy", "_atom_site_adp_type"})
    out.Line("    " + std::string(name));

  std::vector<float> occ, occ_sigma;
  Normalised_Occupancies(group, list, occ, occ_sigma);
  const auto n = std::min<std::size_t>(occ.size(), list.Atoms.size());
  bool anisotropic = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Site_Type& a = list.Atoms[i];
    std::string buffer = " " + Pad_Text(a.Label, Atom_Label_Length) + "  " + a.Scat_Symbol;
    for (std::size_t k = 0; k < 3; ++k) Append(buffer, " " + Value_Text(a.Pos[k], a.Pos_Sigma[k]));
    std::string u_text = " ?";
    std::string adp = ".";
    if (a.Thermal_Kind == "isotr") {
      const auto u = static_cast<float>(a.Biso / Eight_Pi2_Exact);
      const auto s = static_cast<float>(a.Biso_Sigma / Eight_Pi2_Exact);
      u_text = " " + Value_Text(u, s);
      adp = "Uiso";
    } else if (a.Thermal_Kind == "aniso") {
      Tensor_Six u{}, s{};
      Aniso_U(a, cell, u, s);
      u_text = " " + Value_Text((u[0] + u[1] + u[2]) / 3.0f, (s[0] + s[1] + s[2]) / 3.0f);
      adp = "Uani";
      anisotropic = true;
    }
    Append(buffer, u_text);
    Append(buffer, " " + Value_Text(occ[i], occ_sigma[i]));
    Append(buffer, " " + adp);
    out.Line(Trim_Text(buffer));
  }
  if (!anisotropic) return;

  out.Blank();
  out.Line("loop_");
  for (std::string_view name : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                                "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                                "_atom_site_aniso_U_23"})
    out.Line(Pad_Text("    " + std::string(name), 27));
  out.Line("    _atom_site_aniso_type_symbol");
  for (std::size_t i = 0; i < n; ++i) {
    const Atom_Site_Type& a = list.Atoms[i];
    if (a.Thermal_Kind != "aniso") continue;
    Tensor_Six u{}, s{};
    Aniso_U(a, cell, u, s);
    std::string buffer = " " + Trim_Text(a.Label);
    for (std::size_t k = 0; k < 6; ++k) Append(buffer, " " + Value_Text(u[k], s[k]));
    Append(buffer, "  " + Pad_Text(a.Scat_Symbol, Atom_Scat_Length));
    out.Line(buffer);
  }
}

}  // namespace

void Write_CIF_Submission_Form(const std::string& File_Name, int32_t Form_Code, std::string_view Block_Name,
                               const Cell_Type& Cell, const Space_Group_Type& Space_Group,
                               const Atom_Site_List_Type& Atom_List) {
  // Codes other than the two forms write the structural data alone.
  const int32_t form = (Form_Code == 0 || Form_Code == 1) ? Form_Code : 2;
  const Cif_Output out{Open_CIF_File(File_Name)};

  if (form == 0) Form_Banner(out);
  // A powder form opens its journal items with the global block as well.
  if (form == 1) Global_Block_Line(out);
  if (form != 2) Publication_Block(out);
  if (form == 2) {
    out.Line(std::string(66, '#'));
    out.Line("###    CIF file from Oranvel, contains only structural data    ###");
    out.Line(std::string(66, '#'));
  }
  out.Blank();
  out.Line(Is_Blank(Block_Name) ? std::string("data_?") : "data_" + Trim_Text(Block_Name));
  out.Blank();
  if (form != 2) Chemical_Block(out);
  Write_Crystal_Data(out, form, Cell, Space_Group);
  if (form != 2) {
    Crystal_Extras(out);
    if (form == 0)
      Single_Crystal_Specimen_Block(out);
    else
      Powder_Specimen_Block(out);
    Experiment_Block(out);
    if (form == 1) Powder_Instrument_Block(out);
    Diffraction_Block(out);
    if (form == 0)
      Reflection_Statistics_Block(out);
    else
      Powder_Measurement_Block(out);
    Refinement_Heading(out);
    if (form == 0)
      Reflection_Counts_Block(out);
    else
      Powder_Refinement_Block(out);
    Refinement_Block(out);
  }
  Write_Atom_Sites(out, Cell, Space_Group, Atom_List);
  if (form != 2) Geometry_Block(out);
  if (Close_Unit(out.unit) != Iostat_OK) Stop_On_Write_Failure();
}

void Write_CIF_Powder_Profile(const std::string& File_Name, int32_t Block_Id) {
  const Cif_Output out{Open_CIF_File(File_Name)};
  out.Line("data_profile");
  out.Blank();
  if (Block_Id == 0)
    out.Line("_pd_block_id      ?");
  else
    out.Line(Fortran_Write("(a,i3)", "_pd_block_id       ", Block_Id));
  out.Blank();
  out.Line("loop_");
  out.Line("_pd_proc_point_id");
  out.Line("_pd_proc_2theta_corrected             # one of ");
  out.Line("_pd_proc_energy_incident              # these ");
  out.Line("_pd_proc_d_spacing                    # three");
  out.Line("_pd_proc_intensity_net");
  out.Line("_pd_calc_intensity_net ");
  out.Line("_pd_proc_ls_weight      ");
  out.Line("?     ?     ?     ?     ?     ?     ?");
  out.Blank();
  Character_Set_Lines(out);
  if (Close_Unit(out.unit) != Iostat_OK) Stop_On_Write_Failure();
}

}  // namespace orvl
