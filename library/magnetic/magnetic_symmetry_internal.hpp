// magnetic_symmetry_internal.hpp
// Helpers shared by the sources of the magnetic-symmetry module: small matrix
// tests and products, text cutting and the splitting of magnetic operator texts.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/magnetic/magnetic_symmetry.hpp"

namespace orvl::magnetic_detail {

inline constexpr Int_Matrix_3x3 Identity_3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
inline constexpr Int_Matrix_3x3 Minus_Identity_3{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

/// The first n characters of `s` (the whole of it when shorter).
inline std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

/// Position (from 0) of `part` in `text`, or npos.
inline std::size_t Find(std::string_view text, std::string_view part) { return text.find(part); }

/// phase x det(R) x R: the action on an axial vector of (R, time inversion `phase`).
Int_Matrix_3x3 Moment_Rotation(const Int_Matrix_3x3& R, int32_t phase);
Int_Matrix_3x3 Negated(const Int_Matrix_3x3& R);
/// f x R.
Int_Matrix_3x3 Scaled(const Int_Matrix_3x3& R, int32_t f);
float Abs_Sum(const Real_Vector_3& v);

/// The position and moment texts of a magnetic operator as MagSym_Op_To_Text writes it,
/// in the magnetic-CIF form ("x,y,z mx,my,mz +1") or the bracket form ("(x,y,z;u,v,w)"),
/// each cut to 40 characters.
void Magnetic_Op_Texts(const Int_Matrix_3x3& R, const Int_Matrix_3x3& M, const Real_Vector_3& t, bool mcif,
                       std::string& position, std::string& moment);

/// Centred, Centrosymmetry_Text, Centre_Coord of a group from its first n operators:
/// 2 for -1 (no time inversion) at the origin, 0 for one away from it, 1 for none.
void Set_Centring_Code(Magnetic_Space_Group_Type& g, int32_t n);

/// Text of a field: `s` left-adjusted, cut to n characters and trimmed.
std::string Field(std::string_view s, std::size_t n);

}  // namespace orvl::magnetic_detail
