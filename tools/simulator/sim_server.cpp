/*
 * Runs the simulator's event loop: a single poll over a wake pipe, a UDP socket, the master side
 * of a pseudo-terminal and a Unix control socket, any of which may be absent, since poll ignores
 * descriptors set to -1. UDP datagrams and serial frames built up by the assembler go through
 * answer, which asks the model for a reply under modelMutex_, saves the state file when the
 * model's revision has changed, shapes the reply with the fault plan and sends the pieces. Control
 * connections run one text command against the model and fault plan under the same lock. The open
 * calls come before run; stop makes run return; the destructor closes every descriptor and removes
 * the control socket and the COM link.
 */
#include "tools/simulator/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "protocol/ipv4_text.h"
#include "tools/simulator/control_commands.h"
#include "tools/simulator/frame_trace.h"

namespace zentu::sim {

namespace {

// A partial serial frame older than this when new bytes arrive is a request
// its host gave up on; the new bytes start afresh.
constexpr auto kStalePartialFrame = std::chrono::milliseconds(500);

// Reads errno at the moment of the call, so call it straight after the failing system call.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void pause(unsigned ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

SimulatorServer::SimulatorServer(ControllerModel& model, FaultSettings faults)
    : model_(model), faults_(faults), savedRevision_(model.revision()) {
  // If the pipe cannot be made, both ends stay -1: stop then does nothing and poll skips the
  // entry.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

SimulatorServer::~SimulatorServer() {
  if (!comLink_.empty()) {
    // Remove the link only while it still points at our terminal.
    std::error_code ec;
    // The link is removed only if it still points at this terminal, so a link that was replaced
    // meanwhile is left alone.
    auto target = std::filesystem::read_symlink(comLink_, ec);
    if (!ec && target == serialPath_) std::filesystem::remove(comLink_, ec);
  }
  for (int fd : {udp_, master_, slave_, wake_[0], wake_[1], control_})
    if (fd >= 0) close(fd);
  // Removes the socket file, otherwise the next bind on this path fails with EADDRINUSE.
  if (!controlPath_.empty()) unlink(controlPath_.c_str());
}

bool SimulatorServer::openUdp(const std::string& host, uint16_t port, std::string& error) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  const auto address = protocol::parseIpv4(host);
  if (!address) {
    error = "not an IPv4 address: " + host;
    return false;
  }
  a.sin_addr.s_addr = htonl(*address);
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errnoText("socket");
    return false;
  }
  int on = 1;
  // Allows replies to be sent to a broadcast peer; a failure here is ignored.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = errnoText(("bind " + host + ":" + std::to_string(port)).c_str());
    close(fd);
    return false;
  }
  udp_ = fd;
  return true;
}

// Asks the socket for its port, so after binding port 0 this reports the port the kernel chose;
// returns 0 when there is no UDP socket.
uint16_t SimulatorServer::udpPort() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (udp_ < 0 || getsockname(udp_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// The pseudo-terminal must be granted and unlocked before its slave side can be opened.
bool SimulatorServer::openSerial(std::string& error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    error = errnoText("pseudo-terminal");
    if (master >= 0) close(master);
    return false;
  }
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) {
    error = errnoText("ptsname");
    close(master);
    return false;
  }
  // The simulator keeps the slave side open itself, which keeps the terminal usable between host
  // connections.
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    error = errnoText(name);
    close(master);
    return false;
  }
  termios tio{};
  if (tcgetattr(slave, &tio) == 0) {
    // Raw mode passes bytes through unchanged, with no echo, line editing or CR/LF translation, as
    // binary frames need.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }
  // Non-blocking, so serveSerial never waits on a read and send can poll for room when a write
  // would block.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  master_ = master;
  slave_ = slave;
  serialPath_ = name;
  return true;
}

bool SimulatorServer::linkCom(const std::string& dir, int number, std::string& error) {
  if (serialPath_.empty()) {
    error = "--link-com needs --serial";
    return false;
  }
  std::error_code ec;
  // An error here is not checked; if the directory is still missing, symlink fails and reports it.
  std::filesystem::create_directories(dir, ec);
  std::string path = dir + "/com" + std::to_string(number);
  if (symlink(serialPath_.c_str(), path.c_str()) != 0) {
    // An existing file or link is never replaced; the user is told to remove it or pick another
    // number.
    error = errno == EEXIST ? path + " already exists; remove it or pick another number" : errnoText(path.c_str());
    return false;
  }
  comLink_ = path;
  return true;
}

bool SimulatorServer::openControl(const std::string& path, std::string& error) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a.sun_path) {
    error = "control socket path \"" + path + "\" is empty or longer than " + std::to_string(sizeof a.sun_path - 1) +
            " bytes";
    return false;
  }
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  // The listening socket is non-blocking, so accept4 returns at once if the client left before it
  // was accepted.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errnoText("control socket");
    return false;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) {
    error = errno == EADDRINUSE ? path + " already exists; remove it or pick another path"
                                : errnoText(("control socket " + path).c_str());
    close(fd);
    return false;
  }
  control_ = fd;
  controlPath_ = path;
  return true;
}

void SimulatorServer::serveControl() {
  // The accepted client is blocking, but each read waits behind a poll with a one-second limit.
  int client = accept4(control_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  // One command line per connection; a client that sends nothing for a
  // second is dropped so the controller keeps answering frames.
  std::string line;
  char buffer[512];
  // Reading stops at a newline, at 4096 bytes, after a second of silence or at end of input;
  // "status\n" arriving in one read gives the line "status", and text without a newline is used as
  // it is.
  while (line.find('\n') == std::string::npos && line.size() < 4096) {
    pollfd p{client, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    ssize_t n = read(client, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  line = line.substr(0, line.find('\n'));
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(modelMutex_);
    // The command and any state save run under the model lock, the same lock that answer takes.
    reply = runControlCommand(model_, faults_, line) + "\n";
    saveIfChanged();
  }
  // Only the first line of the reply goes into the trace.
  if (trace_) trace("control", ">", line + " -> " + reply.substr(0, reply.find('\n')));
  size_t done = 0;
  while (done < reply.size()) {
    ssize_t n = write(client, reply.data() + done, reply.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(client);
}

// Each line starts with the local time to the millisecond, as in "14:03:07.042 serial > …", and is
// flushed at once so the trace stays current.
void SimulatorServer::trace(const std::string& from, const char* direction, const std::string& text) {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  std::fprintf(trace_, "%02d:%02d:%02d.%03ld %s %s %s\n", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<long>(now.tv_usec / 1000), from.c_str(), direction, text.c_str());
  std::fflush(trace_);
}

// An empty reply from the model means no answer is sent; this is traced and nothing is shaped or
// sent.
void SimulatorServer::answer(const std::vector<uint8_t>& request, bool serial, const std::string& from,
                             const void* peer, unsigned peerLength) {
  if (trace_) trace(from, ">", describeRequest(request));
  std::vector<uint8_t> reply;
  {
    std::lock_guard<std::mutex> lock(modelMutex_);
    reply = model_.handle(request);
    saveIfChanged();
  }
  if (reply.empty()) {
    if (trace_) trace(from, "<", "no reply");
    return;
  }
  // The fault plan may return no transmissions, when the reply is dropped, or several, such as a
  // stale copy before the real reply or serial pieces.
  std::vector<Transmission> writes = faults_.shape(reply, serial);
  if (trace_) {
    if (writes.empty()) trace(from, "<", "reply dropped (fault): " + describeReply(request, reply));
    for (const Transmission& t : writes) trace(from, "<", describeReply(request, t.bytes));
  }
  send(writes, serial, peer, peerLength);
}

// Writes a temporary file and renames it over the state file, so the file on disk is always a
// complete old or new copy. savedRevision_ moves only on success.
bool SimulatorServer::saveState(std::string& error) {
  if (statePath_.empty()) return true;
  std::string temp = statePath_ + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << model_.saveJson();
    out.flush();
    if (!out) {
      error = "cannot write " + temp;
      return false;
    }
  }
  if (std::rename(temp.c_str(), statePath_.c_str()) != 0) {
    error = errnoText(("rename to " + statePath_).c_str());
    return false;
  }
  savedRevision_ = model_.revision();
  return true;
}

void SimulatorServer::saveIfChanged() {
  // A failed save is reported but serving goes on; because the revision still differs, the next
  // change tries again.
  if (statePath_.empty() || model_.revision() == savedRevision_) return;
  std::string error;
  if (!saveState(error)) std::fprintf(stderr, "zentu-simulator: state not saved: %s\n", error.c_str());
}

// Only writes one byte to a non-blocking pipe, which is allowed inside a signal handler; if the
// pipe is full, a byte is already waiting there.
void SimulatorServer::stop() {
  if (wake_[1] >= 0) {
    char c = 1;
    ssize_t ignored = write(wake_[1], &c, 1);
    (void)ignored;
  }
}

void SimulatorServer::send(const std::vector<Transmission>& writes, bool serial, const void* peer,
                           unsigned peerLength) {
  for (const Transmission& t : writes) {
    // Delays and pauses between serial pieces sleep on the serving thread, so nothing else is
    // served meanwhile.
    pause(t.pauseBeforeMs);
    if (serial) {
      size_t done = 0;
      while (done < t.bytes.size()) {
        ssize_t n = write(master_, t.bytes.data() + done, t.bytes.size() - done);
        if (n > 0) {
          done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
          pollfd p{master_, POLLOUT, 0};
          poll(&p, 1, 100);
        } else {
          break;
        }
      }
    } else {
      // Each piece goes back to the address the request came from; send errors are ignored.
      sendto(udp_, t.bytes.data(), t.bytes.size(), 0, static_cast<const sockaddr*>(peer), peerLength);
    }
  }
}

void SimulatorServer::serveUdp() {
  uint8_t buffer[2048];
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  // Never blocks; a datagram longer than the 2048-byte buffer is cut to its first 2048 bytes.
  ssize_t n = recvfrom(udp_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &peerLength);
  if (n <= 0) return;
  std::string from;
  if (trace_) {
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
    from = std::string("udp ") + host + ":" + std::to_string(ntohs(peer.sin_port));
  }
  answer(std::vector<uint8_t>(buffer, buffer + n), false, from, &peer, peerLength);
}

void SimulatorServer::serveSerial() {
  uint8_t buffer[512];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return;
  auto now = std::chrono::steady_clock::now();
  // Drops a partial frame if more than 500 ms passed since the last byte: half a frame at t=0
  // followed by bytes at t=700 ms starts afresh with those bytes.
  if (assembler_.pending() && now - lastSerialByte_ > kStalePartialFrame) assembler_.reset();
  lastSerialByte_ = now;
  assembler_.feed(buffer, static_cast<size_t>(n));
  // One read may complete several frames; each one is answered in turn.
  std::vector<uint8_t> frame;
  while (assembler_.next(frame)) answer(frame, true, "serial", nullptr, 0);
}

int SimulatorServer::run() {
  for (;;) {
    // Rebuilt on every pass; entries whose descriptor is -1 are skipped by poll and report no
    // events.
    pollfd fds[4] = {{wake_[0], POLLIN, 0}, {udp_, POLLIN, 0}, {master_, POLLIN, 0}, {control_, POLLIN, 0}};
    int r = poll(fds, 4, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      std::perror("zentu-simulator: poll");
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      char drain[16];
      // Empties the pipe and ends the loop with status 0, before any other ready descriptor is
      // served.
      while (read(wake_[0], drain, sizeof drain) > 0) {
      }
      return 0;
    }
    // Within one pass, ready UDP, control and serial work is served in that order.
    if (fds[1].revents & POLLIN) serveUdp();
    if (fds[3].revents & POLLIN) serveControl();
    if (fds[2].revents & POLLIN) {
      serveSerial();
    } else if (fds[2].revents & (POLLHUP | POLLERR)) {
      // While poll keeps reporting hangup or an error on the terminal, a short pause keeps the
      // loop from spinning.
      pause(20);  // nobody on the terminal side; wait rather than spin
    }
  }
}

}  // namespace zentu::sim
