// raw_data.hpp
// Raw data files of the second laboratory's multidetector diffractometers (.ombrel,
// .ombrelo, .zekto): a header of twelve lines, then one line per scan point with the counts
// of every detector, read as one profile per detector.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/resources.hpp"
#include "programs/zorvek/profiles/profile_store.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Raw_Efficiency = 158, Raw_Correct = 1525, Raw_Do_Not_Correct = 1526;

/// The number of detectors of a raw file by its name: 50, 70 (".zekto"), 20 (".ombrelo").
int32_t Raw_Detector_Count(const std::string& file);

/// Reads `file` with `n` detectors into slots count + 1 .. count + n of the store (no more
/// than the store holds: `kept` tells how many), dividing the counts by the detector
/// efficiencies when `correct`. failed stays true, with the reason naming the file and
/// line in message, unless the whole file was read; no slot is written then.
void Read_Raw_Data_File(Profile_Store_Type& store, bool correct, const std::string& file, int32_t n, int32_t& count,
                        bool& failed, std::string& message, int32_t* kept = nullptr);

/// The command "Open Raw Data file": the efficiency question, the file's profiles after
/// those held, and their X space.
void Open_Raw_Data_File(Zorvek_Type& z, const std::string& selection);

std::vector<kit::Dialog_Resource> Raw_Data_Dialog_Resources();

}  // namespace zv
