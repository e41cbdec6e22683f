// profile_state.hpp
// The run state of the profile (refinement/profile) as plain data, a member of the run
// record (run_record.hpp): the cylinder-absorption constants of the last time-of-flight
// pattern, the contexts of the single-threaded store entries of the cycle and of the threads
// of the reflection pass, and the flags of the messages told once. The routines stay in refinement/profile.
#pragma once
#include <array>
#include <atomic>

namespace ks {

/// A member of the run record whose type its area keeps to itself (declared beside the
/// member, defined in the area's source): the area creates it on first use, and it goes
/// with the record through the deleter the area gave.
template <class T>
class Area_Owned {
 public:
  Area_Owned() = default;
  Area_Owned(const Area_Owned&) = delete;
  Area_Owned& operator=(const Area_Owned&) = delete;
  ~Area_Owned() {
    if (object_ != nullptr) delete_(object_);
  }

  /// The object, value-initialised on the first call; called where T is complete.
  T& Get() {
    if (object_ == nullptr) {
      object_ = new T();
      delete_ = [](T* p) { delete p; };
    }
    return *object_;
  }
  /// True once Get has created the object.
  bool Created() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
  void (*delete_)(T*) = nullptr;
};

/// The one context of the store entries of the constant-wavelength profile (cw_profile.cpp)
/// and of the time-of-flight and energy profiles (tof_profile.cpp).
struct CW_Cycle_State;
struct TOF_Cycle_State;
/// The profile contexts of the threads of the cycle's reflection pass (tof_profile.hpp).
struct Reflection_Thread_Contexts;

/// The run state of the profile.
struct Profile_State_Type {
  /// K1..K10 of the cylinder absorption of the last time-of-flight pattern prepared.
  std::array<float, 10> CYL_ABS_K{};

  /// The contexts of the store entries (Start_CW_Cycle, YCALC_CW, DERIV_CW and their
  /// time-of-flight twins): pattern, context and the view of VX.
  Area_Owned<CW_Cycle_State> CW_Cycle;
  Area_Owned<TOF_Cycle_State> TOF_Cycle;
  /// The profile contexts of the threads of the reflection pass, one per thread, made by
  /// the first pass that needs them and reused by every later one of the run.
  Area_Owned<Reflection_Thread_Contexts> Reflection_Contexts;

  /// The message that the structure factor of a phase kind is not available was told
  /// (constant wavelength; time of flight and energy). Atomic: the point pass may tell it
  /// from several threads.
  std::atomic<bool> CW_Told{false};
  std::atomic<bool> TOF_Told{false};
};

}  // namespace ks
