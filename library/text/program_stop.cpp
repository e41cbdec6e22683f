// program_stop.cpp
// The stop and the top of main.
#include "library/text/program_stop.hpp"

#include <exception>
#include <iostream>

#include "library/math/error_state.hpp"
#include "library/text/file_replacement.hpp"

namespace orvl {

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

void Say(const Program_End_Type& end, const std::string& message) {
  if (end.Say)
    end.Say(message);
  else
    std::cout << message << '\n' << std::flush;
}

void Finish(const Program_End_Type& end, bool prompt) {
  if (end.Finish) end.Finish(prompt);
}

}  // namespace

Program_Stop::Program_Stop(std::vector<std::string> lines, int status, bool finish_prompt)
    : std::runtime_error(Joined(lines)), Lines(std::move(lines)), Status(status), Finish_Prompt(finish_prompt) {}

Program_Stop Written_Stop(std::vector<std::string> lines, int status, bool finish_prompt) {
  Program_Stop stop(std::move(lines), status, finish_prompt);
  stop.Written = true;
  return stop;
}

int Program_Main(const std::function<int()>& body, const Program_End_Type& end) {
  try {
    return body();
  } catch (const Program_Stop& stop) {
    Abandon_Replacing_Units();
    if (!stop.Written && !stop.Lines.empty()) Say(end, stop.what());
    Finish(end, stop.Finish_Prompt);
    return stop.Status;
  } catch (const Fatal_Library_Error& e) {
    Abandon_Replacing_Units();
    if (end.Repeat_Library_Errors) Say(end, end.Error_Prefix + e.what());
    Finish(end, true);
    return e.Status;
  } catch (const std::exception& e) {
    Abandon_Replacing_Units();
    Say(end, end.Error_Prefix + e.what());
    Finish(end, true);
    return 1;
  } catch (...) {
    Abandon_Replacing_Units();
    Say(end, end.Error_Prefix + "The program stopped on an unknown error");
    Finish(end, true);
    return 1;
  }
}

}  // namespace orvl
