// candidate_set.hpp
// The repeat test of the reflection generators: a set of real index triples in which a
// probe finds the stored triples that lie within a tolerance of it in every component.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "library/reflections/hkl_utilities.hpp"

namespace ks {

// ---------------------------------------------------------------------------
// Repeat test of the satellites: a hash of the candidates on a grid of cells much wider
// than the tolerance. A probe looks in the cell of the point and, along an axis, in the
// neighbouring cell only when the point lies within the tolerance of that border, so it
// finds exactly the stored candidates within the tolerance in every component.
// ---------------------------------------------------------------------------
class Candidate_Set {
 public:
  explicit Candidate_Set(float tolerance) : t_(tolerance) {}
  std::size_t Size() const { return stored_.size(); }
  void Add(const orvl::HklR_Vector& c) {
    cells_[Key(Cell(c))].push_back(static_cast<std::int32_t>(stored_.size()));
    stored_.push_back(c);
  }
  /// A stored q with every component of c - q below the tolerance in magnitude.
  bool Contains(const orvl::HklR_Vector& c) const {
    const std::array<std::int64_t, 3> base = Cell(c);
    std::array<std::array<std::int64_t, 2>, 3> range{};
    for (std::size_t i = 0; i < 3; ++i) {
      const double lo = static_cast<double>(base[i]) * Grid, x = c[i];
      range[i] = {base[i] - (x - lo < t_ ? 1 : 0), base[i] + (lo + Grid - x <= t_ ? 1 : 0)};
    }
    for (std::int64_t i = range[0][0]; i <= range[0][1]; ++i)
      for (std::int64_t j = range[1][0]; j <= range[1][1]; ++j)
        for (std::int64_t k = range[2][0]; k <= range[2][1]; ++k) {
          const auto it = cells_.find(Key({i, j, k}));
          if (it == cells_.end()) continue;
          for (std::int32_t q : it->second)
            if (Close(c, stored_[static_cast<std::size_t>(q)])) return true;
        }
    return false;
  }

 private:
  static constexpr double Grid = 1.0 / 64.0;
  static std::array<std::int64_t, 3> Cell(const orvl::HklR_Vector& c) {
    return {static_cast<std::int64_t>(std::floor(c[0] / Grid)), static_cast<std::int64_t>(std::floor(c[1] / Grid)),
            static_cast<std::int64_t>(std::floor(c[2] / Grid))};
  }
  static std::uint64_t Key(const std::array<std::int64_t, 3>& g) {
    std::uint64_t k = 1469598103934665603ull;
    for (std::int64_t v : g) k = (k ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
    return k;
  }
  bool Close(const orvl::HklR_Vector& a, const orvl::HklR_Vector& b) const {
    return std::abs(a[0] - b[0]) < t_ && std::abs(a[1] - b[1]) < t_ && std::abs(a[2] - b[2]) < t_;
  }
  float t_;
  std::vector<orvl::HklR_Vector> stored_;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells_;
};

}  // namespace ks
