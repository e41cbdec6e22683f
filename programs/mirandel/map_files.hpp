// map_files.hpp
// The map files the front reads: the binary map file that fourier writes (title, release,
// cell, group, atoms, files, synthesis settings, grid, statistics, density and peaks, one
// section after another), and the MAP-format text maps that it converts into such a file.
// A failing section sets `error_flag` and leaves its message in `failure`; the commands
// show it.
#pragma once
#include <istream>

#include "programs/mirandel/mirandel_state.hpp"

namespace mv {

/// Sections 1 to 9 (title to statistics) into the job and the map data, the atoms into the
/// map's atom list too. With `keep_job` (the map of the job's own run) the job stays as it
/// was but for nx, ny, nz, which become the map's (the job's own grid is kept beside them).
void Read_Map_Header(Mirandel_Type& m, std::istream& in, bool keep_job = false);
/// Section 10, the nx x ny x nz values, into `rho` (sized by Allocate_Map_Arrays), then
/// Build_Map_Box.
void Read_Map_Density(Mirandel_Type& m, std::istream& in);
/// Section 11, the atoms and peaks, when the file announces peaks: into the map's atom
/// list, never the job's.
void Read_Map_Peaks(Mirandel_Type& m, std::istream& in);
/// Header, arrays, density and (with `peaks`) the peaks of an open binary map file, each
/// step after the last one succeeded. A density longer than the rest of the file fails
/// before anything is allocated for it.
void Read_Map_File(Mirandel_Type& m, std::istream& in, bool peaks, bool keep_job = false);

/// Proves that `map_file` can be opened for reading ("Opening the Ascii File").
void Check_Ascii_Map(Mirandel_Type& m);
/// Converts the MAP-format file `map_file` into the binary map file `bin_file`: its
/// structure, title, grid and values, with the statistics of the values.
void Import_Map_File(Mirandel_Type& m);

/// The binary map name of a map or instruction file: the name up to and including the
/// last "." of its base name followed by "bin" ("bin" alone for a blank name).
std::string Binary_Name_Of(const std::string& name);

}  // namespace mv
