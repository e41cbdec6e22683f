// main.cpp
// Entry point of the structure optimiser tavrin: one run on the QKD file named by the
// command line (or asked for), then the closing prompt.
#include <algorithm>
#include <string>
#include <vector>

#include "library/text/console_io.hpp"
#include "library/text/file_units.hpp"
#include "library/text/program_stop.hpp"
#include "programs/tavrin/tavrin.hpp"

int main(int argc, char** argv) {
  return orvl::Console_Main(
      argc, argv,
      [](const std::vector<std::string>& words) {
        // The run takes the first word alone.
        const std::vector<std::string> args(words.begin(), words.begin() + std::min<std::size_t>(words.size(), 1));
        if (tavrin::Run_Tavrin(args) < 0) return 0;
        orvl::Mark_Run_Complete();
        orvl::FINISH_PROMPT();
        return 0;
      },
      orvl::Console_End(orvl::FINISH_PROMPT));
}
