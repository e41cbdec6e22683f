// shape_choices.cpp
// The texts of the editor's lists of peak shapes, from the shape table.
#include "programs/pelquin/shape_choices.hpp"

namespace pelquin {

std::vector<std::string> Shape_Choice_Texts() {
  std::vector<std::string> texts;
  for (std::int32_t item = 1; const ks::Peak_Shape_Row* r = Shape_At_Choice(item); ++item)
    texts.emplace_back(r->Choice.Text);
  return texts;
}

std::vector<std::string> Resolution_Shape_Texts() {
  std::vector<std::string> texts;
  for (std::int32_t entry = 1; const ks::Peak_Shape_Row* r = Shape_At_Resolution_Entry(entry); ++entry)
    texts.emplace_back(r->Choice.Resolution_Text.empty() ? r->Choice.Text : r->Choice.Resolution_Text);
  return texts;
}

}  // namespace pelquin
