#pragma once
// The program's command-line arguments (DOS ParamStr style: argument 1 is
// the first after the program name).
#include <string>
#include <vector>

void platformSetArguments(int argc, const char* const* argv);
void platformSetArguments(const std::vector<std::string>& args);
int platformArgumentCount();
// Argument n (1-based); empty when there is none.
std::string platformArgument(int n);
