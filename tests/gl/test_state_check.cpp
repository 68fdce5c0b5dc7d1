// The host's GL state check on its own: each way a plugin can leave the state, done by hand
// between the check's two looks, must be named; the host's own pending error must be found
// there and taken, and its loss or replacement named.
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
    const char* named;
};

const Departure kDepartures[] = {
    {"front face", [] { glFrontFace(GL_CW); }, [] { glFrontFace(GL_CCW); },
     "front face not counter-clockwise"},
    {"depth writes", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); },
     "depth writes left off"},
    {"depth function", [] { glDepthFunc(GL_LEQUAL); }, [] { glDepthFunc(GL_LESS); },
     "depth function not GL_LESS"},
    {"colour mask", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
     [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); },
     "colour writes masked on draw buffers 0, 1, 2, 3, 4, 5, 6, 7"},
    {"one buffer's colour mask", [] { glColorMaski(1, GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE); },
     [] { glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); },
     "colour writes masked on draw buffer 1"},
    {"an error of the plugin's", [] { glEnable(0xFFFF); }, [] {},
     "GL error GL_INVALID_ENUM raised"},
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

TEST_F(StateCheck, NamesEachDepartureFromTheDefaultState) {
    ASSERT_EQ(Check([] {}), std::vector<std::string>{});
    for (const Departure& d : kDepartures) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(Check(d.leave), std::vector<std::string>{d.named});
        d.restore();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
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
