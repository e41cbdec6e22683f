// code_number.hpp
// The number a code of the control file stands for, whatever its family.
#pragma once
#include <type_traits>

namespace ks {

/// The number a code stands for in the files and listings: an enumeration's stored value,
/// any other value as it is. Only the reader, the writer and the listings look at it.
template <class T>
constexpr decltype(auto) Code_Number(const T& v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<std::underlying_type_t<T>>(v);
  else
    return (v);
}

}  // namespace ks
