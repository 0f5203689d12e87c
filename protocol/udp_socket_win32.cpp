// The UDP transport's socket calls over Winsock. Each open socket holds one
// start of the networking library (version 2.2), released when it closes.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>


#include "platform/common/strprintf.h"
#include "protocol/udp_socket.h"

namespace zentu::protocol::udp {
namespace {

// Not in every SDK's headers: _WSAIOW(IOC_VENDOR, 12).
constexpr DWORD kSioUdpConnReset = 0x9800000C;

sockaddr_in socketAddress(const Ipv4Endpoint& endpoint) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(endpoint.port);
  a.sin_addr.s_addr = htonl(endpoint.address);
  return a;
}

SOCKET native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

}  // namespace

SocketHandle openBound(const Ipv4Endpoint& local, const std::string& localText, std::string& error) {
  WSADATA data;
  if (int code = WSAStartup(MAKEWORD(2, 2), &data); code != 0) {
    error = strprintf("networking start-up: error %d", code);
    return kNoSocket;
  }
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    error = strprintf("socket: error %d", WSAGetLastError());
    WSACleanup();
    return kNoSocket;
  }
  BOOL on = TRUE;
  if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    error = strprintf("broadcast option: error %d", WSAGetLastError());
    closesocket(s);
    WSACleanup();
    return kNoSocket;
  }
  sockaddr_in address = socketAddress(local);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = strprintf("bind %s: error %d", localText.c_str(), WSAGetLastError());
    closesocket(s);
    WSACleanup();
    return kNoSocket;
  }
  // An ICMP "port unreachable" for an earlier datagram would otherwise fail
  // the next receive with WSAECONNRESET, so a controller that was off once
  // would fail the command after it too.
  BOOL reportReset = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, kSioUdpConnReset, &reportReset, sizeof reportReset, nullptr, 0, &returned, nullptr, nullptr);
  return static_cast<SocketHandle>(s);
}

void closeSocket(SocketHandle socket) {
  closesocket(native(socket));
  WSACleanup();
}

bool sendTo(SocketHandle socket, const Ipv4Endpoint& peer, const uint8_t* bytes, size_t count) {
  sockaddr_in address = socketAddress(peer);
  int n = sendto(native(socket), reinterpret_cast<const char*>(bytes), static_cast<int>(count), 0,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return n != SOCKET_ERROR;
}

long receiveWithin(SocketHandle socket, uint8_t* buffer, size_t capacity, long microseconds, ReceiveWait&) {
  // A timed-out blocking receive leaves a Winsock socket in an undefined
  // state, so the wait is a select and the receive follows it.
  if (microseconds < 0) microseconds = 0;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(native(socket), &set);
  timeval limit{static_cast<long>(microseconds / 1000000), static_cast<long>(microseconds % 1000000)};
  if (select(0, &set, nullptr, nullptr, &limit) <= 0) return -1;
  int n = recvfrom(native(socket), reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0, nullptr, nullptr);
  // A datagram longer than the buffer arrives cut, reported as WSAEMSGSIZE.
  if (n == SOCKET_ERROR) return WSAGetLastError() == WSAEMSGSIZE ? static_cast<long>(capacity) : -1;
  return n;
}

uint16_t boundPort(SocketHandle socket) {
  sockaddr_in a{};
  int len = sizeof a;
  if (getsockname(native(socket), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace zentu::protocol::udp
