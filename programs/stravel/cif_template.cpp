// cif_template.cpp
// A first stacking model from a CIF file: every atom of the conventional cell (the listed
// sites expanded by the file's space group) is cut into n slabs of thickness t along c,
// each slab a layer type whose atoms are placed relative to its lowest atom; consecutive
// layers stack with probability 1 so that the unfaulted stacking rebuilds the crystal,
// and every other part of the model gets a default (X-rays, copper wavelengths, a
// pseudo-Voigt profile, a simulated powder pattern).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/formats/structure_files.hpp"
#include "library/text/cif_names.hpp"
#include "library/text/cif_tokens.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/stravel/output_writers.hpp"
#include "programs/stravel/stravel_outputs.hpp"

namespace stravel {

namespace {

/// A CIF file or a cutting that gives no template: thrown inside the builder and turned
/// into the writers' error state at its entry.
struct Template_Refusal {
  std::string text;
};
[[noreturn]] void Refuse(const std::string& file, const std::string& why) {
  throw Template_Refusal{" => ERROR building the .svl template from " + file + ": " + why};
}

/// True when the CIF lines hold the data item `name` (either spelling of its name, case aside).
bool Has_Item(const std::vector<std::string>& lines, const std::string& name) {
  // The items as CIF lays them out: none in a comment or a text field, several on a line.
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  orvl::CIF_Window w;
  orvl::Scan_CIF_Window(views, 1, static_cast<int32_t>(views.size()), w);
  return std::any_of(w.tokens.begin(), w.tokens.end(), [&](const orvl::CIF_Token& t) {
    return t.kind == orvl::CIF_Token_Kind::Name && orvl::Same_CIF_Name(t.text, name);
  });
}

/// The two-character element symbol of a site: its chemical symbol, or the letters that
/// begin its label.
std::string Site_Symbol(const orvl::Atom_Site_Type& site) {
  std::string s = orvl::Trim_Text(orvl::Adjust_Left(site.Chem_Symbol));
  if (s.empty()) {
    s = orvl::Adjust_Left(site.Label).substr(0, 2);
    if (s.size() == 2 && !std::isalpha(static_cast<unsigned char>(s[1]))) s.resize(1);
  }
  return orvl::Pad_Text(s, 2);
}

/// Every site of the conventional cell, each image with the occupancy of its listed site
/// and its position reduced to 0..1.
void Expand_Sites(const orvl::Space_Group_Type& group, const orvl::Atom_Site_List_Type& listed,
                  std::vector<orvl::Atom_Site_Type>& cell_atoms) {
  cell_atoms.clear();
  for (const orvl::Atom_Site_Type& site : listed.Atoms) {
    orvl::Atom_Site_List_Type one, images;
    orvl::Allocate_Atom_List(1, one);
    one.Atoms[0] = site;
    one.Atoms[0].Active = true;
    orvl::Expand_Atom_List_To_Cell(group, one, images, true);
    for (orvl::Atom_Site_Type& image : images.Atoms) {
      image.Occ = site.Occ;
      // A coordinate a rounding short of 1 is the cell's origin: the atom belongs at the
      // bottom of the first layer, not at the top of the last.
      for (float& c : image.Pos) {
        c -= std::floor(c);
        if (c > 1.0f - 1.0e-5f) c = 0.0f;
      }
      cell_atoms.push_back(image);
    }
  }
}

/// The space group of the CIF lines; P 1, with a warning, when the file states none.
void Group_Of_File(Stravel_Run_Type& run, const std::string& file, const std::vector<std::string>& lines,
                   orvl::Space_Group_Type& group) {
  orvl::Cell_Type cell;
  orvl::Atom_Site_List_Type atoms;
  orvl::Read_CIF_Phase(lines, static_cast<int32_t>(lines.size()), cell, group, atoms);
  if (!orvl::Formats_Error()) {
    // What the reader met or left (another structure block of the file) is said.
    if (orvl::Formats_Warning()) Say(run, orvl::Trim_Text(orvl::Formats_Warning_Text()) + " (" + file + ")");
    return;
  }
  const std::string message = orvl::Trim_Text(orvl::Formats_Error_Text());
  if (message.find("No Space Group/No Symmetry information") == std::string::npos) Refuse(file, message);
  Say(run, " => WARNING: " + file + " states no symmetry: its sites are taken as the whole cell (P 1)");
  orvl::Set_SpaceGroup("P 1", group);
}

/// The steps of BUILD_TEMPLATE_FROM_CIF; a refusal is thrown as Template_Refusal.
void Build_Template(Stravel_Run_Type& run, const std::string& filename, int32_t n, float t) {
  const std::string file = orvl::Trim_Text(filename);
  if (n < 1) Refuse(file, "the number of layer types n is missing or not positive");
  if (n > Max_Layer_Types)
    Refuse(file, "the number of layer types n = " + std::to_string(n) + " exceeds " + std::to_string(Max_Layer_Types));
  if (!(t > 0.0f)) Refuse(file, "the layer thickness t is missing or not positive");
  if (t > 1.0f) Refuse(file, "the layer thickness t = " + orvl::Trim_Text(orvl::List_Write(t)) + " exceeds 1 (the whole cell)");

  Stacking_Model_Type& m = run.model;
  RESET_STACKING_MODEL(m);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) Refuse(file, "the file doesn't exist");
  std::vector<std::string> lines;
  if (!orvl::Read_Text_File(file, lines)) Refuse(file, orvl::Fortran_Io_Message());
  // The text of a CIF may say anything, but no line of it holds a NUL byte.
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (const std::string problem = orvl::Text_Line_Problem(lines[k], 0, false); !problem.empty())
      Refuse(file, "line " + std::to_string(k + 1) + ": " + problem);

  for (const char* item : {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_gamma"})
    if (!Has_Item(lines, item)) Refuse(file, std::string("the cell item ") + item + " is missing");
  orvl::Cell_Parameters cell{};
  int32_t start = 1;
  orvl::Get_CIF_Cell_Items(lines, start, static_cast<int32_t>(lines.size()), cell);
  if (!(cell[0] > 0.0f && cell[1] > 0.0f && cell[2] > 0.0f && cell[5] > 0.0f && cell[5] < 180.0f))
    Refuse(file, "the cell lengths and the angle gamma are not valid");

  orvl::Atom_Site_List_Type listed;
  int32_t count = 0;
  start = 1;
  orvl::Get_CIF_Atom_Sites(lines, start, static_cast<int32_t>(lines.size()), count, listed);
  if (orvl::Formats_Error() || count < 1) Refuse(file, "the file holds no atom sites (_atom_site_fract_x ...)");

  orvl::Space_Group_Type group;
  Group_Of_File(run, file, lines, group);
  std::vector<orvl::Atom_Site_Type> atoms;
  Expand_Sites(group, listed, atoms);

  const Layer_Engine_State& e = run.engine;
  m.svl_title = ("Template from CIF file: " + file).substr(0, 132);
  m.radiation_type = X_RAY;
  m.lambda1 = 1.54056f;
  m.lambda2 = 1.54439f;
  m.ratio = 0.5f;
  m.cell_a = cell[0];
  m.cell_b = cell[1];
  m.cell_c = cell[2];
  m.cell_gamma = static_cast<float>(cell[5] * e.DEG2RAD);
  m.broadening_type = PSEUDO_VOIGT;
  m.u = 0.004133f;
  m.v = -0.007618f;
  m.w = 0.006255f;
  m.x = 0.018961f;
  m.Dg = 50000.0f;
  m.Dl = 50000.0f;
  m.trim_origin = true;
  m.Scale_Factor = 1.0f;
  m.Bckg_Level = 100.0f;
  m.laue_symbol = "-1";
  m.laue_symmetry = 1;
  m.recursive_stacking = true;
  m.infinite_stacking = true;
  m.n_layers = n;
  m.n_distinct_layers = n;
  m.n_layer_lines = n;
  for (int32_t L = 1; L <= n; ++L) {
    m.layer_defined(L) = 1;
    m.layer_equiv(L) = L;
    m.layer_map(L) = L;
  }

  // Layers: layer k takes the atoms with (k-1) t <= z < k t.
  int32_t outside = 0;
  for (const orvl::Atom_Site_Type& atom : atoms) {
    bool placed = false;
    for (int32_t k = 1; k <= n; ++k) {
      const float z = atom.Pos[2];
      if (!(static_cast<float>(k - 1) * t <= z && z < static_cast<float>(k) * t)) continue;
      const int32_t A = m.atoms_in_layer(k) + 1;
      if (A > Max_Layer_Atoms)
        Refuse(file, "layer " + std::to_string(k) + " would hold more than " + std::to_string(Max_Layer_Atoms) +
                         " atoms: cut the cell into more or thinner layers");
      m.atoms_in_layer(k) = A;
      m.atom_name(A, k) = orvl::Pad_Text(Site_Symbol(atom), 4);
      m.atom_number(A, k) = A;
      m.atom_pos(A, k) = {atom.Pos[0], atom.Pos[1], atom.Pos[2]};
      m.atom_occ(A, k) = atom.Occ;
      placed = true;
    }
    if (!placed) ++outside;
  }
  if (outside > 0)
    Say(run, " => WARNING: " + std::to_string(outside) + " atoms of the cell lie above n*t and belong to no layer");

  // Origin of each layer: its lowest atom (the last one added of several as low).
  std::vector<int32_t> origin(static_cast<size_t>(n) + 1, 1);
  for (int32_t k = 1; k <= n; ++k) {
    if (m.atoms_in_layer(k) == 0) {
      Say(run, " => WARNING: layer " + std::to_string(k) + " holds no atom");
      continue;
    }
    for (int32_t A = 1; A <= m.atoms_in_layer(k); ++A)
      if (m.atom_pos(A, k)[2] <= m.atom_pos(origin[static_cast<size_t>(k)], k)[2]) origin[static_cast<size_t>(k)] = A;
  }
  auto origin_pos = [&](int32_t k) { return m.atom_pos(origin[static_cast<size_t>(k)], k); };
  for (int32_t k = 1; k < n; ++k) {
    const Vector3f lo = origin_pos(k), hi = origin_pos(k + 1);
    m.trans_vec(k + 1, k) = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    m.trans_alpha(k + 1, k) = 1.0f;
  }
  {
    const Vector3f first = origin_pos(1), last = origin_pos(n);
    m.trans_vec(1, n) = {first[0] - last[0], first[1] - last[1], first[2] - last[2] + 1.0f};
    m.trans_alpha(1, n) = 1.0f;
  }
  // Positions relative to the layer's origin, fractional as a model read from an .svl file
  // holds them (the engine's copy is scaled by 2 pi when the model is handed to it).
  for (int32_t k = 1; k <= n; ++k) {
    const Vector3f p0 = origin_pos(k);
    for (int32_t A = 1; A <= m.atoms_in_layer(k); ++A) {
      Vector3f& p = m.atom_pos(A, k);
      for (size_t x = 0; x < 3; ++x) p[x] = p[x] - p0[x];
    }
  }

  m.run_mode = SIMULATION_RUN;
  m.pattern_type = POWDER_PATTERN;
  m.th2_min_deg = 10.0f;
  m.th2_max_deg = 120.0f;
  m.th2_step_deg = 0.01f;
  for (size_t table = 0; table < 4; ++table) m.table_given[table] = true;
}

}  // namespace

void BUILD_TEMPLATE_FROM_CIF(Stravel_Run_Type& run, const std::string& filename, int32_t n, float t) {
  try {
    Build_Template(run, filename, n, t);
  } catch (const Template_Refusal& refusal) {
    run.output_error = true;
    run.output_error_text = refusal.text;
  }
}

}  // namespace stravel
