// The host's GL state check on its own: each way a plugin can leave the state, done by hand
// between the check's two looks, must be named, whatever state the host had; the host's own
// pending error must be found there and taken, and its loss or replacement named.
#include "support/GLSuiteTest.h"

#include "GLContext.h"
#include "GLStateCheck.h"

#include <functional>
#include <string>
#include <vector>

namespace {

const hostkit::CallRecord kCall{17, nullptr, "process"};

struct Departure {
    const char* what;
    std::function<void()> leave, restore;
    std::vector<std::string> named;
};

const Departure kDepartures[] = {
    {"front face", [] { glFrontFace(GL_CW); }, [] { glFrontFace(GL_CCW); }, {"front face changed"}},
    {"depth writes",
     [] { glDepthMask(GL_FALSE); },
     [] { glDepthMask(GL_TRUE); },
     {"depth writes changed"}},
    {"depth function",
     [] { glDepthFunc(GL_LEQUAL); },
     [] { glDepthFunc(GL_LESS); },
     {"depth function changed"}},
    {"colour mask",
     [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
     [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); },
     {"colour mask of draw buffer 0 changed", "colour mask of draw buffer 1 changed",
      "colour mask of draw buffer 2 changed", "colour mask of draw buffer 3 changed",
      "colour mask of draw buffer 4 changed", "colour mask of draw buffer 5 changed",
      "colour mask of draw buffer 6 changed", "colour mask of draw buffer 7 changed"}},
    {"one buffer's colour mask",
     [] { glColorMaski(1, GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE); },
     [] { glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); },
     {"colour mask of draw buffer 1 changed"}},
    // Switched on for every viewport.
    {"scissor test",
     [] { glEnable(GL_SCISSOR_TEST); },
     [] { glDisable(GL_SCISSOR_TEST); },
     {"scissor test changed", "scissor test of viewport 1 changed",
      "scissor test of viewport 2 changed", "scissor test of viewport 3 changed",
      "scissor test of viewport 4 changed", "scissor test of viewport 5 changed",
      "scissor test of viewport 6 changed", "scissor test of viewport 7 changed",
      "scissor test of viewport 8 changed", "scissor test of viewport 9 changed",
      "scissor test of viewport 10 changed", "scissor test of viewport 11 changed",
      "scissor test of viewport 12 changed", "scissor test of viewport 13 changed",
      "scissor test of viewport 14 changed", "scissor test of viewport 15 changed"}},
    {"one viewport of the array",
     [] { glViewportIndexedf(1, 3.f, 5.f, 17.f, 19.f); },
     [] { glViewportIndexedf(1, 0.f, 0.f, 0.f, 0.f); },
     {"bounds of viewport 1 changed"}},
    {"one viewport's scissor box",
     [] { glScissorIndexed(3, 1, 2, 3, 4); },
     [] { glScissorIndexed(3, 0, 0, 0, 0); },
     {"scissor box of viewport 3 changed"}},
    {"one buffer's blending",
     [] { glEnablei(GL_BLEND, 2); },
     [] { glDisablei(GL_BLEND, 2); },
     {"blending on draw buffer 2 changed"}},
    {"a time-elapsed query begun",
     [] {
         static GLuint query = 0;
         if (!query)
             glGenQueries(1, &query);
         glBeginQuery(GL_TIME_ELAPSED, query);
     },
     [] { glEndQuery(GL_TIME_ELAPSED); },
     {"time-elapsed query in progress changed"}},
    {"clip distance",
     [] { glEnable(GL_CLIP_DISTANCE0 + 7); },
     [] { glDisable(GL_CLIP_DISTANCE0 + 7); },
     {"clip distance 7 changed"}},
    {"unpack alignment",
     [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 1); },
     [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 4); },
     {"unpack alignment changed"}},
    {"active unit",
     [] { glActiveTexture(GL_TEXTURE5); },
     [] { glActiveTexture(GL_TEXTURE0); },
     {"active texture unit changed"}},
    {"an error of the plugin's",
     [] { glEnable(0xFFFF); },
     [] {},
     {"GL error GL_INVALID_ENUM raised"}},
};

// What the check names after `plugin` runs between its two looks; the host's pending error, if
// any, is raised first.
std::vector<std::string> CheckAround(const std::function<void()>& plugin, bool hostError = false) {
    hostkit::GLStateCheck check;
    if (hostError) {
        glEnable(GL_TEXTURE_2D); // GL_INVALID_ENUM on a core context
        check.ExpectPendingError(GL_INVALID_ENUM);
    }
    check.Before(kCall);
    plugin();
    std::vector<std::string> problems;
    check.After(kCall, &problems);
    return problems;
}

class StateCheck : public testing_support::GLSuiteTest {
protected:
    std::vector<std::string> Check(const std::function<void()>& plugin, bool hostError = false) {
        return CheckAround(plugin, hostError);
    }
};

TEST_F(StateCheck, NamesEachDepartureFromTheHostsState) {
    ASSERT_EQ(Check([] {}), std::vector<std::string>{});
    for (const Departure& d : kDepartures) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(Check(d.leave), d.named);
        d.restore();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A host's own odd state is the state to give back: kept, it is not named; put back to the
// default, it is.
TEST_F(StateCheck, TheHostsOwnStateIsWhatMustComeBack) {
    GLuint texture = 0, sampler = 0, buffer = 0;
    glGenTextures(1, &texture);
    glGenSamplers(1, &sampler);
    glGenBuffers(1, &buffer);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(3, sampler);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    EXPECT_EQ(Check([] {}), std::vector<std::string>{});
    EXPECT_EQ(Check([] {
                  glActiveTexture(GL_TEXTURE0);
                  glBindTexture(GL_TEXTURE_2D, 0);
                  glBindSampler(3, 0);
                  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
                  glDisable(GL_BLEND);
                  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
              }),
              (std::vector<std::string>{
                  "pixel-unpack buffer changed", "blending changed", "polygon mode changed",
                  "active texture unit changed", "blending on draw buffer 1 changed",
                  "blending on draw buffer 2 changed", "blending on draw buffer 3 changed",
                  "blending on draw buffer 4 changed", "blending on draw buffer 5 changed",
                  "blending on draw buffer 6 changed", "blending on draw buffer 7 changed",
                  "sampler object on unit 3 changed"}));
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &texture);
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StateCheck, TheHostsPendingErrorMustBeLeftForTheHost) {
    // Left alone: found, taken, and nothing named.
    EXPECT_EQ(Check([] {}, true), std::vector<std::string>{});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Taken by the plugin.
    EXPECT_EQ(Check([] { glGetError(); }, true),
              std::vector<std::string>{"the host's pending GL_INVALID_ENUM was taken"});
    // Taken, and an error of the plugin's left in its place.
    EXPECT_EQ(Check(
                  [] {
                      glGetError();
                      glBindBuffer(GL_ARRAY_BUFFER, 0xFFFFFF); // no such buffer name
                  },
                  true),
              std::vector<std::string>{
                  "GL_INVALID_OPERATION pending instead of the host's GL_INVALID_ENUM"});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The host's error stands for one call only: the next call is checked for none.
    hostkit::GLStateCheck check;
    check.ExpectPendingError(GL_INVALID_ENUM);
    glEnable(GL_TEXTURE_2D);
    check.Before(kCall);
    std::vector<std::string> problems;
    check.After(kCall, &problems);
    check.Before(kCall);
    glEnable(0xFFFF);
    check.After(kCall, &problems);
    EXPECT_EQ(problems, std::vector<std::string>{"GL error GL_INVALID_ENUM raised"});
}

// On a compatibility-profile context the fixed-function state is checked beside the rest; on
// a core context it is not read at all (the departures above leave no error).
TEST(StateCheckOnACompatibilityContext, NamesTheFixedFunctionState) {
    std::string error;
    auto context = hostkit::GLContext::Create(&error, hostkit::GLProfile::Compatibility);
    ASSERT_TRUE(context) << error;
    const Departure legacy[] = {
        {"alpha test",
         [] { glEnable(GL_ALPHA_TEST); },
         [] { glDisable(GL_ALPHA_TEST); },
         {"alpha test changed"}},
        {"polygon stipple",
         [] { glEnable(GL_POLYGON_STIPPLE); },
         [] { glDisable(GL_POLYGON_STIPPLE); },
         {"polygon stipple changed"}},
        {"colour clamping",
         [] {
             glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_TRUE);
             glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
         },
         [] {
             glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FIXED_ONLY);
             glClampColor(GL_CLAMP_VERTEX_COLOR, GL_TRUE);
         },
         {"fragment colour clamping changed", "vertex colour clamping changed"}},
        {"back faces outlined",
         [] { glPolygonMode(GL_BACK, GL_LINE); },
         [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); },
         {"polygon mode changed"}},
    };
    ASSERT_EQ(CheckAround([] {}), std::vector<std::string>{});
    for (const Departure& d : legacy) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(CheckAround(d.leave), d.named);
        d.restore();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

} // namespace
