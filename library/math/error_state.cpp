// error_state.cpp
// The fatal stop on an entry outside a table.
#include "library/math/error_state.hpp"

#include <cstdio>
#include <string>

namespace orvl {

void Stop_Outside_Table(std::string_view table, std::int64_t entry, std::size_t entries) {
  const std::string text = " => Entry " + std::to_string(entry) + " outside the table " + std::string(table) +
                           " (entries 1 to " + std::to_string(entries) + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
  throw Fatal_Library_Error(text, 1);
}

}  // namespace orvl
