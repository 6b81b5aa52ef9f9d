/*
 * Checks the address reader and writer against tables of texts. An accepted text fills the
 * caller's FtnAddress, which the writer turns back into a canonical text; a refused one must leave
 * that address alone and give a reason. The last test reuses one FtnAddress across its calls, so
 * what it holds depends on which call succeeded last.
 */
#include "echo/ftn_address.h"

#include <gtest/gtest.h>

TEST(FtnAddressTest, ParsesAndFormatsNodesAndPoints) {
  struct Case {
    const char* text;
    FtnAddress address;
    const char* formatted;
  };
  // The canonical form drops leading zeros and a point of 0, so 2:0250/0010 comes back as
  // 2:250/10. 32767 is the largest number a field takes; 32768 is refused below.
  const Case cases[] = {
      {"21:1/100", {21, 1, 100, 0}, "21:1/100"},
      {"21:1/100.1", {21, 1, 100, 1}, "21:1/100.1"},
      {"21:1/100.0", {21, 1, 100, 0}, "21:1/100"},
      {"1:0/0", {1, 0, 0, 0}, "1:0/0"},
      {"32767:32767/32767.32767", {32767, 32767, 32767, 32767}, "32767:32767/32767.32767"},
      {"2:0250/0010", {2, 250, 10, 0}, "2:250/10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FtnAddress a;
    ASSERT_TRUE(ftnParseAddress(c.text, a));
    EXPECT_EQ(a, c.address);
    EXPECT_EQ(ftnFormatAddress(a), c.formatted);
    EXPECT_TRUE(ftnAddressValid(a));
  }
  EXPECT_EQ(ftnFormatAddress4D({21, 1, 100, 0}), "21:1/100.0");
}

TEST(FtnAddressTest, RefusesWhatIsNotAnAddress) {
  const char* bad[] = {"",          "21",        "21:1",       "21:1/",     ":1/100",   "21:/100",
                       "21:1/100.", "21:1/100.x", " 21:1/100", "21:1/100 ", "0:1/100",  "21:1/32768",
                       "21:-1/100", "21:+1/100",  "21:1/100.1.2", "99999:1/1", "21:1/100@fidonet",
                       "021:00001/000100.000001x"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // Starting from 9:9/9.9 exposes a parser that stores the zone before it finds the fault
    // further on.
    FtnAddress a{9, 9, 9, 9};
    std::string why;
    EXPECT_FALSE(ftnParseAddress(text, a, FtnAddressForm::any, &why));
    EXPECT_EQ(a, (FtnAddress{9, 9, 9, 9})) << "a refused text leaves the address as it was";
    EXPECT_NE(why.find("not an FTN address"), std::string::npos) << why;
  }
}

TEST(FtnAddressTest, FormsAndDomains) {
  FtnAddress a;
  EXPECT_TRUE(ftnParseAddress("21:1/100", a, FtnAddressForm::node));
  EXPECT_TRUE(ftnParseAddress("21:1/100.0", a, FtnAddressForm::node));
  EXPECT_FALSE(ftnParseAddress("21:1/100.1", a, FtnAddressForm::node));
  EXPECT_TRUE(ftnParseAddress("21:1/100.1", a, FtnAddressForm::point));
  EXPECT_FALSE(ftnParseAddress("21:1/100", a, FtnAddressForm::point));
  EXPECT_FALSE(ftnParseAddress("21:1/100.0", a, FtnAddressForm::point));

  ASSERT_TRUE(ftnParseAddressWithDomain("21:1/100.1@fsxnet", a));
  EXPECT_EQ(a, (FtnAddress{21, 1, 100, 1}));
  EXPECT_TRUE(ftnParseAddressWithDomain("21:1/100", a));
  EXPECT_FALSE(ftnParseAddressWithDomain("21:1/100@", a));
  EXPECT_FALSE(ftnParseAddressWithDomain("21:1/100@a b", a));
  EXPECT_FALSE(ftnParseAddressWithDomain("21:1/100@" + std::string(31, 'x'), a));
  // The three refusals above left a at 21:1/100, from the text without a domain, so its boss is
  // that same node with point 0.
  EXPECT_EQ(a.boss(), (FtnAddress{21, 1, 100, 0}));
}
