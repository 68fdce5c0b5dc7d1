#include "OscServer.h"

#include <lo/lo.h>

#include <cstring>

namespace zyth_live {

namespace {
// liblo's error handler takes no context, so its lines wait here for the window's thread.
std::mutex errorMutex;
std::vector<std::string> errors;
const size_t kMaxErrors = 64;

void reportError(int number, const char* message, const char* path) {
    std::string line = "OSC error " + std::to_string(number) + ": " + (message ? message : "");
    if (path)
        line += std::string(" at ") + path;
    std::lock_guard<std::mutex> lock(errorMutex);
    if (errors.size() < kMaxErrors)
        errors.push_back(std::move(line));
}

// Numbers and texts as OscCommand reads them; other types keep their tag only, so the
// message is refused with its types named. liblo packs arguments at 4-byte steps, so an
// argument is copied out rather than read through its union, whose alignment is 8.
template <typename T> T read(const lo_arg* value) {
    T number;
    std::memcpy(&number, value, sizeof number);
    return number;
}

OscArgument unpack(char type, const lo_arg* value) {
    OscArgument argument;
    argument.type = type;
    switch (type) {
    case LO_FLOAT:
        argument.number = read<float>(value);
        break;
    case LO_DOUBLE:
        argument.number = read<double>(value);
        break;
    case LO_INT32:
        argument.number = read<int32_t>(value);
        break;
    case LO_INT64:
        argument.number = static_cast<double>(read<int64_t>(value));
        break;
    case LO_STRING:
    case LO_SYMBOL:
        argument.type = 's';
        argument.text = reinterpret_cast<const char*>(value);
        break;
    default:
        break;
    }
    return argument;
}

int receive(const char* path, const char* types, lo_arg** argv, int argc, lo_message received,
            void* server) {
    OscMessage message;
    message.address = path ? path : "";
    if (const lo_address source = lo_message_get_source(received)) {
        const char* host = lo_address_get_hostname(source);
        const char* port = lo_address_get_port(source);
        message.sourceHost = host ? host : "";
        message.sourcePort = port ? port : "";
    }
    for (int i = 0; i < argc && types && types[i]; ++i)
        message.arguments.push_back(unpack(types[i], argv[i]));
    static_cast<OscServer*>(server)->Push(std::move(message));
    return 0;
}
} // namespace

OscServer::~OscServer() {
    if (thread) {
        lo_server_thread_stop(static_cast<lo_server_thread>(thread));
        lo_server_thread_free(static_cast<lo_server_thread>(thread));
    }
}

bool OscServer::Start(int port, std::string* error) {
    const std::string service = std::to_string(port);
    lo_server_thread server = lo_server_thread_new(service.c_str(), reportError);
    if (!server) {
        // liblo's own reason, said while it tried, belongs to this line.
        *error = "cannot listen for OSC on UDP port " + service;
        for (const std::string& line : TakeErrors())
            *error += " (" + line + ")";
        return false;
    }
    // Every address and type: the window's thread decides what is valid.
    lo_server_thread_add_method(server, nullptr, nullptr, receive, this);
    if (lo_server_thread_start(server) != 0) {
        lo_server_thread_free(server);
        *error = "cannot start the OSC thread";
        return false;
    }
    thread = server;
    return true;
}

std::vector<OscMessage> OscServer::Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<OscMessage> taken;
    taken.swap(received);
    return taken;
}

std::vector<std::string> OscServer::TakeErrors() {
    std::lock_guard<std::mutex> lock(errorMutex);
    std::vector<std::string> taken;
    taken.swap(errors);
    return taken;
}

void OscServer::Push(OscMessage message) {
    std::lock_guard<std::mutex> lock(mutex);
    if (received.size() < kMaxQueued)
        received.push_back(std::move(message));
}

} // namespace zyth_live
