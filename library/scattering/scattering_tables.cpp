// scattering_tables.cpp
// Fill and release of the scattering and chemical tables, and the element
// look-ups by symbol. The constant rows come from the generated sources
// scattering_tables_{elements,xray,dispersion,magnetic}.cpp.
#include "library/scattering/scattering_tables.hpp"

#include <algorithm>
#include <bitset>

#include "library/scattering/scattering_tables_data.hpp"
#include "library/text/fixed_text.hpp"
#include "library/text/text_utilities.hpp"

namespace orvl {

namespace {

namespace data = scattering_tables_data;

/// Sizes `table` to `n` entries when it is absent; a present table keeps its storage.
/// A table whose size a caller has changed is brought back to `n` entries, so the fill
/// never writes past its end.
template <class T>
void Create_Table(std::vector<T>& table, std::size_t n) {
  if (table.size() != n) table.resize(n);
}

/// Releases the storage of a table, leaving it absent.
template <class T>
void Release_Table(std::vector<T>& table) {
  std::vector<T>().swap(table);
}

template <std::size_t N>
std::array<float, N> To_Array(const float (&v)[N]) {
  std::array<float, N> a{};
  std::copy(v, v + N, a.begin());
  return a;
}

void Fill_Magnetic(std::vector<Magnetic_Form_Type>& table, const data::Magnetic_Row* rows, std::size_t n) {
  Create_Table(table, n);
  for (std::size_t i = 0; i < n; ++i) {
    table[i].Label = Pad_Text(rows[i].Label, 4);
    table[i].Coeff = To_Array(rows[i].Coeff);
  }
}

/// The first two characters of `symbol`, blank-padded, in upper case.
std::string Working_Symbol(std::string_view symbol) { return Upper_Case(Pad_Text(symbol, 2)); }

/// The working symbol of the look-ups that blank a second character other than a letter.
std::string Letter_Symbol(std::string_view symbol) {
  std::string s = Working_Symbol(symbol);
  if (s[1] < 'A' || s[1] > 'Z') s[1] = ' ';
  return s;
}

/// First element whose symbol equals `working` (two characters), filling the table first.
const Element_Data_Type* Find_Element(const std::string& working) {
  if (Element_Table.empty()) Set_Chem_Info();
  for (const Element_Data_Type& e : Element_Table)
    if (e.Symbol == working) return &e;
  return nullptr;
}

/// value = the field of the element `working`, or `not_found` when it is not in the table.
void Look_Up(const std::string& working, float Element_Data_Type::*field, float not_found, float& value) {
  value = not_found;
  if (const Element_Data_Type* e = Find_Element(working)) value = e->*field;
}

}  // namespace

// ---------------------------------------------------------------------------
// Chemical elements
// ---------------------------------------------------------------------------
void Set_Chem_Info() {
  Create_Table(Element_Table, data::Element_Row_Count);
  for (std::size_t i = 0; i < data::Element_Row_Count; ++i) {
    const data::Element_Row& r = data::Element_Rows[i];
    Element_Data_Type& e = Element_Table[i];
    e.Symbol = Pad_Text(r.Symbol, 2);
    e.Name = Pad_Text(r.Name, 12);
    e.Atomic_Number = r.Atomic_Number;
    e.Atomic_Weight = r.Atomic_Weight;
    e.Covalent_Radius = r.Covalent_Radius;
    e.Waals_Radius = r.Waals_Radius;
    e.Atomic_Volume = r.Atomic_Volume;
    std::copy(r.Oxidation_States, r.Oxidation_States + 5, e.Oxidation_States.begin());
    e.Ionic_Radii = To_Array(r.Ionic_Radii);
    e.Scatt_Length = r.Scatt_Length;
    e.Incoh_Cross_Section = r.Incoh_Cross_Section;
    e.Abs_Cross_Section = r.Abs_Cross_Section;
  }
}

void Free_Chem_Info_Table() { Release_Table(Element_Table); }

void Get_Atomic_Mass(std::string_view symbol, float& mass) {
  Look_Up(Working_Symbol(symbol), &Element_Data_Type::Atomic_Weight, 0.0f, mass);
}

void Get_Atomic_Volume(std::string_view symbol, float& volume) {
  Look_Up(Working_Symbol(symbol), &Element_Data_Type::Atomic_Volume, 0.0f, volume);
}

void Get_Covalent_Radius(std::string_view symbol, float& radius) {
  Look_Up(Letter_Symbol(symbol), &Element_Data_Type::Covalent_Radius, 1.4f, radius);
}

void Get_Neutron_Scatt_Length(std::string_view symbol, float& length) {
  Look_Up(Letter_Symbol(symbol), &Element_Data_Type::Scatt_Length, 0.0f, length);
}

void Get_Incoh_Cross_Section(std::string_view symbol, float& cross_section) {
  Look_Up(Letter_Symbol(symbol), &Element_Data_Type::Incoh_Cross_Section, 0.0f, cross_section);
}

void Get_Abs_Cross_Section(std::string_view symbol, float& cross_section) {
  Look_Up(Letter_Symbol(symbol), &Element_Data_Type::Abs_Cross_Section, 0.0f, cross_section);
}

void Get_Ionic_Radius(std::string_view symbol, int32_t valence, float& radius) {
  radius = 0.0f;
  const Element_Data_Type* e = Find_Element(Letter_Symbol(symbol));
  if (e == nullptr) return;
  for (std::size_t j = 0; j < e->Oxidation_States.size(); ++j) {
    if (e->Oxidation_States[j] == valence) {
      radius = e->Ionic_Radii[j];
      return;
    }
  }
}

void Get_Chem_Symbol(std::string_view label, std::string& symbol) {
  std::string s = Pad_Text(Adjust_Left(label), 2);
  if (std::string_view("1234567890+-.").find(s[1]) != std::string_view::npos) s[1] = ' ';
  s = Upper_Case(s);
  s[1] = Lower_Case(s.substr(1, 1))[0];
  symbol = s;
}

void Get_Chem_Symbol(std::string_view label, std::string& symbol, int32_t& atomic_number) {
  Get_Chem_Symbol(label, symbol);
  if (const Element_Data_Type* e = Find_Element(Working_Symbol(symbol))) atomic_number = e->Atomic_Number;
}

namespace {

/// The key of a symbol of one or two characters: the first, and the second or 0.
constexpr std::size_t Symbol_Key(char first, char second) {
  return static_cast<std::size_t>(static_cast<unsigned char>(first)) * 256u + static_cast<unsigned char>(second);
}

/// The keys of the element symbols, in upper case: the readers ask of every atom whether a
/// word names an element, so the rows are looked at once, not at every question.
const std::bitset<65536>& Element_Symbol_Keys() {
  static const std::bitset<65536> keys = [] {
    std::bitset<65536> k;
    for (const data::Element_Row& r : data::Element_Rows) {
      // Entries without a name, and the zero scatterer, are no elements.
      const std::string_view s(r.Symbol), name(r.Name);
      if (name.empty() || name == "Zero-scatter" || s.empty() || s.size() > 2) continue;
      k.set(Symbol_Key(s[0], s.size() == 2 ? s[1] : '\0'));
    }
    return k;
  }();
  return keys;
}

}  // namespace

bool Is_Element_Symbol(std::string_view symbol) {
  std::size_t first = 0, last = symbol.size();
  while (first < last && symbol[first] == ' ') ++first;
  while (last > first && symbol[last - 1] == ' ') --last;
  const std::size_t n = last - first;
  // A NUL byte is no letter of a symbol, and no key's missing second character.
  if (n == 0 || n > 2 || (n == 2 && symbol[first + 1] == '\0')) return false;
  const char second = n == 2 ? Upper_Char(symbol[first + 1]) : '\0';
  return Element_Symbol_Keys()[Symbol_Key(Upper_Char(symbol[first]), second)];
}

namespace {

bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Digit_Char(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Normalised_Species(std::string_view symbol) {
  const std::string s = Trim_Text(Adjust_Left(symbol));
  std::size_t letters = 0;
  while (letters < s.size() && letters < 2 && Is_Letter(s[letters])) ++letters;
  if (letters == 2 && !Is_Element_Symbol(s.substr(0, 2))) letters = 1;
  if (letters == 0 || !Is_Element_Symbol(s.substr(0, letters))) return s;
  std::string element = Upper_Case(s.substr(0, 1)) + Lower_Case(s.substr(1, letters - 1));
  // The charge: digits and a sign, in either order ("4+", "+4"), or a sign alone.
  const std::string rest = s.substr(letters);
  if (rest.empty()) return element;
  const std::size_t sign = rest.find_first_of("+-");
  if (sign == std::string::npos || rest.find_first_of("+-", sign + 1) != std::string::npos) return s;
  const std::string digits = rest.substr(0, sign) + rest.substr(sign + 1);
  if (!std::all_of(digits.begin(), digits.end(), Is_Digit_Char)) return s;
  if (sign != 0 && sign + 1 != rest.size()) return s;  // digits on both sides of the sign
  const int32_t charge = digits.empty() ? 1 : std::stoi(digits.substr(0, 3));
  if (charge == 0) return element;
  return element + rest[sign] + std::to_string(charge);
}

int32_t Species_Charge(std::string_view normalised) {
  const std::string s(normalised);
  const std::size_t sign = s.find_first_of("+-");
  if (sign == std::string::npos) return 0;
  const std::string digits = s.substr(sign + 1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), Is_Digit_Char)) return 0;
  const int32_t charge = std::stoi(digits.substr(0, 3));
  return s[sign] == '-' ? -charge : charge;
}

// ---------------------------------------------------------------------------
// X-ray form factors and anomalous dispersion
// ---------------------------------------------------------------------------
void Set_Xray_Form_Table() {
  Create_Table(Xray_Coeff_Table, data::Xray_Row_Count);
  for (std::size_t i = 0; i < data::Xray_Row_Count; ++i) {
    const data::Xray_Row& r = data::Xray_Rows[i];
    Xray_Coeff_Type& x = Xray_Coeff_Table[i];
    x.Label = Pad_Text(r.Label, 4);
    x.Z = r.Z;
    x.a = To_Array(r.a);
    x.b = To_Array(r.b);
    x.c = r.c;
  }
}

void Free_Xray_Form_Table() { Release_Table(Xray_Coeff_Table); }

void Set_Anomalous_Scattering_Table() {
  Create_Table(Dispersion_Table, data::Dispersion_Row_Count);
  for (std::size_t i = 0; i < data::Dispersion_Row_Count; ++i) {
    const data::Dispersion_Row& r = data::Dispersion_Rows[i];
    Dispersion_Type& d = Dispersion_Table[i];
    d.Symbol = Pad_Text(r.Symbol, 2);
    d.Dfp = To_Array(r.Dfp);
    d.Dfpp = To_Array(r.Dfpp);
  }
}

void Free_Anomalous_Scattering_Table() { Release_Table(Dispersion_Table); }

// ---------------------------------------------------------------------------
// Magnetic form factors
// ---------------------------------------------------------------------------
void Set_Magnetic_Form_Table() {
  Fill_Magnetic(Magnetic_Form, data::J0_Rows, data::J0_Row_Count);
  Fill_Magnetic(Magnetic_j2, data::J2_Rows, data::J2_Row_Count);
  Fill_Magnetic(Magnetic_j4, data::J4_Rows, data::J4_Row_Count);
  Fill_Magnetic(Magnetic_j6, data::J6_Rows, data::J6_Row_Count);
}

void Remove_Magnetic_Form() {
  Release_Table(Magnetic_Form);
  Release_Table(Magnetic_j2);
  Release_Table(Magnetic_j4);
  Release_Table(Magnetic_j6);
}

int32_t Magnetic_Form_Position(std::string_view label) {
  const std::string key = Pad_Text(label, 4);
  for (std::size_t i = 0; i < Magnetic_Form.size(); ++i)
    if (Magnetic_Form[i].Label == key) return static_cast<int32_t>(i + 1);
  return 0;
}

}  // namespace orvl
