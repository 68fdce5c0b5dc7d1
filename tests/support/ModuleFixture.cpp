/*
 * Builds module paths and solid test pictures, and carries a GL test from loading to teardown.
 * LoadModule fills context, module, host and params in that order, and the frame and parameter
 * helpers need its host. TearDown undoes the chain in reverse.
 */
#include "support/ModuleFixture.h"

#include <algorithm>
#include <cmath>

namespace testing_support {

std::string ShippedModulePath() {
    return std::string(ZYTH_MODULE_DIR) + "/" + hostkit::ModuleFileName("ZythNegalume");
}

std::string TestModulePath(const std::string& baseName) {
    return std::string(ZYTH_TEST_MODULE_DIR) + "/" + hostkit::ModuleFileName(baseName);
}

hostkit::Image SolidImage(int width, int height, float r, float g, float b, float a) {
    hostkit::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    // Clamps before scaling, then rounds to nearest: r = 1 with a = 0.5 gives 127.5, stored as
    // 128.
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
    };
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = byte(r * a);
        image.rgba[i + 1] = byte(g * a);
        image.rgba[i + 2] = byte(b * a);
        image.rgba[i + 3] = byte(a);
    }
    return image;
}

void ModuleTest::LoadModule(const std::string& path, hostkit::GLProfile profile) {
    std::string error;
    context = hostkit::GLContext::Create(&error, profile);
    // A failed assertion returns from this function alone, leaving host null.
    ASSERT_TRUE(context) << error;
    module = hostkit::Module::Load(path, &error);
    ASSERT_TRUE(module) << error;
    host = std::make_unique<hostkit::Host>(*module);
    params = host->Parameters();
}

void ModuleTest::TearDown() {
    // Null when LoadModule stopped early.
    if (host) {
        host->Deinitialise();
        EXPECT_TRUE(host->Violations().empty())
            << "host GL state contract broken: " << host->Violations().front();
    }
    host.reset();
    module.reset();
    context.reset();
}

uint32_t ModuleTest::ParamIndex(const std::string& name) {
    int index = host->FindParameter(params, name);
    EXPECT_GE(index, 0) << "no parameter " << name;
    // EXPECT_GE lets the test run on, so a negative result becomes 0 rather than wrapping to a
    // huge unsigned index.
    return static_cast<uint32_t>(std::max(index, 0));
}

void ModuleTest::ProcessFrame(void* instance, const hostkit::HostTexture& input,
                              const hostkit::HostFramebuffer& target) {
    ASSERT_TRUE(host->Process(instance, &input, target));
}

} // namespace testing_support
