// reflection_file.cpp
// Reflections read from a file: the limits of the phase in the pattern, the heading of the
// file (a block of a named file, or the default file of the phase), its propagation
// vectors and the records, stored as the phase's segment with the positions, widths and
// factors of generated reflections.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "library/math/general_maths.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/microstructure_kinds.hpp"
#include "refinement/dims/pattern_kinds.hpp"
#include "refinement/dims/phase_kinds.hpp"
#include "refinement/dims/reflection_kinds.hpp"
#include "refinement/dims/phase_slots.hpp"
#include "refinement/dims/profile_work.hpp"
#include "refinement/dims/read_state.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/dims/run_record.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/run_files/run_files.hpp"
#include "refinement/profile/reflection_order.hpp"
#include "refinement/setup/counted_lines.hpp"
#include "refinement/setup/reflection_generation.hpp"
#include "refinement/setup/reflection_sources.hpp"
#include "refinement/setup/setup_output.hpp"

namespace ks {

namespace {

// Takes one phase's reflections for one pattern from a text file into the run's reflection arrays.
// READ_REFLECTIONS checks the indices and the arrays, then a short-lived File_Reader does the
// work. It settles the position window first, then opens the unit and reads heading, vectors and
// records in that order, because these steps share one read position and each starts where the
// last one stopped. The records are gathered in a vector, stored in one call and sorted after the
// unit is closed. Missing heading lines and out-of-range records stop the reading with a message,
// while an unreadable record just ends the list.
constexpr int Hkl_Unit = 15;
constexpr float Pi = std::numbers::pi_v<float>;
// Largest absolute h, k or l accepted from the file: -127 passes, 128 stops with a message.
constexpr std::int32_t Max_Code_Index = 127;

void Line(const std::string& text) { Setup_List_Line(text); }

// Zero or a tiny value means that no limit was given. The callers divide by dmin only after this
// test, so it also keeps the divisor away from zero.
bool User_Limit_Active(float dmin) { return dmin > 0.001f; }

/// Upper limit of sin(theta)/lambda and the window of the positions (there is no lower
/// limit of s). A pattern without a wavelength or conversion places nothing (S_Max < 0).
Generation_Limits_Type File_Limits(const Model_Type& model, const Profile_Work_Type& profile_work, std::int32_t p, std::int32_t k) {
  const Pattern_Items_Type& pi = model.Pattern_Data_Set(p).Items;
  const float dmin_user = model.Phase_Pattern_Data(k, p).Items.Dmin_Nuc;
  const float dtt1 = model.GLOBAL_PARAMS(Global_Slot::Dtt1, p).Value;
  Generation_Limits_Type g;
  g.S_Max = -1.0f;
  g.A_Min = pi.Thmin;
  g.A_Max = pi.Thmax;
  switch (pi.Uni) {
    case X_Unit::Two_Theta: {
      // Written as a negated comparison so that a NaN wavelength is turned away along with zero
      // and negative ones.
      if (!(pi.Lambda1 > 0.0f)) return g;
      // Thmax is 2theta in degrees, so dividing by 360 instead of 180 gives theta in radians.
      const float theta = Pi * pi.Thmax / 360.0f, t = std::tan(theta), c = std::cos(theta);
      // Squared peak width at the upper end: U tan² + V tan + W plus the Gaussian size term over
      // cos². It can come out negative, hence the clamp to zero before the root. The width times
      // Wdt, at most 10 degrees, is how far past Thmax a peak centre may lie and still reach into
      // the pattern.
      const float h2 = t * (profile_work.UVW_LAMBDA(1, p) * t + profile_work.UVW_LAMBDA(2, p)) + profile_work.UVW_LAMBDA(3, p) +
                       model.PHASE_PARAMS(k, Phase_Slot::GauSiz, p).Value / (c * c);
      float e = std::min(std::sqrt(std::max(h2, 0.0f)) * pi.Wdt, 10.0f);
      // With fixed profile matching and no atoms the window isn't widened and ends at Thmax
      // itself.
      if (Model_Of(model.Phase_Data_Set(k).Items.Jbt) == Phase_Kind::Profile_Matching_Fixed &&
          model.NATM(k) == 0)
        e = 0.0f;
      // Half of the 2theta extension is added to theta. With Thmax = 120 and e = 2, theta goes
      // from 60 to 61 degrees and A_Max becomes 122. The cap is 89.5 degrees, which keeps the
      // angle below the point where the sine stops growing.
      const float angle = std::min(theta + e * Pi / 360.0f, 1.5620697f);
      g.S_Max = std::sin(angle) / pi.Lambda1;
      g.A_Max = 2.0f * angle * 180.0f / Pi;
      if (User_Limit_Active(dmin_user)) g.S_Max = std::min(g.S_Max, 0.5f / dmin_user);
      // At a given angle the shorter second wavelength reaches a larger s, so the limit grows by
      // the ratio: 1.6 and 1.5 give a factor of 1.067.
      if (pi.Lambda2 > 0.0f && pi.Lambda2 < pi.Lambda1) g.S_Max *= pi.Lambda1 / pi.Lambda2;
      return g;
    }
    case X_Unit::Time_Of_Flight: {
      if (!(dtt1 > 0.0f)) return g;
      // Thmin / dtt1 is roughly the smallest d in the pattern. It is lowered by a margin that
      // grows with d, to keep peaks centred just below the start: 0.55 becomes 0.47 and 0.65
      // becomes 0.55. The floor of 0.1 keeps the later division sound when Thmin is small.
      const float r = pi.Thmin / dtt1;
      float dmin = r < 0.5f ? r - 0.05f : r < 0.6f ? r - 0.08f : r < 0.7f ? r - 0.1f : r - 0.15f;
      dmin = std::max(dmin, 0.1f);
      // The user's value can only raise dmin, never extend the range below the pattern's own
      // limit.
      if (User_Limit_Active(dmin_user) && dmin_user > dmin) dmin = dmin_user;
      g.S_Max = 0.5f / dmin;
      g.A_Min = dtt1 * dmin;
      return g;
    }
    case X_Unit::Energy:
      // Here d = dtt1 / E, so s = 1/(2d) = E / (2 dtt1).
      if (dtt1 > 0.0f) g.S_Max = 0.5f * pi.Thmax / dtt1;
      return g;
    // Q = 4 pi s, whereas the next case takes Thmax as 1/d = 2s.
    case X_Unit::Q_Value: g.S_Max = pi.Thmax / (4.0f * Pi); return g;
    case X_Unit::S_Value: g.S_Max = pi.Thmax / 2.0f; return g;
    case X_Unit::Laue: break;
  }
  return g;
}

class File_Reader {
  Run_Type& run;  ///< the run being set up

 public:
  File_Reader(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase)
      : run(run), p_(pattern), k_(phase), capacity_(capacity), pd_(run.Model.Phase_Data_Set(phase)), ph_(pd_.Items),
        pp_(run.Model.Phase_Pattern_Data(phase, pattern)) {
    // The clamped count decides whether vector lines and a vector column are expected, and it
    // bounds the loop over the model's vectors.
    nvk_ = std::clamp(ph_.Nvk, 0, N_EQ);
    irf_ = List_Of(pp_.Items.Irf);
    const Phase_Kind model = Model_Of(ph_.Jbt);
    magnetic_line_ = irf_ == Reflection_List::File_Multiplicities && (model == Phase_Kind::Magnetic || model == Phase_Kind::Crystal_Magnetic);
  }

  void Run() {
    Generation_Limits_Type lim = File_Limits(run.Model, run.Profile_Work, p_, k_);
    User_Limit(lim);
    Line("");
    Line(" => Given Laue symmetry " + orvl::Trim_Text(pd_.Space_Group.Laue_Class) + " Indices are read from file");
    if (!Open()) return;
    Heading();
    Vectors();
    const std::vector<File_Reflection_Type> records = Records();
    // Records aren't tested against the window while they are read; the limits go along with them
    // here. The listed number is the one returned by this call, not the size of the vector.
    const std::int32_t n = STORE_FILE_REFLECTIONS(run, p_, capacity_, k_, lim, records);
    Line(orvl::Fortran_Write("(a,i2,a,i3,a,i6)", " => The Number of Reflections read for phase ", k_, " and pattern# ",
                             p_, " is: ", n));
    orvl::Close_Unit(Hkl_Unit);
    SORT_REFLECTIONS(run.Limits, run.Model, run.Reflections, run.Profile_Work, p_, run.Limits.MaxREFLX, k_);
  }

 private:
  /// Step 3: the user limit on the window, with its lines.
  void User_Limit(Generation_Limits_Type& lim) const {
    // File_Limits has already applied dmin to S_Max; this narrows the window of positions. For
    // 2theta, a wavelength of 1.5 and dmin = 1 give 2 asin(0.75) = 97.18 degrees. Q, s and Laue
    // patterns get only the first line and keep their window.
    const float dmin = pp_.Items.Dmin_Nuc;
    if (!User_Limit_Active(dmin)) return;
    const Pattern_Items_Type& pi = run.Model.Pattern_Data_Set(p_).Items;
    const float dtt1 = run.Model.GLOBAL_PARAMS(Global_Slot::Dtt1, p_).Value;
    Line(orvl::Fortran_Write("(a,f8.4,a)", " => Reading of reflections limited by user to d > ", dmin, " Angtroms"));
    if (pi.Uni == X_Unit::Two_Theta) {
      lim.A_Max = std::min(lim.A_Max, 2.0f * orvl::Asin_Deg_sp(pi.Lambda1 * 0.5f / dmin));
      Line(orvl::Fortran_Write("(a,f10.4,a)", "                                2Theta(max) = ", lim.A_Max, " degrees "));
    } else if (pi.Uni == X_Unit::Time_Of_Flight) {
      lim.A_Min = std::max(lim.A_Min, dtt1 * dmin);
      Line(orvl::Fortran_Write("(a,f12.3,a)", "                                T.O.F.(min) = ", lim.A_Min,
                               " micro-seconds "));
    } else if (pi.Uni == X_Unit::Energy) {
      lim.A_Max = std::min(lim.A_Max, dtt1 / dmin);
      Line(orvl::Fortran_Write("(a,f10.4,a)", "                                Energy(max) = ", lim.A_Max, " KeV "));
    }
  }

  /// Step 5: the named file of the phase, or its default file through the opener.
  bool Open() {
    name_ = orvl::Trim_Text(pp_.Hkl_File);
    named_ = !name_.empty();
    if (named_) {
      // A name that isn't found gets the open-failure status, so both cases end in the same
      // message.
      const auto found = Existing_File_Name(name_);
      const int ios = found ? orvl::Open_Unit(Hkl_Unit, *found, orvl::Unit_Status::Old, orvl::Unit_Action::Read,
                                              orvl::Unit_Position::Rewind)
                            : orvl::Iostat_Open;
      if (ios != orvl::Iostat_OK) Setup_Stop(run.Messages, " => " + orvl::Open_Failure_Text(ios, "Error opening the file " + name_));
      Line(" => Reflections file name: " + name_);
      file_.Name = name_;
      return true;
    }
    OPEN_FILE_BY_CODE(run.Model, run.Read, run.Main, Run_File_Code::Reflection_Input, p_, k_);
    if (run.Read.PCR_Error) Setup_Stop(run.Messages, orvl::Trim_Text(run.Read.PCR_Error_Text));
    // The opener chooses the name of the default file, so it is asked back from the unit for use
    // in later messages.
    name_ = orvl::Unit_File_Name(Hkl_Unit);
    file_.Name = name_;
    return true;
  }

  bool Next(std::string& line) { return file_.Next(line); }
  [[noreturn]] void Stop_At_Line(Messages_Type& messages, const std::string& text) { file_.Stop_At_Line(messages, text); }

  /// The next line, which must be there.
  std::string Required_Line(const char* what) {
    std::string line;
    if (!Next(line)) Stop_At_Line(run.Messages, std::string(" End of the reflections file before ") + what);
    return line;
  }

  /// Step 6: the block of a named file, or the two heading lines; a comment line gives way
  /// to the next one, and "ATZ:" sets the phase's ATZ.
  void Heading() {
    std::string line;
    if (named_) {
      // Blocks of other phases are read and dropped until the number after the marker equals
      // Hkl_Phase, which need not be k_. The offset 10 is the length of the marker. A marker with
      // an unreadable number is passed over like any other line.
      for (;;) {
        if (!Next(line)) Setup_Stop(run.Messages, " Error reading the phase number in file:" + name_);
        const std::size_t at = line.find("Phase No.:");
        std::int32_t number = 0;
        if (at != std::string::npos && orvl::List_Read(line.substr(at + 10), number) == orvl::Iostat_OK &&
            number == ph_.Hkl_Phase)
          break;
      }
      line = Required_Line("the title of the phase block");
    } else {
      Required_Line("its heading");
      line = Required_Line("its heading");
    }
    // Only one comment line is replaced; a second one would be taken as the heading.
    if (!line.empty() && line[0] == '!') line = Required_Line("its heading");
    heading_ = line;
    if (const std::size_t at = line.find("ATZ:"); at != std::string::npos) {
      float atz = 0.0f;
      // If the number doesn't read, the phase keeps its ATZ.
      if (orvl::List_Read(line.substr(at + 4), atz) == orvl::Iostat_OK) run.Model.Phase_Data_Set(k_).Items.ATZ = atz;
    }
  }

  /// Step 7: the count of vectors, the magnetic lines and the vectors.
  void Vectors() {
    if (nvk_ > 0) {
      const std::string line = Required_Line("the number of k-vectors");
      std::int32_t n = -1;
      // The count stands in columns 32 to 34. Starting from -1 means that a value left unset can't
      // match nvk_.
      if (orvl::Fortran_Read(line, "(31x,i3)", n) != orvl::Iostat_OK || n != nvk_) {
        WRITE_MESSAGE(run.Messages, " => Header: " + orvl::Trim_Text(heading_));
        file_.Write_Location(run.Messages);
        Setup_Stop(run.Messages, " Wrong number of k-vectors!! ");
      }
      if (magnetic_line_) Required_Line("its magnetic line");
      for (std::int32_t j = 1; j <= nvk_; ++j) {
        std::int32_t number = 0;
        std::array<float, 3> v{};
        if (orvl::List_Read(Required_Line("its k-vectors"), number, v) != orvl::Iostat_OK)
          Stop_At_Line(run.Messages, " Error reading the k-vectors!! ");
        // Vectors are compared by their order in the file; the number read serves only the
        // warning. The model's values stay in force. Against 0.33333, a file value of 0.3333
        // passes and 0.333 warns, once per vector however many components differ.
        for (std::int32_t c = 1; c <= 3; ++c)
          if (std::fabs(v[static_cast<std::size_t>(c - 1)] - run.Model.KVEC_PARAMS(k_, j, c).Value) >= 1.0e-4f) {
            WRITE_MESSAGE_NUM(run.Messages, " Warning! difference between read and supplied K-vectors:", number, 0.0f, 1);
            break;
          }
      }
    }
    // With propagation vectors this is a second magnetic line, after the vectors; without them it
    // is the only one. Skipping it would leave it to be read as the first record.
    if (magnetic_line_) Required_Line("its magnetic line");
  }

  /// Step 8: the records, to the end of the file or the first one that does not read.
  std::vector<File_Reflection_Type> Records() {
    std::vector<File_Reflection_Type> records;
    std::string line;
    while (Next(line)) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      File_Reflection_Type r;
      // The targets refer to the fields of this r, so the list is rebuilt for each record. Their
      // order is the column order: h k l, vector number if there are vectors, multiplicity, then
      // up to two values depending on the list kind.
      std::vector<orvl::Fortran_Target> t = orvl::Fortran_Targets(r.H);
      if (nvk_ > 0) orvl::fortran_detail::Add(t, r.Ivk);
      orvl::fortran_detail::Add(t, r.Mult);
      if ((irf_ == Reflection_List::File_Multiplicities && ph_.Sol == 1) || irf_ == Reflection_List::File_Intensities ||
          irf_ == Reflection_List::File_Structure_Factors)
        orvl::fortran_detail::Add(t, r.Value_1);
      if (irf_ == Reflection_List::File_Structure_Factors) orvl::fortran_detail::Add(t, r.Value_2);
      if (orvl::List_Read_Targets(line, t) != orvl::Iostat_OK) {
        const std::string where = " => Reading of reflections ended at line " + std::to_string(file_.Line_Number) +
                                  " of file " + name_ + ": the line does not read as a reflection record";
        Line(where);
        WRITE_MESSAGE(run.Messages, where);
        // Records read so far are kept, so a trailing text line closes the list without stopping
        // the run.
        break;
      }
      for (std::int32_t v : r.H)
        if (std::abs(v) > Max_Code_Index) Stop_At_Line(run.Messages, " Reflection indices beyond 127 in the reflections file");
      if (r.Ivk < 0 || r.Ivk > nvk_) Stop_At_Line(run.Messages, " Wrong k-vector number of a reflection in the reflections file");
      records.push_back(r);
    }
    return records;
  }

  std::int32_t p_, k_, capacity_;
  // Must stay declared before ph_, which is bound to its Items; members are initialised in
  // declaration order.
  Phase_Data_Type& pd_;
  const Phase_Items_Type& ph_;
  const Phase_Pattern_Type& pp_;
  std::int32_t nvk_ = 0;
  Reflection_List irf_ = Reflection_List::Generated;
  bool magnetic_line_ = false;
  bool named_ = false;
  std::string name_, heading_;
  // Its name is empty until Open fills it in, so Open has to come before any reading or located
  // message.
  Counted_Lines_Type file_{Hkl_Unit, "Reflections file", "", 0};
};

}  // namespace

void READ_REFLECTIONS(Run_Type& run, std::int32_t pattern, std::int32_t capacity, std::int32_t phase) {
  // Indices outside the dimensions return silently, before anything is indexed with them.
  if (pattern < 1 || pattern > NPATT || phase < 1 || phase > NPHT) return;
  // The order matters: the upper bound is asked for only once both arrays are known to be
  // allocated.
  if (!run.Reflections.IREFS.Allocated() || !run.Reflections.REFS.Allocated() || pattern > run.Reflections.IREFS.Upper(1)) {
    WRITE_MESSAGE(run.Messages, " => The reflection arrays of the pattern are not allocated: no reflections read");
    // Clears the count so that no earlier number of reflections stays in force for this phase.
    run.Reflections.NREF(phase, pattern) = 0;
    return;
  }
  File_Reader(run, pattern, capacity, phase).Run();
}

}  // namespace ks
