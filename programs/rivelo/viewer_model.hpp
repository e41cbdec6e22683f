// viewer_model.hpp
// The model of the reciprocal-space viewer rivelo: the crystal, its radiation and
// instrument, the reflection lists, the reciprocal nets, the measured spots, angle
// records and electron-diffraction planes, and the view of a net. One record holds it
// all and every routine of the viewer takes it by reference; the routines declared here
// compute, read and index, and draw nothing.
//
// Conventions:
// - Reals are single precision; lengths in angstrom, reciprocal lengths in 1/angstrom,
//   angles in degrees.
// - Spot numbers (the basis-spot words of a plane) count from 1, 0 meaning "no spot";
//   Spot_Index turns one into a position of the spot arrays.
// - The console listings (banner, processed planes, the cell search) go to `Console`.
#pragma once
#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "library/atoms/atom_records.hpp"
#include "library/instrument/diffractometer_geometry.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/reflections/hkl_utilities.hpp"
#include "library/structure_factors/structure_factors.hpp"
#include "library/symmetry/crystallographic_symmetry.hpp"

namespace rivelo {

using orvl::Hkl_Vector;
using Vec3 = orvl::Vector_3<float>;
using Mat3 = orvl::Matrix_3<float>;

inline constexpr int32_t Max_Cells = 3;
inline constexpr int32_t Max_ED_Planes = 40;
inline constexpr std::size_t File_Name_Length = 150;

/// Measuring geometries of `Dif_Geom`.
inline constexpr int32_t Geom_None = -1;
inline constexpr int32_t Geom_Bisecting = 0;
inline constexpr int32_t Geom_4C_0D = 1;
inline constexpr int32_t Geom_4C_2D = 2;
inline constexpr int32_t Geom_NB_0D = 3;
inline constexpr int32_t Geom_NB_2D = 4;
inline constexpr int32_t Geom_ED_Planes = 5;

/// One measured spot of an angle file: the detector and sample angles, the position on
/// an area detector, the intensity (0 to 100 after reading) and its scattering vector.
struct Angle_Rec {
  float Gamma = 0.0f;
  float Nu = 0.0f;
  float Omega = 0.0f;
  float Chi = 0.0f;
  float Phi = 0.0f;
  float X = 0.0f;
  float Y = 0.0f;
  float Intensity = 0.0f;
  Vec3 Z{};
};
/// Word 1 to 8 of an angle record (gamma, nu, omega, chi, phi, x, y, intensity), as the
/// angle-file layouts number them.
float& Angle_Word(Angle_Rec& rec, int32_t word);

/// One measured reciprocal point: position in reciprocal-lattice units and intensity.
struct Point_Rec {
  Vec3 Position{};
  Vec3 Spare{};
  float Intensity = 0.0f;
};

/// One measured electron-diffraction plane.
struct ED_Plane {
  float U1 = 0.0f;         // u1 module, 1/angstrom after scaling by the camera constant
  float U2 = 0.0f;         // u2 module
  float Angle = 0.0f;      // angle between u1 and u2
  float Ref_Angle = 0.0f;  // tilt of the plane about the x axis of the 3-D view
  Hkl_Vector H1{};         // indices of the first basis vector (from the plane indexing)
  Hkl_Vector H2{};         // indices of the second basis vector
  char Centring = ' ';
  int32_t State = 0;       // odd: the plane is shown and takes part
  int32_t Spot1 = 0;       // spot number of the first basis vector, 0 when not made
  int32_t Spot2 = 0;       // spot number of the second basis vector
};

/// The position-sensitive detector of the input's psd_data block.
struct Viewer_Detector_Type {
  std::string name_inst = std::string(12, ' ');
  orvl::PSD_Geometry_Type Geometry{};
};

/// The whole model of the viewer.
struct Viewer_Model_Type {
  // Crystal
  std::string Title = std::string(80, ' ');
  std::array<orvl::Cell_Type, Max_Cells> Cells{};
  int32_t N_Cells = 0;
  orvl::Space_Group_Type SpG;
  orvl::Atom_Site_List_Type Atoms;
  std::string Laue_Text = std::string(5, ' ');
  std::string Radiation = std::string(10, ' ');
  std::string Rad_Code = "XRA";

  // Resolution, wavelength and instrument
  float D_Min = 1.0f;
  float D_Max = 50.0f;
  float Lambda = 1.54056f;
  std::array<float, 6> XYZ_Limits{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
  float Int_Min = 0.0f;
  float Int_Max = 100.0f;
  float Det_Dist = 0.0f;
  int32_t Dif_Geom = Geom_None;
  Viewer_Detector_Type PSD_Detector;

  // File names
  std::string Input_File;
  std::string Hkl_File;
  std::string Ref_File;
  std::string Eld_File;

  // Reflection lists and the lattice points drawn
  orvl::Hkl_List_Type Refl_List;
  /// Number of the numbers on the last line of the reflection file (5 keeps the file's
  /// reflections when structure factors are computed).
  int32_t Hkl_Last_Count = 0;
  orvl::Hkl_List_Type Net_List;
  std::vector<Vec3> Net_Xyz;

  // Spots
  int32_t N_Spots = 0;
  std::vector<std::array<float, 5>> Spot_Val;  // x, y, z, intensity, d-spacing (or 1/s)
  std::vector<Hkl_Vector> Spot_Hkl;
  std::vector<bool> Spot_Tag;                  // the spot is in use
  /// Room the 3-D view sizes its work arrays by, set by the spot makers (the count of
  /// Refl_List keeps counting its own records).
  int32_t Spot_Capacity = 0;

  // Measured records
  std::vector<Angle_Rec> Angle_List;
  std::vector<Point_Rec> Point_List;
  int32_t N_Measured = 0;

  // Electron-diffraction planes
  std::array<ED_Plane, Max_ED_Planes> ED_Planes{};
  int32_t N_ED_Planes = 0;
  std::array<std::string, Max_ED_Planes> ED_Labels{};
  std::array<Hkl_Vector, Max_ED_Planes> ED_Zone_Axes{};
  float Camera_Constant = 1.0f;
  float Ang_Tol = 3.0f;
  float D_Tol = 0.2f;
  float Rec_Tol = 0.002f;
  int32_t Max_Unindexed = 0;

  // View of a net
  std::array<Vec3, 2> View_Basis{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
  int32_t Layer_Axis = 3;
  orvl::Zone_Axis_Type View_Zone{};
  Hkl_Vector Layer_Index{};
  std::array<std::array<int32_t, 2>, 3> Index_Range{};
  int32_t Int_Source = 0;
  float Axis_Scale = 0.0f;
  /// Per cell k: rows 4k to 4k+3 hold the origin, a*, b* and c* in the cell's own frame.
  std::array<Vec3, 4 * Max_Cells> Cell_Axes{};
  std::array<Vec3, 4 * Max_Cells> Cell_Axes_View{};
  Mat3 Cart_To_Hkl{};

  // Status
  int32_t Read_Status = 0;
  bool Have_Angles = false;
  bool Have_ED_Planes = false;

  /// The structure-factor tables of the crystal.
  orvl::StrFactor_Work_Type SF_Work;
  /// Where the console listings go.
  std::ostream* Console = &std::cout;
};

/// Position in the spot arrays of spot number `number` (from 1).
inline std::size_t Spot_Index(int32_t number) { return static_cast<std::size_t>(number - 1); }

/// Empties the model as at start and when a file is closed: lists freed, counts 0, no
/// geometry, flags false. The indexing tolerances and the camera constant stay.
void Clear_Viewer_Model(Viewer_Model_Type& model);

// ---------------------------------------------------------------------------
// Input files
// ---------------------------------------------------------------------------
/// Reads `Input_File` (a QKD structure with the viewer's keywords) and the files it
/// names into the model; Read_Status 0 on success, -1 after an error shown in a box.
void Read_Viewer_File(Viewer_Model_Type& model);
/// Reads the electron-diffraction file open on `unit` into the planes, their labels,
/// the camera constant and the tolerances; scales and orders the planes. Returns the
/// refusal, naming `file` and the line, of a value or plane that holds a word that is no
/// number; empty when the file read.
std::string Read_ED_File(Viewer_Model_Type& model, int32_t unit, const std::string& file);

// ---------------------------------------------------------------------------
// Reflections, nets and spots
// ---------------------------------------------------------------------------
/// Calculated values of Refl_List from the atoms: |F|^2 of the file's reflections or a
/// new list with |F|. Does nothing without atoms.
void Set_Structure_Factors(Viewer_Model_Type& model);
/// The whole reciprocal lattice within D_Min into Net_List and Net_Xyz and, when
/// Refl_List is not empty, its reflections as spots (optionally turned by `rotation`).
void Build_Lattice_Spots(Viewer_Model_Type& model, const std::optional<Mat3>& rotation = std::nullopt);
/// Index_Range and Layer_Index from Refl_List.
void Set_Index_Ranges(Viewer_Model_Type& model);

/// The frame matrix F (Cartesian = F h) of the net spanned by u and v in `cell`, u along
/// x and v in the x-y plane; sets Axis_Scale.
Mat3 Net_Frame(Viewer_Model_Type& model, const Vec3& u, const Vec3& v, const orvl::Cell_Type& cell);
/// The same, for callers that pass a third vector: it is not used.
Mat3 Net_Frame(Viewer_Model_Type& model, const Vec3& u, const Vec3& v, const Vec3& unused,
               const orvl::Cell_Type& cell);
/// The net through the origin spanned by u and v, down to d-spacing `d_min`, into
/// Net_List and Net_Xyz (the first cell).
void Build_Net(Viewer_Model_Type& model, const Vec3& u, const Vec3& v, float d_min);
/// Cell_Axes, Cell_Axes_View and Cart_To_Hkl from the cells in use.
void Build_Cell_Axes(Viewer_Model_Type& model);

/// The scattering vector of every angle record for Dif_Geom, and the spots made from them.
void Make_Angle_Spots(Viewer_Model_Type& model, const std::optional<Mat3>& rotation = std::nullopt);
/// The net points of the planes that take part, laid out in the 3-D view, as spots.
void Make_ED_Spots(Viewer_Model_Type& model, std::array<ED_Plane, Max_ED_Planes>& planes, int32_t n_planes,
                   float d_min, const std::optional<Mat3>& rotation = std::nullopt);

// ---------------------------------------------------------------------------
// Cell search and plane indexing
// ---------------------------------------------------------------------------
/// Finds the cell that indexes the spots in use; on success the first cell and
/// Spot_Hkl are replaced and `ok` is true.
void Determine_Unit_Cell(Viewer_Model_Type& model, bool& ok);
/// After a cell search: the space group of the model carried into the cell found (the
/// integer basis change from `old_cell`, the cell held before the search, found from the
/// two metrics), the reflections indexed in it, and that cell held to the group's metric
/// (right angles made exact). A
/// found cell that is no basis of the old lattice, or a group that does not carry over,
/// leaves P 1. `message` says what became of the group; false when it did not carry over
/// or there was none.
bool Carry_Group_Into_Found_Cell(Viewer_Model_Type& model, const orvl::Cell_Type& old_cell, std::string& message);
/// The cell search with the limits of electron-diffraction planes; ends by indexing them.
void Determine_Unit_Cell_Planes(Viewer_Model_Type& model, bool& ok);
/// The conventional cell and its matrix T from a basis given by lengths, the angles of
/// the third vector with x and y, the angle between the first two, and their indices.
void Conventional_Cell_From_Basis(const Viewer_Model_Type& model, float a, float b, float c, float theta_x,
                                  float theta_y, float gamma, const Hkl_Vector& m1, const Hkl_Vector& m2,
                                  const Hkl_Vector& m3, orvl::Cell_Type& conv, Mat3& T, bool& ok,
                                  std::string& text);
/// Basis indices and zone axes of the planes whose basis spots are in use.
void Index_ED_Planes(Viewer_Model_Type& model);

/// The texts that the planes dialog shows for one indexed plane: its basis indices and
/// its zone axis.
struct Plane_Grid_Row {
  int32_t Plane = 0;  // plane number, from 1
  std::string Basis_Text;
  std::string Zone_Text;
};
/// The "Calculate Cell" command: the cell search, then the plane indexing; the rows of
/// the planes just indexed. A failed search shows its error box and gives no rows.
std::vector<Plane_Grid_Row> Calculate_Cell_From_Planes(Viewer_Model_Type& model, bool& ok);

}  // namespace rivelo
