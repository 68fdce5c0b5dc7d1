#pragma once
// The check a live window keeps around every call: only the GL errors the call itself raised.
// It takes nothing before the call, so errors the window left pending are never taken from
// it here; the window drains its own before it calls into the module.
#include "CallObserver.h"

namespace hostkit {

class GLErrorCheck : public CallObserver {
public:
    void Before(const CallRecord&) override {}
    void After(const CallRecord& call, std::vector<std::string>* problems) override;
};

} // namespace hostkit
