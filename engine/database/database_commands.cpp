/*
 * Registers the "Unite Datasets" command, which passes the command's first object list to
 * UNITEFLA.
 */
#include "database/database_commands.h"

#include "commands/registry.h"
#include "database/unite.h"

namespace stridula {

void registerDatabaseCommands(CommandRegistry& registry) {
  registry.add({"Unite Datasets",
                1,
                ObjectSet::AllDatasets,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext&, const CommandInput& in) { return UNITEFLA(st, in.a); }});
}

}  // namespace stridula
