// zyth-live on a private X server: driven over OSC, it shows and records what it was told, and
// refuses what it was not.
#include "ImageIO.h"
#include "LiveApp.h"
#include "LiveFixture.h"
#include "LookFile.h"
#include "Subprocess.h"
#include "SyntheticDancer.h"
#include "Video.h"

#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

using namespace live_test;

namespace {
// The window the tests use and where the output lands in it: the panel takes the right 340
// pixels, and the 320x180 output is centred at its own size in the rest (GL coordinates).
const std::vector<std::string> kWindow = {"--size", "320x180", "--window", "720x500"};
const int kOutputX = 30, kOutputY = 160, kOutputWidth = 320, kOutputHeight = 180;
// The panel's parameter rows, above its tempo, look and status lines.
const int kPanelX = 380, kRowsTop = 500, kRowsBottom = 110;

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

hostkit::Image panelRows(const hostkit::Image& window) {
    return Crop(window, kPanelX, kRowsBottom, window.width - kPanelX, kRowsTop - kRowsBottom);
}
} // namespace

// The Fire palette and the relief arrive over OSC while a still of the dancer plays; the
// window's output region is the module's picture at those values, as zyth-render draws it, over
// the checkerboard, and the panel shows the values just as when a look sets them.
TEST_F(LiveFixture, OscSetsWhatTheWindowAndThePanelShow) {
    const int frames = 20;
    const std::filesystem::path dancer = dir / "dancer.png", reference = dir / "reference.png";
    std::string error;
    ASSERT_TRUE(zyth_media::WriteImageFile(hostkit::DancerFrame(320, 180, 0), dancer.string(),
                                           zyth_media::ImageFormat::Png, &error))
        << error;
    // The still picture settles within a few frames, so the picture taken after a second is the
    // one of any later frame, however many were drawn by then; the messages must be in first.
    std::vector<std::string> arguments = {"--in", dancer.string(), "--screenshot-after", "1s",
                                          (dir / "osc.png").string()};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    Send("/zyth/Palette", {{'s', "Fire"}});
    Send("/zyth/Studio_3D", {{'f', 0.7}});
    Send("/zyth/end", {});
    int status = -1;
    Finish(&status);
    ASSERT_EQ(status, 0);
    ASSERT_LT(printed.find("OSC ignored: /zyth/end"), printed.find("zyth-live: screenshot"))
        << printed;

    // The same values from a look file, without OSC.
    writeFile(dir / "fire.look", "Palette=Fire\nStudio_3D=0.7\n");
    arguments = {"--in",
                 dancer.string(),
                 "--look",
                 (dir / "fire.look").string(),
                 "--screenshot-after",
                 std::to_string(frames),
                 (dir / "look.png").string()};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    Finish(&status);
    ASSERT_EQ(status, 0);

    Render({"--in", dancer.string(), "--size", "320x180", "--frames", std::to_string(frames),
            "--set", "Palette=Fire", "--set", "Studio_3D=0.7", "--out", reference.string()});
    Render({"--in", dancer.string(), "--size", "320x180", "--frames", std::to_string(frames),
            "--out", (dir / "default.png").string()});

    const hostkit::Image osc = ReadPng(dir / "osc.png"), look = ReadPng(dir / "look.png");
    const hostkit::Image shown = Crop(osc, kOutputX, kOutputY, kOutputWidth, kOutputHeight);
    const hostkit::Image expected = OverChecks(ReadPng(reference));
    // 8-bit storage of the reference (straight colour in the file) and of the window.
    EXPECT_LE(MaxDifference(shown, expected), 3);
    EXPECT_GT(MaxDifference(shown, OverChecks(ReadPng(dir / "default.png"))), 40)
        << "the default palette would pass as well";
    EXPECT_EQ(MaxDifference(panelRows(osc), panelRows(look)), 0);
}

// A performance moved over OSC is recorded as keys; zyth-render plays them back, and its last
// frame is the frame zyth-render draws with the final values set.
TEST_F(LiveFixture, RecordedPerformanceRendersToTheFinalValues) {
    // Debris carries earlier pictures into later frames; without it the last frame depends
    // only on the values at that frame.
    writeFile(dir / "base.look", "Debris=0\n");
    const std::filesystem::path keys = dir / "performance.keys";
    std::vector<std::string> arguments = {"--in",     "synthetic:dancer",
                                          "--look",   (dir / "base.look").string(),
                                          "--record", keys.string()};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    Send("/zyth/Glow", {{'f', 0.2}});
    pause(0.4);
    Send("/zyth/Palette", {{'s', "Fire"}});
    Send("/zyth/Contrast", {{'d', 0.3}});
    pause(0.4);
    Send("/zyth/Glow", {{'f', 0.9}});
    pause(0.3);
    // Messages are taken in order: once this one is refused, all before it were obeyed.
    Send("/zyth/end", {});
    ASSERT_TRUE(WaitFor("OSC ignored: /zyth/end"));
    int status = -1;
    Interrupt(&status);
    ASSERT_EQ(status, 0);

    const std::string text = readFile(keys);
    for (const char* key : {":Glow=0.2\n", ":Palette=Fire\n", ":Contrast=0.3\n", ":Glow=0.9\n"})
        EXPECT_NE(text.find(key), std::string::npos) << key << " not recorded in\n" << text;
    std::vector<std::string> lines;
    double last = 0;
    std::string error;
    ASSERT_TRUE(hostkit::ParseKeys(text, &lines, &last, &error)) << error;
    // Few frames, as llvmpipe is slow; the keys hold at any rate. Without the recorded frames
    // the keys alone are rendered at that rate.
    const int frames = static_cast<int>(std::floor(last * 10)) + 1;
    std::string keysOnly;
    for (const std::string& line : lines)
        keysOnly += line + "\n";
    writeFile(dir / "keys-only.keys", keysOnly);

    Render({"--in", "synthetic:dancer", "--size", "320x180", "--fps", "10", "--keys",
            (dir / "keys-only.keys").string(), "--out", (dir / "keyed.png").string()});
    Render({"--in", "synthetic:dancer", "--size", "320x180", "--fps", "10", "--frames",
            std::to_string(frames), "--set", "Debris=0", "--set", "Glow=0.9", "--set",
            "Palette=Fire", "--set", "Contrast=0.3", "--out", (dir / "final.png").string()});
    EXPECT_LE(MaxDifference(ReadPng(dir / "keyed.png"), ReadPng(dir / "final.png")), 1);
}

// A show played on a looping 1 s clip while OSC moves a control, the tempo and the taps is
// recorded with every frame's clock, beat and place in the clip; zyth-render --keys renders it
// back frame for frame, so its last frame is the window's last output.
TEST_F(LiveFixture, ARecordedShowOnALoopingClipRendersBackTheSame) {
    const std::filesystem::path clip = dir / "loop.mkv", keys = dir / "show.keys",
                                shot = dir / "shot.png", back = dir / "back.png";
    zyth_media::Subprocess ffmpeg;
    std::string error;
    ASSERT_TRUE(ffmpeg.Start(
        {zyth_media::FindProgram("ffmpeg"), "-hide_banner", "-loglevel", "error", "-f", "lavfi",
         "-i", "testsrc=size=320x180:rate=30:duration=1", "-c:v", "ffv1", clip.string()},
        zyth_media::Subprocess::Pipe::Input, &error))
        << error;
    ASSERT_EQ(ffmpeg.Wait(), 0) << ffmpeg.ErrorLine();
    // Two seconds of the show's clock outlast the 1 s clip however fast frames are drawn.
    std::vector<std::string> arguments = {
        "-i", clip.string(), "--record", keys.string(), "--screenshot-after", "2s", shot.string()};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    std::atomic<bool> done{false};
    std::thread performer([&] {
        for (int step = 0; !done; ++step) {
            Send("/zyth/Glow", {{'f', step % 2 ? 0.9 : 0.2}});
            if (step % 3 == 0)
                Send("/zyth/tap", {});
            if (step == 4)
                Send("/zyth/bpm", {{'f', 100}});
            pause(0.15);
        }
    });
    int status = -1;
    const std::string printed = Finish(&status);
    done = true;
    performer.join();
    ASSERT_EQ(status, 0) << printed;

    hostkit::Performance show;
    ASSERT_TRUE(hostkit::ParsePerformance(readFile(keys), &show, &error)) << error;
    EXPECT_EQ(show.width, 320);
    EXPECT_EQ(show.height, 180);
    ASSERT_GE(show.frames.size(), 2u);
    bool looped = false;
    for (size_t i = 1; i < show.frames.size(); ++i)
        looped = looped || show.frames[i].inputSeconds < show.frames[i - 1].inputSeconds;
    EXPECT_TRUE(looped) << "the show ended before the clip did";
    EXPECT_NE(show.frames.back().bpm, 120) << "no tap or tempo reached the show";

    Render({"-i", clip.string(), "--keys", keys.string(), "-o", back.string()});
    const hostkit::Image rendered = ReadPng(back);
    const hostkit::Image shown =
        Crop(ReadPng(shot), kOutputX, kOutputY, kOutputWidth, kOutputHeight);
    EXPECT_LE(MaxDifference(shown, OverChecks(rendered)), 1);
}

// A show that went back in its clip is played back by reading from half a frame before the
// frame it had; counted on from there, each following frame must be the clip's own, none twice.
TEST_F(LiveFixture, AClipReadFromASeekHoldsEachFrameOnce) {
    const std::filesystem::path clip = dir / "count.mkv";
    zyth_media::Subprocess ffmpeg;
    std::string error;
    ASSERT_TRUE(ffmpeg.Start({zyth_media::FindProgram("ffmpeg"), "-hide_banner", "-loglevel",
                              "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=30:duration=1",
                              "-c:v", "ffv1", clip.string()},
                             zyth_media::Subprocess::Pipe::Input, &error))
        << error;
    ASSERT_EQ(ffmpeg.Wait(), 0) << ffmpeg.ErrorLine();
    zyth_media::VideoInfo info;
    ASSERT_TRUE(zyth_media::ProbeVideo(clip.string(), std::nullopt, &info, &error)) << error;
    std::vector<hostkit::Image> frames;
    zyth_media::VideoReader reader;
    ASSERT_TRUE(reader.Start(clip.string(), info, std::nullopt, 0, &error)) << error;
    for (hostkit::Image frame; reader.Next(&frame);)
        frames.push_back(frame);
    reader.Stop();
    ASSERT_EQ(frames.size(), 30u);
    for (const int first : {1, 2, 7}) {
        ASSERT_TRUE(reader.Start(clip.string(), info, std::nullopt, (first - 0.5) / 30, &error))
            << error;
        for (int n = first; n < first + 6; ++n) {
            hostkit::Image frame;
            ASSERT_TRUE(reader.Next(&frame)) << "frame " << n;
            EXPECT_EQ(frame.rgba, frames[static_cast<size_t>(n)].rgba)
                << "read from " << first << ", frame " << n;
        }
        reader.Stop();
    }
}

// Packets that are malformed, of the wrong types, out of range, not numbers, for unknown
// names or reaching outside the looks folder change nothing; each gets one line, and the
// program goes on to obey the next good message.
TEST_F(LiveFixture, BadOscPacketsChangeNothing) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const std::filesystem::path looks = dir / "looks";
    std::filesystem::create_directories(looks);
    writeFile(dir / "outside.look", "Glow=0.99\n");
    const std::filesystem::path keys = dir / "performance.keys";
    std::vector<std::string> arguments = {"--in",         "synthetic:dancer", "--looks-dir",
                                          looks.string(), "--record",         keys.string()};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    const struct {
        const char* address;
        std::vector<Sent> arguments;
    } bad[] = {
        {"/zyth/Glow", {{'s', "0.5"}}},           // a string for a range
        {"/zyth/Glow", {Sent('T')}},              // a type that is no value
        {"/zyth/Glow", {}},                       // no value
        {"/zyth/Glow", {{'f', 0.1}, {'f', 0.2}}}, // two values
        {"/zyth/Glow", {{'f', 1.5}}},             // out of range
        {"/zyth/Glow", {{'d', -0.001}}},
        {"/zyth/Glow", {{'f', nan}}},
        {"/zyth/Glow", {{'f', inf}}},
        {"/zyth/Palette", {{'i', 4}}},   // index beyond the options
        {"/zyth/Palette", {{'f', 1.5}}}, // not a whole index
        {"/zyth/Palette", {{'s', "Lava"}}},
        {"/zyth/No_Such", {{'f', 0.5}}},
        {"/other/Glow", {{'f', 0.5}}},
        {"/zyth/bpm", {{'f', 0}}},
        {"/zyth/bpm", {{'f', nan}}},
        {"/zyth/bpm", {{'s', "fast"}}},
        {"/zyth/tap", {{'f', 1}}},
        {"/zyth/look", {{'s', "../outside"}}},
        {"/zyth/look", {{'s', (dir / "outside").string()}}},
        {"/zyth/look", {{'i', 1}}},
    };
    for (const auto& packet : bad)
        Send(packet.address, packet.arguments);
    SendBytes("not OSC at all");
    SendBytes(std::string("/zyth/Glow\0\0,f\0\0\x3f", 17)); // a float cut short
    Send("/zyth/Mix", {{'f', 0.25}});
    Send("/zyth/end", {});
    ASSERT_TRUE(WaitFor("OSC ignored: /zyth/end")) << printed;
    int status = -1;
    const std::string printed = Interrupt(&status);
    ASSERT_EQ(status, 0) << printed;

    size_t ignored = 0;
    for (size_t at = printed.find("OSC ignored"); at != std::string::npos;
         at = printed.find("OSC ignored", at + 1))
        ++ignored;
    EXPECT_EQ(ignored, std::size(bad) + 1) << printed; // and the end marker
    EXPECT_EQ(printed.find("loaded look"), std::string::npos) << printed;
    // The recording is the record of every change: after the starting values, only Mix.
    std::vector<std::string> lines;
    double last = 0;
    std::string error;
    ASSERT_TRUE(hostkit::ParseKeys(readFile(keys), &lines, &last, &error)) << error;
    std::vector<std::string> changes;
    for (const std::string& line : lines)
        if (line.rfind("0.000000:", 0) != 0)
            changes.push_back(line);
    ASSERT_FALSE(changes.empty()) << printed;
    for (const std::string& change : changes)
        EXPECT_NE(change.find(":Mix="), std::string::npos) << change;
    EXPECT_NE(changes.back().find(":Mix=0.25"), std::string::npos);
}

// A camera that is not there, or is named by anything but a device path, ends the program with
// one line saying why and a non-zero status, without hanging on the device.
TEST_F(LiveFixture, AMissingCameraEndsWithItsReason) {
    const int limit = 30;
    const struct {
        const char* input;
        int status;
        const char* line;
    } cases[] = {
        {"v4l2:/dev/nonexistent", zyth_live::kExitUsage,
         "zyth-live: cannot read \"v4l2:/dev/nonexistent\": Cannot open video device "
         "/dev/nonexistent: No such file or directory"},
        {"v4l2:video0", zyth_live::kExitUsage,
         "zyth-live: camera \"v4l2:video0\": the device must be an absolute path under /dev, "
         "e.g. v4l2:/dev/video0; see --help"},
    };
    for (const auto& c : cases) {
        std::string line;
        const auto start = std::chrono::steady_clock::now();
        const int status = RunToExit({"--in", c.input}, limit, &line);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(status, c.status) << c.input << " (killed after " << limit << " s?)";
        EXPECT_EQ(line, c.line);
        EXPECT_LT(seconds, 15.0) << c.input;
    }
}

// The output window is the module's picture alone, at the size it renders, over the chosen
// background: the picture zyth-render draws at the same values, composited over that colour.
TEST_F(LiveFixture, TheOutputWindowShowsTheModuleAlone) {
    // Scope Person leaves the dancer's surroundings transparent, where the background shows.
    writeFile(dir / "show.look", "Palette=Fire\nStudio_3D=0.7\nScope=Person\n");
    Render({"--in", "synthetic:dancer", "--size", "320x180", "--frames", "1", "--set",
            "Palette=Fire", "--set", "Studio_3D=0.7", "--set", "Scope=Person", "--out",
            (dir / "reference.png").string()});
    const hostkit::Image reference = ReadPng(dir / "reference.png");
    size_t transparent = 0;
    for (size_t i = 3; i < reference.rgba.size(); i += 4)
        transparent += reference.rgba[i] < 128;
    ASSERT_GT(transparent, reference.rgba.size() / 16) << "nothing for the background to show";

    const struct {
        const char* background; // none: the default
        int red, green, blue;
    } cases[] = {{nullptr, 0, 0, 0}, {"3060c0", 0x30, 0x60, 0xc0}};
    for (const auto& c : cases) {
        const std::filesystem::path shot = dir / "output.png";
        std::vector<std::string> arguments = {"--in",
                                              "synthetic:dancer",
                                              "--paused",
                                              "--look",
                                              (dir / "show.look").string(),
                                              "--output",
                                              "--output-size",
                                              "320x180",
                                              "--window",
                                              "720x500",
                                              "--screenshot-after",
                                              "3",
                                              shot.string()};
        if (c.background)
            arguments.insert(arguments.end(), {"--output-background", c.background});
        Start(arguments);
        int status = -1;
        Finish(&status);
        ASSERT_EQ(status, 0);
        // Straight colour in zyth-render's file, premultiplied again here: one step of 8 bits.
        EXPECT_LE(MaxDifference(ReadPng(shot), OverColour(reference, c.red, c.green, c.blue)), 1)
            << (c.background ? c.background : "default");
    }
}

// Paused, the module is not called: a value arriving over OSC shows on the panel, but the
// output holds the picture it had, to the bit.
TEST_F(LiveFixture, APauseHoldsThePicture) {
    const std::filesystem::path first = dir / "first.png", second = dir / "second.png";
    Start({"--in", "synthetic:dancer", "--paused", "--output", "--output-size", "320x180",
           "--window", "720x500", "--screenshot-after", "0.5s", first.string(),
           "--screenshot-after", "2.5s", second.string()});
    ASSERT_TRUE(WaitFor("screenshot " + first.string())) << printed;
    Send("/zyth/Palette", {{'s', "Fire"}});
    Send("/zyth/Glow", {{'f', 1.0}});
    int status = -1;
    Finish(&status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(MaxDifference(ReadPng(first), ReadPng(second)), 0);
}

// An OSC port in use leaves the show running without OSC, and says why; without a MIDI device
// there is one line saying so, and nothing from the sound system on standard error.
TEST_F(LiveFixture, RemoteControlTroublesAreToldNotFatal) {
    const int taken = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(oscPort));
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string errorLine;
    const int status = RunToExit({"--in", "synthetic:dancer", "--size", "320x180", "--window",
                                  "720x500", "--screenshot-after", "2", (dir / "w.png").string()},
                                 60, &errorLine);
    close(taken);
    EXPECT_EQ(status, 0) << errorLine;
    EXPECT_NE(printed.find("OSC: cannot listen for OSC on UDP port " + std::to_string(oscPort)),
              std::string::npos)
        << printed;
    EXPECT_TRUE(std::filesystem::exists(dir / "w.png"));
    if (!std::filesystem::exists("/dev/snd/seq")) {
        EXPECT_NE(printed.find("MIDI: no MIDI device"), std::string::npos) << printed;
        EXPECT_EQ(errorLine, "");
    }
}

// zyth-live's command line reads as zyth-render's: a missing input or bad usage exits 2 with
// one line, and an existing --record or --record-video file is kept unless -y says otherwise.
TEST_F(LiveFixture, BadUsageAndExistingRecordingsExitTwo) {
    const std::filesystem::path keys = dir / "kept.keys", video = dir / "kept.mp4";
    writeFile(keys, "--key 0:Glow=1\n");
    writeFile(video, "a show\n");
    const struct {
        std::vector<std::string> arguments;
        const char* mention;
    } cases[] = {
        {{"-i", (dir / "none.mov").string()}, "none.mov"},
        {{"-i", (dir / "none.png").string()}, "none.png"},
        {{"--record", keys.string()}, "give -y"},
        {{"--record", keys.string(), "-n"}, "not overwritten (-n)"},
        {{"--record", keys.string(), "-y", "-n"}, "-n"},
        {{"--ss", "-1"}, "--ss"},
        {{"--no-such-option"}, "--no-such-option"},
        {{"--record-video", video.string()}, "give -y"},
        {{"--record-video", (dir / "show.avi").string()}, "--record-video takes"},
        {{"--record-video", "-"}, "--record-video takes"},
        {{"--osc-feedback", "localhost"}, "--osc-feedback takes"},
        {{"--osc-feedback", "localhost:70000"}, "--osc-feedback takes"},
        {{"--osc-feedback", ":9000"}, "--osc-feedback takes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.mention);
        std::string line;
        EXPECT_EQ(RunToExit(c.arguments, 30, &line), zyth_live::kExitUsage);
        EXPECT_NE(line.find(c.mention), std::string::npos) << line;
        EXPECT_EQ(readFile(keys), "--key 0:Glow=1\n");
        EXPECT_EQ(readFile(video), "a show\n");
    }
}

// Every key, pressed in the output window and in the control window, does its work and ends
// nothing: O in the output window closes the very window whose key it was, as its close
// button does.
TEST_F(LiveFixture, EveryKeyInEitherWindowKeepsTheShowGoing) {
    Start(
        {"--in", "synthetic:dancer", "--output", "--output-size", "160x90", "--window", "720x500"});
    const char* const control = "zyth-live";
    const char* const output = "zyth-live output";
    const struct {
        const char* window;
        const char* key;
        const char* line; // what it says once done; none for B and .
    } presses[] = {
        {output, "space", "zyth-live: paused"},
        {output, "period", nullptr},
        {output, "space", "zyth-live: playing on"},
        {output, "b", nullptr},
        {output, "h", "zyth-live: panel hidden"},
        {output, "h", "zyth-live: panel shown"},
        {output, "s", "zyth-live: saved zyth-live-0001.png"},
        {output, "r", "zyth-live: recording into performance.keys"},
        {output, "r", "zyth-live: recorded performance.keys"},
        {output, "f", "zyth-live: output window fullscreen"},
        {output, "f", "zyth-live: output window windowed"},
        {output, "o", "zyth-live: output window closed"},
        {control, "o", "zyth-live: output window open"},
        {control, "space", "zyth-live: paused"},
        {control, "period", nullptr},
        {control, "space", "zyth-live: playing on"},
        {control, "b", nullptr},
        {control, "h", "zyth-live: panel hidden"},
        {control, "h", "zyth-live: panel shown"},
        {control, "s", "zyth-live: saved zyth-live-0002.png"},
        {control, "r", "zyth-live: recording into performance.keys"},
        {control, "r", "zyth-live: recorded performance.keys"},
        {control, "f", "zyth-live: control window fullscreen"},
        {control, "f", "zyth-live: control window windowed"},
        {control, "o", "zyth-live: output window closed"},
        {control, "o", "zyth-live: output window open"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(std::string(press.key) + " in " + press.window);
        Press(press.window, press.key);
        if (press.line) {
            ASSERT_TRUE(WaitFor(press.line)) << printed;
        }
    }
    // The output window's close button closes it alone; O opens it again.
    CloseWindow(output);
    ASSERT_TRUE(WaitFor("zyth-live: output window closed")) << printed;
    Press(control, "o");
    ASSERT_TRUE(WaitFor("zyth-live: output window open")) << printed;
    Send("/zyth/end", {});
    ASSERT_TRUE(WaitFor("OSC ignored: /zyth/end")) << printed;
    int status = -1;
    Interrupt(&status);
    EXPECT_EQ(status, 0);
    for (const char* saved : {"zyth-live-0001.png", "zyth-live-0002.png", "performance.keys"})
        EXPECT_TRUE(std::filesystem::exists(dir / saved)) << saved;
}

// A projector monitor that is not there leaves the output in a window of its own, at the size
// the module renders, and says so; the show goes on.
TEST_F(LiveFixture, AMissingProjectorFallsBackToAWindow) {
    const std::filesystem::path shot = dir / "output.png";
    Start({"--in", "synthetic:dancer", "--paused", "--output-monitor", "3", "--output-size",
           "160x90", "--window", "720x500", "--screenshot-after", "2", shot.string()});
    int status = -1;
    const std::string printed = Finish(&status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(printed.find("zyth-live: no monitor 3 for the output (1 found, counted from 0): the "
                           "output is a window"),
              std::string::npos)
        << printed;
    const hostkit::Image output = ReadPng(shot);
    EXPECT_EQ(output.width, 160);
    EXPECT_EQ(output.height, 90);
}

// --record-video writes the output as it was played, through ffmpeg: a file at the output's
// size, as many frames as it says it wrote, ending on the picture the window showed last.
TEST_F(LiveFixture, TheVideoRecordingIsTheOutputAsPlayed) {
    const std::filesystem::path video = dir / "show.mov", shot = dir / "shot.png";
    std::vector<std::string> arguments = {"--in",         "synthetic:dancer",   "--record-video",
                                          video.string(), "--screenshot-after", "1s",
                                          shot.string()};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    int status = -1;
    const std::string printed = Finish(&status);
    ASSERT_EQ(status, 0) << printed;
    const size_t told = printed.find("zyth-live: video " + video.string() + ": ");
    ASSERT_NE(told, std::string::npos) << printed;
    const long written = std::atol(printed.c_str() + told + 19 + video.string().size());
    EXPECT_GE(written, 25) << printed; // a second at 30 frames a second, held frames included

    zyth_media::VideoInfo info;
    std::string error;
    ASSERT_TRUE(zyth_media::ProbeVideo(video.string(), std::nullopt, &info, &error)) << error;
    EXPECT_EQ(info.size.width, 320);
    EXPECT_EQ(info.size.height, 180);
    EXPECT_EQ(info.frames, written);
    zyth_media::VideoReader reader;
    ASSERT_TRUE(reader.Start(video.string(), info, std::nullopt, 0, &error)) << error;
    hostkit::Image last;
    for (hostkit::Image frame; reader.Next(&frame);)
        last = frame;
    reader.Stop();
    const hostkit::Image shown =
        Crop(ReadPng(shot), kOutputX, kOutputY, kOutputWidth, kOutputHeight);
    // ProRes 4444 holds the picture as 10-bit YUV: the way there and back to 8-bit RGB costs a
    // step or two.
    EXPECT_LE(MaxDifference(shown, OverChecks(last)), 3);
}

namespace {
// An OSC controller's surface on loopback: a liblo server that keeps the last value sent to
// each address, and speaks from its own socket, as a controller does.
class Surface {
public:
    Surface() : server(lo_server_new(nullptr, nullptr)) {
        lo_server_add_method(server, nullptr, "f", note, this);
    }
    ~Surface() { lo_server_free(server); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    std::string Address() const {
        return "127.0.0.1:" + std::to_string(lo_server_get_port(server));
    }
    void Send(int port, const std::string& address, float value) {
        lo_address to = lo_address_new("127.0.0.1", std::to_string(port).c_str());
        EXPECT_NE(lo_send_from(to, server, LO_TT_IMMEDIATE, address.c_str(), "f", value), -1);
        lo_address_free(to);
    }
    // Reads what arrives until `address` shows `value`; false after 10 s without.
    bool Shows(const std::string& address, float value) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            const auto found = values.find(address);
            if (found != values.end() && found->second == value)
                return true;
            lo_server_recv_noblock(server, 100);
        }
        return false;
    }
    std::map<std::string, float> values;

private:
    static int note(const char* path, const char*, lo_arg** argv, int, lo_message, void* self) {
        static_cast<Surface*>(self)->values[path] = argv[0]->f;
        return 0;
    }
    lo_server server;
};
} // namespace

// Every value, however it changed, reaches the controller's surface: all of them when it is
// first known, then each change, from OSC or a look, to the fixed --osc-feedback address
// whoever spoke; without one, to the controller that last spoke.
TEST_F(LiveFixture, OscFeedbackShowsTheRealValuesOnTheSurface) {
    writeFile(dir / "dim.look", "Contrast=0.25\n");
    Surface fixed;
    std::vector<std::string> arguments = {"--in",       "synthetic:dancer", "--looks-dir",
                                          dir.string(), "--osc-feedback",   fixed.Address()};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    EXPECT_TRUE(fixed.Shows("/zyth/bpm", 120));
    EXPECT_TRUE(fixed.Shows("/zyth/Glow", 0.6f));
    EXPECT_EQ(fixed.values.size(), 22u); // every parameter, and the tempo
    Send("/zyth/Glow", {{'f', 0.3}});
    EXPECT_TRUE(fixed.Shows("/zyth/Glow", 0.3f));
    Send("/zyth/look", {{'s', "dim"}});
    EXPECT_TRUE(fixed.Shows("/zyth/Contrast", 0.25f));
    Send("/zyth/bpm", {{'f', 100}});
    EXPECT_TRUE(fixed.Shows("/zyth/bpm", 100));
    int status = -1;
    Interrupt(&status);
    ASSERT_EQ(status, 0);

    Surface speaker;
    arguments = {"--in", "synthetic:dancer"};
    arguments.insert(arguments.end(), kWindow.begin(), kWindow.end());
    Start(arguments);
    speaker.Send(oscPort, "/zyth/Palette", 2);
    EXPECT_TRUE(speaker.Shows("/zyth/Palette", 2));
    EXPECT_TRUE(speaker.Shows("/zyth/Glow", 0.6f));
    Interrupt(&status);
    EXPECT_EQ(status, 0);
}

// A video file that cannot be written ends nothing but itself: the show plays on to its end,
// the reason is told, and the program then exits 1.
TEST_F(LiveFixture, AVideoThatCannotBeWrittenLeavesTheShowPlaying) {
    const std::filesystem::path shot = dir / "shot.png",
                                video = dir / "no-such-folder" / "show.mp4";
    std::string errorLine;
    const int status =
        RunToExit({"--in", "synthetic:dancer", "--size", "160x90", "--window", "720x500",
                   "--record-video", video.string(), "--screenshot-after", "10", shot.string()},
                  60, &errorLine);
    EXPECT_EQ(status, zyth_live::kExitFailed) << printed << errorLine;
    EXPECT_TRUE(std::filesystem::exists(shot)) << printed;
    // Whether ffmpeg gave up while the show played or only when it ended.
    EXPECT_EQ(errorLine.rfind("zyth-live: video " + video.string() + ": ffmpeg ", 0), 0u)
        << errorLine;
}
