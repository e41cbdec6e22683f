// layered_model.hpp
// The PbSO4 example as a layered phase along c for the end-to-end tests: the control file
// with the LAYER_C command and its z coordinates in angstroms, and the z fields of the atom
// lines of a control file.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace examples_test {

/// The beginnings of the five atom lines of the PbSO4 control files.
inline constexpr const char* PbSO4_Atom_Lines[] = {"Pb     PB", "S      S ", "O1     O ", "O2     O ", "O3     O "};

/// The text of `file`.
inline std::string Text_Of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The z field (columns 32-40) of each atom line of a PbSO4 control file, by the first two
/// characters of its label.
inline std::map<std::string, std::string> Z_Fields(const std::string& pcr) {
  std::map<std::string, std::string> z;
  std::istringstream in(pcr);
  for (std::string l; std::getline(in, l);)
    for (const char* label : PbSO4_Atom_Lines)
      if (l.rfind(label, 0) == 0 && l.size() > 40) z[std::string(label).substr(0, 2)] = l.substr(31, 9);
  return z;
}

/// The PbSO4 control file as a layered phase along c: the LAYER_C command, and each z
/// given in angstroms (z times c, with five decimals in its own field).
inline std::string Layered_Along_C(std::string pcr, double c) {
  const std::string counts = "!Nat Dis Ang";
  pcr.insert(pcr.find(counts), "COMMANDS\nLAYER_C 1\nEND COMMANDS\n");
  std::istringstream in(pcr);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    for (const char* label : PbSO4_Atom_Lines)
      if (l.rfind(label, 0) == 0) {
        char z[16];
        std::snprintf(z, sizeof z, "%9.5f", std::stod(l.substr(31, 9)) * c);
        l.replace(31, 9, z);
      }
    out += l + "\n";
  }
  return out;
}

}  // namespace examples_test
