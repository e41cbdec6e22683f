// bvs_energy_calc_maps.cpp
// Maps of where a test ion fits in a structure: the bond-valence-energy landscape
// (Morse attraction to the counter-ions, screened Coulomb repulsion from the like
// ions) and the bond-valence-sum map with its favourable positions, over a grid of
// the unit cell, with their map files and grid files.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/atoms/structure_geometry.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/bondvalence/bvs_energy_calc_internal.hpp"
#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {
namespace {

/// e^2 / (4 pi eps0) in eV angstrom, as the single-precision constant of the listings.
constexpr double Coulomb_Constant = 14.399645;

/// The framework around a test ion: every other atom in the conventional cell.
struct Framework {
  Atom_Site_List_Type Atoms;     // the framework, expanded
  Atom_Site_List_Type Copy;      // the atoms of the list, test-ion atoms inactive
  int32_t P_T = 0;               // species of the test ion
  float Q_T = 0.0f;              // its charge
  int32_t Sigma_T = 1;           // its charge sign
  float R_T = 0.0f;              // its radius
  std::string S_T;               // its species symbol
};

int32_t Sign_Of(float charge) { return charge < 0.0f ? -1 : 1; }

/// The private copy of the atoms with the test ion's atoms inactive, and the framework
/// expanded from it. False with the error state set when the test species is carried
/// by no atom or an atom has no species.
bool Prepare_Framework(const BVS_Atom_List_Type& a, const Space_Group_Type& spg, std::string_view atname,
                       Framework& f) {
  Allocate_Atom_List(a.Natoms, f.Copy);
  for (int32_t i = 1; i <= a.Natoms; ++i) f.Copy.Atoms[static_cast<std::size_t>(i - 1)] = BVS_Atom(a, i);
  const std::string t = Upper_Case(Pad_Text(atname.substr(0, std::min<std::size_t>(atname.size(), 4)), 4));
  bool found = false;
  for (Atom_Site_Type& at : f.Copy.Atoms) {
    const int32_t p = Species_Index(at);
    if (p < 1 || p > a.N_Spec || !Equal_Text(Species_Row(a, p), t)) continue;
    at.Active = false;
    found = true;
    f.P_T = p;
    f.Q_T = at.Charge;
    f.Sigma_T = Sign_Of(at.Charge);
    f.R_T = Radius_Row(a, p);
    f.S_T = Species_Row(a, p);
  }
  if (!found) {
    Set_Bond_Valence_Error("The point atom " + std::string(atname) + " is not in the Species Table");
    return false;
  }
  Expand_Atom_List_To_Cell(spg, f.Copy, f.Atoms, true);
  for (int32_t n = 0; n < f.Atoms.Atom_Count; ++n) {
    const Atom_Site_Type& at = f.Atoms.Atoms[static_cast<std::size_t>(n)];
    if (Species_Index(at) < 1 || Species_Index(at) > a.N_Spec) {
      Set_Bond_Valence_Error("The atom " + Trim_Text(at.Label) + " is not in the Species Table");
      return false;
    }
  }
  return true;
}

/// The volume of `points` grid cells of the cell.
float Grid_Volume(const Cell_Type& cell, int64_t points, int32_t nx, int32_t ny, int32_t nz) {
  const float ca = Cos_Deg_sp(cell.Cell_Ang[0]), cb = Cos_Deg_sp(cell.Cell_Ang[1]), cg = Cos_Deg_sp(cell.Cell_Ang[2]);
  return static_cast<float>(points) * (cell.Cell_Len[0] / static_cast<float>(nx)) *
         (cell.Cell_Len[1] / static_cast<float>(ny)) * (cell.Cell_Len[2] / static_cast<float>(nz)) *
         std::sqrt(std::fabs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
}

/// Lower end of a lattice range: trunc(v) - 1 when v <= 0, else trunc(v).
int32_t Range_Low(float v) { return static_cast<int32_t>(std::trunc(v)) - (v <= 0.0f ? 1 : 0); }

/// Calls image(n, d) for every framework atom n (from 0) and every lattice image of it
/// within `drmax` of the fractional point p, d kept above 1e-4 angstrom. The images are
/// those of the translations in the lattice ranges of the point along a, b and c.
template <class Image>
void For_Each_Image(const Framework& f, const Cell_Type& cell, const std::array<float, 3>& p, float drmax,
                    Image&& image) {
  const auto& m = cell.Cr_Orth_cel;
  std::array<std::array<int32_t, 2>, 3> range{};
  for (int a = 0; a < 3; ++a) {
    const float r = drmax / cell.Cell_Len[static_cast<std::size_t>(a)];
    const float u = p[static_cast<std::size_t>(a)];
    range[static_cast<std::size_t>(a)] = {Range_Low(u - r), static_cast<int32_t>(std::trunc(u + r))};
  }
  const float d2max = drmax * drmax;
  const std::array<float, 3> c{m[0][2], m[1][2], m[2][2]};
  const float cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  for (int32_t n = 0; n < f.Atoms.Atom_Count; ++n) {
    const Atom_Vector& x = f.Atoms.Atoms[static_cast<std::size_t>(n)].Pos;
    const std::array<float, 3> dx{x[0] - p[0], x[1] - p[1], x[2] - p[2]};
    std::array<float, 3> base{};
    for (int r = 0; r < 3; ++r) base[r] = m[r][0] * dx[0] + m[r][1] * dx[1] + m[r][2] * dx[2];
    for (int32_t t0 = range[0][0]; t0 <= range[0][1]; ++t0)
      for (int32_t t1 = range[1][0]; t1 <= range[1][1]; ++t1) {
        const float f0 = static_cast<float>(t0), f1 = static_cast<float>(t1);
        std::array<float, 3> w{};
        for (int r = 0; r < 3; ++r) w[r] = base[r] + m[r][0] * f0 + m[r][1] * f1;
        // Along c the images within the cutoff form one run of t2: the roots of
        // |w + t2 c|^2 = drmax^2, widened by one so that the test below decides alone.
        const float wc = w[0] * c[0] + w[1] * c[1] + w[2] * c[2];
        const float ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
        const float disc = wc * wc - cc * (ww - d2max);
        if (disc < 0.0f) continue;
        const float root = std::sqrt(disc);
        const int32_t lo = std::max(range[2][0], static_cast<int32_t>(std::floor((-wc - root) / cc)) - 1);
        const int32_t hi = std::min(range[2][1], static_cast<int32_t>(std::ceil((-wc + root) / cc)) + 1);
        for (int32_t t2 = lo; t2 <= hi; ++t2) {
          const float f2 = static_cast<float>(t2);
          float d2 = 0.0f;
          for (int r = 0; r < 3; ++r) {
            const float v = w[r] + m[r][2] * f2;
            d2 += v * v;
          }
          if (d2 > d2max) continue;
          image(n, std::max(std::sqrt(d2), 1.0e-4f));
        }
      }
  }
}

std::array<float, 3> Grid_Point(int32_t i, int32_t j, int32_t k, int32_t nx, int32_t ny, int32_t nz) {
  return {static_cast<float>(i) / static_cast<float>(nx), static_cast<float>(j) / static_cast<float>(ny),
          static_cast<float>(k) / static_cast<float>(nz)};
}

// ---------------------------------------------------------------------------
// Map files
// ---------------------------------------------------------------------------
/// A map file open for writing; `ok` false once a write failed.
struct Map_File {
  int Unit = -1;
  std::string Name;
  bool Ok = true;
  template <class... A>
  void Write(std::string_view format, const A&... args) {
    if (Ok && Unit_Write(Unit, format, args...) != Iostat_OK) Ok = false;
  }
};

bool Open_Map_File(std::string_view filecod, Map_File& file) {
  file.Name = Trim_Text(filecod) + ".map";
  file.Unit = Find_Free_Unit_Number();
  if (file.Unit < 0 || Open_Unit(file.Unit, file.Name, Unit_Status::Replace, Unit_Action::Write) != Iostat_OK) {
    Set_Bond_Valence_Error("Error opening the map file: " + file.Name);
    file.Unit = -1;
    return false;
  }
  return true;
}

/// Closes the file; a write or the close that failed is an error naming the file.
void Close_Map_File(Map_File& file) {
  if (file.Unit < 0) return;
  if (Close_Unit(file.Unit) != Iostat_OK) file.Ok = false;
  if (!file.Ok) Set_Bond_Valence_Error("Error writing the map file: " + file.Name);
}

void Map_Heading(Map_File& f, std::string_view kind, const Framework& fw, const Space_Group_Type& spg,
                 const Cell_Type& cell, float drmax) {
  f.Write("(A)", std::string(kind) + " Map Calculations using Valdrin Program");
  f.Write("(A)", std::string(kind) + " Map for species " + Trim_Text(fw.S_T));
  f.Write("(A,3F12.4,3X,3F8.3)", "CELL ", cell.Cell_Len, cell.Cell_Ang);
  f.Write("(A)", "SPGR  " + Trim_Text(spg.HM_Symbol));
  f.Write("(A,F10.4,A)", " => Global distance cutoff:", drmax, " angstroms");
}

/// "Atom " + label and the symbol fields of an atom line.
std::string Scat_Field(const Atom_Site_Type& at) { return " " + Pad_Text(at.Scat_Symbol, 4); }

void Window_Lines(Map_File& f, const Cell_Type& cell, float delta, float vol) {
  f.Write("(/,A,F10.4,A)", "Value of delta for volumen calculation:", delta, " eV");
  f.Write("(A,F10.4,A)", "Available volume for ion mobility in the unit cell:", vol, " angstroms^3");
  f.Write("(A,F10.4,A)", "Volume  fraction for ion mobility in the unit cell:", 100.0f * vol / cell.Dir_Vol, "%");
}

void Grid_Lines(Map_File& f, int32_t nx, int32_t ny, int32_t nz) {
  f.Write("(A)", "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
  f.Write("(A,9I6)", "GRID ", nx, ny, nz, 0, nx - 1, 0, ny - 1, 0, nz - 1);
}

void Density_Block(Map_File& f, const Grid_3D_Type<float>& g) {
  f.Write("(A)", "DENSITY_MAP");
  f.Write("(10G14.5)", g.Values);
}

/// Writes the grid file; a failure of the writer becomes the module's error.
void Grid_File(const Grid_3D_Type<float>& g, const Cell_Type& cell, std::string_view title, const std::string& name) {
  if (!Write_Grid_Map(g, cell, title, name, "P")) Set_Bond_Valence_Error(Trim_Text(Visual_Export_Error_Text()));
}

// ---------------------------------------------------------------------------
// The energy landscape
// ---------------------------------------------------------------------------
/// The constant factors of one framework atom.
struct Energy_Factors {
  bool Counter = false;          // opposite charge sign: Morse term
  float D = 0.0f, Rm = 0.0f, Alpha = 0.0f;
  float K = 0.0f, Rho = 0.0f, Shift = 0.0f;
};

/// PQN of every species (0 when the ion table lacks it); false with the error set when
/// the test ion or a like ion of the framework has none.
bool Principal_Quantum_Numbers(const BVS_Atom_List_Type& a, const Framework& f, std::vector<int32_t>& pqn) {
  if (Ion_Table.empty()) Set_Ion_Table();
  pqn.assign(static_cast<std::size_t>(a.N_Spec), 0);
  for (int32_t s = 1; s <= a.N_Spec; ++s) {
    const int32_t k = Ion_Table_Index_Exact(Species_Row(a, s));
    pqn[static_cast<std::size_t>(s - 1)] = k > 0 ? Ion_Table_Row(k).N_Principal : 0;
  }
  // Without a principal quantum number the Coulomb factor 1/sqrt(n_t n) of a like ion (n_t
  // and n the principal quantum numbers of the test ion and of the ion) is undefined.
  const auto refuse = [&](int32_t s) {
    Set_Bond_Valence_Error("The species " + Trim_Text(Species_Row(a, s)) +
                           " has no principal quantum number in the ion table");
    return false;
  };
  for (const Atom_Site_Type& at : f.Atoms.Atoms) {
    if (Sign_Of(at.Charge) != f.Sigma_T) continue;
    if (pqn[static_cast<std::size_t>(f.P_T - 1)] == 0) return refuse(f.P_T);
    if (pqn[static_cast<std::size_t>(Species_Index(at) - 1)] == 0) return refuse(Species_Index(at));
  }
  return true;
}

std::vector<Energy_Factors> Factors(const BVS_Atom_List_Type& a, const Framework& f, const std::vector<int32_t>& pqn,
                                    float drmax) {
  std::vector<Energy_Factors> out;
  out.reserve(static_cast<std::size_t>(f.Atoms.Atom_Count));
  const int32_t pt = f.P_T - 1;
  const float pqn_t = static_cast<float>(pqn[static_cast<std::size_t>(pt)]);
  for (const Atom_Site_Type& at : f.Atoms.Atoms) {
    const int32_t q = Species_Index(at) - 1;
    const float o = at.Extra[0];
    Energy_Factors e;
    e.Counter = Sign_Of(at.Charge) != f.Sigma_T;
    e.Rho = 0.74f * (f.R_T + Radius_Row(a, q + 1));
    e.D = BVEL_Table_D0(pt, q) * o;
    e.Rm = BVEL_Table_Rmin(pt, q);
    e.Alpha = BVEL_Table_Alpha(pt, q);
    if (!e.Counter) {
      e.K = f.Q_T * at.Charge / std::sqrt(pqn_t * static_cast<float>(pqn[static_cast<std::size_t>(q)])) * o;
      e.Shift = std::erfc(drmax / e.Rho) / drmax;
    }
    out.push_back(e);
  }
  return out;
}

bool Tables_Cover(int32_t n, std::initializer_list<const Real_Matrix_Type*> tables) {
  for (const Real_Matrix_Type* t : tables)
    if (t->Rows < n || t->Columns < n) return false;
  return true;
}

void Write_BVEL_Pairs(Map_File& f, const BVS_Atom_List_Type& a) {
  for (int32_t c = 1; c <= a.N_Cations; ++c)
    for (int32_t n = a.N_Cations + 1; n <= a.N_Cations + a.N_Anions; ++n) {
      const int32_t i = c - 1, j = n - 1;
      f.Write("(2(A,I3,A,A4),/,3(A,F9.5),/,3(A,F9.5),A)", "   Type", c, ": ", Species_Row(a, c), " with type", n, ": ",
              Species_Row(a, n), "    D0  =", BVEL_Table_D0(i, j), "       Rmin =", BVEL_Table_Rmin(i, j),
              "  Alpha =", BVEL_Table_Alpha(i, j), "  Av. Coord.=", BVEL_Table_Nc(i, j), "    R0  =",
              BVEL_Table_R0(i, j), "   R-cutoff =", BVEL_Table_Cutoff(i, j),
              "   => Reference: " + bvs_detail::Reference_Text(Table_Ref(i, j)));
      f.Write("(2(A,A,A,F6.3,A),/)", "   Cation (Eff. radius): ", Species_Row(a, c), "(", Radius_Row(a, c), ")   ",
              "   Anion  (Eff. radius): ", Species_Row(a, n), "(", Radius_Row(a, n), ")");
    }
}

/// The report and the grid block of the energy map file.
struct BVEL_Report {
  std::string_view Atname;
  const std::vector<int32_t>* Pqn = nullptr;
  bool Window = false;
  float Delta = 0.0f, Vol = 0.0f, Emin = 0.0f;
  int32_t Npix = 0;
  bool Values_Block = true;
};

void Write_BVEL_File(Map_File& f, const BVS_Atom_List_Type& a, const Framework& fw, const Space_Group_Type& spg,
                     const Cell_Type& cell, float drmax, const BVEL_Report& r, const Grid_3D_Type<float>& e,
                     const std::vector<int32_t>& count) {
  Map_Heading(f, "BVEL", fw, spg, cell, drmax);
  f.Write("(A,/,A,/)",
          " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]",
          "   (data read from internal table or provided by the user)");
  Write_BVEL_Pairs(f, a);
  const auto& pqn = *r.Pqn;
  f.Write("(A,I3,A)", "   Principal Quantum Number (test ion): ", pqn[static_cast<std::size_t>(fw.P_T - 1)],
          " for species: " + Trim_Text(r.Atname));
  for (int32_t s = 1; s <= a.N_Spec; ++s)
    f.Write("(A,I3,A)", "   Principal Quantum Number: ", pqn[static_cast<std::size_t>(s - 1)],
            " for species: " + Species_Row(a, s));
  f.Write("(A)", " List of atoms  ");
  f.Write("(A)", "      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy ");
  for (const Atom_Site_Type& at : fw.Copy.Atoms)
    if (at.Active)
      f.Write("(A5,2A6,T20,6F12.5)", "Atom ", Trim_Text(at.Label), Scat_Field(at), at.Pos, at.Biso, at.Occ,
              at.Extra[0]);
  f.Write("(/,A)", " Expanded List of atoms  ");
  f.Write("(A)", "    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy ");
  for (int32_t n = 0; n < fw.Atoms.Atom_Count; ++n) {
    const Atom_Site_Type& at = fw.Atoms.Atoms[static_cast<std::size_t>(n)];
    f.Write("(I5,3A6,T23,6F12.5)", n + 1, " Atom ", Trim_Text(at.Label), Scat_Field(at), at.Pos, at.Biso, at.Occ,
            at.Extra[0]);
  }
  if (r.Window) {
    Window_Lines(f, cell, r.Delta, r.Vol);
    f.Write("(A,F10.4,A,I8)", "Minum Energy (in eV):", r.Emin, "  Number of pixels with Emin < Energy < Emin+Delta: ",
            r.Npix);
  }
  Grid_Lines(f, e.Nx, e.Ny, e.Nz);
  if (r.Values_Block) {
    Density_Block(f, e);
    return;
  }
  f.Write("(A)", "    X         Y         Z        Energy(eV)   #Contr.Terms");
  std::size_t p = 0;
  for (int32_t k = 0; k < e.Nz; ++k)
    for (int32_t j = 0; j < e.Ny; ++j)
      for (int32_t i = 0; i < e.Nx; ++i, ++p)
        f.Write("(3F10.5,F14.6,I12)", Grid_Point(i, j, k, e.Nx, e.Ny, e.Nz), e.Values[p], count[p]);
}

// ---------------------------------------------------------------------------
// The bond-valence map
// ---------------------------------------------------------------------------
/// A favourable position: fractional position, sum and deviation from the valence.
struct Favourable {
  std::array<float, 3> Pos{};
  float Sum = 0.0f;
  float Dev = 0.0f;
};

/// Offers a point with deviation below 0.15 to the list of favourable positions.
void Offer_Position(std::vector<Favourable>& list, std::size_t capacity, const Cell_Type& cell,
                    const std::array<float, 3>& p, float sum, float dev, float valence) {
  if (!(dev < 0.15f) || list.size() >= capacity) return;
  for (Favourable& e : list)
    if (Distance_Fractional(Atom_Vector{e.Pos[0], e.Pos[1], e.Pos[2]}, Atom_Vector{p[0], p[1], p[2]}, cell) < 0.8f) {
      if (dev < std::fabs(valence - e.Sum)) e = {p, sum, dev};
      return;
    }
  list.push_back({p, sum, dev});
}

/// The valence of a species: the number after its sign.
float Species_Valence(const std::string& s) {
  auto at = s.find('+');
  if (at == std::string::npos) at = s.find('-');
  float v = 0.0f;
  if (at != std::string::npos) (void)List_Read(s.substr(at + 1), v);
  return v;
}

}  // namespace

void Calc_BVEL_Map(const BVS_Atom_List_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                   std::string_view filecod, int32_t ndimx, int32_t ndimy, int32_t ndimz, std::string_view atname,
                   float drmax, std::optional<float> delta, float* vol, float* emin, int32_t* npix,
                   std::optional<bool> outp, Grid_3D_Type<float>* bvel) {
  if (bvel) *bvel = Grid_3D_Type<float>();
  if (a.Natoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
  if (!Tables_Cover(a.N_Spec, {&BVEL_Table_D0, &BVEL_Table_Rmin, &BVEL_Table_Alpha, &BVEL_Table_Nc, &BVEL_Table_R0,
                               &BVEL_Table_Cutoff})) {
    Set_Bond_Valence_Error("The bond-valence-energy pair tables are not set for the species of the atom list");
    return;
  }
  Framework fw;
  if (!Prepare_Framework(a, spg, atname, fw)) return;
  std::vector<int32_t> pqn;
  if (!Principal_Quantum_Numbers(a, fw, pqn)) return;
  const std::vector<Energy_Factors> factors = Factors(a, fw, pqn, drmax);

  Grid_3D_Type<float> e(ndimx, ndimy, ndimz);
  // Counts in 32 bits: a point may see more images within the cutoff than 2 bytes hold.
  std::vector<int32_t> count(e.Node_Count(), 0);
  if (npix) *npix = 0;
  std::size_t p = 0;
  for (int32_t k = 0; k < ndimz; ++k)
    for (int32_t j = 0; j < ndimy; ++j)
      for (int32_t i = 0; i < ndimx; ++i, ++p) {
        double em = 0.0, ec = 0.0;
        int32_t c = 0;
        For_Each_Image(fw, cell, Grid_Point(i, j, k, ndimx, ndimy, ndimz), drmax, [&](int32_t n, float d) {
          const Energy_Factors& f = factors[static_cast<std::size_t>(n)];
          ++c;
          if (f.Counter) {
            const float x = std::exp(f.Alpha * (f.Rm - d)) - 1.0f;
            em += f.D * (x * x - 1.0f);
          } else {
            ec += f.K * (std::erfc(d / f.Rho) / d - f.Shift);
          }
        });
        e.Values[p] = static_cast<float>(em + Coulomb_Constant * ec);
        count[p] = c;
      }

  BVEL_Report r;
  r.Atname = atname;
  r.Pqn = &pqn;
  r.Window = delta && vol && emin && npix;
  if (r.Window) {
    r.Delta = *delta;
    r.Emin = *std::min_element(e.Values.begin(), e.Values.end());
    r.Npix = static_cast<int32_t>(
        std::count_if(e.Values.begin(), e.Values.end(), [&](float v) { return v <= r.Emin + r.Delta; }));
    r.Vol = Grid_Volume(cell, r.Npix, ndimx, ndimy, ndimz);
    *emin = r.Emin;
    *npix = r.Npix;
    *vol = r.Vol;
  }
  if (outp) {
    Map_File f;
    if (Open_Map_File(filecod, f)) {
      r.Values_Block = *outp;
      Write_BVEL_File(f, a, fw, spg, cell, drmax, r, e, count);
      Close_Map_File(f);
    }
  }
  Grid_File(e, cell, "Bond Valence Energy Landscape", Trim_Text(filecod) + "_bvel");
  if (bvel) *bvel = std::move(e);
}

void Calc_BVS_Map(const BVS_Atom_List_Type& a, const Space_Group_Type& spg, const Cell_Type& cell,
                  std::string_view filecod, int32_t ndimx, int32_t ndimy, int32_t ndimz, std::string_view atname,
                  float drmax, std::optional<float> delta, float* vol) {
  if (a.Natoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
  if (!Tables_Cover(a.N_Spec, {&Table_d0, &Table_B0})) {
    Set_Bond_Valence_Error(" The bond-valence pair tables are not set for the species of the atom list");
    return;
  }
  Framework fw;
  if (!Prepare_Framework(a, spg, atname, fw)) return;
  fw.Copy = Atom_Site_List_Type();
  const float valence = Species_Valence(fw.S_T);
  const int32_t pt = fw.P_T - 1;

  Grid_3D_Type<float> m(ndimx, ndimy, ndimz);
  std::vector<Favourable> favourable;
  int64_t accepted = 0;
  std::size_t p = 0;
  for (int32_t k = 0; k < ndimz; ++k)
    for (int32_t j = 0; j < ndimy; ++j)
      for (int32_t i = 0; i < ndimx; ++i, ++p) {
        const std::array<float, 3> x = Grid_Point(i, j, k, ndimx, ndimy, ndimz);
        float b = 0.0f, rep = 0.0f;
        For_Each_Image(fw, cell, x, drmax, [&](int32_t n, float d) {
          const Atom_Site_Type& at = fw.Atoms.Atoms[static_cast<std::size_t>(n)];
          const int32_t q = Species_Index(at) - 1;
          if (Sign_Of(at.Charge) != fw.Sigma_T)
            b += at.Extra[0] * std::exp((Table_d0(pt, q) - d) / Table_B0(pt, q));
          else
            rep += std::pow(0.99f * (fw.R_T + Radius_Row(a, q + 1)) / d, 18.0f);
        });
        const float dev = std::fabs(b - valence);
        if (delta) {
          if (dev > *delta || rep > 0.01f) continue;
          ++accepted;
          m.Values[p] = b;
        } else {
          ++accepted;
          m.Values[p] = b;
          Offer_Position(favourable, static_cast<std::size_t>(ndimx), cell, x, b, dev, valence);
        }
      }
  std::vector<int32_t> order;
  if (!delta && !favourable.empty()) {
    std::vector<float> dev;
    for (const Favourable& e : favourable) dev.push_back(e.Dev);
    SORT(dev, static_cast<int32_t>(dev.size()), order);
  }
  const bool volume = delta && vol;
  if (volume) *vol = Grid_Volume(cell, accepted, ndimx, ndimy, ndimz);

  Map_File f;
  if (!Open_Map_File(filecod, f)) return;
  Map_Heading(f, "BVS", fw, spg, cell, drmax);
  f.Write("(/,A,/,A,/)", " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
          "   (data read from internal table or provided by the user)");
  bvs_detail::Pair_Parameters(a, f.Unit);
  f.Write("(A)", "! List ot atoms  ");
  for (int32_t i = 1; i <= a.Natoms; ++i) {
    const Atom_Site_Type& at = BVS_Atom(a, i);
    f.Write("(A,T20,5F12.5)", "Atom " + Trim_Text(at.Label) + "  " + Pad_Text(at.Scat_Symbol, 4), at.Pos, at.Biso,
            at.Occ);
  }
  if (volume) {
    Window_Lines(f, cell, *delta, *vol);
  } else if (!delta) {
    f.Write("(A)", "! List ot favourable positions for inserting the species " + Trim_Text(fw.S_T));
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Favourable& e = favourable[static_cast<std::size_t>(order[i] - 1)];
      f.Write("(A,I4,A,3F10.5,A,F8.3)", "#", static_cast<int32_t>(i + 1), "  Position: (", e.Pos, ")  Valence: ",
              e.Sum);
    }
  }
  Grid_Lines(f, ndimx, ndimy, ndimz);
  Density_Block(f, m);
  Close_Map_File(f);
  Grid_File(m, cell, "Bond Valence Map", Trim_Text(filecod) + "_bvs");
}

}  // namespace orvl
