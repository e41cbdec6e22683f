// echo_read_irreps.cpp
// When the input lists the representations of the group, the listing shows the space group,
// the k-vector and the lines of the block as they were read, operator by operator.
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "programs/tessivar/little_group/little_group_driver.hpp"

namespace tessivar {

namespace {

bool Is_Block_Keyword(const std::string& line) {
  return line.compare(0, 12, "LITTLE_GROUP") == 0 || line.compare(0, 13, "FULL_GROUP_IR") == 0 ||
         line.compare(0, 21, "EXTENDED_LITTLE_GROUP") == 0;
}

}  // namespace

void Echo_Read_Irreps(int32_t Lun, const std::array<float, 3>& K, const std::string& Label,
                      const std::string& Spg_Text, const std::vector<std::string>& Lines,
                      int32_t Nlines, const Read_Block_Flags& Flags, const Irreps_Table_Type& Table,
                      orvl::Space_Group_Type& SpG) {
  int32_t ngen = 0;
  std::vector<Seitz_Matrix> gens;
  Get_SpaceGroup_Generators(Lun, Spg_Text, false, std::nullopt, SpG, ngen, gens);
  const std::string rule = "  " + std::string(54, '-');
  (void)orvl::Write_Record(Lun, "");
  (void)orvl::Write_Record(Lun, rule);
  if (Flags.Full_Group_Read)
    (void)orvl::Write_Record(Lun, "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS");
  else if (Flags.Extended_Group_Read)
    (void)orvl::Write_Record(Lun, "  EXTENDED LITTLE GROUP OPERATORS AND PHYSICALLY IRREPS");
  else
    (void)orvl::Write_Record(Lun, "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS");
  (void)orvl::Write_Record(Lun, rule);
  (void)orvl::Write_Record(Lun, "");
  (void)orvl::Unit_Write(Lun, "(A,3F9.5,A,A)", " => The conventional k-vector is: (", K[0], K[1], K[2],
                         " )  with label: ", orvl::Trim_Text(Label));
  (void)orvl::Write_Record(Lun, "  ");
  const int32_t last = std::min<int32_t>(Nlines, static_cast<int32_t>(Lines.size()));
  int32_t i = 0;
  while (i < last && !Is_Block_Keyword(Lines[static_cast<std::size_t>(i)])) ++i;
  if (i >= last) return;
  // Copies the next stored line; false once the stored lines are used up.
  auto copy = [&]() {
    if (i >= last) return false;
    (void)orvl::Write_Record(Lun, orvl::Trim_Text(Lines[static_cast<std::size_t>(i++)]));
    return true;
  };
  copy();
  for (int32_t n = 1; n <= Table.Nops; ++n) {
    if (!copy()) return;
    for (int32_t l = 1; l <= Table.Nirreps; ++l) {
      if (!copy()) return;
      // The phase line follows a complex irrep whatever its phases are, so that a matrix
      // whose phases are all 0 or negative keeps the walk in step with the block.
      const auto li = static_cast<std::size_t>(l - 1);
      if (li < Flags.Phase_Line.size() && Flags.Phase_Line[li] && !copy()) return;
    }
  }
}

}  // namespace tessivar
