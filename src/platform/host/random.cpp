#include "platform/host/random.h"

#include "platform/host/clock.h"

namespace {
uint32_t randSeed = 0;
}

void platformRandomize() {
  const TimeOfDay t = platformTimeOfDay();
  // The seed packs the time of day, hundredths included, so two draws in the
  // same second still differ.
  randSeed = (static_cast<uint32_t>(t.hour) << 24 | static_cast<uint32_t>(t.minute) << 16 |
              static_cast<uint32_t>(t.second) << 8 | t.hundredths) * 2654435761u;
}

uint16_t platformRandom(uint16_t range) {
  randSeed = randSeed * 134775813u + 1u;
  if (range == 0) return 0;
  return static_cast<uint16_t>((static_cast<uint64_t>(randSeed) * range) >> 32);
}
