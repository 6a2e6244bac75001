/*
 * Bridges PortAudio's input callback to a CaptureWriter. start opens a PortAudio session, then a
 * stream on the default input device whose callback forwards each buffer to the writer. stop tears
 * them down in the reverse order.
 */
#include "sound/audio_input.h"

#include <portaudio.h>

namespace stridula {

namespace {

int onInput(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
            PaStreamCallbackFlags flags, void* data) {
  auto* writer = static_cast<CaptureWriter*>(data);
  // Runs on the device's thread; an overflow is only counted, and a null input buffer is skipped
  // without stopping the stream.
  if (flags & paInputOverflow) writer->countDeviceOverflow();
  if (input)
    writer->push(static_cast<const std::int32_t*>(input),
                 static_cast<std::int64_t>(frames) * writer->format().channels);
  return paContinue;
}

}  // namespace

AudioInput::AudioInput() = default;

AudioInput::~AudioInput() { stop(); }

bool AudioInput::start(CaptureWriter& writer, std::string& error) {
  // Stopping first lets start be called again without leaving an earlier stream open.
  stop();
  session_ = std::make_unique<PortAudioSession>();
  if (!session_->ok()) {
    error = session_->error();
    session_.reset();
    return false;
  }
  const CaptureFormat& f = writer.format();
  const PaDeviceIndex device = Pa_GetDefaultInputDevice();
  if (device == paNoDevice) {
    error = "No sound input device was found.";
    session_.reset();
    return false;
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  device_ = info && info->name ? info->name : "default";
  PaStreamParameters in{};
  in.device = device;
  in.channelCount = f.channels;
  in.sampleFormat = paInt32;
  in.suggestedLatency = info ? info->defaultHighInputLatency : 0.1;
  PaStream* stream = nullptr;
  // The frames per buffer come from the writer's format, so each callback carries one capture
  // buffer; paClipOff leaves samples unclipped.
  PaError e = Pa_OpenStream(&stream, &in, nullptr, f.sampleRate, static_cast<unsigned long>(f.bufferFrames()),
                            paClipOff, onInput, &writer);
  if (e == paNoError) {
    e = Pa_StartStream(stream);
    // A stream that opened but failed to start is closed here, since stream_ is never set for it.
    if (e != paNoError) Pa_CloseStream(stream);
  }
  if (e != paNoError) {
    error = "The sound input \"" + device_ + "\" could not be opened for " + std::to_string(f.channels) +
            " channel(s) at " + std::to_string(f.sampleRate) + " Hz: " + portAudioErrorText(e);
    session_.reset();
    return false;
  }
  stream_ = stream;
  return true;
}

void AudioInput::stop() {
  if (stream_) {
    auto* stream = static_cast<PaStream*>(stream_);
    Pa_StopStream(stream);  // waits until the callback has returned for the last time
    Pa_CloseStream(stream);
    stream_ = nullptr;
  }
  session_.reset();
}

}  // namespace stridula
