// builder.cpp
// One run of the builder.
#include "programs/tervaln/builder.hpp"

#include "programs/tervaln/command_line.hpp"

namespace tv {

int Run_Builder(const std::vector<std::string>& args, std::ostream& out) {
  const Builder_Command_Type command = Read_Command_Line(args);
  if (!command.Message.empty()) {
    out << command.Message << '\n';
    return 1;
  }
  out << " => ERROR: building the control file is not available in this build\n";
  out << " => Program finished in error ...\n";
  return 1;
}

}  // namespace tv
