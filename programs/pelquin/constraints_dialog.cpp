// constraints_dialog.cpp
// The linear constraints of the model: the refined parameters that share one parameter
// number, each with its own factor (the multiplier of its code word), shown as trees of
// groups on four pages (pattern, atom, profile and propagation-vector parameters). A group
// is headed by the code word its parameter is named after; every other carrier of the
// number is a member, however many there are. The kit numbers the nodes of a tree itself;
// the dialog keeps its own map from node to group and member. New, Add, Modify and Delete
// change the code words at once; OK numbers the model again after a change.
#include <algorithm>
#include <cmath>
#include <functional>

#include "kit/dialogs.hpp"
#include "kit/program_messages.hpp"
#include "kit/system.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/pelquin/code_cells.hpp"
#include "programs/pelquin/dialog_fields.hpp"
#include "programs/pelquin/section_dialogs.hpp"
#include "refinement/codes/param_names.hpp"
#include "refinement/dims/lsq_work.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"

namespace pelquin {

namespace {

using namespace constraints_fields;
// These values are also positions: they index the pages, the trees, Groups and Nodes, and the tab
// of a kind is its value plus one, so the vector page is tab 4. Reordering them means reordering
// all of those tables together.
constexpr std::int32_t Kind_Global = 0, Kind_Atom = 1, Kind_Profile = 2, Kind_Vector = 3;
// A shorter label is filled with blanks to this width; a longer one keeps its full length.
constexpr std::size_t Label_Length = 50;

/// One slot of the four code tables: its kind and the indices its naming routine takes.
struct Slot_Place {
  // Indices count from 1, and one that the kind does not use stays 0: a global slot leaves Atom,
  // Vector and Phase at 0. Atom is the running number over all phases, not the number within its
  // phase.
  std::int32_t Kind = 0;
  std::int32_t Slot = 0, Atom = 0, Vector = 0, Phase = 0, Pattern = 0;
};

using Slot_Visitor = std::function<void(const Slot_Place&, ks::Param_Slot_Type&)>;

// A count of zero or below gives no vectors, and a count above N_EQ is cut to N_EQ, so loops from
// 1 up to the result need no check of their own.
std::int32_t Vectors_Of(const ks::Model_Type& model, std::int32_t ph) {
  return std::clamp(model.Phase_Data_Set(ph).Items.Nvk, 0, ks::N_EQ);
}

/// The slots of one kind in its own order: only those of pattern `pattern` or phase
/// `phase` when they are not 0.
void Walk_Kind(ks::Model_Type& model, std::int32_t kind, std::int32_t pattern, std::int32_t phase, const Slot_Visitor& f) {
  // The pattern count is held to NPATT, the same bound Walk_All uses, so both walks agree on which
  // patterns exist.
  const std::int32_t patterns = std::min(model.NPATTERNS, ks::NPATT);
  Slot_Place at;
  at.Kind = kind;
  switch (kind) {
    case Kind_Global:
      for (std::int32_t k = 1; k <= patterns; ++k) {
        if (pattern != 0 && k != pattern) continue;
        at.Pattern = k;
        // The loop counts in the field of `at` itself, which the visitor receives by reference. A
        // visitor that wants to keep a place beyond its call has to copy it.
        for (at.Slot = 1; at.Slot <= ks::NGL; ++at.Slot) f(at, model.GLOBAL_PARAMS(at.Slot, k));
      }
      break;
    case Kind_Atom: {
      // The atom table is addressed by one number running through all phases, so the count must
      // advance before the phase filter skips anything. With 3 atoms in phase 1 and 5 in phase 2,
      // asking for phase 2 visits atoms 4 to 8.
      std::int32_t atom = 0;
      for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph)
        for (std::int32_t a = 1; a <= model.NATM(ph); ++a) {
          ++atom;
          if (phase != 0 && ph != phase) continue;
          at.Phase = ph;
          at.Atom = atom;
          for (at.Slot = 1; at.Slot <= ks::NAT_P; ++at.Slot) f(at, model.ATOM_PARAMS(atom, at.Slot));
        }
      break;
    }
    case Kind_Profile:
      for (std::int32_t k = 1; k <= patterns; ++k) {
        if (pattern != 0 && k != pattern) continue;
        at.Pattern = k;
        // This kind is narrowed by pattern alone: the `phase` argument has no effect here and all
        // phases of a chosen pattern are visited.
        for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph) {
          at.Phase = ph;
          for (at.Slot = 1; at.Slot <= ks::MPAR; ++at.Slot) f(at, model.PHASE_PARAMS(ph, at.Slot, k));
        }
      }
      break;
    case Kind_Vector:
      for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph) {
        if (phase != 0 && ph != phase) continue;
        at.Phase = ph;
        // Inside a vector the slots are its three components, so a phase with two vectors yields
        // six visits.
        for (at.Vector = 1; at.Vector <= Vectors_Of(model, ph); ++at.Vector)
          for (at.Slot = 1; at.Slot <= 3; ++at.Slot) f(at, model.KVEC_PARAMS(ph, at.Vector, at.Slot));
      }
      break;
    default: break;
  }
}

/// Every slot of the four tables in the order the members of a group are listed: per
/// pattern its profile and global slots, then per phase its atom and vector slots.
void Walk_All(ks::Model_Type& model, const Slot_Visitor& f) {
  // Each table is cut by pattern or by phase, and the outer loops pass each value once, so no slot
  // is visited twice. With no patterns, the profile and global slots are not visited at all.
  for (std::int32_t k = 1; k <= std::min(model.NPATTERNS, ks::NPATT); ++k) {
    Walk_Kind(model, Kind_Profile, k, 0, f);
    Walk_Kind(model, Kind_Global, k, 0, f);
  }
  for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph) {
    Walk_Kind(model, Kind_Atom, 0, ph, f);
    Walk_Kind(model, Kind_Vector, 0, ph, f);
  }
}

// The name is padded to the width that Nampar also uses, because ADD_CONSTRAINT_CHILDREN compares
// the two with a plain ==. An unknown kind gives blanks.
std::string Name_Of(const ks::Model_Type& model, const Slot_Place& at) {
  std::string name;
  switch (at.Kind) {
    case Kind_Global: ks::PATTERN_PARAM_NAME(model, at.Slot, at.Pattern, name); break;
    case Kind_Atom: ks::ATOM_PARAM_NAME(model, at.Atom, at.Slot, at.Phase, name); break;
    case Kind_Profile: ks::PROFILE_PARAM_NAME(model, at.Phase, at.Slot, at.Pattern, name); break;
    case Kind_Vector: ks::PVK_PARAM_NAME(at.Phase, at.Vector, at.Slot, name); break;
    default: break;
  }
  return orvl::Pad_Text(name, ks::Param_Name_Length);
}

// Slots that share a parameter return the same number here whatever their factors are, which is
// how the members of a group are found.
std::int32_t Number_Of(float code) {
  std::int32_t n = 0;
  float m = 0.0f;
  Split_Code(code, n, m);
  return n;
}

float Multiplier_Of(float code) {
  std::int32_t n = 0;
  float m = 0.0f;
  Split_Code(code, n, m);
  return m;
}

// A missing table or a number outside 1 to its upper bound gives a blank name of the usual width
// instead of reading outside the table.
std::string Nampar(const ks::Lsq_Work_Type& lsq, std::int32_t n) {
  if (!lsq.NAMPAR.Allocated() || n < 1 || n > lsq.NAMPAR.Upper(0)) return std::string(ks::Param_Name_Length, ' ');
  return orvl::Pad_Text(lsq.NAMPAR(n).Text(), ks::Param_Name_Length);
}

/// "Factor:" at `column` (from 1) after the name, the factor written "(f12.4)" and trimmed.
std::string Label_At(const std::string& name, float factor, std::size_t column) {
  // Padding the name to column - 1 puts the F of "Factor:" exactly at `column`: for a head, 29
  // characters of name and then column 30.
  std::string label = orvl::Pad_Text(orvl::Trim_Text(name), column - 1);
  label += "Factor:" + orvl::Trim_Text(orvl::Fortran_Write("(f12.4)", factor));
  // The width asked for is never less than the label already has, so padding cannot cut digits off
  // the factor.
  return orvl::Pad_Text(label, std::max(label.size(), Label_Length));
}

// The result refers to the list held in e.Cells and is no copy. The dialog builds these lists
// before its pages open and frees them when it closes, so the reference must not be kept longer.
const std::vector<std::string>& Names_Of(const Pelquin_Type& e, std::int32_t kind) {
  switch (kind) {
    case Kind_Global: return e.Cells.Names_Gl;
    case Kind_Atom: return e.Cells.Names_Xl;
    case Kind_Profile: return e.Cells.Names_Pa;
    default: return e.Cells.Names_Nv;
  }
}

std::int32_t Names_Count(const Pelquin_Type& e, std::int32_t kind) {
  switch (kind) {
    case Kind_Global: return e.Cells.Count_Gl;
    case Kind_Atom: return e.Cells.Count_Xl;
    case Kind_Profile: return e.Cells.Count_Pa;
    default: return e.Cells.Count_Nv;
  }
}

// The tree and its node map are rebuilt together from Groups, since the kit gives out new node
// numbers on each fill. Whoever edits Groups must call this afterwards, or a selection would lead
// to the wrong entry. The page has to be the selected dialog while its tree is filled, and the
// main dialog is selected again at the end.
void Fill_Tree(Constraint_Lists_Type& lists, std::int32_t kind) {
  const std::int32_t tree = Constraint_Trees[kind];
  kit::Select_Dialog(Constraint_Pages[kind]);
  kit::Tree_Clear(tree);
  auto& nodes = lists.Nodes[kind];
  nodes.clear();
  const auto note = [&](std::int32_t node, std::int32_t g, std::int32_t j) {
    if (node < 1) return;
    // The map grows to the node number received, with {0, 0} in the gaps, which callers read as no
    // selection. If a group with two members gets nodes 1, 2 and 3, the map holds {1, 0}, {1, 1}
    // and {1, 2}; member 0 stands for the head.
    if (static_cast<std::size_t>(node) > nodes.size()) nodes.resize(static_cast<std::size_t>(node), {0, 0});
    nodes[static_cast<std::size_t>(node - 1)] = {g, j};
  };
  for (const Constraint_Node_Type& g : lists.Groups[kind]) {
    const std::int32_t head = kit::Tree_Add(tree, 0, g.Label);
    note(head, g.Identifier, 0);
    for (std::int32_t j = 1; j <= g.Child_Count; ++j)
      note(kit::Tree_Add(tree, head, g.Child_Labels[static_cast<std::size_t>(j - 1)]), g.Identifier, j);
  }
  kit::Select_Dialog(Dialog_Constraint_Definitions);
}

/// The group and member of the node selected in the tree of `kind`; {0, 0} when none.
std::pair<std::int32_t, std::int32_t> Selected(const Constraint_Lists_Type& lists, std::int32_t kind) {
  // The tree belongs to its page, so the page is selected for the question and the main dialog
  // straight after it, before either return can be taken.
  kit::Select_Dialog(Constraint_Pages[kind]);
  const std::int32_t node = kit::Tree_Selected(Constraint_Trees[kind]);
  kit::Select_Dialog(Dialog_Constraint_Definitions);
  const auto& nodes = lists.Nodes[kind];
  if (node < 1 || static_cast<std::size_t>(node) > nodes.size()) return {0, 0};
  return nodes[static_cast<std::size_t>(node - 1)];
}

// Fill_Tree writes these identifiers into the node map and the handlers use them, less one, as
// indices. After an erase they must match the positions again before the tree is filled.
void Renumber(std::vector<Constraint_Node_Type>& groups) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    groups[g].Identifier = static_cast<std::int32_t>(g + 1);
    for (std::size_t j = 0; j < groups[g].Child_Identifiers.size(); ++j)
      groups[g].Child_Identifiers[j] = static_cast<std::int32_t>(j + 1);
  }
}

/// Dialog 246: a refined name of the kind and a factor; false when cancelled.
bool Choose_Parameter(Pelquin_Type& e, std::int32_t kind, const std::string& locked_name, float& factor,
                      std::string& name) {
  const std::vector<std::string>& names = Names_Of(e, kind);
  // The smaller of the stored count and the list's real size is used, so the copy below cannot run
  // past the end of the list.
  const std::int32_t count = std::min<std::int32_t>(Names_Count(e, kind), static_cast<std::int32_t>(names.size()));
  std::vector<std::string> items(names.begin(), names.begin() + count);
  kit::Load_Dialog(Dialog_Parameter_Choice);
  kit::Put_Items(Id_Names, items);
  // The factor offered is the one the parameter already has in its code word, or 1 when the name
  // leads to no slot.
  const auto factor_of = [&](const std::string& n) {
    const ks::Param_Slot_Type* slot = Slot_Of_Name(e, n);
    return slot ? Multiplier_Of(slot->Code) : 1.0f;
  };
  // With a locked name the list is set to that name and disabled, so only the factor can be
  // edited, starting from the caller's value. Without one, the first name is chosen and its own
  // factor replaces what the caller passed.
  if (!locked_name.empty()) {
    const auto at = std::find_if(items.begin(), items.end(),
                                 [&](const std::string& i) { return orvl::Trim_Text(i) == orvl::Trim_Text(locked_name); });
    if (at != items.end()) kit::Put_Option(Id_Names, static_cast<std::int32_t>(at - items.begin()) + 1);
    Set_Enabled(Id_Names, false);
  } else {
    if (!items.empty()) kit::Put_Option(Id_Names, 1);
    factor = items.empty() ? 1.0f : factor_of(items.front());
  }
  kit::Put_Real(Id_Factor, factor, "F12.4");
  kit::Show_Dialog(Dialog_Parameter_Choice, kit::Show_Mode::Semi_Modeless);
  bool chosen = false;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Parameter_Choice, m);) {
    // Choosing another name overwrites the factor field with that parameter's own factor,
    // including anything typed before.
    if (m.Kind == kit::Message_Kind::Field_Changed && m.Value == Id_Names) {
      const std::int32_t option = kit::Get_Option(Id_Names);
      if (option >= 1 && option <= count) kit::Put_Real(Id_Factor, factor_of(items[static_cast<std::size_t>(option - 1)]), "F12.4");
    } else if (m.Kind == kit::Message_Kind::Push_Button) {
      if (m.Value == kit::Id_Cancel) open = false;
      // Cancel also leaves through this test: the loop flag is already false, and the checks meant
      // for OK are skipped.
      if (m.Value != kit::Id_Ok) continue;
      const std::int32_t option = kit::Get_Option(Id_Names);
      float f = factor;
      // An unreadable, infinite or NaN entry keeps the dialog open for another try. Such a factor
      // would otherwise be composed into a code word.
      if (!kit::Get_Real(Id_Factor, f) || !std::isfinite(f)) {
        kit::Error_Message("The factor is not a number");
        continue;
      }
      if (option < 1 || option > count) {
        kit::Error_Message("No parameter is chosen");
        continue;
      }
      // The results are written after both checks have passed, and `chosen` is set only here, so
      // closing the dialog in another way returns false.
      factor = f;
      name = items[static_cast<std::size_t>(option - 1)];
      chosen = true;
      open = false;
    }
  }
  kit::Unload_Dialog(Dialog_Parameter_Choice);
  kit::Select_Dialog(Dialog_Constraint_Definitions);
  return chosen;
}

void New_Constraint_Relation(Pelquin_Type& e, Constraint_Lists_Type& lists, std::int32_t kind) {
  auto& groups = lists.Groups[kind];
  // The capacity is the number of refined parameters found when the dialog opened. With 3
  // parameters a page takes 3 groups and refuses a fourth.
  if (static_cast<std::int32_t>(groups.size()) >= lists.Capacity) {
    kit::Error_Message("Exceed limits on List Constraints");
    return;
  }
  float factor = 1.0f;
  std::string name;
  if (!Choose_Parameter(e, kind, "", factor, name)) return;
  Constraint_Node_Type g;
  // The identifier is taken before the push, so it equals the position, from 1, that the group is
  // about to get. The group starts as a head alone; members come through Add_Constraint.
  g.Identifier = static_cast<std::int32_t>(groups.size()) + 1;
  g.Label = Head_Label(name, factor);
  groups.push_back(g);
  Fill_Tree(lists, kind);
  lists.Modified = true;
}

void Add_Constraint(Pelquin_Type& e, Constraint_Lists_Type& lists, std::int32_t kind) {
  // A selected member serves as well as a selected head: only the group is used, and the new
  // parameter goes to the end of its members.
  const auto [g, j] = Selected(lists, kind);
  auto& groups = lists.Groups[kind];
  if (g < 1 || g > static_cast<std::int32_t>(groups.size())) {
    kit::Error_Message("Not found the Parent");
    return;
  }
  // A group does not store its parameter number. It is read from the code word of the head, which
  // is looked up by the name in the head's label.
  const ks::Param_Slot_Type* head = Slot_Of_Name(e, Label_Name(groups[static_cast<std::size_t>(g - 1)].Label));
  const std::int32_t n = head ? Number_Of(head->Code) : 0;
  float factor = 1.0f;
  std::string name;
  if (!Choose_Parameter(e, kind, "", factor, name)) return;
  // The slot is looked up before the group is touched, so an unknown name leaves both the list and
  // the code words as they were.
  ks::Param_Slot_Type* member = Slot_Of_Name(e, name);
  if (!member) {
    kit::Error_Message("The parameter " + orvl::Trim_Text(name) + " is not found in the model");
    return;
  }
  Constraint_Node_Type& group = groups[static_cast<std::size_t>(g - 1)];
  ++group.Child_Count;
  group.Child_Identifiers.push_back(group.Child_Count);
  group.Child_Labels.push_back(Member_Label(name, factor));
  // The member joins by taking the head's number and keeping its own factor: with number 7 and
  // factor -1 its code word is composed from 7 and -1.
  member->Code = Compose_Code(n, factor);
  Fill_Tree(lists, kind);
  lists.Modified = true;
}

void Modify_Constraint(Pelquin_Type& e, Constraint_Lists_Type& lists, std::int32_t kind) {
  const auto [g, j] = Selected(lists, kind);
  auto& groups = lists.Groups[kind];
  if (g < 1 || g > static_cast<std::int32_t>(groups.size())) return;
  Constraint_Node_Type& group = groups[static_cast<std::size_t>(g - 1)];
  // This is a reference into the group, so the assignment further down changes the stored label
  // that Fill_Tree then shows.
  std::string& label = j == 0 ? group.Label : group.Child_Labels[static_cast<std::size_t>(j - 1)];
  const std::string name = Label_Name(label);
  float factor = 1.0f;
  const auto at = label.find("Factor:");
  if (at != std::string::npos) {
    std::vector<float> values;
    std::vector<std::int32_t> integers;
    std::int32_t count = 0;
    // The number starts 7 characters after the match, the length of "Factor:". This value counts
    // only when the name leads to no slot.
    orvl::GETNUM(label.substr(at + 7), values, integers, count);
    if (count >= 1 && !values.empty()) factor = values.front();
  }
  ks::Param_Slot_Type* slot = Slot_Of_Name(e, name);
  std::int32_t n = 0;
  // The code word takes precedence over the label, which is rounded to four decimals: a factor of
  // 0.33333 is shown as 0.3333.
  if (slot) Split_Code(slot->Code, n, factor);
  std::string chosen;
  if (!Choose_Parameter(e, kind, name, factor, chosen)) return;
  label = j == 0 ? Head_Label(name, factor) : Member_Label(name, factor);
  // Only the factor changes. The number goes back as it was read, so the parameter stays in its
  // constraint.
  if (slot) slot->Code = Compose_Code(n, factor);
  Fill_Tree(lists, kind);
  lists.Modified = true;
}

void Delete_Constraint(Pelquin_Type& e, Constraint_Lists_Type& lists, std::int32_t kind) {
  const auto [g, j] = Selected(lists, kind);
  auto& groups = lists.Groups[kind];
  if (g < 1 || g > static_cast<std::int32_t>(groups.size())) {
    kit::Error_Message("Not found the Parent");
    return;
  }
  Constraint_Node_Type& group = groups[static_cast<std::size_t>(g - 1)];
  // The label is a reference into the group and must be used before the erase below, which would
  // leave it dangling.
  const std::string& label = j == 0 ? group.Label : group.Child_Labels[static_cast<std::size_t>(j - 1)];
  // The parameter leaves the constraint: refined on its own, its number given anew.
  if (ks::Param_Slot_Type* slot = Slot_Of_Name(e, Label_Name(label))) slot->Code = 1.0f;
  // Deleting the head, or the last remaining member, removes the whole group, since a head alone
  // ties nothing together. With three members, deleting the second keeps the group and moves the
  // third into its place.
  if (j == 0 || group.Child_Count < 2) {
    groups.erase(groups.begin() + (g - 1));
  } else {
    group.Child_Labels.erase(group.Child_Labels.begin() + (j - 1));
    // Member identifiers run from 1 to Child_Count, so dropping the last one keeps the run
    // unbroken whichever member was deleted.
    group.Child_Identifiers.pop_back();
    --group.Child_Count;
  }
  Renumber(groups);
  Fill_Tree(lists, kind);
  lists.Modified = true;
}

/// The numbering after a change, the code words composed again.
bool Renumber_Model(Pelquin_Type& e) {
  std::string failure;
  // The code words are composed even when the numbering fails; the failure text is shown
  // afterwards and the caller gets false.
  const bool numbered = Number_Model(e, failure);
  COMPOSE_CODES(e);
  if (!numbered) kit::Error_Message(failure);
  return numbered;
}

}  // namespace

// Heads and members place the factor in different columns, 30 and 28. Label_Name copes with both
// because it searches for the word and not for a column.
std::string Head_Label(const std::string& name, float factor) { return Label_At(name, factor, 30); }
std::string Member_Label(const std::string& name, float factor) { return Label_At(name, factor, 28); }

// This undoes Label_At: the text before "Factor:" without its blanks is the name, which
// Slot_Of_Name can look up. A label without that word is taken whole.
std::string Label_Name(const std::string& label) {
  const auto at = label.find("Factor:");
  return orvl::Strip_Text(at == std::string::npos ? label : label.substr(0, at));
}

// Two letters decide, in either case: "glb" and "GL" give 0, "par" gives 2. Padding first lets a
// one-letter or empty key fall through to -1, which must be tested before it is used as an index.
std::int32_t Constraint_Kind(const std::string& key) {
  const std::string k = orvl::Lower_Case(orvl::Pad_Text(key, 2)).substr(0, 2);
  if (k == "gl") return Kind_Global;
  if (k == "xl") return Kind_Atom;
  if (k == "pa") return Kind_Profile;
  if (k == "nv") return Kind_Vector;
  return -1;
}

// Group `g` must already exist, counted from 1. The walk covers all four tables, not just those of
// `kind`, so a group on the atom page may list a profile parameter as a member.
void ADD_CONSTRAINT_CHILDREN(Pelquin_Type& e, Constraint_Lists_Type& lists, std::int32_t kind, std::int32_t g,
                             std::int32_t n) {
  ks::Run_Type& run = *e.Run;
  Constraint_Node_Type& group = lists.Groups[kind][static_cast<std::size_t>(g - 1)];
  const std::string head = Nampar(run.Lsq, n);
  bool head_seen = false;
  float head_factor = 0.0f;
  Walk_All(run.Model, [&](const Slot_Place& at, ks::Param_Slot_Type& slot) {
    // The number alone decides membership. If three slots A, B and C carry it and the parameter is
    // named after B, then B heads the group and A and C become members in walking order.
    if (Number_Of(slot.Code) != n) return;
    const std::string name = Name_Of(run.Model, at);
    const float m = Multiplier_Of(slot.Code);
    // The code word the group stands for is its head, once; every other carrier is a member.
    if (!head_seen && name == head) {
      head_seen = true;
      head_factor = m;
      return;
    }
    ++group.Child_Count;
    group.Child_Identifiers.push_back(group.Child_Count);
    group.Child_Labels.push_back(Member_Label(name, m));
  });
  // When no carrier has the head's name, the label set by the caller stays and all carriers are
  // listed as members.
  if (head_seen) group.Label = Head_Label(head, head_factor);
}

void Load_Constraint_Groups(Pelquin_Type& e, Constraint_Lists_Type& lists, const std::string& key) {
  const std::int32_t kind = Constraint_Kind(key);
  if (kind < 0) return;
  ks::Run_Type& run = *e.Run;
  auto& groups = lists.Groups[kind];
  groups.clear();
  // One flag per parameter number, with index 0 unused, so that a number heads one group per page.
  // The flags start afresh on each call, so a number carried by both an atom and a profile slot
  // gets a group on both pages.
  std::vector<char> used(static_cast<std::size_t>(std::max(lists.Capacity, 0)) + 1, 0);
  std::vector<std::pair<std::int32_t, float>> heads;  // number, multiplier of the first carrier
  Walk_Kind(run.Model, kind, 0, 0, [&](const Slot_Place&, ks::Param_Slot_Type& slot) {
    const std::int32_t n = Number_Of(slot.Code);
    if (n < 1 || n > lists.Capacity || used[static_cast<std::size_t>(n)]) return;
    // A parameter that shares its number with no other slot is not a constraint and is left out.
    if (Count_Code_Sharers(run, slot.Code) < 1) return;
    used[static_cast<std::size_t>(n)] = 1;
    heads.push_back({n, Multiplier_Of(slot.Code)});
  });
  // Groups are built after the walk, in the order their numbers were first met. The factor given
  // here is that of the first carrier; ADD_CONSTRAINT_CHILDREN replaces it with the head's own
  // when it finds the head.
  for (const auto& [n, m] : heads) {
    Constraint_Node_Type g;
    g.Identifier = static_cast<std::int32_t>(groups.size()) + 1;
    g.Label = Head_Label(Nampar(run.Lsq, n), m);
    groups.push_back(g);
    ADD_CONSTRAINT_CHILDREN(e, lists, kind, g.Identifier, n);
  }
}

std::int32_t Number_Model_Parameters(Pelquin_Type& e) {
  ks::Run_Type& run = *e.Run;
  // Numbering has to succeed before names are set, because the names are stored by parameter
  // number. A failure returns 0, the same as a model with nothing refined.
  if (!Renumber_Model(e)) return 0;
  const std::int32_t p = std::min(run.Model.NPAR_REFINED, run.Limits.MaxPARAM);
  if (p >= 1 && run.Lsq.NAMPAR.Allocated()) ks::SET_PARAM_NAMES(run.Limits, run.Model, run.Lsq, p);
  return p;
}

void Dialog_Constraints(Pelquin_Type& e) {
  ks::Model_Type& model = e.Run->Model;
  Constraint_Lists_Type lists;
  // This must run before the lists are built: the group heads take their names from the table it
  // fills, and its result limits both the numbers accepted and the groups per page.
  lists.Capacity = Number_Model_Parameters(e);
  if (lists.Capacity < 1) {
    kit::Error_Message("Nor refinable parameters were found!");
    return;
  }
  for (const char* key : {"glb", "xl", "par", "nvk"}) Build_Refined_Names(e, key);
  for (const char* key : {"glb", "xl", "par", "nvk"}) Load_Constraint_Groups(e, lists, key);
  kit::Load_Dialog(Dialog_Constraint_Definitions);
  bool vectors = false;
  // One phase with a propagation vector is enough to keep the fourth page enabled; without any,
  // the page is disabled and its tree is not filled.
  for (std::int32_t ph = 1; ph <= model.NPHASE; ++ph) vectors = vectors || model.Phase_Data_Set(ph).Items.Nvk > 0;
  if (!vectors) kit::Set_Page_State(Id_Kinds, Kind_Vector + 1, kit::Field_State::Disabled);
  for (std::int32_t kind = 0; kind < 4; ++kind)
    if (kind != Kind_Vector || vectors) Fill_Tree(lists, kind);
  kit::Show_Dialog(Dialog_Constraint_Definitions, kit::Show_Mode::Semi_Modeless);
  Dialog_Reports reports;
  kit::Message_Type m;
  for (bool open = true; open && Next_Message_Of(Dialog_Constraint_Definitions, m);) {
    if (m.Kind != kit::Message_Kind::Push_Button) continue;
    // Tabs count from 1 and kinds from 0. The range test before the handlers keeps any other tab
    // value from being used as an index.
    const std::int32_t kind = kit::Get_Tab(Id_Kinds) - 1;
    switch (m.Value) {
      case kit::Id_Ok:
        // The model is numbered again only after a change. The dialog closes either way, also when
        // the numbering reports a failure.
        if (lists.Modified) Renumber_Model(e);
        open = false;
        break;
      case kit::Id_Cancel: open = false; break;
      case Id_Help: Show_Help_Page(e, "dialog_constraints.htm"); break;
      case Id_New:
      case Id_Add:
      case Id_Delete:
      case Id_Modify:
        if (kind < 0 || kind > 3) break;
        if (m.Value == Id_New) New_Constraint_Relation(e, lists, kind);
        else if (m.Value == Id_Add) Add_Constraint(e, lists, kind);
        else if (m.Value == Id_Delete) Delete_Constraint(e, lists, kind);
        else Modify_Constraint(e, lists, kind);
        break;
      default: break;
    }
  }
  kit::Unload_Dialog(Dialog_Constraint_Definitions);
  Free_Refined_Names(e);
}

}  // namespace pelquin
