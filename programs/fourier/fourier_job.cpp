// fourier_job.cpp
// Initial values of the Fourier job and the names derived from its instruction file.
#include "programs/fourier/fourier_job.hpp"

#include <filesystem>

namespace fr {

void Init_Fourier_Job(Fourier_Job& job) {
  job = Fourier_Job{};
  job.output_file = "fourier.out";
  job.atoms.Atoms.reserve(Max_Atoms);
}

std::string File_Stem(std::string_view name) {
  std::string s(name);
  const auto slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const auto dot = s.find_last_of('.');
  if (dot != std::string::npos) s.erase(dot);
  return s;
}

std::string Derived_Name(std::string_view input_file, std::string_view extension) {
  const std::string s(input_file);
  const auto slash = s.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
  return folder + File_Stem(s) + std::string(extension);
}

}  // namespace fr
