// stridula predicate info
#include <cctype>
#include <iostream>
#include <memory>
#include <string>

#include "cli_commands.h"
#include "files/object_files.h"
#include "project/project.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula::cli {

namespace {

// A name in double quotes, a quote inside it doubled, so names with blanks
// stay one field.
std::string quoted(const std::string& s) {
  // A quote inside the name is doubled, so a"b becomes "a""b".
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// "T1=… DT=… FTOP=… DF=…", each field name after the prefix.
std::string box(const std::string& prefix, const TICOO& c) {
  // T1 and DT are printed as integers and FTOP and DF through formatReal; box("ICOO.", c) gives
  // ICOO.T1=… ICOO.DT=… ICOO.FTOP=… ICOO.DF=….
  return prefix + "T1=" + std::to_string(c.T1) + " " + prefix + "DT=" + std::to_string(c.DT) + " " + prefix +
         "FTOP=" + formatReal(c.FTOP) + " " + prefix + "DF=" + formatReal(c.DF);
}

std::string operatorText(char op) {
  // Converted to unsigned char first, because passing a negative char to isprint is undefined.
  const auto u = static_cast<unsigned char>(op);
  // An unprintable operator is shown as its decimal code, so '\0' prints as 0.
  return std::isprint(u) ? std::string(1, op) : std::to_string(static_cast<int>(u));
}

// Prints one line for each header field and one for the box, then one line for each constituent in
// PISQ order, indexed from 0.
void printPredicate(const TPREDICATE& p) {
  std::cout << "NOK: " << p.PH.NOK << "\n"
            << "NOM: " << p.PH.NOM << "\n"
            << "PTTOL: " << formatReal(p.PH.PTTOL) << "\n"
            << "ITOL: " << p.PH.ITOL << "\n"
            << "ICOO: " << box("", p.ICOO) << "\n";
  for (std::size_t i = 0; i < p.PISQ.size(); ++i) {
    const TTINST& k = p.PISQ[i];
    std::cout << "PISQ[" << i << "]: ID=" << quoted(k.PCI.ID.str()) << " PARENT=" << quoted(k.PCI.PARENT.str())
              << " OP=" << operatorText(k.PCI.OP) << " TRMNAME=" << quoted(k.TRMNAME)
              << " TRELATIVE=" << k.PCI.TRELATIVE << " " << box("ICOO.", k.ICOO) << "\n";
  }
}

void addInfoCommand(CLI::App* predicate, AppState& st, CliUI& ui, int& status) {
  struct Args {
    std::string name, project;
  };
  auto a = std::make_shared<Args>();
  auto* i = predicate->add_subcommand("info", "Print the header, the box and the constituents of a stored predicate");
  i->add_option("NAME", a->name, "Predicate, relative to the Predicates folder")->required();
  i->add_option("--project", a->project, "Project file (.srp)")->required();
  // Once the project is open, every path below reaches CLOSEPROJECT.
  i->callback([&st, &ui, a, &status] {
    if (!OPENPROJECTQ(st, a->project)) {
      status = 1;
      return;
    }
    TPREDICATE p;
    // The name is checked for the predicate file type, for staying inside the Predicates folder
    // and for existing there, all before it is read.
    if (!FILEISPREDICATE(a->name) || !isContainedName(a->name) ||
        !FILEEXISTS(joinPath(st.GPR.PREDDIR.str(), a->name))) {
      ui.message(K2S("nf") + " " + a->name);
      status = 1;
    } else if (!READPREDICATE(st, a->name, p)) {
      ui.message("Predicate cannot be read: " + a->name);
      status = 1;
    } else {
      printPredicate(p);
    }
    CLOSEPROJECT(st);
  });
}

}  // namespace

void addPredicateCommands(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  auto* predicate = app.add_subcommand("predicate", "Inspect predicates");
  // A bare "predicate" without info is rejected by the parser.
  predicate->require_subcommand(1);
  addInfoCommand(predicate, st, ui, status);
}

}  // namespace stridula::cli
