#include "platform/terminal/screen.h"

#include <gtest/gtest.h>

TEST(ScreenModelTest, WritesWrapAndScrollInsideTheWindow) {
  ScreenModel s;
  s.setWindow(1, 1, 80, 24);
  s.gotoXY(79, 24);
  s.write("ab");  // b lands in column 80, then the window scrolls
  EXPECT_EQ(s.cell(79, 23).ch, 'a');
  EXPECT_EQ(s.cell(80, 23).ch, 'b');
  EXPECT_EQ(s.whereX(), 1);
  EXPECT_EQ(s.whereY(), 24);
  EXPECT_EQ(s.cell(1, 25).ch, ' ');  // the status row is outside the window
}

TEST(ScreenModelTest, ControlCharactersAct) {
  ScreenModel s;
  s.write("abc\b\bX\rY\n");
  EXPECT_EQ(s.rowText(1).substr(0, 3), "YXc");
  EXPECT_EQ(s.whereX(), 2);  // LF keeps the column
  EXPECT_EQ(s.whereY(), 2);
  s.write("\a");
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(s.whereX(), 2);
}

TEST(ScreenModelTest, GotoOutsideTheWindowIsIgnored) {
  ScreenModel s;
  s.setWindow(1, 1, 80, 24);
  s.gotoXY(10, 5);
  s.gotoXY(85, 5);
  s.gotoXY(10, 25);
  EXPECT_EQ(s.whereX(), 10);
  EXPECT_EQ(s.whereY(), 5);
}

TEST(ScreenModelTest, ColoursFollowThePcAttribute) {
  struct Case { uint8_t start; uint8_t fore; int back; uint8_t expected; };
  const Case cases[] = {
      {0x07, 20, -1, 0x84},  // 16-31 blink: colour 4 with bit 7
      {0x17, 14, -1, 0x1E},  // background bits stay
      {0x8E, 0, 3, 0xBE},    // background keeps blink and foreground
      {0x07, 0, 9, 0x17},    // only the low three bits of a background count
  };
  for (const Case& c : cases) {
    ScreenModel s;
    s.setAttribute(c.start);
    if (c.back < 0) s.setTextColor(c.fore); else s.setTextBackground(static_cast<uint8_t>(c.back));
    EXPECT_EQ(s.attribute(), c.expected) << int(c.fore) << "/" << c.back;
  }
}

TEST(ScreenModelTest, ClearFillsTheWindowWithTheBackground) {
  ScreenModel s;
  s.write("status");
  s.setWindow(1, 2, 80, 24);
  s.setTextBackground(1);
  s.clearWindow();
  EXPECT_EQ(s.cell(1, 1).ch, 's');
  EXPECT_EQ(s.cell(40, 10).attr, 0x17);
  EXPECT_EQ(s.cursorRow(), 2);
  s.gotoXY(5, 1);
  s.write("abc");
  s.gotoXY(5, 1);
  s.clearEol();
  EXPECT_EQ(s.rowText(2).substr(0, 10), std::string(10, ' '));
}
