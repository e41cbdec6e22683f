// map_files.cpp
// Reading the binary map file section by section, and the import of MAP-format maps.
#include "programs/mirandel/map_files.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <new>
#include <vector>

#include "library/formats/structure_files.hpp"
#include "library/maps/maps_calculations.hpp"
#include "library/metrics/cell_metrics.hpp"
#include "library/text/byte_stream.hpp"
#include "library/text/file_replacement.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/rewritten_file.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/fourier/fourier_binary.hpp"
#include "programs/mirandel/input_data.hpp"
#include "programs/mirandel/map_data.hpp"
#include "library/text/text_lines.hpp"

namespace mv {

namespace bs = orvl::byte_stream;

namespace {

void Fail(Mirandel_Type& m, std::string message) {
  m.front.error_flag = true;
  m.front.failure = std::move(message);
}

/// Bytes left in a stream from where it stands; the largest value when it cannot tell.
std::uint64_t Bytes_Left(std::istream& in) {
  const std::istream::pos_type here = in.tellg();
  if (here < 0) return std::numeric_limits<std::uint64_t>::max();
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end = in.tellg();
  in.seekg(here);
  if (end < here) return 0;
  return static_cast<std::uint64_t>(end - here);
}

/// Whether nx x ny x nz values (each count at least 1) are at most `limit`, without
/// forming a product that could overflow.
bool Grid_Within(int32_t nx, int32_t ny, int32_t nz, std::uint64_t limit) {
  const auto a = static_cast<std::uint64_t>(nx), b = static_cast<std::uint64_t>(ny), c = static_cast<std::uint64_t>(nz);
  return a <= limit && b <= limit / a && c <= limit / (a * b);
}

bool Read_Files_Section(Mirandel_Type& m, bs::Field_Reader& r) {
  Input_Data& d = m.input;
  r.Text(d.input_file, Name_Length);
  r.Text(d.bin_file, Name_Length);
  r.Text(d.refl_file, Name_Length);
  r.Text(d.atom_file, Name_Length);
  for (int32_t* c : {&d.col_h, &d.col_k, &d.col_l, &d.col_fo, &d.col_fc, &d.col_sf, &d.col_ph, &d.col_a, &d.col_b})
    r.Int(*c);
  r.Int(d.list_mode);
  r.Real(d.dist_min);
  r.Real(d.dist_max);
  r.Real(d.dist_third);
  return r.Good();
}

bool Read_Variables_Section(Mirandel_Type& m, bs::Field_Reader& r) {
  Input_Data& d = m.input;
  r.Real(d.f000);
  r.Real(d.scale);
  r.Int(d.synth_type);
  r.Real(d.smin);
  r.Real(d.smax);
  r.Real(d.sig_cut);
  r.Int(d.npeaks_wanted);
  return r.Good();
}

/// The grid section; counts below 1 count as a section that cannot be read.
bool Read_Grid_Section(Mirandel_Type& m, bs::Field_Reader& r) {
  Input_Data& d = m.input;
  Map_Data& map = m.map;
  r.Int(d.nx);
  r.Int(d.ny);
  r.Int(d.nz);
  r.Real(map.rho_min);
  r.Real(map.rho_max);
  r.Reals(map.x_range);
  r.Reals(map.y_range);
  r.Reals(map.z_range);
  r.Reals(map.step);
  return r.Good() && d.nx >= 1 && d.ny >= 1 && d.nz >= 1;
}

/// The numbers of a free-format read: blanks, commas and line ends separate them.
struct Number_Reader {
  std::istream& in;
  std::string line;
  std::size_t at = 0;
  int32_t line_number = 0;

  /// The next number; false at the end of the file or on a word that is no number
  /// (`bad` then true).
  bool Next(float& v, bool& bad) {
    bad = false;
    for (;;) {
      while (at < line.size() && (line[at] == ' ' || line[at] == ',' || line[at] == '\t' || line[at] == '\r')) ++at;
      if (at < line.size()) break;
      if (!orvl::Get_Text_Line(in, line)) return false;
      ++line_number;
      at = 0;
    }
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != ',' && line[end] != '\t' && line[end] != '\r') ++end;
    std::string word = line.substr(at, end - at);
    at = end;
    // Fortran writes double-precision exponents with a D.
    for (char& c : word)
      if (c == 'd' || c == 'D') c = 'e';
    const char* first = word.data();
    if (!word.empty() && word[0] == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), v);
    // An infinity or a NaN is no density.
    if (ec != std::errc() || ptr != word.data() + word.size() || !std::isfinite(v)) {
      bad = true;
      return false;
    }
    return true;
  }
};

}  // namespace

std::string Binary_Name_Of(const std::string& name) {
  return orvl::Trim_Text(name).empty() ? std::string("bin") : With_Extension(orvl::Trim_Text(name), ".bin");
}

namespace {

/// The header of a binary map into the job (and the map's group and atoms).
void Read_Header_Into_Job(Mirandel_Type& m, std::istream& in) {
  Input_Data& d = m.input;
  bs::Field_Reader r(in, bs::Logical_Rule::Non_Zero);
  r.Text(d.title, Title_Length);
  if (!r.Good()) return Fail(m, "Error reading the binary file...(Title)");
  r.Text(m.map.release, 5);
  if (!r.Good()) return Fail(m, "Version of Fourier-Mirandel NOT FOUND in the binary file");
  bool ok = false;
  orvl::Read_Bin_Cell(d.cell, in, ok);
  if (!ok) return Fail(m, "Error reading the binary file...(Cell...)");
  orvl::Read_Bin_SpaceGroup(m.map.space_group, in, ok);
  if (!ok) return Fail(m, "Error reading the binary file...(Symmetry...)");
  // The job's symbol is that of the map's group, as the space-group table spells it.
  d.spg_symbol = orvl::Trim_Text(m.map.space_group.HM_Symbol);
  orvl::Read_Binary_Atom_List(m.map.atoms, in, ok);
  if (!ok) return Fail(m, "Error reading the binary file...(Number of Atoms ...)");
  d.atoms = m.map.atoms;
  if (!Read_Files_Section(m, r)) return Fail(m, "Error reading the binary file...(Files...)");
  if (!Read_Variables_Section(m, r)) return Fail(m, "Error reading the binary file...(Variables...)");
  if (!Read_Grid_Section(m, r)) return Fail(m, "Error reading the binary file...(Grid size of FFT...)");
  r.Real(m.map.rho_mean);
  r.Real(m.map.rho_sigma);
  // A file cut inside the statistics fails without a message of its own.
  if (!r.Good()) m.front.error_flag = true;
}

}  // namespace

void Read_Map_Header(Mirandel_Type& m, std::istream& in, bool keep_job) {
  // The map of the job's own run leaves the job as the user wrote it (fourier keeps the
  // title in lower case, the group as the table spells it, the atoms in the map's form
  // and its own choices of what the job left open): only the grid is the map's, as the
  // views need it. A map opened by itself makes the job.
  const Input_Data job = m.input;
  Read_Header_Into_Job(m, in);
  // A map opened by itself makes the job: its peak search is the one the map was made
  // with, whatever the job before it asked for.
  if (!keep_job) m.input.has_scan = m.input.npeaks_wanted != 0 ? 1 : 0;
  if (!keep_job) return;
  const bool read = !m.front.error_flag;
  const int32_t nx = m.input.nx, ny = m.input.ny, nz = m.input.nz;
  const orvl::Cell_Type map_cell = m.input.cell;
  m.input = job;
  if (!read) return;
  // The job keeps its own grid (fourier may have rounded it up or chosen another).
  m.input.job_grid = Job_Grid(job);
  m.input.grid_of_map = true;
  m.input.nx = nx;
  m.input.ny = ny;
  m.input.nz = nz;
  // The job's cell with the metrics the views work with (the map's, of the same parameters).
  orvl::Cell_Type& cell = m.input.cell;
  if (cell.Cell_Len == map_cell.Cell_Len && cell.Cell_Ang == map_cell.Cell_Ang) {
    cell = map_cell;
  } else {
    orvl::Cell_Type full;
    orvl::Set_Cell_Metrics(cell.Cell_Len, cell.Cell_Ang, full, map_cell.CarType);
    if (!orvl::Cell_Error()) cell = full;
  }
}

void Read_Map_Density(Mirandel_Type& m, std::istream& in) {
  orvl::Map_Array_Type& rho = m.map.rho;
  bs::Field_Reader r(in, bs::Logical_Rule::Non_Zero);
  for (float& v : rho.Values) r.Real(v);
  if (!r.Good() || rho.Values.empty()) return Fail(m, "Error reading the binary file...(Density Map...)");
  Build_Map_Box(m);
}

void Read_Map_Peaks(Mirandel_Type& m, std::istream& in) {
  if (m.input.npeaks_wanted < 1) return;
  bool ok = false;
  orvl::Read_Binary_Atom_List(m.map.atoms, in, ok);
  if (!ok) Fail(m, "Error reading the binary file...( Peaks data...)");
}

void Read_Map_File(Mirandel_Type& m, std::istream& in, bool peaks, bool keep_job) {
  Read_Map_Header(m, in, keep_job);
  if (m.front.error_flag) return;
  // A density that the rest of the file cannot hold is not allocated for.
  if (!Grid_Within(m.input.nx, m.input.ny, m.input.nz, Bytes_Left(in) / 4))
    return Fail(m, "Error reading the binary file...(Density Map...)");
  Allocate_Map_Arrays(m);
  if (m.front.error_flag) return;
  Read_Map_Density(m, in);
  if (m.front.error_flag || !peaks) return;
  Read_Map_Peaks(m, in);
}

void Check_Ascii_Map(Mirandel_Type& m) {
  const std::string file = orvl::Trim_Text(m.input.map_file);
  orvl::Input_File_Stream in(file);
  if (!in) Fail(m, orvl::Unread_File_Text(file, "Opening the Ascii File"));
}

void Import_Map_File(Mirandel_Type& m) {
  Input_Data& d = m.input;
  Map_Data& map = m.map;
  const std::string file = orvl::Trim_Text(d.map_file);
  // The binary map must not replace the text map it is made from (a map named <stem>.bin, a
  // link): the conversion is refused before anything is read or written.
  if (const std::string refused = orvl::Input_Output_Refusal({orvl::Trim_Text(d.bin_file)}, {file}); !refused.empty())
    return Fail(m, refused);
  orvl::Readn_Set_Crystal_Structure(file, d.cell, map.space_group, d.atoms);
  if (orvl::Formats_Error()) return Fail(m, orvl::Trim_Text(orvl::Formats_Error_Text()) + " (" + file + ")");
  orvl::Input_File_Stream in(file);
  if (!in) return Fail(m, orvl::Unread_File_Text(file, "Opening the Ascii File"));
  const std::string grid_failure = "Opening the Ascii File in MAP format (Grid Dimensions)";
  // Only the first 80 characters of a line are read.
  auto next = [&in](std::string& line) {
    if (!orvl::Get_Text_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 80) line.resize(80);
    return true;
  };
  std::string line;
  int32_t line_number = 0;
  if (!next(line)) return Fail(m, grid_failure + ": " + file + " ends before its GRID line");
  ++line_number;
  if (!next(line)) return Fail(m, grid_failure + ": " + file + " ends before its GRID line");
  ++line_number;
  d.title = orvl::Trim_Text(line);
  std::string grid_line;
  for (;;) {
    if (!next(line)) return Fail(m, grid_failure + ": " + file + " ends before its GRID line");
    ++line_number;
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, 4, "GRID") == 0) {
      grid_line = line.substr(first);
      break;
    }
  }
  d.refl_file.clear();
  d.input_file.clear();
  d.synth_type = Fobs_Synthesis;
  d.f000 = 0.0f;
  d.scale = 1.0f;
  std::array<int32_t, 9> grid{};
  const int ios = orvl::List_Read(grid_line.substr(4), grid[0], grid[1], grid[2], grid[3], grid[4], grid[5], grid[6],
                                  grid[7], grid[8]);
  const std::string at_line = ": " + file + ", line " + std::to_string(line_number) + ": " + grid_line;
  if (ios != orvl::Iostat_OK || grid[0] < 1 || grid[1] < 1 || grid[2] < 1) return Fail(m, grid_failure + at_line);
  if (!next(line) || line.compare(0, 11, "DENSITY_MAP") != 0) return Fail(m, "Keyword DENSITY_MAP not provided!: " + file + ", line " + std::to_string(line_number + 1));
  ++line_number;
  // Each value takes at least two characters of the rest of the file.
  if (!Grid_Within(grid[0], grid[1], grid[2], Bytes_Left(in) / 2 + 1))
    return Fail(m, "Error reading the Ascii File in MAP format (data)" + at_line);
  orvl::Map_Array_Type values;
  try {
    values = orvl::Map_Array_Type(grid[0], grid[1], grid[2]);
  } catch (const std::bad_alloc&) {
    return Fail(m, "Error reading the Ascii File in MAP format (data)" + at_line);
  }
  Number_Reader numbers{in, std::string(), 0, line_number};
  for (float& v : values.Values) {
    bool bad = false;
    if (!numbers.Next(v, bad))
      return Fail(m, "Error reading the Ascii File in MAP format (data): " + file + ", line " +
                         std::to_string(numbers.line_number) +
                         (bad ? ": " + numbers.line : std::string(": the file ends before its values do")));
  }
  d.nx = grid[0];
  d.ny = grid[1];
  d.nz = grid[2];
  orvl::Map_Statistics(values, map.rho_max, map.rho_min, map.rho_mean, map.rho_sigma);
  map.x_range = map.y_range = map.z_range = {0.0f, 1.0f};
  map.step = {1.0f / static_cast<float>(d.nx), 1.0f / static_cast<float>(d.ny), 1.0f / static_cast<float>(d.nz)};
  in.close();

  // The converted map is laid out by fourier's own writer of the binary map file.
  fr::Fourier_Job job;
  job.title = d.title;
  job.cell = d.cell;
  job.spg = map.space_group;
  job.atoms = d.atoms;
  job.bin_file = orvl::Trim_Text(d.bin_file);
  job.atom_file = d.atom_file;
  job.col = {d.col_h, d.col_k, d.col_l, d.col_fo, d.col_fc, d.col_sf, d.col_ph, d.col_a, d.col_b};
  job.list_state = d.list_mode;
  job.dist_min = d.dist_min;
  job.dist_max = d.dist_max;
  job.dist_third = d.dist_third;
  job.f000 = 0.0f;
  job.scale = 1.0f;
  job.synth_type = fr::Fourier_Fo;
  job.smin = d.smin;
  job.smax = d.smax;
  job.sig_cut = d.sig_cut;
  job.has_scan = false;
  job.nx = d.nx;
  job.ny = d.ny;
  job.nz = d.nz;
  job.rho_min = map.rho_min;
  job.rho_max = map.rho_max;
  job.x_range = map.x_range;
  job.y_range = map.y_range;
  job.z_range = map.z_range;
  job.step = map.step;
  job.rho_mean = map.rho_mean;
  job.rho_sigma = map.rho_sigma;
  job.rho = std::move(values);
  // The binary map beside the text map has a name the program makes: one there that this
  // window did not write (the map of a Fourier run) is replaced only when the user agrees.
  if (!kit::May_Write_File(m.front.Written, job.bin_file, kit::Written_Name::Program, "binary map file"))
    return Fail(m, "");
  orvl::Rewritten_File out(job.bin_file);
  // The message names the file and the reason, as the output helper gives them.
  if (!out.Is_Open()) return Fail(m, "Opening the Binary File: " + out.Error());
  fr::Write_Binary_Map_Sections(job, out.Stream());
  if (!out.Close()) Fail(m, "Writing the Binary File: " + out.Error());
}

}  // namespace mv
