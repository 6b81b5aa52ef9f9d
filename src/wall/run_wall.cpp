#include "wall/run_wall.h"

#include <cstdint>
#include <string>

#include "door/color.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "door/watch.h"
#include "platform/host/clock.h"
#include "platform/host/random.h"
#include "platform/terminal/screen.h"
#include "wall/color_writer.h"
#include "wall/echo_wall.h"
#include "wall/screen_file.h"
#include "wall/wall_file.h"

namespace {
constexpr std::size_t maxWallText = 64;
constexpr int maxSaves = 3;
// How long the caller's answer (the key echoed at the prompt) stays in
// view before the screen moves on.
constexpr uint32_t answerShownMs = 444;
// How long "Now returning to ..." stands alone before the last prompt.
constexpr uint32_t returningShownMs = 1200;

void showWallLines() {
  doorGotoXY(1, 8);
  for (int i = 0; i < wallLines; ++i) writeCodedLine(readWallLine());
  closeWall();
}

// Waits for one of the accepted keys with the cursor at the prompt; other
// keys are ignored. The prompt colour is set again on every pass, since a
// sysop chat inside the wait leaves other colours behind.
uint8_t keyOneOf(std::string_view accepted, uint16_t column, uint16_t row, int fore = -1) {
  uint8_t answer = 0;
  do {
    if (fore >= 0) doorSetColor(static_cast<uint8_t>(fore), 0);
    doorGotoXY(column, row);
    doorGetKey(answer);
  } while (accepted.find(static_cast<char>(answer)) == std::string_view::npos);
  return answer;
}

void answerIn(std::string_view coded) {
  writeCoded(coded);
  platformDelay(answerShownMs);
}

// One edit attempt; true when it ended with a save or an abort.
bool editAttempt(int& saveCount) {
  platformScreen().clearWindow();
  doorSetColor(15, 0);
  showSection('2', screenFileName);
  doorGotoXY(1, 10);
  openWallForAppend();
  doorSetFore(15);
  std::string typedLine;
  doorInputLine(typedLine);
  const std::string wallText = typedLine.substr(0, std::min(typedLine.size(), maxWallText));
  doorWriteLn();
  const char colorChar = drawColorChar();
  writeCodedLine(std::string("`") + colorChar + wallText);
  writeCodedLine("`4(`@S`4)ave (`@A`4)bort (`@R`4)eWrite [ ]");
  const uint8_t answer = keyOneOf("SsAaRr", 27, 13);
  doorSetFore(4);
  switch (answer) {
    case 'S': case 's':
      ++saveCount;
      doorWrite("S");
      platformDelay(answerShownMs);
      saveWallLine(door.userFirstName, door.userLastName, colorChar, wallText, typedLine, doorWatch,
                   echoSaveStep(door.userFirstName, door.userLastName, colorChar, wallText));
      echoAfterSave();
      return true;
    case 'A': case 'a':
      doorWrite("A");
      platformDelay(answerShownMs);
      return true;
    default:
      doorWrite("R");
      platformDelay(answerShownMs);
      return false;
  }
}
}  // namespace

char drawColorChar() {
  platformRandomize();
  return colorCodeChar(platformRandom(15) + 1);
}

void runWall() {
  // Lines from other systems come in before the caller sees the wall.
  echoVisitStart();
  int saveCount = 0;
  for (;;) {
    openWallForReading();
    platformScreen().clearWindow();
    showSection('1', screenFileName);
    showWallLines();
    const uint8_t answer = keyOneOf("YyNn", 77, 22, 4);
    if (answer == 'N' || answer == 'n') {
      answerIn("`4N");
      showExitScreen();
      return;
    }
    answerIn("`4Y");
    while (!editAttempt(saveCount)) {
    }
    if (saveCount == maxSaves) break;
  }
  openWallForReading();
  showSection('3', screenFileName);
  showWallLines();
  writeCoded("`%<`@E`4nter`%>");
  uint8_t any = 0;
  doorGetKey(any);
  showExitScreen();
}

void showExitScreen() {
  doorClearScreen();
  doorWriteLn();
  doorWriteLn();
  writeCodedLine("`@N`4ow `@R`4eturning `@T`4o `%" + door.bbsName.str() + "`1.`2.`3.`4.`5.`6.");
  platformDelay(returningShownMs);
  doorWriteLn();
  doorWriteLn();
  writeCoded("`1P`2r`3e`4s`5s `6A `7K`8e`9y `0T`!o `@C`#o`$n`%t`1i`2n`3u`4e");
  uint8_t any = 0;
  doorGetKey(any);
}
