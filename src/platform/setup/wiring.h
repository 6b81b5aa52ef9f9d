#pragma once
// The platform's registrations, made once at start-up and nowhere else:
// the signals' wake-up pipe, the machine in the idle loop and as the lines' watcher, the lines and
// the sysop's terminal among the exit steps, the sysop's report as the
// program end's report. The program calls it first thing (the tests'
// main too), before anything can idle or end.
void platformWire();
