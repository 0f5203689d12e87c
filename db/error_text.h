// The layer's error text: what a code means, and the block that names code,
// meaning, source and description.
#pragma once
#include <cstdint>
#include <string>

namespace zentu::db {

// The system's message for the code without its trailing line break; when there
// is none, "IDispatch error #n" (n = code - 0x80040200) for codes 0x80040200 to
// 0x8004FFFF whose low 16 bits are not 0x0200, and "Unknown error 0xCODE" otherwise.
std::string codeMeaning(uint32_t code);

// header is "CADODataBase" or "CADORecordset".
std::string errorBlock(const char* header, uint32_t code, const std::string& source, const std::string& description);

}  // namespace zentu::db
