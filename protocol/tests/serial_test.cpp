// Serial port routines over pseudo-terminals, and the serial port listing
// over a made-up device tree.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "protocol/serial_port.h"
#include "protocol/serial_ports.h"

using namespace zentu::protocol;
namespace fs = std::filesystem;

namespace {

// A fresh serial directory for each test, named by ZENTU_SERIAL_DIR.
class SerialDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zentu-serial-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("ZENTU_SERIAL_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    for (int fd : masters_) close(fd);
    unsetenv("ZENTU_SERIAL_DIR");
    fs::remove_all(dir_);
  }
  // A pseudo-terminal linked as com<n>; returns its path.
  std::string linkPty(int com) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    masters_.push_back(master);
    std::string path = ptsname(master);
    fs::create_symlink(path, dir_ + "/com" + std::to_string(com));
    return path;
  }
  int master(size_t i = 0) const { return masters_[i]; }
  std::string dir_;
  std::vector<int> masters_;
};

}  // namespace

TEST_F(SerialDir, PortIndexToDevice) {
  // The folder is named explicitly: every index leads into it, linked or not.
  linkPty(1);
  struct Case {
    int16_t index;
    std::string device;
  };
  const Case cases[] = {
      {0, dir_ + "/com1"},   {1, dir_ + "/com2"},   {9, dir_ + "/com10"},
      {255, dir_ + "/com1"}, {300, dir_ + "/com1"}, {-1, dir_ + "/com0"},
  };
  for (const Case& c : cases) EXPECT_EQ(serialDevicePath(c.index), c.device) << c.index;
  EXPECT_EQ(comNumberOfIndex(9), 10);
}

TEST_F(SerialDir, TheDefaultFolderFallsBackToTheSystemPorts) {
  // Only the paths are computed here; nothing is opened.
  unsetenv("ZENTU_SERIAL_DIR");
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = savedConfig ? savedConfig : "";
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  fs::create_directories(dir_ + "/zentu/serial");
  fs::create_symlink("/dev/null", dir_ + "/zentu/serial/com1");
  EXPECT_EQ(serialDevicePath(0), dir_ + "/zentu/serial/com1");
  EXPECT_EQ(serialDevicePath(1), "/dev/ttyS1");
  EXPECT_EQ(serialDevicePath(9), "/dev/ttyS9");
  if (savedConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SerialDir, OpenFailures) {
  fs::create_symlink(dir_ + "/nothing-here", dir_ + "/com3");
  EXPECT_EQ(openSerialPort(2, 9600), ERR_OPEN);       // link to a missing device
  EXPECT_EQ(openSerialPort(-5, 9600), ERR_OPEN);      // no link com-4
  EXPECT_EQ(openSerialPort(0, 9600), ERR_OPEN);       // no link com1: missing, never /dev/ttyS0
  std::ofstream(dir_ + "/plain") << "not a terminal";
  fs::create_symlink(dir_ + "/plain", dir_ + "/com4");
  EXPECT_EQ(openSerialPort(3, 9600), ERR_OPEN);       // exists, but is no port
}

TEST_F(SerialDir, SecondOpenIsDeniedUntilTheFirstCloses) {
  linkPty(2);
  long first = openSerialPort(1, 9600);
  ASSERT_GE(first, 0);
  EXPECT_EQ(openSerialPort(1, 9600), ERR_ACCESS_DENIED);
  EXPECT_EQ(closePort(first), 0);
  long again = openSerialPort(1, 9600);
  EXPECT_GE(again, 0);
  closePort(again);
}

TEST_F(SerialDir, BaudRateFallsBackTo9600) {
  linkPty(1);
  struct Case {
    long requested;
    speed_t applied;
  };
  const Case cases[] = {{4800, B9600}, {0, B9600}, {-1, B9600}, {115200, B115200}, {1200, B1200}, {57600, B57600}};
  for (const Case& c : cases) {
    long h = openSerialPort(0, c.requested);
    ASSERT_GE(h, 0) << c.requested;
    termios tio{};
    ASSERT_EQ(tcgetattr(static_cast<int>(h), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.applied) << c.requested;
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    closePort(h);
  }
  // Rates without a termios constant are still accepted.
  for (long odd : {14400L, 28800L, 56000L}) {
    long h = openSerialPort(0, odd);
    EXPECT_GE(h, 0) << odd;
    if (h >= 0) closePort(h);
  }
}

TEST_F(SerialDir, WriteDiscardsOldInputAndReadAssemblesPieces) {
  linkPty(1);
  long h = openSerialPort(0, 9600);
  ASSERT_GE(h, 0);
  // A late reply is waiting before the next request goes out.
  ASSERT_EQ(write(master(), "\x02\x08stale", 7), 7);
  usleep(50000);  // let the terminal layer deliver it
  const uint8_t request[] = {0x02, 0x06, 0x37, 0x00, 0x01, 0xC0, 0x03};
  ASSERT_EQ(writePort(h, sizeof request, request), 0);
  uint8_t seen[7];
  ASSERT_EQ(read(master(), seen, 7), 7);
  EXPECT_EQ(0, memcmp(seen, request, 7));

  ASSERT_EQ(write(master(), "\x02\x08\x37", 3), 3);
  ASSERT_EQ(write(master(), "\x00\x01\x01\x02\xBB\x03", 6), 6);
  uint8_t reply[9];
  ASSERT_EQ(readPort(h, 9, reply), 0);
  EXPECT_EQ(reply[0], 0x02);  // the stale bytes are gone
  EXPECT_EQ(reply[7], 0xBB);

  // Fewer bytes than asked: a transfer error once the limit runs out.
  ASSERT_EQ(write(master(), "\x02\x08", 2), 2);
  EXPECT_EQ(readPort(h, 9, reply, 200, 200), ERR_TRANSFER);
  closePort(h);
  EXPECT_EQ(writePort(-1, 1, request), ERR_TRANSFER);
  EXPECT_EQ(closePort(-1), ERR_CLOSE);
}

TEST(SerialPortListing, LinksAndPresentHardwareInOrder) {
  char tmpl[] = "/tmp/zentu-ports-XXXXXX";
  fs::path root = mkdtemp(tmpl);
  fs::path serial = root / "serial", tty = root / "tty";
  fs::create_directories(serial);
  std::ofstream(root / "device");
  for (const char* name : {"com1", "com12", "com100"}) fs::create_symlink(root / "device", serial / name);
  fs::create_symlink(root / "missing", serial / "com3");  // target gone: not listed
  fs::create_symlink(root / "device", serial / "com07");  // not a canonical name
  fs::create_symlink(root / "device", serial / "comX");
  // ttyS ports: driver link and port type; type 0 is a placeholder.
  auto addTty = [&](const std::string& name, const char* type, bool driver) {
    fs::create_directories(tty / name / "device");
    if (driver) fs::create_symlink(root, tty / name / "device" / "driver");
    std::ofstream(tty / name / "type") << type << "\n";
  };
  addTty("ttyS0", "4", true);   // COM1, also linked
  addTty("ttyS1", "0", true);   // placeholder
  addTty("ttyS4", "4", true);   // COM5
  addTty("ttyS6", "4", false);  // no driver
  addTty("ttyS120", "4", true);  // COM121: past the five-character limit

  EXPECT_EQ(listSerialPorts(serial, tty), "COM1,COM5,COM12,");
  EXPECT_EQ(listSerialPorts((root / "none").string(), (root / "none").string()), "");
  fs::remove_all(root);
}
