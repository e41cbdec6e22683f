// intensity_file_statistics.cpp
#include "refinement/intensities/intensity_file_statistics.hpp"

#include "library/text/fortran_format.hpp"

namespace ks::intensity_detail {

// Gathers the statistics of a phase's observations and formats them for the listing.
// Count_Observation adds one reflection at a time, Finish_Observation_Sums then derives the mean
// variance and rescales, and Observation_Statistics_Lines reads the finished record. Sigma is a
// divisor, so it must not be zero: f2 = 50 with sigma = 5 adds 100 to SumF2w and 25 to Sum_Sigma2.
void Count_Observation(Int_File_Data_Type& st, float f2, float sigma, bool split, bool satellite) {
  const float w = (f2 / sigma) * (f2 / sigma);
  ++st.Nobserv;
  st.SumF2 += f2;
  st.SumF2w += w;
  st.Sum_Sigma2 += sigma * sigma;
  if (!split) return;
  if (!satellite) {
    ++st.Nobserv_Nuc;
    st.SumF2_Nuc += f2;
    st.SumF2w_Nuc += w;
  } else {
    ++st.Nobserv_Mag;
    st.SumF2_Mag += f2;
    st.SumF2w_Mag += w;
  }
}

// Call once, after the last observation: the weighted sums are divided in place, so a second call
// would divide them again.
void Finish_Observation_Sums(Int_File_Data_Type& st, Weight_Scheme iwg, bool split) {
  st.Mean_Variance = st.Nobserv > 0 ? st.Sum_Sigma2 / static_cast<float>(st.Nobserv) : 0.0f;
  // Mean_Variance is stored for every scheme, but only Calculated, which the listing describes as
  // equal weights, rescales. A zero mean, as with no observations, leaves the sums alone.
  if (iwg != Weight_Scheme::Calculated || st.Mean_Variance <= 0.0f) return;
  st.SumF2w /= st.Mean_Variance;
  if (split) {
    st.SumF2w_Nuc /= st.Mean_Variance;
    st.SumF2w_Mag /= st.Mean_Variance;
  }
}

// Expects finished sums, since SumF2w and Mean_Variance are printed as they stand.
std::vector<std::string> Observation_Statistics_Lines(const Int_File_Data_Type& st, float rmub, std::int32_t nref,
                                                      Weight_Scheme iwg, bool spaced) {
  std::vector<std::string> l;
  l.push_back(orvl::Fortran_Write("(a,f4.1,a)", " -> Reflections included only when F2>", rmub, "* sF2"));
  l.push_back(orvl::Fortran_Write("(a,i6,a,i10)", " -> Nobserv (I>n*sigma): ", st.Nobserv,
                                  " -> Total Number of reflections: ", nref));
  l.push_back(orvl::Fortran_Write("(3(a,f12.1))", " -> SumF:", st.SumF, " SumF2:", st.SumF2, " SumF2w:", st.SumF2w));
  l.push_back("");
  l.push_back(" => Weighting Scheme:");
  if (iwg == Weight_Scheme::Calculated) {
    l.push_back(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    l.push_back(orvl::Fortran_Write("(a,f12.1)", "    Mean Variance for unit Weighting:", st.Mean_Variance));
  } else if (iwg == Weight_Scheme::Unit) {
    l.push_back(" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
  } else {
    l.push_back(" => Conventional weight: w(H)=1.0/Variance(GobsH)");
  }
  if (spaced) l.push_back("");
  return l;
}

}  // namespace ks::intensity_detail
