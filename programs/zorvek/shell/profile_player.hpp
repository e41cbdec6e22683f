// profile_player.hpp
// The profile player: a small panel that shows the loaded profiles one after another on
// a timer, like a film of a series of patterns, by the show flags of the profiles and one
// drawing style for all. Closing it puts the flags and styles back as they were.
#pragma once
#include <cstdint>
#include <string>

namespace zv {

struct Zorvek_Type;

inline constexpr int32_t Dialog_Player = 147;
inline constexpr int32_t Player_Play = 1348, Player_Pause = 1349, Player_First = 1350, Player_Step = 1354,
                         Player_Close = 1351, Player_Speed = 1347, Player_Repeat = 1353, Player_Reverse = 1355,
                         Player_Keep = 1734, Player_File = 1315, Player_Title = 1352, Player_Temperature = 1735,
                         Player_Progress = 1221;
/// The player's timer.
inline constexpr int32_t Player_Timer = 1;

/// Milliseconds between two profiles at speed v (2 to 100): 10000 / v.
int32_t Player_Period(int32_t speed);
/// The temperature text of a profile: T and T - 273.16 in F8.2, " K   " at opening and
/// " K    " after a move, then " C".
std::string Player_Temperature_Text(float temperature, bool opening);

/// Menu command "Playing": runs the panel until it is closed; the caller then redraws.
void Profile_Player(Zorvek_Type& z);

}  // namespace zv
