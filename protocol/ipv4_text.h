// Dotted-decimal IPv4 text, read strictly: four decimal numbers 0..255
// separated by dots, nothing else but blanks around the whole. No host names,
// no shortened forms ("10.1"), no octal or hexadecimal parts: a typo must not
// turn into some other address, least of all the broadcast address.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace zentu::protocol {

// The address in host byte order, or nothing when the text is not a
// dotted-decimal IPv4 address. "255.255.255.255" reads as the broadcast
// address it names.
std::optional<uint32_t> parseIpv4(std::string_view text);

}  // namespace zentu::protocol
