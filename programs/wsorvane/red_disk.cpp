// red_disk.cpp
// The instruction file on disk: read into the record and written from it, each failure
// shown in a message box and reported through Front_Status.
#include <filesystem>
#include <fstream>

#include "library/text/file_replacement.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/line_faults.hpp"
#include "library/text/path_names.hpp"
#include "programs/wsorvane/wsorvane.hpp"
#include "kit/program_messages.hpp"
#include "kit/window_commands.hpp"
#include "library/text/text_lines.hpp"

namespace wsorvane {

namespace fs = std::filesystem;

std::string Instruction_Path(const Front_State_Type& state) {
  const std::string name = orvl::Trim_Text(state.Instruction_File);
  const std::string dir = orvl::Trim_Text(state.Work_Directory);
  return dir.empty() ? name : (fs::path(dir) / name).string();
}

void Read_Red_File(Front_State_Type& state) {
  const std::string path = Instruction_Path(state);
  // The file as the user finds it from the working folder, its folder named when it is another.
  const std::string name = orvl::Shown_File_Name(path);
  std::error_code ec;
  if (const std::string refused = orvl::Input_File_Refusal(path, "Cannot Found the Input Sorvane File! (" + name + ")");
      !refused.empty()) {
    kit::Error_Message(refused);
    state.Front_Status = Status_End;
    return;
  }
  // Stamped before it is read: a save in between makes the stamp older than what was read.
  const kit::Model_File_Stamp_Type seen = kit::Stamp_Of_Model_File(path);
  orvl::Input_File_Stream in(path);
  const std::string unread = kit::Unstamped_File_Text(seen);
  if (!in || fs::is_directory(path, ec) || !unread.empty()) {
    kit::Error_Message(!in || unread.empty()
                           ? orvl::Unread_File_Text(path, "Open procedure was impossible for the Input Sorvane File! (" + name + ")")
                           : unread);
    state.Front_Status = Status_End;
    return;
  }
  std::vector<std::string> lines;
  for (std::string l; orvl::Get_Text_Line(in, l);) lines.push_back(l);
  std::string message = orvl::Nul_Byte_Refusal(lines, name);
  if (message.empty()) message = Red_File_Fault(lines, name);
  if (!message.empty() || !Read_Red_Lines(lines, name, state.Red_Instructions, message)) {
    kit::Error_Message(message);
    state.Front_Status = Status_End;
    return;
  }
  state.Model_File_Stamp = seen;
}

void Write_Red_File(Front_State_Type& state) {
  const std::string path = Instruction_Path(state);
  if (!kit::May_Write_Over_Newer(path, state.Model_File_Stamp)) {
    state.Front_Status = Status_Input_Error;
    return;
  }
  std::string why;
  if (!orvl::Replace_File(path, Red_Lines(state.Red_Instructions, state.Code), why)) {
    kit::Error_Message("The instruction file " + path + " cannot be saved:\n" + why);
    state.Front_Status = Status_Input_Error;
    return;
  }
  state.Model_File_Stamp = kit::Stamp_Of_Written_Model_File(path);
}

}  // namespace wsorvane
