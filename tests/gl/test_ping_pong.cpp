// The ping-pong record every temporal pass keeps its history in.
#include "GLContext.h"
#include "gpu/PingPong.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The red byte of the target's first pixel.
int RedOf(const ffglex::FFGLFBO& target) {
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return pixel[0];
}

TEST(PingPong, WhatWasWrittenIsCurrentAfterTheSwapAndTheIndexSurvivesRecreation) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;

    fx::PingPong pair;
    ASSERT_TRUE(pair.Create(4, 2, GL_RGBA8));
    ASSERT_TRUE(pair.Exists());
    EXPECT_EQ(&pair.Current(), &pair.member[0]);
    EXPECT_EQ(&pair.Next(), &pair.member[1]);

    // A pass reads Current(), writes Next(), then swaps.
    pair.Current().Clear(0.2f, 0.f, 0.f, 1.f);
    pair.Next().Clear(0.6f, 0.f, 0.f, 1.f);
    pair.Swap();
    EXPECT_EQ(RedOf(pair.Current()), 153);
    EXPECT_EQ(RedOf(pair.Next()), 51);
    pair.Swap();
    EXPECT_EQ(RedOf(pair.Current()), 51);
    pair.Swap();

    // Re-creation at a new size replaces both members and keeps which one is current.
    ASSERT_TRUE(pair.Create(8, 6, GL_RGBA16F));
    EXPECT_EQ(pair.current, 1);
    EXPECT_EQ(&pair.Current(), &pair.member[1]);
    for (const ffglex::FFGLFBO& member : pair.member) {
        EXPECT_TRUE(member.Exists());
        EXPECT_EQ(member.width, 8);
        EXPECT_EQ(member.height, 6);
        EXPECT_EQ(member.internalFormat, static_cast<GLenum>(GL_RGBA16F));
    }
    EXPECT_NE(pair.member[0].fbo, pair.member[1].fbo);

    pair.Release();
    EXPECT_FALSE(pair.Exists());
    EXPECT_EQ(pair.current, 1);
}

} // namespace
