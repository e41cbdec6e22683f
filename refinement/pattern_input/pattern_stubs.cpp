// Layouts not built yet: each refuses the run.
#include "refinement/pattern_input/pattern_input_internal.hpp"
namespace ks::pattern_detail {
// The parameter is unnamed because the pattern number plays no part: the message is the same for
// every pattern. This Stop takes only the text, with no messages object.
void Read_Synchrotron(std::int32_t) { pattern_detail::Stop(" Read_Synchrotron is not available in this build"); }
void Read_Synchrotron_Blocks(std::int32_t) { pattern_detail::Stop(" Read_Synchrotron_Blocks is not available in this build"); }
void Read_Two_Axis(std::int32_t) { pattern_detail::Stop(" Read_Two_Axis is not available in this build"); }
void Read_Intensity_Sigma_Blocks(std::int32_t) { pattern_detail::Stop(" Read_Intensity_Sigma_Blocks is not available in this build"); }
void Read_Variable_Time(std::int32_t) { pattern_detail::Stop(" Read_Variable_Time is not available in this build"); }
// The five Read_Numor names also belong to the readers in pattern_numor.cpp. Those take the
// limits, model, patterns and further arguments, so these are separate overloads, and a call
// reaches one of them only by passing a single number.
void Read_Numor_Abrel(std::int32_t) { pattern_detail::Stop(" Read_Numor_Abrel is not available in this build"); }
void Read_Numor_Belsk(std::int32_t) { pattern_detail::Stop(" Read_Numor_Belsk is not available in this build"); }
void Read_Numor_Multidetector(std::int32_t) { pattern_detail::Stop(" Read_Numor_Multidetector is not available in this build"); }
void Read_Numor_Summed(std::int32_t) { pattern_detail::Stop(" Read_Numor_Summed is not available in this build"); }
void Read_Numor_Triplets(std::int32_t) { pattern_detail::Stop(" Read_Numor_Triplets is not available in this build"); }
void Read_ISIS_Banks(std::int32_t) { pattern_detail::Stop(" Read_ISIS_Banks is not available in this build"); }
// Likewise an overload beside the reader that chooses by file extension; the argument list decides
// which one runs.
void Read_PANalytical(std::int32_t) { pattern_detail::Stop(" Read_PANalytical is not available in this build"); }
}
namespace ks {
// These entry points lie in ks itself, outside pattern_detail, hence the qualified Stop. Changing
// a parameter list here changes which overload a call selects.
void READ_GSAS_DATA(std::int32_t) { pattern_detail::Stop(" READ_GSAS_DATA is not available in this build"); }
void READ_UXD_DATA(std::int32_t) { pattern_detail::Stop(" READ_UXD_DATA is not available in this build"); }
void READ_XRDML_DATA(std::int32_t) { pattern_detail::Stop(" READ_XRDML_DATA is not available in this build"); }
void READ_UDF_DATA(std::int32_t) { pattern_detail::Stop(" READ_UDF_DATA is not available in this build"); }
void READ_CSV_DATA(std::int32_t) { pattern_detail::Stop(" READ_CSV_DATA is not available in this build"); }
void READ_JCP_DATA(std::int32_t) { pattern_detail::Stop(" READ_JCP_DATA is not available in this build"); }
}
