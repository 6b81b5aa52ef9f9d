#include "door/report.h"

#include <string>

#include "door/session.h"
#include "platform/sysop_report.h"

uint8_t doorReportNode() { return door.nodeNumber == 0 ? 1 : door.nodeNumber; }

void doorReportEnd(std::string_view why) {
  std::string caller = door.userFirstName.str();
  if (!door.userLastName.str().empty()) caller += " " + door.userLastName.str();
  std::string text(why);
  if (!caller.empty()) text += " (caller " + caller + ")";
  platformSysopReport(text);
}
