// peak_export.hpp
// Writers of the analysed pattern's marks and of a shown pattern: the peak list (a free
// list, or the input of DicVol06, ITO15, Treor90 or the propagation-vector search
// dunvarel, each after a dialog of the program's parameters), the background points, and
// the pattern itself in the free format and as XYDATA.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Dunvarel = 164, Dialog_DicVol = 150, Dialog_Ito = 167, Dialog_Treor = 168,
                         Dialog_Export_XYS = 183, Dialog_Save_Profile = 185;
/// The list of dialog 185: the profiles shown, one of which Save as writes.
inline constexpr int32_t Save_Profile_List = 1851;
inline constexpr int32_t Cmd_Save_Background = 40002, Cmd_Save_Free_Pattern = 40208, Cmd_Save_XYS_Pattern = 40209;

/// The parameter dialogs of the four program inputs and the export dialog 183.
std::vector<kit::Dialog_Resource> Export_Dialog_Resources();

/// The day and time of the clock as "dd/mm/yyyy at hh:mm:ss", numbers blank-padded.
std::string Creation_Stamp();

/// Writes the background points to a file the user chooses; on success `failed` is false
/// and `message` the file's name, else `message` says why ("Cancelled" when abandoned).
void Save_Background_File(Zorvek_Type& z, bool& failed, std::string& message);
/// The profile Save as writes: the one shown when only one is; with several shown, the one
/// the user picks in dialog 185, which offers the newest (the last loaded or made, a sum)
/// first. 0 when none is shown (said in a box) or the user cancelled.
int32_t Profile_To_Save(Zorvek_Type& z);
/// Writes the profile to save resampled on a constant step, in the free format.
void Save_Free_Format_File(Zorvek_Type& z);
/// Writes the profile to save between two limits, less a linear background, as XYDATA.
void Save_XYS_File(Zorvek_Type& z);

}  // namespace zv
