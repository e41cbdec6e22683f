// command_line.cpp
// The builder's command line.
#include "programs/tervaln/command_line.hpp"

#include <filesystem>

#include "library/text/fortran_format.hpp"

namespace tv {

namespace {

constexpr std::size_t Number_Width = 25;

/// The whole command line as one text, the arguments separated by blanks, as the system
/// hands it to a program (the program name stands first).
std::string Whole_Line(const std::vector<std::string>& args) {
  std::string line = "tervaln";
  for (const auto& a : args) line += " " + a;
  return line;
}

}  // namespace

Builder_Command_Type Read_Command_Line(const std::vector<std::string>& args) {
  Builder_Command_Type c;
  const std::string line = Whole_Line(args);
  if (const auto at = line.find("-file "); at != std::string::npos) {
    c.Mode = Builder_Mode::Input_File;
    // The names are kept whole, whatever their length: a path cut short names another file.
    std::string rest = line.substr(at + 5);
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    c.Input_Name = rest;
    return c;
  }
  if (args.empty()) {
    c.Message = Invocation_Message;
    return c;
  }
  c.First_Argument = args[0];
  const std::filesystem::path first(c.First_Argument);
  const std::string extension = first.filename().extension().string();
  if (extension == ".buf")
    c.Mode = Builder_Mode::Phase_List;
  else if (extension == ".cif")
    c.Mode = Builder_Mode::Cif;
  else {
    c.Message = Invocation_Message;
    return c;
  }
  c.Root = c.First_Argument.substr(0, c.First_Argument.size() - extension.size());
  if (args.size() >= 2) {
    std::int32_t number = 0;
    if (orvl::List_Read(args[1].substr(0, Number_Width), number) != 0) {
      c.Message = Bad_Irf_Number_Message;
      return c;
    }
    c.Resolution_Number = number;
    if (args.size() >= 3) c.Resolution_File = args[2];
  }
  return c;
}

}  // namespace tv
