// Throwing away a late answer before a new request, without sleeping longer
// than asked: a timed wait on Linux sleeps for the thread's timer slack
// (about 50 microseconds) however short the wait, which would make the
// drain cost several times its own limit on every command. One
// implementation per platform (udp_drain_posix.cpp, udp_drain_win32.cpp).
#pragma once
#include <cstdint>

namespace zentu::protocol::udp {

// Receives and discards at most one datagram waiting on `socket`, or one
// that arrives within `microseconds`; returns as soon as one is discarded
// or the time is up. True when a datagram was discarded.
bool discardOneLate(intptr_t socket, long microseconds);

}  // namespace zentu::protocol::udp
