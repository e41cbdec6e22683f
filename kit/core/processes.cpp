// kit/core/processes.cpp
// Other programs, started without a shell from an argument list, and documents handed to
// the system's viewer.
#include "kit/processes.hpp"
#include "kit/messages.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kit/core/kit_state.hpp"
#include "kit/system.hpp"
#include "kit/text_windows.hpp"
#include "kit/windows.hpp"

extern char** environ;

namespace kit {

namespace {
namespace fs = std::filesystem;

// The program's file: a name with a folder as given, else the first match on PATH.
std::string Find_Program(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    std::error_code ec;
    return ::access(name.c_str(), X_OK) == 0 ? fs::absolute(name, ec).string() : "";
  }
  const std::string path = Environment_Variable("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string folder = end > start ? path.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    std::error_code ec;
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate, ec)) return candidate;
    start = end + 1;
  }
  return "";
}

// The environment of a started program: ours without KIT_SCRIPT.
std::vector<char*> Child_Environment() {
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "KIT_SCRIPT=", 11) != 0) environment.push_back(*e);
  }
  environment.push_back(nullptr);
  return environment;
}

// The output of a started program, taken through a pipe while the program runs: no file
// holds it on the way.
class Output_Pipe {
 public:
  Output_Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
    if (ends_[0] >= 0) ::fcntl(ends_[0], F_SETFL, ::fcntl(ends_[0], F_GETFL) | O_NONBLOCK);
  }
  ~Output_Pipe() {
    for (int fd : ends_)
      if (fd >= 0) ::close(fd);
  }
  Output_Pipe(const Output_Pipe&) = delete;
  Output_Pipe& operator=(const Output_Pipe&) = delete;
  bool Made() const { return ends_[0] >= 0; }
  /// The end the program writes to (its standard output and error stream).
  int Writing_End() const { return ends_[1]; }
  /// Once the program is started: this process keeps only the end it reads.
  void Started() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }
  /// Takes what the program wrote, waiting for it up to `milliseconds` (once the pipe is at
  /// its end, the wait alone).
  void Take(int milliseconds) {
    if (ends_[0] < 0 || at_end_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      return;
    }
    pollfd p{ends_[0], POLLIN, 0};
    if (::poll(&p, 1, milliseconds) <= 0) return;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(ends_[0], buffer, sizeof buffer)) > 0) text_.append(buffer, static_cast<std::size_t>(n));
    at_end_ = n == 0;
  }
  const std::string& Text() const { return text_; }

 private:
  int ends_[2] = {-1, -1};
  bool at_end_ = false;  // every program that held the writing end has closed it
  std::string text_;
};

// Shows a console program's output in a text window titled with its name.
int32_t Show_Output(const std::string& program, const std::string& output) {
  if (!Window_Exists(Main_Window)) return -1;
  const int32_t window = Open_Viewer("");
  if (window < 0) return window;
  Put_Window_Text(window, output);
  Set_Window_Title(window, fs::path(program).filename().string());
  return window;
}

// Reaps programs started without waiting that have ended.
void Reap_Children(detail::Kit_Type& kit) {
  auto& children = kit.Children;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [](int pid) {
                                  int status = 0;
                                  return ::waitpid(pid, &status, WNOHANG) != 0;
                                }),
                 children.end());
}

constexpr std::size_t Kept_Output = 64 * 1024;

// The output of a program that was kept: passed on to our own standard output, its end kept
// in `kept`.
void Keep_Last_Output(const std::string& text, std::string& kept) {
  kept = text.size() > Kept_Output ? text.substr(text.size() - Kept_Output) : text;
}

void Pass_On_Output(const std::string& text, std::string& kept) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  Keep_Last_Output(text, kept);
}

std::string Ended_Message(const std::string& program, int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : program + " ended with exit status " +
                                                                    std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return program + " was ended by signal " + std::to_string(WTERMSIG(status));
  return program + " ended abnormally";
}

// Expose and resize messages that arrive while a program runs: the program's loop gets
// them after the wait; nothing else is taken from the backend meanwhile.
void Serve_Repaints(detail::Kit_Type& kit) {
  if (!kit.Backend.Repaint_Events) return;
  for (Event_Type& e : kit.Backend.Repaint_Events()) {
    const Message_Type m = detail::Apply_Event(std::move(e));
    if (m.Kind != Message_Kind::None) kit.Posted.push_back(m);
  }
}
}  // namespace

void Serve_Repaints() {
  if (detail::Kit_Type* kit = detail::Kit_Or_Null()) Serve_Repaints(*kit);
}

void Serve_Input() {
  detail::Kit_Type* kit = detail::Kit_Or_Null();
  if (!kit) return;
  if (!kit->Backend.Busy_Events) {
    Serve_Repaints(*kit);
    return;
  }
  for (Event_Type& e : kit->Backend.Busy_Events()) {
    const Message_Type m = detail::Apply_Event(std::move(e));
    if (m.Kind != Message_Kind::None) kit->Posted.push_back(m);
  }
}

namespace {

/// Takes the first waiting message of `kind` whose Value (a command) or Window (a close
/// request) is `number`.
bool Take_Waiting(Message_Kind kind, int32_t number) {
  detail::Kit_Type* kit = detail::Kit_Or_Null();
  if (!kit) return false;
  auto& posted = kit->Posted;
  const auto it = std::find_if(posted.begin(), posted.end(), [kind, number](const Message_Type& m) {
    return m.Kind == kind && (kind == Message_Kind::Command ? m.Value : m.Window) == number;
  });
  if (it == posted.end()) return false;
  posted.erase(it);
  return true;
}

}  // namespace

bool Take_Command(int32_t command) { return Take_Waiting(Message_Kind::Command, command); }

bool Take_Close_Request(int32_t window) { return Take_Waiting(Message_Kind::Close_Request, window); }

bool Split_Command(const std::string& command, std::vector<std::string>& words) {
  Clear_Kit_Error();
  words.clear();
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quoted) {
    Set_Kit_Error("unbalanced quote in command: " + command);
    words.clear();
    return false;
  }
  if (in_word) words.push_back(word);
  return true;
}

namespace {

bool Is_Program_File(const fs::path& p) {
  std::error_code ec;
  return ::access(p.c_str(), X_OK) == 0 && !fs::is_directory(p, ec);
}

// The option with which this program runs as the console hold of another one.
constexpr const char* Hold_Option = "--kit-console-hold";

std::string Self_Executable() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace

std::string Program_Beside(const std::string& name, const std::string& self_text) {
  if (name.empty() || name.find('/') != std::string::npos || self_text.empty()) return name;
  const fs::path self(self_text);
  const fs::path beside = self.parent_path() / name;
  if (Is_Program_File(beside)) return beside.string();
  // A build tree: the folder bin/ of one of our folders above holds a link to this program
  // under its own name, and links to the others beside it.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(self, ec);
  fs::path folder = self.parent_path();
  for (int up = 0; up < 4 && !folder.empty() && folder != folder.root_path(); ++up, folder = folder.parent_path()) {
    const fs::path link = folder / "bin" / self.filename();
    std::error_code e;
    if (!fs::exists(link, e) || fs::weakly_canonical(link, e) != real) continue;
    const fs::path other = folder / "bin" / name;
    return Is_Program_File(other) ? other.string() : name;
  }
  return name;
}

std::string Program_Beside_Self(const std::string& name) { return Program_Beside(name, Self_Executable()); }

std::vector<std::string> Console_Words(const std::vector<std::string>& terminal,
                                       const std::vector<std::string>& program) {
  std::vector<std::string> words = terminal;
  const std::string self = Self_Executable();
  // Without a terminal the program runs by itself: there is no window to keep open.
  if (!terminal.empty() && !self.empty() && !program.empty()) {
    words.push_back(self);
    words.push_back(Hold_Option);
  }
  words.insert(words.end(), program.begin(), program.end());
  return words;
}

bool Is_Console_Hold(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 && arguments[1] == Hold_Option;
}

int Console_Hold_Main(const std::vector<std::string>& arguments) {
  Run_Request request;
  request.Arguments.assign(arguments.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(arguments.size())),
                           arguments.end());
  request.Wait = true;
  request.Keep_Input = true;
  const Run_Result run = Run_Program(request);
  if (run.Message.empty()) return run.Exit_Status;
  std::fprintf(stdout, "\n => %s\n => Press <enter> to close this window ", run.Message.c_str());
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
  return run.Started ? (run.Exit_Status > 0 ? run.Exit_Status : 1) : 1;
}

Run_Result Run_Program(const Run_Request& request) {
  Clear_Kit_Error();
  Run_Result result;
  detail::Kit_Type* kit = detail::Kit_Or_Null();
  if (kit) Reap_Children(*kit);
  if (request.Arguments.empty() || request.Arguments.front().empty()) {
    result.Message = "no program to start";
    Set_Kit_Error(result.Message);
    return result;
  }
  const std::string& name = request.Arguments.front();
  const std::string file = Find_Program(name);
  if (file.empty()) {
    result.Message = "cannot start " + name + ": the program was not found";
    Set_Kit_Error(result.Message);
    return result;
  }
  if (!request.Folder.empty() && !Folder_Exists(request.Folder)) {
    result.Message = "cannot start " + name + " in " + request.Folder + ": no such folder";
    Set_Kit_Error(result.Message);
    return result;
  }
  // A program whose output is kept for the reason it ended on is read through the pipe
  // whatever is done with its output besides.
  const bool capture = request.Wait && (request.Keep_Output || (request.Console && !request.Hide));
  Output_Pipe output;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!request.Keep_Input) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture && output.Made()) {
    posix_spawn_file_actions_adddup2(&actions, output.Writing_End(), 1);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (request.Hide || capture) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!request.Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.Folder.c_str());
  std::vector<std::string> args = request.Arguments;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  std::vector<char*> environment = Child_Environment();
  const int failed = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  output.Started();
  if (failed != 0) {
    result.Message = "cannot start " + name + ": " + std::strerror(failed);
    Set_Kit_Error(result.Message);
    return result;
  }
  result.Started = true;
  if (!request.Wait) {
    if (kit) kit->Children.push_back(pid);
    result.Exit_Status = 0;
    return result;
  }
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.Message = "lost track of " + name + ": " + std::strerror(errno);
      Set_Kit_Error(result.Message);
      return result;
    }
    if (kit) Serve_Repaints(*kit);
    if (capture)
      output.Take(100);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // What the pipe still holds once the program has ended.
  if (capture) output.Take(0);
  result.Finished = true;
  result.Exit_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Message = Ended_Message(name, status);
  if (capture && request.Console && !request.Hide && kit) result.Output_Window = Show_Output(name, output.Text());
  if (capture && !request.Console && !request.Hide) Pass_On_Output(output.Text(), result.Output);
  else if (capture && request.Keep_Output) Keep_Last_Output(output.Text(), result.Output);
  if (!result.Message.empty()) Set_Kit_Error(result.Message);
  return result;
}

std::string Last_Lines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t end = text.size();
  while (end > 0 && lines.size() < count) {
    const std::size_t start = text.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    std::string line = text.substr(from, end - from);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
    if (start == std::string::npos) break;
    end = start;
  }
  std::string joined;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) joined += (joined.empty() ? "" : "\n") + *it;
  return joined;
}

Run_Result Run_Command(const std::string& command, bool wait, bool hide) {
  Run_Request request;
  if (!Split_Command(command, request.Arguments)) {
    Run_Result result;
    result.Message = Kit_Error_Text();
    return result;
  }
  request.Wait = wait;
  request.Hide = hide;
  return Run_Program(request);
}

bool Open_Document(const std::string& document) {
  Clear_Kit_Error();
  const std::string extension = detail::Lower(fs::path(document).extension().string());
  const bool address = document.find("://") != std::string::npos;
  if (extension == ".chm") {
    Set_Kit_Error("cannot show " + document + ": compiled help is not read on this system");
    return false;
  }
  std::error_code ec;
  if (!address && !fs::exists(document, ec)) {
    Set_Kit_Error("cannot show " + document + ": no such file");
    return false;
  }
  detail::Kit_Type* kit = detail::Kit_Or_Null();
  if (kit && kit->Backend.Open_Document) return kit->Backend.Open_Document(document);
  Run_Request request;
  request.Arguments = {"xdg-open", document};
  request.Hide = true;
  return Run_Program(request).Started;
}

namespace {

/// The document handed to the help browser: started with it as its last argument.
bool Open_In_Browser(const std::string& browser, const std::string& document) {
  std::error_code ec;
  if (document.find("://") == std::string::npos && !fs::exists(document, ec)) {
    Set_Kit_Error("cannot show " + document + ": no such file");
    return false;
  }
  Run_Request request;
  if (!Split_Command(browser, request.Arguments) || request.Arguments.empty()) {
    if (request.Arguments.empty()) Set_Kit_Error("cannot show " + document + ": the help browser is blank");
    return false;
  }
  request.Arguments.push_back(document);
  request.Hide = true;
  return Run_Program(request).Started;
}

}  // namespace

void Set_Help_Browser(const std::string& command) { detail::Kit().Help_Browser = command; }

bool Show_Help(const std::string& file, const std::string& topic) {
  Clear_Kit_Error();
  // Help written for a compiled-help viewer is read in its HTML form beside it.
  fs::path help(file);
  if (detail::Lower(help.extension().string()) == ".chm") help.replace_extension(".html");
  std::error_code ec;
  // A topic is a place in the document: the viewer is given its address.
  const std::string document = topic.empty() || !fs::exists(help, ec)
                                   ? help.string()
                                   : "file://" + fs::absolute(help, ec).string() + "#" + topic;
  const detail::Kit_Type* kit = detail::Kit_Or_Null();
  const std::string browser = kit ? kit->Help_Browser : std::string();
  if (browser.find_first_not_of(" \t") != std::string::npos) return Open_In_Browser(browser, document);
  return Open_Document(document);
}

}  // namespace kit
