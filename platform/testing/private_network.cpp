// zentu-private-network COMMAND [ARGS...]: runs COMMAND in a network namespace
// of its own in which only the loopback interface exists and is up. Tests that
// hand out bad addresses run under it, so that even a regression that turns an
// address into a broadcast or a real host cannot send anything off this machine.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool writeFile(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// Root may make a network namespace directly; anyone else goes through a user
// namespace that maps their own ids onto themselves.
bool enterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  writeFile("/proc/self/setgroups", "deny");
  return writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") &&
         writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n");
}

bool loopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zentu-private-network COMMAND [ARGS...]\n");
    return 2;
  }
  // Listing the cases of a test program sends nothing.
  if (argc >= 3 && std::strcmp(argv[2], "--gtest_list_tests") == 0) {
    execv(argv[1], argv + 1);
    return 127;
  }
  if (!enterPrivateNetwork()) {
    // Without a namespace the cases must not run at all; ctest counts the
    // marker below as a skipped test rather than a pass.
    std::printf("[  SKIPPED ] zentu-private-network: cannot make a network namespace: %s\n", std::strerror(errno));
    return 0;
  }
  if (!loopbackUp()) {
    std::fprintf(stderr, "zentu-private-network: cannot bring up the loopback interface: %s\n",
                 std::strerror(errno));
    return 1;
  }
  execv(argv[1], argv + 1);
  std::fprintf(stderr, "zentu-private-network: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
