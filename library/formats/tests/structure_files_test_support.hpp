// Helpers shared by the tests of the structure-file readers and writers: scratch files,
// groups and cells, the fixture of the phase readers and two files several suites read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "library/formats/structure_files.hpp"
#include "library/formats/structure_files_internal.hpp"
#include "library/math/error_state.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl::formats_test {

using Lines = std::vector<std::string>;

inline std::string Message() { return Trim_Text(Formats_Error_Text()); }
inline int32_t Count(const Lines& l) { return static_cast<int32_t>(l.size()); }

/// A file in the temporary folder, removed with the object; its name carries the test's
/// name and the process id, so that tests run side by side never share one.
struct Temp_File {
  std::filesystem::path path;
  explicit Temp_File(const std::string& name, const std::string& text = std::string()) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string owner = test ? std::string(test->test_suite_name()) + "_" + test->name() : "none";
    path = std::filesystem::temp_directory_path() /
           ("orvl_formats_" + owner + "_" + std::to_string(getpid()) + "_" + name);
    if (!text.empty() || name.find("empty") != std::string::npos) {
      std::ofstream f(path, std::ios::binary);
      f << text;
    }
  }
  ~Temp_File() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::string Name() const { return path.string(); }
  std::vector<std::string> Read() const {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }
};

inline std::string Join(const Lines& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

inline Space_Group_Type Group_Of(std::string_view symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  return g;
}

inline Cell_Type Cell_Of(float a, float b, float c, float alpha = 90, float beta = 90, float gamma = 90) {
  Cell_Type cell;
  Set_Cell_Metrics({a, b, c}, {alpha, beta, gamma}, cell, "A");
  return cell;
}

/// The records a phase reader fills, fresh for each test, with the error state
/// cleared: the preamble of every test of the phase readers.
class Phase_Records : public ::testing::Test {
 protected:
  void SetUp() override { Clear_Formats_Error(); }
  Cell_Type cell;
  Space_Group_Type group;
  Atom_Site_List_Type atoms;
};
class ReadCIFPhase : public Phase_Records {};
class ReadPCRPhase : public Phase_Records {};
class ReadQKDPhase : public Phase_Records {};
class ReadSHELXPhase : public Phase_Records {};
class ReadnSetCrystalStructure : public Phase_Records {};
class StructureReaders : public Phase_Records {};
class WriteCIF : public Phase_Records {};
class WriteQKD : public Phase_Records {};

/// A control file of one pattern and two phases.
inline const Lines Two_Phase_PCR = {
    "COMM two phases",
    "! Current global Chi2 (Bragg contrib.) =",
    "   0   5   2   0   0   0   0   0",
    "!-------------------------------------------------------------------------------",
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
    "!-------------------------------------------------------------------------------",
    "Silicon",
    "!",
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
    "   2   0   0 0.0 0.0 1.0   0   0   0   0   0           0.000   0   0   0",
    "!",
    "F d -3 m                 <--Space group symbol",
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    "Si     SI    0.12500  0.12500  0.12500  0.49524   0.04167   0   0   0    0",
    "                0.00     0.00     0.00     0.00      0.00",
    "O      O     0.10000  0.20000  0.30000  0.50000   0.50000   0   0   2    0",
    "                0.00     0.00     0.00     0.00      0.00",
    "  0.00100  0.00200  0.00300  0.00040  0.00050  0.00060",
    "     0.00     0.00     0.00     0.00     0.00     0.00",
    "!       a          b         c        alpha      beta       gamma      #Cell Info",
    "   5.431000   5.431000   5.431000  90.000000  90.000000  90.000000  #  1 2 3",
    "!-------------------------------------------------------------------------------",
    "!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:     0.00",
    "!-------------------------------------------------------------------------------",
    "Copper",
    "!Nat Dis Ang",
    "   1   0   0",
    "F m -3 m                 <--Space group symbol",
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
    "Cu     CU    0.00000  0.00000  0.00000  0.30000   0.02083   0   0   0    0",
    "                0.00     0.00     0.00     0.00      0.00",
    "!       a          b         c        alpha      beta       gamma",
    "   3.615000   3.615000   3.615000  90.000000  90.000000  90.000000",
};

/// A QKD file of free atoms and two molecules.
inline const Lines Molecular_QKD = {
    "CELL 10 10 10 90 90 90",
    "SPGR P 1",
    "ATOM Na Na 0.5 0.5 0.5",
    "! a MOLE in a comment does not count",
    "MOLE 2 first C",
    "C1 C 0 0 0",
    "C2 C 1.5 0 0",
    "XYZ_FRAME 0.1 0 0 0 0.1 0 0.3 0.3 0.3",
    "MOLEX 1 second F",
    "0.1 0.2 0.3 10 20 30 P ---",
    "0 0 0 0 0 0",
    "O1 O 0.1 0.1 0.1",
};

}  // namespace orvl::formats_test
