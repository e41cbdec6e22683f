// random_deviates.hpp
// Random deviates of many distributions drawn from one uniform
// source: normal, exponential, gamma, chi-square, beta, Student t, Cauchy,
// Weibull, generalized inverse Gaussian and multivariate normal; binomial,
// negative binomial and Poisson counts; von Mises angles; permutations;
// binomial probabilities and the logarithm of the gamma function.
//
// The uniform source is xoshiro256** seeded from two 32-bit integers, so a
// run is reproducible from its seed. Generators with a `first` argument keep
// their set-up between calls: pass true on the first call and whenever the
// parameters change. The source, the saved set-ups and the error state are each
// thread's own (thread_local): every thread draws its own sequence, from the seed it put
// (or the fixed default seed), whatever other threads draw.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "library/math/error_state.hpp"

namespace orvl {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------
// The text is blank-padded to its 150 characters.
inline constexpr std::size_t Random_Error_Text_Length = 150;
inline thread_local Error_Record_Type Random_Error_Record{Random_Error_Text_Length, Error_Text_Rule::Pad};
inline bool Random_Error() { return Random_Error_Record.Flag; }
inline const std::string& Random_Error_Text() { return Random_Error_Record.Text; }
inline void Set_Random_Error(std::string_view message) { Random_Error_Record.Set(message); }
inline void Clear_Random_Error() { Random_Error_Record.Clear(); }

// ---------------------------------------------------------------------------
// Uniform source
// ---------------------------------------------------------------------------
/// Number of 32-bit integers in a seed of the uniform source.
inline constexpr int32_t Random_Seed_Size = 2;
/// Restarts the uniform source from `seed` (Random_Seed_Size integers; missing ones count as 0).
void Put_Random_Seed(std::span<const int32_t> seed);
/// The seed the uniform source was last started from.
std::array<int32_t, Random_Seed_Size> Get_Random_Seed();
/// One uniform deviate in [0, 1).
float Random_Uniform();
/// Prompts on the standard output for the seed integers, reads them in free form
/// from `input_unit`, echoes them on `output_unit` and restarts the source. A
/// seed that cannot be read leaves the source as it was and sets the error state.
void Seed_Random_Generator(int32_t input_unit = 5, int32_t output_unit = 6);

// ---------------------------------------------------------------------------
// Continuous distributions (on failure 0 and the error state set)
// ---------------------------------------------------------------------------
float Random_Normal();
/// Exponential deviate of mean 1.
float Random_Exponential();
/// Gamma deviate of shape s and scale 1.
float Random_Gamma(float s, bool first);
float Random_Gamma_Large_Shape(float s, bool first);  // s > 1
float Random_Gamma_Small_Shape(float s, bool first);  // 0 < s < 1
float Random_Chi_Square(int32_t ndf, bool first);
float Random_Beta(float aa, float bb, bool first);
float Random_Student_T(int32_t m);
float Random_Cauchy();
float Random_Weibull(float a);
/// Deviate of density proportional to x^(h-1) exp(-b (x + 1/x) / 2), x > 0.
float Random_Inverse_Gaussian(float h, float b, bool first);
/// x = h + U^T z: the covariance d (upper triangle packed by columns) is factored
/// into f (U packed by rows) when `first`; ier = 1 when it is not positive definite.
void Random_Multivariate_Normal(int32_t n, std::span<const float> h, std::span<const float> d, std::span<float> f,
                                bool first, std::span<float> x, int32_t& ier);
/// ln Gamma(x).
double Ln_Gamma(double x);

// ---------------------------------------------------------------------------
// Binomial probability and elementary normal and Poisson deviates
// ---------------------------------------------------------------------------
/// P(X = k) for X binomial B(n, p), 0 <= k <= n, 0 < p < 1.
void Binomial_Probability(int32_t n, float p, int32_t k, float& prob);
/// Standard normal deviate by Box-Muller (method 2) or ratio of uniforms (3); z unset otherwise.
void Random_Normal_Std(int32_t method, float& z);
/// Poisson count of mean m by a normal approximation (kind 0: m + z sqrt m; 1: (sqrt m + z/2)^2 - 0.33).
void Random_Poisson_Normal(float m, int32_t method, int32_t kind, int32_t& count);
/// Poisson count of mean m by the product of uniforms; also the result.
int32_t Random_Poisson_Product(float m, int32_t& count);

// ---------------------------------------------------------------------------
// Discrete distributions, von Mises angles and permutations
// ---------------------------------------------------------------------------
int32_t Random_Binomial_Mode_Search(int32_t n, float p, bool first);
int32_t Random_Binomial_BTPE(int32_t n, float p, bool first);
/// Count k of probability Gamma(sk + k) / (Gamma(sk) k!) (1 - p)^sk p^k.
int32_t Random_Negative_Binomial(float sk, float p);
int32_t Random_Poisson(float mean);
/// Angle in (-pi, pi] of density proportional to exp(k cos x), 0 <= k < 10.
float random_von_Mises(float k, bool first);
/// order[0..n-1] receives a random permutation of 1..n.
void Random_Permutation(int32_t n, std::span<int32_t> order);
/// Integral of exp(k cos x) from a to b (6-point Gauss-Legendre).
float Von_Mises_Integral(float a, float b, float k);

}  // namespace orvl
