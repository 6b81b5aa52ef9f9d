#pragma once
// Every registration of the program, made here once at start-up: the
// platform's own (platformWire), the door's wording of the reasons the
// program ends, and, for a caller's visit, the door's exit step, the node
// the reports name and the watch of the serial code's stalled waits. The
// sysop's commands run without a session: their reports name no node.
enum class DoorProgram { visit, sysopCommand };
void doorWire(DoorProgram program);
