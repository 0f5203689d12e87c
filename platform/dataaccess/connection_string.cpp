#include "platform/dataaccess/connection_string.h"

#include <cctype>

namespace zentu::dataaccess {
namespace {

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A whole number of seconds from 1 to a day; anything else leaves the default (0).
int positiveSeconds(const std::string& value) {
  if (value.empty() || value.size() > 5) return 0;
  int seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds <= 86400 ? seconds : 0;
}

}  // namespace

ConnectionTarget parseConnectionString(std::string_view text) {
  ConnectionTarget target;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string key = lower(trim(text.substr(i, eq - i)));
    size_t v = eq + 1;
    while (v < text.size() && std::isspace(static_cast<unsigned char>(text[v]))) ++v;
    std::string value;
    if (v < text.size() && text[v] == '"') {
      size_t close = text.find('"', v + 1);
      if (close == std::string_view::npos) close = text.size();
      value = std::string(text.substr(v + 1, close - v - 1));
      size_t semi = text.find(';', close);
      i = semi == std::string_view::npos ? text.size() : semi + 1;
    } else {
      size_t semi = text.find(';', v);
      if (semi == std::string_view::npos) semi = text.size();
      value = trim(text.substr(v, semi - v));
      i = semi + 1;
    }
    if (key == "provider") {
      target.providerName = value;
      std::string p = lower(value);
      target.provider = (p == "sqlite" || startsWith(p, "microsoft.jet.oledb") || startsWith(p, "microsoft.ace.oledb"))
                            ? Provider::SQLite
                            : Provider::Unknown;
    } else if (key == "data source" || key == "database" || key == "dbq") {
      for (char& c : value)
        if (c == '\\') c = '/';
      target.dataSource = value;
    } else if (key == "mode") {
      target.readOnly = lower(value) == "read";
    } else if (key == "busy timeout") {
      target.busyTimeoutSeconds = positiveSeconds(value);
    } else if (key == "run lock lease") {
      target.runLockLeaseSeconds = positiveSeconds(value);
    }
  }
  return target;
}

}  // namespace zentu::dataaccess
