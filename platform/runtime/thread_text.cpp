#include "platform/runtime/thread_text.h"

#include <map>

namespace zentu::runtime {

namespace {

void freeText(void* text) { delete static_cast<std::string*>(text); }

// When the process has run out of thread keys: still one text per thread and
// object, only without the ordering above.
std::string& fallbackText(const ThreadText* owner) {
  thread_local std::map<const ThreadText*, std::string> texts;
  return texts[owner];
}

}  // namespace

ThreadText::ThreadText() { haveKey_ = pthread_key_create(&key_, freeText) == 0; }

ThreadText::~ThreadText() {
  if (haveKey_) pthread_key_delete(key_);
}

std::string& ThreadText::get() {
  if (!haveKey_) return fallbackText(this);
  auto* text = static_cast<std::string*>(pthread_getspecific(key_));
  if (text == nullptr) {
    text = new std::string;
    if (pthread_setspecific(key_, text) != 0) {
      delete text;
      return fallbackText(this);
    }
  }
  return *text;
}

}  // namespace zentu::runtime
