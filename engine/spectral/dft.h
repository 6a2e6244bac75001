#pragma once
// The DFT layer: real forward transforms scaled by 1/N and their inverse, over
// FFTW in single precision.
//
// Plans are created once per length and kept for the life of the process; a
// plan is immutable after creation and may be executed from any number of
// threads at once, each with its own buffers. Buffers must come from
// AlignedBuffer (FFTW's allocator), so every buffer has the alignment the plans
// were made for.
//
// Plans are made with FFTW_ESTIMATE, which chooses the same algorithm on every
// run: spectra are bit-identical from run to run and between workers.
#include <complex>
#include <cstddef>
#include <memory>

namespace stridula {

// A buffer of T allocated with FFTW's aligned allocator.
template <typename T>
class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  explicit AlignedBuffer(std::size_t n) { resize(n); }
  AlignedBuffer(AlignedBuffer&& o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr, o.n_ = 0; }
  AlignedBuffer& operator=(AlignedBuffer&& o) noexcept;
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer();

  // Contents are unspecified after a resize to a new size.
  void resize(std::size_t n);
  T* data() { return p_; }
  const T* data() const { return p_; }
  std::size_t size() const { return n_; }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }

 private:
  T* p_ = nullptr;
  std::size_t n_ = 0;
};

using Complexf = std::complex<float>;

class DftPlan {
 public:
  // The shared plan for length n (n >= 2); created on first use.
  static const DftPlan& forLength(int n);

  int length() const { return n_; }
  int bins() const { return n_ / 2 + 1; }

  // X[k] = sum x[n] e^(-2 pi i k n / N), k = 0 .. N/2, NOT yet scaled: callers
  // fold the 1/N into their next step (see forwardScaled). `in` (N values) is
  // left unchanged; `out` holds N/2+1 values.
  void forwardUnscaled(const float* in, Complexf* out) const;
  // The forward transform scaled by 1/N.
  void forwardScaled(const float* in, Complexf* out) const;
  // Inverse of forwardScaled: x[n] = sum over the full Hermitian spectrum of
  // X[k] e^(2 pi i k n / N). `in` (N/2+1 values) is destroyed.
  void inverse(Complexf* in, float* out) const;

  DftPlan(const DftPlan&) = delete;
  DftPlan& operator=(const DftPlan&) = delete;
  ~DftPlan();

 private:
  explicit DftPlan(int n);
  int n_;
  void* forward_ = nullptr;  // fftwf_plan
  void* inverse_ = nullptr;  // fftwf_plan
};

}  // namespace stridula
