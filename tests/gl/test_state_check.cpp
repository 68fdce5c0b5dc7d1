// The host's GL state check on its own: each way a plugin can leave the state, done by hand
// between the check's two looks, must be named, whatever state the host had; the host's own
// pending error must be found there and taken, and its loss or replacement named.
#include "support/GLSuiteTest.h"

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
    {"scissor test",
     [] { glEnable(GL_SCISSOR_TEST); },
     [] { glDisable(GL_SCISSOR_TEST); },
     {"scissor test changed"}},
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

class StateCheck : public testing_support::GLSuiteTest {
protected:
    // What the check names after `plugin` runs between its two looks; the host's pending error,
    // if any, is raised first.
    std::vector<std::string> Check(const std::function<void()>& plugin, bool hostError = false) {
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
              (std::vector<std::string>{"pixel-unpack buffer changed", "blending changed",
                                        "polygon mode changed", "active texture unit changed",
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

} // namespace
