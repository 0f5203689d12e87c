// Address texts that are not dotted-decimal IPv4 addresses. Runs in a private
// network namespace (PRIVATE_NETWORK), so a regression can reach nothing but
// this process's own loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/common/diag.h"
#include "protocol/ipv4_text.h"
#include "protocol/link.h"
#include "protocol/udp_transport.h"

using namespace zentu;
using namespace zentu::protocol;

TEST(Ipv4Text, OnlyFourDecimalPartsRead) {
  struct Case {
    const char* text;
    std::optional<uint32_t> want;
  } cases[] = {
      {"127.0.0.1", 0x7F000001u},
      {"0.0.0.0", 0u},
      {"255.255.255.255", 0xFFFFFFFFu},  // written out, the broadcast address stays itself
      {" 10.1.2.3\t", 0x0A010203u},      // blanks around the text, as a padded column gives it
      {"", std::nullopt},
      {"localhost", std::nullopt},       // no names are looked up
      {"ctl-01.example", std::nullopt},
      {"10.1", std::nullopt},            // shortened forms others accept
      {"10.0.0", std::nullopt},
      {"10.0.0.1.5", std::nullopt},
      {"10.0.0.256", std::nullopt},
      {"10.0.0.1000", std::nullopt},
      {"192.168.001.010", std::nullopt},  // octal elsewhere: ambiguous
      {"0x7f.0.0.1", std::nullopt},
      {"10..0.1", std::nullopt},
      {"10.0.0.1x", std::nullopt},
      {"10.0.0.-1", std::nullopt},
      {"10. 0.0.1", std::nullopt},
      {"::1", std::nullopt},
  };
  // The text is streamed with each failure so the offending case is named.
  for (const Case& c : cases) EXPECT_EQ(parseIpv4(c.text), c.want) << '"' << c.text << '"';
}

namespace {

// A datagram socket on 127.0.0.1 that notes whatever reaches it.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel pick a free port, and getsockname then reads back which
    // one it chose.
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(fd_); }
  uint16_t port() const { return port_; }
  // poll only peeks and nothing is read, so a datagram that arrived once keeps this true.
  bool heardWithin(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// ZENTU_LOG pointed at a fresh file for the life of the object.
class LogFile {
 public:
  LogFile() {
    char name[] = "/tmp/zentu-address-log-XXXXXX";
    // mkstemp fills in the X's and creates the file; only its name is kept, and the descriptor is
    // closed at once.
    close(mkstemp(name));
    path_ = name;
    setenv("ZENTU_LOG", path_.c_str(), 1);
    // The settings are reloaded after each change of ZENTU_LOG, so the log lines the tests look
    // for land in this file.
    reloadLogSettings();
  }
  ~LogFile() {
    unsetenv("ZENTU_LOG");
    reloadLogSettings();
    std::remove(path_.c_str());
  }
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

// parseIpv4 refuses each of these: empty, a name, a short form, five parts, a part over 255,
// leading zeros and a hexadecimal number.
const char* const kBadTexts[] = {"", "localhost", "10.1", "127.0.0.1.5", "127.0.0.256", "127.000.000.001", "0x7f000001"};

}  // namespace

TEST(UdpAddresses, ABadControllerTextConnectsNothingAndSendsNothing) {
  Listener listener;
  LogFile log;
  for (const char* bad : kBadTexts) {
    UdpLink link;
    // Connect must fail, ReadTime on the unconnected link must fail too, and the log must quote
    // the refused text.
    EXPECT_FALSE(link.Connect(bad, listener.port(), "127.0.0.1", 0)) << bad;
    uint8_t block[7];
    EXPECT_FALSE(link.ReadTime(1, block)) << bad;
    EXPECT_NE(log.text().find(std::string("controller address \"") + bad + "\" is not a dotted-decimal IPv4 address"),
              std::string::npos)
        << bad << "\n" << log.text();
  }
  // This is checked once, after every text has been tried: 200 ms of silence shows that no attempt
  // sent a datagram.
  EXPECT_FALSE(listener.heardWithin(200));
}

TEST(UdpAddresses, ABadLocalTextConnectsNothingAndSendsNothing) {
  Listener listener;
  LogFile log;
  for (const char* bad : kBadTexts) {
    // Here the listener is the controller side and the bad text is the local address.
    UdpTransport transport("127.0.0.1", listener.port(), bad, 0);
    EXPECT_FALSE(transport.Open()) << bad;
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_FALSE(transport.Send(bytes, sizeof bytes)) << bad;
    EXPECT_NE(transport.lastError().find(std::string("local address \"") + bad + "\""), std::string::npos)
        << transport.lastError();
  }
  EXPECT_FALSE(listener.heardWithin(200));
  EXPECT_NE(log.text().find("UDP 127.0.0.1:"), std::string::npos) << log.text();
}

TEST(UdpAddresses, AGoodTextReachesItsPeer) {
  Listener listener;
  // Blanks around the local text are accepted, as in the parse table.
  UdpTransport transport("127.0.0.1", listener.port(), " 127.0.0.1 ", 0);
  ASSERT_TRUE(transport.Open()) << transport.lastError();
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_TRUE(transport.Send(bytes, sizeof bytes));
  EXPECT_TRUE(listener.heardWithin(2000));
}

TEST(UdpAddresses, ALocalAddressNotOnThisMachineNamesTheSystemError) {
  LogFile log;
  UdpLink link;
  EXPECT_FALSE(link.Connect("127.0.0.1", 4000, "192.0.2.1", 0));
  EXPECT_NE(log.text().find("bind 192.0.2.1:0: Cannot assign requested address"), std::string::npos) << log.text();
}
