// error_state.hpp
// The error state of a library module bound in one place: its flag, its text,
// the length of the text and the module's rule for storing a message. Every
// module sets, clears and keeps its error through it, so that a cleared text
// means the same everywhere: as many blanks as the text is long.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orvl {

/// How a module stores a message in its text.
enum class Error_Text_Rule {
  Pad,   // cut to the length, then blank-padded to it: the text is a full fixed field
  Cut,   // cut to the length
  Trim,  // cut to the length, trailing blanks dropped
};

/// A module's flag and text, by reference, with their length and rule.
struct Error_State {
  bool& Flag;
  std::string& Text;
  std::size_t Length;
  Error_Text_Rule Rule;

  /// `message` as the module stores it.
  std::string Stored(std::string_view message) const {
    std::string s(message.substr(0, Length));
    if (Rule == Error_Text_Rule::Pad) s.resize(Length, ' ');
    if (Rule == Error_Text_Rule::Trim) s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  /// Flag true, the message stored by the module's rule.
  void Set(std::string_view message) const {
    Flag = true;
    Text = Stored(message);
  }
  /// Flag true with a blank text.
  void Set_Flag_Only() const {
    Flag = true;
    Text.assign(Length, ' ');
  }
  /// Flag false, the text blank.
  void Clear() const {
    Flag = false;
    Text.assign(Length, ' ');
  }
  /// True when the text holds nothing but blanks (or nothing at all).
  bool Text_Is_Blank() const { return Text.find_first_not_of(' ') == std::string::npos; }
};

/// Keeps an error reported before a scope: when the flag was set on entry, the
/// flag and the text of that moment are put back on leaving, whatever the
/// routines called in between set or cleared. A state without an error on
/// entry is left as those routines leave it.
class Error_Kept_In_Scope {
 public:
  explicit Error_Kept_In_Scope(const Error_State& state)
      : state_(state), failed_(state.Flag), text_(state.Text) {}
  Error_Kept_In_Scope(const Error_Kept_In_Scope&) = delete;
  Error_Kept_In_Scope& operator=(const Error_Kept_In_Scope&) = delete;
  ~Error_Kept_In_Scope() {
    if (!failed_) return;
    state_.Flag = true;
    state_.Text = text_;
  }

 private:
  Error_State state_;
  bool failed_;
  std::string text_;
};

}  // namespace orvl
