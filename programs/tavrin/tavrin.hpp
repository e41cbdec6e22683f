// tavrin.hpp
// The structure optimiser tavrin: the state of one run, the cost-function selection and its
// input, the observed data and their readers, the general cost function with its terms, the
// result files and the run itself. Everything a run keeps lives in one Tavrin_Run_Type
// record, created by the run and passed by reference.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/program_stop.hpp"
#include "library/atoms/atom_records.hpp"
#include "library/bondvalence/bvs_energy_calc.hpp"
#include "library/formats/structure_files.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/simulated_annealing/simulated_annealing.hpp"
#include "library/structure_factors/structure_factors.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace tavrin {

using orvl::Atom_Site_List_Type;
using orvl::BVS_Atom_List_Type;
using orvl::Cell_Type;
using orvl::File_Lines_Type;
using orvl::Hkl_List_Type;
using orvl::Hkl_Vector;
using orvl::Real_Matrix_Type;
using orvl::SimAnn_Conditions_Type;
using orvl::SimAnn_MStateV_Type;
using orvl::SimAnn_StateV_Type;
using orvl::Space_Group_Type;
using orvl::StrFactor_Work_Type;

/// A stop of the run: the message (written to the listing already; main writes it on the
/// screen), the exit status, and whether FINISH_PROMPT is due before the exit.
using Tavrin_Stop = orvl::Program_Stop;

// ---------------------------------------------------------------------------
// Cost-function selection
// ---------------------------------------------------------------------------
inline constexpr int32_t N_Cost_Terms = 12;

/// The term numbers of the selection.
enum Cost_Term : int32_t {
  C_F2obs_F2cal = 0, C_Fobs_Fcal, C_Dis_Restr, C_Ang_Restr, C_Tor_Restr, C_Bond_Valence, C_Coulomb,
  C_FoFc_Powder, C_Coordination, C_Anti_Bump, C_Powder_Profile, C_Powder_WProfile
};

struct CostFunctPars_Type {
  std::array<float, N_Cost_Terms> Term_Cost{};
  std::array<int32_t, N_Cost_Terms> Active{};
  std::array<float, N_Cost_Terms> Weight{};
  float Dmax = 3.2f;
  float Wavelength = 0.0f;
  float Coord_Scale = 0.0f;
  int32_t Max_Coor = 0;
  int32_t N_AntiBump = 0;
  std::vector<std::string> AB_Species1;  // 2 characters each
  std::vector<std::string> AB_Species2;
  std::vector<float> AB_Dmin;
  std::vector<int32_t> AB_Power;
  std::string Radiation = "NUC";
};

inline constexpr std::size_t Cost_Error_Mess_Length = 132;

// ---------------------------------------------------------------------------
// Observed data
// ---------------------------------------------------------------------------
struct Obs_Group_Type {
  int32_t Nref = 0;
  std::vector<Hkl_Vector> Hkl;
  std::vector<int32_t> Member_Code;
  std::vector<int32_t> Refl_Index;  // positions in Obs_Reflections, from 1
  float Gobs = 0.0f;
  float SGobs = 0.0f;
};

struct Obs_Group_List_Type {
  int32_t N_Groups = 0;
  std::vector<Obs_Group_Type> Groups;
};

struct Profile_Point_Type {
  float Yobs = 0.0f, Ycal = 0.0f, Backg = 0.0f, Var = 0.0f, X = 0.0f;
  int32_t NContrib = 0;
  int32_t Ref1 = 0, Ref2 = 0;  // positions in Obs_Reflections, from 1
  std::vector<float> Contrib;
};

struct Profile_List_Type {
  int32_t N_Points = 0;
  std::vector<Profile_Point_Type> Points;
};

inline constexpr std::size_t Obs_Error_Mess_Length = 256;

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------
struct Tavrin_Run_Type {
  std::string File_Code;
  int32_t Listing = -1;  // unit of the listing
  File_Lines_Type File_List;
  File_Lines_Type Restr_List;
  bool Restraints_From_File = false;
  Cell_Type Cell;
  Space_Group_Type SpG;
  Atom_Site_List_Type Atm;
  Atom_Site_List_Type Atm_Sol;
  std::string VTL_Commands;
  bool Viewer_Commands = false;
  bool Local_Opt = false;
  std::string Hkl_File;
  std::string Profile_File;
  float Min_Dspacing = 0.0f;
  bool Weighted_Profile = false;
  int32_t Variance_Mode = 0;
  std::string Cif_Title;
  std::string Viewer_Failure;  // why the viewer file could not be written; "" while it could
  SimAnn_Conditions_Type Conditions;
  SimAnn_StateV_Type StateV;
  SimAnn_MStateV_Type MStateV;

  // The cost-function selection and the bond-valence list.
  CostFunctPars_Type CostFunctPars;
  BVS_Atom_List_Type Ac_BVS;
  bool Cost_Error = false;
  std::string Cost_Error_Mess;

  // Observed data.
  Hkl_List_Type Obs_Reflections;
  Obs_Group_List_Type Obs_Groups;
  Profile_List_Type Profile_Points;
  float Lambda_Obs = 0.0f;
  float Sum_Obs = 0.0f;
  std::vector<float> TwoTheta_Obs;
  float Profile_Yobs_Sum = 0.0f;
  float Mean_Variance = 0.0f;
  int32_t Max_Refl_Index = 0;
  bool Obs_Error = false;
  std::string Obs_Error_Mess;

  // State of the cost functions between calls.
  StrFactor_Work_Type SF_Work;
  float Scale = 1.0f;
  std::vector<int32_t> Moved_Atom = {0};  // the one-atom list of the structure-factor update
  Real_Matrix_Type Metric;                 // the cell's direct metric tensor, for the angles
};

// Cost-function input.
void Readn_Set_CostFunctPars(Tavrin_Run_Type& run, const File_Lines_Type& lines);
void Write_CostFunctPars(const Tavrin_Run_Type& run, int32_t unit);
void Write_FinalCost(const Tavrin_Run_Type& run, int32_t unit);
/// Refuses a selection whose cost cannot be finite (no term, zero normalisers).
void Check_Cost_Normalisers(Tavrin_Run_Type& run);

// Observed data.
void Read_Int_Reflections(Tavrin_Run_Type& run, const std::string& file_name, bool friedel);
void Read_Int_Groups(Tavrin_Run_Type& run, const std::string& file_name, bool friedel);
void Read_Profile_Obs(Tavrin_Run_Type& run, const std::string& file_name);

// Cost functions.
void General_Cost_Function(Tavrin_Run_Type& run, std::span<const float> v, float& cost);
void Cost_F2obs_F2cal(Tavrin_Run_Type& run, float& cost);
void Cost_Fobs_Fcal(Tavrin_Run_Type& run, float& cost);
void Cost_Dis_Restr(Tavrin_Run_Type& run, float& cost);
void Cost_Dis_Restr_Atom(Tavrin_Run_Type& run, int32_t atom, float& cost);
void Cost_Ang_Restr(Tavrin_Run_Type& run, float& cost);
void Cost_Ang_Restr_Atom(Tavrin_Run_Type& run, int32_t atom, float& cost);
void Cost_Tor_Restr(Tavrin_Run_Type& run, float& cost);
void Cost_Tor_Restr_Atom(Tavrin_Run_Type& run, int32_t atom, float& cost);
void Cost_FoFc_Powder(Tavrin_Run_Type& run, float& cost);
void Cost_Coordination(Tavrin_Run_Type& run, float& cost);
void Cost_Anti_Bump(Tavrin_Run_Type& run, float& cost);
void Cost_Powder_Profile(Tavrin_Run_Type& run, float& cost);

// Result files. Each is written whole or keeps its earlier text; a writer that returns a text
// returns "" when its file reached the disk, else the message naming the file and why.
/// The viewer file of the annealing, rewritten at each call: one that cannot be written sets
/// run.Viewer_Failure (said on the console and in the listing) and is written no more.
void Write_VTL(Tavrin_Run_Type& run, std::string_view viewer_text, std::span<const float> v, float cost);
[[nodiscard]] std::string Write_VESTA_File(Tavrin_Run_Type& run);
[[nodiscard]] std::string Write_Prf_File(const Tavrin_Run_Type& run, const std::string& code);
void Write_FoFc_List(const Tavrin_Run_Type& run, int32_t unit, std::optional<std::string_view> radiation);
void Write_Gobs_List(Tavrin_Run_Type& run, int32_t unit, std::optional<std::string_view> radiation);
/// What is wrong with viewer commands the writers cannot hold (count, length, CONN/POLY
/// commands per atom); empty when they fit.
std::string Check_Viewer_Commands(const Tavrin_Run_Type& run);

/// The steps of a run before the annealing, on run.File_Code + ".qkd" with the listing
/// open on run.Listing: structure, cost-function instructions, restraints, refinement
/// codes, observations, structure factors and annealing conditions. A stop throws Tavrin_Stop.
void Set_Up_Run(Tavrin_Run_Type& run);

/// The run: command line, input, annealing and results. Returns 0 after a normal end, -1
/// when no file code was given (the program ends at once, without its closing prompt);
/// a stop throws Tavrin_Stop after writing its message to the listing.
int Run_Tavrin(const std::vector<std::string>& args);

}  // namespace tavrin
