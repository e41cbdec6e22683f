// kit/qt/qt_names.hpp
// Texts and file names between the kit and Qt. The kit keeps a text, and a file's name, as
// bytes; Qt keeps texts in UTF-16, and its file selectors turn a name into Qt's form by UTF-8
// (Qt's decodeName of file names, whatever the locale), which shows a byte that is not UTF-8
// as U+FFFD and never gives it back. So a text is shown as the kit shows it (kit/texts.hpp); a text the user edits keeps
// the bytes of what the user left of it; and a selector's answer is taken back to the bytes
// of the file it names: the file the selector offered, a folder the kit knows by its bytes,
// or a name Qt gives back whole. A name Qt cannot give back is refused, never guessed.
#pragma once
#include <QString>

#include <string>
#include <vector>

namespace kit::qt {

/// `text` as Qt shows it: UTF-8 where it is UTF-8, each other byte as its Latin-1 character.
QString Shown(const std::string& text);

/// The bytes of `edited`, which the user made of a text whose bytes were `before`: the start
/// and the end that `edited` shares with Shown(before) keep their bytes, and what lies between
/// (what the user typed) is UTF-8. `before` itself when the user changed nothing.
std::string Edited_Text(const std::string& before, const QString& edited);

/// A name as Qt's file selectors show it and give it back.
QString Selector_Name(const std::string& name);
/// Whether a selector gives `name` back byte for byte from Selector_Name(name): whether its
/// bytes are UTF-8.
bool Survives_Selector(const std::string& name);

/// What a selector's answer names: the bytes of the file, or the reason it is refused.
struct Chosen_Name_Type {
  std::string Name;     ///< the file's bytes; empty when refused
  std::string Refusal;  ///< why it is refused, naming the file (its bytes escaped); empty when taken
};

/// The file that `answer` (an absolute path, as a Qt selector gives it) names. `offered` is
/// the file the selector offered (absolute and normal; blank: none): the answer that is its
/// name as the selector shows it is that file, with its own bytes. `folders` are folders the
/// kit knows by their bytes (absolute and normal): an answer within one as the selector shows
/// it lies within that folder. Of the rest, each part of the path that the selector showed in
/// place of bytes that are not UTF-8 (it holds U+FFFD) is refused: Qt cannot say which bytes
/// they were, and another file's name may show the same.
Chosen_Name_Type Chosen_Name(const QString& answer, const std::string& offered, const std::vector<std::string>& folders);

}  // namespace kit::qt
