/*
 * Checks the host file helpers that link, list, read and write by full path, above all that they
 * refuse instead of replacing a file or following a link. Each test builds a small tree in a
 * ScratchDir, calls the helpers, and reads the tree back to see that a refused call changed
 * nothing.
 */
#include "platform/files/host_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/files/dos_file.h"
#include "support/scratch_dir.h"

TEST(HostFilesTest, ALinkNeverReplaces) {
  ScratchDir dir;
  dir.write("a", "A");
  dir.write("b", "B");
  // The link's target does not exist, so a check that followed it would take the name for free.
  std::filesystem::create_symlink("nowhere", dir.path() / "dangling");
  const std::string a = (dir.path() / "a").string();
  EXPECT_EQ(dosLinkHost(a, (dir.path() / "b").string()), dosFileExists);
  EXPECT_EQ(dosLinkHost(a, (dir.path() / "dangling").string()), dosFileExists);
  EXPECT_EQ(dir.read("b"), "B");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling"));
  ASSERT_EQ(dosLinkHost(a, (dir.path() / "c").string()), dosOk);
  EXPECT_EQ(dir.read("c"), "A");
  EXPECT_EQ(dosLinkHost((dir.path() / "none").string(), (dir.path() / "d").string()), dosFileNotFound);
}

TEST(HostFilesTest, ListingAndBoundedReading) {
  ScratchDir dir;
  for (const char* name : {"one", "two", "three"}) dir.write(std::string("d/") + name, name);
  std::vector<std::string> names;
  // The flag starts at the opposite of the expected answer, so the check fails unless the call
  // writes it.
  bool more = true;
  ASSERT_EQ(dosListDirectoryHost((dir.path() / "d").string(), names, 10, &more), dosOk);
  // A directory gives its names in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three", "two"}));
  EXPECT_FALSE(more);
  // A list cut short is still dosOk and more tells of the rest. The vector held three names and
  // ends with two, so it is refilled, not added to.
  ASSERT_EQ(dosListDirectoryHost((dir.path() / "d").string(), names, 2, &more), dosOk);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_TRUE(more);
  EXPECT_NE(dosListDirectoryHost((dir.path() / "none").string(), names, 2), dosOk);

  std::string bytes;
  bool tooLarge = true;
  // The limit is inclusive: "three" is 5 bytes and fits in 5. With a limit of 4 the call fails and
  // empties the buffer instead of returning the first part.
  ASSERT_EQ(dosReadFileHost((dir.path() / "d/three").string(), 5, bytes, &tooLarge), dosOk);
  EXPECT_EQ(bytes, "three");
  EXPECT_FALSE(tooLarge);
  EXPECT_EQ(dosReadFileHost((dir.path() / "d/three").string(), 4, bytes, &tooLarge), dosReadFault);
  EXPECT_TRUE(tooLarge);
  EXPECT_TRUE(bytes.empty());
  std::filesystem::create_symlink(dir.path() / "d/one", dir.path() / "link");
  // The target is a regular file of 3 bytes, well under the limit, so the link itself is what is
  // refused.
  EXPECT_EQ(dosReadFileHost((dir.path() / "link").string(), 100, bytes), dosAccessDenied);
  EXPECT_EQ(dosReadFileHost((dir.path() / "d").string(), 100, bytes), dosAccessDenied);

  EXPECT_EQ(dosWriteNewFileHost((dir.path() / "d/one").string(), "new"), dosFileExists);
  EXPECT_EQ(dir.read("d/one"), "one");
  EXPECT_EQ(dosWriteNewFileHost((dir.path() / "link").string(), "new"), dosFileExists);
  ASSERT_EQ(dosWriteNewFileHost((dir.path() / "d/four").string(), "four"), dosOk);
  EXPECT_EQ(dir.read("d/four"), "four");
}
