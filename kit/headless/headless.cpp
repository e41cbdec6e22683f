// kit/headless/headless.cpp
// The headless backend: a script of events, answers taken line by line, and a record of
// what the program showed.
#include "kit/headless.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "kit/system.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_lines.hpp"

namespace kit {

namespace {

/// `word` read whole as a decimal integer; false for anything else ("128x", "1.5", "").
bool Whole_Integer(const std::string& word, long& value) {
  char* end = nullptr;
  // strtol stops at the first character it cannot use, so the word was read whole only when end
  // stands on its closing zero. For an empty word end stands there at once, which is why emptiness
  // is tested apart.
  value = std::strtol(word.c_str(), &end, 10);
  return !word.empty() && *end == '\0';
}

// One run of a script. The backend's callbacks share it: Next moves forward as they take lines,
// and Record grows in the order things happen.
struct Headless_State {
  // Kept with blank and comment lines in place, so that Next + 1 is the line number in messages.
  std::vector<std::string> Lines;
  std::string Origin;
  std::size_t Next = 0;       // index of the next line to play
  int32_t Window = -1;        // -1: the window in front
  std::vector<std::string> Record;
};

// The headless run that the kit plays, so that a test can read its record after the
// program returned; the kit serves one process, and so does its backend.
std::shared_ptr<Headless_State> Current;

// A blank line gives no words, so callers may look at the first word only after More has returned
// true.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The text after the first `skip` words of `line`.
std::string Rest(const std::string& line, int skip) {
  // Unlike Words, this keeps the spacing inside the text: "field 7 two  words" with two words
  // skipped gives "two  words", both blanks kept.
  std::size_t pos = 0;
  for (int i = 0; i < skip; ++i) {
    // When no word is left, pos becomes npos; the search from there finds nothing either, and the
    // test below returns an empty text.
    pos = line.find_first_not_of(" \t", pos);
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return "";
  }
  pos = line.find_first_not_of(" \t", pos);
  if (pos == std::string::npos) return "";
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(pos, last - pos + 1);
}

// A reader over the state that keeps no position of its own, so short-lived readers made by
// different functions carry on from the same line. Line, Take and Fail index the current line
// unchecked and need a true More before them.
class Script {
 public:
  explicit Script(Headless_State& s) : s_(s) {}

  // Skips blank and comment lines; false at the end of the script.
  bool More() {
    // Stops on the line to play without taking it, so calling it again changes nothing. Words are
    // never empty, so looking at the first character of the first one is in range.
    while (s_.Next < s_.Lines.size()) {
      const std::vector<std::string> w = Words(s_.Lines[s_.Next]);
      if (!w.empty() && w[0][0] != '#') return true;
      ++s_.Next;
    }
    return false;
  }
  const std::string& Line() const { return s_.Lines[s_.Next]; }
  std::string Where() const { return s_.Origin + ":" + std::to_string(s_.Next + 1); }
  std::vector<std::string> Take() { return Words(s_.Lines[s_.Next++]); }

  // Call it before Take: both the position and the quoted line are those of the line at Next.
  [[noreturn]] void Fail(const std::string& what) const {
    throw Kit_Failure(Where() + ": " + what + " (\"" + Line() + "\")");
  }

  // Index i counts the event word as 0, so the 3 of "button 3" is word 1.
  int32_t Integer(const std::vector<std::string>& w, std::size_t i) const {
    if (i >= w.size()) Fail("a number is missing");
    long v = 0;
    if (!Whole_Integer(w[i], v)) Fail("\"" + w[i] + "\" is not an integer");
    return static_cast<int32_t>(v);
  }
  double Real(const std::vector<std::string>& w, std::size_t i) const {
    if (i >= w.size()) Fail("a number is missing");
    double v = 0.0;
    if (!orvl::Read_C_Real(w[i], v)) Fail(orvl::Not_A_Number_Text({}, w[i]));
    return v;
  }

 private:
  Headless_State& s_;
};

bool Is_Answer(const std::string& word) {
  return word == "answer" || word == "file" || word == "folder" || word == "colour" || word == "cancel";
}

/// "answer W if TEXT": the answer of a box whose text holds TEXT, should one be shown there.
bool Is_Answer_If_Asked(const std::vector<std::string>& w) {
  // Four words are the least: "answer", the answer, "if" and one word of text.
  return w.size() >= 4 && w[0] == "answer" && w[2] == "if";
}

/// Passes over the answers of questions that did not come (lines "answer W if TEXT" before
/// the next event): the program waits for its next message, so none of them is asked.
void Pass_Answers_Not_Asked(Script& script) {
  while (script.More() && Is_Answer_If_Asked(Words(script.Line()))) script.Take();
}

// Reads the current line without taking it, so that a failure here still names and quotes that
// line; the caller takes it afterwards. The one thing it changes in the state is the window set by
// a "window" line.
Event_Type Parse_Event(Headless_State& s, Script& script) {
  const std::string line = script.Line();
  Event_Type e;
  e.Origin = script.Where();
  Message_Type& m = e.Message;
  // Pointer, close and similar events go to the window last named; the button and field branches
  // below override this.
  m.Window = s.Window;
  const std::vector<std::string> w = Words(line);
  const std::string& word = w[0];
  // `first` is the word index of X, with Y next and an optional state after it: in "press 1 10 20
  // 4" it is 2, giving X 10, Y 20 and State 4.
  auto pointer = [&](Message_Kind kind, std::size_t first) {
    m.Kind = kind;
    m.X = script.Real(w, first);
    m.Y = script.Real(w, first + 1);
    if (w.size() > first + 2) m.State = script.Integer(w, first + 2);
  };
  if (word == "menu" || word == "tool") {
    m.Kind = Message_Kind::Command;
    m.Value = script.Integer(w, 1);
  } else if (word == "key") {
    if (w.size() < 2) script.Fail("a key is missing");
    e.Action = Event_Action::Accelerator;
    e.Text = w[1];
  } else if (word == "window") {
    s.Window = script.Integer(w, 1);
    // With no message kind and no action set, Next_Event sees that this line carries no event and
    // reads on.
    m.Kind = Message_Kind::None;
  } else if (word == "button") {
    m.Kind = Message_Kind::Push_Button;
    m.Value = script.Integer(w, 1);
    m.Window = w.size() > 2 ? script.Integer(w, 2) : -1;
  } else if (word == "step") {
    // step <field> <n> [large]: the spinner's arrows (or page keys) pressed n times.
    m.Window = -1;
    e.Field = script.Integer(w, 1);
    e.Action = Event_Action::Step_Real;
    e.Number = script.Integer(w, 2);
    if (w.size() > 3 && w[3] != "large") script.Fail("step wants a count and may end with large");
    // Column has no cell to name here and carries the step size instead: 1 for the page keys, 0
    // for the arrows.
    e.Column = w.size() > 3 ? 1 : 0;
  } else if (word == "field" || word == "check" || word == "radio" || word == "option" || word == "tab" ||
             word == "node" || word == "cell") {
    m.Window = -1;
    e.Field = script.Integer(w, 1);
    if (word == "field") {
      e.Action = Event_Action::Set_Text;
      // Taken from the line rather than from the words, to keep inner blanks. "field 7" alone sets
      // an empty text.
      e.Text = Rest(line, 2);
    } else if (word == "check") {
      if (w.size() < 3 || (w[2] != "on" && w[2] != "off")) script.Fail("check wants on or off");
      e.Action = Event_Action::Set_Check;
      e.Number = w[2] == "on" ? 1 : 0;
    } else if (word == "radio") {
      e.Action = Event_Action::Set_Radio;
    } else if (word == "cell") {
      e.Action = Event_Action::Set_Cell;
      e.Column = script.Integer(w, 2);
      e.Row = script.Integer(w, 3);
      e.Text = Rest(line, 4);
    } else {
      // Option, tab and node remain here, and node is the fallback: a word added to the outer
      // condition without a branch of its own would be sent as Select_Node.
      e.Action = word == "option" ? Event_Action::Set_Option
                 : word == "tab"  ? Event_Action::Select_Tab
                                  : Event_Action::Select_Node;
      e.Number = script.Integer(w, 2);
    }
  } else if (word == "press" || word == "release") {
    m.Value = script.Integer(w, 1);
    pointer(word == "press" ? Message_Kind::Press : Message_Kind::Release, 2);
  } else if (word == "move") {
    pointer(Message_Kind::Move, 1);
  } else if (word == "wheel") {
    if (w.size() < 2 || (w[1] != "up" && w[1] != "down")) script.Fail("wheel wants up or down");
    m.Value = w[1] == "up" ? Wheel_Up : Wheel_Down;
    // A wheel turn travels as a press whose button value is Wheel_Up or Wheel_Down. The direction
    // is word 1, so X is word 2.
    pointer(Message_Kind::Press, 2);
  } else if (word == "expose") {
    m.Kind = Message_Kind::Expose;
  } else if (word == "resize") {
    m.Kind = Message_Kind::Resize;
    m.Value = script.Integer(w, 1);
    m.Value2 = script.Integer(w, 2);
  } else if (word == "close") {
    m.Kind = Message_Kind::Close_Request;
  } else if (word == "timer") {
    m.Kind = Message_Kind::Timer;
    m.Value = script.Integer(w, 1);
  } else if (Is_Answer(word)) {
    // Answers are taken by Answer_Line while a box or selector is up; one met here means that the
    // script and the program are out of step.
    script.Fail("an answer, but no box or selector is shown");
  } else {
    script.Fail("unknown event \"" + word + "\"");
  }
  return e;
}

// With `wait` it returns an event or throws; without it, an empty result means that there is
// nothing to deliver now.
std::optional<Event_Type> Next_Event(Headless_State& s, bool wait) {
  Script script(s);
  for (;;) {
    // A peek leaves them: the question may still come once the program has looked.
    if (wait) Pass_Answers_Not_Asked(script);
    else if (script.More() && Is_Answer_If_Asked(Words(script.Line()))) return std::nullopt;
    if (!script.More()) {
      if (!wait) return std::nullopt;
      throw Kit_Failure(s.Origin + ": the script ended while the program waits for a message");
    }
    Event_Type e = Parse_Event(s, script);
    script.Take();
    // "window W" only aims the later events.
    if (e.Message.Kind != Message_Kind::None || e.Action != Event_Action::None) return e;
  }
}

// The events of the lines from the next one while each is one of `words`.
std::vector<Event_Type> Lines_Of(Headless_State& s, std::initializer_list<const char*> words) {
  // Takes a run of matching lines and stops at the first other one, never searching past it, so
  // script order is kept. With "timer 1", "expose", "press 1 5 5", "expose", the busy list yields
  // two events, while the repaint list yields none because the timer comes first.
  Script script(s);
  std::vector<Event_Type> events;
  while (script.More()) {
    const std::string word = Words(script.Line())[0];
    if (std::none_of(words.begin(), words.end(), [&word](const char* w) { return word == w; })) break;
    events.push_back(Parse_Event(s, script));
    script.Take();
  }
  return events;
}

const char* Icon_Word(Box_Icon icon) {
  switch (icon) {
    case Box_Icon::Information: return "information";
    case Box_Icon::Question: return "question";
    case Box_Icon::Exclamation: return "exclamation";
    case Box_Icon::Stop: return "stop";
    default: return "none";
  }
}

// The answer line that must follow a box or selector; Kit_Failure when it does not. Before
// a box of text `asked`, a line "answer W if TEXT" answers it when its text holds TEXT, and
// is passed over when it does not (it answers another question, which did not come).
std::vector<std::string> Answer_Line(Headless_State& s, const std::string& what,
                                     std::initializer_list<const char*> words,
                                     const std::string* asked = nullptr) {
  Script script(s);
  // Only boxes pass `asked`. For a box saying "Save changes?", the line "answer no if exists" is
  // dropped and "answer yes if Save" then answers it; the first line of another form ends the
  // loop.
  while (asked && script.More()) {
    const std::vector<std::string> w = Words(script.Line());
    if (!Is_Answer_If_Asked(w)) break;
    if (asked->find(Rest(script.Line(), 3)) != std::string::npos) {
      script.Take();
      // Cut to the two words of a plain answer, so the caller need not know that there was a
      // condition.
      return {w[0], w[1]};
    }
    script.Take();
  }
  // Thrown directly, since Fail would quote a current line and there is none.
  if (!script.More()) throw Kit_Failure(s.Origin + ": the script ended without an answer to " + what);
  const std::vector<std::string> w = Words(script.Line());
  for (const char* word : words) {
    if (w[0] == word) {
      script.Take();
      return w;
    }
  }
  script.Fail(what + " was not answered");
}

Box_Answer Show_Box(Headless_State& s, const Box_Request& box) {
  const std::string what = "box \"" + box.Title + ": " + box.Text + "\"";
  const std::vector<std::string> w = Answer_Line(s, what, {"answer"}, &box.Text);
  const std::string word = w.size() > 1 ? w[1] : "";
  struct Choice {
    const char* Word;
    Box_Answer Answer;
  };
  // The order matters: the last entry is the one that Escape or closing the box stands for.
  std::vector<Choice> allowed;
  switch (box.Buttons) {
    case Box_Buttons::Ok: allowed = {{"ok", Box_Answer::Ok}}; break;
    case Box_Buttons::Ok_Cancel: allowed = {{"ok", Box_Answer::Ok}, {"cancel", Box_Answer::Cancel}}; break;
    case Box_Buttons::Yes_No: allowed = {{"yes", Box_Answer::Yes}, {"no", Box_Answer::No}}; break;
    case Box_Buttons::Yes_No_Cancel:
      allowed = {{"yes", Box_Answer::Yes}, {"no", Box_Answer::No}, {"cancel", Box_Answer::Cancel}};
      break;
  }
  // Escape, or the box closed by its frame, is the box's last answer (Cancel, else No, else
  // OK), as the interactive backend takes it.
  const bool escape = word == "escape" || word == "close";
  for (const Choice& c : allowed) {
    // The address comparison finds the last entry, which works because the loop variable is a
    // reference and not a copy. "answer escape" on a Yes_No box thus returns No and is recorded as
    // "no".
    if (word == c.Word || (escape && &c == &allowed.back())) {
      s.Record.push_back(std::string("box ") + Icon_Word(box.Icon) + "|" + box.Title + "|" + box.Text +
                         " -> " + c.Word);
      return c.Answer;
    }
  }
  // The answer line is already taken, so Next without + 1 is its number counted from 1.
  throw Kit_Failure(s.Origin + ":" + std::to_string(s.Next) + ": \"" + word + "\" is no button of " + what);
}

File_Answer Ask_File(Headless_State& s, const File_Request& request) {
  // Recorded before the answer is looked for, so the offer stands in the record even when the
  // script has no answer.
  if (!request.Name.empty()) s.Record.push_back("selector " + request.Title + " offers " + request.Name);
  const std::vector<std::string> w = Answer_Line(s, "file selector \"" + request.Title + "\"", {"file", "cancel"});
  // Everything after the first word is a name. Names are split at blanks, so one holding a blank
  // arrives as several.
  File_Answer names(w.begin() + 1, w.end());
  if (w[0] == "cancel") names.clear();
  else if (names.empty()) throw Kit_Failure(s.Origin + ":" + std::to_string(s.Next) + ": file wants a name");
  std::string chosen;
  // Each name brings its own leading blank, giving "file Open -> a.txt b.txt" from the "->" below.
  for (const std::string& n : names) chosen += " " + n;
  s.Record.push_back("file " + request.Title + " ->" + (names.empty() ? std::string(" cancel") : chosen));
  return names;
}

std::optional<std::string> Ask_Folder(Headless_State& s, const std::string& title) {
  const std::vector<std::string> w = Answer_Line(s, "folder selector \"" + title + "\"", {"folder", "cancel"});
  // A "folder" line without a name counts as cancelled, whereas "file" without one throws.
  if (w[0] == "cancel" || w.size() < 2) {
    s.Record.push_back("folder " + title + " -> cancel");
    return std::nullopt;
  }
  s.Record.push_back("folder " + title + " -> " + w[1]);
  return w[1];
}

std::optional<int32_t> Ask_Colour(Headless_State& s) {
  const std::vector<std::string> w = Answer_Line(s, "colour chooser", {"colour", "cancel"});
  if (w[0] == "cancel") return std::nullopt;
  if (w.size() < 4) throw Kit_Failure(s.Origin + ": colour wants red, green and blue");
  int32_t rgb = 0;
  for (std::size_t i = 1; i <= 3; ++i) {
    long part = 0;
    if (!Whole_Integer(w[i], part))
      throw Kit_Failure(s.Origin + ": colour wants red, green and blue (\"" + w[i] + "\" is not an integer)");
    // Red ends in the highest byte: "colour 255 128 0" gives 255, then 65408, then 16744448. The
    // mask keeps the low eight bits of each part, so 256 counts as 0.
    rgb = rgb * 256 + static_cast<int32_t>(part & 255);
  }
  return rgb;
}

// Writes one record line for each kind handled. Tests read these lines as text, so their wording
// is part of the interface described in kit/headless.hpp.
void Changed(Headless_State& s, const Change_Type& c) {
  const std::string window = std::to_string(c.Window);
  switch (c.Kind) {
    case Change_Kind::Title: s.Record.push_back("title " + window + " " + c.Text); break;
    case Change_Kind::Menu_State: s.Record.push_back("menu " + std::to_string(c.Id) + " " + c.Text); break;
    case Change_Kind::Menu_Text: s.Record.push_back("menu " + std::to_string(c.Id) + " text " + c.Text); break;
    case Change_Kind::Status_Text:
      s.Record.push_back("status " + window + " " + std::to_string(c.Id) + " " + c.Text);
      break;
    case Change_Kind::Dialog_Shown: s.Record.push_back("dialog " + window + " shown " + c.Text); break;
    case Change_Kind::Dialog_Hidden: s.Record.push_back("dialog " + window + " hidden"); break;
    case Change_Kind::Cursor: s.Record.push_back("cursor " + c.Text); break;
    case Change_Kind::Document: s.Record.push_back("document " + c.Text); break;
    case Change_Kind::Message_Dropped: s.Record.push_back("dropped " + c.Text); break;
    case Change_Kind::GL_Frame:
      // An empty text stands for a drawn frame; otherwise the text itself is recorded.
      s.Record.push_back("gl " + window + " " + std::to_string(c.Id) + " " + (c.Text.empty() ? "frame" : c.Text));
      break;
    default: break;
  }
}

std::vector<std::string> Read_Script(const std::string& path) {
  orvl::Input_File_Stream in(path);
  if (!in) throw Kit_Failure(orvl::Unread_File_Text(path, "cannot read the kit script " + path));
  std::vector<std::string> lines;
  for (std::string line; orvl::Get_Text_Line(in, line);) {
    // Drops the carriage return of a file with CRLF line ends. Blank and comment lines stay in, so
    // that line numbers in messages match the file.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
}  // namespace

Backend_Type Headless_Backend(std::vector<std::string> lines, std::string origin) {
  auto s = std::make_shared<Headless_State>();
  s->Lines = std::move(lines);
  s->Origin = std::move(origin);
  // Replaces the state of an earlier run, so Headless_Record and Headless_Lines_Left speak of the
  // backend made last, even before it is started.
  Current = s;
  Backend_Type b;
  b.Name = "headless";
  // Timer events come from "timer N" lines rather than from passing time, which keeps a run
  // repeatable.
  b.Clock_Timers = false;
  // Each callback holds its own share of the state, which therefore lives as long as the backend
  // or any copy of it.
  b.Next_Event = [s](bool wait) { return Next_Event(*s, wait); };
  b.Repaint_Events = [s] { return Lines_Of(*s, {"expose", "resize"}); };
  // While the program computes the user can give commands and the windows repaint; the
  // script's other lines wait for the program's loop.
  b.Busy_Events = [s] { return Lines_Of(*s, {"menu", "tool", "key", "close", "expose", "resize", "timer"}); };
  b.Show_Box = [s](const Box_Request& box) { return Show_Box(*s, box); };
  b.Ask_File = [s](const File_Request& r) { return Ask_File(*s, r); };
  b.Ask_Folder = [s](const std::string& title, const std::string&) { return Ask_Folder(*s, title); };
  b.Ask_Colour = [s](int32_t) { return Ask_Colour(*s); };
  // Nothing is opened; the request is recorded and reported as done.
  b.Open_Document = [s](const std::string& document) {
    s->Record.push_back("document " + document);
    return true;
  };
  b.Changed = [s](const Change_Type& c) { Changed(*s, c); };
  return b;
}

Backend_Type Headless_Backend_From_File(const std::string& path) {
  // The path also serves as the origin, so messages read as path, colon, line number.
  return Headless_Backend(Read_Script(path), path);
}

void Start_Headless_From_Environment(std::vector<std::string> arguments) {
  const std::string path = Environment_Variable("KIT_SCRIPT");
  if (path.empty()) throw Kit_Failure("KIT_SCRIPT names no script for the headless kit");
  Start_Kit(Headless_Backend_From_File(path), std::move(arguments));
}

const std::vector<std::string>& Headless_Record() {
  // Gives callers a valid reference when no backend has been made. Otherwise the reference is to
  // the live record, which goes on growing; fetch it again after making another backend.
  static const std::vector<std::string> none;
  return Current ? Current->Record : none;
}

int32_t Headless_Lines_Left() {
  if (!Current) return 0;
  int32_t left = 0;
  // Counts with an index of its own, leaving the script where it is, and skips the same lines as
  // Script::More. Conditional answers not yet passed over count as left.
  for (std::size_t i = Current->Next; i < Current->Lines.size(); ++i) {
    const std::vector<std::string> w = Words(Current->Lines[i]);
    if (!w.empty() && w[0][0] != '#') ++left;
  }
  return left;
}

}  // namespace kit
