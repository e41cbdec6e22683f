// optimization_lsq_internal.hpp
// Helpers shared by the sources of the least-squares module; not part of its interface.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/optimisation/optimization_lsq.hpp"

namespace orvl::lsq_internal {

/// Order from which the n x n loops of a fit run on all threads: below it a parallel
/// region costs more than the loop (and waits on every busy core of a shared machine).
inline constexpr std::int32_t Parallel_Order = 256;

/// Entries the vector's arrays hold, at most the capacity of the module.
std::int32_t Vector_Capacity(const LSQ_Parameter_Vector_Type& vector);
/// Entries of the vector that may be read: count, bounded by the arrays and the capacity.
std::int32_t Entries_In_Use(const LSQ_Parameter_Vector_Type& vector);
/// Entries of the vector with a nonzero code, in order: the free parameters.
std::vector<std::size_t> Free_Entries(const LSQ_Parameter_Vector_Type& vector);
/// True, with Optimization_LSQ_Error() raised and a message naming `routine`, when n exceeds the capacity.
bool Refuse_Free_Count(std::int32_t n, std::string_view routine);
/// True, with Optimization_LSQ_Error() raised, when the vector's count exceeds its capacity or arrays.
bool Refuse_Vector_Count(const LSQ_Parameter_Vector_Type& vector, std::string_view routine);
/// The pairs of the leading n x n block of LSQ_Correlation_Matrix above `threshold`
/// percent, the count line and the title of the final list.
void Write_Correlated_Pairs(int unit, std::int32_t n, std::int32_t threshold,
                            const std::function<std::string(std::int32_t)>& first_name,
                            const std::function<std::string(std::int32_t)>& second_name);
/// The correlated pairs of the free parameters (LSQ_Free_Names), the final list of
/// the refined entries of `vector` and chi2: the end of the reports of vector fits.
void Write_Vector_Results(int unit, std::int32_t n, std::int32_t threshold, const LSQ_Parameter_Vector_Type& vector,
                          float chi2);
/// A Marquardt step into LSQ_New_Values and LSQ_Changes from the new values of the
/// free parameters; fixed entries get sigma 0, free ones `sigmas` (when given); with
/// `apply` the names of the free parameters are set again and the values applied.
void Record_Step(LSQ_Parameter_Vector_Type& vector, std::span<const float> new_values, std::span<const float> sigmas,
                 bool apply);
/// One line per refined entry: its number among them, name (40), entry number, value, sigma.
void Write_Final_Parameters(int unit, const LSQ_Parameter_Vector_Type& vector);

}  // namespace orvl::lsq_internal
