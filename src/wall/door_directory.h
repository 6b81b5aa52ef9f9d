#pragma once
// A new door directory: the control file with every key explained, the
// screen file, a wall of 13 empty lines and an empty log. The files are
// compiled into the program, so any copy of it can make one.
#include <string>
#include <string_view>

// Exit codes of initDoorDirectory besides 0 and the DOS error numbers.
constexpr int initRefused = 1;

// Writes the door's files into dir (made when missing). When any of them
// is already there, under any case, nothing is changed and the result is
// initRefused; a file error gives its DOS error number and takes back what
// was written. message tells the sysop what happened, in either case.
int initDoorDirectory(std::string_view dir, std::string& message);
