// dunvarel.hpp
// The propagation-vector search dunvarel: the satellite input file (.sat), the parent
// reflections and the scoring of a trial k by its satellites, the special vectors and the
// grid, the ranked solutions and the result file (.kup). Everything a run keeps lives in one
// Dunvarel_Run_Type record, created by the driver and passed by reference.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/text/program_stop.hpp"

namespace dunvarel {

/// An input error: the message (naming the file and line where there is one), for the screen.
using Dunvarel_Error = orvl::Program_Stop;

inline constexpr int32_t Max_Observations = 80;
inline constexpr int32_t Max_Solutions = 6000;
inline constexpr int32_t Max_Parents = 50000;
inline constexpr int32_t Max_Candidates = 24;
inline constexpr int32_t N_Special_Kvectors = 90;
/// The grid of trial vectors: at most this many points, (K_DIV + 1) per axis multiplied.
inline constexpr int64_t Max_Grid_Points = 100000000;
/// dtt1 values (microseconds per angstrom) the conversions take.
inline constexpr float Max_Dtt1 = 1.0e6f;
inline constexpr std::size_t Title_Length = 132;
inline constexpr std::size_t Line_Length = 132;

/// The input record of the .sat file, with its defaults.
struct Sat_Input_Type {
  std::string Title;
  int32_t Lattice = 1;  // 1 P, 2 R, 3 F, 4 I, 5 C, 6 A, 7 B
  int32_t Harmonic = 0;
  std::array<float, 6> Cell{};
  float Lambda = 1.0f;
  float Dtt1 = 0.0f;
  float Tolerance = 0.3f;
  bool CW = true;
  bool TOF = false;
  bool Long_Output = false;
  bool Short_Output = true;
  int32_t NSol = 10;
  bool Commensurate_Only = false;
  std::array<float, 3> K_Min{0.0f, 0.0f, 0.0f};
  std::array<float, 3> K_Max{1.0f, 1.0f, 1.0f};
  std::array<int32_t, 3> K_Div{200, 200, 200};
  int32_t N_Obs = 0;
  std::vector<float> Dstar_Obs;
  std::vector<float> Pos_Obs;
  std::vector<float> Dstar_Err;
  float R_Expected = 0.0f;
  float Threshold = 0.0f;
  bool Cell_Given = false;
  bool List_Given = false;
};

struct Hkl_Triple {
  int32_t H = 0, K = 0, L = 0;
};

/// One entry of the ranked list.
struct Solution_Type {
  std::array<float, 3> K{0.0f, 0.0f, 0.0f};
  float R = 30.0f;
};

/// The candidates of every observation: a count and up to 24 indices (from 0) into the
/// calculated satellite list, in increasing order.
struct Candidate_Table_Type {
  std::vector<int32_t> Count;                                   // N_Obs entries
  std::vector<std::array<int32_t, Max_Candidates>> Index;      // N_Obs entries
};

struct Dunvarel_Run_Type {
  std::string Input_Name;
  std::string Result_Name;
  Sat_Input_Type Input;

  // Metric and parents, built once per search.
  std::array<float, 6> G{};  // g11 g22 g33 g12 g13 g23
  std::array<int32_t, 3> Hkl_Max{};
  std::vector<Hkl_Triple> Parent_Reflections;
  int32_t M = 0;

  // Scoring of the current trial: 2M entries with a harmonic index, M otherwise.
  std::vector<float> Satellite_Dstar;
  Candidate_Table_Type Satellite_Candidates;

  // The ranked list and the saved indexing of its first entry.
  std::vector<Solution_Type> Best_Solutions;
  int32_t Best_Special = 0;  // number in the table, 0 when none
  float Best_Special_R = 0.0f;
  int64_t Trials = 0;
  int64_t Accepted = 0;
  Candidate_Table_Type Saved_Candidates;
  std::vector<float> Saved_Dstar;

  /// The grid phase skips the parents whose satellites cannot reach any observation of a run
  /// of trials; off, every trial scores every parent (the same results, slower).
  bool Prune_Grid = true;
};

/// The 90 special vectors, in their order.
extern const std::array<std::array<float, 3>, N_Special_Kvectors> Special_Kvectors;

// Driver.
/// Input and result names from the command-line argument.
void Set_File_Names(const std::string& argument, std::string& input_name, std::string& result_name);
/// The whole run after the banner and the names: result file, input, search, processor time.
/// Throws Dunvarel_Error on an input error (the result file is then empty).
void Run_Dunvarel(Dunvarel_Run_Type& run, std::ostream& screen);

// The .sat file.
/// Reads the lines of `file_name` into `run.Input`; throws Dunvarel_Error on an input error.
void Read_Sat_Lines(Dunvarel_Run_Type& run, const std::vector<std::string>& lines, const std::string& file_name);
void Read_Sat_File(Dunvarel_Run_Type& run, std::ostream& screen, std::ostream& kup);
void Write_Sat_Echo(const Dunvarel_Run_Type& run, std::ostream& kup);

// Scoring.
/// Metric, index limits and parents; writes the two preparation lines to `kup`.
void Prepare_Parents(Dunvarel_Run_Type& run, std::ostream& kup);
/// The reciprocal metric and the box of parents that holds the parent of every satellite the
/// search can match.
void Compute_Metric(Dunvarel_Run_Type& run);
void Generate_Parents(Dunvarel_Run_Type& run);
float Dstar_Of(const std::array<float, 6>& g, float x, float y, float z);
void Satellite_Dstar(Dunvarel_Run_Type& run, const std::array<float, 3>& k, int32_t n);
bool Match_Satellites(Dunvarel_Run_Type& run, int32_t n_satellites);
float Satellite_Rfactor(const Dunvarel_Run_Type& run, int32_t n_obs);

// Search and listing.
void Search_Kvector(Dunvarel_Run_Type& run, std::ostream& screen, std::ostream& kup);
/// Ranks an accepted trial; `inclusive` makes an equal R a new best. A k already listed is
/// not listed again.
void Insert_Solution(Dunvarel_Run_Type& run, const std::array<float, 3>& k, float r, bool inclusive);

}  // namespace dunvarel
