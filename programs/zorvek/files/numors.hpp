// numors.hpp
// Numors of the institute's powder diffractometers as profiles: chosen as files or as a
// range of run numbers of an instrument's folder (whose dialog can also write the input of
// the retrieval program), plain or compressed, and the viewer of their headers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Instrument = 180, Instrument_Group = 1642, Instrument_Type = 1643,
                         Instrument_Name = 1644;
inline constexpr int32_t Dialog_Numor_Range = 182, Range_Instrument = 1664, Range_Folder = 1659,
                         Range_Browse = 1660, Range_First = 1661, Range_Last = 1662, Range_Uncompressed = 1663,
                         Range_Compressed = 1021, Range_Save_Only = 1680, Range_Write_Input = 1667,
                         Range_Input_Name = 1670, Range_Save_Folder = 1679, Range_Browse_Save = 1678,
                         Range_Monitor = 1668, Range_Format_XYS = 1669, Range_Format_Inst5 = 1023,
                         Range_Code_File = 1675, Range_Code_Text = 1676, Range_Temperature_Names = 1677,
                         Range_Each = 1673, Range_Blocks = 1682, Range_Single = 1683, Range_By_Temperature = 1684,
                         Range_Block_Size = 1671, Range_Temperature_Step = 1672;

/// The instrument named by a numor's path, however deep: the component after the first one that is
/// "data", "data-1" or a three-digit cycle number (folders split at `separator`); blank
/// when none qualifies or nothing follows it.
std::string Instrument_From_Path(const std::string& path, char separator);

/// What the numor-range dialog returns.
struct Numor_Range_Type {
  std::string instrument;  // blank after Cancel
  std::string folder;
  int32_t first = 999999;
  int32_t last = 0;
  bool compressed = false;
  bool save_only = false;
};

/// The options of the retrieval program's input file, as the dialog holds them.
struct Retrieval_Options_Type {
  std::string instrument, folder;
  int32_t first = 0, last = 0;
  float monitor = 10000.0f;
  int32_t format = 1;         ///< 1 "X,Y, Sigma", 2 "Inst=5 Format"
  bool code_file = false;
  std::string code_text;
  bool temperature_names = false;
  int32_t summation = 1;      ///< 1 each, 2 blocks of N, 3 single file, 4 within +/- dT
  int32_t block_size = 0;
  float temperature_step = 0.5f;
};

/// The one command line of the retrieval program's input file.
std::string Retrieval_Command_Line(const Retrieval_Options_Type& o);

/// Dialog 182; writes the retrieval program's input file when asked.
void Numor_Range_Dialog(Zorvek_Type& z, Numor_Range_Type& range);
/// Dialog 180: the chosen instrument, blank after Cancel.
void Select_Instrument_Dialog(std::string& name);

/// The numors at `paths` of `instrument` (a name such as "Belsk") in place of the profiles
/// held, one profile each, named by the file without ".Z".
void Load_Numor_Files(Zorvek_Type& z, const std::string& instrument, const std::vector<std::string>& paths);

void Open_Numor_File(Zorvek_Type& z);
void Open_Instrument_Numors(Zorvek_Type& z);
void View_Numor_Header(Zorvek_Type& z);

std::vector<kit::Dialog_Resource> Numor_Dialog_Resources();

}  // namespace zv
