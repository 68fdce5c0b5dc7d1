/*
 * Keeps a copy of what the current target was last told and sends only the differences over OSC; a
 * change of target through Fix or Heard empties that copy, so the next Update sends every value.
 */
#include "OscFeedback.h"

#include <lo/lo.h>

namespace zyth_live {

OscFeedback::~OscFeedback() {
    if (address)
        lo_address_free(static_cast<lo_address>(address));
}

void OscFeedback::Fix(const std::string& toHost, const std::string& toPort) {
    Target(toHost, toPort);
    fixed = true;
}

void OscFeedback::Heard(const std::string& fromHost, const std::string& fromPort) {
    // The same sender must not retarget: that would clear the copy and resend every value after
    // each of its messages.
    if (!fixed && !fromHost.empty() && !fromPort.empty() && (fromHost != host || fromPort != port))
        Target(fromHost, fromPort);
}

void OscFeedback::Target(const std::string& toHost, const std::string& toPort) {
    if (address)
        lo_address_free(static_cast<lo_address>(address));
    address = lo_address_new(toHost.c_str(), toPort.c_str());
    host = toHost;
    port = toPort;
    sent.clear();
}

void OscFeedback::Update(const std::vector<hostkit::ParamInfo>& params,
                         const std::vector<float>& values, float bpm) {
    if (!address)
        return;
    const lo_address to = static_cast<lo_address>(address);
    // After a retarget sent is empty, so with 3 values 0 != 3 and all of them go out. The test
    // below relies on this too: sent[i] is read only when the sizes match.
    const bool all = sent.size() != values.size();
    for (const hostkit::ParamInfo& param : params) {
        const size_t i = param.index;
        if (i < values.size() && (all || sent[i] != values[i]))
            lo_send(to, ("/zyth/" + param.name).c_str(), "f", values[i]);
    }
    if (all || bpm != sentBpm)
        lo_send(to, "/zyth/bpm", "f", bpm);
    sent = values;
    sentBpm = bpm;
}

} // namespace zyth_live
