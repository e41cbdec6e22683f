// kit_stub: a stand-in for the programs that windowed programs start. It reads its
// standard input to the end, writes what it was given to the file named by its first
// argument, waits the milliseconds of its third argument, and ends with the exit status
// of its second:   kit_stub OUT STATUS [MILLISECONDS] [WORDS...]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "library/text/file_replacement.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: kit_stub OUT STATUS [MILLISECONDS] [WORDS...]\n";
    return 2;
  }
  const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const int milliseconds = argc > 3 ? std::atoi(argv[3]) : 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  std::ostringstream out;
  out << "arguments";
  for (int i = 4; i < argc; ++i) out << " [" << argv[i] << "]";
  const char* script = std::getenv("KIT_SCRIPT");
  out << "\ninput " << input.size() << "\nfolder " << std::filesystem::current_path().string() << "\nscript "
      << (script ? script : "none") << "\n";
  // Replaced whole, so that a reader never sees half a file.
  std::string why;
  if (!orvl::Replace_File(argv[1], out.str(), why)) {
    std::cerr << "kit_stub: cannot write " << argv[1] << ": " << why << "\n";
    return 4;
  }
  std::cout << "kit_stub wrote " << argv[1] << "\n";
  return std::atoi(argv[2]);
}
