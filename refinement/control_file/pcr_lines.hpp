// pcr_lines.hpp
// The line layer that every block reader of the control file uses: template lines read
// through the free-format line reader, whole lines read and stepped back, the debug
// listing, the content errors that name the line, list-directed reads of a part of a
// line, and the look-up of the files a control file names. Not part of the reader's
// interface.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "library/text/fortran_format.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/run_limits.hpp"

namespace ks::pcr {

/// Unit of the control file, opened by the run driver.
inline constexpr std::int32_t PCR_UNIT = 1;
/// Unit of the debug listing "debug_PCR.lst" while it is open.
inline constexpr std::int32_t DEBUG_UNIT = 111;

/// Refuses the line just read (status 100, the line named) when a code of `codes` gives a
/// parameter number above MaxPARAM, with the messages of the numbering of the codes.
bool Codes_Within_Limit(const Limits_Type& limits, Read_State_Type& read, std::span<const float> codes);
inline bool Codes_Within_Limit(const Limits_Type& limits, Read_State_Type& read, std::initializer_list<float> codes) {
  return Codes_Within_Limit(limits, read, std::span<const float>(codes.begin(), codes.size()));
}

/// Number of the line read last (the line reader's counter).
std::int32_t Line_Number();

/// Reads the next data line with `field_template` into the line buffer; on failure the
/// line reader's status and messages are moved into LINE_READ_STATUS and LINE_READ_MESSAGES
/// and false is returned. On success the fields are read in template order into `targets`.
/// `format_length` is the room of the line reader for the format it builds (a template of
/// many fields needs more than the default).
bool Read_Template_Targets(Read_State_Type& read, std::string_view field_template,
                           std::span<const orvl::Fortran_Target> targets, std::size_t format_length = 512);

/// A field of a read: the target itself, or for a code kept as an enumeration its number,
/// read in place of the code and stored back into it.
template <class T, bool = std::is_enum_v<std::remove_cvref_t<T>>>
struct Read_Slot {
  T&& Ref;
  T&& Target() { return std::forward<T>(Ref); }
  void Store() {}
};
template <class T>
struct Read_Slot<T, true> {
  using E = std::remove_cvref_t<T>;
  E& Ref;
  std::underlying_type_t<E> Number = static_cast<std::underlying_type_t<E>>(Ref);
  auto& Target() { return Number; }
  void Store() { Ref = static_cast<E>(Number); }
};

template <class... A>
bool Read_Fields(Read_State_Type& read, std::string_view field_template, A&&... targets) {
  std::tuple<Read_Slot<A>...> slots{Read_Slot<A>{std::forward<A>(targets)}...};
  auto t = std::apply([](auto&... s) { return orvl::Fortran_Targets(s.Target()...); }, slots);
  const bool ok = Read_Template_Targets(read, field_template, t);
  std::apply([](auto&... s) { (s.Store(), ...); }, slots);
  return ok;
}

/// Reads one record of the control file whole, tabs turned into blanks, counting it. Copies
/// it to the debug listing when `echo`. False at the end of the file or on a read error.
bool Read_Whole_Line(Read_State_Type& read, std::string& line, bool echo = true);

/// Reads whole lines until one that, without its leading blanks, does not begin with "!"
/// (nor with "#" when `skip_hash`); returns it without its leading blanks.
bool Read_Data_Line(Read_State_Type& read, std::string& line, bool echo = true, bool skip_hash = false);

/// Steps the control file back one record (the line is read again), and the line counter.
void Step_Back();

/// Sets LINE_READ_STATUS to `status` (100 by default) with `message` and, when the error is
/// about a line of the file, the line and its number.
void Content_Error(Read_State_Type& read, std::string_view message, std::int32_t status = 100, bool name_line = true);
/// Refuses the line just read (status 100, the line named) for a value outside its range:
/// " => <field> = <value> <rule>", the value written as "%g" writes it. Returns false.
bool Refuse_Value(Read_State_Type& read, std::string_view field, double value, std::string_view rule);
/// False, with the line just read refused (status 100, the line named), when a real of
/// `targets` read from it is not a finite number (NaN, an infinity, or beyond single
/// precision), which would reach the first cycle; true otherwise.
bool Finite_Fields(Read_State_Type& read, std::span<const orvl::Fortran_Target> targets);
/// Appends a further message line to the error state.
void Add_Message(Read_State_Type& read, std::string_view message);

/// " 12" style fields used by the messages.
std::string I3(std::int32_t n);
std::string I4(std::int32_t n);

/// True when `text` contains `word` (case as written).
inline bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

/// The file named in the control file as found here: the name as given, then with "\" read
/// as "/", then a name of the same letters in another case in its folder. Nothing when no
/// such file exists.
std::optional<std::string> Find_File(std::string_view name);

/// Why Find_File found no `what` ("The data file") named `name` for pattern k: " The data
/// file: <name> does not exist! -> Pattern#  k", or, for a name that is there but is no file
/// (a FIFO, a device, a folder), " ... cannot be read: <what it is>! -> Pattern#  k".
std::string Missing_File_Message(std::string_view what, std::string_view name, std::int32_t k);

/// The line after the "Phase No.:" line of phase `number` in the intensity file `name`.
/// Without the file or that line the reading of the control file stops with status 100 and
/// the message " => Error opening the file " (or " => Error reading the phase number in the
/// file ") + name + " when checking " + `what`.
std::optional<std::string> Hkl_Phase_Line(Read_State_Type& read, const std::string& name, std::int32_t number,
                                          std::string_view what);

/// Reads the number after `keyword` in `text` list-directed; nothing when the keyword is
/// absent or no number follows.
std::optional<std::int32_t> Number_After(std::string_view text, std::string_view keyword);

/// Lower and upper case of a text (whole text).
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);

}  // namespace ks::pcr
