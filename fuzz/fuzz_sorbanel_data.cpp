// Fuzz target: the readers of observed G(r) of the PDF program sorbanel. The first byte
// chooses the layout (PDFgui, XYSIGMA, plain columns) and the range; the rest is the file,
// written to a temporary file because the readers open their files by name.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "programs/sorbanel/sorbanel.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::string name = orvl_fuzz::Scratch_File("fuzz_sorbanel_data.gr");
  {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  sorbanel::Sorbanel_Model_Type model;
  model.N_Patterns = 1;
  model.Patterns.resize(1);
  model.Pattern_Active.assign(1, true);
  sorbanel::PDF_Pattern_Type& p = model.Patterns[0];
  p.Datafile = name;
  p.Rmin = (data[0] & 8) ? 1.5f : 0.0f;
  p.Rmax = (data[0] & 16) ? 10.0f : 1.0e6f;
  try {
    switch (data[0] % 3) {
      case 0: sorbanel::Read_PDFgui_File(p, p.Rmin, p.Rmax); break;
      case 1: sorbanel::Read_XYSigma_File(p); break;
      default: sorbanel::Read_Ascii_Pattern(model, 1); break;
    }
  } catch (const sorbanel::Sorbanel_Stop&) {
  }
  std::remove(name.c_str());
  return 0;
}
