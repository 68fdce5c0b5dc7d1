/*
 * Runs the live program against a virtual X server and drives it from outside: OSC messages and
 * raw datagrams over loopback UDP, synthetic X events, and signals. SetUp must have put the
 * display, the port and the folder in place before a test launches anything. Start returns once
 * the program reports that it is playing, and Finish or Interrupt then collects its exit status;
 * output read on the way gathers in one string. The free functions at the end composite, cut and
 * compare pictures.
 */
#include "LiveFixture.h"

#include "ImageIO.h"

#include <X11/Xlib.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace live_test {

namespace {
// A UDP port nobody uses now; the kernel picks it.
int freeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroed, so sin_port is 0, which asks the kernel to choose a port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // getsockname overwrites the address with the port chosen. If either call fails the result
    // stays 0, which SetUp rejects.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// The window named `title` at or under `root`; 0 when there is none.
Window findWindow(Display* display, Window root, const std::string& title) {
    char* name = nullptr;
    // XFetchName allocates the name, so it is freed below whether or not it matches; a window
    // without a name leaves it null.
    const bool found = XFetchName(display, root, &name) && name && title == name;
    if (name)
        XFree(name);
    if (found)
        return root;
    Window parent = 0, *children = nullptr;
    unsigned count = 0;
    Window window = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        // Depth first, and the first match ends the search: with two windows of the same title,
        // the one reached first is returned.
        for (unsigned i = 0; i < count && !window; ++i)
            window = findWindow(display, children[i], title);
        XFree(children);
    }
    return window;
}

// Reads byte by byte so that nothing after the newline is taken from the pipe. If the output ends
// early, the result is what came so far, possibly empty.
std::string readLine(zyth_media::Subprocess& process) {
    std::string line;
    uint8_t c = 0;
    while (process.Read(&c, 1) && c != '\n')
        line += static_cast<char>(c);
    return line;
}
} // namespace

void LiveFixture::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id keep tests that run at the same time in separate folders; the
    // removal below clears what an earlier process with the same id left behind.
    dir = std::filesystem::temp_directory_path() /
          ("zyth-live-" + std::string(test->name()) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string error;
    const std::string xvfbPath = zyth_media::FindProgram("Xvfb");
    ASSERT_FALSE(xvfbPath.empty()) << "Xvfb is not installed";
    ASSERT_TRUE(
        xvfb.Start({xvfbPath, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                   zyth_media::Subprocess::Pipe::Output, &error))
        << error;
    // With -displayfd 1, Xvfb picks a free display number and writes it to its standard output
    // once it accepts connections, so this read also waits for the server.
    const std::string display = readLine(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb gave no display: " << xvfb.ErrorLine();
    // Xvfb prints a bare number, so "7" becomes ":7". XOpenDisplay(nullptr) in Press and
    // CloseWindow reads this variable.
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    oscPort = freeUdpPort();
    ASSERT_GT(oscPort, 0);
}

// The program goes before the X server it draws on, and the folder goes last, when nothing is left
// to write into it.
void LiveFixture::TearDown() {
    live.Signal(SIGKILL);
    live.Wait();
    xvfb.Signal(SIGTERM);
    xvfb.Wait();
    std::filesystem::remove_all(dir);
}

// The first three entries are env, -C and the folder, so an insertion at index 3 lands just before
// the program's path, where env takes it as a variable to set.
std::vector<std::string> LiveFixture::Command(const std::vector<std::string>& arguments) const {
    // In the test's folder, where S saves its pictures.
    std::vector<std::string> argv = {
        zyth_media::FindProgram("env"), "-C", dir.string(), ZYTH_LIVE_PATH, "--osc-port",
        std::to_string(oscPort)};
#if defined(ZYTH_LIVE_WITHOUT_LEAK_CHECK)
    // Mesa's GLX driver is unloaded when the window's display closes, before LeakSanitizer
    // looks; what its globals held then reads as leaked, with no frames left to name it by.
    // AddressSanitizer and UBSan still watch the run.
    argv.insert(argv.begin() + 3, "ASAN_OPTIONS=detect_leaks=0");
#endif
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

void LiveFixture::Start(const std::vector<std::string>& arguments) {
    std::string error;
    ASSERT_TRUE(live.Start(Command(arguments), zyth_media::Subprocess::Pipe::Output, &error))
        << error;
    ASSERT_TRUE(WaitFor("zyth-live: playing"))
        << "zyth-live did not start: " << printed << live.ErrorLine();
}

// timeout starts env, which replaces itself with the program, so the KILL after the limit in
// seconds hits the program itself. The start is checked with EXPECT because ASSERT needs a
// function returning void.
int LiveFixture::RunToExit(const std::vector<std::string>& arguments, int limit,
                           std::string* errorLine) {
    std::vector<std::string> argv = {zyth_media::FindProgram("timeout"), "--signal=KILL",
                                     std::to_string(limit)};
    const std::vector<std::string> command = Command(arguments);
    argv.insert(argv.end(), command.begin(), command.end());
    std::string error;
    EXPECT_TRUE(live.Start(argv, zyth_media::Subprocess::Pipe::Output, &error)) << error;
    // Drained before the wait: a child blocked on a full pipe would never exit.
    printed += live.ReadAll();
    const int status = live.Wait();
    *errorLine = live.ErrorLine();
    return status;
}

// Blocks until the text turns up or the output ends; it has no time limit of its own. Lines passed
// over are kept in the printed text, so they still show up in Finish's result.
bool LiveFixture::WaitFor(const std::string& text) {
    for (;;) {
        std::string line;
        uint8_t c = 0;
        bool more = true;
        while ((more = live.Read(&c, 1)) && c != '\n')
            line += static_cast<char>(c);
        // A last line without a newline is searched too: for "a", newline, "b", end of output, "b"
        // is tested before the loop gives up.
        printed += line + "\n";
        if (line.find(text) != std::string::npos)
            return true;
        if (!more)
            return false;
    }
}

std::string LiveFixture::Finish(int* status) {
    const std::string rest = live.ReadAll();
    *status = live.Wait();
    // Not fatal, so the caller still gets the status and the whole output to examine.
    if (*status != 0)
        ADD_FAILURE() << "zyth-live failed: " << live.ErrorLine();
    printed += rest;
    return printed;
}

// Finish counts a status other than 0 as a failure, so the program has to treat SIGINT as an
// ordinary request to end.
std::string LiveFixture::Interrupt(int* status) {
    live.Signal(SIGINT);
    return Finish(status);
}

// The type letter picks the OSC type; T carries no value, and a letter not listed here adds no
// argument.
void LiveFixture::Send(const std::string& address, const std::vector<Sent>& arguments) {
    lo_address target = lo_address_new("127.0.0.1", std::to_string(oscPort).c_str());
    lo_message message = lo_message_new();
    for (const Sent& argument : arguments) {
        if (argument.type == 'f')
            lo_message_add_float(message, static_cast<float>(argument.number));
        else if (argument.type == 'd')
            lo_message_add_double(message, argument.number);
        else if (argument.type == 'i')
            lo_message_add_int32(message, static_cast<int32_t>(argument.number));
        else if (argument.type == 's')
            lo_message_add_string(message, argument.text.c_str());
        else if (argument.type == 'T')
            lo_message_add_true(message);
    }
    // UDP gives no receipt: success means the datagram was sent, not that the program has acted on
    // it.
    EXPECT_NE(lo_send_message(target, address.c_str(), message), -1);
    lo_message_free(message);
    lo_address_free(target);
}

void LiveFixture::Press(const std::string& title, const std::string& key) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = findWindow(display, DefaultRootWindow(display), title);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    EXPECT_NE(window, 0u) << "no window " << title;
    EXPECT_NE(code, 0) << "no key " << key;
    // A missing window or key skips the events but still reaches XCloseDisplay. The event's state
    // stays 0, so no modifier counts as held.
    for (const int type : {KeyPress, KeyRelease}) {
        if (!window || !code)
            break;
        XKeyEvent event{};
        event.type = type;
        event.display = display;
        event.window = window;
        event.root = DefaultRootWindow(display);
        event.time = CurrentTime;
        event.same_screen = True;
        event.keycode = code;
        XEvent sent;
        sent.xkey = event;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &sent);
    }
    // Closing the display also flushes the queued events, so no XFlush is needed.
    XCloseDisplay(display);
}

void LiveFixture::CloseWindow(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = findWindow(display, DefaultRootWindow(display), title);
    EXPECT_NE(window, 0u) << "no window " << title;
    if (window) {
        XEvent event{};
        // The message a window manager sends when the user clicks the close button; the test plays
        // that part itself.
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask, X delivers the event to the client that created the window,
        // whatever events it selected.
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XCloseDisplay(display);
}

// Bypasses liblo, so the datagram need not be a well-formed OSC message.
void LiveFixture::SendBytes(const std::string& bytes) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(oscPort));
    EXPECT_EQ(sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
                     sizeof address),
              static_cast<ssize_t>(bytes.size()));
    close(s);
}

void LiveFixture::Render(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {ZYTH_RENDER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    zyth_media::Subprocess render;
    std::string error;
    ASSERT_TRUE(render.Start(argv, zyth_media::Subprocess::Pipe::Output, &error)) << error;
    const std::string output = render.ReadAll();
    ASSERT_EQ(render.Wait(), 0) << output << render.ErrorLine();
}

hostkit::Image OverChecks(const hostkit::Image& picture) {
    hostkit::Image shown = picture;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Squares of 8 pixels, dark at the top left: x 0 to 7 in row 0 is 102, x 8 to 15 is
            // 153.
            const bool light = ((x / 8) + (y / 8)) % 2 == 1;
            const int check = light ? 153 : 102; // 0.6 and 0.4 of 255
            uint8_t* p = &shown.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            // The colours are taken as premultiplied by alpha, so only the backdrop is scaled. 60
            // at alpha 128 over a light square: 60 + 153 * 127 / 255 = 136, with the division
            // truncating.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::min(255, p[c] + check * (255 - p[3]) / 255));
            p[3] = 255;
        }
    return shown;
}

// Like OverChecks, but the added 127 rounds to nearest: 200 under alpha 128 contributes 100, where
// truncation would give 99. Alpha is set to 255 last, since the three colours still need the old
// value.
hostkit::Image OverColour(const hostkit::Image& picture, int red, int green, int blue) {
    hostkit::Image shown = picture;
    const int under[3] = {red, green, blue};
    for (size_t i = 0; i < shown.rgba.size(); i += 4) {
        uint8_t* p = &shown.rgba[i];
        for (int c = 0; c < 3; ++c)
            p[c] =
                static_cast<uint8_t>(std::min(255, p[c] + (under[c] * (255 - p[3]) + 127) / 255));
        p[3] = 255;
    }
    return shown;
}

// The rectangle must lie inside the picture, as nothing is clamped. In a picture 10 wide, x 3 of
// row 2 starts at byte (2 * 10 + 3) * 4 = 92.
hostkit::Image Crop(const hostkit::Image& picture, int x, int y, int width, int height) {
    hostkit::Image part;
    part.width = width;
    part.height = height;
    for (int row = y; row < y + height; ++row) {
        const auto* start = &picture.rgba[(static_cast<size_t>(row) * picture.width + x) * 4];
        part.rgba.insert(part.rgba.end(), start, start + static_cast<size_t>(width) * 4);
    }
    return part;
}

// Alpha counts like the colours. Callers must tell the -1 for unequal sizes from a small
// difference, since it lies below any tolerance.
int MaxDifference(const hostkit::Image& a, const hostkit::Image& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        most = std::max(most, std::abs(a.rgba[i] - b.rgba[i]));
    return most;
}

hostkit::Image ReadPng(const std::filesystem::path& path) {
    std::string error;
    std::optional<hostkit::Image> image = zyth_media::ReadImageFile(path.string(), &error);
    EXPECT_TRUE(image) << error;
    // A failed read is recorded without stopping the test, which goes on with a default Image.
    return image ? *image : hostkit::Image{};
}

} // namespace live_test
