#pragma once
// The batch commands of audio processing and extraction.

namespace stridula {

class CommandRegistry;

void registerAudioCommands(CommandRegistry& registry);

}  // namespace stridula
