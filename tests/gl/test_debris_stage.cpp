// The debris stage's resources and bookkeeping on a headless context: the capture target from
// the shared pool, the ten state and atlas targets, a size change, and teardown.
#include "support/GLSuiteTest.h"

#include "debris/DebrisStage.h"
#include "sdk/ffglex/FFGLScreenQuad.h"

#include "support/GLReadback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fx::debris::DebrisStage;
using fx::debris::kPieceCount;

// Takes a DebrisStage through creation, setup, frames, a resize and release on a real GL context,
// and checks the result through the stage's accessors and texture readback. SetUp makes two small
// targets: one plays the host's framebuffer, the other is an all-zero field that RunFrame hands to
// the stage. Launch writes one piece straight into the state textures, and CurrentState reads them
// back after a frame. A stage needs Create, then Setup, before it can run a frame. The tests
// release their stages themselves, because TearDown expects the shared pool to be empty.
class DebrisStageTest : public testing_support::GLSuiteTest {
protected:
    void SetUp() override {
        GLSuiteTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so without this
        // check the GL calls below would still run, perhaps with no context.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(host.Create(64, 36, GL_RGBA8));
        // A still, empty frame: no body, no picture, no motion.
        ASSERT_TRUE(field.Create(48, 27, GL_RGBA16F));
        field.Clear(0.f, 0.f, 0.f, 0.f);
    }

    void TearDown() override {
        host.Release();
        field.Release();
        // The stages have been released by now, so a remaining entry means that one of them kept
        // its hold on a capture target. Both checks come before the base class's teardown because
        // glGetError needs a current context.
        EXPECT_EQ(fx::pool::EntryCount(), 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLSuiteTest::TearDown();
    }

    // One debris frame after the main pass, drawn into `host`.
    void RunFrame(DebrisStage& stage, float dt) {
        fx::debris::DebrisFrame debris;
        debris.row = 1; // Solid
        debris.amount = 1.f;
        debris.ground = 1.f;
        debris.maskField = debris.physField = field.texture;
        glBindFramebuffer(GL_FRAMEBUFFER, host.fbo);
        glViewport(0, 0, host.width, host.height);
        {
            // The inner block ends glState's life before framebuffer 0 is bound, so nothing its
            // destructor does can undo that bind.
            const fx::FrameGLState glState;
            // Only dt differs from call to call. The other numbers stay at 0, so the clock values
            // tested below come from adding up dt.
            const fx::FrameValues frame{quad, glState.HostViewport(), 0.0, dt, 0};
            stage.Run(frame, glState, debris);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Writes a falling piece into slot 7 of the current states.
    static void Launch(const DebrisStage& stage) {
        // One row for each state texture. The 0.5 and 0.8 in the first row are the x and y that
        // the resize test compares with later.
        const float texels[4][4] = {{0.5f, 0.8f, 0.1f, 0.f},
                                    {1.f, 4.9f, 0.f, 0.f},
                                    {0.02f, 3.f, 0.f, 1.f},
                                    {0.f, 0.f, 0.f, 0.f}};
        for (int s = 0; s < 4; ++s) {
            // Only the current member of the pair is written. Running frames changes CurrentIndex,
            // so the piece has to be planted before the frame that should move it.
            glBindTexture(GL_TEXTURE_2D, stage.State(s).member[stage.CurrentIndex()].texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 7, 0, 1, 1, GL_RGBA, GL_FLOAT, texels[s]);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    static std::vector<float> CurrentState(const DebrisStage& stage, int s) {
        // The result has four floats a piece: channel c of piece p is at p * 4 + c.
        return testing_support::ReadFloats(stage.State(s).member[stage.CurrentIndex()]);
    }

    ffglex::FFGLFBO host;
    ffglex::FFGLFBO field;
};

TEST_F(DebrisStageTest, SetupCreatesTheTargetsClearedAndSharesTheCaptureTarget) {
    DebrisStage a, b;
    EXPECT_FALSE(a.Setup(64, 36)); // no programs yet
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    // A zero or negative side is refused even with the programs built, and no capture target is
    // taken from the pool.
    EXPECT_FALSE(a.Setup(0, 36));
    EXPECT_FALSE(a.Setup(64, -1));
    EXPECT_EQ(a.CaptureTarget(), nullptr);

    ASSERT_TRUE(a.Setup(64, 36));
    EXPECT_EQ(a.StoredSize(), (fx::Size{64, 36}));
    ASSERT_NE(a.CaptureTarget(), nullptr);
    EXPECT_EQ(a.CaptureTarget()->width, 64);
    EXPECT_EQ(a.CaptureTarget()->internalFormat, static_cast<GLenum>(GL_RGBA8));
    for (int s = 0; s < 4; ++s)
        for (const ffglex::FFGLFBO& member : a.State(s).member) {
            // A state is one row of texels, one for each piece, so its size doesn't depend on the
            // frame size given to Setup.
            EXPECT_EQ(member.width, kPieceCount);
            EXPECT_EQ(member.height, 1);
            EXPECT_EQ(member.internalFormat, static_cast<GLenum>(GL_RGBA32F));
            for (float v : testing_support::ReadFloats(member))
                ASSERT_EQ(v, 0.f) << "state " << s;
        }
    for (const ffglex::FFGLFBO& member : a.Atlas().member) {
        EXPECT_EQ(member.width, 384);
        EXPECT_EQ(member.height, 256);
        EXPECT_EQ(member.internalFormat, static_cast<GLenum>(GL_RGBA8));
        for (float v : testing_support::ReadFloats(member))
            ASSERT_EQ(v, 0.f);
    }

    // A second instance of the same size holds the same pooled target; its own pieces are its
    // own targets.
    ASSERT_TRUE(b.Setup(64, 36));
    EXPECT_EQ(b.CaptureTarget(), a.CaptureTarget());
    EXPECT_EQ(fx::pool::EntryCount(), 1u);
    EXPECT_NE(b.State(0).member[0].texture, a.State(0).member[0].texture);
    // With a new size b moves to a pool entry of its own while a still holds the old one, which
    // makes two. Releasing b then drops only the 80 by 45 entry.
    ASSERT_TRUE(b.Setup(80, 45));
    EXPECT_NE(b.CaptureTarget(), a.CaptureTarget());
    EXPECT_EQ(fx::pool::EntryCount(), 2u);
    b.Release();
    EXPECT_EQ(fx::pool::EntryCount(), 1u);
    EXPECT_TRUE(a.CaptureTarget()->Exists());
    a.Release();
}

TEST_F(DebrisStageTest, ResizeMovesOnlyTheCaptureTargetAndThePiecesFlyOn) {
    DebrisStage stage;
    ASSERT_TRUE(stage.Create());
    ASSERT_TRUE(stage.Setup(64, 36));
    Launch(stage);
    RunFrame(stage, 1.f / 60.f);
    // Noted after the frame, because the frame changes which member is current.
    const GLuint stateTexture = stage.State(0).member[stage.CurrentIndex()].texture;
    const std::vector<float> before = CurrentState(stage, 0);
    // Slot 7 starts at float 28, so x is at 28 and y at 29. Falling lowers y.
    ASSERT_GT(before[7 * 4 + 0], 0.5f); // moving right
    ASSERT_LT(before[7 * 4 + 1], 0.8f); // and falling

    // Swapping the sides keeps the pixel count at 2304, so the stage has to compare width and
    // height, not the area.
    ASSERT_TRUE(stage.Setup(36, 64));
    EXPECT_EQ(stage.StoredSize(), (fx::Size{36, 64}));
    EXPECT_EQ(stage.CaptureTarget()->width, 36);
    EXPECT_EQ(stage.State(0).member[stage.CurrentIndex()].texture, stateTexture);
    // The match is exact: a resize neither resamples the states nor advances them by a step.
    EXPECT_EQ(CurrentState(stage, 0), before);

    RunFrame(stage, 1.f / 60.f);
    const std::vector<float> after = CurrentState(stage, 0);
    EXPECT_GT(after[7 * 4 + 0], before[7 * 4 + 0]);
    EXPECT_LT(after[7 * 4 + 1], before[7 * 4 + 1]);
    stage.Release();
}

TEST_F(DebrisStageTest, TeardownReleasesTheResourcesAndKeepsClockCounterAndIndex) {
    DebrisStage stage;
    ASSERT_TRUE(stage.Create());
    ASSERT_TRUE(stage.Setup(64, 36));
    for (int n = 0; n < 3; ++n)
        RunFrame(stage, 0.05f);
    EXPECT_NEAR(stage.Clock(), 0.15f, 1e-6f);
    EXPECT_EQ(stage.FrameCounter(), 3);
    // The index alternates between 0 and 1, so three frames end on 1. An odd count matters here:
    // after an even one, a release that reset the index to 0 would go unnoticed below.
    EXPECT_EQ(stage.CurrentIndex(), 1);

    stage.Release();
    EXPECT_EQ(stage.CaptureTarget(), nullptr);
    EXPECT_EQ(stage.StoredSize(), (fx::Size{}));
    EXPECT_FALSE(stage.State(0).Exists());
    EXPECT_FALSE(stage.Atlas().Exists());
    EXPECT_FALSE(stage.SetupFailed());
    EXPECT_NEAR(stage.Clock(), 0.15f, 1e-6f);
    EXPECT_EQ(stage.FrameCounter(), 3);
    EXPECT_EQ(stage.CurrentIndex(), 1);

    // The next GL initialisation builds the programs again, and the next debris frame clears
    // the targets.
    EXPECT_FALSE(stage.Setup(64, 36));
    ASSERT_TRUE(stage.Create());
    ASSERT_TRUE(stage.Setup(64, 36));
    for (float v : CurrentState(stage, 1))
        ASSERT_EQ(v, 0.f);
    stage.Release();
}

TEST_F(DebrisStageTest, ClockWrapsAt4096Seconds) {
    DebrisStage stage;
    ASSERT_TRUE(stage.Create());
    ASSERT_TRUE(stage.Setup(64, 36));
    // 4000 + 100 = 4100, and 4100 - 4096 = 4, so the wrap falls in the second frame. The frame
    // counter isn't affected by it.
    RunFrame(stage, 4000.f);
    RunFrame(stage, 100.f);
    EXPECT_NEAR(stage.Clock(), 4.f, 1e-3f);
    EXPECT_EQ(stage.FrameCounter(), 2);
    stage.Release();
}

} // namespace
