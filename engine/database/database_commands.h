#pragma once
// Batch commands of the annotation database.
namespace stridula {
class CommandRegistry;
void registerDatabaseCommands(CommandRegistry& registry);
}  // namespace stridula
