// model_kinds.hpp
// The code families of the control file as enumerations, one header per family. The item
// records keep the integers the control file holds and the listings print; code that
// decides by them converts the stored value (Shape_Of, Kind_Of) and compares named values,
// or asks one of the predicates of the family for the groups of values that go together.
// A file that uses a few families includes their headers; this one includes them all.
#pragma once
#include "refinement/dims/code_number.hpp"
#include "refinement/dims/job_kinds.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/output_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/peak_shape_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
