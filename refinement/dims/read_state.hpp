// read_state.hpp
// The error state of the control-file reader. Besides the reader itself, the readers it
// calls in other areas (the resolution file, the run-file opener) set it, and the run driver
// tests it after reading, so it is a small target of its own below all of them. Its record
// in the run record holds the rest of the reader's run state too.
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

/// Length of the reader's error text.
inline constexpr std::size_t PCR_Error_Text_Length = 512;

/// One point of the profile-decomposition file (.spr) that an earlier profile-matching run
/// wrote.
struct Profile_Point_Type {
  float Yobs = 0.0f;    ///< first real of the point record
  float Sigma2 = 0.0f;  ///< second real
  float Ycal = 0.0f;    ///< third real
  float Backg = 0.0f;   ///< fourth real
  float X = 0.0f;       ///< fifth real, the abscissa
  std::int32_t NRef1 = 0, NRef2 = 0;  ///< first and last contributing reflection
  std::vector<float> Contribution;    ///< NRef2 - NRef1 + 1 values
  /// MaxREFLX - NRef2 + 1 and MaxREFLX - NRef1 + 1, each at least 1.
  std::int32_t Offset_Last = 1, Offset_First = 1;
  /// The group's calculated intensity of the last search-cost evaluation.
  float Icalc = 0.0f;
};

/// What READ_SPR_FILE kept: the points up to the first whose last reflection lies beyond
/// the reflections to use (Num_Ref), the sum of their Yobs and the mean Sigma2 over the
/// points the file announces.
struct Profile_Intensities_Type {
  std::int32_t Unit_Of_X = 0;  ///< last word of the count line: 0 2theta, 1 time of flight
  std::vector<Profile_Point_Type> Points;
  double Total_Yobs = 0.0;
  float Mean_Sigma2 = 0.0f;
};

/// The run state of the control-file reader, a member of the run record (run_record.hpp).
/// It is defined here because this target sits below the parameter store.
struct Read_State_Type {
  /// 0 = no error; 100 = an error in the content of the control file; -2 = no title; other
  /// values as set by the line reader.
  std::int32_t LINE_READ_STATUS = 0;
  Line_Read_Messages_Type LINE_READ_MESSAGES;

  /// The reader's error flag and text (512 characters), set by the readers of the files the
  /// control file names (the resolution file) and by the run-file opener.
  bool PCR_Error = false;
  std::string PCR_Error_Text = std::string(PCR_Error_Text_Length, ' ');

  // The line layer of the block readers (pcr_lines.hpp, namespace pcr).
  /// The debug listing was asked for by the title; Debug_Unit is 111 while it is open, else 0.
  bool DEBUG_PCR = false;
  std::int32_t Debug_Unit = 0;
  /// The line read last (template or whole-line read), for the messages.
  std::string Current_Line;
  /// Number of the line of the refined-parameter count, for the check of the count against
  /// the codes once the whole file is read (0 before that line).
  std::int32_t Refined_Count_Line = 0;
  /// Number of the line that gives the number of phases (Nph), for the word on a count of 0.
  std::int32_t Phase_Count_Line = 0;

  /// The control file named the data files of its patterns (the multi-pattern layout, with
  /// a measured pattern, outside a sequential series of one data file).
  bool DATA_FILES_NAMED = false;

  /// The editor's build asks nothing on the console (control_file.hpp): with this switch off
  /// the single-pattern layout keeps the data file already in slot 1.
  bool CONSOLE_PROMPT = true;

  /// The profile intensities that READ_SPR_FILE kept (spr_file.hpp).
  Profile_Intensities_Type PROFILE_INTENSITIES;
};

/// Clears LINE_READ_STATUS, LINE_READ_MESSAGES and the error flag and text.
void Clear_Read_State(Read_State_Type& read);

/// The most characters of a line of the reader's messages.
inline constexpr std::size_t Read_Message_Length = 132;

/// Sets LINE_READ_STATUS to `status` and appends `line` to the messages, on lines of at most
/// Read_Message_Length characters: a longer line that ends with its reason in parentheses
/// gives the reason a line of its own (orvl::Message_Lines), so that its file stays named.
void Set_Read_Error(Read_State_Type& read, std::int32_t status, std::string_view line);

/// Sets the reader's error flag with `text` (cut to 512 characters).
void Set_PCR_Error(Read_State_Type& read, std::string_view text);

}  // namespace ks
