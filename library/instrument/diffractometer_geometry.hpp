// diffractometer_geometry.hpp
// Single-crystal geometry of four-circle and normal-beam diffractometers in the
// Busing-Levy frames: z1 fixed to the crystal (z1 = UB h), z2 = Phi z1, z3 = X z2,
// z4 = Omega z3 the laboratory frame (beam along +y, z the omega axis).
// Angles in degrees, wavelengths in angstroms, scattering vectors in 1/angstrom
// (length 2 sin(theta)/lambda). Matrices are [row][column].
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/instrument/instrument.hpp"
#include "library/math/error_state.hpp"
#include "library/math/matrix_3d.hpp"
#include "library/metrics/cell_metrics.hpp"

namespace orvl {

using Geometry_Vector = Vector_3<float>;
using Geometry_Matrix = Matrix_3<float>;

/// [[c, 0, s], [0, 1, 0], [-s, 0, c]].
void Chi_Matrix(float chi, Geometry_Matrix& m);
/// [[c, s, 0], [-s, c, 0], [0, 0, 1]]; also the omega matrix.
void Phi_Matrix(float phi, Geometry_Matrix& m);
/// [[1, 0, 0], [0, c, -s], [0, s, c]]: rotation about x for the azimuth.
void Psi_Matrix(float psi, Geometry_Matrix& m);

void Get_Z3_From_Z1(const Geometry_Vector& z1, float chi, float phi, Geometry_Vector& z3);
void Get_Z1_From_Z3(const Geometry_Vector& z3, float chi, float phi, Geometry_Vector& z1);
void Get_Z3_From_Z4(const Geometry_Vector& z4, float omega, Geometry_Vector& z3);
void Get_Z4_From_Z3(const Geometry_Vector& z3, float omega, Geometry_Vector& z4);
void Get_Z1_From_Z4(const Geometry_Vector& z4, float omega, float chi, float phi, Geometry_Vector& z1);
void Get_Z4_From_Z1(const Geometry_Vector& z1, float omega, float chi, float phi, Geometry_Vector& z4);
/// (sin g cos n, cos g cos n - 1, sin n) / wave.
void Get_Z4_From_Gam_Nu(float wave, float gamma, float nu, Geometry_Vector& z4);
void Get_Z3_From_Gam_Om_Nu(float wave, float gamma, float omega, float nu, Geometry_Vector& z3);
/// The z1 of a detector in the equatorial plane (nu = 0).
void Get_Z1_From_Gam_Om_Chi_Phi(float wave, float gamma, float omega, float chi, float phi, Geometry_Vector& z1);
void Get_Z1_From_Chi_Phi_Gam_Om_Nu(float wave, float chi, float phi, float gamma, float omega, float nu,
                                   Geometry_Vector& z1);
/// The z1 of a four-circle setting (2theta, omega, chi, phi).
void Get_Z1_From_Tth_Om_Chi_Phi(float wave, float tth, float omega, float chi, float phi, Geometry_Vector& z1);

/// d-spacing and Bragg angle of hkl in the cell (a, b, c, alpha, beta, gamma):
/// ierr -1 for a degenerate cell, 1 when 1/d^2 <= 0 (d then holds it), 2 beyond
/// the Bragg limit (theta 0), 0 otherwise.
void Get_Dspacing_Theta_From_Cell(float wave, const Vector_3<float>& hkl, const std::array<float, 6>& cell, float& d,
                                  float& theta, int32_t& ierr);
/// d = 1/|z| and the Bragg angle: ierr 1 for |z| <= 1e-4, 2 beyond the Bragg limit.
void Get_Dspacing_Theta_From_Z(float wave, const Geometry_Vector& z, float& d, float& theta, int32_t& ierr);
/// Busing-Levy B matrix of the cell.
void Get_B_Matrix(const Cell_Type& cell, Geometry_Matrix& b);
/// v scaled to unit length; ierr -1 (v unchanged) for a zero vector.
void Normalize_Vector(Geometry_Vector& v, int32_t& ierr);
/// The angle brought into [-180, 180] by whole turns; 180 and -180 stay as they are.
float Reduce_Angle_180(float angle);
/// x - 360 trunc((x +- 180)/360): any angle into [-180, 180], 180 becoming -180
/// and -180 becoming 180.
float Reduce_Angle(float angle);

// ---------------------------------------------------------------------------
// Orientation matrix from reflections
// ---------------------------------------------------------------------------
// UB maps indices to the phi-axis frame, z1 = UB h: column j is a*, b* or c*.

/// p normalised and T = (p, t2, t3) by columns, t3 = p x q and t2 = t3 x p
/// normalised; q becomes t2. ierr -1 when p, p x q or t2 has zero length (T
/// then not filled), 0 otherwise.
void Orthonormal_Frame(Geometry_Vector& p, Geometry_Vector& q, Geometry_Matrix& t, int32_t& ierr);
/// UB = U B with U taking the frame of (B h1, B h2) onto that of the observed
/// (z1a, z1b); on failure UB is zero and ierr -1.
void Get_UB_From_Two_Frames(const Geometry_Matrix& b, const Geometry_Vector& h1, const Geometry_Vector& h2,
                            const Geometry_Vector& z1a, const Geometry_Vector& z1b, Geometry_Matrix& ub,
                            int32_t& ierr);
/// UB from h1 and h2 measured in the equatorial plane (chi = phi = 0), h2 at
/// `omega`. ok false with a message (UB unchanged) for parallel reflections or
/// one beyond the Bragg limit of `wave`.
void Get_UB_From_Two_Reflections(float wave, const Cell_Type& cell, const Geometry_Vector& h1,
                                 const Geometry_Vector& h2, float omega, Geometry_Matrix& ub, bool& ok,
                                 std::string& message);
/// UB from reflection h measured at `omega` in the equatorial plane and the
/// zone axis of `zone`, whose plane supplies the second reflection. ok false
/// with a message for h off the zone plane, no plane basis, or a reflection
/// beyond the Bragg limit.
void Get_UB_From_Reflection_Zone(float wave, const Cell_Type& cell, Zone_Axis_Type& zone, const Geometry_Vector& h,
                                 float omega, Geometry_Matrix& ub, bool& ok, std::string& message);
/// The direct and reciprocal cells (a, b, c, alpha, beta, gamma) deduced from
/// UB; with a unit, the report of both cells, UB, its inverse and the angles
/// between the reciprocal and diffractometer axes.
void Write_UB_Matrix_Params(const Geometry_Matrix& ub, std::optional<int32_t> unit = std::nullopt,
                            std::array<float, 6>* direct_cell = nullptr, std::array<float, 6>* reciprocal_cell = nullptr);

// ---------------------------------------------------------------------------
// Setting angles
// ---------------------------------------------------------------------------
/// phi = atan2(zy, zx), chi = atan2(zz, sqrt(zx^2 + zy^2)); phi 0 and chi +-90
/// for a vector along z.
void Get_Equatorial_Chi_Phi(const Geometry_Vector& z, float& chi, float& phi);
/// Bisecting four-circle setting of z1: ierr 1 for |z1| <= 1e-4, 2 beyond the
/// Bragg limit (all angles 0 on either error).
void Get_Bisecting_Angles(float wave, const Geometry_Vector& z1, float& tth, float& omega, float& chi, float& phi,
                          int32_t& ierr);
/// Wavelength and detector angles of a laboratory vector of a Laue spot; ierr
/// is set to 1 on failure only (the caller clears it first).
void Get_Wave_Gam_Nu_From_Z4(const Geometry_Vector& z4, float& wave, float& gamma, float& nu, int32_t& ierr);
/// Normal-beam setting of a bisecting four-circle setting (omega unused);
/// ierr 1, 2, 3 when sin nu, cos gamma or the omega cosine leaves [-1, 1],
/// the angles not yet reached then keeping their values.
void Four_Circle_To_Normal_Beam(float tth, float omega, float chi, float phi, float& gamma, float& omega_nb, float& nu,
                                int32_t& ierr);
/// The bisecting four-circle setting of a normal-beam setting.
void Normal_Beam_To_Four_Circle(float gamma, float omega_nb, float nu, float& tth, float& omega, float& chi,
                                float& phi);

/// Normal-beam setting (gamma, omega, nu) of the vector z with a lifting
/// detector: ierr 1 for |z| <= 1e-4, 2 beyond the Bragg limit, -1 for z along
/// the omega axis, -2 when the vector cannot reach the detector cone; the
/// angles are 0 on every error.
void Get_Normal_Beam_Angles(float wave, const Geometry_Vector& z, float& gamma, float& omega, float& nu, int32_t& ierr);
/// As Get_Normal_Beam_Angles for the z3 of z1 at (chi, phi).
void Get_Normal_Beam_Angles_Chi_Phi(float wave, const Geometry_Vector& z1, float chi, float phi, float& gamma,
                                    float& omega, float& nu, int32_t& ierr);

/// Four-circle setting (chi, phi, gamma, omega) of z1 with the detector lifted
/// by nu: ierr 1 for |z1| <= 1e-4, 2 beyond the Bragg limit, -2 when the
/// detector cannot reach 2theta at this lift, -1 for nu = +-90 unless theta is
/// 45; the angles are 0 on every error.
void Get_Angles_For_Nu(float wave, const Geometry_Vector& z1, float nu, float& chi, float& phi, float& gamma,
                       float& omega, int32_t& ierr);

/// Four-circle setting of the reflection hkl for the geometry code (1 and 2
/// four-circle with chi about the beam-free axis, 2 the other chi sense; 3 and
/// 4 with chi at -90 and 90), from `wave`, `ub` and `geom_code`, or from
/// Current_Orientation and Current_Instrument where they are absent. ierr 1
/// beyond the Bragg limit (outputs untouched) or when 2theta lies outside the
/// first motor's limits (2theta and omega then written); chi is kept below
/// min(chi maximum of motor 3, 200 for code 2, 170 otherwise).
void Get_Angles_From_Hkl(const Geometry_Vector& hkl, float& tth, float& omega, float& chi, float& phi, int32_t& ierr,
                         std::optional<float> wave = std::nullopt, const Geometry_Matrix* ub = nullptr,
                         std::optional<int32_t> geom_code = std::nullopt);

/// Normal-beam angles (gamma, omega, nu, theta signed by the branch) of hkl
/// with a lifting detector. `branch` 0 becomes 1 (written back); `up_down` is
/// the sign of the detector lift (1 when absent); `offsets` are added to gamma,
/// omega and nu. ierr 4 for a zero vector, 1 beyond the Bragg limit, 3 when the
/// detector cone misses the vector, 2 when the lift cannot be reached; the
/// angles are 0 on every error.
void Get_Normal_Beam_Angles_From_Hkl(float wave, const Geometry_Matrix& ub, const Geometry_Vector& hkl,
                                     int32_t& branch, std::array<float, 4>& angles, int32_t& ierr,
                                     const std::array<float, 3>* offsets = nullptr,
                                     std::optional<int32_t> up_down = std::nullopt);


// ---------------------------------------------------------------------------
// Azimuthal settings and scans about a vector
// ---------------------------------------------------------------------------
// The azimuth psi of a setting is measured about the scattering vector from the
// reference M (0, 0, 1) (M (0, 1, 0) when h is parallel to (0, 0, 1)), with
// psi = 0 when the reference leans toward laboratory +z.

/// r = M times the reference direction of h and e = (0, 0, 1); ierr -1 (r and
/// e untouched) for a zero h.
void Psi_Reference_Vectors(const Geometry_Vector& h, const Geometry_Matrix& m, Geometry_Vector& r,
                           Geometry_Vector& e, int32_t& ierr);
/// The setting (omega, chi, phi) of z1 at azimuth psi, from a diffracting
/// setting given in (omega, chi, phi); on a frame error ierr is not 0 and the
/// angles are unchanged.
void Get_Angles_For_Psi(const Geometry_Vector& h, const Geometry_Vector& z1, float psi, const Geometry_Matrix& ub,
                        float& omega, float& chi, float& phi, int32_t& ierr);
/// The azimuth of the setting (omega, chi, phi) of z1; psi unchanged on a frame error.
void Get_Psi_From_Angles(const Geometry_Vector& h, const Geometry_Vector& z1, float omega, float chi, float phi,
                         const Geometry_Matrix& ub, float& psi, int32_t& ierr);
/// A setting of the reflection z1 with the direct axis [uvw] in the plane the
/// detector lifts in: psi, chi, phi, the detector gamma and nu, and omega.
/// uvw is negated when it makes an obtuse angle with z1. ierr -1 for a zero
/// axis or one the wavelength cannot reach, 1 and 2 as for the bisecting
/// setting, -2 when the detector cannot reach 2theta; all angles 0 on error.
void Get_Axis_Setting(float wave, const Geometry_Vector& z1, const Geometry_Matrix& ub, Geometry_Vector& uvw,
                      float& psi, float& chi, float& phi, float& gamma, float& omega, float& nu, int32_t& ierr);
/// n settings of a rotation about the laboratory axis e = (0, sin alpha, cos
/// alpha) from `start` to `end`, after the rotation R0 that turns v onto e.
/// limits[0] and limits[1] are the minima and maxima of (omega, chi, phi); a
/// step accepted in its own or its equivalent setting (omega + 180, -chi,
/// phi + 180) has ok true and its angle; a refused one keeps ok false, angle 0
/// and the first setting. Fewer than two steps give cleared arrays only.
void Scan_Rotation_About_Vector(const Geometry_Vector& v, float alpha, float start, float end, int32_t n,
                                const std::array<std::array<float, 3>, 2>& limits, std::vector<float>& angle,
                                std::vector<float>& omega, std::vector<float>& chi, std::vector<float>& phi,
                                std::vector<bool>& ok, Geometry_Matrix* r0 = nullptr);


// ---------------------------------------------------------------------------
// Error state of the module
// ---------------------------------------------------------------------------
// Set by the twin-law routines and by a pixel of a frame the numor lacks; cleared on entry
// by the routines that set it. The text is blank-padded to its 150 characters.
inline constexpr std::size_t Diffractometer_Geometry_Error_Text_Length = 150;
inline thread_local Error_Record_Type Diffractometer_Geometry_Error_Record{Diffractometer_Geometry_Error_Text_Length,
                                                                           Error_Text_Rule::Pad};
inline bool Diffractometer_Geometry_Error() { return Diffractometer_Geometry_Error_Record.Flag; }
inline const std::string& Diffractometer_Geometry_Error_Text() { return Diffractometer_Geometry_Error_Record.Text; }
inline void Set_Diffractometer_Geometry_Error(std::string_view message) {
  Diffractometer_Geometry_Error_Record.Set(message);
}
inline void Clear_Diffractometer_Geometry_Error() { Diffractometer_Geometry_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Position-sensitive detectors
// ---------------------------------------------------------------------------
/// An area detector: pixel (px, pz) from 0, centre ((num_horiz - 1)/2,
/// (num_vert - 1)/2); detector_code 1 curved vertically, 2 flat, 3 curved
/// horizontally. Offsets and spacings in the units of the distance.
struct PSD_Geometry_Type {
  float x_offset = 0.0f;
  float z_offset = 0.0f;
  float distance = 0.0f;
  float y_offset = 0.0f;
  float horiz_spacing = 0.0f;
  float vert_spacing = 0.0f;
  int32_t num_horiz = 0;
  int32_t num_vert = 0;
  int32_t detector_code = 0;
};

/// A time-of-flight area detector, pixels counted from its centre.
struct TOF_Detector_Type {
  float L0 = 0.0f;        // flight-path offset
  float distance = 0.0f;  // sample-detector distance
  float width = 0.0f;
  float height = 0.0f;
  float x_offset = 0.0f;
  float y_offset = 0.0f;
  float z_offset = 0.0f;
  float t0 = 0.0f;  // time offset
  float C = 0.0f;   // time-to-wavelength constant
  int32_t num_horiz = 0;
  int32_t num_vert = 0;
};

/// The detector of the current run; changed only by Set_PSD_Geometry.
inline thread_local PSD_Geometry_Type PSD_Geometry;
/// The time-of-flight detector; changed only by Set_TOF_Detector.
inline thread_local TOF_Detector_Type TOF_Detector;

/// With all six values: those, offsets 0. With any missing: every field from
/// Current_Instrument (dist_det, cathode_gap, anode_gap, pixel counts, ipsd,
/// det_offsets).
void Set_PSD_Geometry(std::optional<float> distance = std::nullopt, std::optional<float> horiz_spacing = std::nullopt,
                      std::optional<float> vert_spacing = std::nullopt, std::optional<int32_t> num_horiz = std::nullopt,
                      std::optional<int32_t> num_vert = std::nullopt,
                      std::optional<int32_t> detector_code = std::nullopt);
/// Mode >= 0: the angles (gamma, nu) and millimetres of pixel (px, pz) with the
/// detector arm at gamma_c (ierr 0). Mode < 0: the pixel of (gamma, nu); ierr
/// -1 when it is off the detector (px, pz still computed). An unknown detector
/// code leaves the outputs unchanged.
void Convert_PSD_Pixel(int32_t mode, float gamma_c, float& gamma, float& nu, float& x_mm, float& z_mm, float& px,
                       float& pz, int32_t& ierr);
/// A vertically curved detector. Mode >= 0: gamma (the arm on input) and nu of
/// pixel (px, pz), ierr untouched. Mode < 0: the pixel of the column the arm
/// points at for elevation nu; ierr -1 when it is off the detector.
void Convert_PSD_Column(int32_t mode, float& gamma, float& nu, float& px, float& pz, int32_t& ierr);
/// z1 of pixel (px, pz) of frame `frame` (from 1) of the numor, with the
/// angles its scan type changes taken from the frame and the wavelength of
/// Current_Orientation. A frame the numor lacks sets the error state and gives z1 = 0.
void Get_Z1_From_Numor_Pixel(int32_t px, int32_t pz, int32_t frame, const SXTAL_Numor_Type& numor,
                             Geometry_Vector& z1);
/// z1 of pixel (px, pz) with the detector arm at gamma and the crystal at (omega, chi, phi).
void Get_Z1_From_Pixel(float wave, int32_t px, int32_t pz, float gamma, float omega, float chi, float phi,
                       Geometry_Vector& z1);
/// Stores the time-of-flight detector.
void Set_TOF_Detector(const TOF_Detector_Type& detector);
/// Mode >= 0: angles, millimetres and the wavelength of pixel (px, pz) at
/// flight time `time`. Mode < 0: the pixel of (gamma, nu) and, when it lies on
/// the detector, the time of wavelength `wave`. ierr -1 for a pixel off the
/// detector, an arm turned 90 degrees or more away, or a detector never set;
/// otherwise untouched.
void Convert_TOF_Pixel(int32_t mode, float gamma_c, float& wave, float& nu, float& gamma, float& x_mm, float& z_mm,
                       float& px, float& time, float& pz, int32_t& ierr);


// ---------------------------------------------------------------------------
// Twin laws
// ---------------------------------------------------------------------------
inline constexpr int32_t Max_Twin_Domains = 48;

/// A twin law: its kind (1 to 4, 0 when not given) and one matrix per domain.
/// Kind 1: (hkl)n = P (hkl); kind 2: superlattice domains related to the
/// parent cell; kind 3: Cartesian directions of each domain's a, b, c (rows);
/// kind 4: domain n turned by an axis and angle in the Busing-Levy frame.
struct Twin_Law_Type {
  std::string twin_name = Pad_Twin_Name(" No-name ");
  int32_t twin_kind = 0;
  int32_t num_domains = 0;
  std::array<Geometry_Matrix, Max_Twin_Domains> twin_mat{};
  std::array<Geometry_Matrix, Max_Twin_Domains> twin_inv{};
  std::array<Geometry_Vector, Max_Twin_Domains> twin_axis{};
  std::array<float, Max_Twin_Domains> twin_angle{};

  static std::string Pad_Twin_Name(std::string_view name);
};

/// Reads a twin law from the keyword lines of `unit` (read on from where it
/// stands) or, without a unit, from `lines`: "TWIN_nam", "TWIN_typ", "TWIN_rot"
/// (axis, angle), "TWIN_uma" (three angles), "TWIN_mat" (nine values by rows),
/// "TWIN_end". Clears the error state on entry; ok false with the error state
/// set on a bad line, a law of more than 48 domains, or several domains
/// without a kind.
void Read_Twin_Law(Twin_Law_Type& twin, bool& ok, std::optional<int32_t> unit = std::nullopt,
                   const File_Lines_Type* lines = nullptr);
/// Lists the law on `unit` and completes its matrices: the inverses (kind 1),
/// the matrices relative to domain 1 (kind 2), the index transformations from
/// the domains' axis directions in `cell` (kind 3, which needs the cell).
/// Clears the error state on entry.
void Write_Twin_Law(Twin_Law_Type& twin, int32_t unit, const Cell_Type* cell = nullptr);

}  // namespace orvl
