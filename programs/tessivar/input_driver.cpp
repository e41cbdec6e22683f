// input_driver.cpp
// The input of tessivar: a .smb keyword file or a QKD file with the same keywords (TITLE,
// SHORT_OUTPUT, SPGR, GEN, KVEC, BASIR, ATOM, SUBL and a block of listed representations),
// taken apart by the reader of the input file and then acted on line by line in the run
// record, with its echo in the listing.
#include <cstdio>
#include <cstdlib>

#include "library/math/general_maths.hpp"
#include "library/tables/spacegroup_tables.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"
#include "programs/tessivar/tessivar.hpp"
#include "programs/tessivar/tessivar_sites.hpp"

namespace tessivar {

namespace {

/// The block of listed representations into the operators and representations of the run.
void Take_Block(Tessivar_Run_Type& run, const Smb_Block_Type& b) {
  // Has to be set before the keyword lines are worked through: Kvec_Line reads it to decide
  // whether the representations are still to be calculated.
  run.Irreps_From_Input = true;
  run.Block_Line = b.Line;
  // With any other keyword both flags stay false, and the block is treated as representations of
  // the little group.
  run.Full_Group_Irreps = b.Keyword == "FULL_GROUP_IR";
  run.Extended_Little_Group = b.Keyword == "EXTENDED_LITTLE_GROUP";
  run.N_Group_Ops = static_cast<int32_t>(b.Operators.size());
  run.N_Irreps = static_cast<int32_t>(b.Dims.size());
  run.Complex_Irrep.assign(b.Dims.size(), false);
  for (int32_t j = 1; j <= run.N_Irreps; ++j) {
    // The sign of a listed dimension is a mark and not part of the size: -2 means a representation
    // of dimension 2 flagged as complex.
    run.Irrep_Dim(j) = std::abs(b.Dims[static_cast<std::size_t>(j - 1)]);
    run.Complex_Irrep[static_cast<std::size_t>(j - 1)] = b.Dims[static_cast<std::size_t>(j - 1)] < 0;
  }
  for (int32_t i = 1; i <= run.N_Group_Ops; ++i) {
    const Smb_Block_Operator_Type& o = b.Operators[static_cast<std::size_t>(i - 1)];
    run.Group_Op_Text(i) = o.Text;
    run.Group_Op_Label(i) = orvl::Fortran_Write("(A,I2,A)", "SYMM_K(", i, ")");
    for (int32_t a = 1; a <= 3; ++a) {
      // The block counts from 0 and the run's tables from 1, hence the shifts by one here and in
      // the matrices below.
      for (int32_t c = 1; c <= 3; ++c) run.Group_Op_Rot(a, c, i) = o.Rot[a - 1][c - 1];
      run.Group_Op_Trans(a, i) = o.Trans[a - 1];
    }
    for (int32_t j = 1; j <= run.N_Irreps; ++j) {
      const auto jj = static_cast<std::size_t>(j - 1);
      const int32_t d = run.Irrep_Dim(j);
      for (int32_t r = 1; r <= d; ++r)
        for (int32_t s = 1; s <= d; ++s) {
          // The matrices are listed row by row: for dimension 2 the element (2,1) is at index 2.
          const auto at = static_cast<std::size_t>((r - 1) * d + s - 1);
          run.Irrep_Modulus(r, s, j, i) = o.Modulus[jj][at];
          // An empty list means that no phases were given for this representation; the table entry
          // is then left as it is.
          if (!o.Phase[jj].empty()) run.Irrep_Phase(r, s, j, i) = o.Phase[jj][at];
        }
    }
  }
}

void Write_Banner(int32_t lun) {
  const std::string plus = "   " + std::string(53, '+');
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, plus);
  (void)orvl::Write_Record(lun, "   +++ PROGRAM:Tessivar (Version 5.00, July 2016)    +++");
  (void)orvl::Write_Record(lun, "   +++               (Tamsen- Velduin)               +++");
  (void)orvl::Write_Record(lun, plus);
  (void)orvl::Write_Record(lun, "");
  (void)orvl::Write_Record(lun, "    The irreducible representations of the little group are computed by Zak's");
  (void)orvl::Write_Record(lun, "    procedure of extension and induction along a chain of subgroups");
  (void)orvl::Write_Record(lun, "    The program is built on the crystallographic library of the suite");
  (void)orvl::Write_Record(lun, "    It continues an earlier version of the program (4.10, November 2012)");
  (void)orvl::Write_Record(lun, "    of the same authors");
  (void)orvl::Write_Record(lun, "");
}

// Stores the propagation vector and, unless the representations come from the input, calculates
// them at once. The calculation sees only what earlier lines have set, which is why SPGR or GEN
// has to stand before KVEC.
void Kvec_Line(Tessivar_Run_Type& run, const Smb_Line_Type& k) {
  run.Kvec = k.Kvec;
  run.BZ_Label = k.Text;
  (void)orvl::Unit_Write(run.Lun, "(A,3F8.4)", " => Propagation vector: ", run.Kvec[0], run.Kvec[1], run.Kvec[2]);
  (void)orvl::Write_Record(run.Lun, " => BZ-point labelled as " + run.BZ_Label);
  run.Kvec_Given = true;
  // Listed representations are taken up by Process_Input after the last keyword line, so only the
  // vector and its label are needed here.
  if (run.Irreps_From_Input) return;
  if (!run.Spgr_Given && !run.Generators_Known) return;  // stopped after the keyword pass
  (void)orvl::Write_Record(run.Lun, " => The representations of Gk will be calculated ");
  if (run.Spgr_Given)
    Get_Irreps_Little_Group(run, run.Lun, run.Kvec, run.BZ_Label, run.Space_Group_Symbol, false, run.Generators_Known);
  else
    Get_Irreps_Little_Group(run, run.Lun, run.Kvec, run.BZ_Label, run.Generators_Text, true, false);
  // Taken from the group after the calculation above, which works with run as a whole; the control
  // file block falls back on this letter when there is no symbol.
  run.Lattice_Letter = run.Space_Group.Lattice_Letter;
  Write_Irreps_Report(run);
}

}  // namespace

// Does not return: the exception carries the file name, the line number and the message to whoever
// handles the run.
void Input_Error(const Tessivar_Run_Type& run, int32_t line, const std::string& what) {
  throw Tessivar_Error(Line_Error_Text(run.Input_File_Name, line, what));
}

// Works in a fixed order: the whole file is read and taken apart, a listed block is stored, the
// keyword lines are carried out, the listed representations are completed, and last come the group
// of k and the atoms. Each stage uses what the one before left in run, and an error ends the
// process with a Tessivar_Error.
void Process_Input(Tessivar_Run_Type& run) {
  Write_Banner(run.Lun);
  const Tolerance_Scope tolerance(Input_Tolerance);
  Smb_Input_Type input;
  std::string message;
  const bool read = Read_Smb_Input(run.Lines, run.Input_File_Name, input, message);
  // Printed before the result of the reading is tested, so that the echo is seen even when the
  // input is refused.
  for (const std::string& e : input.Echo) std::printf("%s\n", e.c_str());
  if (!read) throw Tessivar_Error(message);
  // Moved rather than copied; input.Lines is not used after this, while the block and the keyword
  // lines remain in input.
  run.Lines = std::move(input.Lines);
  run.N_Sites = 0;
  // Both options start at 1, and a BASIR line can only set them to 0. Resetting them inside the
  // loop would lose the effect of an earlier line.
  run.Polar_Vectors = 1;
  run.Cell_Option = 1;
  // An empty keyword means the file has no block of representations.
  if (!input.Block.Keyword.empty()) Take_Block(run, input.Block);
  // The lines are carried out in the order in which the reader listed them, and some depend on
  // earlier ones, above all KVEC on the space group.
  for (const Smb_Line_Type& l : input.Keyword_Lines) {
    switch (l.Keyword) {
      case Smb_Keyword::Title:
        run.Title = l.Text;
        (void)orvl::Write_Record(run.Lun, " => Title:" + run.Title);
        break;
      case Smb_Keyword::Short_Output:
        (void)orvl::Write_Record(run.Lun, " => Short output selected. ");
        run.Full_Output = false;
        break;
      case Smb_Keyword::Spgr: {
        run.Space_Group_Symbol = l.Text;
        (void)orvl::Write_Record(run.Lun, " => Symbol of the space group: " + run.Space_Group_Symbol);
        run.Spgr_Given = true;
        // Cleared first, so that generators from an earlier line are not taken for those of the
        // new symbol.
        run.Generators_Known = false;
        std::string gens;
        orvl::Generators_From_HM_Symbol(run.Space_Group_Symbol, gens);
        // When the symbol yields no generators this is not an error: Spgr_Given stays true with
        // Generators_Known false, and Kvec_Line passes both the symbol and that flag to the
        // calculation.
        if (!orvl::Spacegroup_Tables_Error() && !orvl::Trim_Text(gens).empty()) {
          run.Generators_Text = orvl::Strip_Text(gens);
          (void)orvl::Write_Record(run.Lun, " => The given space group " + run.Space_Group_Symbol +
                                                " is standard, IT generators will be used ");
          (void)orvl::Write_Record(run.Lun, " => List of space group generators: " + run.Generators_Text);
          run.Generators_Known = true;
        }
        break;
      }
      // Generators alone are enough. Without an SPGR line Kvec_Line hands over this text in place
      // of a symbol.
      case Smb_Keyword::Gen:
        run.Generators_Text = l.Text;
        (void)orvl::Write_Record(run.Lun, " => List of space group generators: " + run.Generators_Text);
        run.Generators_Known = true;
        break;
      case Smb_Keyword::Kvec: Kvec_Line(run, l); break;
      case Smb_Keyword::Basir:
        // Each word on the line clears its own option, so one that is absent leaves the earlier
        // setting alone.
        if (l.Axial) run.Polar_Vectors = 0;
        if (l.In_Cell) run.Cell_Option = 0;
        run.Basir_Given = true;
        break;
      case Smb_Keyword::Atom: Atom_Line(run, l); break;
      case Smb_Keyword::Subl: Subl_Line(run, l); break;
    }
  }
  if (!run.Generators_Known && !run.Spgr_Given)
    throw Tessivar_Error(" => No information on space group is given, please provide SPGR/GEN before KVEC !");
  // Done after the loop because the call below needs the vector, its label and the symbol,
  // whatever the order of their lines.
  if (run.Irreps_From_Input) {
    if (run.Full_Group_Irreps) {
      (void)orvl::Write_Record(run.Lun, " => The full representations of the space group are read from the input file ");
    } else if (run.Extended_Little_Group) {
      (void)orvl::Write_Record(run.Lun, " => The representations of the extended little group, G_(k,-k) are read from the input file ");
    } else {
      (void)orvl::Write_Record(run.Lun, " => The representations of Gk are read from the input file ");
    }
    if (run.Full_Group_Irreps || run.Extended_Little_Group) {
      (void)orvl::Write_Record(run.Lun, "    Normally they have been read from the Physically Irreducible Representations database: PIR_data.txt");
      (void)orvl::Write_Record(run.Lun, "    Tables of physically irreducible representations of the 230 space groups (2017 edition)");
    }
    Read_Group_Irreps(run, run.Lun, run.Kvec, run.BZ_Label, run.Space_Group_Symbol);
    // The lattice letter is taken once the group exists, so that centred lattices are tested
    // as centred.
    run.Lattice_Letter = run.Space_Group.Lattice_Letter;
    Write_Irreps_Report(run);
  }
  (void)orvl::Write_Record(run.Lun, "");
  (void)orvl::Write_Record(run.Lun, "");
  (void)orvl::Write_Record(run.Lun, " => Alternative evaluation of the propagation vector group. ");
  (void)orvl::Write_Record(run.Lun, "    The ordering of the symmetry operators may be different ");
  (void)orvl::Write_Record(run.Lun, "    than the sequence numbering given above                 ");
  (void)orvl::Write_Record(run.Lun, "    --------------------------------------------------------");
  // Needs run.Space_Group, so it must come after the representations have been calculated or read
  // in.
  orvl::Build_Group_k(run.Kvec, run.Space_Group, run.Group_k, true);
  orvl::Write_Group_k(run.Group_k, run.Lun);
  run.K_Equiv_Minus_K = run.Group_k.Minus_K_Equivalent;
  // Last, so that the report can rely on the group of k and on the flag for the equivalence of k
  // and -k set just above.
  if (run.N_Sites > 0) Write_Atom_Report(run);
}

}  // namespace tessivar
