// Reads the version and the clock of one controller through Zentu's C++ client
// helper, the way a program outside the Zentu tree does.
//
//   zentu-consumer HOST PORT [ADDRESS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <zentu/client.h>
#include <zentu/version.h>

// Connects to a controller through the client helper and prints its version and date. It exits
// with 2 on bad usage and 1 on any failure.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zentu-consumer HOST PORT [ADDRESS]\n");
        return 2;
    }
    const std::string host = argv[1];
    const int port = std::atoi(argv[2]);
    // The controller address defaults to 10001 when none is given.
    const int address = argc > 3 ? std::atoi(argv[3]) : 10001;
    std::printf("built against Zentu %s\n", ZENTU_VERSION);
    try {
        zentu::client::Object dev = zentu::client::create("Zentu.AccessControl.Udp");
        if (!dev.call("Connect", {host, port, "127.0.0.1", 0}).toBool()) {
            std::fprintf(stderr, "zentu-consumer: cannot connect to %s:%d\n", host.c_str(), port);
            return 1;
        }
        const int version = dev.call("ReadVersion", {address}).toInt();
        zentu::client::Object now = dev.call("ReadTime", {address}).toObject();
        // A negative version or a null clock object both mean the controller did not answer.
        if (version < 0 || !now) {
            std::fprintf(stderr, "zentu-consumer: controller %d does not answer\n", address);
            return 1;
        }
        // Year is a two-digit value, so "20" is printed before it.
        std::printf("controller %d: version %d, clock 20%02d-%02d-%02d\n", address, version,
                    now.get("Year").toInt(), now.get("Month").toInt(), now.get("Day").toInt());
        dev.call("Close");
    } catch (const zentu::client::Error& e) {
        std::fprintf(stderr, "zentu-consumer: %s\n", e.what());
        return 1;
    }
    return 0;
}
