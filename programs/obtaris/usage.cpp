// usage.cpp
// The usage text of obtaris: the switches in the order and words its users know, with three
// examples. It is the program's only help.
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

// Holds the whole help text as a list with one entry for each screen line, which Write_Usage sends
// out from first to last, so the order of the entries is the order on the screen. The list is a
// local static: it is built on the first call and shared by later ones. An entry of two blanks
// gives a spacer line. The compiler joins neighbouring literals that have no comma between them;
// the -prm entry uses this to stay one line, and a comma lost elsewhere would merge two lines
// silently. The text is plain data, so a change to a switch must be repeated here by hand.
const std::vector<std::string>& Usage_Lines() {
  static const std::vector<std::string> lines{
      "  ",
      "  OBTARIS PROGRAM",
      "  ================",
      "  The program OBTARIS can be used for retrieving information on the Velduin DataBase or for",
      "  creating corrected files from powder diffraction instruments (Abrel, Belsk, Cadro,...)",
      "  ",
      "  The invocation of the program without arguments produces this information.",
      "  The minimal information for running the program is to provide as arguments the name of",
      "  the instrument and the numors.",
      "  ",
      "  List of possible arguments",
      "  If '-fil myfile' is provided as argument, the arguments containing the instructions",
      "  are written in myfile. In such a case the list of arguments can be extended over",
      "  several lines if each line ends with an ampersand '&', which is considered as a",
      "  continuation character. The arguments then finish with the first line without &.",
      "  ",
      "  Mandatory arguments",
      "  ",
      "  -ins   instrument_name     : Instrument name (Belsk, Abrel,...)",
      "  -num   num1  [num2 [step]] : Numors from num1 to num2 every step numors. ",
      "                               If step < 0 the multiples of |nstep| are skipped",
      "         n1 n2 ... [n9 n10]  : Up to 5 blocks of range in Numors (2 blocks is the minimum)",
      "  ",
      "  -dir   pathdir             : The program search the data in directory 'pathdir' ",
      "  ",
      "  (Optionals):",
      "  -add                       : Adds all Numors",
      "  -add   [N n ]              : Adds blocks of n Numors between num1 and num2",
      "  -add   [T dT]              : Adds Numors with temperatures within a range of +/- dT ",
      "  -cal   filename            : File name of calibration data for the instrument (including path)",
      "  -zer   zero_shift          : Zero-shift to be applied before writing the data",
      "  -xmin  value               : Minimum 2theta angle for output",
      "  -xmax  value               : Maximum 2theta angle for output",
      "  -ang                       : Angular positions of calibration file are used for a banana detector",
      "  -prm                       : Permutation of alphas according to angular positions is used for a banana "
      "detector",
      "  -cod   Codefiles           : Prepends the content of 'codefiles' to the name of the files ",
      "                             : If not given, the instrument name is used for naming the files",
      "  -det   n                   : Create a file with the scan measured by detector n",
      "  -fil   file_instructions   : File containing the directives for run obtaris program",
      "  -fmt   0|1|2               : 0 Convert the Numors to INSTR=0 ",
      "                             : 1 Convert the Numors to XYSigma Format (this is the default value)",
      "                             : 2 Convert the Numors to INSTR=5 Format (appropriate for Belsk/Dovex)",
      "  -inf                       : The program reads only the headers and produces a file called ",
      "                             : 'info_data_inst.inf', listing relevant info on the given numors",
      "  -lab   T                   : Appends the Temperature(in 0.01K) to the name of the files ",
      "  -nor   value               : Normalization value for Monitor normalization",
      "  -tor   value               : Normalization value for Time normalization",
      "  -dex   n_1  n_2 ...nexcl   : Identification numbers of detectors to be excluded ",
      "  -cex   n_1  n_2 ...nexcel  : Identification numbers of cells to be excluded (banana detector)",
      "  -per   value               : Percentage of vertical cells to add for integration (Cadro)",
      "                             : (if not given, Value=100, then all the 128 cells contribute)",
      "                             : Example: -per 31.25 means 128*0.3125=40 central cells contribute",
      "  -yc    year cycle          : Year (4 digits) and cycle(1-4) integer numbers (needs Velduin DataBase)",
      "  -mat  file_name            : The UB matrix (SXtals) is read from file file_name instead of using",
      "                             : that of the NUMOR. If file_name is not given, 'ubfrom.raf' is assumed",
      "  ",
      "  ",
      "  Examples of use of this program:",
      "  ",
      "  obtaris  -ins belsk -dir /data/belsk/ -num 12341 12387 -cod nib -add -fmt 0",
      "  ",
      "  obtaris  -ins cadro -dir //velduin-srv/data/243/cadro/ -num 85544 85553 -cod test -add -fmt 1",
      "  ",
      "  obtaris  -fil run_dovex",
      "  ",
      "  The content of the file 'run_dovex' in the last example is formed by the four lines below:",
      " -ins dovex -dir \"/home/user/dovex-data/\" -num 897965  897972 -add   &",
      " -fmt 1 -cod \"sample_a\" -tor 60.0 -zer 2.53   &",
      " -cal \"/home/user/dovex-data/calib_dovex.cal\"   &",
      " -cex 867 868 869 870 871 872 2543 2544 2545 2546 2547 2548 2549 2550 2551 2552",
      "  ",
  };
  // The caller gets a reference to the static list, not a copy. It stays valid until the program's
  // static objects are destroyed, so it may be kept or walked through at leisure, and being const
  // it cannot be altered for the next caller.
  return lines;
}

// Sends the entries one at a time through Screen_Line with the given run, so the help takes the
// same way out as the run's other screen lines instead of going straight to standard output.
// Entries are passed on as they stand: the two leading blanks and the column of colons are part of
// the text, and a long entry is not wrapped here. Nothing is returned and no status is set in this
// function, so whether the program ends after the help is for the caller to decide.
void Write_Usage(Obtaris_Run_Type& run) {
  for (const auto& l : Usage_Lines()) Screen_Line(run, l);
}

}  // namespace obtaris
