// main.cpp
// Entry point of pellmor, the console look-up of the magnetic space groups.
#include "programs/pellmor/pellmor.hpp"

int main() { return pm::Run_Pellmor(); }
