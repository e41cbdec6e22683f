// main.cpp
// Entry point of pellmor, the console look-up of the magnetic space groups.
#include "library/text/program_stop.hpp"
#include "programs/pellmor/pellmor.hpp"

int main() { return orvl::Program_Main(pm::Run_Pellmor); }
