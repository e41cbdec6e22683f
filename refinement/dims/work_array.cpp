// work_array.cpp
// The fatal stop on an index outside a work array or a fixed table.
#include "refinement/dims/work_array.hpp"

#include <string>

#include "refinement/main/messages.hpp"

namespace ks {

void Stop_Outside_Table(const char* table, const std::int64_t* index, const std::int64_t* lower,
                        const std::int64_t* extent, std::size_t rank, std::size_t dimension, bool slot) {
  std::string text = " => Index outside its table: " + std::string(table) + "(";
  for (std::size_t d = 0; d < rank; ++d) {
    if (d > 0) text += ",";
    text += slot && d + 1 < rank ? std::string(":") : std::to_string(index[d]);
  }
  text += "), whose index " + std::to_string(dimension + 1);
  if (extent[dimension] > 0)
    text += " runs from " + std::to_string(lower[dimension]) + " to " +
            std::to_string(lower[dimension] + extent[dimension] - 1);
  else
    text += " has no values";
  // No messages record is at hand here: the run driver, or the parallel region the index
  // was taken in, writes the message.
  throw Fatal_Error({Message_Line(text)}, 1, false);
}

}  // namespace ks
