// diffraction_patterns_panalytical.cpp
// The export formats of PANalytical diffractometers: CSV, JCAMP-DX and UDF texts with
// labels at fixed places, and XRDML, an XML document read with libxml2, so that every
// layout of the same document (elements on one line or spread over several) reads the same.
// The variance of every point is its absolute intensity.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "library/patterns/diffraction_patterns.hpp"
#include "library/patterns/diffraction_patterns_internal.hpp"
#include "library/text/file_units.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/fortran_format.hpp"

namespace orvl {

using namespace patterns_detail;

namespace {

constexpr std::string_view Csv_Error = " Error reading a profile CSV-DATA file: ";
constexpr std::string_view Csv_Count = " Error in (Csv)Intensity file, Number of points negative or zero!";
constexpr std::string_view Jcp_Error = " Error reading a profile JCP-DATA file: end of file";
constexpr std::string_view Udf_Error = " Error reading a profile UDF-DATA file: ";
constexpr std::string_view Xrdml_Error = " Error reading a profile XRDML-DATA file: ";

/// Columns a to d - cut (from 1) of `line`, d its last non-blank column.
std::string Value_Text(std::string_view line, std::size_t a, std::size_t cut = 0) {
  const std::size_t d = Len_Trim(line);
  return d > cut ? Line_Columns(line, a, d - cut) : std::string();
}

/// Reads the numbers of `text` in free format; false when they are not all there.
template <class... T>
bool Read_Numbers(std::string_view text, T&... v) {
  return Len_Trim(text) > 0 && List_Read(text, v...) == Iostat_OK && (std::isfinite(static_cast<double>(v)) && ...);
}

/// sigma(i) = |y(i)| and the intensity limits.
void Finish_Counts(Diffraction_Pattern_Type& pat) {
  for (std::int32_t i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  Set_Pattern_Y_Limits(pat);
}

bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The next blank-separated number of `text` from `at`, `at` moved past it; false at the end
/// or for a word that is not a number, `at` left at that word, so that the caller sees a
/// line that holds more than its numbers.
bool Next_Value(std::string_view text, std::size_t& at, float& v) {
  while (at < text.size() && Is_Blank(text[at])) ++at;
  if (at >= text.size()) return false;
  std::size_t end = at;
  while (end < text.size() && !Is_Blank(text[end])) ++end;
  const auto r = std::from_chars(text.data() + at, text.data() + end, v);
  bool ok = r.ec == std::errc() && r.ptr == text.data() + end;
  // Forms from_chars leaves to the free-format reader ("+12", "1.0D3").
  if (!ok) ok = List_Read(text.substr(at, end - at), v) == Iostat_OK;
  if (!ok || !std::isfinite(v)) return false;
  at = end;
  return true;
}

/// Number of blank-separated words of `text`.
std::size_t Count_Words(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!Is_Blank(text[i]) && (i == 0 || Is_Blank(text[i - 1]))) ++n;
  return n;
}

/// The error of `prefix` for the line `number` (from 1) of the file, where `what` was
/// expected; `at_end` when the file ended after that line.
void Set_Line_Error(std::string_view prefix, std::size_t number, std::string_view what, bool at_end = false) {
  const std::string where = at_end && number > 0 ? "after line " + std::to_string(number) + ", the last"
                                                 : "line " + std::to_string(std::max<std::size_t>(number, 1));
  Set_Patterns_Error(std::string(prefix) + where + ": expected " + std::string(what));
}

/// The angle and the intensity of a point line: the text before the first comma and the
/// text after it, or two numbers in free format when the line has no comma.
bool Csv_Point(std::string_view line, float& x, float& y) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return Read_Numbers(line, x, y);
  std::string_view rest = line.substr(comma + 1);
  // Columns after the intensity (its deviation, ...) are not read.
  rest = rest.substr(0, rest.find(','));
  return Read_Numbers(line.substr(0, comma), x) && Read_Numbers(rest, y);
}

/// A comma-separated table whose first point stands on `first`, line `number`: every
/// other non-blank line to the end of the file is a point.
void Read_Csv_Table(int unit, Diffraction_Pattern_Type& pat, const std::string& first, std::size_t number) {
  std::vector<std::string> lines = Unit_Lines(unit, 180);
  lines.insert(lines.begin(), first);
  std::vector<float> x, y;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (Len_Trim(lines[k]) == 0) continue;
    float a = 0.0f, b = 0.0f;
    if (!Csv_Point(lines[k], a, b)) {
      Set_Line_Error(Csv_Error, number + k, "2theta,intensity");
      return;
    }
    x.push_back(a);
    y.push_back(b);
  }
  Allocate_Diffraction_Pattern(pat, static_cast<std::int32_t>(x.size()));
  if (Patterns_Error()) return;
  std::copy(x.begin(), x.end(), pat.x.begin());
  std::copy(y.begin(), y.end(), pat.y.begin());
  pat.xmin = x.front();
  pat.xmax = x.back();
  pat.step = x.size() > 1 ? (pat.xmax - pat.xmin) / static_cast<float>(x.size() - 1) : 0.0f;
  Finish_Counts(pat);
}

/// The values of a UDF keyword line: the text after the keyword's `key_length` characters,
/// without the "/" that closes the line and the comma before it.
std::string Udf_Values(std::string_view line, std::size_t key_length) {
  std::string_view t = line.substr(std::min(key_length, line.size()));
  t = t.substr(0, Len_Trim(t));
  if (t.ends_with('/')) t.remove_suffix(1);
  t = t.substr(0, Len_Trim(t));
  if (t.ends_with(',')) t.remove_suffix(1);
  return std::string(t);
}

/// The first entity declaration the parser met: its name and line. The parser stops there,
/// before it stores the entity, so that nothing is ever expanded from one.
struct Entity_Declaration {
  std::string name;
  int line = 0;
};

extern "C" void Refuse_Entity_Declaration(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  auto* found = static_cast<Entity_Declaration*>(parser->_private);
  if (found && found->line == 0) {
    found->name = name ? reinterpret_cast<const char*>(name) : "";
    found->line = parser->input ? parser->input->line : 1;
  }
  xmlStopParser(parser);
}

/// An XML document parsed from memory without network access, external entities or DTD
/// loading, and refused at its first entity declaration: a pattern file has none, and one
/// entity used many times would expand a small file to gigabytes. Root() is null when the
/// text is not well-formed XML or declares an entity, and Failure() then says what the
/// parser expected at which line; Not_Xrdml() tells that the text is no XRDML document.
class Xml_Document {
 public:
  explicit Xml_Document(const std::string& text) {
    xmlInitParser();
    context_ = xmlNewParserCtxt();
    if (!context_ || !context_->sax) {
      failure_ = "memory for the XML parser";
      return;
    }
    Entity_Declaration entity;
    context_->_private = &entity;
    context_->sax->entityDecl = Refuse_Entity_Declaration;
    document_ = xmlCtxtReadMemory(context_, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES);
    context_->_private = nullptr;
    not_xrdml_ = true;
    if (entity.line != 0) {
      if (document_) xmlFreeDoc(document_);
      document_ = nullptr;
      failure_ = "line " + std::to_string(entity.line) + ": not an XRDML document: it declares the entity \"" + entity.name +
                 "\", and a pattern file is read without entity declarations";
      return;
    }
    if (document_) {
      not_xrdml_ = false;
      return;
    }
    const xmlError* e = xmlCtxtGetLastError(context_);
    std::string message = e && e->message ? e->message : "an XML document";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    failure_ = "line " + std::to_string(e ? e->line : 1) + ": not XML: " + message;
  }
  ~Xml_Document() {
    if (document_) xmlFreeDoc(document_);
    if (context_) xmlFreeParserCtxt(context_);
  }
  Xml_Document(const Xml_Document&) = delete;
  Xml_Document& operator=(const Xml_Document&) = delete;
  const xmlNode* Root() const { return document_ ? xmlDocGetRootElement(document_) : nullptr; }
  const std::string& Failure() const { return failure_; }
  bool Not_Xrdml() const { return not_xrdml_; }

 private:
  xmlParserCtxtPtr context_ = nullptr;
  xmlDocPtr document_ = nullptr;
  std::string failure_;
  bool not_xrdml_ = false;
};

using Xml_Attributes = std::initializer_list<std::pair<const char*, std::string_view>>;

std::string_view Element_Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

/// True for an element of that (local) name whose attributes hold the values given.
bool Element_Is(const xmlNode* node, std::string_view name, Xml_Attributes attributes) {
  if (node->type != XML_ELEMENT_NODE || Element_Name(node) != name) return false;
  for (const auto& [key, value] : attributes) {
    xmlChar* v = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(key));
    const bool same = v && std::string_view(reinterpret_cast<const char*>(v)) == value;
    xmlFree(v);
    if (!same) return false;
  }
  return true;
}

/// The elements below `from` that Element_Is, in document order.
void Collect_Elements(const xmlNode* from, std::string_view name, Xml_Attributes attributes,
                      std::vector<const xmlNode*>& found, bool first_only = false) {
  for (const xmlNode* c = from->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (Element_Is(c, name, attributes)) {
      found.push_back(c);
      if (first_only) return;
    }
    Collect_Elements(c, name, attributes, found, first_only);
    if (first_only && !found.empty()) return;
  }
}

const xmlNode* First_Element(const xmlNode* from, std::string_view name, Xml_Attributes attributes = {}) {
  std::vector<const xmlNode*> found;
  Collect_Elements(from, name, attributes, found, true);
  return found.empty() ? nullptr : found.front();
}

const xmlNode* Child_Element(const xmlNode* parent, std::string_view name, Xml_Attributes attributes = {}) {
  for (const xmlNode* c = parent->children; c; c = c->next)
    if (Element_Is(c, name, attributes)) return c;
  return nullptr;
}

/// The text of an element and of all below it, its line ends and tabs made blanks.
std::string Element_Content(const xmlNode* node) {
  xmlChar* c = xmlNodeGetContent(node);
  std::string text = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\n' || ch == '\r' || ch == '\t'; }, ' ');
  return text;
}

}  // namespace

void Read_Pattern_Csv(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  pat.const_step = false;
  const auto fail_at = [](std::size_t line, std::string_view what, bool at_end = false) {
    Set_Line_Error(Csv_Error, line, what, at_end);
  };
  std::string line;
  std::size_t number = 0;
  std::int32_t npts = 0;
  bool counted = false;  // the heading gives the count of points
  for (;;) {
    if (!Next_Line(unit, line, 180)) return fail_at(number, "\"[Scan points]\" or 2theta,intensity lines", true);
    ++number;
    if (line.starts_with("[Scan points]")) break;
    // A table without the instrument's heading: its column titles, then its points.
    if (float x = 0.0f, y = 0.0f; Csv_Point(line, x, y)) return Read_Csv_Table(unit, pat, line, number);
    bool ok = true;
    if (line.starts_with("Title 1")) pat.title = Trim_Text(Line_Columns(line, 8, 180));
    else if (line.starts_with("K-Alpha1 wavelength")) ok = Read_Numbers(Value_Text(line, 21), pat.conv_const[0]);
    else if (line.starts_with("K-Alpha2 wavelength")) ok = Read_Numbers(Value_Text(line, 21), pat.conv_const[1]);
    else if (line.starts_with("Ratio K-Alpha2/K-Alpha1")) ok = Read_Numbers(Value_Text(line, 25), pat.conv_const[2]);
    else if (line.starts_with("Data angle range")) ok = Read_Numbers(Value_Text(line, 18), pat.xmin, pat.xmax);
    else if (line.starts_with("Scan step size")) ok = Read_Numbers(Value_Text(line, 16), pat.step);
    else if (line.starts_with("No. of points")) ok = counted = Read_Numbers(Value_Text(line, 15), npts);
    // A labeled number that cannot be read would leave the pattern on a wrong grid.
    if (!ok) {
      Set_Patterns_Error(" Error reading a profile CSV-DATA file: wrong value in the line: " + Trim_Text(line));
      return;
    }
  }
  if (!Next_Line(unit, line, 180)) return fail_at(number, "the column titles after \"[Scan points]\"", true);
  ++number;
  if (counted && !Allocate_Points(pat, unit, npts, Csv_Count, Csv_Count)) return;
  // As many points as the heading counts, or without a count those of the block. The end of
  // the file, or a line without an intensity, ends the points; a blank line holds none.
  std::vector<std::pair<float, float>> points;
  while (!counted || points.size() < static_cast<std::size_t>(npts)) {
    const bool more = Next_Line(unit, line, 180);
    float x = 0.0f, y = 0.0f;
    if (more) ++number;
    if (more && Len_Trim(line) == 0) continue;
    if (!more || !Csv_Point(line, x, y)) {
      if (points.empty()) return fail_at(number, "2theta,intensity", !more);
      break;
    }
    points.emplace_back(x, y);
  }
  if (!counted && !Allocate_Points(pat, unit, static_cast<std::int32_t>(points.size()), Csv_Count, Csv_Count)) return;
  for (std::size_t n = 0; n < points.size(); ++n) {
    pat.x[n] = points[n].first;
    pat.y[n] = points[n].second;
  }
  pat.npts = static_cast<std::int32_t>(points.size());
  Finish_Counts(pat);
}

void Read_Pattern_Jcamp(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  pat.const_step = false;
  std::string line;
  std::int32_t npts = 0;
  bool first = true, data = false;
  while (Next_Line(unit, line, 132)) {
    if (first) {
      pat.title = Trim_Text(line);
      first = false;
      continue;
    }
    bool ok = true;
    if (line.starts_with("##$WAVELENGTH ALPHA1=")) ok = Read_Numbers(Value_Text(line, 22), pat.conv_const[0]);
    else if (line.starts_with("##$WAVELENGTH ALPHA2=")) ok = Read_Numbers(Value_Text(line, 22), pat.conv_const[1]);
    else if (line.starts_with("##$INTENSITY RATIO ALPHA2/ALPHA1=")) ok = Read_Numbers(Value_Text(line, 34), pat.conv_const[2]);
    else if (line.starts_with("## FIRSTX=")) ok = Read_Numbers(Value_Text(line, 11), pat.xmin);
    else if (line.starts_with("## LASTX= ")) ok = Read_Numbers(Value_Text(line, 11), pat.xmax);
    else if (line.starts_with("## DELTAX=")) ok = Read_Numbers(Value_Text(line, 11), pat.step);
    else if (line.starts_with("## NPOINTS=")) ok = Read_Numbers(Value_Text(line, 12), npts);
    else if (line.starts_with("## XYDATA= X++<Y..Y>")) {
      // The count must come first: the data lines are read into its points.
      if (npts <= 0 || data || !Count_Fits_File(unit, npts)) ok = false;
      else {
        Allocate_Diffraction_Pattern(pat, npts);
        if (Patterns_Error()) return;
        data = true;
        // A line holds an abscissa and the intensities from it on, as many as it gives,
        // each a number as written (an intensity 1234 is 1234).
        std::vector<float> y;
        for (std::int32_t k = 0; ok && k < npts;) {
          float x0 = 0.0f;
          std::string d;
          ok = Next_Line(unit, d, std::string::npos) && Read_Jcamp_Data_Line(d, x0, y);
          // The last line may hold more values than the points left; they are not kept.
          for (std::size_t j = 0; ok && j < y.size() && k < npts; ++j, ++k) {
            pat.x[static_cast<std::size_t>(k)] = x0 + static_cast<float>(j) * pat.step;
            pat.y[static_cast<std::size_t>(k)] = y[j];
          }
        }
      }
    } else if (line.starts_with("## END=")) {
      if (!data) break;
      Finish_Counts(pat);
      return;
    }
    if (!ok) break;
  }
  Set_Patterns_Error(Jcp_Error);
}

void Read_Pattern_Udf(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  pat.const_step = true;
  const auto fail_at = [](std::size_t line, std::string_view what, bool at_end = false) {
    Set_Line_Error(Udf_Error, line, what, at_end);
  };
  std::string line;
  std::size_t number = 0, step_line = 0;
  std::int32_t npts = 0;
  for (;;) {
    if (!Next_Line(unit, line, 132)) return fail_at(number, "\"RawScan\" and the intensities", true);
    if (++number == 1) {
      pat.title = Trim_Text(line);
      continue;
    }
    if (line.starts_with("RawScan")) break;
    // A keyword line is "Keyword,value[,value],/": the values stand anywhere between the
    // keyword's comma and the closing ",/".
    const auto values = [&](std::string_view key, auto&... v) {
      if (Read_Numbers(Udf_Values(line, key.size()), v...)) return true;
      fail_at(number, "number" + std::string(sizeof...(v) > 1 ? "s" : "") + " after \"" + std::string(key) + "\"");
      return false;
    };
    if (line.starts_with("LabdaAlpha1,")) {
      if (!values("LabdaAlpha1,", pat.conv_const[0])) return;
    } else if (line.starts_with("LabdaAlpha2,")) {
      if (!values("LabdaAlpha2,", pat.conv_const[1])) return;
    } else if (line.starts_with("RatioAlpha21,")) {
      if (!values("RatioAlpha21,", pat.conv_const[2])) return;
    } else if (line.starts_with("DataAngleRange,")) {
      if (!values("DataAngleRange,", pat.xmin, pat.xmax)) return;
    } else if (line.starts_with("ScanStepSize,")) {
      if (!values("ScanStepSize,", pat.step)) return;
      const auto n = pat.step != 0.0f ? Range_Points(pat, 1.2f) : std::nullopt;
      npts = n ? *n : 0;
      if (npts <= 0) return fail_at(number, "a step that gives points from the first angle to the last");
      step_line = number;
    }
  }
  // "RawScan" before a step (no count) is refused like a count of zero.
  if (step_line == 0) return fail_at(number, "\"ScanStepSize,\" before \"RawScan\"");
  if (!Count_Fits_File(unit, npts)) return fail_at(step_line, "a step that the file has intensities for");
  Allocate_Diffraction_Pattern(pat, npts);
  if (Patterns_Error()) return;
  std::vector<float> y;
  std::size_t read = 0;
  bool closed = false;
  const std::string fault = Read_Udf_Intensities(unit, npts, y, read, closed);
  if (!fault.empty()) return fail_at(number + read, fault);
  std::copy(y.begin(), y.end(), pat.y.begin());
  const auto k = static_cast<std::int32_t>(y.size());
  if (k < npts) return fail_at(number + read, std::to_string(npts) + " intensities, found " + std::to_string(k), !closed);
  Fill_Grid(pat);
  Finish_Counts(pat);
}

std::string Read_Udf_Intensities(int unit, std::int32_t npts, std::vector<float>& y, std::size_t& lines, bool& closed) {
  y.clear();
  lines = 0;
  closed = false;
  std::string line;
  while (static_cast<std::int32_t>(y.size()) < npts && !closed) {
    if (!Next_Line(unit, line, std::string::npos)) return {};
    ++lines;
    std::string_view rest(line);
    if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
      rest = rest.substr(0, slash);
      closed = true;
    }
    for (std::size_t at = 0;;) {
      const std::size_t comma = std::min(rest.find(',', at), rest.size());
      const std::string_view field = rest.substr(at, comma - at);
      const bool last = comma == rest.size();
      if (Len_Trim(field) > 0) {
        if (static_cast<std::int32_t>(y.size()) == npts) break;  // values beyond the count are not kept
        float v = 0.0f;
        if (Count_Words(field) != 1 || !Read_Numbers(field, v)) return "intensities separated by commas";
        y.push_back(v);
      } else if (!last) {
        return "an intensity between two commas";
      }
      if (last) break;
      at = comma + 1;
    }
  }
  return {};
}

bool Read_Jcamp_Data_Line(std::string_view line, float& x, std::vector<float>& y) {
  y.clear();
  std::string text(line);
  std::replace(text.begin(), text.end(), ',', ' ');
  std::size_t at = 0;
  if (!Next_Value(text, at, x)) return false;
  for (float v = 0.0f; Next_Value(text, at, v);) y.push_back(v);
  while (at < text.size() && Is_Blank(text[at])) ++at;
  return at >= text.size() && !y.empty();
}

std::string Read_Xrdml_Measurement(int unit, bool wavelengths, Xrdml_Measurement_Type& m) {
  m = Xrdml_Measurement_Type{};
  const auto at_line = [](const xmlNode* node, std::string_view what) {
    return "line " + std::to_string(xmlGetLineNo(node)) + ": expected " + std::string(what);
  };
  // The document whole, lines joined again: its line numbers are the file's.
  const std::vector<std::string> lines = Unit_Lines(unit, std::string::npos);
  std::string text;
  for (const std::string& l : lines) (text += l) += '\n';
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return "a document below 2 GB";
  const Xml_Document document(text);
  if (!document.Root()) {
    m.not_xrdml = document.Not_Xrdml();
    return document.Failure();
  }
  // An XML document of another kind (a web page, another instrument's file); a measurement
  // alone is read as the one of its file.
  if (const std::string_view root = Element_Name(document.Root()); root != "xrdMeasurements" && root != "xrdMeasurement") {
    m.not_xrdml = true;
    return "line " + std::to_string(xmlGetLineNo(document.Root())) + ": not an XRDML document: its root element is <" +
           std::string(Element_Name(document.Root())) + ">, not <xrdMeasurements>";
  }
  // The first measurement of the file is read, as the instrument writes one.
  const xmlNode* measurement = First_Element(document.Root(), "xrdMeasurement");
  if (!measurement) measurement = document.Root();
  std::string failure;
  const auto number = [&](const xmlNode* node, float& v) {
    if (Read_Numbers(Element_Content(node), v)) return true;
    failure = at_line(node, "a number in <" + std::string(Element_Name(node)) + ">");
    return false;
  };

  // Wavelengths: kAlpha1, and those of kAlpha2, kBeta and their ratio beside it where the
  // instrument gives them (a monochromated beam has no kBeta).
  if (wavelengths) {
    const xmlNode* alpha1 = First_Element(measurement, "kAlpha1", {{"unit", "Angstrom"}});
    if (!alpha1) {
      const xmlNode* used = First_Element(measurement, "usedWavelength");
      const xmlNode* where = used ? used : measurement;
      return at_line(where, "<kAlpha1 unit=\"Angstrom\"> in <" + std::string(Element_Name(where)) + ">");
    }
    if (!number(alpha1, m.kalpha1)) return failure;
    struct Companion {
      const char* name;
      bool in_angstrom;
      std::optional<float>* value;
    };
    for (const Companion& c : {Companion{"kAlpha2", true, &m.kalpha2}, Companion{"kBeta", true, &m.kbeta},
                               Companion{"ratioKAlpha2KAlpha1", false, &m.ratio}}) {
      const xmlNode* node = c.in_angstrom ? Child_Element(alpha1->parent, c.name, {{"unit", "Angstrom"}})
                                          : Child_Element(alpha1->parent, c.name);
      if (!node) continue;
      float v = 0.0f;
      if (!number(node, v)) return failure;
      *c.value = v;
    }
  }

  const xmlNode* positions = First_Element(measurement, "positions", {{"axis", "2Theta"}, {"unit", "deg"}});
  if (!positions) {
    const xmlNode* points = First_Element(measurement, "dataPoints");
    return at_line(points ? points : measurement, "<positions axis=\"2Theta\" unit=\"deg\">");
  }
  for (const auto& [name, v] : {std::pair{"startPosition", &m.start}, std::pair{"endPosition", &m.end}}) {
    const xmlNode* node = Child_Element(positions, name);
    if (!node) return at_line(positions, "<" + std::string(name) + "> in <positions axis=\"2Theta\">");
    if (!number(node, *v)) return failure;
  }

  // One scan's intensities an element: "intensities" where the file has them, else "counts".
  std::vector<const xmlNode*> scans;
  Collect_Elements(measurement, "intensities", {{"unit", "counts"}}, scans);
  if (scans.empty()) Collect_Elements(measurement, "counts", {{"unit", "counts"}}, scans);
  if (scans.empty())
    return at_line(positions->parent ? positions->parent : positions,
                   "<intensities unit=\"counts\"> or <counts unit=\"counts\">");
  m.scan_element = Element_Name(scans[0]);
  m.scan_line = xmlGetLineNo(scans[0]);
  const std::string in_element = " in <" + m.scan_element + ">";
  std::vector<std::string> texts;
  for (const xmlNode* s : scans) texts.push_back(Element_Content(s));
  const std::size_t n = Count_Words(texts[0]);
  if (n == 0) return at_line(scans[0], "intensities" + in_element);
  m.counts.assign(n, 0.0f);
  for (std::size_t k = 0; k < scans.size(); ++k) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
      float v = 0.0f;
      if (!Next_Value(texts[k], at, v)) return at_line(scans[k], std::to_string(n) + " numbers" + in_element);
      m.counts[i] += v;
    }
  }

  // The sample temperature of a non-ambient measurement.
  if (const xmlNode* values = First_Element(measurement, "nonAmbientValues")) {
    const std::string t = Element_Content(values);
    std::size_t at = 0;
    if (float v = 0.0f; Next_Value(t, at, v)) m.temperature = v;
  }
  return {};
}

void Read_Pattern_Xrdml(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Patterns_Error();
  Clear_Conditions(pat);
  Xrdml_Measurement_Type m;
  if (const std::string failure = Read_Xrdml_Measurement(unit, true, m); !failure.empty())
    return Set_Patterns_Error(std::string(Xrdml_Error) + failure);
  pat.conv_const[0] = m.kalpha1;
  if (m.kalpha2) pat.conv_const[1] = *m.kalpha2;
  if (m.ratio) pat.conv_const[2] = *m.ratio;
  if (m.kbeta) pat.conv_const[4] = *m.kbeta;
  pat.xmin = m.start;
  pat.xmax = m.end;
  const std::size_t n = m.counts.size();
  Allocate_Diffraction_Pattern(pat, static_cast<std::int32_t>(n));
  if (Patterns_Error()) return;
  // The step of a scan of one point is left at 0.
  pat.step = n > 1 ? (pat.xmax - pat.xmin) / static_cast<float>(n - 1) : 0.0f;
  std::copy(m.counts.begin(), m.counts.end(), pat.y.begin());
  Fill_Grid(pat);
  Finish_Counts(pat);
}

}  // namespace orvl
