/*
 * Builds the single registry of batch commands once, by calling each subsystem's register function
 * in turn. The registry is a function-local static filled by a lambda, so initialization runs on
 * first use and is thread-safe in C++. CommandRegistry::add throws on a repeated name, so two
 * subsystems registering the same command fail at that first call.
 */
#include "batch/all_commands.h"

#include "analytics/recording_statistics.h"
#include "database/database_commands.h"
#include "database/survey_tables.h"
#include "monitoring/monitor_cycle.h"
#include "predicates/predicate_building.h"
#include "predicates/predicate_merging.h"
#include "predicates/predicate_scanning.h"
#include "predicates/sequencer.h"
#include "processing/audio_commands.h"
#include "terminals/model_building.h"
#include "terminals/scanning.h"
#include "terminals/terminal_commands.h"
#include "terminals/terminal_merging.h"
#include "view/cue_commands.h"

namespace stridula {

const CommandRegistry& commandRegistry() {
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    registerAudioCommands(r);
    registerDatabaseCommands(r);
    registerSurveyCommands(r);
    registerPredicateScanCommands(r);
    registerSequencerCommands(r);
    registerPredicateBuildingCommands(r);
    registerScanCommands(r);
    registerTerminalCommands(r);
    registerVisualizationCommands(r);
    registerModelBuildingCommands(r);
    registerMergeTerminalCommands(r);
    registerPredicateMergingCommands(r);
    registerRecordingStatisticsCommands(r);
    registerMonitoringCommands(r);
    return r;
  }();
  return registry;
}

}  // namespace stridula
