// kit/headless.hpp
// The headless backend: events come from a script, a C++ table of lines or a file named
// by KIT_SCRIPT, one event a line; boxes and selectors take their answers from the next
// line; titles, menu states, status texts, boxes and documents are recorded, so that a
// test reads what the user would have seen. A box or selector without an answer, or a
// wait after the last line, throws Kit_Failure at once.
//
// Script lines (blank lines and lines from '#' are skipped):
//   menu C | tool C | key Ctrl+O       a command from the menu, toolbar or an accelerator
//   window W                           later pointer and close events go to window W
//                                      (without it: the dialog in front, else the main window)
//   button B [D]                       push button B (of dialog D, else the topmost shown)
//   field F TEXT | check F on|off | radio F | option F N | tab F N | node F N
//   cell F COLUMN ROW TEXT             a dialog field is changed by the user
//   step F N [large]                   the arrows (page keys) of real spinner F, N times
//   press B X Y [STATE] | release B X Y [STATE] | move X Y [STATE] | wheel up|down X Y
//   expose | resize W H | close | timer N
//   answer yes|no|ok|cancel            the answer of the box shown at this point
//   answer escape|close                Escape, or the box closed by its frame: its last
//                                      button (Cancel, else No, else OK)
//   answer yes|no|ok|cancel if TEXT    the answer of the next box when its text holds TEXT
//                                      (a question that a second run asks, "x.ps exists
//                                      already"); passed over when another box comes, or
//                                      when the program waits for its next event instead
//   file NAME [NAME...] | folder NAME | colour R G B | cancel    answers of the selectors
#pragma once
#include <string>
#include <vector>

#include "kit/backend.hpp"

namespace kit {

/// A headless backend playing `lines`; `origin` names them in messages.
Backend_Type Headless_Backend(std::vector<std::string> lines, std::string origin = "script");
/// A headless backend playing the file `path`; Kit_Failure when it cannot be read.
Backend_Type Headless_Backend_From_File(const std::string& path);
/// Starts the kit headless on the script named by KIT_SCRIPT; Kit_Failure when unset.
void Start_Headless_From_Environment(std::vector<std::string> arguments);

/// Lines recorded by the headless backend that runs, in order:
///   "title W TEXT", "menu C greyed|enabled|checked|unchecked", "menu C text TEXT",
///   "status W P TEXT", "box ICON|TITLE|TEXT -> ANSWER", "selector TITLE offers NAME" (the name or folder a file selector
///   opens on, when one is given), "file TITLE -> NAMES",
///   "dialog D shown|hidden", "document NAME", "cursor arrow|cross|busy", "dropped ...",
///   "gl W F frame|released" (an OpenGL view on window W, or on field F of dialog W)
const std::vector<std::string>& Headless_Record();
/// Lines of the script not yet played.
int32_t Headless_Lines_Left();

}  // namespace kit
