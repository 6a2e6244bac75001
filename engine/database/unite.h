#pragma once
// Uniting annotation tables into one.
#include <string>
#include <vector>

namespace stridula {

class AppState;

// Unites tables given relative to the project's "Annotations/" folder: asks
// for the output name ("Output Directory " / "Directory Name", default
// "United.csv"), then writes all lines of the first table followed by every
// line but the header of each further table to "Annotations/" + answer,
// creating its folders. Every table must start with the header of a terminal
// or a predicate table: one that does not ("Not an annotation table: NAME")
// stops the command before anything is written. A table of the other kind
// than the first is left out ("Not the same kind of table as FIRST: NAME is
// left out."). False when cancelled, when fewer than two tables are given,
// when a table cannot be read or is not a table, or the output name leaves the
// folder (each reported).
bool UNITEFLA(AppState& st, const std::vector<std::string>& tables);

}  // namespace stridula
