/*
 * Reads each chosen table from the project's Annotations folder, checks its header and appends its
 * lines into one list. Only when every table has been read and checked is the list written to the
 * user's file name. The first table fixes which header the others must match.
 */
#include "database/unite.h"

#include "database/annotation_tables.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace stridula {

bool UNITEFLA(AppState& st, const std::vector<std::string>& tables) {
  UI& ui = st.ui();
  if (tables.size() < 2) {
    ui.message("Choose at least two tables to unite.");
    return false;
  }
  const auto answer = ui.inputText("Output Directory ", "Directory Name", "United.csv");
  if (!answer) return false;
  // The answer is joined below Annotations/, so a name that would leave that folder is refused
  // before anything is read.
  if (!isContainedName(*answer)) {
    ui.message("Name not valid: " + *answer);
    return false;
  }
  const std::string annotations = withTrailingSeparator(st.GPR.PRJDIR.str()) + "Annotations/";
  const std::string output = joinPath(annotations, *answer);

  BusyCursor busy(ui);
  const std::vector<std::string> terminalHeader = splitTableLine(TISRROWHEADER());
  const std::vector<std::string> predicateHeader = splitTableLine(PISRROWHEADER());
  std::vector<std::string> united;
  std::vector<std::string> header;  // fields of the first table's header
  for (std::size_t i = 0; i < tables.size(); ++i) {
    auto lines = readTextLines(joinPath(annotations, tables[i]));
    if (!lines) {
      ui.message(K2S("fre") + " " + tables[i]);
      return false;
    }
    // An empty file gives no fields, matches neither header and so counts as not a table.
    const std::vector<std::string> fields =
        lines->empty() ? std::vector<std::string>{} : splitTableLine(lines->front());
    if (fields != terminalHeader && fields != predicateHeader) {
      ui.message("Not an annotation table: " + tables[i]);
      return false;
    }
    if (i == 0) {
      header = fields;
    } else if (fields != header) {
      ui.message("Not the same kind of table as " + tables[0] + ": " + tables[i] + " is left out.");
      continue;
    }
    // Example: tables of 5 and 4 lines give 5 + 3 = 8 united lines, with one header.
    const std::size_t from = i == 0 ? 0 : 1;  // further tables lose their header
    // The lines are moved out because the read buffer is not used after this table.
    for (std::size_t k = from; k < lines->size(); ++k) united.push_back(std::move((*lines)[k]));
  }
  if (!writeTextLines(output, united)) {
    ui.message("Cannot write " + output);
    return false;
  }
  // The tree is refreshed only when a hook is installed; without one the file is still written.
  if (st.hooks.refreshTree) st.hooks.refreshTree(3);
  return true;
}

}  // namespace stridula
