// excluded_regions.hpp
// The dialogs that edit the excluded regions of the loaded profiles: the administration
// dialog, a tree of every profile's regions with their deletion, and the insertion of one
// interval into any chosen set of profiles.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Admin_Excluded = 110, Excl_Tree = 1319, Excl_Insert = 1324, Excl_Delete = 1322,
                         Excl_Delete_All = 1323;
inline constexpr int32_t Dialog_Add_Excluded = 121, Excl_Low = 1225, Excl_High = 1224, Excl_Grid = 1228,
                         Excl_Select_All = 1332, Excl_Deselect_All = 1333;

/// What a node of the tree stands for: profile k (from 1) and its region j (from 1), or
/// j 0 for the profile's own node. Entry i is node i + 1 of the tree.
using Excl_Tree_Nodes = std::vector<std::pair<int32_t, int32_t>>;

/// Menu command "Admin excluded regions": the tree, its deletions and insertions.
void Admin_Excluded_Regions(Zorvek_Type& z);
/// Builds tree 1319 of dialog 110 anew from the profile records; returns its nodes.
Excl_Tree_Nodes Fill_Excluded_Regions_Tree(Zorvek_Type& z);
/// Dialog 121: the interval xlow..xhigh (in either order) offered for the chosen profiles;
/// err true with "Cancelled" or the refusal in errmess.
void Insert_Excluded_Regions(Zorvek_Type& z, float xlow, float xhigh, bool& err, std::string& errmess);

/// Dialogs 110 and 121.
std::vector<kit::Dialog_Resource> Excluded_Regions_Dialog_Resources();

}  // namespace zv
