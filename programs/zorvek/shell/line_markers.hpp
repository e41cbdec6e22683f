// line_markers.hpp
// The spectral-line markers of the Tools menu: the positions of the K-alpha1, K-alpha2,
// K-beta and tungsten L-alpha1 lines of an X-ray tube, switched on and off one by one, and
// the dialog that sets the anode wavelengths of profile 1.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "kit/resources.hpp"

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Cmd_Lines_Enable = 40220, Cmd_Lines_Disable = 40221, Cmd_Line_Kalpha1 = 40216,
                         Cmd_Line_Kalpha2 = 40217, Cmd_Line_Kbeta = 40218, Cmd_Line_Lalpha1 = 40219,
                         Cmd_Lines_Settings = 40222;
inline constexpr int32_t Dialog_Spectral_Lines = 191, Lines_Anode = 1712, Lines_Grid = 1713;

/// The tungsten L-alpha1 wavelength, angstrom.
inline constexpr float W_Lalpha1 = 1.4763f;

/// One anode of the list: its symbol and its K-alpha1, K-alpha2 and K-beta wavelengths.
struct Anode_Lines {
  const char* anode;
  float kalpha1, kalpha2, kbeta;
};
/// Entries 2 to 8 of the anode list ("User define" is entry 1).
inline constexpr std::array<Anode_Lines, 7> Anode_Table{{{"Cr", 2.28988f, 2.29428f, 2.0848f},
                                                         {"Fe", 1.93631f, 1.94043f, 1.7565f},
                                                         {"Cu", 1.54059f, 1.54431f, 1.3922f},
                                                         {"Mo", 0.70932f, 0.7136f, 0.63225f},
                                                         {"Ag", 0.55942f, 0.5638f, 0.49708f},
                                                         {"Co", 1.78919f, 1.79321f, 1.62083f},
                                                         {"Ni", 1.65805f, 1.66199f, 1.50017f}}};

/// The entry of the anode list (1 "User define", 2.. the table) that a K-alpha1 wavelength
/// selects: the first anode within 0.01 of it, when it is above 0.05.
int32_t Anode_Entry(float kalpha1);

/// Dialog 191 "Wavelengths for Spectral Lines".
kit::Dialog_Resource Spectral_Lines_Dialog();
/// Sets the K-alpha1, K-alpha2 and K-beta wavelengths of profile slot 1 in dialog 191.
void Spectral_Lines_Settings(Zorvek_Type& z);

/// Serves the commands of the Spectral Lines menu; false for any other command.
bool Spectral_Lines_Command(Zorvek_Type& z, int32_t command);

}  // namespace zv
