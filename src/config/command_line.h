#pragma once
// The command line: switches that the BBS passes per node (node number,
// drop-file path, port, speed, local run).
#include <string>
#include <string_view>

#include "config/control_file.h"
#include "platform/text/bounded_text.h"

// What the command line tells the control-file reading itself.
struct CommandLineOptions {
  // Inserted into the control-file name before its extension (/M).
  Text<2> ctlSuffix;
  // /L: the session is local whatever the control file names.
  bool localSwitch = false;
};

// Reads the program's arguments and sets the fields their switches name.
CommandLineOptions parseCommandLine(ControlFields& fields);

// The control-file name with the suffix between its base name and its
// extension ("Scrawlmk.ctl" with "1" gives "Scrawlmk1.ctl").
std::string applyCtlSuffix(std::string_view ctlFileName, std::string_view ctlSuffix);
