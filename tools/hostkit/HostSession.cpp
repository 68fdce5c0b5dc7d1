/*
 * Takes a module through its whole life in one or more windows, in the order and with the extra
 * calls that the HostProfile asks for. Open or OpenOnCurrentContext comes first, then Instantiate,
 * then a picture and a Process for each frame, and last Close. Work in a window goes through
 * OnWindow, which picks the thread where that window's GL context is current. The session's values
 * are what the host wants, while each window's sent list is what its instance last accepted;
 * SendValues closes the gap between them.
 */
#include "HostSession.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hostkit {

namespace {
const size_t kViolationsShown = 10;

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}
} // namespace

// At four beats to a bar, seconds * bpm / 60 / 4 is the number of bars played. At 120 bpm, 3
// seconds are 1.5 bars, so the phase is 0.5. Using floor keeps the phase positive for times below
// zero: -0.25 bars gives 0.75.
float BarPhase(double seconds, double bpm) {
    const double bars = seconds * bpm / 240;
    return static_cast<float>(bars - std::floor(bars));
}

void UseHostDrivenClock() {
#if defined(_WIN32)
    _putenv_s("FX_DEMO_CLOCK", "1");
#else
    // The final 0 keeps a value that is already set in the environment.
    setenv("FX_DEMO_CLOCK", "1", 0);
#endif
}

HostSession::~HostSession() {
    Close();
    // The Host holds a reference to the module, so it has to go first. Both go while the windows'
    // contexts still exist.
    host.reset();
    module.reset();
    // Each window's GL objects and context go on the thread where the context is current.
    for (int w = Windows() - 1; w >= 0; --w) {
        Window& window = *windows[static_cast<size_t>(w)];
        // Close may have returned early, for instance when loading failed, so the objects are
        // released here as well. They go before the context, which deleting them needs.
        OnWindow(w, [&window] {
            window.input.Release();
            window.target.Release();
            window.context.reset();
        });
        window.thread.reset();
    }
}

bool HostSession::Open(const std::string& modulePath, std::string* error) {
    for (int w = 0; w < profile.windows; ++w) {
        auto window = std::make_unique<Window>();
        // Window 0 has no thread and works on the calling thread. Each context is created inside
        // OnWindow so that it becomes current on the thread that will draw with it, and the later
        // windows leave the caller's current context alone.
        if (w > 0)
            window->thread = std::make_unique<WindowThread>();
        windows.push_back(std::move(window));
        Window& made = *windows.back();
        OnWindow(w, [&made, error] { made.context = GLContext::Create(error); });
        if (!made.context)
            return false;
    }
    return Load(modulePath, Host::Check::FullState, error);
}

// Adds a single window without a context or thread, whatever number the profile names; its GL work
// uses the context the caller has current.
bool HostSession::OpenOnCurrentContext(const std::string& modulePath, std::string* error,
                                       Host::Check check) {
    windows.push_back(std::make_unique<Window>());
    return Load(modulePath, check, error);
}

bool HostSession::Load(const std::string& modulePath, Host::Check check, std::string* error) {
    path = modulePath;
    module = Module::Load(modulePath, error);
    if (!module)
        return false;
    host = std::make_unique<Host>(*module, check);
    // This branch fills params before any instance exists, so display names fall back to plain
    // names. The other leaves params empty, which is the sign for Instantiate to list them later.
    if (profile.queriesBeforeInitialise) {
        params = host->Parameters();
        if (params.empty()) {
            *error = modulePath + " lists no parameters before it is initialised";
            return false;
        }
    } else if (!host->Initialise()) {
        *error = modulePath + " failed to initialise";
        return false;
    }
    return true;
}

// The output is used as a texture size and a viewport, so the tightest limit counts on each axis.
// With 16384 for textures and renderbuffers and a 32768x32768 viewport, the largest size is
// 16384x16384. Needs a current context.
bool HostSession::Fits(int w, int h, const std::string& what, std::string* error) const {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int maxWidth = std::min({texture, renderbuffer, viewport[0]});
    const int maxHeight = std::min({texture, renderbuffer, viewport[1]});
    if (w <= maxWidth && h <= maxHeight)
        return true;
    *error = what + " " + sizeText(w, h) + " is larger than this GL context allows (" +
             sizeText(maxWidth, maxHeight) + ")";
    return false;
}

// The order matters: the limits that Fits reads come from the context that Open makes. The first
// step to fail has already written *error.
bool HostSession::Start(const std::string& modulePath, int w, int h, std::string* error) {
    return Open(modulePath, error) && Fits(w, h, "size", error) && Instantiate(w, h, error);
}

bool HostSession::Instantiate(int w, int h, std::string* error) {
    width = w;
    height = h;
    for (int i = 0; i < Windows(); ++i) {
        Window& window = *windows[static_cast<size_t>(i)];
        bool ok = false;
        std::string why;
        OnWindow(i, [&] { ok = InstantiateIn(window, &why); });
        if (!ok) {
            *error = path + " failed to instantiate at " + sizeText(w, h) + ": " + why;
            return false;
        }
    }
    // Empty only if the profile did not list before initialising. An instance exists by now, so
    // this list can carry display names.
    if (params.empty())
        params = host->Parameters(Instance());
    // Parameters numbers its entries from 0 in order, so a parameter's index is also its position
    // in params, values and sent.
    values.clear();
    for (const ParamInfo& p : params)
        values.push_back(p.defaultValue);
    // A new instance holds the defaults the host has just listed.
    for (const std::unique_ptr<Window>& window : windows)
        window->sent = values;
    return true;
}

// If a step after instantiate fails, window.instance stays set, so Close still hands the instance
// back to the module.
bool HostSession::InstantiateIn(Window& window, std::string* error) {
    if (profile.leavesErrorPending)
        LeaveErrorPending();
    window.instance = host->Instantiate(width, height);
    if (!window.instance) {
        *error = WindowName(window) + "code 18 (instantiate) failed";
        return false;
    }
    if (profile.resizesAfterInstantiate && !host->Resize(window.instance, width, height)) {
        *error = WindowName(window) + "code 23 (resize) after instantiate failed";
        return false;
    }
    if (profile.initialisesEachInstance &&
        !host->InitialiseInstance(window.instance, width, height)) {
        *error = WindowName(window) + "code 34 (initialise) on the new instance failed";
        return false;
    }
    return true;
}

// Only notes the wanted value; it reaches the plugin with the next Process. The range-checked at()
// throws for an index outside the listed parameters, and for any index before Instantiate has
// filled the list.
void HostSession::SetValue(uint32_t index, float value) {
    values.at(index) = value;
}

// Sends at once to every window and carries on past a refusal. A window that refuses keeps its old
// sent value, so the next frame sees the difference and tries again.
bool HostSession::SendValue(uint32_t index, float value) {
    values.at(index) = value;
    bool ok = true;
    for (int i = 0; i < Windows(); ++i) {
        Window& window = *windows[static_cast<size_t>(i)];
        OnWindow(i, [&] {
            if (host->SetParameter(window.instance, index, value))
                window.sent[index] = value;
            else
                ok = false;
        });
    }
    return ok;
}

bool HostSession::SetPicture(const Image& picture, std::string* error) {
    for (int i = 0; i < Windows(); ++i) {
        Window& window = *windows[static_cast<size_t>(i)];
        bool ok = false;
        OnWindow(i, [&] { ok = PictureIn(window, picture, error); });
        if (!ok)
            return false;
    }
    return true;
}

// The windows draw strictly one after another. A failure stops the round, with the earlier windows
// already drawn.
bool HostSession::Process(double seconds, double bpm, float barPhase, std::string* error) {
    for (int i = 0; i < Windows(); ++i) {
        Window& window = *windows[static_cast<size_t>(i)];
        bool ok = false;
        OnWindow(i, [&] { ok = ProcessIn(window, seconds, bpm, barPhase, error); });
        if (!ok)
            return false;
    }
    return true;
}

bool HostSession::Frame(const Image& picture, double seconds, double bpm, std::string* error) {
    return SetPicture(picture, error) && Process(seconds, bpm, BarPhase(seconds, bpm), error);
}

// Sends time and beat regardless of the profile's per-frame settings; if the time is refused, the
// beat is not sent.
bool HostSession::SetClock(double seconds, double bpm) {
    return host->SetTime(Instance(), seconds) &&
           host->SetBeatInfo(Instance(), static_cast<float>(bpm), BarPhase(seconds, bpm));
}

// A picture of unchanged size reuses the texture. Otherwise the texture is made at least as large
// as the output: a 320x180 picture for a 1920x1080 output asks for 1920x1080, and a 4000x500 one
// for 4000x1080.
bool HostSession::PictureIn(Window& window, const Image& picture, std::string* error) {
    if (window.input.handle && window.input.width == picture.width &&
        window.input.height == picture.height) {
        window.input.Upload(picture);
    } else if (!window.input.Create(picture, std::max(picture.width, width),
                                    std::max(picture.height, height))) {
        *error = WindowName(window) + "cannot create the input texture";
        return false;
    }
    return true;
}

bool HostSession::ProcessIn(Window& window, double seconds, double bpm, float barPhase,
                            std::string* error) {
    // Created on the first frame, at the size given to Instantiate.
    if (!window.target.fbo && !window.target.Create(width, height)) {
        *error = WindowName(window) + "cannot create the output framebuffer";
        return false;
    }
    // Clearing keeps the last frame's pixels from passing as output when the plugin draws nothing.
    window.target.Clear(0, 0, 0, 0);
    if (profile.readsNamesEverySecond)
        ReadNames(window, seconds);
    if (!SendValues(window, error))
        return false;
    if (profile.sendsTime && !host->SetTime(window.instance, seconds)) {
        *error = WindowName(window) + "code 20 (set time) failed";
        return false;
    }
    if (profile.sendsBeatInfo &&
        !host->SetBeatInfo(window.instance, static_cast<float>(bpm), barPhase)) {
        *error = WindowName(window) + "code 38 (set beat info) failed";
        return false;
    }
    // Must stay directly before the process call: the expected error holds for the next plugin
    // call only, and any call placed between would use it up.
    if (profile.leavesErrorPending)
        LeaveErrorPending();
    if (!host->Process(window.instance, &window.input, window.target)) {
        *error = WindowName(window) + "code 17 (process) failed";
        return false;
    }
    return true;
}

void HostSession::LeaveErrorPending() {
    // What a host written for the compatibility profile does on a core context.
    glEnable(GL_TEXTURE_2D);
    // Marks the error as the host's own, so that the state check looks for it after the call
    // instead of for no error.
    host->StateCheck().ExpectPendingError(GL_INVALID_ENUM);
}

// Reads once per whole second: frames at 1.2 and 1.9 share one reading, and 2.0 brings the next.
// The test is for a different second, not a later one, so jumping back in time reads again.
void HostSession::ReadNames(Window& window, double seconds) {
    const double second = std::floor(seconds);
    if (second == window.namesSecond)
        return;
    window.namesSecond = second;
    window.displayNames.clear();
    window.groups.clear();
    for (const ParamInfo& p : params) {
        window.displayNames.push_back(host->DisplayName(window.instance, p.index));
        window.groups.push_back(host->ParameterGroup(p.index));
    }
}

// The comparison is exact, so the smallest change is sent. A refusal ends the loop at once, and
// the parameters after it stay unsent until a later frame.
bool HostSession::SendValues(Window& window, std::string* error) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (!profile.resendsEveryParameter && values[i] == window.sent[i])
            continue;
        if (!host->SetParameter(window.instance, static_cast<uint32_t>(i), values[i])) {
            // The %g form is short, 0.5 rather than 0.500000, and any float fits in 32 bytes.
            char value[32];
            std::snprintf(value, sizeof value, "%g", static_cast<double>(values[i]));
            *error = WindowName(window) + "code 8 (set parameter) refused " + params[i].name +
                     " = " + value;
            return false;
        }
        window.sent[i] = values[i];
    }
    return true;
}

// The pixels must be read where the window's context is current. The index counts from 0 and must
// name an open window.
Image HostSession::Output(int w) {
    Image image;
    Window& window = *windows[static_cast<size_t>(w)];
    OnWindow(w, [&] { image = window.target.ReadImage(); });
    return image;
}

// Tasks capture the caller's locals by reference, and callers read the results straight
// afterwards, so Run has to return only once the task is done.
void HostSession::OnWindow(int w, const std::function<void()>& task) {
    Window& window = *windows[static_cast<size_t>(w)];
    if (window.thread)
        window.thread->Run(task);
    else
        task();
}

// False for a session opened on the caller's context, since it owns none to make current.
bool HostSession::MakeCurrent() {
    return windows[0]->context && windows[0]->context->MakeCurrent();
}

// Runs its work once; later calls, and calls with no module loaded, return true. Instances go
// first, each on its window's thread, and the module is deinitialised only after the last of them.
bool HostSession::Close() {
    if (!host || closed)
        return true;
    for (int i = 0; i < Windows(); ++i) {
        Window& window = *windows[static_cast<size_t>(i)];
        OnWindow(i, [&] {
            if (window.instance)
                host->Deinstantiate(window.instance);
            window.instance = nullptr;
            window.input.Release();
            window.target.Release();
        });
    }
    closed = true;
    return host->Deinitialise();
}

// An empty string means no violations. The heading gives the full count, but the list stops at
// ten: with 14 problems it says 14 and shows the first 10.
std::string HostSession::ViolationReport() const {
    const std::vector<std::string>& violations = host->Violations();
    if (violations.empty())
        return "";
    std::string report = "the module broke the host's GL state contract (" +
                         std::to_string(violations.size()) + " problems):";
    for (size_t i = 0; i < violations.size() && i < kViolationsShown; ++i)
        report += "\n  " + violations[i];
    return report;
}

// Empty for a lone window, so its messages carry no prefix. Otherwise the window is found by
// address and counted from 1, as in "window 2: code 17 (process) failed".
std::string HostSession::WindowName(const Window& window) const {
    if (windows.size() < 2)
        return "";
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].get() == &window)
            return "window " + std::to_string(i + 1) + ": ";
    return "";
}

} // namespace hostkit
