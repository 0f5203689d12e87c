// The library-wide object count: live automation objects plus server locks.
// The server's unload check reads it; a library may be unloaded only at zero.
// Each shared library that links this code keeps its own count (the server
// library exports nothing but its entry points).
#pragma once
#include <cstdint>

namespace zentu::automation {

void objectCreated();
void objectDestroyed();
void lockServer();
void unlockServer();
int64_t liveObjectCount();
inline bool canUnloadNow() { return liveObjectCount() == 0; }

// Keeps the library loaded while it lives: engines hold one for the length of a
// background run so the code the worker runs cannot be unloaded under it.
class ServerLock {
public:
    ServerLock() { lockServer(); }
    ~ServerLock() { if (held_) unlockServer(); }
    ServerLock(ServerLock&& o) noexcept : held_(o.held_) { o.held_ = false; }
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;
    ServerLock& operator=(ServerLock&&) = delete;

private:
    bool held_ = true;
};

}  // namespace zentu::automation
