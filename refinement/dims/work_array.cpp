// work_array.cpp
// The fatal stop on an index outside a work array or a fixed table, and the zero pages of
// the large tables.
#include "refinement/dims/work_array.hpp"

#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "refinement/messages/messages.hpp"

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

#if defined(__linux__)
// An anonymous private mapping: its pages are the system's zero page until written, and
// MADV_DONTNEED turns written pages back into such pages (Linux guarantees zero on the next
// use), so that clearing costs the pages written, not the size of the table.
namespace {
std::size_t Mapped_Bytes(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
}  // namespace

void* Map_Zero_Pages(std::size_t bytes) noexcept {
  void* p = ::mmap(nullptr, Mapped_Bytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void Unmap_Zero_Pages(void* pages, std::size_t bytes) noexcept { ::munmap(pages, Mapped_Bytes(bytes)); }

void Clear_Zero_Pages(void* pages, std::size_t bytes) noexcept {
  if (::madvise(pages, Mapped_Bytes(bytes), MADV_DONTNEED) != 0) std::memset(pages, 0, bytes);
}
#else
// Elsewhere calloc's zero memory, cleared by writing zeros.
void* Map_Zero_Pages(std::size_t bytes) noexcept { return std::calloc(bytes, 1); }

void Unmap_Zero_Pages(void* pages, std::size_t) noexcept { std::free(pages); }

void Clear_Zero_Pages(void* pages, std::size_t bytes) noexcept { std::memset(pages, 0, bytes); }
#endif

}  // namespace ks
