#pragma once
// Runs zyth-live on a private X server, as a user would, and talks to it over OSC.
#include "HostTextures.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace live_test {

// One OSC argument to send: a float, an int or a string, by its type tag.
struct Sent {
    Sent(char type, double number) : type(type), number(number) {}
    Sent(char type, std::string text) : type(type), text(std::move(text)) {}
    explicit Sent(char type) : type(type) {}
    char type;
    double number = 0;
    std::string text;
};

class LiveFixture : public ::testing::Test {
protected:
    // An Xvfb of its own on a display it picks itself, so tests may run side by side.
    void SetUp() override;
    void TearDown() override;

    // Starts zyth-live with `arguments` and waits until it has drawn its first frame.
    void Start(const std::vector<std::string>& arguments);
    // Runs zyth-live with `arguments` until it ends by itself, or kills it after `limit`
    // seconds; its exit status, and the first line it wrote to standard error in *errorLine.
    int RunToExit(const std::vector<std::string>& arguments, int limit, std::string* errorLine);
    // Reads what zyth-live prints until a line holds `text`; false when it exits first.
    bool WaitFor(const std::string& text);
    // Everything zyth-live printed until it exited; its exit status in *status.
    std::string Finish(int* status);
    // Asks zyth-live to end, as Ctrl-C does, then Finish.
    std::string Interrupt(int* status);
    void Send(const std::string& address, const std::vector<Sent>& arguments);
    // A datagram that is no OSC message at all.
    void SendBytes(const std::string& bytes);
    // Presses and releases `key` (an X keysym name: "space", "period", "o") in the window
    // titled `title`, through the X server as a keyboard does.
    void Press(const std::string& title, const std::string& key);
    // Asks the window titled `title` to close, as a window manager does for its close button.
    void CloseWindow(const std::string& title);

    // zyth-render with `arguments`; its output is checked to exit with 0.
    void Render(const std::vector<std::string>& arguments);

    std::filesystem::path dir; // a fresh folder for this test's files
    int oscPort = 0;
    std::string printed; // zyth-live's standard output read so far

private:
    std::vector<std::string> Command(const std::vector<std::string>& arguments) const;

    zyth_media::Subprocess xvfb;
    zyth_media::Subprocess live;
};

// Premultiplied RGBA over the window's checkerboard (8-pixel grey checks from the picture's
// corner), as the live window shows a picture.
hostkit::Image OverChecks(const hostkit::Image& picture);

// Premultiplied RGBA over a plain colour, as the output window shows a picture.
hostkit::Image OverColour(const hostkit::Image& picture, int red, int green, int blue);

// A region of a picture, in GL coordinates (bottom row first).
hostkit::Image Crop(const hostkit::Image& picture, int x, int y, int width, int height);

// The largest difference of any channel, 0 .. 255; -1 when the sizes differ.
int MaxDifference(const hostkit::Image& a, const hostkit::Image& b);

hostkit::Image ReadPng(const std::filesystem::path& path);

} // namespace live_test
