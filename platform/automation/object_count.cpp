/*
 * A single atomic counter sums live objects and server locks, so the library may unload only when
 * both have returned to zero.
 */
#include "platform/automation/object_count.h"

#include <atomic>

namespace zentu::automation {

namespace {
std::atomic<int64_t> g_count{0};
}

void objectCreated() { g_count.fetch_add(1); }
void objectDestroyed() { g_count.fetch_sub(1); }
void lockServer() { g_count.fetch_add(1); }
void unlockServer() { g_count.fetch_sub(1); }
int64_t liveObjectCount() { return g_count.load(); }

}  // namespace zentu::automation
