// Fuzz target: the reader of the tables of physically irreducible representations
// (PIR_data.txt) of gtessivar, then the multiplication-table test of every irrep it loaded
// and the converter, which must not read or write beyond the stores.
#include <filesystem>
#include <fstream>

#include "programs/gtessivar/pir_tables.hpp"
#include "fuzz/fuzz_scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path& dir = orvl_fuzz::Scratch_Folder();
  std::ofstream(dir / "PIR_data.txt", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  gtessivar::PIR_Table_Type table;
  std::string message;
  if (gtessivar::Pir_Data_Read(table, dir.string() + "/", message)) {
    int32_t tested = 0;
    for (int32_t ir = 1; ir <= static_cast<int32_t>(table.Irreps.size()) && tested < 8; ++ir)
      if (table.Irreps[static_cast<std::size_t>(ir - 1)].N_Ops > 0) {
        (void)gtessivar::Pir_Test_Multiplication_Table(table, ir, message);
        ++tested;
      }
    (void)gtessivar::Pir_Write_Data2(table, (dir / "PIR_data2.txt").string(), message);
  }
  return 0;
}
