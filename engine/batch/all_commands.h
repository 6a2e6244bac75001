#pragma once
// Every batch command of the system in one registry: the wizards of the
// desktop application and `stridula batch` both read it. Each subsystem
// declares its own commands; this folder, above all of them, collects them.
#include "commands/registry.h"

namespace stridula {

// The registry with every command of the system registered.
const CommandRegistry& commandRegistry();

}  // namespace stridula
