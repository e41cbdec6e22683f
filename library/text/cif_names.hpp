// cif_names.hpp
// CIF data names as every reader of the suite compares them. The CIF dictionaries give
// most items two names: "_category.item" of the current (DDLm) dictionaries and
// "_category_item" of the older (DDL1) ones (_cell.length_a and _cell_length_a,
// _space_group_symop.operation_xyz and _space_group_symop_operation_xyz), and a file may
// use either, or both in one block. Two names are the same item when their keys are
// equal: the key folds letters to lower case and the dot that ends the category to an
// underscore, and the few items whose two names differ otherwise are listed here once.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orvl {

/// A character of a data name as names are compared: a letter in lower case, a dot as an
/// underscore, any other character itself.
constexpr char CIF_Name_Char(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c == '.' ? '_' : c;
}

/// The key of a data name: the names of one item have one key.
std::string CIF_Name_Key(std::string_view name);

/// True when the two names are the same item.
bool Same_CIF_Name(std::string_view a, std::string_view b);

/// True when the name begins with `head` (a category or the head of an item name: both
/// spellings of "_atom_site_" begin "_atom_site.label").
bool CIF_Name_Begins(std::string_view name, std::string_view head);

/// The category of a data name, as the head its items share: a name of the current
/// dictionaries up to and with its dot ("_atom_site_aniso." of "_atom_site_aniso.U_11"); a name
/// of the older ones up to and with the underscore that ends the longest category of the
/// dictionaries (core, powder, magnetic) that begins it ("_atom_site_aniso_" of
/// "_atom_site_aniso_U_11", "_atom_site_" of "_atom_site_label"); the whole name when none does.
std::string_view CIF_Category_Head(std::string_view name);

/// True when the two names are items of one category, whatever their spellings.
bool Same_CIF_Category(std::string_view a, std::string_view b);
/// True when `name` is an item of the category whose head (CIF_Category_Head) is `head`,
/// whatever their spellings.
bool In_CIF_Category(std::string_view name, std::string_view head);

/// Where `name` first stands in `text`, its characters compared as CIF_Name_Char compares
/// them; npos when it does not. The first character of `name` is matched as it is.
std::size_t CIF_Name_Place(std::string_view text, std::string_view name);

}  // namespace orvl
