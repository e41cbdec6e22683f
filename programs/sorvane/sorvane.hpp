// sorvane.hpp
// The single-crystal data reduction sorvane: the .red instruction file with its twin-law
// block, the reflection file in its eleven layouts, the symmetry of the run, the merging of
// equivalent reflections with its statistics, and the .int, .rej and .out files. Everything
// a run keeps lives in one Sorvane_Run_Type record, created by the driver and passed by
// reference.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/math/matrix_3d.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/metrics/kvector_groups.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"
#include "library/text/file_units.hpp"
#include "library/text/field_fit.hpp"
#include "library/text/program_stop.hpp"

namespace sorvane {

using Vec3 = orvl::Vector_3<float>;
using Mat3 = orvl::Matrix_3<float>;

/// A fatal error of a run: the message for the console, naming the file and line where there
/// is one, and the exit status of the program.
using Sorvane_Error = orvl::Program_Stop;

inline constexpr int32_t Max_Reflections = 400000;
/// The narrowest field intensities and sigmas are written in (the listing and the .rej file).
inline constexpr orvl::Field_Type Intensity_Field{12, 3};
inline constexpr int32_t Max_Domains = 24;
inline constexpr int32_t Max_Kvectors = 48;
inline constexpr std::size_t Title_Length = 256;
inline constexpr std::size_t Spgr_Length = 20;

/// The comment of a group in the listing and the .int file, indexed by its dubious flag.
inline constexpr const char* Dubious_Text[2] = {"", " <- Dubious reflection"};

/// The twin law of the instruction file. Domain tables are indexed by domain number - 1.
struct Twin_Block_Type {
  std::string Name;              // 80 characters
  int32_t Type = 0;              // 1 to 4
  Mat3 Transformation{};         // TWIN_trf
  Mat3 UB{};                     // TWIN_ubm
  float Lambda = 0.0f;
  std::string Instrument;        // 6 characters
  std::string Domain_Group;      // 20 characters
  bool Trf_Given = false;
  bool Ub_Given = false;
  bool Spg_Given = false;
  bool Complete = false;
  int32_t N_Domains = 0;
  std::array<Vec3, Max_Domains> Axis{};
  std::array<float, Max_Domains> Angle{};
  std::array<Mat3, Max_Domains> Rotation{};
  std::array<Mat3, Max_Domains> Domain_Matrix{};
  std::array<Mat3, Max_Domains> Domain_Inverse{};
  Mat3 UB_Inverse{};
};

/// The settings of a run, each keyword with its presence flag.
struct Run_Settings_Type {
  bool File_Mode = false;        // an instruction file was given
  std::string Title;
  std::string Control_File;
  std::string Reflection_File;
  std::string Output_Code;
  bool Kvec_Given = false;
  Vec3 Kvec{};
  bool Trans_Given = false;
  Mat3 Trans{};                  // new = Trans old, by rows
  bool Scale_Given = false;
  float Scale = 1.0f;
  bool Stati = false;
  bool Spgr_Given = false;
  std::string Spgr;              // 20 characters
  bool Epsil_Given = false;
  float Epsil = 0.01f;
  bool Friedel_Law = true;
  bool Cell_Given = false;
  std::array<float, 6> Cell_Parameters{};
  orvl::Cell_Type Cell;
  bool Wave_Given = false;
  float Wave = 0.0f;
  bool Hkl_T_Given = false;
  int32_t Hkl_T = 1;
  bool Warn_Given = false;
  float Warn = 0.25f;
  bool Powde = false;
  bool Twin_Given = false;
  bool Domai = false;
};

/// The per-reflection columns, reflection i at index i - 1.
struct Reflection_Store_Type {
  int32_t N = 0;
  std::vector<int32_t> Numor;
  std::vector<Vec3> Hr;
  std::vector<std::array<int32_t, 3>> Ih;
  std::vector<float> Intens;
  std::vector<float> Sigma;
  std::vector<std::array<float, 4>> Ang;
  std::vector<int32_t> Domain_Code;
  std::vector<int32_t> Ivk;
  std::vector<int32_t> Cod;
  std::vector<float> Lambda;
  std::vector<float> Twotheta;
  std::vector<float> Absorpt;
  std::vector<float> Tbar;
  std::vector<int32_t> Line;  // line of the reflection file (from 1), for the messages
};

/// One independent reflection of the merge.
struct Group_Type {
  int32_t Ini = 0;               // observation number of the leader (from 1)
  int32_t Fin = 0;
  int32_t Neqv = 0;
  float Inten = 0.0f;
  float Sig = 0.0f;
  float Sig_Prop = 0.0f;
  int32_t Dubious = 0;
  int32_t Star_Arm = 0;
  std::array<int32_t, 3> Ihg{};
};

/// The figures of the statistics block.
struct Reduction_Figures_Type {
  int32_t N_Groups = 0;
  int32_t N_Absent = 0;
  int32_t N_With_Equivalents = 0;
  double Sum_Sig = 0.0;
  float R_Internal = 0.0f;
  float R_Weighted = 0.0f;
  float Average_Intensity = 0.0f;
  float Average_Sigma = 0.0f;
};

struct Sorvane_Run_Type {
  Run_Settings_Type Settings;
  Twin_Block_Type Twin_Block;
  Reflection_Store_Type Reflection_Store;
  std::vector<Vec3> Kvec_List;   // layout 7 with KVEC, at most 48
  bool Real_Index_Mode = false;
  std::string Record_Format;     // layout 3 and 7 format of the file, 50 characters
  std::string Layout5_Format;
  std::string Last_Line;         // the last text line held, for the too-few message
  orvl::Space_Group_Type SpG;
  orvl::Space_Group_Type SpG_Dom;
  orvl::Group_k_Type Gk;
  std::vector<int32_t> Group_Of;  // per observation: leader number, 0 while not merged
  std::vector<Group_Type> Group_List;
  Reduction_Figures_Type Figures;
  int32_t N_Domain_Rejected = 0;
  double Domain_Rejected_Sum = 0.0;

  // Units of the listing, the intensity and the reject files (0 when not open).
  int Out_Unit = 0;
  int Int_Unit = 0;
  int Rej_Unit = 0;
  std::istream* Console_In = nullptr;
  std::ostream* Screen = nullptr;
};

/// The indices are integral within the run's tolerance.
bool Is_Integral(const Vec3& h);
/// Each component rounded to the nearest integer, halves away from zero.
Vec3 Rounded(const Vec3& h);
/// The nearest integer indices.
std::array<int32_t, 3> Nearest_Indices(const Vec3& h);

// Driver.
/// The instruction-file name of a command-line argument: the argument whole, with ".red"
/// appended unless it already ends in ".red"; "" (for an empty or blank argument) selects
/// the dialogue.
std::string Control_File_Name(const std::string& argument);
/// One whole run. Throws Sorvane_Error on a fatal error, or when an output cannot be written:
/// the listing (.out) then tells why, and the .int and .rej files of an earlier run stay.
void Run_Sorvane(Sorvane_Run_Type& run, const std::string& argument);
/// Writes `text` as one line of the listing.
void Out_Line(Sorvane_Run_Type& run, const std::string& text);
void Rej_Line(Sorvane_Run_Type& run, const std::string& text);
void Int_Line(Sorvane_Run_Type& run, const std::string& text);
void Screen_Line(Sorvane_Run_Type& run, const std::string& text);

// The instruction file.
/// Reads the title, the two names and the keyword lines (with the twin block) of the lines
/// of `file_name`; throws Sorvane_Error naming the file and line of a value that cannot be read.
void Read_Instructions(Sorvane_Run_Type& run, const std::vector<std::string>& lines, const std::string& file_name);
/// Reads the twin-law block from lines[first] on; returns the index of the line after the
/// last one read. Messages of unreadable items go to the screen.
std::size_t Read_Twin_Block(Sorvane_Run_Type& run, const std::vector<std::string>& lines, std::size_t first,
                            const std::string& file_name);
/// The lines of a text file, without their line ends; false when it cannot be opened.
bool Read_Text_Lines(const std::string& path, std::vector<std::string>& lines);

// The reflection file.
/// Reads the reflection lines in the layout of HKL_T into the store, applying the index
/// rules and floors; checks the count and orders the store by its key.
void Read_Reflections(Sorvane_Run_Type& run, const std::vector<std::string>& lines);
/// Rewrites every column of the store in the order of ascending key (ang(1)); equal keys
/// keep their reading order.
void Order_By_Key(Reflection_Store_Type& store);
/// Throws Sorvane_Error naming the reflection file and the line of reflection `d` (from 0)
/// when `value`, its `what`, cannot be written in `field`.
void Check_Output_Field(const Sorvane_Run_Type& run, const char* what, float value, orvl::Field_Type field, int32_t d);
/// Writes the description of the layout into the listing.
void Write_Layout_Description(Sorvane_Run_Type& run);
/// The format of a layout-5 file deduced from its first line; `announce` tells whether the
/// console line "=> Will use format " is due.
std::string Layout5_Format(const std::string& first_line, bool& announce);

// Symmetry, merging and output.
/// The stages after the listing head: symmetry, twin law, merge, output and statistics.
void Run_Reduction(Sorvane_Run_Type& run);
void Prepare_Symmetry(Sorvane_Run_Type& run);
void Merge_Equivalents(Sorvane_Run_Type& run);
void Reduction_Statistics(Sorvane_Run_Type& run);
void Write_Statistics(Sorvane_Run_Type& run);
/// Writes the .int file (and its part of .rej) in the layout the settings select.
void Write_Reduced_Intensities(Sorvane_Run_Type& run);
/// The domain-averaged records of propagation-vector data; returns their number.
int32_t Domain_Average(Sorvane_Run_Type& run, int32_t nsel);
/// The scattering vector, in the crystal frame, of the normal-beam angles (degrees).
Vec3 Normal_Beam_Q(float lambda, float gamma, float omega, float nu);

// Twin laws.
/// Lists the twin law and builds its domain matrices (nothing without a complete block).
void Setup_Twin_Law(Sorvane_Run_Type& run);
/// The indices of a reflection in every domain and their codes: 1 contributes, 0 does not,
/// -1 absent in the domain group.
struct Domain_Indices_Type {
  std::array<Vec3, Max_Domains> H{};
  std::array<int32_t, Max_Domains> Code{};
};
void Twin_Domain_Indices(Sorvane_Run_Type& run, const Vec3& h, const std::array<float, 4>& angles,
                         Domain_Indices_Type& result);
/// Two-theta, omega, chi and phi (degrees) of the reciprocal vector UB h in bisecting geometry.
std::array<float, 4> Bisecting_Angles_From_UB(Sorvane_Run_Type& run, const Mat3& ub, const Vec3& h, float lambda);
/// The twin-law form of the .int file and the domain-rejected groups in .rej.
void Write_Twin_Intensities(Sorvane_Run_Type& run);

}  // namespace sorvane
