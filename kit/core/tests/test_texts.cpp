// Tests of the forms a text is shown in: UTF-8 where its bytes are UTF-8, each other byte as
// its Latin-1 character, and a name escaped byte for byte. The shown forms are those of
// Python's UTF-8 decoder with each byte it refuses taken as Latin-1
// (bytes.decode("utf-8", handler) with the handler giving chr(byte) and going on at the next
// byte), pinned here.
#include <gtest/gtest.h>

#include <string>

#include "kit/texts.hpp"

namespace {

struct Shown_Case {
  std::string Bytes;
  bool Utf8;
  std::string Shown;
};

TEST(Kit_Texts, UTF8IsShownAsItIsAndEveryOtherByteAsLatin1) {
  const Shown_Case cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"caf\xE9", false, "caf\xC3\xA9"},
      {"my \xC3\xA9 \xE4\xB8\xAD.prf", true, "my \xC3\xA9 \xE4\xB8\xAD.prf"},
      // A Latin-1 name in a text of UTF-8: both are shown right.
      {"\xE9 \xE4\xB8\xAD", false, "\xC3\xA9 \xE4\xB8\xAD"},
      {"Intensity \xB5 \xC5", false, "Intensity \xC2\xB5 \xC3\x85"},
      // Overlong forms, a surrogate, beyond U+10FFFF, a byte no UTF-8 holds, a character cut.
      {"\xC0\x80", false, "\xC3\x80\xC2\x80"},
      {"\xE0\x80\x80", false, "\xC3\xA0\xC2\x80\xC2\x80"},
      {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
      {"\xF5\x80", false, "\xC3\xB5\xC2\x80"},
      {"\xE4\xB8", false, "\xC3\xA4\xC2\xB8"},
      {"\xC3", false, "\xC3\x83"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},
      {"", true, ""},
  };
  for (const Shown_Case& c : cases) {
    SCOPED_TRACE(kit::Escaped_Name(c.Bytes));
    EXPECT_EQ(kit::Is_Utf8(c.Bytes), c.Utf8);
    EXPECT_EQ(kit::Shown_Text(c.Bytes), c.Shown);
    EXPECT_TRUE(kit::Is_Utf8(kit::Shown_Text(c.Bytes)));
  }
  EXPECT_EQ(kit::Shown_Characters("a\xE9\xE4\xB8\xAD\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x4E2D, 0x1F600}));
}

TEST(Kit_Texts, ACharacterBeyondTheBasicPlaneTakesASurrogatePair) {
  std::u16string units;
  for (const char32_t c : {char32_t{U'a'}, char32_t{0xE9}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x1F600},
                           char32_t{0x10FFFF}})
    kit::Append_Utf16(units, c);
  EXPECT_EQ(units, (std::u16string{u'a', 0xE9, 0xFFFF, 0xD800, 0xDC00, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF}));
}

TEST(Kit_Texts, ANameIsEscapedByteForByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"/data/caf\xE9.red", "/data/caf\\xE9.red"},
      {"/data/caf\xC3\xA9 \xE4\xB8\xAD.red", "/data/caf\xC3\xA9 \xE4\xB8\xAD.red"},
      {"a\\b\tc\x7F", "a\\\\b\\x09c\\x7F"},
      {"cut \xE4\xB8", "cut \\xE4\\xB8"},
  };
  for (const auto& [name, escaped] : cases) EXPECT_EQ(kit::Escaped_Name(name), escaped);
  // Two names that show alike are told apart.
  EXPECT_EQ(kit::Shown_Text("caf\xE9"), kit::Shown_Text("caf\xC3\xA9"));
  EXPECT_NE(kit::Escaped_Name("caf\xE9"), kit::Escaped_Name("caf\xC3\xA9"));
}

}  // namespace
