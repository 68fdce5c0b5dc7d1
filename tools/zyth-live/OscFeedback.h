#pragma once
// Every parameter's value and the tempo, sent back over OSC (liblo) as they change, whoever
// changed them (the panel, MIDI, OSC, a look), so a controller's surface shows the real
// values: to a fixed HOST:PORT, or else to the controller that last spoke.
#include "HostSession.h"

#include <string>
#include <vector>

namespace zyth_live {

class OscFeedback {
public:
    OscFeedback() = default;
    OscFeedback(const OscFeedback&) = delete;
    OscFeedback& operator=(const OscFeedback&) = delete;
    ~OscFeedback();

    // Sends to `host`:`port` for good, whoever speaks.
    void Fix(const std::string& host, const std::string& port);
    // The controller a message came from; unless fixed, it is the one told from now on.
    void Heard(const std::string& host, const std::string& port);
    // Sends `/zyth/NAME f VALUE` for each value changed since the last call, and `/zyth/bpm f`
    // for a new tempo: every value for a new controller.
    void Update(const std::vector<hostkit::ParamInfo>& params, const std::vector<float>& values,
                float bpm);

private:
    void Target(const std::string& host, const std::string& port);

    void* address = nullptr; // lo_address
    bool fixed = false;
    std::string host, port;
    std::vector<float> sent; // empty: nothing sent to this target yet
    float sentBpm = 0;
};

} // namespace zyth_live
