// The control commands and the trace texts, on the model alone.
#include <gtest/gtest.h>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "tools/simulator/control_commands.h"
#include "tools/simulator/frame_trace.h"

using namespace zentu;
using namespace zentu::sim;

// The cases run in order against one model and one fault plan, so each sees what the earlier ones
// left. Only the first two swipes are accepted, which gives the two records checked at the end.
// The clock set by "clock" shows up in "status". "fault clear" puts dropEvery back to 0. Each
// refused swipe fails on one field: 4294967296 is one past the largest card 4294967295 accepted
// above, 256 is one past door 255, and 2026-02-30 is no calendar date.
TEST(ControlCommands, AnswersAndEffects) {
  ControllerModel model;
  // A swipe given without a time takes this clock, as the first answer shows.
  model.setClock("2026-03-05 08:00:00");
  FaultPlan faults;
  struct Case {
    const char* line;
    const char* answerStart;
  } cases[] = {
      {"swipe 12345", "ok card 12345 door 1 status 0 at 2026-03-05 08:00:00 queued; 1 unread"},
      {"  swipe 4294967295 255 7 2099-12-31 23:59:59 ", "ok card 4294967295 door 255 status 7 at 2099-12-31"},
      {"swipe 4294967296", "error: card number \"4294967296\""},
      {"swipe -1", "error: card number \"-1\""},
      {"swipe 1 256", "error: door \"256\""},
      {"swipe 1 1 0 2026-03-05", "error: usage: swipe"},
      {"swipe 1 1 0 1999-01-01 00:00:00", "error: time \"1999-01-01 00:00:00\""},
      {"swipe 1 1 0 2026-02-30 00:00:00", "error: time \"2026-02-30 00:00:00\""},
      {"clock 2026-03-06 10:00:00", "ok clock 2026-03-06 10:00:00"},
      {"clock tomorrow", "error: usage: clock"},
      {"fault delay-ms 5", "ok faults: delay-ms 5"},
      {"fault drop-every 3", "ok faults: drop-every 3 delay-ms 5"},
      {"fault drop-every many", "error: \"many\" is not a number"},
      {"fault melt 1", "error: usage: fault"},
      {"status", "ok address any, 2 records (2 unread), clock 2026-03-06 10:00:00, entries 1:0 2:0 3:0 4:0 5:0 6:0, "
                 "faults: drop-every 3 delay-ms 5"},
      {"fault clear", "ok faults: none"},
      {"state", "ok\n{"},
      {"help", "ok commands:"},
      {"", "error: empty command"},
      {"reboot", "error: unknown command \"reboot\""},
  };
  for (const Case& c : cases) {
    const std::string answer = runControlCommand(model, faults, c.line);
    // rfind with position 0 only matches at the start, so this checks that the answer begins with
    // answerStart and lets the rest vary.
    EXPECT_EQ(answer.rfind(c.answerStart, 0), 0u) << c.line << "\n" << answer;
  }
  EXPECT_EQ(model.recordCount(), 2u);
  EXPECT_EQ(faults.settings().dropEvery, 0u);
}

// Each request is described once on its own, then again together with the reply the model gives to
// it. Bytes that do not form a frame get a text of their own and "no reply".
TEST(FrameTrace, RequestsAndRepliesDecoded) {
  using namespace zentu::protocol;
  ControllerModel model;
  model.setClock("2026-03-05 08:07:09");
  // The model holds one record, so the ReadRecordCount reply reports count 1.
  model.pushRecord(7001, "2026-03-05 09:00:00", 1, 0);
  // File type, then the start and count that the trace reads as "from 0, count 2".
  const uint8_t readData[] = {FILE_RECORD, 0, 0, 2};
  const uint8_t count[] = {FILE_RECORD};
  struct Case {
    std::vector<uint8_t> request;
    const char* request_text;
    const char* reply_text;
  } cases[] = {
      {buildFrame(CMD_READ_TIME, 1, nullptr, 0), "ReadTime (B) address 1", "ReadTime (B) address 1: 2026-03-05 08:07:09 weekday 5"},
      {buildFrame(CMD_READ_DATA, 1, readData, 4), "ReadData (E) address 1: file 7 (access records), from 0, count 2",
       "ReadData (E) address 1: file 7 (access records), 2 entries"},
      {buildFrame(CMD_READ_RECORD_COUNT, 513, count, 1), "ReadRecordCount (D) address 513: file 7 (access records)",
       "ReadRecordCount (D) address 513: count 1"},
      {{'s', 'm', 'a', 'r', 't'}, "extraction request \"smart\"", "no reply"},
      {{0xFF, 0x00}, "unreadable request of 2 bytes: FF 00", "no reply"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describeRequest(c.request), c.request_text);
    EXPECT_EQ(describeReply(c.request, model.handle(c.request)), c.reply_text);
  }
}
