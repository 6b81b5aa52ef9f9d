/*
 * Covers the state that echo sharing keeps between runs: queued lines, serial numbers, the set of
 * keys already seen and the daily counts per origin. The queue, the seen set and the counts are
 * turned into text and back, and must come through that trip unchanged apart from tabs in a name.
 * Damaged text is refused or skipped, and serials must keep growing even when the stored one is
 * lost.
 */
#include "wall/echo_state.h"

#include <gtest/gtest.h>

TEST(EchoStateTest, AQueuedLineComesBackAsItWasSaved) {
  QueuedLine line;
  line.serial = 0x6a3f0001;
  line.address = "21:1/100.1";
  line.savedAt = 1798200000;
  line.colorChar = '@';
  line.fromName = "JOHN\tSMITH";
  // Tabs separate the fields, but the text is the last one, so its own tabs can stay.
  line.text = "tabs\tin the text `4stay\t";
  QueuedLine back;
  ASSERT_TRUE(queueLineFrom(queueLineText(line), back));
  EXPECT_EQ(back.serial, line.serial);
  EXPECT_EQ(back.address, line.address);
  EXPECT_EQ(back.savedAt, line.savedAt);
  EXPECT_EQ(back.colorChar, '@');
  EXPECT_EQ(back.fromName, "JOHN SMITH");  // a tab would shift the text
  EXPECT_EQ(back.text, line.text);
}

TEST(EchoStateTest, AQueueLineThatIsNoneIsRefused) {
  const std::string good = queueLineText(QueuedLine{1, "21:1/100.1", 5, '4', "A B", "t"});
  QueuedLine line;
  ASSERT_TRUE(queueLineFrom(good, line));
  // The third entry stops after the address: a search from index 12 passes the tab behind the
  // serial and finds the one behind the address. The later ones spoil single fields, such as a
  // negative time, a colour of two characters or a serial of nine digits.
  const std::vector<std::string> bads = {"", "junk", good.substr(0, good.find('\t', 12)),
                                         "xyz\t21:1/100.1\t5\t4\tA B\tt", "1\t\t5\t4\tA B\tt",
                                         "1\t21:1/100.1\t-5\t4\tA B\tt", "1\t21:1/100.1\tlate\t4\tA B\tt",
                                         "1\t21:1/100.1\t5\t44\tA B\tt", "123456789\t21:1/100.1\t5\t4\tA B\tt"};
  for (const std::string& bad : bads) {
    EXPECT_FALSE(queueLineFrom(bad, line)) << bad;
  }
}

// The next serial is the larger of the last one plus 1 and the clock. At UINT32_MAX it stays put,
// since adding 1 would wrap to 0. Unreadable serial text gives 0, from which the clock takes over.
TEST(EchoStateTest, SerialsOnlyGrowAndStartFromTheClock) {
  EXPECT_EQ(nextEchoSerial(0, 1798200000), 1798200000u);
  EXPECT_EQ(nextEchoSerial(1798200000, 1798200000), 1798200001u);  // two saves in one second
  EXPECT_EQ(nextEchoSerial(1798200500, 1798200000), 1798200501u);  // ahead of the clock stays ahead
  EXPECT_EQ(nextEchoSerial(5, 1798200000), 1798200000u);           // a lost serial file: the clock
  EXPECT_EQ(nextEchoSerial(UINT32_MAX, 10), UINT32_MAX);
  EXPECT_EQ(serialText(0x6a3f0001), "6a3f0001");
  EXPECT_EQ(serialText(10), "0000000a");
  EXPECT_EQ(serialFromText("6a3f0001"), 0x6a3f0001u);
  EXPECT_EQ(serialFromText("garbage"), 0u);
}

TEST(EchoStateTest, TheSeenSetKeepsTheNewestTenThousand) {
  SeenSet seen;
  for (std::size_t i = 0; i < echoSeenMost + 5; ++i) seen.add("21:2/100.1 " + serialText(static_cast<uint32_t>(i)));
  // If this repeat took a place, serial 5 would be pushed out and the checks below would fail.
  seen.add("21:2/100.1 " + serialText(static_cast<uint32_t>(echoSeenMost + 4)));  // again: no second entry
  EXPECT_EQ(seen.size(), echoSeenMost);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_FALSE(seen.contains("21:2/100.1 " + serialText(i))) << i;
  EXPECT_TRUE(seen.contains("21:2/100.1 " + serialText(5)));
  const std::vector<std::string> keys = seen.keys();
  EXPECT_EQ(keys.front(), "21:2/100.1 " + serialText(5));
  EXPECT_EQ(keys.back(), "21:2/100.1 " + serialText(static_cast<uint32_t>(echoSeenMost + 4)));
  // What is written is what is read back.
  const SeenSet again(keys);
  EXPECT_EQ(again.keys(), keys);
}

TEST(EchoStateTest, LinesAreCountedPerOriginAndDayAndSurviveTheirFile) {
  DayCounts c;
  EXPECT_EQ(c.countOne(20800, "21:2/100.1"), 1u);
  EXPECT_EQ(c.countOne(20800, "21:2/100.1"), 2u);
  EXPECT_EQ(c.countOne(20800, "21:3/7"), 1u);
  const DayCounts back = dayCountsFromLines(dayCountLines(c));
  EXPECT_EQ(back.day, 20800u);
  EXPECT_EQ(back.counts, c.counts);
  DayCounts next = back;
  EXPECT_EQ(next.countOne(20801, "21:2/100.1"), 1u);  // a new day starts again
  EXPECT_EQ(next.counts.size(), 1u);
  // The first line must be the day; without it even the well-formed count after it is dropped.
  // Below a valid day, only the bad lines are skipped.
  EXPECT_EQ(dayCountsFromLines({"junk", "21:2/100.1 4"}).counts.size(), 0u);
  EXPECT_EQ(dayCountsFromLines({"20800", "no-count", "21:2/100.1 x", "21:2/100.1 4"}).counts.size(), 1u);
}
