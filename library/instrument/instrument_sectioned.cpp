// instrument_sectioned.cpp
// The information listing of a numor whose header is grouped into sections.
#include <algorithm>
#include <string>

#include "library/instrument/instrument.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {
namespace {

// Entries the section really holds: count, names and values may disagree.
template <class T>
std::size_t Entries(const Numor_Section_Type<T>& s) {
  return std::min({static_cast<std::size_t>(std::max(s.count, 0)), s.names.size(), s.values.size()});
}

std::string Entry_Line(const std::string& name) { return Trim_Text(name) + ": "; }

// A heading, the entries with a name written by `format`, and the closing blank line.
template <class T>
void Write_Section(int32_t unit, std::string_view heading, const Numor_Section_Type<T>& s, std::string_view format) {
  Write_Record(unit, heading);
  for (std::size_t i = 0; i < Entries(s); ++i)
    if (Len_Trim(s.names[i]) > 0) Unit_Write(unit, format, Entry_Line(s.names[i]), s.values[i]);
  Write_Record(unit, " ");
}

// Name and value k of the Belsk counts, blank and 0 where the section has none.
float Belsk_Count(const Numor_Section_Type<int32_t>& s, std::size_t k, std::string& name) {
  name = k < s.names.size() ? s.names[k] : std::string();
  return k < s.values.size() ? static_cast<float>(s.values[k]) : 0.0f;
}

}  // namespace

void Write_Numor_Information(const Sectioned_Numor_Type& n, std::optional<int32_t> unit_given) {
  const int32_t unit = unit_given.value_or(Std_Output_Unit);
  Write_Record(unit, "#### Numor Information ####");
  Unit_Write(unit, "(a,i6.6)", "Numor: ", n.numor);
  Write_Record(unit, Pad_Text("Instrument: " + Trim_Text(n.instrument), 49) + "Date: " + Trim_Text(n.date));
  Write_Record(unit, "Experimental Name: " + Trim_Text(n.exp_name));
  Write_Record(unit, " ");
  Write_Record(unit, "#---- Sample Information ----#");
  for (std::size_t i = 0; i < Entries(n.sample_info); ++i)
    Write_Record(unit, Entry_Line(n.sample_info.names[i]) + Trim_Text(n.sample_info.values[i]));
  Write_Record(unit, " ");
  const std::string instrument = Pad_Text(n.instrument, 12);
  if (instrument == Pad_Text("Dovex", 12)) {
    Write_Section(unit, "#---- Diffractometer Optics and Reactor Parameters ----#", n.optics_reactor, "(a,g15.8)");
    Write_Section(unit, "#---- Monochromator Motor Parameters ----#", n.monochromator_motors, "(a,g15.8)");
    Write_Section(unit, "#---- Diffractometer Motor Parameters ----#", n.diffractometer_motors, "(a,g15.8)");
    Write_Section(unit, "#---- Detector and DAS Parameters ----#", n.detector_das, "(a,g15.8)");
    Write_Section(unit, "#---- Data Acquisition Parameters ----#", n.acquisition_params, "(a,g15.8)");
    Write_Section(unit, "#---- Sample Status ----#", n.sample_status, "(a,g15.8)");
    Write_Record(unit, "#---- Counts Information ----#");
    const std::string name = n.counts_info.names.empty() ? std::string() : n.counts_info.names[0];
    Unit_Write(unit, "(a,i8)", Entry_Line(name), n.counts_info.count);
    Write_Record(unit, " ");
  } else if (instrument == Pad_Text("Belsk", 12)) {
    Write_Section(unit, "#---- Data Acquisition Flags ----#", n.acquisition_flags, "(a,i6)");
    Write_Section(unit, "#---- Data Acquisition Parameters ----#", n.acquisition_params, "(a,g15.4)");
    Write_Record(unit, "#---- Counts Information ----#");
    // The second value is shown divided by 60000, the third by 1000.
    for (std::size_t k = 0; k < 3; ++k) {
      std::string name;
      float v = Belsk_Count(n.counts_info, k, name);
      if (k == 1) v /= 60000.0f;
      if (k == 2) v *= 0.001f;
      Unit_Write(unit, "(a,g15.4)", Entry_Line(name), v);
    }
    Write_Record(unit, " ");
  }
}

}  // namespace orvl
