// superspace_groups_database.cpp
// The superspace data base: the Bravais classes and groups of "ssg_datafile.txt", reached
// through the line positions of "class+group_pos.txt" for a single group, or read whole.
// Every read is checked: a malformed number, a file that ends inside a record, or a count
// beyond the capacity of the tables gives ok false and a message naming file and line.
#include <fstream>
#include <span>

#include "library/text/fixed_text.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fortran_format.hpp"
#include "library/text/path_names.hpp"
#include "refinement/superspace/superspace_groups.hpp"
#include "library/text/text_lines.hpp"
#include "library/text/input_file_stream.hpp"

namespace ks {

namespace {

/// The lines of a text file (LF or CR LF) and the line the next read begins on.
struct Data_File {
  // Set by Open before anything else, so the messages of Where name the file.
  std::string path;
  std::vector<std::string> lines;
  // It may equal lines.size(), which means nothing is left. Callers set it back to reread a record
  // or to start again from the top of the file.
  std::size_t next = 0;  // 0-based index of the next line
  // 1-based, for messages only. Read sets it and Skip leaves it alone, so it keeps naming the line
  // where the latest read began.
  std::size_t first_line_of_read = 0;

  /// Reads the file whole; false, with `fault` saying why (for a file that is there but
  /// could not be read: its name and the reason), when it cannot be.
  bool Open(const std::string& p) {
    path = p;
    orvl::Input_File_Stream in(p);
    if (!in) {
      fault = orvl::Unread_File_Text(p, "");
      return false;
    }
    std::string line;
    while (orvl::Get_Text_Line(in, line)) {
      // Dropping the CR turns a blank line of a CR LF file into an empty string, which the label
      // tests on the first character rely on.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
    }
    return true;
  }
  // When Open fails and this is empty, the loaders write their own "Error opening the database
  // file" message instead.
  std::string fault;

  /// Skips n lines; false at the end of the file.
  bool Skip(std::size_t n) {
    // Reaching the end exactly is allowed: with 10 lines and next = 8, Skip(2) succeeds and leaves
    // next = 10, and the following Read fails. A refused skip does not move next.
    if (next + n > lines.size()) return false;
    next += n;
    return true;
  }

  /// One list-directed read beginning on a new line; the rest of its last line is skipped.
  bool Read(std::span<const orvl::Fortran_Target> targets) {
    // Recorded before the end-of-file test, so a read attempted past the end also reports its own
    // line.
    first_line_of_read = next + 1;
    if (next >= lines.size()) return false;
    const std::string& record = lines[next++];
    // Supplies further lines when the targets are not yet filled, so one read may span several
    // lines. Each line taken advances next, and values left over on the last one are lost to the
    // next read.
    const orvl::Record_Source more = [this](std::string& line) {
      if (next >= lines.size()) return false;
      line = lines[next++];
      return true;
    };
    return orvl::List_Read_Targets(record, targets, more) == orvl::Iostat_OK;
  }

  template <class... A>
  bool Read_Items(A&&... targets) {
    // A vector target asks for as many values as its current size, so callers must size it before
    // the call.
    const auto t = orvl::Fortran_Targets(std::forward<A>(targets)...);
    return Read(t);
  }

  /// n integers, n checked by the caller.
  bool Read_Integers(std::int32_t n, std::vector<std::int32_t>& v) {
    // The size assigned here is the number of integers requested. With n = 0 the vector is emptied
    // and no line is consumed, so a zero count must have no data line of its own in the file.
    v.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
    if (n <= 0) return true;
    return Read_Items(v);
  }

  // After a successful read whose value is then rejected, this still names the first line of that
  // read, not the line where the bad value stood.
  std::string Where() const {
    return "Error in " + path + ", line " + std::to_string(first_line_of_read) + ": ";
  }
};

std::string Db_File_Path(std::string_view folder, std::string_view name) {
  return orvl::Join_Path(orvl::Trim_Text(folder), name);
}

/// Result of a record reader: empty on success, else the message.
using Read_Status = std::string;

bool In_Range(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

std::string Idx_Text(std::int32_t v) { return std::to_string(v); }

/// One class record into entry k (1-based); the class number read is returned in found.
Read_Status Read_Class(Data_File& f, std::int32_t k, std::int32_t& found) {
  SSG_Tables_Type& t = SSG_Tables;
  // k is not checked here. Read_Classes keeps it within 1..Max_SSG_Classes, the size of the class
  // tables.
  const std::size_t i = static_cast<std::size_t>(k - 1);
  const std::string what = " of Bravais class " + Idx_Text(k);
  // k, d, two integers, m and then m integers: the fixed part fixes the length of the read.
  const std::size_t start = f.next;
  // The record's length depends on its fifth integer, so it is read twice: first the five fixed
  // integers, then, from the same starting line, all 5 + m. Continuing after the first read would
  // not work, because the rest of its line is already skipped. With m = 2 the second read asks for
  // 7 integers.
  std::vector<std::int32_t> head(5, 0);
  if (!f.Read_Items(head)) return f.Where() + "unreadable first record" + what;
  const std::int32_t d = head[1], m = head[4];
  // d sizes the later reads of this class and of each group that refers to it, so it must be in
  // range before it is stored.
  if (!In_Range(d, 1, Max_SSG_Vectors)) return f.Where() + "number of modulation vectors " + Idx_Text(d) + " out of 1..3" + what;
  if (!In_Range(m, 0, 3)) return f.Where() + "class list of " + Idx_Text(m) + " entries (at most 3)" + what;
  head.assign(static_cast<std::size_t>(5 + m), 0);
  f.next = start;
  if (!f.Read_Items(head)) return f.Where() + "unreadable first record" + what;
  found = head[0];
  t.Class_Nq[i] = d;
  t.Class_Int1[i] = head[2];
  t.Class_Int2[i] = head[3];
  t.Class_Nlist[i] = m;
  t.Class_List[i].assign(head.begin() + 5, head.end());
  // The label line must open with a quote. Testing this first catches a record that is out of step
  // with the file before its text is taken as a label. At the end of the file the test is passed
  // over and the read below fails instead.
  if (f.next < f.lines.size() && (f.lines[f.next].empty() || f.lines[f.next][0] != '"'))
    return f.Where() + "label and symbol expected on the next line" + what;
  std::string label, symbol;
  if (!f.Read_Items(orvl::Fixed(label, SSG_Class_Label_Length), orvl::Fixed(symbol, SSG_Class_Symbol_Length)))
    return f.Where() + "unreadable label and symbol" + what;
  t.Class_Label[i] = label;
  t.Class_Symbol[i] = symbol;
  // One 3 x 3 integer matrix for each modulation vector: d = 2 gives 18 integers.
  if (!f.Read_Integers(9 * d, t.Class_Qmat[i])) return f.Where() + "unreadable q matrices" + what;
  std::int32_t n = 0;
  if (!f.Read_Items(n)) return f.Where() + "unreadable centring count" + what;
  if (!In_Range(n, 1, Max_SSG_Centrings)) return f.Where() + "centring count " + Idx_Text(n) + " out of 1..16" + what;
  t.Class_Ncentring[i] = n;
  // Each centring vector is d + 3 numerators followed by their common denominator. For d = 1 and n
  // = 2 that makes 10 integers, with the denominators at indices 4 and 9.
  if (!f.Read_Integers(n * (d + 4), t.Class_Centring[i])) return f.Where() + "unreadable centring vectors" + what;
  // Zero denominators are refused here, so that fractions can be formed from an accepted entry
  // without testing again.
  for (std::int32_t l = 0; l < n; ++l)
    if (t.Class_Centring[i][static_cast<std::size_t>(l * (d + 4) + d + 3)] == 0)
      return f.Where() + "zero denominator of centring vector " + Idx_Text(l + 1) + what;
  return {};
}

/// The first record of a group (number, integer, class, parent) into entry num.
Read_Status Read_Group_Head(Data_File& f, std::int32_t num, std::int32_t& found) {
  SSG_Tables_Type& t = SSG_Tables;
  const std::size_t i = static_cast<std::size_t>(num - 1);
  // The values go into entry num before the number in the file is known to match. The caller must
  // compare found with num and give up when they differ.
  if (!f.Read_Items(found, t.Group_Int1[i], t.Group_Class[i], t.Group_Parent[i]))
    return f.Where() + "unreadable first record of group " + Idx_Text(num);
  return {};
}

/// The rest of a group record: label, symbol, operators and, when asked, the conditions.
Read_Status Read_Group_Body(Data_File& f, std::int32_t num, bool conditions) {
  SSG_Tables_Type& t = SSG_Tables;
  const std::size_t i = static_cast<std::size_t>(num - 1);
  const std::string what = " of group " + Idx_Text(num);
  // The class comes from the group's head record, and d from that class, so Read_Classes and
  // Read_Group_Head must both have run before this. A wrong d would shift every count below.
  const std::int32_t c = t.Group_Class[i];
  if (!In_Range(c, 1, t.Num_Classes)) return f.Where() + "Bravais class " + Idx_Text(c) + " not in the data base" + what;
  const std::int32_t d = t.Class_Nq[static_cast<std::size_t>(c - 1)];
  if (f.next < f.lines.size() && (f.lines[f.next].empty() || f.lines[f.next][0] != '"'))
    return f.Where() + "label and symbol expected on the next line" + what;
  std::string label, symbol;
  if (!f.Read_Items(orvl::Fixed(label, SSG_Group_Label_Length), orvl::Fixed(symbol, SSG_Group_Symbol_Length)))
    return f.Where() + "unreadable label and symbol" + what;
  t.Group_Label[i] = label;
  t.Group_Symbol[i] = symbol;
  std::int32_t n = 0;
  if (!f.Read_Items(n)) return f.Where() + "unreadable operator count" + what;
  if (!In_Range(n, 1, Max_SSG_Operators)) return f.Where() + "operator count " + Idx_Text(n) + " out of 1..48" + what;
  t.Group_Nops[i] = n;
  // Each operator is a square matrix of order d + 4: 25 integers for d = 1, and at most 48 x 49 =
  // 2352 integers for a group with d = 3.
  if (!f.Read_Integers(n * (d + 4) * (d + 4), t.Group_Ops[i])) return f.Where() + "unreadable operators" + what;
  // The last element of each matrix is its denominator. For d = 1 the first operator has it at
  // index 24 and the second at index 49.
  for (std::int32_t l = 0; l < n; ++l)
    if (t.Group_Ops[i][static_cast<std::size_t>((l + 1) * (d + 4) * (d + 4) - 1)] == 0)
      return f.Where() + "zero denominator of operator " + Idx_Text(l + 1) + what;
  // Stopping here leaves next on the conditions, which suits a single group. A reader going on to
  // the following group must ask for the conditions, or its next head record would be read from
  // them.
  if (!conditions) return {};
  std::int32_t nc = 0;
  if (!f.Read_Items(nc)) return f.Where() + "unreadable count of reflection conditions" + what;
  if (!In_Range(nc, 0, Max_SSG_Conditions))
    return f.Where() + "count of reflection conditions " + Idx_Text(nc) + " out of 0..50" + what;
  t.Group_Ncond[i] = nc;
  // In the file each condition is a matrix directly followed by its vector: 16 + 5 = 21 integers
  // for d = 1. They are read in one go and then split into the two tables.
  const std::int32_t nm = (d + 3) * (d + 3), nv = d + 4;
  std::vector<std::int32_t> all;
  if (!f.Read_Integers(nc * (nm + nv), all)) return f.Where() + "unreadable reflection conditions" + what;
  // Cleared because the loop appends; entries of an earlier load would otherwise remain in front
  // of the new ones.
  t.Group_Cond_Mat[i].clear();
  t.Group_Cond_Vec[i].clear();
  for (std::int32_t k = 0; k < nc; ++k) {
    // Start of condition k in the joint list; for d = 1, condition 2 (counted from 0) begins at
    // index 42.
    const auto b = all.begin() + static_cast<std::ptrdiff_t>(k) * (nm + nv);
    t.Group_Cond_Mat[i].insert(t.Group_Cond_Mat[i].end(), b, b + nm);
    t.Group_Cond_Vec[i].insert(t.Group_Cond_Vec[i].end(), b + nm, b + nm + nv);
  }
  return {};
}

/// Skips the three lines of free text and reads the class count and every class record.
Read_Status Read_Classes(Data_File& f, bool check_numbers, std::string& number_message) {
  // Starts from the top whatever was read before. On success next is left just after the last
  // class record, where Load_SSG_Database expects the group count.
  f.next = 0;
  if (!f.Skip(3)) return "Error in " + f.path + ": the file ends before the class count";
  std::int32_t n = 0;
  if (!f.Read_Items(n)) return f.Where() + "unreadable count of Bravais classes";
  if (!In_Range(n, 1, Max_SSG_Classes)) return f.Where() + "count of Bravais classes " + Idx_Text(n) + " out of 1..322";
  SSG_Tables.Num_Classes = n;
  for (std::int32_t k = 1; k <= n; ++k) {
    std::int32_t found = 0;
    if (Read_Status s = Read_Class(f, k, found); !s.empty()) return s;
    // Only the whole-file load insists that classes are numbered 1, 2, 3 and so on. Without the
    // check, records are stored by their order in the file and the number read is ignored.
    if (check_numbers && found != k) {
      number_message = "Error in ssg_datafile @reading Bravais class #: " + orvl::Fortran_Write("(i3)", k);
      return number_message;
    }
  }
  return {};
}

/// Sets ok false and the message: the failure of a reader.
struct Reader_Result {
  // Points to the caller's own variables, so the object must not outlive the loader call that made
  // it.
  bool* ok;
  std::string* mess;
  void operator()(std::string_view m) const {
    *ok = false;
    *mess = std::string(m);
  }
};

/// What both readers do first: tables allocated, ok true and the message blank.
Reader_Result Start_Reader(bool& ok, std::string& mess) {
  // Tables that already exist are kept, and a new load overwrites their entries one at a time.
  if (!SSG_Tables_Loaded) Allocate_SSG_Tables();
  ok = true;
  // The length of mess is kept and only its characters are blanked. Success therefore has to be
  // judged by ok, not by mess being empty.
  mess.assign(mess.size(), ' ');
  return {&ok, &mess};
}

}  // namespace

void Allocate_SSG_Tables() {
  if (SSG_Tables_Loaded) return;
  SSG_Tables_Type& t = SSG_Tables;
  t = SSG_Tables_Type{};
  // Full capacity is allocated at once, so a checked number k can be used directly as index k - 1
  // without growing the tables while reading.
  const auto nc = static_cast<std::size_t>(Max_SSG_Classes), ng = static_cast<std::size_t>(Max_SSG_Groups);
  for (auto* v : {&t.Class_Pos, &t.Class_Nq, &t.Class_Int1, &t.Class_Int2, &t.Class_Nlist, &t.Class_Ncentring})
    v->assign(nc, 0);
  for (auto* v : {&t.Group_Pos, &t.Group_Int1, &t.Group_Class, &t.Group_Parent, &t.Group_Nops, &t.Group_Ncond})
    v->assign(ng, 0);
  // The inner lists start empty; each record reader sizes them from the counts of its own record.
  for (auto* v : {&t.Class_List, &t.Class_Qmat, &t.Class_Centring}) v->assign(nc, {});
  for (auto* v : {&t.Group_Ops, &t.Group_Cond_Mat, &t.Group_Cond_Vec}) v->assign(ng, {});
  t.Class_Label.assign(nc, std::string(SSG_Class_Label_Length, ' '));
  t.Class_Symbol.assign(nc, std::string(SSG_Class_Symbol_Length, ' '));
  t.Group_Label.assign(ng, std::string(SSG_Group_Label_Length, ' '));
  t.Group_Symbol.assign(ng, std::string(SSG_Group_Symbol_Length, ' '));
  SSG_Tables_Loaded = true;
}

void Release_SSG_Tables() {
  if (!SSG_Tables_Loaded) return;
  // Assigning a fresh record drops the contents of this thread's tables only; those of other
  // threads are untouched.
  SSG_Tables = SSG_Tables_Type{};
  SSG_Tables_Loaded = false;
}

void Load_SSG_Group(std::string_view folder, std::int32_t num, bool& ok, std::string& mess) {
  // From here on each failure is returned through fail, which sets ok and mess. Entries stored
  // before the failure stay in the tables.
  const Reader_Result fail = Start_Reader(ok, mess);
  const std::string data_path = Db_File_Path(folder, SSG_Data_File_Name);
  const std::string pos_path = Db_File_Path(folder, SSG_Position_File_Name);
  Data_File data, pos;
  if (!data.Open(data_path))
    return fail(!data.fault.empty() ? data.fault
                                    : "Error opening the database file: " + data_path + " (" + orvl::Kestrane_Note() + ")");
  if (!pos.Open(pos_path))
    return fail(!pos.fault.empty() ? pos.fault
                                   : "Error opening the database file: " + pos_path + " (" + orvl::Kestrane_Note() + ")");
  if (!In_Range(num, 1, Max_SSG_Groups))
    return fail("Error in ssg_datafile: group number " + Idx_Text(num) + " out of 1..16697");

  SSG_Tables_Type& t = SSG_Tables;
  // Read into local lists first, so a damaged position file leaves the positions already in the
  // tables unchanged.
  std::vector<std::int32_t> class_pos, group_pos;
  // The file is one heading line, the class positions, another heading line and the group
  // positions. Both lists must be complete, as their lengths are the fixed capacities.
  if (!pos.Skip(1) || !pos.Read_Integers(Max_SSG_Classes, class_pos) || !pos.Skip(1) ||
      !pos.Read_Integers(Max_SSG_Groups, group_pos))
    return fail(pos.Where() + "missing or unreadable line positions");
  std::copy(class_pos.begin(), class_pos.end(), t.Class_Pos.begin());
  std::copy(group_pos.begin(), group_pos.end(), t.Group_Pos.begin());

  std::string number_message;
  // All classes are read even for one group, because the length of the group's operators depends
  // on the d of its class.
  if (Read_Status s = Read_Classes(data, false, number_message); !s.empty()) return fail(s);

  // p is the 1-based line of the group's head record, so p - 1 lines are skipped: p = 2530 leaves
  // next = 2529, the 0-based index of that line.
  const std::int32_t p = t.Group_Pos[static_cast<std::size_t>(num - 1)];
  data.next = 0;
  if (p >= 2 && !data.Skip(static_cast<std::size_t>(p - 1)))
    return fail("Error in " + data_path + ": position " + Idx_Text(p) + " of group " + Idx_Text(num) +
                " lies beyond the end of the file");
  std::int32_t found = 0;
  if (Read_Status s = Read_Group_Head(data, num, found); !s.empty()) return fail(s);
  // Guards against a position file that does not belong to this data file: the record found must
  // carry the number asked for.
  if (found != num)
    return fail("Error in ssg_datafile @reading group#: " + orvl::Fortran_Write("(2i5)", num, found));
  if (Read_Status s = Read_Group_Body(data, num, false); !s.empty()) return fail(s);
}

void Load_SSG_Database(std::string_view folder, bool& ok, std::string& mess) {
  const Reader_Result fail = Start_Reader(ok, mess);
  const std::string data_path = Db_File_Path(folder, SSG_Data_File_Name);
  Data_File data;
  if (!data.Open(data_path))
    return fail(!data.fault.empty() ? data.fault
                                    : "Error opening the database file: " + data_path + " (" + orvl::Kestrane_Note() + ")");
  // Below this length the scan could not reach the group section, so the file is refused before
  // any position is stored.
  if (data.lines.size() < static_cast<std::size_t>(SSG_Class_Section_Lines))
    return fail("Error in " + data_path + ": the file ends before line " + Idx_Text(SSG_Class_Section_Lines) +
                " (end of the class section)");

  SSG_Tables_Type& t = SSG_Tables;
  std::int32_t classes = 0, groups = 0;
  const std::size_t last = std::min(data.lines.size(), static_cast<std::size_t>(SSG_Last_Data_Line));
  for (std::size_t l = 0; l < last; ++l) {
    // A leading quote marks the label line of a class or group, the second record of its entry.
    if (data.lines[l].empty() || data.lines[l][0] != '"') continue;
    const auto line_before = static_cast<std::int32_t>(l);  // 1-based number of the line before
    if (l < static_cast<std::size_t>(SSG_Class_Section_Lines)) {
      // Tested before the store, so a surplus label cannot write past the end of the table.
      if (classes == Max_SSG_Classes) return fail("Error in " + data_path + ", line " + Idx_Text(line_before + 1) + ": more than 322 Bravais classes");
      t.Class_Pos[static_cast<std::size_t>(classes++)] = line_before;
    } else {
      if (groups == Max_SSG_Groups) return fail("Error in " + data_path + ", line " + Idx_Text(line_before + 1) + ": more than 16697 groups");
      t.Group_Pos[static_cast<std::size_t>(groups++)] = line_before;
    }
  }

  std::string number_message;
  // The scan only looked at the lines without moving next; the records themselves are now parsed
  // in order from the top.
  if (Read_Status s = Read_Classes(data, true, number_message); !s.empty()) return fail(s);
  std::int32_t n = 0;
  if (!data.Read_Items(n)) return fail(data.Where() + "unreadable count of groups");
  if (!In_Range(n, 0, Max_SSG_Groups)) return fail(data.Where() + "count of groups " + Idx_Text(n) + " out of 0..16697");
  t.Num_Groups = n;
  for (std::int32_t g = 1; g <= n; ++g) {
    std::int32_t found = 0;
    if (Read_Status s = Read_Group_Head(data, g, found); !s.empty()) return fail(s);
    // Groups must be numbered without gaps from 1, since entry g - 1 is looked up by number.
    if (found != g) return fail("Error in ssg_datafile @reading group#: " + orvl::Fortran_Write("(i5)", g));
    // Conditions are read here not only for their content but also to bring next to the head
    // record of the following group.
    if (Read_Status s = Read_Group_Body(data, g, true); !s.empty()) return fail(s);
  }
  SSG_Tables_Loaded = true;
}

}  // namespace ks
