// The few socket calls the UDP transport makes, one implementation per
// platform: udp_socket_posix.cpp (BSD sockets) and udp_socket_win32.cpp
// (Winsock). Addresses and ports are in host byte order here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentu::protocol::udp {

using SocketHandle = intptr_t;
constexpr SocketHandle kNoSocket = -1;

struct Ipv4Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
};

// A datagram socket that may broadcast, bound to `local`; kNoSocket when any
// step fails (nothing is left open then), with `error` saying which step and
// why ("bind 10.0.0.5:8839: Address already in use"; `localText` names the
// address as the caller gave it).
SocketHandle openBound(const Ipv4Endpoint& local, const std::string& localText, std::string& error);
void closeSocket(SocketHandle socket);

bool sendTo(SocketHandle socket, const Ipv4Endpoint& peer, const uint8_t* bytes, size_t count);

// What a socket's blocking receive is set up to wait, carried by its owner
// from one receiveWithin to the next so that an unchanged wait costs no call
// to set it again. Starts unknown.
struct ReceiveWait {
  long microseconds = -1;
};

// Waits at most `microseconds` for one datagram from anyone and takes it
// into `buffer`, cut to `capacity`: its size, or -1 when none came in time or
// the receive failed.
long receiveWithin(SocketHandle socket, uint8_t* buffer, size_t capacity, long microseconds, ReceiveWait& wait);
// The port the socket is bound to, 0 when it cannot be read.
uint16_t boundPort(SocketHandle socket);

}  // namespace zentu::protocol::udp
