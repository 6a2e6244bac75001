#include "sound/sound_output.h"

#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stridula {
namespace {

constexpr const char* kNoDevice = "No sound output device is available.";

int deliver(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
            void* userData) {
  auto& b = *static_cast<SoundOutput::Buffer*>(userData);
  auto* out = static_cast<float*>(output);
  const std::int64_t from = b.frame.load(std::memory_order_relaxed);
  const std::int64_t n = std::clamp<std::int64_t>(b.frames - from, 0, static_cast<std::int64_t>(frameCount));
  if (n > 0) {
    std::memcpy(out, b.samples.data() + static_cast<std::size_t>(from) * b.channels,
                static_cast<std::size_t>(n) * b.channels * sizeof(float));
  }
  std::fill(out + static_cast<std::size_t>(n) * b.channels, out + frameCount * b.channels, 0.0f);
  const std::int64_t next = from + static_cast<std::int64_t>(frameCount);
  b.frame.store(next, std::memory_order_relaxed);
  return next >= b.frames + b.tail ? paComplete : paContinue;
}

std::optional<PaStreamParameters> outputParameters(int channels) {
  const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  if (device == paNoDevice) return std::nullopt;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (!info || info->maxOutputChannels < 1) return std::nullopt;
  PaStreamParameters p{};
  p.device = device;
  p.channelCount = channels;
  p.sampleFormat = paFloat32;
  p.suggestedLatency = info->defaultHighOutputLatency;
  return p;
}

}  // namespace

// The sound system stays up until the process ends once used (see
// PortAudioSession); streams are closed by stop() and finish().
SoundOutput::SoundOutput() = default;

SoundOutput::~SoundOutput() { stop(); }

std::optional<double> SoundOutput::deviceRate(double rate, int channels) const {
  if (!session_.ok()) return std::nullopt;
  const auto p = outputParameters(channels);
  if (!p) return std::nullopt;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(p->device);
  for (const double r : {rate, 48000.0, 44100.0, info->defaultSampleRate})
    if (r > 0 && Pa_IsFormatSupported(nullptr, &*p, r) == paFormatIsSupported) return r;
  return std::nullopt;
}

std::string SoundOutput::play(std::vector<float> samples, int channels, double rate) {
  stop();
  if (!session_.ok()) return session_.error();
  const auto p = outputParameters(channels);
  if (!p) return kNoDevice;
  const auto devRate = deviceRate(rate, channels);
  if (!devRate)
    return "The sound output device plays none of the rates " + std::to_string(static_cast<long long>(rate)) +
           ", 48000 and 44100 Hz.";
  auto buffer = std::make_unique<Buffer>();
  buffer->channels = static_cast<std::size_t>(channels);
  buffer->samples = std::move(samples);
  buffer->frames = static_cast<std::int64_t>(buffer->samples.size() / buffer->channels);
  // A rate the device refuses is changed here, before the stream starts: the
  // device's callback then only copies, so a busy machine cannot make it late.
  if (*devRate != rate) {
    const Resampler resampler(channels, rate, *devRate);
    const std::int64_t inFrames = buffer->frames;
    const std::int64_t outFrames = resampler.outputFrames(inFrames);
    std::vector<float> out(static_cast<std::size_t>(outFrames) * buffer->channels);
    for (std::int64_t j = 0; j < outFrames; ++j)
      resampler.frame(buffer->samples.data(), inFrames, j, out.data() + static_cast<std::size_t>(j) * buffer->channels);
    buffer->samples = std::move(out);
    buffer->frames = outFrames;
  }
  PaStream* stream = nullptr;
  PaError e =
      Pa_OpenStream(&stream, nullptr, &*p, *devRate, paFramesPerBufferUnspecified, paClipOff, deliver, buffer.get());
  if (e != paNoError) return "The sound output device cannot be opened: " + portAudioErrorText(e);
  // Silence after the sound, so the device has played all of it before the
  // stream ends: its stated latency, and a quarter second more for a sound
  // server that buffers beyond it on a busy machine (closing the stream
  // discards what the server still holds).
  if (const PaStreamInfo* info = Pa_GetStreamInfo(stream))
    buffer->tail = static_cast<std::int64_t>(std::ceil((info->outputLatency + 0.25) * *devRate));
  e = Pa_StartStream(stream);
  if (e != paNoError) {
    Pa_CloseStream(stream);
    return "The sound output device cannot be started: " + portAudioErrorText(e);
  }
  stream_ = stream;
  buffer_ = std::move(buffer);
  lastRate_ = *devRate;
  return "";
}

void SoundOutput::stop() {
  if (!stream_) return;
  auto* s = static_cast<PaStream*>(stream_);
  Pa_AbortStream(s);
  Pa_CloseStream(s);
  stream_ = nullptr;
  buffer_.reset();
}

void SoundOutput::finish() {
  if (!stream_) return;
  auto* s = static_cast<PaStream*>(stream_);
  while (Pa_IsStreamActive(s) == 1) Pa_Sleep(10);
  Pa_StopStream(s);
  Pa_CloseStream(s);
  stream_ = nullptr;
  buffer_.reset();
}

bool SoundOutput::playing() const { return stream_ && Pa_IsStreamActive(static_cast<PaStream*>(stream_)) == 1; }

}  // namespace stridula
