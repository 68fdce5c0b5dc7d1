#pragma once
// A headless GL context with one module loaded, driven through plugMain by the hostkit host.
#include "GLContext.h"
#include "Host.h"
#include "HostTextures.h"
#include "Module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

std::string ShippedModulePath();
std::string TestModulePath(const std::string& baseName);

// Solid or patterned straight-colour pictures, premultiplied as a host would upload them.
hostkit::Image SolidImage(int width, int height, float r, float g, float b, float a);

class ModuleTest : public ::testing::Test {
protected:
    // Loads the module at path on a new context of `profile`; fails the test when the context
    // or module is missing.
    void LoadModule(const std::string& path, hostkit::GLProfile profile = hostkit::GLProfile::Core);
    void TearDown() override;

    // Index of the parameter of this name; fails the test when absent.
    uint32_t ParamIndex(const std::string& name);

    // Runs one frame of `input` into `target`, asserting success.
    void ProcessFrame(void* instance, const hostkit::HostTexture& input,
                      const hostkit::HostFramebuffer& target);

    std::unique_ptr<hostkit::GLContext> context;
    std::unique_ptr<hostkit::Module> module;
    std::unique_ptr<hostkit::Host> host;
    std::vector<hostkit::ParamInfo> params;
};

} // namespace testing_support
