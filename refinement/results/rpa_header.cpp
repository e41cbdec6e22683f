// rpa_header.cpp
// The header records of the refined-parameter record file: the conditions of the run,
// written once by the run set-up in front of the run's result records.
#include <string>
#include <vector>

#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "refinement/dims/model.hpp"
#include "refinement/dims/model_items.hpp"
#include "refinement/dims/release_limits.hpp"
#include "refinement/messages/messages.hpp"
#include "refinement/results/cycle_results.hpp"
#include "refinement/run_files/run_files.hpp"

namespace ks {

namespace {

// Writes the run's conditions as keyed text records to Rpa_Unit: title, file names and date first,
// then groups of integer codes. Each group opens with a REM record naming its columns, followed by
// one record for the run or one per pattern. Per_Pattern supplies the pattern loop and Write the
// common form of key plus integers. Options held as their own types pass through Code_Number, so a
// record contains plain integers only. The order of the values must follow the REM heading above
// them, as nothing else ties a number to its name.
std::int32_t Patterns(Model_Type& model) { return std::min(model.NPATTERNS, NPATT); }

/// Nba as the control file gave it: its magnitude with its sign.
template <class F>
void Per_Pattern(Model_Type& model, F f) {
  // Patterns are numbered from 1 and come in ascending order in every group, so the n-th record of
  // a group belongs to pattern n.
  for (std::int32_t p = 1; p <= Patterns(model); ++p) f(model.Pattern_Data_Set(p).Items, p);
}

// A layout may provide for more integers than it is given; the record then ends after the last
// value.
void Write(std::string_view layout, std::string_view key, const std::vector<std::int32_t>& values) {
  orvl::Unit_Write(Rpa_Unit, layout, key, values);
}

}  // namespace

void WRITE_RPA_HEADER(Model_Type& model, Messages_Type& messages) {
  const auto& r = model.RUN_ITEMS;
  std::string title = orvl::Trim_Text(r.Title);
  // A leading "COMM" gives way to the key TITL, and the blank after it stays in the title. For a
  // title shorter than four characters the comparison simply fails.
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  orvl::Unit_Write(Rpa_Unit, "(A,A)", "TITL ", title);
  orvl::Unit_Write(Rpa_Unit, "(A,A)", "FILES => PCR-file : ", orvl::Trim_Text(model.JOB_CODE));
  std::vector<std::string> files;
  Per_Pattern(model, [&](const Pattern_Items_Type&, std::int32_t p) {
    // Padding to a fixed 512 columns lets a reader cut the names apart by position, even when they
    // contain blanks.
    files.push_back(orvl::Pad_Text(model.Pattern_Data_Set(p).Data_File, 512));
  });
  orvl::Unit_Write(Rpa_Unit, "(A,20A)", "FILES => DAT-files: ", files);
  orvl::Unit_Write(Rpa_Unit, "(A,A)", "DATE & TIME ", orvl::Pad_Text(messages.DATE_TIME_STAMP, 70));
  orvl::Unit_Write(Rpa_Unit, "(A)", "REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
  // GLB1 is used here for the run and again below for each pattern, with other columns. The key
  // alone does not identify a record; the REM record before it does.
  Write("(A,5(I5,TR3))", "GLB1 ", {model.NPHASE, Code_Number(r.Dum), r.Ias, r.Nre, Code_Number(r.Cry)});
  orvl::Unit_Write(Rpa_Unit, "(A)", "REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
  Per_Pattern(model, [](const Pattern_Items_Type& it, std::int32_t) {
    Write("(A,6(I5,TR3))", "GLB1 ", {Code_Number(it.Job), Code_Number(it.Npr), Background_Code(it), it.Nex, it.Nsc, Code_Number(it.Nor)});
  });
  orvl::Unit_Write(Rpa_Unit, "(A)", "REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
  Per_Pattern(model, [](const Pattern_Items_Type& it, std::int32_t) {
    Write("(A,6(I5,TR3))", "GLB2 ", {Code_Number(it.Iwg), Code_Number(it.Ilo), Code_Number(it.Res), it.Ste, Code_Number(it.Uni), Code_Number(it.Cor)});
  });
  orvl::Unit_Write(Rpa_Unit, "(A,A)", "REM  ", " IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
  // Mat, Pcr and NLI belong to the run, so every pattern's record repeats the same numbers for
  // them.
  Per_Pattern(model, [&](const Pattern_Items_Type& it, std::int32_t) {
    Write("(A,10(I4,TR2))", "OUT1 ",
          {Code_Number(it.Ipr), Code_Number(it.Ppl), Code_Number(it.Ioc), Code_Number(r.Mat), r.Pcr, it.Ls1, Code_Number(it.Ls2),
           it.Ls3, r.NLI, Code_Number(it.Prf)});
  });
  orvl::Unit_Write(Rpa_Unit, "(A,A)", "REM  ", " instr  JCIL  JSY  jlkh  jfou ISHOR ianaly");
  Per_Pattern(model, [&](const Pattern_Items_Type& it, std::int32_t) {
    Write("(A,7(I4,TR2))", "OUT2 ", {Code_Number(it.Ins), Code_Number(r.Rpa), r.Sym, Code_Number(it.Hkl), Code_Number(it.Fou), r.Sho, Code_Number(it.Ana)});
  });
  // From here the same codes are written once more, now separated: the run's own values in a
  // single record, the pattern values in the two groups that follow.
  orvl::Unit_Write(Rpa_Unit, "(A)", "REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
  Write("(A,6(I4,TR2))", "OUT1 ", {Code_Number(r.Mat), r.Pcr, r.NLI, Code_Number(r.Rpa), r.Sym, r.Sho});
  orvl::Unit_Write(Rpa_Unit, "(A)", "REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
  // OUT2 now holds six pattern values, unlike the seven mixed ones under the same key above.
  Per_Pattern(model, [](const Pattern_Items_Type& it, std::int32_t) {
    Write("(A,10(I4,TR2))", "OUT2 ", {Code_Number(it.Ipr), Code_Number(it.Ppl), Code_Number(it.Ioc), it.Ls1, Code_Number(it.Ls2), it.Ls3});
  });
  orvl::Unit_Write(Rpa_Unit, "(A)", "REM  PL_PRF INSTR  JLKH JFOU  IANALY");
  Per_Pattern(model, [](const Pattern_Items_Type& it, std::int32_t) {
    Write("(A,10(I4,TR2))", "OUT3 ", {Code_Number(it.Prf), Code_Number(it.Ins), Code_Number(it.Hkl), Code_Number(it.Fou), Code_Number(it.Ana)});
  });
}

}  // namespace ks
