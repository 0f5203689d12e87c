/*
 * Turns one control line into one reply text. The line is split on whitespace and its first word
 * picks the command. Each command checks its word count and numbers before touching the
 * ControllerModel or the FaultPlan, so a rejected line changes nothing. The fault command edits a
 * copy of the current settings and hands the whole set back, so setting one field keeps the
 * others. The state command puts the model's JSON after an "ok" line.
 */
#include "tools/simulator/control_commands.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/common/strprintf.h"

namespace zentu::sim {

namespace {

// Starts with "ok" so that help reads as a successful reply like the others.
const char kHelp[] =
    "ok commands:\n"
    "  swipe CARD [DOOR [STATUS [YYYY-MM-DD HH:MM:SS]]]\n"
    "  clock YYYY-MM-DD HH:MM:SS\n"
    "  fault drop-every|corrupt-every|stale-every|delay-ms|delay-every|split-serial|split-pause-ms N\n"
    "  fault clear\n"
    "  status\n"
    "  state\n"
    "  help";

// Any run of whitespace separates words, so doubled spaces or a trailing carriage return add no
// empty words.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A whole decimal number within [0, max].
bool number(const std::string& text, unsigned long max, unsigned long& out) {
  // Signs are refused up front because strtoul accepts a leading sign; without this check "-0"
  // would pass as 0.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoul(text.c_str(), &end, 10);
  // end must reach the terminator, so "1x" fails; errno catches values beyond unsigned long; "256"
  // fails the last test when max is 255.
  return *end == '\0' && errno == 0 && out <= max;
}

// Every failure reply starts "error: ", which callers tell apart from the "ok" prefix.
std::string error(const std::string& what) { return "error: " + what; }

// Maps a fault name to the field it sets ("split-serial" sets splitPieces). An unknown name gives
// nullptr, which the caller reports as a usage error.
unsigned* faultField(FaultSettings& s, const std::string& name) {
  if (name == "drop-every") return &s.dropEvery;
  if (name == "corrupt-every") return &s.corruptEvery;
  if (name == "stale-every") return &s.staleEvery;
  if (name == "delay-ms") return &s.delayMs;
  if (name == "delay-every") return &s.delayEvery;
  if (name == "split-serial") return &s.splitPieces;
  if (name == "split-pause-ms") return &s.splitPauseMs;
  return nullptr;
}

// Lists only the nonzero fields, each as " name value", or " none" when all are zero. The leading
// space lets callers append the result straight after "faults:".
std::string faultText(const FaultSettings& s) {
  std::string out;
  auto add = [&out](const char* name, unsigned v) {
    if (v) out += strprintf(" %s %u", name, v);
  };
  add("drop-every", s.dropEvery);
  add("corrupt-every", s.corruptEvery);
  add("stale-every", s.staleEvery);
  add("delay-ms", s.delayMs);
  add("delay-every", s.delayEvery);
  add("split-serial", s.splitPieces);
  add("split-pause-ms", s.splitPauseMs);
  return out.empty() ? " none" : out;
}

std::string swipe(ControllerModel& model, const std::vector<std::string>& w) {
  unsigned long card = 0, door = 1, status = 0;
  // Allowed word counts are 2, 3, 4 and 6. A time is two words, so 5 words (a date without its
  // time) is refused.
  if (w.size() < 2 || w.size() == 5 || w.size() > 6) return error("usage: swipe CARD [DOOR [STATUS [YYYY-MM-DD HH:MM:SS]]]");
  if (!number(w[1], 0xFFFFFFFFul, card)) return error("card number \"" + w[1] + "\" is not a number from 0 to 4294967295");
  if (w.size() > 2 && !number(w[2], 255, door)) return error("door \"" + w[2] + "\" is not a number from 0 to 255");
  if (w.size() > 3 && !number(w[3], 255, status)) return error("status \"" + w[3] + "\" is not a number from 0 to 255");
  // Without an explicit time the record takes the model's clock, formatted here and parsed again
  // below.
  const std::string time = w.size() == 6 ? w[4] + " " + w[5] : formatRecordTime(model.clock());
  protocol::DateTimeBlock parsed;
  // parseRecordTime also checks ranges such as the day of the month, so "2026-02-30 00:00:00" is
  // refused before anything is queued.
  if (!parseRecordTime(time, parsed)) return error("time \"" + time + "\" is not YYYY-MM-DD HH:MM:SS in 2000..2099");
  // The range checks above keep card, door and status within their target widths, so the narrowing
  // casts keep the value.
  model.pushRecord(static_cast<uint32_t>(card), time, static_cast<uint8_t>(door), static_cast<uint8_t>(status));
  return strprintf("ok card %lu door %lu status %lu at %s queued; %zu unread", card, door, status, time.c_str(),
                   model.unreadCount());
}

}  // namespace

std::string runControlCommand(ControllerModel& model, FaultPlan& faults, const std::string& line) {
  const std::vector<std::string> w = words(line);
  // A blank or whitespace-only line has no words.
  if (w.empty()) return error("empty command (try help)");
  const std::string& name = w[0];
  if (name == "help") return kHelp;
  if (name == "swipe") return swipe(model, w);
  if (name == "clock") {
    if (w.size() != 3) return error("usage: clock YYYY-MM-DD HH:MM:SS");
    const std::string time = w[1] + " " + w[2];
    protocol::DateTimeBlock parsed;
    if (!parseRecordTime(time, parsed)) return error("time \"" + time + "\" is not YYYY-MM-DD HH:MM:SS in 2000..2099");
    model.setClock(time);
    return "ok clock " + formatRecordTime(model.clock());
  }
  if (name == "fault") {
    // A copy, written back through setSettings only after the value has passed its check.
    FaultSettings s = faults.settings();
    if (w.size() == 2 && w[1] == "clear") {
      // A default-constructed FaultSettings replaces every field at once.
      faults.setSettings(FaultSettings{});
      return "ok faults: none";
    }
    // The name is looked up only for exactly three words, so "fault delay-ms" or extra words fall
    // through to the usage error.
    unsigned* field = w.size() == 3 ? faultField(s, w[1]) : nullptr;
    if (!field) return error("usage: fault drop-every|corrupt-every|stale-every|delay-ms|delay-every|split-serial|split-pause-ms N, or fault clear");
    unsigned long value = 0;
    // w[2] exists here because a non-null field implies three words.
    if (!number(w[2], 1000000, value)) return error("\"" + w[2] + "\" is not a number from 0 to 1000000");
    *field = static_cast<unsigned>(value);
    faults.setSettings(s);
    return "ok faults:" + faultText(s);
  }
  if (name == "status") {
    if (w.size() != 1) return error("status takes no arguments");
    std::string files;
    // Entry counts for file types 1 to 6, formatted as " 1:n 2:n …".
    for (int t = 1; t <= 6; ++t) files += strprintf(" %d:%zu", t, model.entries(t).size());
    // An unset address shows as "any".
    return strprintf("ok address %s, %zu records (%zu unread), clock %s, entries%s, faults:%s",
                     model.address() ? std::to_string(*model.address()).c_str() : "any", model.recordCount(),
                     model.unreadCount(), formatRecordTime(model.clock()).c_str(), files.c_str(),
                     faultText(faults.settings()).c_str());
  }
  if (name == "state") {
    if (w.size() != 1) return error("state takes no arguments");
    // The JSON follows on the lines after "ok".
    return "ok\n" + model.saveJson();
  }
  // Command names are case-sensitive, so "HELP" lands here.
  return error("unknown command \"" + name + "\" (try help)");
}

}  // namespace zentu::sim
