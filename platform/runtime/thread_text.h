// A text kept for each calling thread: what the runtime hands back through
// pointers that stay valid until the thread's next call (the last failure, a
// string value).
//
// Not a thread_local object: clients load this library with dlopen, where a
// thread_local lives in storage the C library allocates per thread and frees
// from whichever thread later recycles the dead thread's stack. The object's
// destructor would run at thread exit, after everything the thread synchronised
// with, so nothing would order it before that free. A thread key instead keeps
// the text on the heap, and the thread frees it itself when it ends.
#pragma once
#include <pthread.h>

#include <string>

namespace zentu::runtime {

class ThreadText {
 public:
  ThreadText();
  // On unload: texts of threads still alive are left behind (the destructor
  // that would free them goes with the library's code).
  ~ThreadText();
  ThreadText(const ThreadText&) = delete;
  ThreadText& operator=(const ThreadText&) = delete;

  // The calling thread's text, made empty on first use.
  std::string& get();

 private:
  pthread_key_t key_{};
  bool haveKey_ = false;
};

}  // namespace zentu::runtime
