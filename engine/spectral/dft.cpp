#include "spectral/dft.h"

#include <fftw3.h>

#include <cassert>
#include <map>
#include <mutex>
#include <new>

namespace stridula {
namespace {

// FFTW's planner is not thread-safe; every plan creation and destruction goes
// through this lock. Execution of finished plans needs no lock.
std::mutex& plannerMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

template <typename T>
AlignedBuffer<T>& AlignedBuffer<T>::operator=(AlignedBuffer&& o) noexcept {
  if (this != &o) {
    fftwf_free(p_);
    p_ = o.p_;
    n_ = o.n_;
    o.p_ = nullptr;
    o.n_ = 0;
  }
  return *this;
}

template <typename T>
AlignedBuffer<T>::~AlignedBuffer() {
  fftwf_free(p_);
}

template <typename T>
void AlignedBuffer<T>::resize(std::size_t n) {
  if (n == n_) return;
  fftwf_free(p_);
  p_ = nullptr;
  n_ = 0;
  if (n == 0) return;
  p_ = static_cast<T*>(fftwf_malloc(sizeof(T) * n));
  if (!p_) throw std::bad_alloc();
  n_ = n;
}

template class AlignedBuffer<float>;
template class AlignedBuffer<Complexf>;

const DftPlan& DftPlan::forLength(int n) {
  assert(n >= 2);
  std::lock_guard<std::mutex> lock(plannerMutex());
  // Plans live until the process ends; they are never destroyed, so no
  // destructor can run after the planner lock is gone.
  static auto* plans = new std::map<int, std::unique_ptr<DftPlan>>();
  auto& slot = (*plans)[n];
  if (!slot) slot.reset(new DftPlan(n));
  return *slot;
}

DftPlan::DftPlan(int n) : n_(n) {
  // Called with the planner lock held.
  AlignedBuffer<float> real(static_cast<std::size_t>(n));
  AlignedBuffer<Complexf> spectrum(static_cast<std::size_t>(n / 2 + 1));
  auto* c = reinterpret_cast<fftwf_complex*>(spectrum.data());
  forward_ = fftwf_plan_dft_r2c_1d(n, real.data(), c, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
  inverse_ = fftwf_plan_dft_c2r_1d(n, c, real.data(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  if (!forward_ || !inverse_) throw std::bad_alloc();
}

DftPlan::~DftPlan() {
  std::lock_guard<std::mutex> lock(plannerMutex());
  fftwf_destroy_plan(static_cast<fftwf_plan>(forward_));
  fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_));
}

void DftPlan::forwardUnscaled(const float* in, Complexf* out) const {
  // FFTW_PRESERVE_INPUT: the input is not written despite the non-const API.
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forward_), const_cast<float*>(in),
                        reinterpret_cast<fftwf_complex*>(out));
}

void DftPlan::forwardScaled(const float* in, Complexf* out) const {
  forwardUnscaled(in, out);
  const float s = 1.0f / static_cast<float>(n_);
  for (int k = 0; k <= n_ / 2; ++k) out[k] *= s;
}

void DftPlan::inverse(Complexf* in, float* out) const {
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inverse_), reinterpret_cast<fftwf_complex*>(in), out);
}

}  // namespace stridula
