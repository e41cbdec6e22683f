// info_file.cpp
// The header information file of -inf.
#include "programs/obtaris/obtaris.hpp"

namespace obtaris {

void Open_Info_File(Obtaris_Run_Type&) {}
void Write_Info_Header(Obtaris_Run_Type&) {}
void Write_Info_Numor_Line(Obtaris_Run_Type&, int32_t, bool) {}
void Close_Info_File(Obtaris_Run_Type&) {}

}  // namespace obtaris
