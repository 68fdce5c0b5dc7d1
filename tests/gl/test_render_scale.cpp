// Render scale and the shared target pool, through the probe effect and directly.
#include "gpu/SharedTargetPool.h"
#include "support/HostLogLines.h"
#include "support/ProbeFixture.h"
#include "support/ScopedEnvironment.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

using namespace testing_support;

namespace {

class RenderScale : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        ASSERT_TRUE(input.Create(SolidImage(16, 9, 0.5f, 0.5f, 0.5f, 1.f)));
    }
    // Every host pixel shows the resolution the effect was drawn at (stored as n / 255).
    void ExpectDrawnAt(const Pixels& p, float w, float h) {
        for (size_t i = 0; i < p.data.size(); i += 4) {
            ASSERT_NEAR(p.data[i] * 255.f, w, 0.01f) << "pixel " << i / 4;
            ASSERT_NEAR(p.data[i + 1] * 255.f, h, 0.01f) << "pixel " << i / 4;
        }
    }
    hostkit::HostTexture input;
};

TEST_F(RenderScale, ReducedSizesDrawOffscreenAndBlitToTheViewport) {
    Start(64, 36);
    Set("Probe", kProbeSizes);
    struct Case {
        float option;
        float w, h;
    };
    for (Case c : {Case{3, 32, 18}, Case{2, 48, 27}, Case{1, 64, 36}, Case{0, 64, 36}}) {
        Set("Render_Scale", c.option);
        ExpectDrawnAt(Frame(input), c.w, c.h);
    }
}

TEST_F(RenderScale, ReducedPictureIsUpsampledFromTheInternalSize) {
    Start(64, 36);
    Set("Probe", kProbeInput);
    Set("Render_Scale", 3);
    hostkit::Image ramp = SolidImage(64, 36, 0.f, 0.f, 0.f, 1.f);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.rgba[(static_cast<size_t>(y) * 64 + x) * 4] = static_cast<uint8_t>(x * 4);
    hostkit::HostTexture picture;
    ASSERT_TRUE(picture.Create(ramp));
    Pixels p = Frame(picture);
    // A horizontal ramp survives halving and linear upsampling up to 8-bit rounding, except at
    // the clamped border columns.
    for (int x = 2; x < 62; ++x)
        EXPECT_NEAR(p.At((x + 0.5f) / 64.f, 0.5f, 0) * 255.f, x * 4.f, 2.5f) << x;
    EXPECT_NEAR(p.At(0.5f, 0.5f, 3), 1.f, 1e-3);
}

// The fall-back is told once, at GL initialisation, and never per frame.
TEST_F(RenderScale, WithoutTheCopyProgramEveryScaleDrawsAtFullSize) {
    ScopedVariable breakCopy("ZYTH_PROBE_BREAK_COPY", "1");
    testing_support::HostLogLines lines(*module);
    Start(64, 36);
    Set("Probe", kProbeSizes);
    Set("Render_Scale", 3);
    ExpectDrawnAt(Frame(input), 64, 36);
    breakCopy.Set(nullptr); // not tried again until GL teardown
    ExpectDrawnAt(Frame(input), 64, 36);
    const std::string log = lines.TakeText();
    EXPECT_EQ(log, "Fallback: [CopyPass] every render scale draws at full size\n");
}

TEST_F(RenderScale, InstancesSharingAPooledTargetKeepTheirOwnPictures) {
    Start(64, 36);
    Set("Probe", kProbeInput);
    Set("Render_Scale", 3);
    void* second = host->Instantiate(64, 36);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(host->SetParameter(second, ParamIndex("Probe"), kProbeSizes));
    ASSERT_TRUE(host->SetParameter(second, ParamIndex("Render_Scale"), 3));
    hostkit::HostFramebuffer secondTarget;
    ASSERT_TRUE(secondTarget.Create(64, 36, GL_RGBA32F));

    for (int round = 0; round < 2; ++round) {
        EXPECT_NEAR(Frame(input).At(0.5f, 0.5f, 0), 0.5f, 2.f / 255);
        ASSERT_TRUE(host->Process(second, &input, secondTarget));
        EXPECT_NEAR(secondTarget.ReadFloat()[0] * 255.f, 32.f, 0.01f);
    }
    EXPECT_TRUE(host->Deinstantiate(second));
    EXPECT_NEAR(Frame(input).At(0.5f, 0.5f, 0), 0.5f, 2.f / 255);
}

const fx::PoolSlot kSlot = fx::PoolSlot::RenderScale;

class SharedTargetPool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        first = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(first) << error;
        second = hostkit::GLContext::Create(&error);
        ASSERT_TRUE(second) << error;
        ASSERT_TRUE(first->MakeCurrent());
    }
    std::unique_ptr<hostkit::GLContext> first, second;
};

TEST_F(SharedTargetPool, SharesBySizeAndContextAndFreesWithTheLastHolder) {
    fx::PoolHandle a, b, c, onOther;
    ASSERT_TRUE(fx::pool::Acquire(a, 32, 18, kSlot));
    ASSERT_TRUE(fx::pool::Acquire(b, 32, 18, kSlot));
    EXPECT_EQ(a.entry, b.entry);
    EXPECT_EQ(a.entry->referenceCount, 2);
    EXPECT_EQ(fx::pool::EntryCount(), 1u);
    ASSERT_TRUE(fx::pool::Acquire(a, 32, 18, kSlot)); // same size again: nothing changes
    EXPECT_EQ(b.entry->referenceCount, 2);

    ASSERT_TRUE(second->MakeCurrent());
    ASSERT_TRUE(fx::pool::Acquire(onOther, 32, 18, kSlot));
    EXPECT_NE(onOther.entry, a.entry);
    EXPECT_EQ(fx::pool::EntryCount(), 2u);
    fx::pool::Release(onOther);
    EXPECT_EQ(onOther.entry, nullptr);
    ASSERT_TRUE(first->MakeCurrent());

    // A new size: a takes a new entry; the old one lives on with b.
    ASSERT_TRUE(fx::pool::Acquire(a, 16, 16, kSlot));
    EXPECT_EQ(b.entry->referenceCount, 1);
    EXPECT_EQ(fx::pool::EntryCount(), 2u);
    // c reuses the existing 16 x 16 entry.
    ASSERT_TRUE(fx::pool::Acquire(c, 16, 16, kSlot));
    EXPECT_EQ(c.entry, a.entry);
    // b moves to 16 x 16 too: the 32 x 18 entry goes with its last holder.
    ASSERT_TRUE(fx::pool::Acquire(b, 16, 16, kSlot));
    EXPECT_EQ(fx::pool::EntryCount(), 1u);
    EXPECT_EQ(a.entry->referenceCount, 3);

    // An entry whose target was lost is passed over; it goes when its holders let go.
    {
        a.entry->target.Release();
        fx::PoolHandle d;
        ASSERT_TRUE(fx::pool::Acquire(d, 16, 16, kSlot));
        EXPECT_NE(d.entry, a.entry);
        EXPECT_EQ(fx::pool::EntryCount(), 2u);
        fx::pool::Release(a);
        fx::pool::Release(b);
        fx::pool::Release(c);
        EXPECT_EQ(fx::pool::EntryCount(), 1u);
        fx::pool::Release(d);
    }
    EXPECT_EQ(fx::pool::EntryCount(), 0u);
}

// Targets one frame may hold at the same time never come out as one: each user has a slot of
// its own, with the slot's format; the render-scale and debris capture targets, both RGBA8 at
// the internal size, included.
TEST_F(SharedTargetPool, KeysBySlot) {
    fx::PoolHandle scale, capture, mask, blur, maskAgain;
    ASSERT_TRUE(fx::pool::Acquire(scale, 32, 18, fx::PoolSlot::RenderScale));
    ASSERT_TRUE(fx::pool::Acquire(capture, 32, 18, fx::PoolSlot::DebrisCapture));
    ASSERT_TRUE(fx::pool::Acquire(mask, 32, 18, fx::PoolSlot::Mask));
    ASSERT_TRUE(fx::pool::Acquire(blur, 32, 18, fx::PoolSlot::Blur));
    ASSERT_TRUE(fx::pool::Acquire(maskAgain, 32, 18, fx::PoolSlot::Mask));
    EXPECT_NE(scale.entry, capture.entry);
    EXPECT_NE(scale.Get().texture, capture.Get().texture);
    EXPECT_NE(mask.entry, blur.entry);
    EXPECT_EQ(maskAgain.entry, mask.entry);
    EXPECT_EQ(fx::pool::EntryCount(), 4u);

    for (auto [handle, format] :
         {std::pair<fx::PoolHandle*, GLint>{&capture, GL_RGBA8}, {&blur, GL_RGBA16F}}) {
        GLint got = 0;
        glBindTexture(GL_TEXTURE_2D, handle->Get().texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &got);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(got, format);
    }

    // A handle moves; it is never copied, so the hold is counted once.
    fx::PoolHandle moved(std::move(maskAgain));
    EXPECT_EQ(maskAgain.entry, nullptr);
    EXPECT_EQ(moved.entry, mask.entry);
    EXPECT_EQ(mask.entry->referenceCount, 2);
    static_assert(!std::is_copy_constructible_v<fx::PoolHandle>);
    static_assert(!std::is_copy_assignable_v<fx::PoolHandle>);

    for (fx::PoolHandle* handle : {&scale, &capture, &mask, &blur, &moved})
        fx::pool::Release(*handle);
    EXPECT_EQ(fx::pool::EntryCount(), 0u);
    EXPECT_EQ(capture.Get().texture, 0u);
}

TEST_F(SharedTargetPool, ImpossibleSizeFailsAndLeavesTheHandleEmpty) {
    fx::PoolHandle handle;
    EXPECT_FALSE(fx::pool::Acquire(handle, 1 << 20, 16, kSlot));
    EXPECT_EQ(handle.entry, nullptr);
    EXPECT_EQ(fx::pool::EntryCount(), 0u);
}

} // namespace
