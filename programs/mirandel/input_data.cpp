// input_data.cpp
// The empty job and the derived names.
#include "programs/mirandel/input_data.hpp"

#include <filesystem>

#include "library/text/path_names.hpp"
#include "library/text/text_utilities.hpp"

namespace mv {

// Puts a job back to its empty state and derives names from a file name. Reset_Input_Data runs
// Forget_File_Lines as one of its steps, so a field held for Save alone is cleared there and
// serves both. The name functions split the folder off first, so a "." in a folder's name is not
// taken for the start of an extension.
void Reset_Input_Data(Mirandel_Type& m) {
  Input_Data& d = m.input;
  Front_State& f = m.front;
  for (std::string* name : {&d.work_dir, &d.code, &d.input_file, &d.atom_file, &d.refl_file, &d.output_file,
                            &d.bin_file, &d.map_file})
    name->clear();
#ifdef _WIN32
  f.os_tag = "WIND";
#else
  f.os_tag = "UNIX";
#endif
  f.path_sep = static_cast<char>(std::filesystem::path::preferred_separator);
  f.error_flag = f.cancelled = f.modified = f.run_ok = f.settings_changed = false;
  f.map_pending = false;
  f.Model_File_Stamp = {};
  f.failure.clear();
  f.file_kind = Instruction_File;
  d.title = Empty_Title;
  d.npeaks_wanted = d.nx = d.ny = d.nz = 0;
  d.grid_of_map = false;
  d.f000 = 0.0f;
  d.list_mode = 0;
  d.col_h = d.col_k = d.col_l = d.col_fo = d.col_fc = d.col_sf = d.col_ph = d.col_a = d.col_b = 0;
  d.dist_min = d.dist_max = d.dist_third = 0.0f;
  d.scale = 1.0f;
  Forget_File_Lines(d);
  Map_Data& map = m.map;
  map.x_range = map.y_range = map.z_range = {};
  map.step = {};
}

void Forget_File_Lines(Input_Data& d) {
  d.fobs_words.clear();
  d.bin_name.clear();
  d.kept_lines.clear();
  d.comments = File_Comments_Type{};
  d.values_read = Values_Read_Type{};
}

std::string Base_Stem(std::string_view name) {
  std::string base = orvl::Split_Path(name).name;
  const std::string ext = orvl::Path_Extension(base);
  // The extension counts with its ".": "run.1.fou" loses 4 characters and leaves "run.1".
  base.resize(base.size() - ext.size());
  return base;
}

std::string With_Extension(std::string_view name, std::string_view extension) {
  // Nothing is put between folder and stem, so the folder must bring its own separator.
  return orvl::Split_Path(name).folder + Base_Stem(name) + std::string(extension);
}

std::string Kind_Of_Name(std::string_view name) {
  const std::string ext = orvl::Path_Extension(orvl::Split_Path(name).name);
  // The empty case is taken apart because substr(1) throws on an empty string.
  return ext.empty() ? std::string() : orvl::Lower_Case(ext.substr(1));
}

}  // namespace mv
