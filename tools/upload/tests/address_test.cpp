// The extraction tool's exchange refuses address texts that are not
// dotted-decimal IPv4 and sends nothing for them. Runs in a private network
// namespace (PRIVATE_NETWORK).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/upload/udp_exchange.h"

using namespace zentu::tools;

TEST(ExtractionAddresses, OnlyDottedDecimalTextsOpenAnExchange) {
  // Binding to port 0 on loopback picks a free port, which getsockname then reads back.
  const int listener = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  const uint16_t port = ntohs(a.sin_port);

  // Host names, the short form "127.1", empty text, a name in place of the local address and a
  // leading-zero octet must all be refused.
  const ControllerAddresses bad[] = {
      {"ctl-01.example", "127.0.0.1"}, {"127.1", "127.0.0.1"}, {"", "127.0.0.1"},
      {"127.0.0.1", "localhost"},      {"127.0.0.1", "127.0.0.01"},
  };
  for (const ControllerAddresses& addresses : bad) {
    auto exchange = openUdpExchange(addresses, port, 0);
    EXPECT_EQ(exchange, nullptr) << addresses.controllerIp << " / " << addresses.localIp;
  }
  pollfd p{listener, POLLIN, 0};
  // No datagram within 200 ms shows that none of the refused address pairs sent anything.
  EXPECT_EQ(poll(&p, 1, 200), 0);

  auto exchange = openUdpExchange({"127.0.0.1", "127.0.0.1"}, port, 0);
  ASSERT_NE(exchange, nullptr);
  const uint8_t request[] = {'x'};
  EXPECT_TRUE(exchange->send(request, sizeof request));
  // The valid pair must deliver the one-byte request to the listener within 2 seconds.
  EXPECT_EQ(poll(&p, 1, 2000), 1);
  close(listener);
}
