// commands.hpp
// The toolbar's command handler: every menu item and tool-bar button, from the file-type
// items and the program items to help, tools and exit.
#pragma once
#include <cstdint>
#include <string>

#include "programs/kestbar/command_tables.hpp"
#include "programs/kestbar/toolbar_state.hpp"

namespace kb {

/// Performs command `id` to its end; an identifier without a command does nothing.
void Toolbar_Command(Kestbar_Type& kb, int32_t id);

/// The file (or web page) that help item `item` opens on the settings' system.
std::string Help_Item_File(const Toolbar_Settings_Type& s, const Help_Item& item);

/// The first existing file {code}E of `extensions` (blank: none, or no code).
std::string Code_File(const Kestbar_Type& kb, const std::array<const char*, 3>& extensions);

}  // namespace kb
