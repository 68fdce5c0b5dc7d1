// The owners of GL names cannot be copied, and a move hands the names over: the source is left
// empty, so releasing it frees nothing, and the destination draws into and frees what it got.
#include "support/GLReadback.h"
#include "support/GLSuiteTest.h"

#include "gpu/DualTarget.h"
#include "gpu/PingPong.h"

#include <type_traits>
#include <utility>

namespace {

static_assert(!std::is_copy_constructible_v<ffglex::FFGLFBO> &&
              !std::is_copy_assignable_v<ffglex::FFGLFBO>);
static_assert(!std::is_copy_constructible_v<fx::DualTarget> &&
              !std::is_copy_assignable_v<fx::DualTarget>);
static_assert(!std::is_copy_constructible_v<fx::PingPong> &&
              !std::is_copy_assignable_v<fx::PingPong>);

class GLOwners : public testing_support::GLSuiteTest {};

TEST_F(GLOwners, AMoveHandsTheNamesOverAndLeavesTheSourceEmpty) {
    fx::PingPong pair;
    ASSERT_TRUE(pair.Create(2, 2, GL_RGBA32F));
    pair.member[0].Clear(0.25f, 0.5f, 0.75f, 1.f);
    const GLuint fbo = pair.member[0].fbo, texture = pair.member[0].texture;
    fx::DualTarget both;
    ASSERT_TRUE(both.Create(pair.member[0], pair.member[1]));
    const GLuint bothFbo = both.fbo;

    fx::PingPong moved = std::move(pair);
    fx::DualTarget movedBoth;
    movedBoth = std::move(both);
    EXPECT_FALSE(pair.member[0].Exists() || pair.member[1].Exists());
    EXPECT_EQ(pair.member[0].texture, 0u);
    EXPECT_EQ(both.fbo, 0u);
    EXPECT_EQ(both.width, 0);
    pair.Release();
    both.Release();
    EXPECT_TRUE(glIsFramebuffer(fbo) && glIsTexture(texture) && glIsFramebuffer(bothFbo));

    ASSERT_EQ(moved.member[0].fbo, fbo);
    EXPECT_EQ(movedBoth.fbo, bothFbo);
    EXPECT_EQ(movedBoth.width, 2);
    const std::vector<float> pixels = testing_support::ReadFloats(moved.member[0]);
    EXPECT_FLOAT_EQ(pixels[0], 0.25f);
    EXPECT_FLOAT_EQ(pixels[2], 0.75f);

    movedBoth.Release();
    moved.Release();
    EXPECT_FALSE(glIsFramebuffer(fbo) || glIsTexture(texture) || glIsFramebuffer(bothFbo));
}

} // namespace
