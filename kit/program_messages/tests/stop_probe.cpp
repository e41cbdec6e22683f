// A small windowed program on the message module alone, for the tests: it writes a
// listing, shows an information box, then an error box with the stop flag. Its exit
// status and its listing show how a stop ends a windowed program.
#include <cstdio>
#include <string>
#include <vector>

#include "kit/headless.hpp"
#include "kit/system.hpp"
#include "kit/windows.hpp"
#include "library/text/file_units.hpp"
#include "kit/program_messages.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stop_probe LISTING\n");
    return 2;
  }
  try {
    kit::Start_Headless_From_Environment(std::vector<std::string>(argv, argv + argc));
    kit::Window_Layout layout;
    layout.Title = "stop_probe";
    kit::Open_Main_Window(layout);
    if (orvl::Open_Unit(7, argv[1], orvl::Unit_Status::Replace, orvl::Unit_Action::Write) != orvl::Iostat_OK) return 2;
    orvl::Write_Record(7, " before the stop");
    kit::Write_Scroll_Text("probe started");
    kit::Info_Message("Starting", 7);
    kit::Error_Message("Cannot go on", 7, "PROBE", true);
    orvl::Write_Record(7, " after the stop");
    orvl::Close_All_Units();
    return 0;
  } catch (const kit::Window_Stop& stop) {
    return stop.Status;
  } catch (const kit::Kit_Failure& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 3;
  }
}
