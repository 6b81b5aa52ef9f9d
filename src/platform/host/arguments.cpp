/*
 * Keeps the command line in one function-local list, built on first use, which either setter
 * replaces whole and the lookups read.
 */
#include "platform/host/arguments.h"

namespace {
std::vector<std::string>& args() {
  static std::vector<std::string> list;
  return list;
}
}  // namespace

void platformSetArguments(int argc, const char* const* argv) {
  args().clear();
  for (int i = 1; i < argc; ++i) args().emplace_back(argv[i]);
}

void platformSetArguments(const std::vector<std::string>& list) { args() = list; }

int platformArgumentCount() { return static_cast<int>(args().size()); }

std::string platformArgument(int n) {
  if (n < 1 || n > platformArgumentCount()) return {};
  // Argument 1 is at index 0.
  return args()[n - 1];
}
