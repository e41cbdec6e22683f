// excluded_regions.cpp
// The administration dialog of the excluded regions (a tree of every profile's regions,
// with deletion of one, of a profile's or of all) and the insertion dialog of one interval.
#include "programs/zorvek/shell/excluded_regions.hpp"

#include <algorithm>

#include "kit/dialogs.hpp"
#include "kit/grids.hpp"
#include "kit/selectors.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "programs/zorvek/engine/redraw.hpp"
#include "programs/zorvek/engine/window_bitmap.hpp"
#include "programs/zorvek/shell/profile_operations.hpp"
#include "programs/zorvek/zorvek_state.hpp"

namespace zv {

namespace {

using kit::Field_Kind;
// Splits the confirmation texts below into two lines inside the message box.
constexpr char CR = '\r';

// True for the Yes button alone, so an answer of any other kind leaves the regions as they are.
bool Ask(const std::string& text) {
  return kit::Message_Box(kit::Box_Buttons::Yes_No, kit::Box_Icon::Question, text, "Confirmation....") ==
         kit::Box_Answer::Yes;
}

// Empties one profile's record: the count makes the regions vanish, and the limits are zeroed with
// it so that no old interval stays behind in the arrays.
void Clear_Regions(Profile_Info_Type& info) {
  info.n_excluded = 0;
  info.excl_min.fill(0.0f);
  info.excl_max.fill(0.0f);
}

/// Asks about and runs the deletion of the selected tree node; true when something went.
bool Delete_Selected(Zorvek_Type& z, const Excl_Tree_Nodes& nodes) {
  // Tree nodes count from 1 while the table counts from 0, so node 5 is described by entry 4. A
  // selection below 1 or beyond the table deletes nothing.
  const int32_t node = kit::Tree_Selected(Excl_Tree);
  if (node < 1 || static_cast<std::size_t>(node) > nodes.size()) return false;
  const auto [k, j] = nodes[static_cast<std::size_t>(node - 1)];
  if (k < 1 || k > z.Store.N_Profiles) return false;
  Profile_Info_Type& info = Slot_Info(z.Store, k);
  // The "No excluded regions" leaf carries region number 1 in the table, so the count has to be
  // tested here, before j is taken for a real region.
  if (info.n_excluded < 1) return false;  // also the "No excluded regions" leaf
  const std::string name = orvl::Trim_Text(info.file_name);
  // Region 0 marks the profile's own node, and deleting that node empties the whole profile.
  if (j == 0) {
    if (!Ask(std::string("Do you want to delete ALL excluded regions") + CR + "of profile: " + name + " ?")) return false;
    Clear_Regions(info);
    return true;
  }
  if (!Ask(std::string("Do you want to delete the excluded region") + CR + "No " + orvl::Fortran_Write("(I3)", j) +
           " of profile: " + name + " ?"))
    return false;
  // The count is capped at Max_Excluded, as in the tree, so that the shifts below stay inside the
  // arrays.
  const int32_t n = std::min(info.n_excluded, Max_Excluded);
  if (j > n) return false;
  // Closes the gap by moving the later regions down one place. With n = 4 and j = 2, entries 2 and
  // 3 (regions 3 and 4) move to entries 1 and 2. Minima and maxima must shift alike, since a
  // region is the pair at one index.
  std::move(info.excl_min.begin() + j, info.excl_min.begin() + n, info.excl_min.begin() + j - 1);
  std::move(info.excl_max.begin() + j, info.excl_max.begin() + n, info.excl_max.begin() + j - 1);
  // After the shift the last region still stands twice, so its old place is cleared before the
  // count drops.
  info.excl_min[static_cast<std::size_t>(n - 1)] = info.excl_max[static_cast<std::size_t>(n - 1)] = 0.0f;
  info.n_excluded = n - 1;
  return true;
}

}  // namespace

// Rebuilds the tree and the node table in one pass, in step with each other. Delete_Selected
// relies on that match, so a table from before a change must not be used with the new tree.
Excl_Tree_Nodes Fill_Excluded_Regions_Tree(Zorvek_Type& z) {
  Excl_Tree_Nodes nodes;
  kit::Select_Dialog(Dialog_Admin_Excluded);
  kit::Tree_Clear(Excl_Tree);
  // Nodes are told apart by the table, not by numbers made of the profile and the region,
  // so that region 100 of one profile never passes for the next profile.
  for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) {
    const Profile_Info_Type& info = Slot_Info(z.Store, k);
    const int32_t parent = kit::Tree_Add(Excl_Tree, 0, orvl::Trim_Text(info.file_name));
    // The table is grown to the node number that Tree_Add returned, so that entry number - 1
    // exists when it is written.
    nodes.resize(static_cast<std::size_t>(std::max(parent, 1)));
    nodes[static_cast<std::size_t>(parent - 1)] = {k, 0};
    const int32_t n = std::min(info.n_excluded, Max_Excluded);
    if (n < 1) {
      // A profile without regions still gets a child node, entered as region 1. It cannot be
      // confused with a real region because Delete_Selected refuses profiles whose count is 0.
      const int32_t leaf = kit::Tree_Add(Excl_Tree, parent, "No excluded regions");
      nodes.resize(static_cast<std::size_t>(leaf));
      nodes[static_cast<std::size_t>(leaf - 1)] = {k, 1};
      continue;
    }
    for (int32_t j = 1; j <= n; ++j) {
      const std::string text = "(" + orvl::Fortran_Write("(I2)", j) + ")" +
                               orvl::Fortran_Write("(F12.4)", info.excl_min[static_cast<std::size_t>(j - 1)]) + " /" +
                               orvl::Fortran_Write("(F12.4)", info.excl_max[static_cast<std::size_t>(j - 1)]);
      const int32_t leaf = kit::Tree_Add(Excl_Tree, parent, text);
      nodes.resize(static_cast<std::size_t>(leaf));
      nodes[static_cast<std::size_t>(leaf - 1)] = {k, j};
    }
  }
  return nodes;
}

void Admin_Excluded_Regions(Zorvek_Type& z) {
  if (!kit::Load_Dialog(Dialog_Admin_Excluded)) return;
  Excl_Tree_Nodes nodes = Fill_Excluded_Regions_Tree(z);
  // The tree is filled before the dialog is shown, and the loop below then serves its buttons
  // until Return or Cancel.
  kit::Show_Dialog(Dialog_Admin_Excluded, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    const int32_t button = Wait_Dialog_Button(z, Dialog_Admin_Excluded);
    if (button == kit::Id_Ok || button == kit::Id_Cancel) break;
    bool changed = false;
    if (button == Excl_Delete_All) {
      if (Ask(std::string("Do you want to delete ALL excluded regions") + CR + "of ALL profiles?")) {
        // Every loaded profile is cleared, whether or not it has regions.
        for (int32_t k = 1; k <= z.Store.N_Profiles; ++k) Clear_Regions(Slot_Info(z.Store, k));
        changed = true;
      }
    } else if (button == Excl_Delete) {
      changed = Delete_Selected(z, nodes);
    } else if (button == Excl_Insert) {
      bool err = true;
      std::string errmess;
      // Called with no interval at hand, so both fields start at 0.00 and the user has to type
      // limits: equal ones are refused.
      Insert_Excluded_Regions(z, 0.0f, 0.0f, err, errmess);
      if (err) Show_Refusal(errmess);
      changed = !err;
    }
    if (changed) {
      // A deletion renumbers the later regions and an insertion adds nodes, so the table is
      // replaced together with the tree before another button is served. The plot is redrawn
      // afterwards from the changed records.
      nodes = Fill_Excluded_Regions_Tree(z);
      Plot_Draw_Mode(z);
    }
  }
  // The insertion dialog may have been the selected one last, so this dialog is selected again
  // before it is unloaded.
  kit::Select_Dialog(Dialog_Admin_Excluded);
  kit::Unload_Dialog(Dialog_Admin_Excluded);
}

void Insert_Excluded_Regions(Zorvek_Type& z, float xlow, float xhigh, bool& err, std::string& errmess) {
  // Cancellation is the preset outcome: a dialog that fails to load and the Cancel button both
  // leave with these values untouched.
  err = true;
  errmess = "Cancelled";
  const int32_t n = z.Store.N_Profiles;
  if (!kit::Load_Dialog(Dialog_Add_Excluded)) return;
  Fill_Selection_Grid(z, Excl_Grid, false);
  // The interval may arrive in either order, for instance 40 and 20, and is shown as from 20 to
  // 40.
  kit::Put_Real(Excl_Low, std::min(xlow, xhigh), "F10.2");
  kit::Put_Real(Excl_High, std::max(xlow, xhigh), "F10.2");
  kit::Show_Dialog(Dialog_Add_Excluded, kit::Show_Mode::Semi_Modeless);
  for (;;) {
    const int32_t button = Wait_Dialog_Button(z, Dialog_Add_Excluded);
    if (button == Excl_Select_All || button == Excl_Deselect_All) {
      // Ticks or unticks the grid rows and keeps the dialog open; nothing reaches the profiles
      // before OK.
      Tick_Selection_Grid(z, Excl_Grid, button == Excl_Select_All, false);
      continue;
    }
    if (button == kit::Id_Cancel) break;
    if (button != kit::Id_Ok) continue;
    err = false;
    float lo = 0.0f, hi = 0.0f;
    // An unreadable field gets the same refusal as reversed or equal limits. A refusal ends the
    // dialog rather than letting the user correct the entry.
    if (!kit::Get_Real(Excl_Low, lo) || !kit::Get_Real(Excl_High, hi) || lo >= hi) {
      errmess = "ERROR: minimal X value >= maximal X value";
      err = true;
      break;
    }
    std::vector<bool> ticked(static_cast<std::size_t>(n));
    // Column 3 is the "Sel" check column of the grid defined below, and row i stands for profile
    // i.
    for (int32_t i = 1; i <= n; ++i) ticked[static_cast<std::size_t>(i - 1)] = kit::Get_Cell_Check(Excl_Grid, 3, i);
    if (std::none_of(ticked.begin(), ticked.end(), [](bool b) { return b; })) {
      errmess = "ERROR: No profile selected to add excluded region";
      err = true;
      break;
    }
    for (int32_t i = 1; i <= n; ++i) {
      if (!ticked[static_cast<std::size_t>(i - 1)]) continue;
      Profile_Info_Type& info = Slot_Info(z.Store, i);
      // A full profile is reported and skipped while the other ticked ones still receive the
      // interval; err stays false in that case.
      if (info.n_excluded < Max_Excluded) {
        // The old count is the index of the first free place: with 2 regions the new one goes to
        // entry 2 and the count becomes 3. A negative count is taken as 0.
        const std::size_t j = static_cast<std::size_t>(std::max(info.n_excluded, 0));
        info.excl_min[j] = lo;
        info.excl_max[j] = hi;
        info.n_excluded = static_cast<int32_t>(j) + 1;
      } else {
        Error_Message("Profile No " + orvl::Fortran_Write("(I5)", i) + " has too many Excluded Regions");
      }
    }
    break;
  }
  kit::Select_Dialog(Dialog_Add_Excluded);
  kit::Unload_Dialog(Dialog_Add_Excluded);
}

std::vector<kit::Dialog_Resource> Excluded_Regions_Dialog_Resources() {
  kit::Dialog_Resource admin{Dialog_Admin_Excluded, "Admin. Excluded Regions", 460, 420, {}};
  admin.Fields.push_back(kit::Field(Excl_Tree, Field_Kind::Tree));
  admin.Fields.push_back(kit::Field(Excl_Insert, Field_Kind::Push_Button, "Insert"));
  admin.Fields.push_back(kit::Field(Excl_Delete, Field_Kind::Push_Button, "Delete"));
  admin.Fields.push_back(kit::Field(Excl_Delete_All, Field_Kind::Push_Button, "Delete all"));
  // Return carries the OK identifier, which ends the loop of the administration dialog just as
  // Cancel does.
  admin.Fields.push_back(kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "Return"));

  kit::Dialog_Resource add{Dialog_Add_Excluded, "Add exclude region", 520, 420, {}};
  for (const auto& [id, caption] : {std::pair{Excl_Low, "New excluded region:  from"}, std::pair{Excl_High, "to"}}) {
    kit::Field_Resource f = kit::Field(id, Field_Kind::Real, caption);
    f.Format = "F10.2";
    add.Fields.push_back(f);
  }
  add.Fields.push_back(kit::Field(1001, Field_Kind::Group_Box, "Profiles"));
  kit::Field_Resource grid = kit::Field(Excl_Grid, Field_Kind::Grid);
  // The column order is relied on elsewhere: the check box must stay third, because the insertion
  // reads it as column 3.
  grid.Columns = {kit::Column("Filename", kit::Cell_Kind::Text), kit::Column("Type", kit::Cell_Kind::Text),
                  kit::Column("Sel", kit::Cell_Kind::Check)};
  grid.Columns[0].Width = 30;
  grid.Columns[1].Width = 8;
  grid.Columns[2].Width = 4;
  add.Fields.push_back(kit::Inside(1001, grid));
  add.Fields.push_back(kit::Field(Excl_Select_All, Field_Kind::Push_Button, "Selec all"));
  add.Fields.push_back(kit::Field(Excl_Deselect_All, Field_Kind::Push_Button, "Deselect all"));
  add.Fields.push_back(kit::Field(kit::Id_Ok, Field_Kind::Push_Button, "OK"));
  add.Fields.push_back(kit::Field(kit::Id_Cancel, Field_Kind::Push_Button, "Cancel"));
  return {admin, add};
}

}  // namespace zv
