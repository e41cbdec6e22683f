// superspace_symbols.cpp
// The ordinary (three-dimensional) magnetic group of a superspace phase: its generators
// without the internal coordinate, closed into a group whose operators, centring and
// anti-centring translations fill the phase's magnetic-group record.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/control_file/control_file.hpp"
#include "refinement/control_file/pcr_lines.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/read_state.hpp"

namespace ks {

namespace {

orvl::Real_Vector_3 Column(const orvl::Rational_Matrix_Type& m, std::int32_t j) {
  orvl::Real_Vector_3 v{};
  for (std::int32_t i = 0; i < 3 && i < m.Rows; ++i) v[static_cast<std::size_t>(i)] = orvl::Rational_To_Real(m(i, j));
  return v;
}

}  // namespace

void BUILD_SUPERSPACE_SYMBOLS(const SUPERSPACEGROUP_TYPE& ssg, orvl::Magnetic_Space_Group_Type& msg) {
  msg = orvl::Magnetic_Space_Group_Type{};
  std::int32_t d = 0, n_gen = 0;
  std::vector<std::string> gen;
  Get_Generators_From_Str(ssg.Generators_List, d, n_gen, gen);
  n_gen = std::min<std::int32_t>(n_gen, static_cast<std::int32_t>(gen.size()));
  bool numbered = false;
  for (std::int32_t i = 0; i < n_gen; ++i) numbered = numbered || gen[static_cast<std::size_t>(i)].find("x4") != std::string::npos;
  const std::string internal = numbered ? "x4" : "t";
  // Each generator loses its internal coordinate and keeps its time reversal.
  std::string text;
  for (std::int32_t i = 0; i < n_gen; ++i) {
    const std::string g = orvl::Trim_Text(gen[static_cast<std::size_t>(i)]);
    const auto last = g.rfind(',');
    std::int32_t time = 1;
    if (last != std::string::npos) orvl::List_Read(std::string_view(g).substr(last + 1), time);
    // The external part ends at the comma before the internal coordinate, so that a sign
    // written before that coordinate ("-x4") is not kept.
    const auto at = g.find(internal);
    const auto comma = at == std::string::npos || at == 0 ? last : g.rfind(',', at);
    std::string cut = g.substr(0, comma == std::string::npos ? 0 : comma + 1);
    text += orvl::Trim_Text(cut + std::to_string(time)) + ";";
  }
  SPG_TYPE g3;
  Group_Constructor_Str(text, g3, numbered ? "x1x2x3" : "xyz");
  msg.Group_Kind = 4;
  msg.N_Lattice_Vectors = g3.Num_Lat + 1;
  msg.Lattice_Vectors.assign(1, orvl::Real_Vector_3{});
  for (std::int32_t j = 0; j < g3.Num_Lat; ++j) msg.Lattice_Vectors.push_back(Column(g3.Centring_Translations, j));
  msg.N_Anti_Lattice_Vectors = g3.Num_aLat;
  for (std::int32_t j = 0; j < g3.Num_aLat; ++j) msg.Anti_Lattice_Vectors.push_back(Column(g3.Anti_Translations, j));
  msg.Centred = g3.Centred;
  for (std::size_t i = 0; i < 3 && i < g3.Centre_coord.size(); ++i)
    msg.Centre_Coord[i] = orvl::Rational_To_Real(g3.Centre_coord[i]);
  msg.N_Reduced_Ops = g3.NumOps;
  msg.Multiplicity = g3.Multip;
  msg.N_Generators = n_gen;
  for (std::int32_t k = 0; k < g3.Multip && k < static_cast<std::int32_t>(g3.Op.size()); ++k) {
    const SYMM_OPER_TYPE& op = g3.Op[static_cast<std::size_t>(k)];
    const std::string symbol = k < static_cast<std::int32_t>(g3.Op_Symb.size()) ? orvl::Trim_Text(g3.Op_Symb[static_cast<std::size_t>(k)]) : "";
    msg.Sym_Op_Texts.push_back(orvl::Pad_Text(symbol.substr(0, symbol.rfind(',')), orvl::Mag_Op_Text_Length));
    orvl::Sym_Op_Type s;
    orvl::Rational_Matrix_Type axial(3, 3);
    const std::int32_t factor = op.Time_Inv * op.Rot_Det;
    for (std::int32_t i = 0; i < 3; ++i) {
      for (std::int32_t j = 0; j < 3; ++j) {
        s.Rotation[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = orvl::Rational_To_Int(op.Matrix(i, j));
        axial(i, j) = orvl::Rational_Multiply(op.Matrix(i, j), orvl::Rational_From_Int(factor));
      }
      s.Translation[static_cast<std::size_t>(i)] = orvl::Rational_To_Real(op.Matrix(i, op.Matrix.Columns - 1));
    }
    msg.Sym_Ops.push_back(s);
    msg.MSym_Op_Texts.push_back(orvl::Pad_Text(Get_Symb_From_Rational_Mat(axial, numbered ? "x1x2x3" : "xyz"),
                                               orvl::Mag_Op_Text_Length));
    orvl::MSym_Op_Type m;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) m.Rot[i][j] = s.Rotation[i][j] * factor;
    m.Phase = static_cast<float>(op.Time_Inv);
    msg.MSym_Ops.push_back(m);
  }
}

namespace {

/// The folder of the superspace data-base tables: "Databases" under the installation
/// directory named by KESTRANE (either separator accepted), else under the working directory.
std::string Superspace_Database_Folder() {
  const char* env = std::getenv("KESTRANE");
  std::string folder = env ? orvl::Trim_Text(env) : std::string();
#ifndef _WIN32
  std::replace(folder.begin(), folder.end(), '\\', '/');
#endif
  return (std::filesystem::path(folder) / "Databases").string();
}

}  // namespace

void READ_SUPERSPACE_GROUP(Model_Type& model, Read_State_Type& read_state, std::int32_t phase) {
  Phase_Data_Type& d = model.Phase_Data_Set(phase);
  Phase_Items_Type& it = d.Items;
  const std::int32_t n = std::clamp(it.N_Symmetry_Lines, 1, static_cast<std::int32_t>(d.Symmetry_Lines.size()));
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) lines.push_back(orvl::Adjust_Left(d.Symmetry_Lines[static_cast<std::size_t>(i)]));
  SUPERSPACEGROUP_TYPE& g = d.Superspace_Group.Group;
  g = SUPERSPACEGROUP_TYPE{};
  Clear_Superspace_Groups_Error();
  Set_SSG_From_Keywords(Superspace_Database_Folder(), lines, g);
  if (Superspace_Groups_Error() || g.Multip < 1) {
    // The phase on a line of its own, so that the message of the group (a data base's file
    // and its folder) has a line of its own too, its reason on the next (Set_Read_Error).
    pcr::Content_Error(read_state, " The superspace group of phase" + pcr::I3(phase) + " could not be built:", 100, false);
    if (Superspace_Groups_Error()) Set_Read_Error(read_state, 100, orvl::Trim_Text(Superspace_Groups_Error_Text()));
    return;
  }
  const auto average = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.find("Average_SPG") != std::string::npos; });
  if (average != lines.end()) {
    const std::string symbol = orvl::Trim_Text(orvl::Adjust_Left(average->substr(average->find("Average_SPG") + 11)));
    orvl::Set_SpaceGroup(symbol, d.Space_Group);
    if (orvl::Symmetry_Error() || d.Space_Group.Multiplicity < 1) {
      pcr::Content_Error(read_state, " Error in the average space group " + symbol + " of phase" + pcr::I3(phase) + ": " +
                                  orvl::Trim_Text(orvl::Symmetry_Error_Text()), 100, false);
      return;
    }
  } else {
    BUILD_SUPERSPACE_SYMBOLS(g, d.Magnetic_Group.Group);
    COPY_GROUP_TO_SPACE_GROUP(d.Magnetic_Group.Group, d.Space_Group);
  }
  const std::int32_t c = std::max(1, g.Centred);
  // Centring translations with the zero one, and anti-translations, as for a magnetic group.
  const std::int32_t t = g.Num_Lat + 1 + g.Num_aLat;
  it.Multiplicity_1 = c;
  it.Multiplicity_2 = static_cast<float>(c * t);
  it.Multiplicity_3 = c * c * t * t;
  it.N_Operators = g.NumOps;
}

}  // namespace ks
