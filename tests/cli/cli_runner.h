/*
 * Runs the program through a shell: runStridula puts quote around the executable's path and each
 * argument, sends standard error to stderr.txt in the temporary folder, reads standard output from
 * the pipe and returns both with the exit status in a CliRun.
 */
#pragma once
// Runs the stridula executable for end-to-end tests.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace stridula::testing {

struct CliRun {
  int status = -1;
  std::string out, err;
};

inline std::string quote(const std::string& s) {
  std::string q = "'";
  // A single quote cannot sit inside single quotes, so each becomes '\'' (close, escaped quote,
  // reopen) and any argument reaches the program as one word.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline CliRun runStridula(const TempDir& tmp, const std::vector<std::string>& args) {
  std::string cmd = quote(STRIDULA_CLI_PATH);
  for (const auto& a : args) cmd += " " + quote(a);
  const std::string errFile = tmp.dir() + "stderr.txt";
  cmd += " 2>" + quote(errFile);
  CliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int rc = pclose(p);
  // A run ended by a signal rather than an exit reports -1.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.err = stridula::testing::readFileBytes(errFile);
  return r;
}

}  // namespace stridula::testing
