// path_names.hpp
// File paths as users type them: joined with '/', split into folder and name at the last
// '/' or '\' (files named on other systems keep their folders), and the extension of the
// name; where the data bases of the installation were looked for.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orvl {

/// A path split at its last separator: `folder` ends with that separator ("" when there
/// is none), `name` is the rest.
struct Path_Parts {
  std::string folder;
  std::string name;
};

/// `folder` and `name` joined with one '/' (none added when `folder` is empty or already
/// ends with '/' or '\'; `name` alone when `folder` is empty).
std::string Join_Path(std::string_view folder, std::string_view name);
/// Splits `path` at its last '/' or '\'.
Path_Parts Split_Path(std::string_view path);
/// The name of `path` from its last '.' to its end (".xrdml"), "" without a '.' in the name.
std::string Path_Extension(std::string_view path);

/// The file `path` as a message names it for the user to find it: its name alone when it lies
/// in the working folder (the current one, which a window keeps at the folder of the file it
/// shows), else its whole path, absolute, with its folder: a relative name given from another
/// folder would name another file once the working folder moved.
std::string Shown_File_Name(std::string_view path);

/// `message` naming the file `name` once: as it is when it names the file already (a reader's
/// "(file x.qkd)"), else followed by " (file <name>)".
std::string Naming_The_File(std::string_view message, std::string_view name);

/// For a message on a data-base file that cannot be opened: the folder it was looked for
/// in (made absolute) and the value of the installation variable KESTRANE, e.g. "looked
/// for in /opt/k/Databases; KESTRANE is /opt/k" or "looked for in /home/u/run; the
/// environment variable KESTRANE (the installation folder that holds Databases) is not
/// set". `path` is the path that was opened.
std::string Database_Lookup_Note(std::string_view path);
/// The installation variable for a message that names its path already: "KESTRANE is
/// /opt/k", or "KESTRANE is not set".
std::string Kestrane_Note();

/// Why the name `name` given as argument `argument` (from 1) of the command line cannot be
/// taken as it is given, or nothing: an empty name, or one that begins or ends with a blank
/// or a tab, which `program` would read as the name without it. `what` says what the name
/// is ("The job name"): "The job name \"job \" on the command line ends with a blank: ...".
std::string Given_Name_Refusal(std::string_view name, std::string_view what, std::string_view program, int argument);
/// The first refusal of the names of an input file and an output file given as the first
/// arguments of the command line (`names`, one or two), or nothing; an empty output name
/// stands for the default one.
std::string Input_Output_Names_Refusal(const std::vector<std::string>& names, std::string_view program);
/// The system's reason ("File name too long") when `path` cannot name a file here: it holds
/// PATH_MAX characters or more, or one of its parts between separators holds more than
/// NAME_MAX; "" when its length is no obstacle.
std::string File_Name_Length_Problem(std::string_view path);
/// Refuses a run whose command line names a file by a name no file can have here (see
/// File_Name_Length_Problem): a Program_Stop (program_stop.hpp) of status 1 with
/// "<prefix>Error opening file: <the word, whole> (File name too long)".
void Refuse_Names_Too_Long(const std::vector<std::string>& words, std::string_view prefix = " => ");

}  // namespace orvl
