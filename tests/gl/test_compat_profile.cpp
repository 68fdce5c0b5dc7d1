// Many hosts ask for no profile and get the driver's compatibility profile (a plain
// wglCreateContext on Windows). There the module must draw what it draws on a core context,
// every frame, and leave no GL error of its own; the host kit's state check, which on a
// compatibility context also reads the fixed-function state, watches every call.
#include "SyntheticDancer.h"
#include "sdk/ffglex/FFGLTextureCheck.h"
#include "support/ModuleFixture.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kWidth = 160, kHeight = 90;
const int kFrames = 8;
const double kFrameTime = 1.0 / 30.0;

struct CompatLook {
    const char* name;
    std::vector<std::pair<const char*, float>> params;
};

void PrintTo(const CompatLook& look, std::ostream* os) {
    *os << look.name;
}

const CompatLook kLooks[] = {
    {"defaults", {}},
    {"person_studio3d", {{"Palette", 1.f}, {"Scope", 1.f}, {"Studio_3D", 0.6f}}},
    {"debris_fragment", {{"Material", 2.f}, {"Debris", 0.8f}}},
    {"motion_render_scale_50", {{"Motion_Mode", 1.f}, {"Render_Scale", 3.f}}},
};

// The module on a compatibility context (made first, so the module's loader starts there as in
// a host that knows no other) and on a core context beside it.
class CompatibilityProfile : public testing_support::ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath(), hostkit::GLProfile::Compatibility);
        if (HasFatalFailure())
            return;
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        ASSERT_NE(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT, 0) << "not a compatibility context";
        std::string error;
        core = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(core) << error;
        ASSERT_TRUE(context->MakeCurrent());
    }

    void TearDown() override {
        if (context) {
            EXPECT_TRUE(context->MakeCurrent());
        }
        ModuleTest::TearDown();
        core.reset();
    }

    // The look's last frame of the dancer on the current context; counts the frames that
    // failed.
    std::vector<float> Render(const CompatLook& look, int* failed) {
        std::vector<std::unique_ptr<hostkit::HostTexture>> frames;
        for (int n = 0; n < kFrames; ++n) {
            frames.push_back(std::make_unique<hostkit::HostTexture>());
            EXPECT_TRUE(
                frames.back()->Create(hostkit::DancerFrame(kWidth, kHeight, n * kFrameTime)));
        }
        hostkit::HostFramebuffer target;
        EXPECT_TRUE(target.Create(kWidth, kHeight));
        void* instance = host->Instantiate(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return {};
        for (const auto& [name, value] : look.params)
            EXPECT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
        *failed = 0;
        for (int n = 0; n < kFrames; ++n) {
            target.Clear(0.f, 0.f, 0.f, 0.f);
            EXPECT_TRUE(host->SetTime(instance, n * kFrameTime));
            *failed += !host->Process(instance, frames[static_cast<size_t>(n)].get(), target);
        }
        std::vector<float> picture = target.ReadFloat();
        EXPECT_TRUE(host->Deinstantiate(instance));
        return picture;
    }

    // The frame clock follows the host's time, so both contexts see the same times.
    testing_support::ScopedVariable hostClock{"FX_DEMO_CLOCK", "1"};
    std::unique_ptr<hostkit::GLContext> core;
};

class CompatibilityLooks : public CompatibilityProfile,
                           public ::testing::WithParamInterface<CompatLook> {};

TEST_P(CompatibilityLooks, DrawWhatACoreContextDraws) {
    int failedCompatibility = 0, failedCore = 0;
    const std::vector<float> compatibility = Render(GetParam(), &failedCompatibility);
    for (const std::string& violation : host->Violations())
        ADD_FAILURE() << "compatibility context: " << violation;
    host->ClearViolations();
    ASSERT_TRUE(core->MakeCurrent());
    const std::vector<float> reference = Render(GetParam(), &failedCore);
    for (const std::string& violation : host->Violations())
        ADD_FAILURE() << "core context: " << violation;
    host->ClearViolations();
    EXPECT_EQ(failedCompatibility, 0) << "of " << kFrames << " frames failed";
    ASSERT_EQ(failedCore, 0);
    ASSERT_EQ(compatibility.size(), reference.size());

    // 8-bit storage: a step of 1/255 at most; and the look must have drawn something.
    int beyond = 0;
    float largest = 0.f, coverage = 0.f;
    for (size_t i = 0; i < reference.size(); ++i) {
        const float step = std::fabs(compatibility[i] - reference[i]) * 255.f;
        beyond += step > 1.01f;
        largest = std::max(largest, step);
        coverage += reference[i];
    }
    EXPECT_EQ(beyond, 0) << "of " << reference.size() << " channels, up to " << largest << " / 255";
    EXPECT_GT(coverage, 0.f);
}

INSTANTIATE_TEST_SUITE_P(Looks, CompatibilityLooks, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

// The input check tells a 2D texture from others on either profile, leaves every binding of
// the active unit as the host had it and the host's pending error in place.
TEST_F(CompatibilityProfile, InputCheckTellsTexturesApartOnEitherProfile) {
    for (hostkit::GLContext* side : {context.get(), core.get()}) {
        ASSERT_TRUE(side->MakeCurrent());
        GLuint flat = 0, volume = 0, cube = 0, host2D = 0, host3D = 0;
        const struct {
            GLuint* name;
            GLenum target;
        } made[] = {{&flat, GL_TEXTURE_2D},
                    {&volume, GL_TEXTURE_3D},
                    {&cube, GL_TEXTURE_CUBE_MAP},
                    {&host2D, GL_TEXTURE_2D},
                    {&host3D, GL_TEXTURE_3D}};
        for (const auto& texture : made) {
            glGenTextures(1, texture.name);
            glBindTexture(texture.target, *texture.name);
        }
        glActiveTexture(GL_TEXTURE5);
        glBindTexture(GL_TEXTURE_2D, host2D);
        glBindTexture(GL_TEXTURE_3D, host3D);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const struct {
            const char* what;
            GLuint name;
            bool is2D;
        } cases[] = {{"2D", flat, true},
                     {"3D", volume, false},
                     {"cube map", cube, false},
                     {"the host's bound 2D", host2D, true},
                     {"never made", 999999, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            glEnable(0xFFFF); // the host's GL_INVALID_ENUM, left pending
            EXPECT_EQ(ffglex::IsLive2DTexture(c.name), c.is2D);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            GLint bound2D = 0, bound3D = 0, boundCube = 0, active = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound2D);
            glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound3D);
            glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &boundCube);
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            EXPECT_EQ(static_cast<GLuint>(bound2D), host2D);
            EXPECT_EQ(static_cast<GLuint>(bound3D), host3D);
            EXPECT_EQ(boundCube, 0);
            EXPECT_EQ(active, GL_TEXTURE5);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_3D, 0);
        glActiveTexture(GL_TEXTURE0);
        for (const auto& texture : made)
            glDeleteTextures(1, texture.name);
    }
}

} // namespace
