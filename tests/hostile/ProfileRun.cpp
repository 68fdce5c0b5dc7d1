/*
 * Plays a host session with seeded random slider moves against the module and stops at the first
 * broken expectation. Run opens the module, counts the GL objects of each window, creates the
 * instances, draws and checks frames, then closes and counts again. The call log watches the
 * host's calls, so it both ends the frame loop and supplies the failure report. A failed check
 * prints that report and throws, which RunProfile turns into false.
 */
#include "ProfileRun.h"

#include "LiveGLObjects.h"

#include "HostSession.h"
#include "SyntheticDancer.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <vector>

namespace hostile {

namespace {

const size_t kCallsShown = 40;
// Small, so that many calls fit in little time; the analysis field is the same at any size.
const int kWidth = 64, kHeight = 36;
// A host drawing at 30 frames per second reads names every 30 frames under timed-library.
const double kFps = 30;
const double kBpm = 120;

// Counts the calls and keeps the last ones, for the report.
class CallLog : public hostkit::CallObserver {
public:
    // Written before the call runs, so a call that goes wrong is already in the list. Numbering
    // starts at 0 while count is the number of calls begun: after 12 calls the newest entry is #11
    // and a failure reports call 12.
    void Before(const hostkit::CallRecord& call) override {
        char instance[32];
        std::snprintf(instance, sizeof instance, "%p", call.instance);
        last.push_back("#" + std::to_string(count++) + " code " + std::to_string(call.code) + " " +
                       call.what + " instance " + instance);
        // The 41st entry pushes out the oldest, so a long run keeps its log at a fixed length.
        if (last.size() > kCallsShown)
            last.pop_front();
    }
    void After(const hostkit::CallRecord&, std::vector<std::string>*) override {}

    int count = 0;
    std::deque<std::string> last;
};

// Carries nothing, because Fail has printed the whole report before it throws this.
class Failure {};

class ProfileRun {
public:
    ProfileRun(const hostkit::HostProfile& profile, uint64_t seed)
        : profile(profile), seed(seed), random(seed), session(profile) {}

    void Run(const std::string& modulePath, int calls);

private:
    void Fail(const std::string& problem);
    void CheckCalls();
    void MoveASlider();
    void CheckOutputs(int frame);
    void CheckNames();

    // Only a reference, so the caller's profile must outlive the run.
    const hostkit::HostProfile& profile;
    uint64_t seed;
    // Slider moves draw from this one engine, so the seed in a failure report repeats the same
    // sequence of draws with the same standard library.
    std::mt19937_64 random;
    hostkit::HostSession session;
    CallLog log;
    // One entry per window, in window order, taken before any instance exists.
    std::vector<LiveGLObjects> before;
};

// Does not return: callers rely on the throw and go straight on to code that needs the check to
// have passed.
void ProfileRun::Fail(const std::string& problem) {
    std::printf("FAIL profile %s, seed %llu, call %d: %s\nlast calls, oldest first:\n",
                profile.name, static_cast<unsigned long long>(seed), log.count, problem.c_str());
    for (const std::string& call : log.last)
        std::printf("  %s\n", call.c_str());
    for (int w = 0; w < session.Windows(); ++w)
        std::printf("window %d: instance %p\n", w + 1, session.Instance(w));
    // Pushes the report out before the throw unwinds and destroys the session.
    std::fflush(stdout);
    throw Failure();
}

// Reports the first violation alone, as later ones may only follow from it.
void ProfileRun::CheckCalls() {
    const std::vector<std::string>& violations = session.GetHost().Violations();
    if (!violations.empty())
        Fail("host GL state contract broken: " + violations.front());
}

// The user moves one slider, or picks one option, within what the host listed.
void ProfileRun::MoveASlider() {
    // The list must not be empty: size() - 1 would wrap round to the largest size_t.
    const std::vector<hostkit::ParamInfo>& params = session.Parameters();
    const hostkit::ParamInfo& p =
        params[std::uniform_int_distribution<size_t>(0, params.size() - 1)(random)];
    // Options are drawn as a float and then rounded: in a range of 0 to 3, 2.6 becomes 3. The two
    // end options each cover half a unit, so they come up half as often as the inner ones.
    float value = std::uniform_real_distribution<float>(p.min, p.max)(random);
    if (p.type == FF_TYPE_OPTION)
        value = std::round(value);
    session.SetValue(p.index, value);
}

// Premultiplied colour can't exceed its alpha, so (200, 0, 0, 128) fails and (0, 0, 0, 0) passes.
// The first window's picture is moved into `first` only after its own pixels were checked; with a
// single window nothing is compared.
void ProfileRun::CheckOutputs(int frame) {
    hostkit::Image first;
    for (int w = 0; w < session.Windows(); ++w) {
        hostkit::Image image = session.Output(w);
        for (size_t i = 0; i < image.rgba.size(); i += 4) {
            const uint8_t* px = &image.rgba[i];
            if (px[0] > px[3] || px[1] > px[3] || px[2] > px[3])
                Fail("window " + std::to_string(w + 1) + " pixel " + std::to_string(i / 4) +
                     " of frame " + std::to_string(frame) + " is not premultiplied colour");
        }
        // Both windows show the same picture with the same settings.
        if (w == 0)
            first = std::move(image);
        else if (image.rgba != first.rgba)
            Fail("window " + std::to_string(w + 1) +
                 " shows another picture than window 1 at "
                 "frame " +
                 std::to_string(frame));
    }
}

// Every reading gives the names the host listed, and no parameter has a group.
void ProfileRun::CheckNames() {
    const std::vector<hostkit::ParamInfo>& params = session.Parameters();
    const std::vector<std::string>& names = session.DisplayNames(0);
    const std::vector<std::string>& groups = session.Groups(0);
    // Compared first so that names[i] below stays in range, since Fail leaves this method.
    if (names.size() != params.size())
        Fail("display names were not read");
    for (size_t i = 0; i < params.size(); ++i) {
        if (names[i] != params[i].displayName)
            Fail("display name of " + params[i].name + " read as \"" + names[i] +
                 "\", listed as \"" + params[i].displayName + "\"");
        if (!groups[i].empty())
            Fail("parameter " + params[i].name + " in group \"" + groups[i] + "\"");
    }
}

void ProfileRun::Run(const std::string& modulePath, int calls) {
    // Both windows then see the same time, and draw the same picture.
    hostkit::UseHostDrivenClock();
    std::string error;
    if (!session.Open(modulePath, &error))
        Fail(error);
    // Added after Open, so the count and the report begin with the calls that follow it.
    session.GetHost().AddObserver(&log);
    CheckCalls();
    // Nothing of the module's lives on a context yet.
    for (int w = 0; w < session.Windows(); ++w)
        session.OnWindow(w, [this] { before.push_back(CountLiveGLObjects()); });
    if (!session.Instantiate(kWidth, kHeight, &error))
        Fail(error);
    CheckCalls();
    // The count is tested once per frame, so the last frame may run past `calls`. If creating the
    // instances already used them up, no frame is drawn but the closing checks still run.
    for (int frame = 0; log.count < calls; ++frame) {
        // Taken from the frame number rather than summed, so rounding does not build up: frame 45
        // is at 1.5 s.
        const double seconds = frame / kFps;
        // About one frame in four moves a slider, before the frame is drawn, so the new value is
        // already set for it.
        if (std::bernoulli_distribution(0.25)(random))
            MoveASlider();
        if (!session.Frame(hostkit::DancerFrame(kWidth, kHeight, seconds), seconds, kBpm, &error))
            Fail("frame " + std::to_string(frame) + ": " + error);
        CheckCalls();
        CheckOutputs(frame);
        if (profile.readsNamesEverySecond)
            CheckNames();
    }
    // The contexts must outlast Close, because the second count still runs on each of them. Any
    // difference fails, so 3 textures before and 2 after is as wrong as 4: the module may neither
    // leave objects behind nor delete the host's.
    session.Close();
    CheckCalls();
    for (int w = 0; w < session.Windows(); ++w) {
        LiveGLObjects after;
        session.OnWindow(w, [&after] { after = CountLiveGLObjects(); });
        if (after != before[static_cast<size_t>(w)])
            Fail("window " + std::to_string(w + 1) + "'s context holds " + after.Describe() +
                 " after every instance is gone, against " +
                 before[static_cast<size_t>(w)].Describe() + " before");
    }
}

} // namespace

bool RunProfile(const std::string& modulePath, const hostkit::HostProfile& profile, uint64_t seed,
                int calls) {
    // Catches Failure alone; any other exception, such as one from a failed allocation, goes on to
    // the caller.
    try {
        ProfileRun(profile, seed).Run(modulePath, calls);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

} // namespace hostile
