/*
 * Runs the live show: a GLFW loop that feeds input pictures to a module and shows its output in a
 * control window and, if wanted, an output window. Live owns everything; Open builds it in
 * dependency order, Run loops, and the destructor takes it down while the GL contexts still exist.
 * In a turn, queued keys are acted on, then Frame takes remote controls and the newest picture,
 * calls the module and draws the panel, and DrawOutput draws the second window from the shared
 * texture. Recorder, video and frame rate run on Now, which never stops; the module and the tempo
 * run on PlayingSeconds, which stands still while paused.
 */
#include "LiveApp.h"

#include "Controls.h"
#include "GLContext.h"
#include "GpuTimer.h"
#include "HostSession.h"
#include "ImageIO.h"
#include "InputFeed.h"
#include "LookFile.h"
#include "LookFolder.h"
#include "MidiClock.h"
#include "MidiInput.h"
#include "MidiMap.h"
#include "OscFeedback.h"
#include "OscServer.h"
#include "Panel.h"
#include "Screen.h"
#include "SyntheticDancer.h"
#include "Tempo.h"
#include "VideoRecording.h"

#include <GL/glew.h>
// GLEW first: GLFW must not pull in another GL header.
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

namespace zyth_live {

namespace {
using Clock = std::chrono::steady_clock;

// The input's size when the options name none; only the synthetic dancer uses it, as other sources
// bring their own.
const zyth_media::FrameSize kDancerSize{hostkit::kDancerWidth, hostkit::kDancerHeight};
// The time one `.` moves the held picture on.
const double kStepSeconds = 1.0 / 60;

// Ctrl-C or a termination request ends the loop as closing the window does, so a recording
// in progress is still written.
std::atomic<bool> stopRequested{false};
// Sets a flag and nothing more, because a signal handler may interrupt any code and must not
// print, lock or call GL. Run reads the flag once per turn.
extern "C" void requestStop(int) {
    stopRequested = true;
}

// Flushed line by line, so a program reading stdout through a pipe sees each message when it
// happens.
void say(const std::string& line) {
    std::printf("zyth-live: %s\n", line.c_str());
    std::fflush(stdout);
}

// Hands the status back so a caller can report and leave in one statement.
int fail(int status, const std::string& line) {
    std::fprintf(stderr, "zyth-live: %s\n", line.c_str());
    return status;
}

// The first zyth-live-NNNN.png that does not exist yet.
std::string nextSnapshotName() {
    // The error_code overload does not throw. A path that cannot be examined counts as free, and
    // the write that follows then reports the trouble. Past 9999 the number just grows to five
    // digits, which still fits the buffer.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "zyth-live-%04d.png", n);
        std::error_code ignored;
        if (!std::filesystem::exists(name, ignored))
            return name;
    }
}

// Everything the loop reads and changes, kept together so the GLFW callbacks can reach it.
class Live {
public:
    // The options are kept by reference and must outlive this object.
    explicit Live(const LiveOptions& options) : options(options), started(Clock::now()) {}
    ~Live();
    int Run();

private:
    bool Open(std::string* error);
    // Seconds since construction on a steady clock. It runs on through a pause, so use it for what
    // happens in real time and PlayingSeconds for what the module sees.
    double Now() const { return std::chrono::duration<double>(Clock::now() - started).count(); }
    double PlayingSeconds() const;
    // A key from either window: B acts at once, the rest is queued for ActOnKeys.
    void Key(GLFWwindow* from, int key, int action);
    // The keys pressed since the last call, acted on outside GLFW's callbacks: a window
    // opened, closed or resized inside its own callback is pulled from under GLFW's event
    // handling.
    void ActOnKeys();
    void SetPaused(bool pause);
    void Step();
    void ToggleFullscreen(GLFWwindow* which);
    bool OpenOutput(std::string* error);
    void CloseOutput();
    void ToggleOutput();
    void Tell(const std::string& line);
    void ToggleRecording();
    void SaveSnapshot();
    void TakeRemoteControls();
    void Obey(const LiveCommand& command, const std::string& from);
    bool LoadLook(const std::string& path, std::string* error);
    bool SaveLook(const std::string& path, std::string* error);
    void PanelActions();
    bool Screenshot(GLFWwindow* which, const std::string& path, std::string* error);
    // The module's frame at `seconds` with the controls' values, on the last picture.
    void Process(double seconds);
    // Draws the control window, calling the module unless the picture is held.
    void Frame();
    // The picture both windows show: the module's output, or its input while B is held.
    void DrawPicture(Screen& on, const Rect& rect, std::optional<Colour> background);
    // Ends --record-video's file and says what it holds; kExitFailed when it could not be written.
    int FinishVideo();
    // Draws the output window, with its context current for a screenshot before the swap.
    void DrawOutput();

    const LiveOptions& options;
    Clock::time_point started;
    GLFWwindow* window = nullptr;
    GLFWwindow* output = nullptr;
    std::unique_ptr<Screen> outputScreen; // its own: vertex arrays are not shared
    bool imgui = false;
    std::unique_ptr<hostkit::HostSession> session;
    std::unique_ptr<GpuTimer> timer;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Controls> controls;
    InputFeed feed;
    OscServer osc;
    OscFeedback feedback;
    MidiInput midiInput;
    MidiMap midi;
    MidiClock midiClock;
    Tempo tempo;
    VideoRecording video;
    bool videoFailureTold = false;
    PanelState panel;
    zyth_media::FrameSize size;
    std::string looksDir;
    std::string recordPath;
    bool paused = false;
    bool bypass = false;
    bool panelHidden = false;
    // Paused, the module is not called: its last output is held until a step or play.
    bool held = false, stepping = false;
    // Both on Now's clock: when the current pause began, and how much time to leave out of the
    // playing time.
    double pausedAt = 0, pausedFor = 0;
    struct Placement {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Placement windowed, outputWindowed; // where each window was before fullscreen
    struct PressedKey {
        GLFWwindow* from = nullptr;
        int key = 0;
    };
    std::vector<PressedKey> pressed;
    long frames = 0; // frames shown since the module's first
    double firstShown = 0;
    size_t screenshotsTaken = 0;
    double fpsSince = 0;
    int fpsFrames = 0;
    // How many entries of the host's growing violation list have been printed, which is also the
    // index of the next one.
    size_t violationsShown = 0;
    std::string lastError;
    double inputSeconds = 0; // the picture's time in the clip
    // The exit status if Open fails; it becomes kExitUsage when the input cannot be started.
    int openFailure = kExitFailed;
};

// CloseOutput comes first because it makes the control window's context current again, and the
// session, timer and screen must give up their GL objects in that context. Left to the member
// destructors, they would go after glfwTerminate had destroyed it. This also runs after an Open
// that stopped half way, hence the checks for what was made.
Live::~Live() {
    CloseOutput();
    session.reset();
    timer.reset();
    screen.reset();
    if (imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    if (window)
        glfwDestroyWindow(window);
    glfwTerminate();
}

// Builds each part after those it needs: context, GL functions, ImGui, input, module, controls,
// look, then outputs and recordings. On false the parts made so far stay for the destructor.
bool Live::Open(std::string* error) {
    glfwSetErrorCallback([](int code, const char* text) {
        std::fprintf(stderr, "zyth-live: GLFW error %d: %s\n", code, text);
    });
    if (!glfwInit()) {
        *error = "cannot open a window (no display?)";
        return false;
    }
    // macOS gives a context above 2.1 only when it is core profile and forward compatible, so all
    // four hints belong together.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window = glfwCreateWindow(options.window.width, options.window.height, "zyth-live", nullptr,
                              nullptr);
    if (!window) {
        *error = "cannot make a window with an OpenGL 4.1 core context";
        return false;
    }
    glfwMakeContextCurrent(window);
    // The control window waits for the vertical blank and so paces the loop, until an output
    // window takes that over.
    glfwSwapInterval(1);
    if (!hostkit::LoadHostGL(error))
        return false;
    // GLFW callbacks are plain functions that cannot capture, so the window itself carries the
    // pointer back to this object.
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
        static_cast<Live*>(glfwGetWindowUserPointer(w))->Key(w, key, action);
    });

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Keeps ImGui from writing its layout file into the working directory.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().FramePadding.y = 1;
    ImGui::GetStyle().ItemSpacing.y = 3;
    // Installs its callbacks after ours, and chains to them.
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");
    imgui = true;

    screen = std::make_unique<Screen>();
    if (!screen->Create(error))
        return false;
    // Paused from the start: the first frame, held.
    if (options.paused)
        feed.SetPaused(true);
    if (!feed.Start(options.input, options.size ? *options.size : kDancerSize, options.startSeconds,
                    options.loop, error)) {
        openFailure = kExitUsage;
        return false;
    }
    // A size in the options wins over the source's. A 1920x1080 clip with 1280x720 asked for gives
    // a module instance of 1280x720.
    size = options.size ? *options.size : feed.Size();
    hostkit::UseHostDrivenClock();
    session = std::make_unique<hostkit::HostSession>();
    if (!session->OpenOnCurrentContext(options.modulePath, error) ||
        !session->Instantiate(size.width, size.height, error))
        return false;
    timer = std::make_unique<GpuTimer>();
    timer->Create();
    // Built from the module's own parameters, so it must follow Instantiate and come before a look
    // is loaded.
    controls = std::make_unique<Controls>(session->Parameters());
    tempo.SetBpm(options.bpm, 0);
    // An explicit folder wins, then the folder of the starting look, then the working directory. A
    // look "shows/a.txt" gives "shows"; a bare "a.txt" has an empty parent path, which the check
    // below turns into ".".
    looksDir = !options.looksDir.empty() ? options.looksDir
               : !options.look.empty() ? std::filesystem::path(options.look).parent_path().string()
                                       : std::string(".");
    if (looksDir.empty())
        looksDir = ".";
    if (!options.look.empty()) {
        if (!LoadLook(options.look, error))
            return false;
        // The panel edits a fixed buffer, so a longer name is cut to fit and still ends in a null.
        // "shows/a.txt" puts "a" there.
        std::snprintf(panel.lookName, sizeof panel.lookName, "%s",
                      std::filesystem::path(options.look).stem().string().c_str());
    }
    // What Open reports is told either way and does not stop the show.
    Tell(midiInput.Open());
    // A port in use leaves the show running without OSC, and says so on the panel.
    if (options.oscPort) {
        std::string oscError;
        Tell(osc.Start(options.oscPort, &oscError)
                 ? "OSC: listening on UDP port " + std::to_string(options.oscPort)
                 : "OSC: " + oscError);
    }
    if (!options.feedbackHost.empty())
        feedback.Fix(options.feedbackHost, options.feedbackPort);
    controls->Recording().SetOutputSize(size.width, size.height);
    if (options.output && !OpenOutput(error))
        return false;
    if (!options.recordVideo.empty()) {
        if (!video.Start(options.recordVideo, size, error))
            return false;
        Tell("recording video into " + options.recordVideo);
    }
    // The path is set even when no recording was asked for, because R can start one later.
    recordPath = options.record.empty() ? "performance.keys" : options.record;
    if (!options.record.empty())
        ToggleRecording();
    // Comes after the recording has started, so the recorder hears of the pause too. With a start
    // that took 0.8 s, pausedAt is 0.8 and pausedFor is set to the same, so PlayingSeconds is 0.
    // Playing on at 5.8 adds 5.0 to pausedFor, and the time still begins at 0.
    SetPaused(options.paused);
    // Paused from the start holds the very beginning, as zyth-render's first frame.
    if (options.paused)
        pausedFor = pausedAt;
    return true;
}

// Used at start and by the O key. On return the control window's context is current again, whether
// or not the new screen could be made, since the module is called there.
bool Live::OpenOutput(std::string* error) {
    GLFWmonitor* monitor = nullptr;
    int width = size.width, height = size.height;
    if (options.outputMonitor >= 0) {
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        const GLFWvidmode* mode = options.outputMonitor < count
                                      ? glfwGetVideoMode(monitors[options.outputMonitor])
                                      : nullptr;
        // A projector that is not there must not end the show: the output goes to a window.
        if (mode) {
            monitor = monitors[options.outputMonitor];
            width = mode->width;
            height = mode->height;
        } else {
            Tell("no monitor " + std::to_string(options.outputMonitor) + " for the output (" +
                 std::to_string(count) + " found, counted from 0): the output is a window");
        }
    }
    // A fullscreen output stays up while the panel on another screen has the focus.
    glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
    // A null monitor makes an ordinary window. The last argument shares textures with the control
    // window, which lets this one draw the module's output without a copy.
    output = glfwCreateWindow(width, height, "zyth-live output", monitor, window);
    if (!output) {
        *error = "cannot open the output window";
        return false;
    }
    // Both the swap interval and the Screen's vertex arrays belong to the current context, so the
    // switch must come before them.
    glfwMakeContextCurrent(output);
    glfwSwapInterval(1);
    outputScreen = std::make_unique<Screen>();
    const bool created = outputScreen->Create(error);
    glfwSetWindowUserPointer(output, this);
    glfwSetKeyCallback(output, [](GLFWwindow* w, int key, int, int action, int) {
        static_cast<Live*>(glfwGetWindowUserPointer(w))->Key(w, key, action);
    });
    // The projector paces the show; the panel does not wait for a second vertical blank.
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    if (!created)
        CloseOutput();
    return created;
}

// Does nothing without an output window. The Screen goes while its own context is current and
// before the window that holds that context. The control window then waits for the vertical blank
// again; with its interval still at 0 nothing would pace the loop.
void Live::CloseOutput() {
    if (!output)
        return;
    glfwMakeContextCurrent(output);
    outputScreen.reset();
    glfwDestroyWindow(output);
    output = nullptr;
    if (window) {
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
    }
}

// A failure here is only told and the show goes on, while a failed output at start ends the
// program.
void Live::ToggleOutput() {
    if (output) {
        CloseOutput();
        Tell("output window closed");
        return;
    }
    std::string error;
    Tell(OpenOutput(&error) ? "output window open" : error);
}

void Live::Tell(const std::string& line) {
    panel.message = line;
    say(line);
}

// Paused at 10 and resumed at 14, this stays at 10 during the pause, pausedFor becomes 4, and when
// Now is 15 it gives 11. The time goes on from where it stopped, without a jump.
double Live::PlayingSeconds() const {
    return (paused ? pausedAt : Now()) - pausedFor;
}

// A repeated request must be ignored: pausing twice would move pausedAt forward, and playing twice
// would count the last pause again.
void Live::SetPaused(bool pause) {
    if (pause == paused)
        return;
    if (pause)
        pausedAt = Now();
    else
        pausedFor += Now() - pausedAt;
    paused = pause;
    // The rate counts playing frames only: the loop spins freely over a held picture.
    fpsSince = Now();
    fpsFrames = 0;
    panel.status.fps = 0;
    feed.SetPaused(pause);
    controls->Recording().Paused(Now(), pause);
}

// The first press only pauses. After that, taking 1/60 s off pausedFor moves PlayingSeconds on by
// as much: with pausedAt 10 and pausedFor 4, it goes from 6 to about 6.017. Several presses in one
// turn add up their time but give a single call to the module.
void Live::Step() {
    if (!paused) {
        SetPaused(true);
        return;
    }
    pausedFor -= kStepSeconds;
    stepping = true;
}

// Keys typed into a panel field, such as a look's name, must not act as shortcuts. B follows both
// press and release, for as long as it is held; the others count on press alone, so key repeat
// does not toggle them over and over.
void Live::Key(GLFWwindow* from, int key, int action) {
    if (ImGui::GetIO().WantCaptureKeyboard)
        return;
    if (key == GLFW_KEY_B && action != GLFW_REPEAT)
        bypass = action == GLFW_PRESS;
    else if (action == GLFW_PRESS)
        pressed.push_back({from, key});
}

void Live::ActOnKeys() {
    // Swapped out before the loop, so a callback that runs while a key is handled adds to the
    // empty queue and not to the vector being walked.
    std::vector<PressedKey> keys;
    keys.swap(pressed);
    for (const PressedKey& press : keys) {
        // A key from an output window closed since is for the window that is left.
        GLFWwindow* from = press.from == output && output ? output : window;
        switch (press.key) {
        case GLFW_KEY_SPACE:
            SetPaused(!paused);
            Tell(paused ? "paused" : "playing on");
            break;
        case GLFW_KEY_PERIOD:
            Step();
            break;
        case GLFW_KEY_F:
            ToggleFullscreen(from);
            Tell(std::string(from == output ? "output" : "control") + " window " +
                 (glfwGetWindowMonitor(from) ? "fullscreen" : "windowed"));
            break;
        case GLFW_KEY_O:
            ToggleOutput();
            break;
        case GLFW_KEY_H:
            panelHidden = !panelHidden;
            Tell(panelHidden ? "panel hidden" : "panel shown");
            break;
        case GLFW_KEY_S:
            SaveSnapshot();
            break;
        case GLFW_KEY_R:
            ToggleRecording();
            break;
        default:
            break;
        }
    }
}

void Live::ToggleFullscreen(GLFWwindow* which) {
    Placement& was = which == output ? outputWindowed : windowed;
    if (glfwGetWindowMonitor(which)) {
        glfwSetWindowMonitor(which, nullptr, was.x, was.y, was.width, was.height, 0);
        return;
    }
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    // The output goes to the monitor named in the options when it is there; otherwise, and for the
    // control window, the primary one is taken. Without a usable video mode the window stays as it
    // is.
    GLFWmonitor* monitor =
        which == output && options.outputMonitor >= 0 && options.outputMonitor < count
            ? monitors[options.outputMonitor]
            : glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode)
        return;
    // Read before the switch, since afterwards these calls would return the fullscreen placement.
    glfwGetWindowPos(which, &was.x, &was.y);
    glfwGetWindowSize(which, &was.width, &was.height);
    glfwSetWindowMonitor(which, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

// The recorder keeps its text in hand and the file is written in one go on stopping. Run calls
// this once more after the loop if a recording is still on.
void Live::ToggleRecording() {
    Recorder& recorder = controls->Recording();
    if (!recorder.Recording()) {
        recorder.Start(Now(), controls->Params(), controls->Values());
        panel.message = "recording into " + recordPath;
        say(panel.message);
        return;
    }
    std::string error;
    const std::string text = recorder.Stop(Now(), controls->Params(), controls->Values());
    panel.message =
        hostkit::WriteTextFile(recordPath, text, &error) ? "recorded " + recordPath : error;
    say(panel.message);
}

// Saves the module's output at its own size, not the window, so neither the panel nor the input
// shown by B is in it.
void Live::SaveSnapshot() {
    std::string error;
    const std::string name = nextSnapshotName();
    panel.message =
        zyth_media::WriteImageFile(session->Output(0), name, zyth_media::ImageFormat::Png, &error)
            ? "saved " + name
            : error;
    say(panel.message);
}

// The text is read and parsed before a value is applied, so an unreadable look changes no control.
// A look without a mapping file beside it leaves the current MIDI bindings as they are.
bool Live::LoadLook(const std::string& path, std::string* error) {
    std::string text;
    std::vector<std::string> lines;
    if (!hostkit::ReadTextFile(path, &text, error) || !hostkit::ParseLook(text, &lines, error) ||
        !controls->Apply(lines, Now(), error)) {
        *error = "look " + path + ": " + *error;
        return false;
    }
    const std::string mapPath = MidiMapPathFor(path);
    std::error_code ignored;
    if (std::filesystem::exists(mapPath, ignored) &&
        (!hostkit::ReadTextFile(mapPath, &text, error) || !midi.Parse(text, error))) {
        *error = "MIDI mapping " + mapPath + ": " + *error;
        return false;
    }
    return true;
}

// The mapping goes into its own file, and nothing is written for it when there are no bindings.
bool Live::SaveLook(const std::string& path, std::string* error) {
    if (!hostkit::WriteTextFile(path, hostkit::FormatLook(controls->Params(), controls->Values()),
                                error))
        return false;
    return midi.Bindings().empty() ||
           hostkit::WriteTextFile(MidiMapPathFor(path), midi.Format(), error);
}

// The tempo is given playing time and the recorder Now, as everywhere here. What gets recorded is
// the BPM the tempo holds after the change, not the number that was sent.
void Live::Obey(const LiveCommand& command, const std::string& from) {
    std::string error;
    switch (command.kind) {
    case LiveCommand::Kind::SetValue:
        controls->Set(command.index, command.value, Now());
        break;
    case LiveCommand::Kind::Bpm:
        tempo.SetBpm(command.value, PlayingSeconds());
        controls->Recording().Tempo(Now(), tempo.Bpm());
        break;
    case LiveCommand::Kind::Tap:
        tempo.Tap(PlayingSeconds());
        controls->Recording().Tap(Now());
        break;
    case LiveCommand::Kind::Look: {
        std::optional<std::string> path = LookPath(looksDir, command.look, &error);
        if (!path || !LoadLook(*path, &error))
            Tell(from + ": " + error);
        else
            Tell(from + ": loaded look " + *path);
        break;
    }
    }
}

// Runs at the start of Frame, so a change that arrived since the last turn already counts for this
// turn's picture.
void Live::TakeRemoteControls() {
    for (const std::string& line : OscServer::TakeErrors())
        Tell(line);
    for (const std::string& line : midiInput.TakeErrors())
        Tell(line);
    for (const OscMessage& message : osc.Take()) {
        // Noted before the message is read, so a sender whose message is then ignored has been
        // heard as well.
        feedback.Heard(message.sourceHost, message.sourcePort);
        std::string error;
        std::optional<LiveCommand> command =
            ReadOscMessage(message.address, message.arguments, controls->Params(), &error);
        if (command)
            Obey(*command, "OSC " + message.address);
        else
            Tell("OSC ignored: " + error);
    }
    for (const MidiMessage& message : midiInput.Take()) {
        if (message.kind != MidiMessage::Kind::Control) {
            // On the tempo's clock when it arrived, not when this frame reads it.
            const double age =
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count() -
                message.seconds;
            if (midiClock.Apply(message, PlayingSeconds() - age, tempo))
                controls->Recording().Tempo(Now(), tempo.Bpm());
            continue;
        }
        const ControlChange& change = message.change;
        // Taken before Control handles the message, so the text below can name the parameter that
        // was waiting for a controller. Channels are 0 to 15 in the data and shown as 1 to 16.
        const bool learning = !midi.Armed().empty();
        const std::string armed = midi.Armed();
        std::optional<MidiMap::Change> set =
            midi.Control(change.channel, change.controller, change.value, controls->Params());
        if (learning) {
            panel.message = "MIDI: channel " + std::to_string(change.channel + 1) + " controller " +
                            std::to_string(change.controller) + " drives " + armed;
            say(panel.message);
        }
        if (set)
            controls->Set(set->index, set->value, Now());
    }
}

// Acts on what DrawPanel left in `panel`, so it runs only in turns that draw the panel. It follows
// the same two clocks as Obey.
void Live::PanelActions() {
    const double now = PlayingSeconds();
    if (panel.tapped) {
        tempo.Tap(now);
        controls->Recording().Tap(Now());
    }
    if (panel.bpmChanged) {
        tempo.SetBpm(panel.bpm, now);
        controls->Recording().Tempo(Now(), tempo.Bpm());
    }
    if (panel.saveLook || panel.loadLook) {
        std::string error;
        std::optional<std::string> path = LookPath(looksDir, panel.lookName, &error);
        // With no path the text is LookPath's error; otherwise it is that of the save or load that
        // failed.
        if (path && panel.saveLook && SaveLook(*path, &error))
            panel.message = "saved " + *path;
        else if (path && panel.loadLook && LoadLook(*path, &error))
            panel.message = "loaded " + *path;
        else
            panel.message = error;
        say(panel.message);
    }
}

// Reads the back buffer of whichever context is current, so `which` must be current, drawn and not
// yet swapped; after a swap the buffer's content is undefined.
bool Live::Screenshot(GLFWwindow* which, const std::string& path, std::string* error) {
    int width = 0, height = 0;
    glfwGetFramebufferSize(which, &width, &height);
    hostkit::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // The vector has no room for row padding. With an alignment of 8 left over, a width of 101
    // would take 408 bytes a row instead of 404 and run past its end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // The window is opaque whatever its alpha channel holds.
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return zyth_media::WriteImageFile(image, path, zyth_media::ImageFormat::Png, error);
}

void Live::DrawPicture(Screen& on, const Rect& rect, std::optional<Colour> background) {
    if (bypass && session->HasPicture()) {
        // The picture may fill only part of its texture, so the share it covers is passed on: 1280
        // pixels in a texture 2048 wide give 0.625.
        const hostkit::HostTexture& in = session->Input(0);
        on.Draw(in.handle, static_cast<float>(in.width) / in.textureWidth,
                static_cast<float>(in.height) / in.textureHeight, rect, true, background);
        return;
    }
    on.Draw(session->Target(0).texture, 1, 1, rect, rect.width >= size.width, background);
}

// Leaves the output's context current; Run relies on that for the screenshot and switches back
// after the swap.
void Live::DrawOutput() {
    // The other context samples the output texture only once this one's commands are in.
    glFlush();
    glfwMakeContextCurrent(output);
    int width = 0, height = 0;
    glfwGetFramebufferSize(output, &width, &height);
    const Colour& background = options.outputBackground;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(background.red, background.green, background.blue, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear above is done regardless, so the output shows its background until the module has
    // been called.
    if (held)
        DrawPicture(*outputScreen, FillPicture(size.width, size.height, {0, 0, width, height}),
                    background);
}

// Needs the control window's context current, as the picture's upload and the module's call both
// happen here.
void Live::Frame() {
    TakeRemoteControls();
    hostkit::Image picture;
    std::string error;
    double pictureAt = 0;
    if (feed.Take(&picture, &pictureAt)) {
        // A refused picture leaves the last accepted one and its clip time in use, so the recorder
        // gets a time that matches what the module sees.
        if (session->SetPicture(picture, &error))
            inputSeconds = pictureAt;
        else
            say(error);
    }
    // Read once, so the module and the panel's bar phase agree within a frame. A show that starts
    // paused still gets one call, because `held` is false until then.
    const double seconds = PlayingSeconds();
    // Until the first picture arrives there is nothing to process; paused, the last output
    // holds until a step.
    if (session->HasPicture() && (!paused || !held || stepping)) {
        Process(seconds);
        held = true;
        stepping = false;
    }

    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    // The module's drawing may have left another framebuffer bound; the window is framebuffer 0.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    const Colour& background = options.outputBackground;
    // Returning from this branch before ImGui's NewFrame is what hides the panel; the frame rate
    // is not counted meanwhile either.
    if (panelHidden) {
        // The window alone is the show: the picture over the output's background, no panel.
        glClearColor(background.red, background.green, background.blue, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (held)
            DrawPicture(*screen, FillPicture(size.width, size.height, {0, 0, width, height}),
                        background);
        return;
    }
    glClearColor(0.08f, 0.08f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (held)
        DrawPicture(*screen,
                    FitPicture(size.width, size.height, {0, 0, width - kPanelWidth, height}),
                    std::nullopt);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    // While a field is being edited the typed value is kept; otherwise the tempo's own value would
    // overwrite it in every frame.
    panel.bpm = ImGui::IsAnyItemActive() ? panel.bpm : tempo.Bpm();
    panel.barPhase = tempo.BarPhase(seconds);
    panel.status.gpuMs = timer->Milliseconds();
    panel.status.recording = controls->Recording().Recording();
    panel.status.paused = paused;
    // -1 means that no video is being recorded, as 0 is a real count of dropped frames.
    panel.status.videoDropped = video.Started() ? video.Dropped() : -1;
    const std::string videoFailure = video.Started() ? video.Failure() : "";
    if (!videoFailure.empty() && !videoFailureTold) {
        Tell("video: " + videoFailure);
        videoFailureTold = true;
    }
    // Stays null when the module has no such parameter, and the text is then made from the value
    // 0.
    const hostkit::ParamInfo* scaleParam = nullptr;
    for (const hostkit::ParamInfo& param : controls->Params())
        if (param.name == "Render_Scale")
            scaleParam = &param;
    panel.status.renderScale = RenderScaleText(
        scaleParam, scaleParam ? controls->Value(scaleParam->index) : 0, size.width, size.height);
    DrawPanel(width, height, *controls, midi, panel, Now());
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The module has already been called in this turn, so a look loaded here shows from the next
    // call on.
    PanelActions();

    ++fpsFrames;
    const double now = Now();
    // Averaged over at least half a second to keep the number readable: 31 frames in 0.52 s show
    // as 59.6.
    if (now - fpsSince >= 0.5) {
        panel.status.fps = fpsFrames / (now - fpsSince);
        fpsSince = now;
        fpsFrames = 0;
    }
}

void Live::Process(double seconds) {
    // The window's own errors are reported as its own, so none is blamed on the module.
    for (GLenum own = glGetError(); own != GL_NO_ERROR; own = glGetError()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", own);
        say(std::string("the window's own GL error ") + code);
    }
    // All values are sent before each call, with the position in the list as the parameter's
    // index.
    const std::vector<float>& values = controls->Values();
    for (size_t i = 0; i < values.size(); ++i)
        session->SetValue(static_cast<uint32_t>(i), values[i]);
    std::string error;
    // The timer encloses the module's call alone, and End must run after a failure too, so the
    // result is kept and looked at later.
    timer->Begin();
    const bool ok = session->Process(seconds, tempo.Bpm(), tempo.BarPhase(seconds), &error);
    timer->End();
    // A failed call adds no frame to the video, while the recorder below gets an entry for failed
    // calls as well.
    if (ok && video.Started())
        video.Push(session->Output(0), Now());
    controls->Recording().Frame(Now(), seconds, inputSeconds, tempo.Bpm(), tempo.BarPhase(seconds));
    // A failure that lasts is told once.
    if (!ok && error != lastError)
        say(error);
    // Cleared on success, so the same failure is told again if it returns after a good frame.
    lastError = ok ? "" : error;
    const std::vector<std::string>& violations = session->GetHost().Violations();
    for (; violationsShown < violations.size(); ++violationsShown)
        say(violations[violationsShown]);
}

// Counts are read after Finish, when the file is complete. Without a video there is nothing to do
// and the status is good.
int Live::FinishVideo() {
    if (!video.Started())
        return kExitOk;
    std::string error;
    if (!video.Finish(Now(), &error))
        return fail(kExitFailed, "video " + options.recordVideo + ": " + error);
    say("video " + options.recordVideo + ": " + std::to_string(video.Written()) + " frames, " +
        std::to_string(video.Dropped()) + " dropped");
    return kExitOk;
}

// Each turn goes from events and keys to Frame, the output window, screenshots and the swaps. The
// order matters because DrawOutput samples what Frame has just made, and screenshots need buffers
// not yet swapped.
int Live::Run() {
    std::string error;
    if (!Open(&error))
        return fail(openFailure, error);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // An encoder that stops reading is a file lost, told on the panel, not the end of the show.
    std::signal(SIGPIPE, SIG_IGN);
    while (!glfwWindowShouldClose(window) && !stopRequested) {
        glfwPollEvents();
        ActOnKeys();
        if (output && glfwWindowShouldClose(output)) {
            CloseOutput();
            Tell("output window closed");
        }
        // Frames count from the first the module processed, held ones too.
        Frame();
        feedback.Update(controls->Params(), controls->Values(), tempo.Bpm());
        if (held && ++frames == 1) {
            firstShown = Now();
            say("playing");
        }
        if (output)
            DrawOutput();
        // Screenshots are taken in list order, each once both its frame count and its seconds are
        // reached, so a later one waits for those before it. One asking for 60 frames and 0
        // seconds is taken on the 60th. Several due together show the same frame.
        while (screenshotsTaken < options.screenshots.size()) {
            const LiveOptions::Screenshot& shot = options.screenshots[screenshotsTaken];
            if (!held || frames < shot.frames || Now() - firstShown < shot.seconds)
                break;
            if (!Screenshot(output ? output : window, shot.path, &error))
                return fail(kExitFailed, error);
            say("screenshot " + shot.path);
            ++screenshotsTaken;
        }
        // When screenshots were asked for, the last one ends the show.
        if (!options.screenshots.empty() && screenshotsTaken == options.screenshots.size())
            break;
        // The output's swap waits for the vertical blank and paces the loop. The control window's
        // context must then be current again for its own swap and for the next Frame.
        if (output) {
            glfwSwapBuffers(output);
            glfwMakeContextCurrent(window);
        }
        glfwSwapBuffers(window);
        const std::string feedError = feed.Error();
        if (!feedError.empty())
            return fail(kExitFailed, "input: " + feedError);
    }
    // A performance still being recorded is written before the video is finished, so both files
    // survive a closed window or Ctrl-C.
    if (controls->Recording().Recording())
        ToggleRecording();
    return FinishVideo();
}
} // namespace

// Live is destroyed on the way out, so the windows and GLFW are gone by the time the caller has
// the exit status.
int RunLive(const LiveOptions& options) {
    Live live(options);
    return live.Run();
}

} // namespace zyth_live
