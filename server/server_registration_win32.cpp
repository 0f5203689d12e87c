// Registration on Windows: the entries go under HKEY_CLASSES_ROOT as default
// values of their keys; the library's path is the module file that holds the
// code. No threading-model value is written.
#include "server/server_frame.h"

#include "platform/common/diag.h"
#include "platform/com/win32_api.h"

#include <olectl.h>

namespace zentu::server {
namespace {

// Converts UTF-8 to UTF-16 in two calls: the first, with no buffer, returns the number of wide
// characters needed, and the second fills a string of exactly that size. The length is passed
// explicitly, so no terminating zero is counted or stored. An empty input returns at once because
// the call treats a zero length as a failure.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The same two-call sizing as wide, in the other direction: measure first, then fill a string of
// exactly that length.
std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The entries name their keys from the classes root, "HKCR\\...".
std::wstring subkeyOf(const std::string& key) {
  // For example, "HKCR\\CLSID\\{...}" becomes "CLSID\\{...}", a path relative to
  // HKEY_CLASSES_ROOT. A key without the prefix is passed through unchanged.
  const std::string root = "HKCR\\";
  return wide(key.compare(0, root.size(), root) == 0 ? key.substr(root.size()) : key);
}

}  // namespace

// Writes the entries in the order registrationEntries gives them, creating each key or opening it
// if it already exists. It stops at the first failure and leaves the keys already written in
// place.
HRESULT registerClasses(std::span<const ClassEntry> table, const std::string& libraryPath) {
  for (const auto& [key, value] : registrationEntries(table, libraryPath)) {
    HKEY handle;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, subkeyOf(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
      const std::wstring text = wide(value);
      // The byte count includes the terminating zero: "abc" is (3 + 1) * 2 = 8 bytes.
      status = RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(handle);
    }
    // status holds either the create failure or the write failure, so both are reported the same
    // way.
    if (status != ERROR_SUCCESS) {
      diag("DllRegisterServer: cannot write " + key);
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

HRESULT unregisterClasses(std::span<const ClassEntry> table, const std::string& libraryPath) {
  auto entries = registrationEntries(table, libraryPath);
  // Deepest keys first, so each parent is empty when its turn comes.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    LSTATUS status = RegDeleteKeyW(HKEY_CLASSES_ROOT, subkeyOf(it->first).c_str());
    // A key that is already gone counts as removed, so unregistering twice still returns S_OK.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      diag("DllUnregisterServer: cannot remove " + it->first);
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

// Finds the module that contains the given address. Because the reference count is left unchanged,
// no FreeLibrary is needed. On any failure it returns an empty string.
std::string libraryPathOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return {};
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was truncated, so the buffer doubles (260,
    // then 520, and so on) until the whole path fits.
    if (n < path.size()) {
      path.resize(n);
      return utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace zentu::server
