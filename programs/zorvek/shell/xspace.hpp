// xspace.hpp
// The X space in which every loaded profile is shown (2theta, TOF, d, Q, s, integrated
// intensities or a general abscissa): the conversions of one profile between spaces, the
// conversion of every loaded profile to a target space, the editors of the wavelengths
// and of dtt1/dtt2, the check that admits a newly read pattern, and the X space menu
// with the axis legends.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

struct Zorvek_Type;

/// Result of converting one profile: the texts of the excluded regions it dropped (one
/// message each), or the reason why it cannot be converted at all.
struct Conversion_Report {
  bool ok = true;
  std::string error;
  std::vector<std::string> dropped_regions;
};

/// The one-profile conversions; each changes the pattern and its record in place, or
/// leaves both unchanged and says why when an abscissa would have no finite value.
Conversion_Report Convert_2Theta_D(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);
Conversion_Report Convert_D_2Theta(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);
Conversion_Report Convert_TOF_D(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);
Conversion_Report Convert_D_TOF(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);
Conversion_Report Convert_D_Q(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);
Conversion_Report Convert_D_S(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);
Conversion_Report Convert_S_Q(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);
Conversion_Report Convert_Q_S(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info);

/// d of a time of flight t: t = dtt1 d + dtt2 d^2 (the positive root); nullopt when no
/// real d exists.
std::optional<float> TOF_To_D(float t, float dtt1, float dtt2);

/// Reverses the first npts values of every point array together.
void Reverse_Pattern_Points(orvl::Diffraction_Pattern_Type& pat);

/// Converts every loaded profile to `target` ("2theta", "TOF", "d-space", "q-space",
/// "s-space"); err true with the reason in errmess when nothing was converted.
void Convert_XSpace(Zorvek_Type& z, const std::string& target, bool& err, std::string& errmess);
/// Every profile has λ1 > 0 (dtt1 > 0), else dialog 129 (135) lets the user set them.
void Check_Lambda_All(Zorvek_Type& z, bool& err, std::string& errmess);
void Check_Dtt_All(Zorvek_Type& z, bool& err, std::string& errmess);
/// The editors of commands 40087 and 40088: err false after OK, true after Cancel.
void Edit_Wavelengths(Zorvek_Type& z, bool& err);
void Edit_Dtt(Zorvek_Type& z, bool& err);

/// Admits a newly read pattern into the present X space: accepted as it is, converted
/// into it, or refused (err true, the reason in errmess). The first pattern sets it.
void Check_XSpace_Compatibility(Zorvek_Type& z, orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info,
                                bool& err, std::string& errmess);
void Check_Lambda_Positive(const orvl::Diffraction_Pattern_Type& pat, const std::string& file_name, bool& err,
                           std::string& errmess);
void Check_Dtt1_Positive(const orvl::Diffraction_Pattern_Type& pat, const std::string& file_name, bool& err,
                         std::string& errmess);

/// Records a new X space: the menu ticks and states, and the axis legends (`x_text`,
/// `y_text` from a file; `kind` present for profile files of the refinement program).
void Set_XSpace_Menus(Zorvek_Type& z, const std::string& space, const std::string* kind = nullptr,
                      const std::string* x_text = nullptr, const std::string* y_text = nullptr);
/// Set_XSpace_Menus with the legends a pattern carries: both when both are non-blank,
/// the abscissa legend alone when only it is, none otherwise.
void Set_XSpace_Menus_From(Zorvek_Type& z, const std::string& space, const orvl::Diffraction_Pattern_Type& pat,
                           const std::string* kind = nullptr);

// Dialogs of the X space.
inline constexpr int32_t Dialog_Convert_Lambda = 129;
inline constexpr int32_t Dialog_Convert_Dtt = 135;
inline constexpr int32_t Dialog_Set_Lambda = 124;
inline constexpr int32_t Dialog_Set_Dtt = 134;
/// Their fields, each named once for the resources and the handlers.
inline constexpr int32_t Convert_Lambda_Grid = 1305, Convert_Lambda_Value = 1327;
inline constexpr int32_t Convert_Dtt_Grid = 1318, Convert_Dtt1 = 1306, Convert_Dtt2 = 1307;
inline constexpr int32_t Convert_Set_All = 1328;
inline constexpr int32_t Set_File_Name = 1315, Set_Lambda_Value = 1314, Set_Dtt1 = 1316, Set_Dtt2 = 1317;

}  // namespace zv
