// The model's state as a JSON document (format in README.md).
#include <cstdio>

#include "platform/common/textnum.h"
#include "protocol/layouts.h"
#include "protocol/link.h"
#include "tools/simulator/controller_model.h"
#include "tools/simulator/json.h"

namespace zentu::sim {

using json::Value;
using protocol::AccessRecord;

namespace {

// Writes two uppercase digits per byte, high nibble first: bytes {0x0A, 0xFF} become "0AFF".
std::string toHex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}

// Every validation failure becomes a StateError of the form "where: what", such as
// "records[3].card: expected an integer from 0 to 4294967295".
[[noreturn]] void bad(const std::string& where, const std::string& what) { throw StateError(where + ": " + what); }

// An odd digit count is refused before conversion; hexPairsToBytes reports how many bytes it
// converted, so any shortfall means a character that is not a hex digit.
std::vector<uint8_t> hexBytes(const Value& v, const std::string& where) {
  if (v.kind != Value::Kind::String) bad(where, "expected a hex string");
  const std::string& t = v.text;
  if (t.size() % 2 != 0) bad(where, "hex string has an odd number of digits");
  std::vector<uint8_t> out(t.size() / 2);
  if (hexPairsToBytes(t, out.data(), out.size()) != out.size()) bad(where, "not a hex string");
  return out;
}

// Requires the integer reading, so 5.0 or 1e3 is refused even when in range; max goes up to
// 0xFFFFFFFF, which int64_t compares without overflow.
uint32_t unsignedValue(const Value& v, const std::string& where, uint32_t max) {
  if (v.kind != Value::Kind::Number || !v.isInteger || v.integer < 0 || v.integer > int64_t{max})
    bad(where, "expected an integer from 0 to " + std::to_string(max));
  return static_cast<uint32_t>(v.integer);
}

// A missing member and one of the wrong kind give the same message, naming the path, for example
// "state.card".
const Value& member(const Value& object, const char* name, Value::Kind kind, const std::string& where) {
  const Value* v = object.find(name);
  if (v == nullptr || v->kind != kind) bad(where + "." + name, "missing or of the wrong kind");
  return *v;
}

// "1".."6" as a file type.
int fileTypeKey(const std::string& key, const std::string& where) {
  // Only a single character from '1' to '6' is accepted, so "01" and "7" are both refused; the
  // result is that digit's value.
  if (key.size() != 1 || key[0] < '1' || key[0] > '6') bad(where, "unknown file type \"" + key + "\" (use \"1\"..\"6\")");
  return key[0] - '0';
}

// Records whose time is invalid are written as raw hex, so their bytes come back exactly on load;
// the others are written as the four readable fields.
Value recordValue(const RecordBytes& r) {
  AccessRecord rec = protocol::unpackAccessRecord(r.data());
  Value v = Value::makeObject();
  if (!isValidTime(rec.time)) {
    // Slots that hold no valid time (empty slots, raw test bytes) keep their bytes.
    v.set("hex", Value::makeString(toHex(r.data(), r.size())));
    return v;
  }
  v.set("card", Value::makeInteger(rec.cardNo));
  v.set("time", Value::makeString(formatRecordTime(rec.time)));
  v.set("door", Value::makeInteger(rec.doorNo));
  v.set("status", Value::makeInteger(rec.status));
  return v;
}

// A record is either a lone "hex" member or exactly the four fields card, time, door and status,
// all required; any other member is refused.
RecordBytes recordFrom(const Value& v, const std::string& where) {
  if (v.kind != Value::Kind::Object) bad(where, "expected an object");
  RecordBytes out{};
  if (const Value* hex = v.find("hex")) {
    if (v.members.size() != 1) bad(where, "\"hex\" stands alone in a record");
    std::vector<uint8_t> bytes = hexBytes(*hex, where + ".hex");
    // The decoded bytes must fill RecordBytes exactly, so a record written as hex by saveJson
    // comes back byte for byte.
    if (bytes.size() != out.size()) bad(where + ".hex", "a record is 12 bytes");
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
  }
  for (const auto& [name, value] : v.members)
    if (name != "card" && name != "time" && name != "door" && name != "status")
      bad(where, "unknown member \"" + name + "\"");
  AccessRecord rec;
  // The card may use the full 32-bit range; door and status are capped at 255, so their casts to
  // uint8_t lose nothing.
  rec.cardNo = unsignedValue(member(v, "card", Value::Kind::Number, where), where + ".card", 0xFFFFFFFFu);
  const std::string& time = member(v, "time", Value::Kind::String, where).text;
  if (!parseRecordTime(time, rec.time)) bad(where + ".time", "expected \"YYYY-MM-DD HH:MM:SS\" in 2000..2099");
  rec.doorNo = static_cast<uint8_t>(unsignedValue(member(v, "door", Value::Kind::Number, where), where + ".door", 255));
  rec.status =
      static_cast<uint8_t>(unsignedValue(member(v, "status", Value::Kind::Number, where), where + ".status", 255));
  protocol::packAccessRecord(rec, out.data());
  return out;
}

}  // namespace

// Writes the members in a fixed order; address is left out when unset. Each file entry is written
// as the hex of its whole image, and counters are written as [add, del] pairs keyed by file type,
// the shapes that loadJson expects.
std::string ControllerModel::saveJson() const {
  Value root = Value::makeObject();
  if (address_) root.set("address", Value::makeInteger(*address_));
  root.set("card_record_size", Value::makeInteger(static_cast<int64_t>(cardRecordSize_)));
  root.set("version", Value::makeInteger(version_));
  root.set("state", Value::makeInteger(state_));
  root.set("clock", Value::makeString(formatRecordTime(clock_)));
  Value files = Value::makeObject();
  Value counters = Value::makeObject();
  for (int t = protocol::FILE_EMPLOYEE; t <= protocol::FILE_HOLIDAY; ++t) {
    Value list = Value::makeArray();
    for (const auto& [key, image] : files_[t]) list.items.push_back(Value::makeString(toHex(image.data(), image.size())));
    files.set(std::to_string(t), std::move(list));
    counters.set(std::to_string(t),
                 Value::makeArray({Value::makeInteger(counters_[t].add), Value::makeInteger(counters_[t].del)}));
  }
  root.set("files", std::move(files));
  root.set("counters", std::move(counters));
  Value records = Value::makeArray();
  // Records keep their order, because read_pointer is an index into this list.
  for (const RecordBytes& r : records_) records.items.push_back(recordValue(r));
  root.set("records", std::move(records));
  root.set("read_pointer", Value::makeInteger(static_cast<int64_t>(readPointer_)));
  Value areas = Value::makeObject();
  for (const auto& [area, pages] : areas_) {
    Value list = Value::makeArray();
    for (const auto& page : pages) list.items.push_back(Value::makeString(toHex(page.data(), page.size())));
    areas.set(area, std::move(list));
  }
  root.set("areas", std::move(areas));
  return json::write(root);
}

// Everything is built and checked in a fresh model, and *this is replaced only at the end, so a
// StateError thrown at any point leaves the current model unchanged.
void ControllerModel::loadJson(const std::string& text) {
  Value root;
  try {
    root = json::parse(text);
  } catch (const json::ParseError& e) {
    throw StateError(std::string("not valid JSON: ") + e.what());
  }
  if (root.kind != Value::Kind::Object) bad("state", "expected a JSON object");

  ControllerModel next;  // filled completely before it replaces this one
  // The log is carried over because it is not part of the document.
  next.log_ = log_;
  // Unknown top-level members are refused, so a mistyped name fails instead of being ignored; a
  // member that is absent keeps next's default.
  static const char* known[] = {"address", "card_record_size", "version", "state", "clock", "files",
                                "counters", "records", "read_pointer", "areas"};
  for (const auto& [name, value] : root.members) {
    bool ok = false;
    for (const char* k : known) ok = ok || name == k;
    if (!ok) bad("state", "unknown member \"" + name + "\"");
  }
  if (const Value* v = root.find("address")) next.address_ = static_cast<uint16_t>(unsignedValue(*v, "address", 0xFFFF));
  if (const Value* v = root.find("card_record_size")) {
    uint32_t size = unsignedValue(*v, "card_record_size", 255);
    // Only the two known card record sizes are allowed, and the value is applied before "files" is
    // read, whatever the member order in the text, so entrySize is asked of next after this
    // setting.
    if (size != protocol::kEmployeeSize && size != protocol::kEmployeeNamedSize)
      bad("card_record_size", "must be 12 or 21");
    next.cardRecordSize_ = size;
  }
  if (const Value* v = root.find("version")) next.version_ = static_cast<uint16_t>(unsignedValue(*v, "version", 0xFFFF));
  if (const Value* v = root.find("state")) next.state_ = static_cast<uint16_t>(unsignedValue(*v, "state", 0xFFFF));
  if (const Value* v = root.find("clock")) {
    if (v->kind != Value::Kind::String || !parseRecordTime(v->text, next.clock_))
      bad("clock", "expected \"YYYY-MM-DD HH:MM:SS\" in 2000..2099");
  }
  if (const Value* files = root.find("files")) {
    if (files->kind != Value::Kind::Object) bad("files", "expected an object keyed \"1\"..\"6\"");
    for (const auto& [key, list] : files->members) {
      std::string where = "files." + key;
      int type = fileTypeKey(key, "files");
      if (list.kind != Value::Kind::Array) bad(where, "expected a list of hex strings");
      for (size_t i = 0; i < list.items.size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        std::vector<uint8_t> image = hexBytes(list.items[i], at);
        // Each image must be exactly the entry size for its type; its key is recomputed by keyOf,
        // and a second entry with the same key is refused rather than overwriting the first.
        if (image.size() != next.entrySize(type))
          bad(at, "entry is " + std::to_string(image.size()) + " bytes, file " + key + " holds " +
                      std::to_string(next.entrySize(type)) + "-byte entries");
        uint32_t k = next.keyOf(type, image.data());
        if (next.files_[type].count(k)) bad(at, "a second entry with key " + std::to_string(k));
        next.files_[type][k] = std::move(image);
      }
    }
  }
  if (const Value* counters = root.find("counters")) {
    if (counters->kind != Value::Kind::Object) bad("counters", "expected an object keyed \"1\"..\"6\"");
    for (const auto& [key, pair] : counters->members) {
      std::string where = "counters." + key;
      int type = fileTypeKey(key, "counters");
      if (pair.kind != Value::Kind::Array || pair.items.size() != 2) bad(where, "expected [add, delete]");
      // File types not listed here keep next's default counters.
      next.counters_[type] = {unsignedValue(pair.items[0], where + "[0]", 0xFFFFFFFFu),
                              unsignedValue(pair.items[1], where + "[1]", 0xFFFFFFFFu)};
    }
  }
  if (const Value* records = root.find("records")) {
    if (records->kind != Value::Kind::Array) bad("records", "expected a list");
    for (size_t i = 0; i < records->items.size(); ++i)
      next.records_.push_back(recordFrom(records->items[i], "records[" + std::to_string(i) + "]"));
  }
  if (const Value* v = root.find("read_pointer")) {
    next.readPointer_ = unsignedValue(*v, "read_pointer", 0xFFFFFFFFu);
    // Records are read first, so the check uses the loaded count: with 3 records, a read_pointer
    // from 0 to 3 is accepted, and 3 means all of them have been read.
    if (next.readPointer_ > next.records_.size()) bad("read_pointer", "beyond the last record");
  }
  if (const Value* areas = root.find("areas")) {
    if (areas->kind != Value::Kind::Object) bad("areas", "expected an object keyed \"L1\", \"L8\", \"L4\"");
    for (const auto& [key, list] : areas->members) {
      std::string where = "areas." + key;
      // Only the three named areas are accepted; each page can hold up to 1023 bytes, and empty
      // pages are allowed.
      if (key != "L1" && key != "L8" && key != "L4") bad("areas", "unknown area \"" + key + "\"");
      if (list.kind != Value::Kind::Array) bad(where, "expected a list of hex strings");
      std::vector<std::vector<uint8_t>> pages;
      for (size_t i = 0; i < list.items.size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        pages.push_back(hexBytes(list.items[i], at));
        if (pages.back().size() > 1023) bad(at, "a page holds at most 1023 bytes");
      }
      next.areas_[key] = std::move(pages);
    }
  }
  // The revision moves past the current one, so a comparison against a revision saved earlier sees
  // the load as a change.
  next.revision_ = revision_ + 1;
  *this = std::move(next);
}

}  // namespace zentu::sim
