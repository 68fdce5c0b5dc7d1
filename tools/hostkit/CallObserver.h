#pragma once
// Something that watches every call a host makes into a module: the GL state check is one, a
// driver's log of the last calls another.
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

struct CallRecord {
    uint32_t code;
    void* instance;
    const char* what; // names the call in reports
};

class CallObserver {
public:
    virtual ~CallObserver() = default;
    virtual void Before(const CallRecord& call) = 0;
    // Adds one text per problem the call left behind.
    virtual void After(const CallRecord& call, std::vector<std::string>* problems) = 0;
};

} // namespace hostkit
