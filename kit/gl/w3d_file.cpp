// kit/gl/w3d_file.cpp
// The kit's 3-D model file (.w3d), a text file of our own, one item a line:
//
//   W3D 1                                   what the file is, and its layout's version
//   vertices N                              then N lines "x y z"
//   facets M                                then M lines "K v1 .. vK material" (K 3 or 4,
//                                           vertex numbers from 1)
//   materials L                             then L lines "material red green blue" (0-255)
//   eye X Y Z | target X Y Z | light X Y Z  the view
//   transform a1 .. a16                     the current transform, column by column
//   end
//
// Lines from '#' and blank lines are skipped; numbers are written so that they read back
// to the same single-precision values (nine significant digits).
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kit/gl/gl_state.hpp"
#include "kit/system.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/file_units.hpp"
#include "library/text/input_file_stream.hpp"
#include "library/text/number_words.hpp"
#include "library/text/text_lines.hpp"

namespace kit {

namespace {

// Writes the shared model of Gl() as text and reads it back. Save_W3d builds the whole text before
// handing it to Write_File. Load_W3d passes a Reader to Read_Model, which takes the sections in
// the one order Save_W3d writes them and fills a separate model, moved into Gl() on success. Each
// check reports through Reader::Fail, and the message travels back in Problem to become the kit's
// error text.
std::string Real(double v) { return orvl::C_Real_Text(v, 'g', 9); }

// Steps through the file line by line and checks its words. Its methods return false on a fault
// with Problem set, except Next, which leaves the wording of an early end to its caller. In is
// borrowed, so the stream must outlive the Reader.
struct Reader {
  std::istream& In;
  std::string Path;
  // Counts skipped lines too, so a message names the line an editor shows.
  int32_t Line = 0;
  std::vector<std::string> Words;
  std::string Problem;

  // The next line of content, split into words; false at the end of the file.
  bool Next() {
    std::string line;
    while (orvl::Get_Text_Line(In, line)) {
      ++Line;
      // Files with CR LF line ends read the same; without this a line holding just the CR would
      // not count as blank.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto first = line.find_first_not_of(" \t");
      // A '#' starts a comment just as the first character after blanks: "1 2 3 # x" is five words
      // and fails as a vertex.
      if (first == std::string::npos || line[first] == '#') continue;
      std::istringstream words(line);
      Words.clear();
      for (std::string w; words >> w;) Words.push_back(w);
      return true;
    }
    return false;
  }
  // Keeps the first problem, the most exact one, when a caller reports again. It returns false so
  // that callers can report and leave in one statement.
  bool Fail(const std::string& what) {
    if (Problem.empty()) Problem = Path + ":" + std::to_string(Line) + ": " + what;
    return false;
  }
  bool Number(std::size_t i, double& value) {
    if (i >= Words.size()) return Fail("a number is missing");
    // Infinities and NaN are refused along with words that are no numbers, so they do not get into
    // the model from the file.
    if (!orvl::Read_C_Real(Words[i], value) || !std::isfinite(value))
      return Fail(orvl::Not_A_Number_Text({}, Words[i]));
    return true;
  }
  // Reads through a double, which holds every whole number of the ranges used here exactly. The
  // value is set just when all checks pass, so the cast cannot overflow.
  bool Integer(std::size_t i, int64_t& value, int64_t low, int64_t high) {
    double v = 0.0;
    if (!Number(i, v)) return false;
    if (v != std::floor(v) || v < double(low) || v > double(high))
      return Fail("\"" + Words[i] + "\" is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    value = static_cast<int64_t>(v);
    return true;
  }
  // Reads a section's heading line, such as "vertices 8", and its count. A count of 0 is allowed
  // and leaves the section empty.
  bool Count(const std::string& keyword, int64_t& n) {
    if (!Next()) return Fail("the file ends before \"" + keyword + "\"");
    if (Words.size() != 2 || Words[0] != keyword) return Fail("\"" + keyword + " N\" is expected here");
    return Integer(1, n, 0, 100000000);
  }
  bool Words_Are(std::size_t n) {
    if (Words.size() != n) return Fail(std::to_string(n) + " items are expected on this line, not " + std::to_string(Words.size()));
    return true;
  }
};

bool Read_Point(Reader& r, const std::string& keyword, std::array<double, 3>& p) {
  if (!r.Next()) return r.Fail("the file ends before \"" + keyword + "\"");
  if (r.Words.empty() || r.Words[0] != keyword) return r.Fail("\"" + keyword + " X Y Z\" is expected here");
  if (!r.Words_Are(4)) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!r.Number(i + 1, p[i])) return false;
  }
  return true;
}

// Vertices have to come before facets, because facet corners are checked against the number of
// vertices read. On failure m is left partly filled, so the caller must discard it.
bool Read_Model(Reader& r, gl::Model_Type3D& m) {
  if (!r.Next() || r.Words.size() != 2 || r.Words[0] != "W3D") return r.Fail("this is no .w3d model file (no \"W3D 1\")");
  if (r.Words[1] != "1") return r.Fail("layout " + r.Words[1] + " of .w3d files is not known here");
  int64_t n = 0;
  if (!r.Count("vertices", n)) return false;
  for (int64_t i = 0; i < n; ++i) {
    if (!r.Next()) return r.Fail("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " vertices");
    double p[3];
    if (!r.Words_Are(3) || !r.Number(0, p[0]) || !r.Number(1, p[1]) || !r.Number(2, p[2])) return false;
    m.X.push_back(static_cast<float>(p[0]));
    m.Y.push_back(static_cast<float>(p[1]));
    m.Z.push_back(static_cast<float>(p[2]));
  }
  if (!r.Count("facets", n)) return false;
  for (int64_t i = 0; i < n; ++i) {
    if (!r.Next()) return r.Fail("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " facets");
    int64_t k = 0, v = 0, material = 0;
    // K is checked first, as it decides how many words the line must have: 5 for a triangle, 6 for
    // a quad.
    if (!r.Integer(0, k, 3, 4) || !r.Words_Are(static_cast<std::size_t>(k) + 2)) return false;
    gl::Facet_Type f;
    f.Count = static_cast<int32_t>(k);
    for (int64_t j = 0; j < k; ++j) {
      // The upper limit is the count of vertices read; in a model with none, no corner passes.
      if (!r.Integer(static_cast<std::size_t>(j) + 1, v, 1, static_cast<int64_t>(m.X.size()))) return false;
      // The file counts vertices from 1, the model from 0; Save_W3d adds the 1 back.
      f.Vertices[static_cast<std::size_t>(j)] = static_cast<int32_t>(v - 1);
    }
    // A triangle repeats its last corner, so all four slots hold a valid vertex.
    if (k == 3) f.Vertices[3] = f.Vertices[2];
    // A material is a key and not a position, so negative numbers pass, and it is not compared
    // with the materials section.
    if (!r.Integer(static_cast<std::size_t>(k) + 1, material, INT32_MIN, INT32_MAX)) return false;
    f.Material = static_cast<int32_t>(material);
    m.Facets.push_back(f);
  }
  if (!r.Count("materials", n)) return false;
  for (int64_t i = 0; i < n; ++i) {
    if (!r.Next()) return r.Fail("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " materials");
    int64_t material = 0, red = 0, green = 0, blue = 0;
    if (!r.Words_Are(4) || !r.Integer(0, material, INT32_MIN, INT32_MAX) || !r.Integer(1, red, 0, 255) ||
        !r.Integer(2, green, 0, 255) || !r.Integer(3, blue, 0, 255))
      return false;
    // Red sits in the low byte: 255 128 0 becomes 255 + 256 * 128 = 33023. A material listed twice
    // keeps its last colour.
    m.Materials[static_cast<int32_t>(material)] = static_cast<int32_t>(red + 256 * green + 65536 * blue);
  }
  if (!Read_Point(r, "eye", m.Eye) || !Read_Point(r, "target", m.Target) || !Read_Point(r, "light", m.Light))
    return false;
  if (!r.Next() || r.Words.empty() || r.Words[0] != "transform") return r.Fail("\"transform\" and 16 numbers are expected here");
  if (!r.Words_Are(17)) return false;
  for (std::size_t i = 0; i < 16; ++i) {
    double v = 0.0;
    if (!r.Number(i + 1, v)) return false;
    m.Transform[i] = static_cast<float>(v);
  }
  // The closing word shows that the file was not cut short; whatever follows it is not read.
  if (!r.Next() || r.Words.size() != 1 || r.Words[0] != "end") return r.Fail("\"end\" is expected here");
  return true;
}

}  // namespace

bool Save_W3d(const std::string& path) {
  Clear_Kit_Error();
  const gl::Model_Type3D& m = gl::Gl().Model;
  std::ostringstream out;
  out << "W3D 1\n# a 3-D model of quad and triangle facets\nvertices " << m.X.size() << "\n";
  for (std::size_t i = 0; i < m.X.size(); ++i) out << Real(m.X[i]) << " " << Real(m.Y[i]) << " " << Real(m.Z[i]) << "\n";
  out << "facets " << m.Facets.size() << "\n";
  for (const gl::Facet_Type& f : m.Facets) {
    out << f.Count;
    // Writes Count corners, so the repeated fourth corner of a triangle stays out of the file.
    for (int32_t k = 0; k < f.Count; ++k) out << " " << f.Vertices[static_cast<std::size_t>(k)] + 1;
    out << " " << f.Material << "\n";
  }
  out << "materials " << m.Materials.size() << "\n";
  for (const auto& [material, colour] : m.Materials) {
    // Takes the packed colour apart again, low byte first: 33023 gives 255 128 0.
    out << material << " " << (colour & 255) << " " << ((colour >> 8) & 255) << " " << ((colour >> 16) & 255) << "\n";
  }
  out << "eye " << Real(m.Eye[0]) << " " << Real(m.Eye[1]) << " " << Real(m.Eye[2]) << "\n";
  out << "target " << Real(m.Target[0]) << " " << Real(m.Target[1]) << " " << Real(m.Target[2]) << "\n";
  out << "light " << Real(m.Light[0]) << " " << Real(m.Light[1]) << " " << Real(m.Light[2]) << "\n";
  out << "transform";
  for (float v : m.Transform) out << " " << Real(v);
  out << "\nend\n";
  return Write_File(path, out.str(), "3-D model file");
}

// Reads into a model of its own, so a file that cannot be opened or has a fault leaves the present
// model as it was.
bool Load_W3d(const std::string& path) {
  Clear_Kit_Error();
  orvl::Input_File_Stream in(path);
  if (!in) {
    Set_Kit_Error(orvl::Unread_File_Text(path, "cannot read the 3-D model file " + path));
    return false;
  }
  Reader r{in, path, 0, {}, {}};
  gl::Model_Type3D m;
  if (!Read_Model(r, m)) {
    Set_Kit_Error(r.Problem);
    return false;
  }
  // The capacities are set to what was read, so they agree with the sizes of the new vectors.
  m.Vertex_Capacity = static_cast<int32_t>(m.X.size());
  m.Facet_Capacity = static_cast<int32_t>(m.Facets.size());
  gl::Gl().Model = std::move(m);  // the model that was there goes only once the file read whole
  return true;
}

}  // namespace kit
