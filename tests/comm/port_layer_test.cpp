#include "comm/port_layer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/fossil_client.h"
#include "comm/port_wait.h"
#include "comm/uart_driver.h"
#include "platform/host/clock.h"
#include "platform/bios/fossil_driver.h"
#include "support/memory_line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/bios/registers.h"
#include "platform/bios/serial_bios.h"
#include "platform/pc/uart_receive_pace.h"
#include "platform/lines/line_test_signals.h"

namespace {
std::vector<uint8_t> fossilFunctions;

// The platform's FOSSIL driver, with a record of the functions called.
void recordingFossil(CpuRegisters& regs) {
  fossilFunctions.push_back(regs.ah());
  platformFossilInterrupt(regs);
}

class PortLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    fossilFunctions.clear();
    platformResetPcHardware();
    uartInit();
    comInit();
    platformSetSerialLine(1, &com1);
    platformSetSerialLine(2, &com2);
    std::array<uint16_t, 4> base{};
    std::array<uint8_t, 4> irq{};
    comGetDefaultPorts(base, irq);
    comSetPorts(base, irq);
    platformSetSoftwareInterrupt(0x14, recordingFossil);
  }
  void TearDown() override {
    uartInit();
    platformSetSoftwareInterrupt(0x14, nullptr);
    platformResetPcHardware();
  }

  MemoryLine com1;
  MemoryLine com2;
};

TEST_F(PortLayer, InitialisationAndDefaultPorts) {
  EXPECT_EQ(comBackEnd, 1);
  EXPECT_EQ(activePort, 1);
  EXPECT_EQ(inBufferSize, 2048);
  EXPECT_EQ(outBufferSize, 2048);
  EXPECT_FALSE(comOpenOk);
  std::array<uint16_t, 4> base{};
  std::array<uint8_t, 4> irq{};
  comGetDefaultPorts(base, irq);
  EXPECT_EQ(base, (std::array<uint16_t, 4>{0x3F8, 0x2F8, 0x3E8, 0x2E8}));
  EXPECT_EQ(irq, (std::array<uint8_t, 4>{4, 3, 4, 3}));
  comSetPorts({0x3F8, 0x2A0, 0, 0}, {4, 10, 0, 0});
  EXPECT_EQ(uartBase[1], 0x2A0);
  EXPECT_EQ(uartIrq[1], 10);
  EXPECT_NE(platformUartAt(0x2A0), nullptr);  // the machine follows the configuration
}

TEST_F(PortLayer, BuiltInBackEndWorksOnThePortGivenAtOpen) {
  comSelectUart();
  comOpen(2);
  ASSERT_TRUE(comOpenOk);
  comSetRate(9600);
  EXPECT_EQ(com2.divisor(), 12);
  EXPECT_EQ(com2.lineControl(), 0x03);

  for (char c : std::string("Hello")) comSendChar(static_cast<uint8_t>(c));
  comDrainOutput();
  EXPECT_EQ(com2.peerTake(), "Hello");
  EXPECT_EQ(com1.peerTake(), "");

  EXPECT_FALSE(comCharWaiting());
  EXPECT_EQ(comReceiveChar(), 0);
  com2.peerSend(std::string("\0y", 2));
  platformHardwareTick();
  platformHardwareTick();
  // A received NUL reads like nothing; only comCharWaiting tells them apart.
  EXPECT_TRUE(comCharWaiting());
  EXPECT_EQ(comReceiveChar(), 0);
  EXPECT_TRUE(comCharWaiting());
  EXPECT_EQ(comReceiveChar(), 'y');
  EXPECT_FALSE(comCharWaiting());

  comClose(1);  // closes COM1, which is not open; COM2 stays in use
  EXPECT_TRUE(uartPorts[1].portIsOpen);
  EXPECT_TRUE(comCarrier());
  com2.peerHangUp();
  EXPECT_FALSE(comCarrier());
  comClose(2);
  EXPECT_FALSE(uartPorts[1].portIsOpen);
}

uint64_t fakeNowNs = 0;
uint64_t fakeTime() { return fakeNowNs; }

// A caller pastes 8 KiB and Enter into a door that echoes each character
// and takes about 30 microseconds a pass: the chip receives no faster than
// the line's 38400 bit/s (a character in 260), so the receive ring never
// overflows, and everything arrives in order.
TEST_F(PortLayer, PasteThroughTheBuiltInDriverArrivesWholeAtTheLinesPace) {
  fakeNowNs = 1'000'000'000;
  platformSetSerialTimeSource(fakeTime);
  com1.setReceivePaced(true);
  comSelectUart();
  comOpen(1);
  comSetRate(0);  // DOOR.SYS's 0 becomes 300 bit/s; the line's floor is 38400
  std::string paste;
  for (int i = 0; i < 8192; ++i) paste += static_cast<char>('a' + i % 26);
  paste += '\r';
  com1.peerSend(paste);
  std::string echoed;
  for (int pass = 0; pass < 100'000 && echoed.size() < paste.size(); ++pass) {
    fakeNowNs += 30'000;
    ASSERT_TRUE(comCarrier());
    if (comCharWaiting()) comSendChar(comReceiveChar());
    ASSERT_EQ(uartPorts[0].portStatus & uartStatusInOverflow, 0) << "after " << echoed.size();
    echoed += com1.peerTake();
  }
  comDrainOutput();
  echoed += com1.peerTake();
  EXPECT_EQ(echoed, paste);
  // At the pace, not faster: 8193 characters of 260 microseconds, less the
  // first burst.
  EXPECT_GE(fakeNowNs - 1'000'000'000, (8193 - 16) * 260'416ull);
  platformSetSerialTimeSource(nullptr);
}

TEST_F(PortLayer, BuiltInOpenClosesWhateverWasOpenAndRefusesBadPorts) {
  comOpen(1);
  EXPECT_TRUE(uartPorts[0].portIsOpen);
  comOpen(2);
  EXPECT_FALSE(uartPorts[0].portIsOpen);
  EXPECT_TRUE(comOpenOk);
  comOpen(7);
  EXPECT_FALSE(comOpenOk);
}

// A modem that holds clear-to-send low for its first samples.
class SlowModem : public MemoryLine {
 public:
  mutable int samples = 0;

 protected:
  uint8_t farModemInputs() const override {
    return static_cast<uint8_t>(lineDsr | lineDcd | (++samples > 40 ? lineCts : 0));
  }
};

TEST_F(PortLayer, SendWaitsForClearToSend) {
  SlowModem modem;
  platformSetSerialLine(1, &modem);
  comOpen(1);
  comSetRate(2400);
  modem.samples = 0;
  comSendChar('a');
  EXPECT_GT(modem.samples, 40);
  comSendChar('b');
  comDrainOutput();
  EXPECT_EQ(modem.peerTake(), "ab");
  platformSetSerialLine(1, &com1);
}

// The hang-up signal changes no line; the UART must still see it at its
// next step and show the carrier gone.
TEST_F(PortLayer, HangupSignalIsALostCarrierThroughTheUart) {
  LineSignalsGuard signals;
  platformInstallLineSignals();
  platformClearHangupSignal();
  comOpen(1);
  comSetRate(38400);
  comSendChar('a');
  ASSERT_TRUE(comCarrier());
  raise(SIGHUP);
  EXPECT_FALSE(comCarrier());
  platformClearHangupSignal();
  EXPECT_TRUE(comCarrier());
}

TEST_F(PortLayer, CarrierDroppedWhileTheModemHoldsCtsLowEndsTheDoor) {
  comOpen(1);
  comSetRate(9600);
  com1.setPeerClearToSend(false);
  com1.peerHangUp();
  EXPECT_EXIT(comSendChar('x'), ::testing::ExitedWithCode(0), "");
}

TEST_F(PortLayer, FossilOpenDeinitialisesThenInitialises) {
  comSelectFossil();
  comOpen(2);
  EXPECT_TRUE(comOpenOk);
  EXPECT_EQ(fossilPort, 1);
  EXPECT_EQ(fossilFunctions, (std::vector<uint8_t>{0x05, 0x04}));

  fossilFunctions.clear();
  comSetRate(19200);
  EXPECT_EQ(com2.divisor(), 6);
  comSendChar('Q');
  comDrainOutput();
  EXPECT_EQ(com2.peerTake(), "Q");
  EXPECT_FALSE(comCharWaiting());
  EXPECT_EQ(comReceiveChar(), 0);
  com2.peerSend("r");
  platformHardwareTick();  // the UART behind the FOSSIL must not take the byte
  EXPECT_TRUE(comCharWaiting());
  EXPECT_EQ(comReceiveChar(), 'r');
  EXPECT_TRUE(comCarrier());
  comClose(4);  // the argument is not used
  // The send asks for room (03h) before it transmits (01h).
  EXPECT_EQ(fossilFunctions, (std::vector<uint8_t>{0x00, 0x03, 0x01, 0x08, 0x03, 0x03, 0x03, 0x03, 0x02, 0x03, 0x05}));
}

TEST_F(PortLayer, PresetFossilIsPurgedNotInitialisedAndKeepsItsRate) {
  fossilPreset = true;
  comSelectFossil();
  comOpen(2);
  EXPECT_TRUE(comOpenOk);
  comSetRate(300);
  EXPECT_EQ(fossilFunctions, (std::vector<uint8_t>{0x09, 0x0A}));
  EXPECT_EQ(com2.framingChanges(), 0);
}

TEST_F(PortLayer, FossilThatDoesNotAnswerIsStillUsed) {
  platformSetSoftwareInterrupt(0x14, nullptr);
  comSelectFossil();
  comOpen(1);
  EXPECT_FALSE(comOpenOk);
  EXPECT_EQ(comBackEnd, 0);  // no fallback to the built-in driver
  EXPECT_FALSE(uartPorts[0].portIsOpen);
  EXPECT_EQ(comReceiveChar(), 0);
}
// FOSSIL in the control file on a PC without one: the initialisation gets
// no signature, and the BIOS's own services carry the session, at the rate
// the BIOS reads from the FOSSIL's byte (38400's code is 150 bit/s to it).
TEST_F(PortLayer, WithoutAFossilTheBiosServicesCarryTheSession) {
  platformSetSoftwareInterrupt(0x14, platformSerialBiosInterrupt);
  comSelectFossil();
  comOpen(1);
  EXPECT_FALSE(comOpenOk);
  comSetRate(38400);
  EXPECT_EQ(com1.divisor(), 768);
  EXPECT_TRUE(comCarrier());
  for (char c : std::string("Hi")) comSendChar(static_cast<uint8_t>(c));
  comDrainOutput();
  EXPECT_EQ(com1.peerTake(), "Hi");
  EXPECT_FALSE(comCharWaiting());
  com1.peerSend("ok");
  std::string got;
  for (int i = 0; i < 100 && got.size() < 2; ++i) {
    if (comCharWaiting()) got += static_cast<char>(comReceiveChar());
  }
  EXPECT_EQ(got, "ok");
  com1.peerHangUp();
  EXPECT_FALSE(comCarrier());
}
}  // namespace

namespace {
int hookCalls = 0;
}  // namespace

// A caller who stops reading keeps the send waiting for room, but the wait
// runs the program's hook (where the door watches its clock, its keys and
// its signals), and what the hook sends is dropped rather than waited for.
// The drain at the end then gives up on the stalled line at once.
TEST_F(PortLayer, AStalledSendRunsTheHookAndDropsWhatItSends) {
  for (const bool fossil : {false, true}) {
    SCOPED_TRACE(fossil ? "FOSSIL" : "built-in driver");
    hookCalls = 0;
    fossil ? comSelectFossil() : comSelectUart();
    comOpen(1);
    comSetRate(38400);
    com1.setPeerBlocked(true);
    comSetWaitHook([] {
      if (++hookCalls == 1) {
        for (char c : std::string("from the hook")) comSendChar(static_cast<uint8_t>(c));
      }
      // The sysop presses F10 on the third look: the send never gets room,
      // and the drain on the way out must not wait for it.
      if (hookCalls == 3) {
        const uint64_t start = platformHostMs();
        comDrainOutput();
        std::_Exit(platformHostMs() - start < 1000 ? 3 : 4);
      }
    });
    EXPECT_EXIT(
        {
          for (int i = 0; i < 100000; ++i) comSendChar('x');
          std::_Exit(99);
        },
        ::testing::ExitedWithCode(3), "");
    comSetWaitHook(nullptr);
    com1.setPeerBlocked(false);
    comClose(1);
  }
}
