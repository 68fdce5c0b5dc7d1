#pragma once
// OSC over UDP through liblo, on liblo's own thread. Messages are only unpacked there and
// queued; the window's thread reads them, so nothing from the network touches the module or
// the panel from another thread.
#include "OscCommand.h"

#include <mutex>
#include <string>
#include <vector>

namespace zyth_live {

struct OscMessage {
    std::string address;
    std::vector<OscArgument> arguments;
    std::string sourceHost, sourcePort; // where it came from, for replies
};

class OscServer {
public:
    OscServer() = default;
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;
    ~OscServer();

    // Listens on UDP `port` of every interface; *error is one line.
    bool Start(int port, std::string* error);
    // Everything received since the last call, oldest first.
    std::vector<OscMessage> Take();
    // liblo's complaints since the last call (a port in use, a malformed packet), one line each.
    static std::vector<std::string> TakeErrors();

    // Called on liblo's thread with each message received.
    void Push(OscMessage message);

private:
    void* thread = nullptr; // lo_server_thread
    std::mutex mutex;
    std::vector<OscMessage> received;
    // Enough for any burst a controller sends between two frames; beyond it, messages drop.
    static const size_t kMaxQueued = 4096;
};

} // namespace zyth_live
