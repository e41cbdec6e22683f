// pattern_phase_dialogs.hpp
// The section dialogs of the patterns and phases of a control file: walking through them,
// adding and deleting them; per pattern its data file, kind of data, wavelengths, range and
// peak shape, its geometry, corrections and resolution file, its user scattering sets, its
// background type and excluded regions; per phase its name, kind of calculation, weight
// coefficient, contribution to each pattern and symmetry (symbol, operators, magnetic and
// displacement matrices, basis functions). Each dialog loads its resource, fills it from the
// model, serves its own messages and unloads; the model is edited in place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"
#include "programs/pelquin/pelquin.hpp"
#include "refinement/dims/phase_kinds.hpp"

namespace pelquin {

// ---- resources ----
inline constexpr std::int32_t Dialog_Patterns_Info = 107, Dialog_Profile_Data = 300, Page_Data_File = 304,
                              Page_Job = 303, Page_Range_Shape = 109, Dialog_Geometry = 302, Page_Irf = 121,
                              Page_Corrections = 301, Dialog_Scattering_Sets = 122, Dialog_Background = 118,
                              Dialog_Excluded = 119, Dialog_Phases_Info = 101, Dialog_Contribution = 168,
                              Dialog_Symmetry = 148, Page_Operators = 145, Page_Matrices = 149,
                              Page_Irreps = 150;
/// The pages of the contribution dialog, one per pattern (patterns 1 to 7).
inline constexpr std::int32_t Contribution_Pages[7] = {216, 217, 218, 219, 220, 221, 222};
/// Phases the editor's phase dialogs handle.
inline constexpr std::int32_t Editor_Phases = 16;

/// The buttons that move through the list of patterns or of phases.
inline constexpr std::int32_t Id_List_First = 1136, Id_List_Previous = 1137, Id_List_Add = 1138,
                              Id_List_Delete = 1139, Id_List_Next = 1140, Id_List_Last = 1141;
/// Enables or disables the first, previous, delete, next and last buttons.
void Navigation_Buttons(bool first, bool previous, bool del, bool next, bool last);
/// The buttons once a deletion leaves the list at position `current` of `count`.
void Buttons_After_Delete(std::int32_t current, std::int32_t count);

/// The resources of the dialogs of patterns and phases, added to the editor's resources.
std::vector<kit::Dialog_Resource> Pattern_Phase_Resources();

// ---- patterns (patterns_dialog.cpp, pattern_dialogs.cpp) ----
void Dialog_Patterns(Pelquin_Type& e);
void Dialog_PatDataFile(Pelquin_Type& e, std::int32_t& i);
void Dialog_PatGeometry(Pelquin_Type& e, std::int32_t& i);
void Dialog_PatScatterForm(Pelquin_Type& e, std::int32_t& i);
void Dialog_PatBackground(Pelquin_Type& e, std::int32_t& i);
void Dialog_PatExcludeReg(Pelquin_Type& e, std::int32_t& i);

/// One row of the anode table: symbol and Kalpha1, Kalpha2, Kbeta in angstroms.
struct Anode_Type {
  const char* Symbol;
  float Kalpha1, Kalpha2, Kbeta;
};
/// The anodes of laboratory X-ray tubes, in the order of the anode choice.
inline constexpr Anode_Type ANODE_WAVELENGTHS[7] = {
    {"CR", 2.28988f, 2.29428f, 2.08480f}, {"FE", 1.93631f, 1.94043f, 1.75650f}, {"CU", 1.54059f, 1.54431f, 1.39220f},
    {"MO", 0.70932f, 0.71360f, 0.63225f}, {"AG", 0.55942f, 0.56380f, 0.49708f}, {"CO", 1.78919f, 1.79321f, 1.62083f},
    {"NI", 1.65805f, 1.66199f, 1.50017f}};
/// The anode (1 to 7) whose Kalpha1 is `lambda1` within 0.0001, 0 for none: the last of
/// Cr to Co that matches, Ni before all.
std::int32_t Anode_Of(float lambda1);

// ---- phases (phases_dialog.cpp, symmetry_dialog.cpp) ----
void Dialog_Phases(Pelquin_Type& e);
void Dialog_PhaPatContrib(Pelquin_Type& e, std::int32_t& p);
/// Fills the page of pattern `k` (the current dialog) from phase `p`, and stores it back.
void PhaPatContrib_Put_Page(Pelquin_Type& e, std::int32_t p, std::int32_t k);
void PhaPatContrib_Get_Page(Pelquin_Type& e, std::int32_t p, std::int32_t k);
void Dialog_PhaSymmetry(Pelquin_Type& e, std::int32_t& p, ks::Phase_Kind jbt);

/// The working values of the symmetry dialog, filled into its pages by Fill_Symmetry_Pages.
struct Symmetry_Work_Type {
  std::int32_t Phase = 0;
  ks::Phase_Kind Jbt = ks::Phase_Kind::Crystal;
  ks::Symmetry_Input Isy = ks::Symmetry_Input::Symbol;  ///< the symbol, operators or basis functions
  std::string Symbol;
  std::int32_t Nsym = 0;
  std::int32_t MagMat = 0;  ///< Ireps with basis functions
  std::int32_t DepMat = 0;
};
void Fill_Symmetry_Pages(Pelquin_Type& e, const Symmetry_Work_Type& w);

}  // namespace pelquin
