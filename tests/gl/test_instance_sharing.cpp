// Instances on one context share the analysis targets that every frame writes before it reads
// them (the mask and its blur, the flow derivatives and neighbours, the spring displacement and
// the reveal's changed pixels): a second instance costs that much less texture memory, and
// instances that take turns on the shared targets each draw what they draw alone.
#include "hostile/LiveGLObjects.h"
#include "support/ModuleFixture.h"
#include "support/StructuredPattern.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

using testing_support::ModuleTest;

namespace {

const int kWidth = 320, kHeight = 180;
const float kRenderScaleFull = 1, kMotion = 1, kPerson = 1, kFire = 2;

using Settings = std::vector<std::pair<const char*, float>>;

// The module's textures and the host's, in bytes; every one of a known format.
long long TextureBytes() {
    const long long bytes = hostile::LiveTextureBytes();
    EXPECT_GE(bytes, 0) << "a texture of a format the count does not know";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return bytes;
}

// A picture that moves a little each frame, so that the flow, the spring and the reveal work.
hostkit::Image MovingPattern(int frame) {
    hostkit::Image image = testing_support::StructuredPattern(kWidth, kHeight);
    std::rotate(image.rgba.begin(), image.rgba.begin() + static_cast<size_t>(frame % 7) * 12,
                image.rgba.end());
    return image;
}

class InstanceSharing : public ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath());
        for (int frame = 0; frame < kFrames; ++frame)
            ASSERT_TRUE(inputs[frame].Create(MovingPattern(frame)));
    }
    void TearDown() override {
        for (hostkit::HostTexture& input : inputs)
            input.Release();
        ModuleTest::TearDown();
    }

    void* Make(const Settings& settings) {
        void* instance = host->Instantiate(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        for (const auto& [name, value] : settings)
            EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
        return instance;
    }
    void Frame(void* instance, int frame, const hostkit::HostFramebuffer& target) {
        ASSERT_TRUE(host->SetTime(instance, frame / 60.0));
        ASSERT_TRUE(host->Process(instance, &inputs[frame], target));
    }

    static constexpr int kFrames = 6;
    hostkit::HostTexture inputs[kFrames];
};

TEST_F(InstanceSharing, ASecondInstanceCostsTheSharedTargetsLess) {
    const Settings reveal = {{"Render_Scale", kRenderScaleFull}, {"Motion_Mode", kMotion}};
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(kWidth, kHeight));
    const long long before = TextureBytes();
    void* first = Make(reveal);
    for (int frame = 0; frame < 2; ++frame)
        Frame(first, frame, target);
    const long long withFirst = TextureBytes();
    void* second = Make(reveal);
    for (int frame = 0; frame < 2; ++frame)
        Frame(second, frame, target);
    const long long withSecond = TextureBytes();

    // The analysis field is 480 texels wide at the picture's aspect; the mask and its blur are
    // RGBA16F, the derivatives and neighbours RGBA32F, the displacement RG16F. The changed
    // pixels are R8 at the stabilisation size, the picture's.
    const long long field = 480LL * (480 * kHeight / kWidth);
    const long long shared = field * (2 * 8 + 2 * 16 + 4) + 1LL * kWidth * kHeight;
    std::cout << "texture bytes of the first instance " << withFirst - before << ", of the second "
              << withSecond - withFirst << "\n";
    EXPECT_EQ((withFirst - before) - (withSecond - withFirst), shared);

    // The shared targets go with their last holder.
    EXPECT_TRUE(host->Deinstantiate(second));
    EXPECT_EQ(TextureBytes(), withFirst);
    EXPECT_TRUE(host->Deinstantiate(first));
    target.Release();
}

TEST_F(InstanceSharing, InstancesTakingTurnsDrawWhatEachDrawsAlone) {
    const std::vector<Settings> looks = {
        {{"Render_Scale", kRenderScaleFull}, {"Motion_Mode", kMotion}, {"Inertia", 1}},
        {{"Render_Scale", kRenderScaleFull},
         {"Palette", kFire},
         {"Scope", kPerson},
         {"Studio_3D", 0.8f},
         {"Inertia", 0.5f}},
        {{"Render_Scale", kRenderScaleFull}, {"Motion_Mode", kMotion}, {"Volume_3D", 1}},
    };
    std::vector<hostkit::HostFramebuffer> targets(looks.size());
    for (hostkit::HostFramebuffer& target : targets)
        ASSERT_TRUE(target.Create(kWidth, kHeight));

    std::vector<hostkit::Image> alone;
    for (const Settings& look : looks) {
        void* instance = Make(look);
        for (int frame = 0; frame < kFrames; ++frame)
            Frame(instance, frame, targets[0]);
        alone.push_back(targets[0].ReadImage());
        EXPECT_TRUE(host->Deinstantiate(instance));
    }

    std::vector<void*> instances;
    for (const Settings& look : looks)
        instances.push_back(Make(look));
    for (int frame = 0; frame < kFrames; ++frame)
        for (size_t i = 0; i < instances.size(); ++i)
            Frame(instances[i], frame, targets[i]);
    for (size_t i = 0; i < instances.size(); ++i) {
        const hostkit::Image together = targets[i].ReadImage();
        int off = 0;
        for (size_t v = 0; v < together.rgba.size(); ++v)
            off += std::abs(together.rgba[v] - alone[i].rgba[v]) > 1;
        EXPECT_EQ(off, 0) << "look " << i << ": values off by more than 1/255";
        EXPECT_TRUE(host->Deinstantiate(instances[i]));
    }
    for (hostkit::HostFramebuffer& target : targets)
        target.Release();
}

} // namespace
