// output_files.hpp
// What the grouping and output stage of obtaris offers besides its entries Group_Numors and
// Write_Group_Files (obtaris.hpp): the name of a group's file and the calibration image of the
// high-resolution powder instrument.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/instrument/instrument.hpp"
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

inline constexpr const char* Cadro_Calibration_Image_File = "calib_cadro.bin";

/// The name of the file of group `group` (from 1) whose first numor is record `record` (from
/// 1), with its extension; with -lab it becomes run.Previous_Name.
std::string Output_File_Name(Obtaris_Run_Type& run, int32_t group, int32_t record);

/// The files the instruction reads: its numors read in place, the instruction file, and the
/// UB-matrix and calibration files it names (those that are there).
std::vector<std::string> Instruction_Inputs(const Obtaris_Run_Type& run);

/// Writes the calibration image to `path`: 128, 128, then for every detector and cell (the
/// cell fastest) the nearest integer of 1000 times the efficiency of an active cell, 0 for an
/// inactive one, as little-endian 32-bit integers. "" when it reached the disk whole, else why
/// not (the earlier file is then as it was).
std::string Write_Cadro_Calibration_Image(const orvl::Detector_Calibration_Type& calibration, const std::string& path);

}  // namespace obtaris
