#pragma once
// The cheapest full-frame pass a host can draw: one read of the input per output pixel. The
// bench times the module against it.
#include "HostTextures.h"

#include <string>

namespace hostkit {

class HostCopyPass {
public:
    HostCopyPass() = default;
    HostCopyPass(const HostCopyPass&) = delete;
    HostCopyPass& operator=(const HostCopyPass&) = delete;
    ~HostCopyPass();

    bool Build(std::string* error);
    // The input's picture over the whole target.
    void Draw(const HostTexture& input, const HostFramebuffer& target);

private:
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLint maxUVLocation = -1;
};

} // namespace hostkit
