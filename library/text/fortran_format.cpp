// fortran_format.cpp
// Fortran edit-descriptor formatting and formatted and list-directed reading.
//
// A format is parsed into a flat list of nodes (group brackets carry their
// repeat counts and the index of their partner); one interpreter walks it for
// writing and one for reading, with format reversion to the last top-level
// group. Numbers are converted with the C library (correctly rounded, ties to
// even, as gfortran does) and laid out in their fields here.
#include "library/text/fortran_format.hpp"
#include "library/text/c_numbers.hpp"
#include "library/text/fortran_model_write.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

thread_local std::string g_io_message;

void Set_Io_Message(std::string m) { g_io_message = std::move(m); }

// ----------------------------------------------------------------------------
// Parsed formats
// ----------------------------------------------------------------------------
enum class Op : std::uint8_t {
  Group_Open, Group_Close, Data, Literal, X, T, TL, TR, Slash, Colon, Scale,
  Sign_Plus, Sign_Suppress, Sign_Default, Blank_Null, Blank_Zero, Dollar
};
enum class Desc : std::uint8_t { I, B, O, Z, F, E, EN, ES, D, G, L, A };

struct Node {
  Op op = Op::Literal;
  Desc desc = Desc::I;
  int repeat = 1;   // Data, Slash, Group_Open (INT_MAX for '*')
  int w = -1;       // field width (-1 when absent)
  int d = -1;       // decimals / significant digits / minimum digits (Iw.m)
  int e = -1;       // exponent digits
  int n = 0;        // X, T, TL, TR positions; Scale factor
  int match = -1;   // partner bracket
  std::string text; // Literal
};

struct Parsed_Format {
  std::vector<Node> nodes;  // without the outermost brackets
  int reversion = 0;        // node index where reversion restarts
  bool has_data = false;
  bool ok = true;
  std::string error;
};

class Format_Parser {
 public:
  explicit Format_Parser(std::string_view s) : s_(s) {}

  Parsed_Format Parse() {
    Parsed_Format f;
    Skip_Blanks();
    bool outer = pos_ < s_.size() && s_[pos_] == '(';
    if (outer) ++pos_;
    int last_top_group = -1;
    if (!List(f, outer ? ')' : '\0', 0, last_top_group)) {
      f.ok = false;
      f.error = "Malformed format specification \"" + std::string(s_) + "\": " + err_;
      return f;
    }
    Skip_Blanks();
    if (pos_ < s_.size()) {
      f.ok = false;
      f.error = "Malformed format specification \"" + std::string(s_) + "\": text after the closing parenthesis";
      return f;
    }
    f.reversion = last_top_group >= 0 ? last_top_group : 0;
    for (const Node& nd : f.nodes)
      if (nd.op == Op::Data) f.has_data = true;
    // Reversion must come upon a data edit descriptor again, or it would write
    // empty records for ever: fall back to the whole format.
    bool data_after = false;
    for (std::size_t i = static_cast<std::size_t>(f.reversion); i < f.nodes.size(); ++i)
      if (f.nodes[i].op == Op::Data) data_after = true;
    if (!data_after) f.reversion = 0;
    return f;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  std::string err_;

  void Skip_Blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  int Peek() {
    Skip_Blanks();
    return pos_ < s_.size() ? static_cast<unsigned char>(orvl::Upper_Char(s_[pos_])) : 0;
  }
  bool Number(int& v) {
    Skip_Blanks();
    if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
    long long x = 0;
    while (pos_ < s_.size()) {
      Skip_Blanks();
      if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) break;
      x = x * 10 + (s_[pos_] - '0');
      if (x > 1000000000LL) x = 1000000000LL;
      ++pos_;
    }
    v = static_cast<int>(x);
    return true;
  }
  bool Fail(const char* m) {
    err_ = m;
    return false;
  }

  static constexpr int Max_Group_Depth = 64;

  // Parses items up to `close` (')' or '\0' for an unbracketed format).
  bool List(Parsed_Format& f, char close, int depth, int& last_top_group) {
    for (;;) {
      int c = Peek();
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (close == ')' && c == ')') {
        ++pos_;
        return true;
      }
      if (c == 0) {
        if (close == '\0') return true;
        return Fail("missing closing parenthesis");
      }
      bool neg = false;
      if (c == '-' || c == '+') {
        neg = c == '-';
        ++pos_;
      }
      int r = -1;
      bool has_r = Number(r);
      if ((neg || c == '+') && !has_r) return Fail("sign without number");
      c = Peek();
      if (c == '*' && !has_r) {
        ++pos_;
        if (Peek() != '(') return Fail("'*' must precede a group");
        has_r = true;
        r = INT_MAX;
        c = '(';
      }
      if (c == 'P') {
        if (!has_r) return Fail("scale factor without a number");
        ++pos_;
        Node nd;
        nd.op = Op::Scale;
        nd.n = neg ? -r : r;
        f.nodes.push_back(nd);
        continue;
      }
      if (neg) return Fail("negative number outside a scale factor");
      if (has_r && r == 0 && c != 'X' && c != 'H') return Fail("zero repeat count");
      switch (c) {
        case '(': {
          // Formats nest a few groups deep; a text of thousands of opening parentheses
          // would run the parser out of stack.
          if (depth >= Max_Group_Depth) return Fail("groups nested too deep");
          ++pos_;
          Node open;
          open.op = Op::Group_Open;
          open.repeat = has_r ? r : 1;
          int at = static_cast<int>(f.nodes.size());
          f.nodes.push_back(open);
          if (depth == 0) last_top_group = at;
          int dummy = -1;
          if (!List(f, ')', depth + 1, dummy)) return false;
          if (open.repeat == INT_MAX) {
            bool data = false;
            for (std::size_t i = static_cast<std::size_t>(at); i < f.nodes.size(); ++i)
              if (f.nodes[i].op == Op::Data) data = true;
            if (!data) f.nodes[at].repeat = 1;  // '*' of a group without data: once
          }
          Node cl;
          cl.op = Op::Group_Close;
          cl.match = at;
          f.nodes[at].match = static_cast<int>(f.nodes.size());
          f.nodes.push_back(cl);
          break;
        }
        case '\'':
        case '"': {
          if (has_r) return Fail("repeat count before a literal");
          char q = s_[pos_++];
          Node nd;
          nd.op = Op::Literal;
          for (;;) {
            if (pos_ >= s_.size()) return Fail("unterminated literal");
            char ch = s_[pos_++];
            if (ch == q) {
              if (pos_ < s_.size() && s_[pos_] == q) {
                nd.text += q;
                ++pos_;
                continue;
              }
              break;
            }
            nd.text += ch;
          }
          f.nodes.push_back(nd);
          break;
        }
        case 'H': {
          if (!has_r) return Fail("H without a count");
          ++pos_;
          if (pos_ + static_cast<std::size_t>(r) > s_.size()) return Fail("H edit descriptor runs past the end");
          Node nd;
          nd.op = Op::Literal;
          nd.text = std::string(s_.substr(pos_, r));
          pos_ += r;
          f.nodes.push_back(nd);
          break;
        }
        case 'X': {
          ++pos_;
          Node nd;
          nd.op = Op::X;
          nd.n = has_r ? r : 1;
          f.nodes.push_back(nd);
          break;
        }
        case '/': {
          ++pos_;
          Node nd;
          nd.op = Op::Slash;
          nd.repeat = has_r ? r : 1;
          f.nodes.push_back(nd);
          break;
        }
        case ':': {
          ++pos_;
          Node nd;
          nd.op = Op::Colon;
          f.nodes.push_back(nd);
          break;
        }
        case '$':
        case '\\': {
          ++pos_;
          Node nd;
          nd.op = Op::Dollar;
          f.nodes.push_back(nd);
          break;
        }
        case 'T': {
          ++pos_;
          Node nd;
          int c2 = Peek();
          if (c2 == 'L' || c2 == 'R') {
            ++pos_;
            nd.op = c2 == 'L' ? Op::TL : Op::TR;
          } else {
            nd.op = Op::T;
          }
          if (!Number(nd.n)) return Fail("T, TL or TR without a position");
          if (nd.op == Op::T && nd.n < 1) return Fail("T position below 1");
          f.nodes.push_back(nd);
          break;
        }
        case 'S': {
          ++pos_;
          Node nd;
          int c2 = Peek();
          if (c2 == 'P') {
            ++pos_;
            nd.op = Op::Sign_Plus;
          } else if (c2 == 'S') {
            ++pos_;
            nd.op = Op::Sign_Suppress;
          } else {
            nd.op = Op::Sign_Default;
          }
          f.nodes.push_back(nd);
          break;
        }
        default: {
          if (c == 'B') {
            ++pos_;
            int c2 = Peek();
            if (c2 == 'N' || c2 == 'Z') {
              ++pos_;
              Node nd;
              nd.op = c2 == 'N' ? Op::Blank_Null : Op::Blank_Zero;
              f.nodes.push_back(nd);
              break;
            }
            --pos_;
          }
          if (!Data(f, c, has_r ? r : 1)) return false;
        }
      }
    }
  }

  bool Data(Parsed_Format& f, int c, int r) {
    Node nd;
    nd.op = Op::Data;
    nd.repeat = r;
    switch (c) {
      case 'I': nd.desc = Desc::I; break;
      case 'B': nd.desc = Desc::B; break;
      case 'O': nd.desc = Desc::O; break;
      case 'Z': nd.desc = Desc::Z; break;
      case 'F': nd.desc = Desc::F; break;
      case 'D': nd.desc = Desc::D; break;
      case 'G': nd.desc = Desc::G; break;
      case 'L': nd.desc = Desc::L; break;
      case 'A': nd.desc = Desc::A; break;
      case 'E': nd.desc = Desc::E; break;
      default: return Fail("unknown edit descriptor");
    }
    ++pos_;
    if (nd.desc == Desc::E) {
      int c2 = Peek();
      if (c2 == 'N') {
        nd.desc = Desc::EN;
        ++pos_;
      } else if (c2 == 'S') {
        nd.desc = Desc::ES;
        ++pos_;
      }
    }
    bool has_w = Number(nd.w);
    switch (nd.desc) {
      case Desc::A:
        break;
      case Desc::L:
        if (!has_w) nd.w = 1;
        break;
      case Desc::I: case Desc::B: case Desc::O: case Desc::Z:
        if (!has_w) return Fail("integer edit descriptor without a width");
        if (Peek() == '.') {
          ++pos_;
          if (!Number(nd.d)) return Fail("missing digits after '.'");
        }
        break;
      case Desc::G:
        if (!has_w) return Fail("G edit descriptor without a width");
        if (Peek() == '.') {
          ++pos_;
          if (!Number(nd.d)) return Fail("missing digits after '.'");
          Exponent(nd);
        }
        break;
      default:  // F E EN ES D
        if (!has_w) return Fail("real edit descriptor without a width");
        if (Peek() != '.') return Fail("real edit descriptor without decimals");
        ++pos_;
        if (!Number(nd.d)) return Fail("missing digits after '.'");
        if (nd.desc != Desc::F && nd.desc != Desc::D) Exponent(nd);
        break;
    }
    f.nodes.push_back(nd);
    return true;
  }

  void Exponent(Node& nd) {
    std::size_t save = pos_;
    if (Peek() == 'E') {
      ++pos_;
      int e = 0;
      if (Number(e)) {
        nd.e = e;
        return;
      }
    }
    pos_ = save;
  }
};

std::shared_ptr<const Parsed_Format> Get_Format(std::string_view s) {
  thread_local std::unordered_map<std::string, std::shared_ptr<const Parsed_Format>> cache;
  std::string key(s);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto f = std::make_shared<const Parsed_Format>(Format_Parser(s).Parse());
  if (cache.size() > 4096) cache.clear();
  cache.emplace(std::move(key), f);
  return f;
}

// Walks a parsed format: yields the nodes one use at a time, expanding groups
// and repeats, and reports the end of the format.
class Format_Walker {
 public:
  explicit Format_Walker(const Parsed_Format& f) : f_(f) {}

  // Next node, or nullptr at the end of the format. `Reverted` restarts it.
  const Node* Next() {
    for (;;) {
      if (pending_repeat_ > 0) {
        --pending_repeat_;
        return &f_.nodes[pending_node_];
      }
      if (pc_ >= f_.nodes.size()) return nullptr;
      const Node& nd = f_.nodes[pc_];
      switch (nd.op) {
        case Op::Group_Open:
          stack_.push_back({pc_, nd.repeat});
          ++pc_;
          continue;
        case Op::Group_Close: {
          auto& top = stack_.back();
          if (top.remaining != INT_MAX) --top.remaining;
          if (top.remaining > 0) {
            pc_ = top.open + 1;
          } else {
            stack_.pop_back();
            ++pc_;
          }
          continue;
        }
        case Op::Data:
        case Op::Slash:
          pending_node_ = pc_;
          pending_repeat_ = nd.repeat - 1;
          ++pc_;
          return &nd;
        default:
          ++pc_;
          return &nd;
      }
    }
  }

  void Revert() {
    pc_ = static_cast<std::size_t>(f_.reversion);
    stack_.clear();
    pending_repeat_ = 0;
  }

  // Unlimited groups would run for ever once the items are gone: the caller
  // stops at the first data node then anyway.
 private:
  struct Frame {
    std::size_t open;
    int remaining;
  };
  const Parsed_Format& f_;
  std::size_t pc_ = 0;
  std::vector<Frame> stack_;
  std::size_t pending_node_ = 0;
  int pending_repeat_ = 0;
};

// ----------------------------------------------------------------------------
// Number layout
// ----------------------------------------------------------------------------
std::string Stars(int w) { return std::string(static_cast<std::size_t>(std::max(w, 0)), '*'); }

std::string Right(const std::string& s, int w) {
  if (w <= 0) return s;
  if (static_cast<int>(s.size()) > w) return Stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

struct Sign_Mode {
  bool plus = false;  // SP in effect
};

std::string Sign_Text(bool negative, const Sign_Mode& sm) {
  if (negative) return "-";
  return sm.plus ? "+" : "";
}

// Infinity and NaN in a field of width w (0: natural width).
std::string Non_Finite(double x, int w, const Sign_Mode& sm) {
  if (std::isnan(x)) {
    if (w == 0) return "NaN";
    return w < 3 ? Stars(w) : Right("NaN", w);
  }
  std::string sign = Sign_Text(x < 0, sm);
  if (w == 0) return sign + "Inf";
  if (static_cast<int>(sign.size()) + 8 <= w) return Right(sign + "Infinity", w);
  if (static_cast<int>(sign.size()) + 3 <= w) return Right(sign + "Inf", w);
  return Stars(w);
}

// Digits of |x| correctly rounded to nsig significant digits, and the decimal
// exponent e such that |x| = 0.d1d2... * 10^e. Zero gives zeros and e = 0.
void Significant_Digits(double ax, int nsig, std::string& digits, int& e10) {
  if (nsig < 1) nsig = 1;
  if (ax == 0.0) {
    digits.assign(static_cast<std::size_t>(nsig), '0');
    e10 = 0;
    return;
  }
  const std::string buf = C_Real_Text(ax, 'e', nsig - 1);
  digits.clear();
  const char* p = buf.c_str();
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  e10 = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
}

// Fixed-point digits of |x| with `decimals` decimals after the point shifted
// by the scale factor k (value printed is |x| * 10^k): integer and fraction parts.
void Fixed_Digits(double ax, int decimals, int k, std::string& int_part, std::string& frac_part) {
  int dd = decimals + k;  // decimals of |x| itself
  std::string s;
  if (dd >= 0) {
    s = C_Real_Text(ax, 'f', dd);
  } else {
    // Rounding to a multiple of 10^-dd: rare (large negative scale factors).
    double q = std::nearbyint(ax / std::pow(10.0, -dd));
    s = C_Real_Text(q, 'f', 0);
    s.append(static_cast<std::size_t>(-dd), '0');
  }
  std::string ip, fp;
  auto dot = s.find('.');
  if (dot == std::string::npos) {
    ip = s;
  } else {
    ip = s.substr(0, dot);
    fp = s.substr(dot + 1);
  }
  // Shift the decimal point k places to the right (left when k < 0).
  if (k > 0) {
    ip += fp.substr(0, static_cast<std::size_t>(k));
    fp = fp.substr(static_cast<std::size_t>(std::min<int>(k, static_cast<int>(fp.size()))));
  } else if (k < 0) {
    std::size_t m = static_cast<std::size_t>(-k);
    if (ip.size() < m + 1) ip.insert(0, m + 1 - ip.size(), '0');
    fp = ip.substr(ip.size() - m) + fp;
    ip = ip.substr(0, ip.size() - m);
  }
  // Strip superfluous leading zeros of the integer part, keep one.
  std::size_t nz = 0;
  while (nz + 1 < ip.size() && ip[nz] == '0') ++nz;
  ip = ip.substr(nz);
  if (ip.empty()) ip = "0";
  fp.resize(static_cast<std::size_t>(std::max(decimals, 0)), '0');
  int_part = ip;
  frac_part = fp;
}

// Fw.d; with w = 0 the natural width, where the leading zero is dropped
// unless `keep_zero` (the fixed-point form of G0).
std::string Format_F(double x, int w, int d, int k, const Sign_Mode& sm, bool keep_zero = false) {
  if (!std::isfinite(x)) return Non_Finite(x, w, sm);
  std::string ip, fp;
  Fixed_Digits(std::fabs(x), d, k, ip, fp);
  bool neg = std::signbit(x);
  std::string sign = Sign_Text(neg, sm);
  if (w == 0) {
    if (ip == "0" && d > 0 && !keep_zero) ip.clear();
    return sign + ip + "." + fp;
  }
  std::string full = sign + ip + "." + fp;
  if (static_cast<int>(full.size()) <= w) return Right(full, w);
  if (ip == "0" && static_cast<int>(full.size()) - 1 <= w && d > 0) return Right(sign + "." + fp, w);
  return Stars(w);
}

// Exponent part: letter, sign and digits. `e` digits when given (>0), else 2 with
// the letter or 3 without it; `minimal` for the natural-width forms (w = 0).
bool Exponent_Text(int ex, int e, char letter, bool minimal, std::string& out) {
  int a = std::abs(ex);
  char sign = ex < 0 ? '-' : '+';
  std::string digits = std::to_string(a);
  if (minimal) {
    if (ex == 0) {
      out.clear();  // the natural-width forms omit a zero exponent
      return true;
    }
    if (e > 0 && static_cast<int>(digits.size()) < e) digits.insert(0, static_cast<std::size_t>(e) - digits.size(), '0');
    out = std::string(1, letter) + sign + digits;
    return true;
  }
  if (e > 0) {
    if (static_cast<int>(digits.size()) > e) return false;
    digits.insert(0, static_cast<std::size_t>(e) - digits.size(), '0');
    out = std::string(1, letter) + sign + digits;
    return true;
  }
  if (a <= 99) {
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    out = std::string(1, letter) + sign + digits;
    return true;
  }
  if (a <= 999) {
    out = std::string(1, sign) + digits;
    return true;
  }
  return false;
}

std::string Format_E(double x, int w, int d, int e, int k, char letter, const Sign_Mode& sm) {
  if (!std::isfinite(x)) return Non_Finite(x, w, sm);
  double ax = std::fabs(x);
  std::string sign = Sign_Text(std::signbit(x), sm);
  std::string digits;
  int e10 = 0;
  std::string mant;
  bool lead_zero = false;
  if (k <= 0) {
    int nsig = d + k;
    if (nsig <= 0) return Stars(w);
    Significant_Digits(ax, nsig, digits, e10);
    mant = "0." + std::string(static_cast<std::size_t>(-k), '0') + digits;
    lead_zero = true;
  } else {
    if (k >= d + 2) return Stars(w);
    Significant_Digits(ax, d + 1, digits, e10);
    mant = digits.substr(0, static_cast<std::size_t>(k)) + "." + digits.substr(static_cast<std::size_t>(k));
  }
  int ex = (ax == 0.0) ? 0 : e10 - k;
  std::string et;
  if (!Exponent_Text(ex, e, letter, w == 0, et)) return Stars(w);
  if (w == 0) return sign + mant + et;
  std::string full = sign + mant + et;
  if (static_cast<int>(full.size()) <= w) return Right(full, w);
  if (lead_zero && static_cast<int>(full.size()) - 1 <= w) return Right(sign + mant.substr(1) + et, w);
  return Stars(w);
}

std::string Format_ES(double x, int w, int d, int e, const Sign_Mode& sm) {
  if (!std::isfinite(x)) return Non_Finite(x, w, sm);
  double ax = std::fabs(x);
  std::string sign = Sign_Text(std::signbit(x), sm);
  std::string digits;
  int e10 = 0;
  Significant_Digits(ax, d + 1, digits, e10);
  int ex = (ax == 0.0) ? 0 : e10 - 1;
  std::string et;
  if (!Exponent_Text(ex, e, 'E', w == 0, et)) return Stars(w);
  std::string full = sign + digits.substr(0, 1) + "." + digits.substr(1) + et;
  return w == 0 ? full : Right(full, w);
}

std::string Format_EN(double x, int w, int d, int e, const Sign_Mode& sm) {
  if (!std::isfinite(x)) return Non_Finite(x, w, sm);
  double ax = std::fabs(x);
  std::string sign = Sign_Text(std::signbit(x), sm);
  std::string digits;
  int e10 = 0;
  int ex = 0;
  int nint = 1;
  if (ax != 0.0) {
    Significant_Digits(ax, d + 3, digits, e10);  // the exponent before rounding
    int p = e10 - 1;                             // |x| = d.ddd * 10^p
    ex = static_cast<int>(std::floor(p / 3.0)) * 3;
    nint = p - ex + 1;
    int e_new = 0;
    Significant_Digits(ax, nint + d, digits, e_new);
    if (e_new != e10) {
      // Rounding carried into the next power of ten: one more integer digit,
      // or the next exponent group.
      if (nint < 3) {
        ++nint;
      } else {
        ex += 3;
        nint = 1;
      }
      digits = "1" + std::string(static_cast<std::size_t>(nint + d - 1), '0');
    }
  } else {
    digits.assign(static_cast<std::size_t>(d + 1), '0');
  }
  std::string et;
  if (!Exponent_Text(ex, e, 'E', w == 0, et)) return Stars(w);
  std::string full = sign + digits.substr(0, static_cast<std::size_t>(nint)) + "." +
                     digits.substr(static_cast<std::size_t>(nint)) + et;
  return w == 0 ? full : Right(full, w);
}

// Gw.dEe for reals.
std::string Format_G_Real(double x, int w, int d, int e, int k, const Sign_Mode& sm) {
  if (!std::isfinite(x)) return Non_Finite(x, w, sm);
  int n = e > 0 ? e + 2 : 4;
  double ax = std::fabs(x);
  if (d < 0) d = 0;
  int e10 = 0;
  if (ax != 0.0) {
    std::string digits;
    Significant_Digits(ax, std::max(d, 1), digits, e10);
  }
  if (ax == 0.0 || (e10 >= 0 && e10 <= d && d > 0)) {
    int dec = ax == 0.0 ? d - 1 : d - e10;
    if (dec < 0) dec = 0;
    if (w == 0) return Format_F(x, 0, dec, 0, sm, true);
    std::string f = Format_F(x, w - n, dec, 0, sm);
    return f + std::string(static_cast<std::size_t>(n), ' ');
  }
  return Format_E(x, w, d, e, k, 'E', sm);
}

// List-directed layout of a real: 9 (single) or 17 (double) significant
// digits in a field of 16 or 25, fixed-point for 0.1 <= |x| < 10^digits
// (followed by the blanks of the exponent), else one digit before the point.
std::string List_Real(double x, bool single) {
  int nsig = single ? 9 : 17;
  int w = single ? 16 : 25;
  int e = single ? 2 : 3;
  int n = e + 2;
  Sign_Mode sm;
  if (!std::isfinite(x)) return Non_Finite(x, w, sm);
  double ax = std::fabs(x);
  std::string digits;
  int e10 = 0;
  Significant_Digits(ax, nsig, digits, e10);
  if (ax == 0.0 || (e10 >= 0 && e10 <= nsig)) {
    int dec = ax == 0.0 ? nsig - 1 : nsig - e10;
    return Format_F(x, w - n, dec, 0, sm) + std::string(static_cast<std::size_t>(n), ' ');
  }
  std::string et;
  Exponent_Text(e10 - 1, e, 'E', false, et);
  return Right(Sign_Text(std::signbit(x), sm) + digits.substr(0, 1) + "." + digits.substr(1) + et, w);
}

std::string Format_Integer(std::int64_t v, int w, int m, const Sign_Mode& sm) {
  std::string digits;
  if (!(v == 0 && m == 0)) {
    std::uint64_t a = v < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v)
                            : static_cast<std::uint64_t>(v);
    digits = std::to_string(a);
  }
  if (m > 0 && static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  std::string s = Sign_Text(v < 0, sm) + digits;
  if (w == 0) return s.empty() ? std::string(" ") : s;
  return Right(s, w);
}

std::string Format_Radix(std::int64_t v, int bytes, int base, int w, int m) {
  std::uint64_t u = static_cast<std::uint64_t>(v);
  if (bytes < 8) u &= (std::uint64_t{1} << (8 * bytes)) - 1;
  std::string digits;
  const char* sym = "0123456789ABCDEF";
  if (u == 0) {
    if (m != 0) digits = "0";
  }
  while (u) {
    digits.insert(digits.begin(), sym[u % static_cast<unsigned>(base)]);
    u /= static_cast<unsigned>(base);
  }
  if (m > 0 && static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  if (w == 0) return digits;
  return Right(digits, w);
}

std::string Format_Text(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

std::string Format_Logical(bool b, int w) {
  if (w <= 0) w = 1;
  return std::string(static_cast<std::size_t>(w - 1), ' ') + (b ? "T" : "F");
}

// One item with one data edit descriptor. Mismatched types print asterisks
// (integers are accepted where a real is expected).
std::string Edit_Item(const Node& nd, const Fortran_Item& it, int scale, const Sign_Mode& sm, bool& mismatch) {
  using K = Fortran_Item::Kind;
  mismatch = false;
  int width = nd.w < 0 ? 0 : nd.w;
  auto real_value = [&](double& x) -> bool {
    if (it.kind == K::Real_Single || it.kind == K::Real_Double) {
      x = it.r;
      return true;
    }
    if (it.kind == K::Integer) {
      x = static_cast<double>(it.i);
      return true;
    }
    return false;
  };
  double x = 0.0;
  switch (nd.desc) {
    case Desc::I:
      if (it.kind != K::Integer) break;
      return Format_Integer(it.i, width, nd.d, sm);
    case Desc::B:
    case Desc::O:
    case Desc::Z: {
      if (it.kind != K::Integer) break;
      int base = nd.desc == Desc::B ? 2 : (nd.desc == Desc::O ? 8 : 16);
      return Format_Radix(it.i, it.int_bytes, base, width, nd.d);
    }
    case Desc::F:
      if (!real_value(x)) break;
      return Format_F(x, width, nd.d, scale, sm);
    case Desc::E:
    case Desc::D:
      if (!real_value(x)) break;
      return Format_E(x, width, nd.d, nd.e, scale, nd.desc == Desc::D ? 'D' : 'E', sm);
    case Desc::ES:
      if (!real_value(x)) break;
      return Format_ES(x, width, nd.d, nd.e, sm);
    case Desc::EN:
      if (!real_value(x)) break;
      return Format_EN(x, width, nd.d, nd.e, sm);
    case Desc::G:
      switch (it.kind) {
        case K::Integer: return Format_Integer(it.i, width, -1, sm);
        case K::Logical: return Format_Logical(it.l, width == 0 ? 1 : width);
        case K::Text: return Format_Text(it.s, width == 0 ? -1 : width);
        default:
          if (width == 0 && nd.d < 0)  // G0: all the digits of the kind
            return Format_G_Real(it.r, 0, it.kind == K::Real_Single ? 9 : 17, -1, 0, sm);
          return Format_G_Real(it.r, width, nd.d, nd.e, scale, sm);
      }
    case Desc::L:
      if (it.kind != K::Logical) break;
      return Format_Logical(it.l, nd.w);
    case Desc::A:
      if (it.kind != K::Text) break;
      return Format_Text(it.s, nd.w);
  }
  mismatch = true;
  return Stars(width == 0 ? 1 : width);
}

// Output record under construction: characters are placed at the current
// column; positioning with X and T adds blanks only when something follows.
struct Out_Record {
  std::string buf;
  std::size_t pos = 0;
  void Put(std::string_view s) {
    if (pos > buf.size()) buf.resize(pos, ' ');
    if (pos + s.size() > buf.size()) buf.resize(pos + s.size(), ' ');
    buf.replace(pos, s.size(), s);
    pos += s.size();
  }
};

// Mode of one read or write statement (kP, SP/SS, BN/BZ).
struct Edit_Mode {
  int scale = 0;
  Sign_Mode sign;
  bool blank_zero = false;
  bool whole_numbers = false;  // a real field needs a digit before its exponent, as a list value does
};

void Apply_Mode(const Node& nd, Edit_Mode& m) {
  switch (nd.op) {
    case Op::Scale: m.scale = nd.n; break;
    case Op::Sign_Plus: m.sign.plus = true; break;
    case Op::Sign_Suppress:
    case Op::Sign_Default: m.sign.plus = false; break;
    case Op::Blank_Null: m.blank_zero = false; break;
    case Op::Blank_Zero: m.blank_zero = true; break;
    default: break;
  }
}

// ----------------------------------------------------------------------------
// Numbers that read back field by field
// ----------------------------------------------------------------------------
bool Is_Numeric_Item(const Node& nd, const Fortran_Item& it) {
  using K = Fortran_Item::Kind;
  if (it.kind != K::Integer && it.kind != K::Real_Single && it.kind != K::Real_Double) return false;
  switch (nd.desc) {
    case Desc::I:
    case Desc::F:
    case Desc::E:
    case Desc::D:
    case Desc::ES:
    case Desc::EN:
    case Desc::G: return true;
    default: return false;
  }
}

// The narrowest text of a number that reads back as its value: an integer with all its
// digits; a real in the layout of its descriptor at its natural width, the decimals of an
// F field kept, in exponent form with all the digits of its kind where a fixed form
// would pass 15 digits before the point.
std::string Natural_Number(const Node& nd, const Fortran_Item& it, const Edit_Mode& m) {
  using K = Fortran_Item::Kind;
  if (it.kind == K::Integer) return Format_Integer(it.i, 0, nd.desc == Desc::I ? nd.d : -1, m.sign);
  const int digits = it.kind == K::Real_Single ? 9 : 17;
  const double x = it.r;
  if (nd.desc == Desc::F && std::fabs(x) * std::pow(10.0, m.scale) < 1.0e15)
    return Format_F(x, 0, std::max(nd.d, 0), m.scale, m.sign, true);
  if (nd.desc == Desc::E || nd.desc == Desc::D || nd.desc == Desc::EN)
    return Format_E(x, 0, std::max(nd.d, 1), -1, 0, nd.desc == Desc::D ? 'D' : 'E', m.sign);
  return Format_ES(x, 0, digits - 1, -1, m.sign);
}

// Digits of a fixed-point text from its first non-zero digit on (the trailing zeros count:
// they are written).
int Shown_Digits(const std::string& text) {
  int digits = 0;
  bool leading = true;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  return digits;
}

// An F field of a single-precision value that its decimals would turn into another value
// on reading. A value given with at most six significant digits (an occupancy 0.166667 or
// 0.020833, as typed, that the layout would write 0.16667 or 0.02083) gets the fewest more
// decimals that read back as the same value, right-aligned in the field where they fit after
// a blank, else in a field as wide as they need. A computed value (seven to nine digits) of
// which the layout would show fewer than five (1/48 as 0.02083) gets as many more decimals
// as fit in the field after a blank, so that the columns stay; any other value keeps the
// layout's decimals.
void Single_Precision_Digits(const Node& nd, const Fortran_Item& it, const Edit_Mode& m, std::string& field) {
  if (nd.desc != Desc::F || it.kind != Fortran_Item::Kind::Real_Single || m.scale != 0 || field[0] == '*') return;
  const float value = static_cast<float>(it.r);
  // Read as a file reader reads it, whatever the locale of the process.
  const auto read = [](const std::string& text) {
    float back = 0.0f;
    const char* first = text.data() + (!text.empty() && text[0] == '+');
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), back);
    return error == std::errc() ? back : std::numeric_limits<float>::quiet_NaN();
  };
  const auto reads_back = [&](const std::string& text) { return read(text) == value; };
  const int d = std::max(nd.d, 0);
  const auto decimals = [&](int e) { return Format_F(it.r, 0, e, 0, m.sign, true); };
  const std::string shown = decimals(d);
  if (value == 0.0f || reads_back(shown)) return;
  // Nine significant digits always read back a single-precision value.
  const int zeros = std::max(0, -static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(value))))));
  int needed = d + 1;
  while (needed < d + 9 + zeros && !reads_back(decimals(needed))) ++needed;
  std::string text = decimals(needed);
  if (Shown_Digits(text) > 6) {
    if (Shown_Digits(shown) >= 5) return;
    while (needed > d && static_cast<int>(text.size()) >= nd.w) text = decimals(--needed);
    // Without the trailing digits that read back as nothing more, so that the value read
    // back is written the same way again.
    const float kept = read(text);
    for (int e = d; e < needed; ++e)
      if (read(decimals(e)) == kept) {
        text = decimals(e);
        break;
      }
  }
  field = static_cast<int>(text.size()) < nd.w ? Right(text, nd.w) : text;
}

// A number of a readable write: asterisks become the number's narrowest form, and a field
// that would touch the text before it gets one blank in front, so that a reader of
// blank-separated fields takes every number as written. Nothing changes after a "!"
// (the rest of the record is a comment). NaN and infinities have no form that reads back
// as a number: they are written as usual, apart from that blank, and counted. With
// `single_digits`, an F field of a single-precision value keeps the digits that
// Single_Precision_Digits gives it.
void Readable_Number(const Node& nd, const Fortran_Item& it, const Edit_Mode& m, const Out_Record& rec,
                     std::string& field, int& unreadable, bool single_digits) {
  if (!Is_Numeric_Item(nd, it) || field.empty()) return;
  const std::size_t start = rec.pos;
  if (rec.buf.find('!') < std::min(start, rec.buf.size())) return;
  if (it.kind != Fortran_Item::Kind::Integer && !std::isfinite(it.r))
    ++unreadable;
  else if (field[0] == '*' && field.find_first_not_of('*') == field.find_first_of(' '))  // G ends with blanks
    field = Natural_Number(nd, it, m);
  else if (single_digits)
    Single_Precision_Digits(nd, it, m, field);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool touches = start > 0 && start <= rec.buf.size() && !blank(rec.buf[start - 1]);
  if (touches && !blank(field[0])) field.insert(field.begin(), ' ');
}

// ----------------------------------------------------------------------------
// Reading fields
// ----------------------------------------------------------------------------
int Bad(std::string m) {
  Set_Io_Message(std::move(m));
  return Iostat_Bad_Value;
}

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }

// Prepares a numeric field: blanks removed (BN) or made zeros (BZ; leading
// blanks are dropped either way, and an all-blank field stays empty).
std::string Numeric_Field(std::string_view f, bool blank_zero) {
  std::size_t i = 0;
  while (i < f.size() && Is_Blank(f[i])) ++i;
  std::string s;
  std::size_t end = f.size();
  if (!blank_zero)
    for (; i < end; ++i) {
      if (!Is_Blank(f[i])) s += f[i];
    }
  else {
    std::size_t last = end;
    while (last > i && Is_Blank(f[last - 1])) --last;
    bool any = last > i;
    for (; i < end; ++i) s += Is_Blank(f[i]) ? '0' : f[i];
    if (!any) s.clear();
  }
  return s;
}

bool Parse_Int(const std::string& s, std::int64_t& v) {
  if (s.empty()) {
    v = 0;
    return true;
  }
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return false;
  unsigned __int128 acc = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    acc = acc * 10 + static_cast<unsigned>(s[i] - '0');
    if (acc > static_cast<unsigned __int128>(INT64_MAX) + 1) return false;
  }
  if (!neg && acc > static_cast<unsigned __int128>(INT64_MAX)) return false;
  v = neg ? static_cast<std::int64_t>(-static_cast<__int128>(acc)) : static_cast<std::int64_t>(acc);
  return true;
}

bool Ci_Equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (orvl::Upper_Char(a[i]) != orvl::Upper_Char(b[i])) return false;
  return true;
}

// Parses a real in Fortran input form, as gfortran reads it. `implied` decimals
// apply when the mantissa has no point (-1: none), `scale` when there is no
// exponent. An exponent needs a digit ("1E", "1+" are errors). A formatted field
// without a digit in its mantissa (".", "-", ".E5", "E1") reads as 0; a
// list-directed value needs one. Produces a C-library number text in `out` for
// exact conversion.
bool Real_Text(std::string s, int implied, int scale, bool list_directed, std::string& out) {
  if (s.empty()) {
    out = "0";
    return true;
  }
  std::size_t i = 0;
  std::string sign;
  if (s[0] == '+' || s[0] == '-') {
    if (s[0] == '-') sign = "-";
    i = 1;
  }
  std::string_view rest(s.data() + i, s.size() - i);
  if (Ci_Equal(rest, "INF") || Ci_Equal(rest, "INFINITY")) {
    out = sign + "inf";
    return true;
  }
  if (Ci_Equal(rest.substr(0, 3), "NAN") && (rest.size() == 3 || (rest[3] == '(' && rest.back() == ')'))) {
    out = "nan";
    return true;
  }
  std::string mant_int, mant_frac;
  bool point = false, any_digit = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      (point ? mant_frac : mant_int) += c;
      any_digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit && list_directed) return false;
  bool has_exp = false;
  long long ex = 0;
  if (i < s.size()) {
    char c = orvl::Upper_Char(s[i]);
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      ex = ex * 10 + (s[i] - '0');
      if (ex > 100000) ex = 100000;
    }
    if (eneg) ex = -ex;
    has_exp = true;
  }
  if (!any_digit) {
    // A bare sign reads as +0; with a point or an exponent the sign is kept.
    out = (point || has_exp) ? sign + "0" : "0";
    return true;
  }
  long long shift = 0;
  if (!point && implied > 0) shift -= implied;
  if (!has_exp) shift -= scale;
  out = sign + mant_int + (mant_frac.empty() ? "" : "." + mant_frac) + "e" + std::to_string(ex + shift);
  return true;
}

void Store_Real(const Fortran_Target& t, const std::string& text) {
  // The text is a number as Real_Text makes it: it reads whatever the locale.
  if (t.kind == Fortran_Target::Kind::Real_Single) {
    float v = 0.0f;
    Read_C_Real(text, v);
    *static_cast<float*>(t.p) = v;
  } else {
    double v = 0.0;
    Read_C_Real(text, v);
    *static_cast<double*>(t.p) = v;
  }
}

void Store_Text(const Fortran_Target& t, std::string_view s) {
  auto* str = static_cast<std::string*>(t.p);
  if (t.kind == Fortran_Target::Kind::Fixed_Text) {
    std::string r(s.substr(0, t.len));
    r.resize(t.len, ' ');
    *str = std::move(r);
  } else {
    *str = std::string(s);
  }
}

int Store_Int(const Fortran_Target& t, std::int64_t v, const char* what) {
  if (t.kind == Fortran_Target::Kind::Int32) {
    if (v < INT32_MIN || v > INT32_MAX) return Bad(std::string("Value overflowed during ") + what);
    *static_cast<std::int32_t*>(t.p) = static_cast<std::int32_t>(v);
  } else {
    *static_cast<std::int64_t*>(t.p) = v;
  }
  return Iostat_OK;
}

bool Is_Real_Target(const Fortran_Target& t) {
  return t.kind == Fortran_Target::Kind::Real_Single || t.kind == Fortran_Target::Kind::Real_Double;
}
bool Is_Int_Target(const Fortran_Target& t) {
  return t.kind == Fortran_Target::Kind::Int32 || t.kind == Fortran_Target::Kind::Int64;
}
bool Is_Text_Target(const Fortran_Target& t) {
  return t.kind == Fortran_Target::Kind::Text || t.kind == Fortran_Target::Kind::Fixed_Text;
}

bool Parse_Logical(std::string_view f, bool& v) {
  std::size_t i = 0;
  while (i < f.size() && Is_Blank(f[i])) ++i;
  if (i < f.size() && f[i] == '.') ++i;
  if (i >= f.size()) return false;
  char c = orvl::Upper_Char(f[i]);
  if (c == 'T') {
    v = true;
    return true;
  }
  if (c == 'F') {
    v = false;
    return true;
  }
  return false;
}

// Input record being read by a formatted read.
struct In_Record {
  std::string rec;
  std::size_t pos = 0;
  // Field of w characters from the current column; a comma inside a numeric
  // field ends it early (and is consumed). Of a field that runs past the end of
  // the record only the characters the record holds are taken, as gfortran does:
  // the padding blanks are not zeros under BZ, an A field is as short as what is
  // left, and a declared width of 10^8 costs nothing.
  std::string Field(int w, bool numeric) {
    std::string f;
    std::size_t end = pos + static_cast<std::size_t>(std::max(w, 0));
    std::size_t stop = std::min(end, rec.size());
    if (pos < stop) {
      std::string_view v(rec.data() + pos, stop - pos);
      if (numeric) {
        auto c = v.find(',');
        if (c != std::string_view::npos) {
          f = std::string(v.substr(0, c));
          pos += c + 1;
          return f;
        }
      }
      f = std::string(v);
    }
    pos = end;
    return f;
  }
};

int Read_Item(const Node& nd, const Fortran_Target& t, In_Record& r, const Edit_Mode& m, int item_no) {
  using K = Fortran_Target::Kind;
  std::string where = " (item " + std::to_string(item_no) + ")";
  Desc desc = nd.desc;
  if (desc == Desc::G) {
    if (Is_Int_Target(t)) desc = Desc::I;
    else if (Is_Real_Target(t)) desc = Desc::F;
    else if (t.kind == K::Logical) desc = Desc::L;
    else desc = Desc::A;
  }
  switch (desc) {
    case Desc::I:
    case Desc::B:
    case Desc::O:
    case Desc::Z: {
      std::string f = Numeric_Field(r.Field(nd.w, true), m.blank_zero);
      if (!Is_Int_Target(t)) return Bad("Integer edit descriptor for a non-integer item" + where);
      std::int64_t v = 0;
      if (desc == Desc::I) {
        if (!Parse_Int(f, v)) return Bad("Bad value during integer read" + where);
      } else {
        int base = desc == Desc::B ? 2 : (desc == Desc::O ? 8 : 16);
        if (!f.empty()) {
          errno = 0;
          char* endp = nullptr;
          unsigned long long u = std::strtoull(f.c_str(), &endp, base);
          if (*endp || errno) return Bad("Bad value during integer read" + where);
          v = static_cast<std::int64_t>(u);
        }
      }
      return Store_Int(t, v, "integer read");
    }
    case Desc::F:
    case Desc::E:
    case Desc::EN:
    case Desc::ES:
    case Desc::D: {
      std::string f = Numeric_Field(r.Field(nd.w, true), m.blank_zero);
      std::string text;
      if (!Real_Text(f, nd.d, m.scale, m.whole_numbers && !f.empty(), text))
        return Bad("Bad value during floating point read" + where);
      if (Is_Real_Target(t)) {
        Store_Real(t, text);
        return Iostat_OK;
      }
      return Bad("Real edit descriptor for a non-real item" + where);
    }
    case Desc::L: {
      std::string f = r.Field(nd.w, true);
      if (t.kind != K::Logical) return Bad("L edit descriptor for a non-logical item" + where);
      bool v = false;
      if (!Parse_Logical(f, v)) return Bad("Bad logical value" + where);
      *static_cast<bool*>(t.p) = v;
      return Iostat_OK;
    }
    case Desc::A: {
      if (!Is_Text_Target(t)) return Bad("A edit descriptor for a non-character item" + where);
      if (nd.w < 0) {
        if (t.kind == K::Fixed_Text) {
          Store_Text(t, r.Field(static_cast<int>(t.len), false));
        } else {
          std::string f = r.pos < r.rec.size() ? r.rec.substr(r.pos) : std::string();
          r.pos = std::max(r.pos, r.rec.size());
          Store_Text(t, f);
        }
        return Iostat_OK;
      }
      std::string f = r.Field(nd.w, false);
      if (t.kind == K::Fixed_Text && f.size() > t.len) f = f.substr(f.size() - t.len);
      Store_Text(t, f);
      return Iostat_OK;
    }
    default:
      return Iostat_OK;
  }
}

// ----------------------------------------------------------------------------
// List-directed input
// ----------------------------------------------------------------------------
class List_Reader {
 public:
  List_Reader(std::string_view first, const Record_Source& more) : rec_(first), more_(more) {}

  enum class Token_Kind { Value, Null, Slash, End };

  // Next value of the input; handles separators, null values and record ends.
  Token_Kind Next(std::string& token, bool& quoted, bool& error) {
    error = false;
    quoted = false;
    if (repeat_left_ > 0) {
      --repeat_left_;
      token = repeat_token_;
      quoted = repeat_quoted_;
      return repeat_null_ ? Token_Kind::Null : Token_Kind::Value;
    }
    if (!Skip_Blanks_And_Records()) return Token_Kind::End;
    if (after_value_ && rec_[pos_] == ',') {
      // The comma that separates this value from the previous one; blanks and
      // record ends may stand on either side of it.
      ++pos_;
      after_value_ = false;
      if (!Skip_Blanks_And_Records()) return Token_Kind::End;
    }
    after_value_ = false;
    char c = rec_[pos_];
    if (c == '/') {
      ++pos_;
      return Token_Kind::Slash;
    }
    if (c == ',') {
      // A comma right after a separator (or at the start) stands for a null value.
      ++pos_;
      return Token_Kind::Null;
    }
    if (c == '\'' || c == '"') {
      if (!Quoted(token)) {
        error = true;
        return Token_Kind::End;
      }
      quoted = true;
      after_value_ = true;
      return Token_Kind::Value;
    }
    std::string t = Undelimited();
    after_value_ = true;
    // Repeat count r*c or r* (r null values).
    auto star = t.find('*');
    if (star != std::string::npos && star > 0 &&
        std::all_of(t.begin(), t.begin() + static_cast<long>(star), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      long r = std::strtol(t.substr(0, star).c_str(), nullptr, 10);
      if (r <= 0) {
        error = true;
        return Token_Kind::End;
      }
      std::string v = t.substr(star + 1);
      bool null_value = v.empty();
      bool q = false;
      if (null_value && pos_ < rec_.size() && (rec_[pos_] == '\'' || rec_[pos_] == '"')) {
        if (!Quoted(v)) {
          error = true;
          return Token_Kind::End;
        }
        q = true;
        null_value = false;
      }
      repeat_token_ = v;
      repeat_quoted_ = q;
      repeat_null_ = null_value;
      repeat_left_ = r - 1;
      token = v;
      quoted = q;
      return null_value ? Token_Kind::Null : Token_Kind::Value;
    }
    token = std::move(t);
    return Token_Kind::Value;
  }

 private:
  std::string rec_;
  std::size_t pos_ = 0;
  const Record_Source& more_;
  long repeat_left_ = 0;
  std::string repeat_token_;
  bool repeat_quoted_ = false;
  bool repeat_null_ = false;
  bool after_value_ = false;  // a value was read; a comma next is its separator

  bool Next_Record() {
    if (!more_) return false;
    std::string next;
    if (!more_(next)) return false;
    rec_ = std::move(next);
    pos_ = 0;
    return true;
  }

  bool Skip_Blanks_And_Records() {
    for (;;) {
      while (pos_ < rec_.size() && Is_Blank(rec_[pos_])) ++pos_;
      if (pos_ < rec_.size()) return true;
      if (!Next_Record()) return false;
    }
  }

  std::string Undelimited() {
    std::size_t start = pos_;
    while (pos_ < rec_.size() && !Is_Blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/') ++pos_;
    return rec_.substr(start, pos_ - start);
  }

  bool Quoted(std::string& out) {
    char q = rec_[pos_++];
    out.clear();
    for (;;) {
      if (pos_ >= rec_.size()) {
        if (!Next_Record()) return false;  // unterminated string at end of file
        continue;                          // a record end inside a string adds nothing
      }
      char c = rec_[pos_++];
      if (c == q) {
        if (pos_ < rec_.size() && rec_[pos_] == q) {
          out += q;
          ++pos_;
          continue;
        }
        return true;
      }
      out += c;
    }
  }
};

bool Parse_List_Int(const std::string& s, std::int64_t& v) {
  if (s.empty()) return false;
  return Parse_Int(s, v);
}

}  // namespace

// ----------------------------------------------------------------------------
// Public interface
// ----------------------------------------------------------------------------
const std::string& Fortran_Io_Message() { return g_io_message; }

void Set_Fortran_Io_Message(std::string message) { g_io_message = std::move(message); }

bool Fortran_Format_Valid(std::string_view format) { return Get_Format(format)->ok; }

namespace {

// The records of one write statement; with `readable` numbers that would not read back
// field by field are written as Readable_Number says, and those with no readable form are
// counted there.
std::vector<std::string> Write_Records(std::string_view format, std::span<const Fortran_Item> items,
                                       int* unreadable, bool single_digits = false) {
  std::vector<std::string> records;
  auto fp = Get_Format(format);
  const Parsed_Format& f = *fp;
  if (!f.ok) {
    Set_Io_Message(f.error);
    return records;
  }
  if (!f.has_data && !items.empty()) {
    Set_Io_Message("Format \"" + std::string(format) + "\" has no data edit descriptor for the output items");
    return records;
  }
  g_io_message.clear();
  Format_Walker walker(f);
  Out_Record rec;
  Edit_Mode mode;
  std::size_t next_item = 0;
  bool any_mismatch = false;
  for (;;) {
    const Node* nd = walker.Next();
    if (!nd) {
      if (next_item >= items.size()) break;
      records.push_back(std::move(rec.buf));
      rec = Out_Record();
      walker.Revert();
      continue;
    }
    switch (nd->op) {
      case Op::Data: {
        if (next_item >= items.size()) goto done;
        bool mismatch = false;
        std::string field = Edit_Item(*nd, items[next_item], mode.scale, mode.sign, mismatch);
        if (unreadable && !mismatch) Readable_Number(*nd, items[next_item], mode, rec, field, *unreadable, single_digits);
        rec.Put(field);
        any_mismatch |= mismatch;
        ++next_item;
        break;
      }
      case Op::Literal: rec.Put(nd->text); break;
      case Op::X:
      case Op::TR: rec.pos += static_cast<std::size_t>(nd->n); break;
      case Op::T: rec.pos = static_cast<std::size_t>(nd->n - 1); break;
      case Op::TL: rec.pos = rec.pos > static_cast<std::size_t>(nd->n) ? rec.pos - static_cast<std::size_t>(nd->n) : 0; break;
      case Op::Slash:
        records.push_back(std::move(rec.buf));
        rec = Out_Record();
        break;
      case Op::Colon:
        if (next_item >= items.size()) goto done;
        break;
      default: Apply_Mode(*nd, mode); break;
    }
  }
done:
  records.push_back(std::move(rec.buf));
  if (any_mismatch) Set_Io_Message("An output item does not match its edit descriptor in \"" + std::string(format) + "\"");
  return records;
}

}  // namespace

std::vector<std::string> Fortran_Write_Records_Items(std::string_view format, std::span<const Fortran_Item> items) {
  return Write_Records(format, items, nullptr);
}

std::vector<std::string> Fortran_Write_Readable_Items(std::string_view format, std::span<const Fortran_Item> items,
                                                      int& unreadable) {
  return Write_Records(format, items, &unreadable);
}

std::vector<std::string> Fortran_Write_Model_Items(std::string_view format, std::span<const Fortran_Item> items,
                                                   int& unreadable) {
  return Write_Records(format, items, &unreadable, true);
}

std::string List_Write_Items(std::span<const Fortran_Item> items) {
  using K = Fortran_Item::Kind;
  std::string out;
  bool previous_text = false;
  bool first = true;
  for (const Fortran_Item& it : items) {
    if (first || !(it.kind == K::Text && previous_text)) out += ' ';
    first = false;
    previous_text = it.kind == K::Text;
    switch (it.kind) {
      case K::Integer: {
        int w = it.int_bytes >= 8 ? 20 : (it.int_bytes == 4 ? 11 : (it.int_bytes == 2 ? 6 : 4));
        out += Format_Integer(it.i, w, -1, Sign_Mode());
        break;
      }
      case K::Real_Single: out += List_Real(it.r, true); break;
      case K::Real_Double: out += List_Real(it.r, false); break;
      case K::Text: out += it.s; break;
      case K::Logical: out += it.l ? "T" : "F"; break;
    }
  }
  return out;
}

namespace {

int Formatted_Read(std::string_view record, std::string_view format, std::span<const Fortran_Target> targets,
                   const Record_Source& more, bool whole_numbers) {
  auto fp = Get_Format(format);
  const Parsed_Format& f = *fp;
  if (!f.ok) {
    Set_Io_Message(f.error);
    return Iostat_Format;
  }
  if (!f.has_data && !targets.empty()) {
    Set_Io_Message("Format \"" + std::string(format) + "\" has no data edit descriptor for the input items");
    return Iostat_Format;
  }
  g_io_message.clear();
  Format_Walker walker(f);
  In_Record rec;
  rec.rec = std::string(record);
  Edit_Mode mode;
  mode.whole_numbers = whole_numbers;
  std::size_t next = 0;
  auto next_record = [&]() -> bool {
    std::string line;
    if (!more || !more(line)) return false;
    rec.rec = std::move(line);
    rec.pos = 0;
    return true;
  };
  for (;;) {
    const Node* nd = walker.Next();
    if (!nd) {
      if (next >= targets.size()) return Iostat_OK;
      if (!next_record()) {
        Set_Io_Message("End of file");
        return Iostat_End;
      }
      walker.Revert();
      continue;
    }
    switch (nd->op) {
      case Op::Data: {
        if (next >= targets.size()) return Iostat_OK;
        int ios = Read_Item(*nd, targets[next], rec, mode, static_cast<int>(next) + 1);
        if (ios != Iostat_OK) return ios;
        ++next;
        break;
      }
      case Op::Literal: rec.pos += nd->text.size(); break;
      case Op::X:
      case Op::TR: rec.pos += static_cast<std::size_t>(nd->n); break;
      case Op::T: rec.pos = static_cast<std::size_t>(nd->n - 1); break;
      case Op::TL: rec.pos = rec.pos > static_cast<std::size_t>(nd->n) ? rec.pos - static_cast<std::size_t>(nd->n) : 0; break;
      case Op::Slash:
        if (!next_record()) {
          Set_Io_Message("End of file");
          return Iostat_End;
        }
        break;
      case Op::Colon:
        if (next >= targets.size()) return Iostat_OK;
        break;
      default: Apply_Mode(*nd, mode); break;
    }
  }
}

}  // namespace

int Fortran_Read_Targets(std::string_view record, std::string_view format, std::span<const Fortran_Target> targets,
                         const Record_Source& more) {
  return Formatted_Read(record, format, targets, more, false);
}

int Fortran_Read_Whole_Targets(std::string_view record, std::string_view format,
                               std::span<const Fortran_Target> targets, const Record_Source& more) {
  return Formatted_Read(record, format, targets, more, true);
}

int List_Read_Targets(std::string_view record, std::span<const Fortran_Target> targets, const Record_Source& more) {
  using K = Fortran_Target::Kind;
  g_io_message.clear();
  List_Reader reader(record, more);
  for (std::size_t n = 0; n < targets.size(); ++n) {
    const Fortran_Target& t = targets[n];
    std::string token;
    bool quoted = false, error = false;
    auto kind = reader.Next(token, quoted, error);
    std::string item = std::to_string(n + 1);
    if (error) return Bad("Bad repeat count or unterminated character value in item " + item + " of list input");
    if (kind == List_Reader::Token_Kind::End) {
      Set_Io_Message("End of file");
      return Iostat_End;
    }
    if (kind == List_Reader::Token_Kind::Slash) return Iostat_OK;
    if (kind == List_Reader::Token_Kind::Null) continue;
    switch (t.kind) {
      case K::Int32:
      case K::Int64: {
        std::int64_t v = 0;
        if (quoted || !Parse_List_Int(token, v)) return Bad("Bad integer for item " + item + " in list input");
        int ios = Store_Int(t, v, ("item " + item + " of list input").c_str());
        if (ios != Iostat_OK) return ios;
        break;
      }
      case K::Real_Single:
      case K::Real_Double: {
        std::string text;
        if (quoted || token.empty() || !Real_Text(token, -1, 0, true, text))
          return Bad("Bad real number in item " + item + " of list input");
        Store_Real(t, text);
        break;
      }
      case K::Logical: {
        bool v = false;
        if (quoted || !Parse_Logical(token, v)) return Bad("Bad logical value for item " + item + " in list input");
        *static_cast<bool*>(t.p) = v;
        break;
      }
      case K::Text:
      case K::Fixed_Text: Store_Text(t, token); break;
    }
  }
  return Iostat_OK;
}

std::string Apart_Integer_Descriptor(std::int64_t value, int width) {
  const int taken = static_cast<int>(std::to_string(value).size());
  return "I" + std::to_string(taken < width ? width : taken + 1);
}

}  // namespace orvl
