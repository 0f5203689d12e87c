// The extraction exchange over the controller UDP transport.
#pragma once
#include <cstdint>
#include <memory>

#include "tools/upload/area_reader.h"
#include "tools/upload/controller_directory.h"

namespace zentu::tools {

inline constexpr uint16_t kControllerPort = 4000;
inline constexpr uint16_t kExtractionLocalPort = 8837;

// Binds localIp:localPort and talks to controllerIp:controllerPort; nothing
// when the socket cannot be opened (for example the port is taken).
std::unique_ptr<DatagramExchange> openUdpExchange(const ControllerAddresses& addresses,
                                                  uint16_t controllerPort = kControllerPort,
                                                  uint16_t localPort = kExtractionLocalPort);

}  // namespace zentu::tools
