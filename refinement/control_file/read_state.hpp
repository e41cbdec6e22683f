// read_state.hpp
// The error state of the control-file reader. Besides the reader itself, the readers it
// calls in other areas (the resolution file, the run-file opener) set it, and the run driver
// tests it after reading, so it is a small target of its own below all of them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

/// Diagnostic lines shown by the run driver when reading fails (lines of up to 132 characters).
struct Line_Read_Messages_Type {
  std::int32_t Nlines = 0;
  std::vector<std::string> Line;
};

/// 0 = no error; 100 = an error in the content of the control file; -2 = no title; other
/// values as set by the line reader.
inline std::int32_t LINE_READ_STATUS = 0;
inline Line_Read_Messages_Type LINE_READ_MESSAGES;

/// The reader's error flag and text (512 characters), set by the readers of the files the
/// control file names (the resolution file) and by the run-file opener.
inline constexpr std::size_t PCR_Error_Text_Length = 512;
inline bool PCR_Error = false;
inline std::string PCR_Error_Text(PCR_Error_Text_Length, ' ');

/// Clears LINE_READ_STATUS, LINE_READ_MESSAGES and the error flag and text.
void Clear_Read_State();

/// Sets LINE_READ_STATUS to `status` and appends `line` (cut to 132 characters) to the messages.
void Set_Read_Error(std::int32_t status, std::string_view line);

/// Sets the reader's error flag with `text` (cut to 512 characters).
void Set_PCR_Error(std::string_view text);

}  // namespace ks
