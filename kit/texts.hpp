// kit/texts.hpp
// Texts as the kit shows and draws them. A text is bytes: a text that is UTF-8 (each
// character a whole, shortest sequence) is taken as UTF-8; in a text that is not, each byte
// that begins no UTF-8 character is taken as the Latin-1 character of its value, so that a
// name or a title of an older system (é as the byte 0xE9) shows as it was meant. A file's
// name keeps its bytes whatever it shows: these are only the forms it is shown in.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

/// The length in bytes of the UTF-8 character that begins at `at` in `text`; 0 when none
/// begins there (a byte of another encoding, a sequence cut short, overlong, a surrogate or
/// beyond U+10FFFF).
std::size_t Utf8_Length_At(std::string_view text, std::size_t at);

/// Whether `text` is UTF-8 throughout.
bool Is_Utf8(std::string_view text);

/// `text` in UTF-8 as the kit shows and draws it: `text` itself when it is UTF-8; otherwise
/// its UTF-8 characters as they are and each other byte as its Latin-1 character.
std::string Shown_Text(std::string_view text);

/// The characters of Shown_Text(text), as code points.
std::u32string Shown_Characters(std::string_view text);

/// Appends the UTF-16 of the code point `c` to `out`: one unit below U+10000, a surrogate pair
/// above.
void Append_Utf16(std::u16string& out, char32_t c);

/// `name` as a message names it byte for byte: its UTF-8 characters as they are, each other
/// byte and each control character written as \xHH, and a backslash doubled, so that a name
/// whose bytes are not UTF-8 can be told from any other.
std::string Escaped_Name(std::string_view name);

}  // namespace kit
