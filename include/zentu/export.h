// ZENTU_EXPORT marks what leaves a library: the runtime's public interface
// declared in these headers, and a server library's entry points. Everything
// is built with hidden visibility, so whatever lacks the mark stays inside.
#pragma once

#if defined(_WIN32)
#define ZENTU_EXPORT
#else
#define ZENTU_EXPORT __attribute__((visibility("default")))
#endif
