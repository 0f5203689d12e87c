// One line of text for each request and reply the simulator sees, for
// --trace: the command, the controller address and what the payload says.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zentu::sim {

// "ReadData (E) address 1: file 7, from 0, count 20"; a text extraction
// request as its text; anything else as its length and bytes.
std::string describeRequest(const std::vector<uint8_t>& request);

// "ReadData (E) address 1: 241 data bytes, 20 records"; for the reply to
// `request`.
std::string describeReply(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply);

}  // namespace zentu::sim
