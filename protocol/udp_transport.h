// One UDP socket that carries single datagrams to one peer and waits for the
// single datagram that answers each. Knows nothing of what the bytes mean.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/udp_socket.h"

namespace zentu::protocol {

class UdpTransport {
 public:
  // Addresses are dotted-decimal IPv4 text (see ipv4_text.h); no names are
  // looked up. A text that does not read leaves the transport unable to open,
  // so nothing is ever sent for it. Nothing touches the network yet.
  UdpTransport(const std::string& peerIp, uint16_t peerPort, const std::string& localIp, uint16_t localPort);
  ~UdpTransport();
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  // Creates the socket, allows broadcast and binds the local address. A socket
  // whose option or bind failed is closed at once. A failure is logged and
  // kept in lastError().
  bool Open();
  const std::string& lastError() const { return error_; }
  // "10.0.0.5:4000" as given to the constructor.
  const std::string& peerText() const { return peerText_; }
  bool IsOpen() const { return socket_ != udp::kNoSocket; }

  // Throws away at most one datagram already waiting (a late answer to an
  // earlier request), or, when the last Receive got nothing, one arriving
  // within kDrainMicroseconds; then sends `bytes` as one datagram. Opens on
  // demand.
  bool Send(const uint8_t* bytes, size_t count);

  // Waits up to the given time for one datagram from anyone and copies at most
  // `capacity` of its bytes into `buffer` (the rest of a longer datagram is
  // lost). `received`, when given, gets the number of bytes copied. Opens on
  // demand.
  bool Receive(uint8_t* buffer, size_t capacity, long seconds, long microseconds, size_t* received = nullptr);

  void Close();

  // The local port actually bound (useful after binding port 0); 0 when closed.
  uint16_t LocalPort() const;

  static constexpr size_t kWorkBufferSize = 1024;
  // How long Send waits for a late answer to throw away before sending.
  static constexpr long kDrainMicroseconds = 10;

 private:
  bool fail(std::string error);

  udp::Ipv4Endpoint peer_;
  udp::Ipv4Endpoint local_;
  std::string peerText_;
  std::string localText_;
  std::string addressError_;  // set when an address text did not read
  std::string error_;
  udp::SocketHandle socket_ = udp::kNoSocket;
  bool lastAnswered_ = false;  // the last Receive got a datagram
  udp::ReceiveWait receiveWait_;
};

}  // namespace zentu::protocol
