// kit/qt/qt_names.cpp
// Texts and file names between the kit's bytes and Qt's UTF-16.
#include "kit/qt/qt_names.hpp"

#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "kit/texts.hpp"

namespace kit::qt {

namespace {

/// One character of a text as the kit shows it: where its bytes lie, and its UTF-16 units.
struct Piece_Type {
  std::size_t Byte = 0, Bytes = 0;
  char16_t Units[2] = {0, 0};
  int Count = 1;
};

std::vector<Piece_Type> Pieces(const std::string& text) {
  std::vector<Piece_Type> pieces;
  const std::u32string characters = Shown_Characters(text);
  std::size_t at = 0;
  std::u16string units;
  for (const char32_t c : characters) {
    Piece_Type p;
    p.Byte = at;
    const std::size_t length = Utf8_Length_At(text, at);
    p.Bytes = length == 0 ? 1 : length;
    units.clear();
    Append_Utf16(units, c);
    p.Count = static_cast<int>(units.size());
    std::copy(units.begin(), units.end(), p.Units);
    pieces.push_back(p);
    at += p.Bytes;
  }
  return pieces;
}

bool Piece_At(const Piece_Type& p, const QString& text, qsizetype unit) {
  if (unit < 0 || unit + p.Count > text.size()) return false;
  for (int i = 0; i < p.Count; ++i)
    if (text[unit + i].unicode() != p.Units[i]) return false;
  return true;
}

// The bytes of a name in Qt's own form, as Qt gives them to the file system: its UTF-8 (Qt's
// encoding of file names on this system, whatever the locale).
std::string Bytes_Of(const QString& text) { return text.toStdString(); }

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

QString Shown(const std::string& text) { return QString::fromStdString(Shown_Text(text)); }

std::string Edited_Text(const std::string& before, const QString& edited) {
  // A text of UTF-8 alone is what Qt shows of it: its edit is Qt's text, with no walk of its
  // characters on each key.
  if (Is_Utf8(before)) return edited.toStdString();
  const std::vector<Piece_Type> pieces = Pieces(before);
  // The start the two share, character by character, then the end, short of that start.
  std::size_t head = 0;
  qsizetype head_units = 0;
  while (head < pieces.size() && Piece_At(pieces[head], edited, head_units)) head_units += pieces[head++].Count;
  std::size_t tail = 0;
  qsizetype tail_units = 0;
  while (tail < pieces.size() - head) {
    const Piece_Type& p = pieces[pieces.size() - 1 - tail];
    const qsizetype unit = edited.size() - tail_units - p.Count;
    if (unit < head_units || !Piece_At(p, edited, unit)) break;
    tail_units += p.Count;
    ++tail;
  }
  const std::size_t head_bytes = head == 0 ? 0 : pieces[head - 1].Byte + pieces[head - 1].Bytes;
  const std::size_t tail_bytes = tail == 0 ? before.size() : pieces[pieces.size() - tail].Byte;
  const QString typed = edited.mid(head_units, edited.size() - head_units - tail_units);
  return before.substr(0, head_bytes) + typed.toStdString() + before.substr(tail_bytes);
}

// Qt reads a name from the file system as UTF-8, each byte that is not as U+FFFD.
QString Selector_Name(const std::string& name) { return QString::fromStdString(name); }

bool Survives_Selector(const std::string& name) { return Bytes_Of(Selector_Name(name)) == name; }

Chosen_Name_Type Chosen_Name(const QString& answer, const std::string& offered, const std::vector<std::string>& folders) {
  if (!offered.empty() && answer == Selector_Name(offered)) return {offered, ""};
  // Within a folder known by its bytes that the selector cannot give back: the longest.
  std::string path;
  qsizetype used = 0;
  for (const std::string& folder : folders) {
    if (folder.empty() || Survives_Selector(folder)) continue;
    const QString shown = Selector_Name(folder);
    if (shown.size() > used && (answer == shown || answer.startsWith(shown + QChar('/')))) {
      path = folder;
      used = shown.size();
    }
  }
  const QString rest = answer.mid(used);
  const bool absolute = used > 0 || rest.startsWith(QChar('/'));
  for (const QString& part : rest.split(QChar('/'), Qt::SkipEmptyParts)) {
    const std::string bytes = Bytes_Of(part);
    const std::string folder = !path.empty() ? path : absolute ? "/" : ".";
    if (part.contains(QChar(0xFFFD))) {
      // U+FFFD is what the selector shows for bytes that are not UTF-8: the part names the
      // file of those very bytes only when that file is there and no other shows the same.
      bool there = false;
      std::error_code ec;
      for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
           it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (Selector_Name(entry) != part) continue;
        if (entry == bytes) {
          there = true;
          continue;
        }
        return {"", "The selector cannot take " + Escaped_Name(Joined(folder, entry)) +
                        ": its name is not UTF-8, and the selector shows it as \"" + part.toStdString() +
                        "\" without its bytes. Nothing was chosen; name the file on the command line, or rename it."};
      }
      if (!there)
        return {"", "The selector cannot take " + Escaped_Name(Joined(folder, bytes)) +
                        ": \xEF\xBF\xBD stands in the selector for bytes of a name that are not UTF-8, and does "
                        "not say which bytes they were. Nothing was chosen."};
    }
    path = !path.empty() ? Joined(path, bytes) : absolute ? "/" + bytes : bytes;
  }
  if (path.empty() && absolute) path = "/";
  return {path, ""};
}

}  // namespace kit::qt
