// profile_operations.hpp
// The operations of the "Profiles" menu on the loaded profiles: delete, sort, offset and
// align, scale the abscissae or the intensities (or hand the scaling to the mouse), shift
// into a staircase, normalise to a common monitor and set the plot window; with the
// transforms of one profile that the dialogs and the mouse modes share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"
#include "library/patterns/diffraction_patterns.hpp"

namespace zv {

struct Zorvek_Type;
struct Profile_Info_Type;

inline constexpr int32_t Dialog_Delete_Profiles = 138, Delete_Grid = 1220, Delete_Select_All = 1409,
                         Delete_Deselect_All = 1410;
inline constexpr int32_t Dialog_Sort_Profiles = 142, Sort_Grid = 1290, Sort_By_Filename = 1020, Sort_By_Title = 1021,
                         Sort_By_Temperature = 1022, Sort_By_Custom = 1023, Sort_Ascending = 1229,
                         Sort_Descending = 1291, Sort_Apply = 1320;
inline constexpr int32_t Dialog_Offset_Align = 105, Offset_Grid = 1340, Offset_X = 1341, Offset_Y = 1342,
                         Offset_Manual = 1343;
inline constexpr int32_t Dialog_Scale_X = 154, Scale_X_Grid = 1416, Scale_X_Manual = 1417;
inline constexpr int32_t Dialog_Scale_Y = 152, Scale_Y_Grid = 1412, Scale_Y_Manual = 1411;
inline constexpr int32_t Select_All_Button = 1332, Deselect_All_Button = 1333;
inline constexpr int32_t Dialog_Shift_Profiles = 143, Shift_X_New = 1334, Shift_Y_New = 1335, Shift_X_Last = 1336,
                         Shift_Y_Last = 1337;
inline constexpr int32_t Dialog_Normalize = 146, Normalize_Average = 1345, Normalize_Monitor = 1346;
inline constexpr int32_t Dialog_Focus = 193, Focus_Xmin = 1716, Focus_Xmax = 1717, Focus_Ymin = 1714,
                         Focus_Ymax = 1715;

void Delete_Profiles_Dialog(Zorvek_Type& z);
void Sort_Profiles_Dialog(Zorvek_Type& z);
/// Grid 1290: file names, titles, temperatures and the custom keys (one per profile).
void Fill_Sort_Grid(Zorvek_Type& z, const std::vector<float>& custom);
/// The offset/align and scaling dialogs: `SelProfiles` gets the ticks, `manual` the
/// choice of the mouse; err true with "Cancelled" or the refusal in errmess.
void Offset_Align_Dialog(Zorvek_Type& z, bool& manual, std::vector<int32_t>& SelProfiles, bool& err,
                         std::string& errmess);
void Scale_X_Dialog(Zorvek_Type& z, bool& manual, std::vector<int32_t>& SelProfiles, bool& err, std::string& errmess);
void Scale_Y_Dialog(Zorvek_Type& z, bool& manual, std::vector<int32_t>& SelProfiles, bool& err, std::string& errmess);
void Shift_Profiles_Dialog(Zorvek_Type& z, bool& err, std::string& errmess);
void Normalize_Monitor_Dialog(Zorvek_Type& z, bool& err, std::string& errmess);
void Focus_Dialog(Zorvek_Type& z, bool& err, std::string& errmess);

/// Every abscissa, the range and the excluded regions moved by dx; intensities and their
/// range by dy.
void Offset_Profile(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info, float dx, float dy);
/// x -> s x + c on the abscissae of points 1..npts, xmin, xmax and the excluded regions.
void Scale_Profile_X(orvl::Diffraction_Pattern_Type& pat, Profile_Info_Type& info, float s, float c);
/// y -> s y + c on the intensities of points 1..npts, ymin and ymax.
void Scale_Profile_Y(orvl::Diffraction_Pattern_Type& pat, float s, float c);

/// The next push button of the semi-modeless dialog `dialog` (Id_Cancel for its close
/// request), the main window repainted from its picture on an expose meanwhile.
int32_t Wait_Dialog_Button(Zorvek_Type& z, int32_t dialog);
/// A grid of one row per loaded profile: the number as its label, the file name, the
/// kind and an unticked box; with `lock` the box of "PRF" and "MONO" profiles is read-only.
void Fill_Selection_Grid(Zorvek_Type& z, int32_t grid, bool lock);
/// Ticks (or unticks) column 3 of every row but the locked ones.
void Tick_Selection_Grid(Zorvek_Type& z, int32_t grid, bool tick, bool lock);

/// The dialogs of the "Profiles" menu.
std::vector<kit::Dialog_Resource> Profile_Operation_Dialog_Resources();

}  // namespace zv
