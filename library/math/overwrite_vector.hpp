// overwrite_vector.hpp
// A vector whose growth leaves new arithmetic elements unset, for large arrays that their
// writer fills whole (a map made by a transform): making them costs no pass of zeros over
// memory that is written again at once. Every other way of making or growing the vector
// (a count and a value, assign, a list) sets its elements as std::vector does.
#pragma once
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvl {

/// An allocator that default-initialises the elements a vector makes without a value
/// (resize(n), the count constructor) and constructs the others as `A` does.
template <class T, class A = std::allocator<T>>
struct Default_Init_Allocator : A {
  template <class U>
  struct rebind {
    using other = Default_Init_Allocator<U, typename std::allocator_traits<A>::template rebind_alloc<U>>;
  };
  using A::A;
  Default_Init_Allocator() = default;
  template <class U, class B>
  Default_Init_Allocator(const Default_Init_Allocator<U, B>& other) noexcept : A(other) {}

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    std::allocator_traits<A>::construct(static_cast<A&>(*this), p, std::forward<Args>(args)...);
  }
};

/// Storage of values that its writer overwrites whole: resize(n) and Overwrite_Vector(n)
/// leave new arithmetic values unset; Overwrite_Vector(n, v), assign and resize(n, v) set them.
template <class T>
using Overwrite_Vector = std::vector<T, Default_Init_Allocator<T>>;

}  // namespace orvl
