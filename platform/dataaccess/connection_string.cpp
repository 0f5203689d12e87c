#include "platform/dataaccess/connection_string.h"

#include <cctype>
#include <utility>
#include <vector>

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

bool isUri(std::string_view text) {
  std::string head = lower(trim(text.substr(0, 16)));
  return startsWith(head, "postgresql://") || startsWith(head, "postgres://");
}

struct Pair {
  std::string key;  // lower case
  std::string value;
  size_t valueBegin, valueEnd;  // where the value stands in the text
};

std::vector<Pair> splitPairs(std::string_view text) {
  std::vector<Pair> pairs;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) break;
    Pair p;
    p.key = lower(trim(text.substr(i, eq - i)));
    size_t v = eq + 1;
    while (v < text.size() && std::isspace(static_cast<unsigned char>(text[v]))) ++v;
    if (v < text.size() && text[v] == '"') {
      size_t close = text.find('"', v + 1);
      if (close == std::string_view::npos) close = text.size();
      p.value = std::string(text.substr(v + 1, close - v - 1));
      p.valueBegin = v + 1;
      p.valueEnd = close;
      size_t semi = text.find(';', close);
      i = semi == std::string_view::npos ? text.size() : semi + 1;
    } else {
      size_t semi = text.find(';', v);
      if (semi == std::string_view::npos) semi = text.size();
      p.value = trim(text.substr(v, semi - v));
      p.valueBegin = v;
      p.valueEnd = v + p.value.size();
      i = semi + 1;
    }
    pairs.push_back(std::move(p));
  }
  return pairs;
}

Provider providerNamed(const std::string& name) {
  std::string p = lower(name);
  if (p == "sqlite" || startsWith(p, "microsoft.jet.oledb") || startsWith(p, "microsoft.ace.oledb")) return Provider::SQLite;
  if (startsWith(p, "postgres") || startsWith(p, "pgsql") || p == "npgsql") return Provider::PostgreSQL;
  return Provider::Unknown;
}

bool isPasswordKey(const std::string& key) { return key == "password" || key == "pwd"; }

}  // namespace

ConnectionTarget parseConnectionString(std::string_view text) {
  ConnectionTarget target;
  if (isUri(text)) {
    target.provider = Provider::PostgreSQL;
    target.providerName = "PostgreSQL";
    target.uri = trim(text);
    return target;
  }
  std::vector<Pair> pairs = splitPairs(text);
  for (const Pair& p : pairs)
    if (p.key == "provider") {
      target.providerName = p.value;
      target.provider = providerNamed(p.value);
    }
  const bool server = target.provider == Provider::PostgreSQL;
  for (const Pair& p : pairs) {
    const std::string& key = p.key;
    if (key == "mode") {
      target.readOnly = lower(p.value) == "read";
    } else if (key == "busy timeout") {
      target.busyTimeoutSeconds = positiveSeconds(p.value);
    } else if (key == "run lock lease") {
      target.runLockLeaseSeconds = positiveSeconds(p.value);
    } else if (!server) {
      if (key == "data source" || key == "database" || key == "dbq") {
        std::string value = p.value;
        for (char& c : value)
          if (c == '\\') c = '/';
        target.dataSource = value;
      }
    } else if (key == "host" || key == "server" || key == "data source") {
      target.host = p.value;
    } else if (key == "port") {
      target.port = p.value;
    } else if (key == "database" || key == "initial catalog" || key == "dbname") {
      target.database = p.value;
    } else if (key == "user id" || key == "user" || key == "uid" || key == "username") {
      target.user = p.value;
    } else if (isPasswordKey(key)) {
      target.password = p.value;
    } else if (key == "connect timeout" || key == "timeout") {
      target.connectTimeout = p.value;
    }
  }
  return target;
}

std::string describeTarget(const ConnectionTarget& target) {
  if (target.provider != Provider::PostgreSQL) return target.dataSource;
  if (!target.uri.empty()) return withoutPassword(target.uri);
  std::string text = target.user.empty() ? "" : target.user + "@";
  text += target.host.empty() ? "localhost" : target.host;
  if (!target.port.empty()) text += ":" + target.port;
  return text + "/" + target.database;
}

std::string withoutPassword(std::string_view connectionString) {
  std::string text(connectionString);
  if (isUri(text)) {
    // postgresql://user:secret@host/... and ?password=secret
    size_t scheme = text.find("://") + 3;
    size_t at = text.find('@', scheme);
    size_t slash = text.find('/', scheme);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      size_t colon = text.find(':', scheme);
      if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
    }
    std::string low = lower(text);
    for (size_t q = low.find("password="); q != std::string::npos; q = low.find("password=", q + 1)) {
      if (q == 0 || (low[q - 1] != '?' && low[q - 1] != '&')) continue;
      size_t end = text.find('&', q);
      if (end == std::string::npos) end = text.size();
      text.replace(q + 9, end - q - 9, "***");
      low = lower(text);
    }
    return text;
  }
  std::vector<Pair> pairs = splitPairs(text);
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
    if (isPasswordKey(it->key)) text.replace(it->valueBegin, it->valueEnd - it->valueBegin, "***");
  return text;
}

}  // namespace zentu::dataaccess
