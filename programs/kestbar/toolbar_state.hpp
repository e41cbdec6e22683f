// toolbar_state.hpp
// The state of the suite's toolbar: the current file it works on, its settings, the form
// of the builder dialog, and the few values its commands share, in one record that every
// routine of the toolbar is handed.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "kit/window_commands.hpp"

namespace kb {

/// The working directory and the current file in it.
struct Current_File_Type {
  std::string working_directory;  ///< ends with the separator once the toolbar has started
  std::string file_name;          ///< without folder
  std::string code;               ///< file_name without its last extension; blank: no current file
  std::string file_type;          ///< the text after the last "." (five characters at most)
};

/// An outside program of the user's, started from the "External Programs" menu.
struct External_Tool_Type {
  std::string label;    ///< 20 characters: the text of its menu entry
  std::string command;  ///< 80 characters: the program
};

/// The toolbar's settings, kept in qtk.set.
struct Toolbar_Settings_Type {
  std::string os_code;        ///< "WIND", "LINU" or "MACO"
  char separator = '/';
  std::string install_dir;    ///< KESTRANE with a trailing separator; blank when undefined
  std::string dim_file;       ///< install_dir + "kestrane.dim"
  std::string help_dir;       ///< install_dir + "Html" + separator ("Help" on Windows)
  std::string docs_dir;       ///< install_dir + "Docs" + separator
  std::string settings_file;  ///< $HOME/.kst/qtk.set
  std::string editor;
  std::string browser;
  std::string pdf_viewer;
  std::string ps_viewer;
  std::string vesta_program;
  std::string dysnomia_program;
  std::string behaviour = "Expose";  ///< "Expose" or "onTop" (10 characters)
  std::string prefix;                ///< the terminal command that runs a console program
  std::string keep_prefix;           ///< the same, keeping the terminal open at the end
  std::string refinement_program = "wks2k";
  std::string terminal_program;
  std::string file_manager;
  std::string last_directory;
  bool r_fourier = false;
  bool r_z2006 = false;
  bool r_win = false;
  bool r_vtl = false;
  bool r_vesta = false;
  bool r_ks2k = false;
  int32_t tool_count = 0;  ///< slots 1 to tool_count are in use
  std::array<External_Tool_Type, 3> tools;
};

/// One pattern row of the builder dialog.
struct Builder_Pattern_Type {
  std::string pattern_file;
  std::string resolution_file;
  int32_t instrument = 0;
  int32_t resolution_type = 0;
  int32_t radiation = 0;  ///< 1 X-rays, 2 neutrons CW, 3 neutrons TOF; 0 not chosen
  int32_t data_kind = 0;  ///< 1 profile, 2 integrated intensities; 0 not chosen
};

inline constexpr int32_t Builder_Rows = 5;

/// The builder dialog's values, kept from one opening to the next.
struct Builder_Form_Type {
  std::string phase_source;
  std::array<Builder_Pattern_Type, Builder_Rows> patterns;
};

/// The whole toolbar.
struct Kestbar_Type {
  Current_File_Type Current_File;
  Toolbar_Settings_Type Toolbar_Settings;
  Builder_Form_Type Builder_Form;
  int32_t Editor_Window = -1;    ///< the built-in editor's child window; -1 none
  bool Exit_Request = false;     ///< set by the Exit command
  std::string Second_Argument;   ///< a second command-line argument, read and kept
  std::string Data_File;         ///< the data file last chosen for the refinement run
  std::string Tail_Argument;     ///< the last argument of the console refinement program
  /// The files the window wrote (a builder input, a buffer file): written again without a
  /// question.
  kit::Written_Files_Type Written;
};

// Widths of the texts where they are stored.
inline constexpr std::size_t File_Type_Width = 5;
inline constexpr std::size_t Behaviour_Width = 10;
inline constexpr std::size_t Tool_Label_Width = 20;
inline constexpr std::size_t Tool_Command_Width = 80;

/// Position of the last directory separator of a path as a user types it ("/" or "\"),
/// npos when there is none.
std::size_t Last_Separator(const std::string& path);

/// True when `path` names a regular file (relative to the current folder, or with a folder).
bool File_Exists(const std::string& path);

/// `text` without leading and trailing blanks, cut to `width` characters (0: whole).
std::string Setting_Text(const std::string& text, std::size_t width = 0);

}  // namespace kb
