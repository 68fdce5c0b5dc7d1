// zyth-render as its users run it: a separate process, its files, its messages and exit status.
#include "ContactSheet.h"
#include "support/ModuleFixture.h"

#include "support/ShellQuote.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <chrono>
#include <csignal>
#include <map>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Runs the renderer as a child process and judges it by its exit status, its two output streams
// and the files it leaves. The fixture gives each test a fresh directory tree. Tests prepare
// inputs in `in`, Render captures the streams under `root`, and Written and Read then look at what
// reached `out`. Many expected pixels are worked out from the PlainEffect test module, which can
// show its input, the clock or the beat. Video tests use ffprobe and ffmpeg as a second opinion.
// The interrupt test starts the renderer without a shell, because it needs the process id to
// signal, and passes `environ` on.
extern char** environ;
#endif

namespace {

using testing_support::ShellQuoted;

namespace fs = std::filesystem;

// The result of one run. On POSIX the status stays at -1 when the process did not exit normally,
// so a crash cannot pass for the 0, 1 or 2 that the tests expect.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Straight RGBA as stored in the file, top row first.
struct Png {
    // Both sides are 0 and rgba is empty until a file has been decoded, which is why the tests
    // assert the size before they call At.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The caller keeps x and y inside the picture; nothing is checked here. In a 160-pixel-wide
    // picture At(80, 45) points at byte (45 * 160 + 80) * 4 = 29120, and [3] from there is the
    // alpha.
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

// A file that cannot be opened reads as an empty string, not as an error, so tests that need
// content look for particular words in it.
std::string slurp(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only `out` counts as the program's output. Captured streams, probe reports and prepared inputs
// stay in `root` or `in`, so they cannot upset a test that expects nothing to have been written.
class ZythRender : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name tells a person whose directory it is. The random number keeps repeated
        // or parallel runs of the same test apart.
        root = fs::temp_directory_path() /
               ("zyth_render_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(std::random_device{}()));
        out = root / "out";
        in = root / "in";
        // create_directories also makes the missing parent, so `root` exists from here on for the
        // captured streams.
        fs::create_directories(out);
        fs::create_directories(in);
    }
    // GoogleTest calls this after a failed ASSERT too, so the tree goes away whether or not the
    // test passed.
    void TearDown() override { fs::remove_all(root); }

    // `environment` is prefixed to the command, as in "PATH=/x".
    Outcome Render(const std::vector<std::string>& args, const std::string& environment = "") {
        // The environment text goes to the shell as it stands, so a caller must quote the value
        // itself, as in "PATH=" + ShellQuoted(dir). The assignment holds for this one command and
        // leaves the test process alone.
        std::string command =
            environment + (environment.empty() ? "" : " ") + ShellQuoted(ZYTH_RENDER_PATH);
        for (const std::string& arg : args)
            command += " " + ShellQuoted(arg);
        // No terminal to ask on, as in a script.
        command += " </dev/null >" + ShellQuoted((root / "stdout").string()) + " 2>" +
                   ShellQuoted((root / "stderr").string());
        // Returns only when the program has ended, so the stream files are complete when they are
        // read below. Each run overwrites both files: a test that needs the text of an earlier run
        // must have kept its Outcome.
        int status = std::system(command.c_str());
        Outcome run;
#if defined(_WIN32)
        // On Windows system() already returns the exit code of the command.
        run.status = status;
#else
        // On POSIX system() returns a wait status that has to be unpacked: exit code 2 arrives as
        // a larger encoded number. An end by signal has no exit code and becomes -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        run.out = slurp(root / "stdout");
        run.err = slurp(root / "stderr");
        return run;
    }

    // Subdirectories are searched and are listed themselves, so a stray directory shows up as well
    // as a stray file. Names are relative to `out` with forward slashes on every platform.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
            names.push_back(fs::relative(entry.path(), out).generic_string());
        // Directory order is unspecified, so the names are sorted to make the list comparable. The
        // order is by character, not by number: n10.png comes before n9.png, and expected lists
        // must follow that.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Decodes any file stb_image knows to four channels, whatever the file holds; one without
    // alpha, such as a JPEG, comes back with alpha 255. A failed load is recorded as a test
    // failure and returns an empty picture. ASSERT cannot be used because it needs a function that
    // returns void.
    static Png Read(const fs::path& path) {
        Png png;
        int channels = 0;
        stbi_uc* pixels = stbi_load(path.string().c_str(), &png.width, &png.height, &channels, 4);
        EXPECT_NE(pixels, nullptr) << path;
        if (pixels)
            png.rgba.assign(pixels, pixels + static_cast<size_t>(png.width) * png.height * 4);
        // The pixels were copied into the vector above, so the decoder's buffer can go. Freeing
        // null after a failed load does nothing.
        stbi_image_free(pixels);
        return png;
    }

    fs::path root, out, in;
};

TEST_F(ZythRender, SyntheticDancerStillAtTheRequestedSize) {
    // Three frames are asked for under a name with no number in it, so the run must leave one
    // still and not three files.
    Outcome run = Render({"--in", "synthetic:dancer", "--out", (out / "dancer.png").string(),
                          "--size", "160x90", "--frames", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Written(), std::vector<std::string>{"dancer.png"});
    Png png = Read(out / "dancer.png");
    ASSERT_EQ(png.width, 160);
    ASSERT_EQ(png.height, 90);
    // The figure covers the middle of the picture and the corners are background. Checking alpha
    // at both shows that the transparency reached the file.
    EXPECT_GT(png.At(80, 45)[3], 0) << "the dancer's body";
    for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {0, 89}, {159, 89}})
        EXPECT_EQ(png.At(x, y)[3], 0) << x << "," << y;
}

// Rows of the table: lines that begin with a parameter index.
std::vector<std::string> tableRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t first = line.find_first_not_of(' ');
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can hold for bytes of non-ASCII text.
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])))
            rows.push_back(line);
    }
    return rows;
}

// Checks the table by searching for pieces of text in each row, so column widths may change
// without breaking it. The number of rows and the index that starts each row are exact.
TEST_F(ZythRender, InfoShowsIdentityAndTheParametersAsAHostDoes) {
    Outcome run = Render({"--info"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* identity : {"Zyth Negalume", "7K52", "FFGL API        2.1",
                                 "Plugin version  1.0", "ZythNegalume", "GL renderer     "})
        EXPECT_NE(run.out.find(identity), std::string::npos) << identity << "\n" << run.out;
    EXPECT_NE(run.out.find("Parameters: 21."), std::string::npos) << run.out;
    std::vector<std::string> rows = tableRows(run.out);
    ASSERT_EQ(rows.size(), 21u) << run.out;
    // The index is right-aligned in four columns: "   9" and then "  10". This also proves that
    // row i describes parameter i, which the lookup by index below relies on.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(0, 4), (i < 10 ? "   " : "  ") + std::to_string(i)) << rows[i];
    // One parameter and the pieces of text its row has to contain, in any order.
    struct Row {
        size_t index;
        std::vector<const char*> shows;
    };
    for (const Row& row :
         {Row{0, {"Palette", "option", "[Ice Blue] | Magenta | Fire | Mono"}},
          Row{9, {"Motion Decay", "Motion_Decay", "range", "0.92", "0 .. 0.99"}},
          Row{14, {"[None]", "Leaf Paper", "Digital"}}, Row{16, {"Inertia", "0 .. 2"}},
          Row{18, {"Mask Source", "[Alpha (ZythAlpha)] | Luma Key"}}})
        for (const char* text : row.shows)
            EXPECT_NE(rows[row.index].find(text), std::string::npos)
                << text << " in: " << rows[row.index];

    // The same command on another module must show that module's identity, ranges and options, so
    // nothing in the table can be fixed text about the default one.
    run = Render({"--info", "--module", testing_support::TestModulePath("PlainEffect")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Plain Test"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ZT01"), std::string::npos) << run.out;
    rows = tableRows(run.out);
    ASSERT_EQ(rows.size(), 2u) << run.out;
    EXPECT_NE(rows[0].find("0 .. 2"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("[Input] | Clock | Beat"), std::string::npos) << rows[1];
}

// Each case is one wrong command line. The exit status, the number of lines, the wording and the
// absence of output are all checked, because scripts depend on each of them.
TEST_F(ZythRender, BadArgumentsExitTwoWithOneLineNamingTheValidChoices) {
    // These files exist and have plausible extensions but unusable contents, so a refusal has to
    // come from reading them and not from a missing file or an unknown ending.
    std::ofstream(in / "text.png") << "not an image";
    std::ofstream(in / "text.mov") << "not a video";
    std::ofstream(in / "bad.look") << "Glow=0.5\nGlow 0.5\n";
    std::ofstream(in / "bad.keys") << "--key Glow=1\n";
    const std::string dancer = "synthetic:dancer", still = (out / "x.png").string(),
                      clip = (out / "x.mov").string();
    // A command line and the pieces of text its error must contain: as a rule the offending value,
    // the accepted range or the valid choices.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    };
    // Key times are checked against the length of the render. Three frames at 10 fps last 0.3 s,
    // so a key at 0.5 s is outside. A still is one frame at the dancer's 60 fps, hence "0 .. 0.016
    // s". A duration of 10000 s at that rate would be 600000 frames, over the limit of 100000.
    const Case cases[] = {
        {{"--in", dancer, "--out", still, "--set", "Glo=0.5"},
         {"unknown parameter \"Glo\"", "Motion_Decay", "Render_Scale"}},
        {{"--in", dancer, "--out", still, "--set", "Glow=0.5", "--set", "Palette=Purple"},
         {"\"Purple\"", "\"Ice Blue\"", "\"Mono\""}},
        {{"--in", dancer, "--out", still, "--set", "Motion Decay=1"}, {"0 .. 0.99"}},
        {{"--in", dancer, "--out", still, "--size", "0x90"}, {"WxH", "1 .. 32768"}},
        {{"--in", dancer, "--out", still, "--size", "abcx90"}, {"WxH", "1 .. 32768"}},
        {{"--in", dancer, "--out", still, "--size", "40000x90"}, {"WxH", "1 .. 32768"}},
        {{"--in", (in / "missing.png").string(), "--out", still},
         {"missing.png", "PNG or JPEG", "synthetic:dancer"}},
        {{"--in", (in / "text.png").string(), "--out", still},
         {"text.png", "PNG or JPEG", "synthetic:dancer"}},
        {{"--in", "synthetic:cat", "--out", still}, {"synthetic:dancer"}},
        {{"--in", dancer, "--out", (out / "f%s.png").string(), "--frames", "2"}, {"%d", "%%"}},
        {{"--in", dancer, "--out", (out / "f%d_%d.png").string()}, {"%d", "%%"}},
        {{"--in", dancer, "--out", (out / "f.bmp").string()}, {".png, .jpg or .jpeg"}},
        {{"--in", dancer, "--out", (out / "missing" / "f.png").string()}, {"missing"}},
        {{"--in", dancer, "--out", still, "--frames", "0"}, {"1 .. 100000"}},
        {{"--in", dancer}, {"-i SRC and -o OUT"}},
        {{"--info", "--in", dancer}, {"--module"}},
        {{"--info", "--bench"}, {"--bench"}},
        {{"--bench", "--size", "64x0"}, {"WxH", "1 .. 32768"}},
        {{"--bench", "--frames", "0"}, {"1 .. 100000"}},
        {{"--bench", "--out", still}, {"--out"}},
        {{"--bench", "--bpm", "100"}, {"--bpm"}},
        {{"--bench", "--in", "synthetic:cat"}, {"synthetic:dancer"}},
        {{"--bench", "--size", "8x8", "--set", "Glo=0.5"}, {"unknown parameter \"Glo\""}},
        // Video, keys and the GL context's limits.
        {{"--in", (in / "missing.mov").string(), "--out", clip}, {"missing.mov", "no such file"}},
        {{"--in", (in / "text.mov").string(), "--out", still}, {"text.mov", "cannot read input"}},
        {{"--in", (in / "none%03d.png").string(), "--out", clip}, {"none%03d.png"}},
        {{"--in", dancer, "--out", (out / "x.mkv").string()}, {".mp4, .mov or .webm"}},
        {{"--in", dancer, "--out", clip, "--frames", "4", "--key", "1:Glo=1"},
         {"unknown parameter \"Glo\""}},
        {{"--in", dancer, "--out", clip, "--key", "0:Palette=Purple"}, {"\"Purple\"", "\"Mono\""}},
        {{"--in", dancer, "--out", clip, "--frames", "3", "--fps", "10", "--key", "0.5:Glow=1"},
         {"0.5:Glow=1", "outside the clip", "0 .. 0.3 s"}},
        {{"--in", dancer, "--out", clip, "--key=-1:Glow=1"}, {"outside the clip"}},
        {{"--in", dancer, "--out", still, "--key", "1:Glow=1"}, {"0 .. 0.016 s"}},
        {{"--in", dancer, "--out", clip, "--key", "soon:Glow=1"}, {"T:NAME=VALUE"}},
        {{"--in", dancer, "--out", clip, "--set", "Glow=1", "--key", "0:glow=0"},
         {"--set and --key"}},
        {{"--in", dancer, "--out", clip, "--frames", "3", "--duration", "1"}, {"--duration"}},
        {{"--in", dancer, "--out", clip, "--duration", "0"}, {"--duration"}},
        {{"--in", dancer, "--out", clip, "--duration", "10000"}, {"100000"}},
        {{"--in", dancer, "--out", still, "--contact-sheet", (out / "s.jpg").string()}, {".png"}},
        {{"--in", dancer, "--out", still, "--contact-sheet", (out / "no" / "s.png").string()},
         {"no"}},
        {{"--in", dancer, "--out", clip, "--size", "20000x16"},
         {"20000x16", "larger than this GL context allows"}},
        // Look and keys files.
        {{"--in", dancer, "--out", still, "--look", (in / "bad.look").string()},
         {"--look", "line 2", "NAME=VALUE"}},
        {{"--in", dancer, "--out", still, "--look", (in / "none.look").string()}, {"none.look"}},
        {{"--in", dancer, "--out", still, "--keys", (in / "bad.keys").string()},
         {"--keys", "line 1", "T:NAME=VALUE"}},
        // Host profiles, for renders only.
        {{"--in", dancer, "--out", still, "--host-profile", "lazy"},
         {"\"lazy\"", "default", "per-instance-init", "timed-library", "two-windows"}},
        {{"--bench", "--host-profile", "two-windows"}, {"--host-profile"}},
        {{"--info", "--host-profile", "default"}, {"--host-profile"}},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& arg : c.args)
            args += arg + " ";
        SCOPED_TRACE(args);
        Outcome run = Render(c.args);
        EXPECT_EQ(run.status, 2);
        // Exactly one newline means one message, properly ended, with no usage text or second
        // error after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const std::string& mention : c.mentions)
            EXPECT_NE(run.err.find(mention), std::string::npos) << mention << " in: " << run.err;
        // Errors belong on standard error alone, so that a caller reading standard output never
        // mistakes one for data.
        EXPECT_EQ(run.out, "");
        // `out` is not emptied between these cases, so a file left by one of them makes the
        // following cases fail as well; look at the first failure.
        EXPECT_EQ(Written(), std::vector<std::string>{});
    }
}

// The command line as ffmpeg users write it: short forms, numbering from 1 or --start-number,
// --ss and --loop on a clip, and the exit statuses. The plain module shows its input, so every
// file written can be traced to the clip's frame it shows.
TEST_F(ZythRender, CommandLineCasesAsFfmpegUsersWriteThem) {
    const std::string plain = testing_support::TestModulePath("PlainEffect");
    // The clip is ten PNG files at 10 fps, so frame n of it stands at (n - 1) / 10 s. It lives in
    // `in`, where emptying `out` before each case cannot touch it.
    const std::string clip = (in / "c%02d.png").string(), dancer = "synthetic:dancer";
    Outcome made = Render({"--module", plain, "-i", dancer, "-o", clip, "--size", "32x18",
                           "--frames", "10", "--fps", "10"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<Png> frames;
    // The clip's files are numbered from 1 but the vector from 0, so the file numbered n is
    // frames[n - 1].
    for (int i = 1; i <= 10; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "c%02d.png", i);
        frames.push_back(Read(in / name));
    }
    // More than 8 of the nine later frames means all nine. A render stuck on the first frame would
    // otherwise compare equal and go unnoticed.
    ASSERT_GT(std::count_if(frames.begin() + 1, frames.end(),
                            [&](const Png& f) { return f.rgba != frames[0].rgba; }),
              8)
        << "the clip's frames must differ to be told apart";
    const std::string still = (out / "x.png").string();
    // `files` and `shows` are parallel: files[i] must show clip frame shows[i]. An empty `shows`
    // skips the picture comparison and leaves only the status and the file names to check.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> files; // written, in order
        std::vector<int> shows;         // the clip's frame (1 .. 10) each file shows
    };
    // --ss 0.6 at 10 fps skips six frames, so output starts at clip frame 7 and four remain.
    // --loop goes back to frame 1 and not to the --ss point: from 0.8 s the order is 9, 10, 1, 2.
    // Without --loop, asking for 12 frames repeats frame 10. --ss 1 is the very end of the clip
    // and is refused. --start-number changes the names only.
    const Case cases[] = {
        {{"-i", dancer, "-o", still, "--size", "16x9"}, 0, {"x.png"}, {}},
        {{"-i", clip, "--fps", "10", "-o", (out / "f%02d.png").string(), "--frames", "3"},
         0,
         {"f01.png", "f02.png", "f03.png"},
         {1, 2, 3}},
        {{"-i", clip, "--fps", "10", "-o", (out / "n%d.png").string(), "--frames", "2",
          "--start-number", "9"},
         0,
         {"n10.png", "n9.png"},
         {2, 1}},
        {{"-i", clip, "--fps", "10", "--ss", "0.6", "-o", (out / "s%d.png").string()},
         0,
         {"s1.png", "s2.png", "s3.png", "s4.png"},
         {7, 8, 9, 10}},
        {{"-i", clip, "--fps", "10", "--loop", "--frames", "12", "-o", (out / "l%02d.png").string(),
          "--start-number", "0"},
         0,
         {"l00.png", "l01.png", "l02.png", "l03.png", "l04.png", "l05.png", "l06.png", "l07.png",
          "l08.png", "l09.png", "l10.png", "l11.png"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}},
        {{"-i", clip, "--fps", "10", "--ss", "0.8", "--loop", "--frames", "4", "-o",
          (out / "m%d.png").string()},
         0,
         {"m1.png", "m2.png", "m3.png", "m4.png"},
         {9, 10, 1, 2}},
        {{"-i", clip, "--fps", "10", "--frames", "12", "-o", (out / "h%02d.png").string(),
          "--start-number", "11"},
         0,
         {"h11.png", "h12.png", "h13.png", "h14.png", "h15.png", "h16.png", "h17.png", "h18.png",
          "h19.png", "h20.png", "h21.png", "h22.png"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}},
        // Bad usage or input: 2, nothing written.
        {{"-i", (in / "none.mov").string(), "-o", still}, 2, {}, {}},
        {{"-i", (in / "none.png").string(), "-o", still}, 2, {}, {}},
        {{"-i", dancer, "-o", still, "-y", "-n"}, 2, {}, {}},
        {{"-i", clip, "--fps", "10", "--ss", "1", "-o", still}, 2, {}, {}},
        {{"-i", dancer, "-o", still, "--ss", "-1"}, 2, {}, {}},
        {{"-i", dancer, "-o", still, "--start-number", "-1"}, 2, {}, {}},
        {{"-i", dancer}, 2, {}, {}},
        {{"-o", still}, 2, {}, {}},
        {{"-x"}, 2, {}, {}},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& arg : c.args)
            args += arg + " ";
        SCOPED_TRACE(args);
        // Each case starts with an empty `out`, because an existing file would be refused without
        // -y and would also appear in the list of written files.
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> command = {"--module", plain};
        command.insert(command.end(), c.args.begin(), c.args.end());
        Outcome run = Render(command);
        EXPECT_EQ(run.status, c.status) << run.err;
        // A copy is sorted for the comparison with Written, so that c.files keeps its order and
        // stays paired with c.shows in the loop below. The case with n9 and n10 needs this.
        std::vector<std::string> expected = c.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Written(), expected);
        // The comparison is byte for byte. That works because PNG is lossless and the plain module
        // hands its input through, so a near match would mean a different frame.
        for (size_t i = 0; i < c.shows.size() && i < c.files.size(); ++i)
            EXPECT_EQ(Read(out / c.files[i]).rgba, frames[static_cast<size_t>(c.shows[i] - 1)].rgba)
                << c.files[i] << " should show clip frame " << c.shows[i];
    }
}

// An existing output is replaced with -y only; -n, or no answer to ask for, leaves it as it
// was and says so.
TEST_F(ZythRender, ExistingOutputsAreReplacedOnlyWhenAsked) {
    const std::string dancer = "synthetic:dancer";
    // Runs once with a plain name and once with a numbered pattern, because an output file has to
    // be recognised from its expanded name and not from the pattern.
    for (const char* name : {"x.png", "f%d.png"}) {
        SCOPED_TRACE(name);
        fs::remove_all(out);
        fs::create_directories(out);
        // With the pattern, the file in the way is the second frame's. Looking only at the first
        // name of the sequence would not find it.
        const fs::path existing = out / (std::string(name) == "x.png" ? "x.png" : "f2.png");
        std::ofstream(existing) << "keep me";
        const std::vector<std::string> render = {
            "-i", dancer, "-o", (out / name).string(), "--size", "16x9", "--frames", "2"};
        // The refusals run first and must leave the file untouched, so the run with -y afterwards
        // still has something to replace. A null flag stands for giving neither -y nor -n.
        struct Case {
            const char* flag;
            int status;
            const char* mention;
        };
        for (const Case& c : {Case{"-n", 2, "not overwritten (-n)"}, Case{nullptr, 2, "-y"}}) {
            std::vector<std::string> args = render;
            if (c.flag)
                args.push_back(c.flag);
            Outcome run = Render(args);
            EXPECT_EQ(run.status, c.status) << (c.flag ? c.flag : "neither");
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            // The message must give the expanded path, f2.png and not f%d.png, so that the user
            // knows which file is in the way.
            EXPECT_NE(run.err.find(existing.string()), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
            // Comparing the text proves that the file was not opened for writing, which would have
            // emptied it even if nothing followed.
            EXPECT_EQ(slurp(existing), "keep me");
        }
        std::vector<std::string> args = render;
        args.push_back("-y");
        Outcome run = Render(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // The old content was text that no decoder accepts, so reading a width of 16 shows that a
        // real picture took its place.
        EXPECT_EQ(Read(existing).width, 16);
    }
}

TEST_F(ZythRender, WithoutFfmpegVideoIsAOneLineErrorSayingHowToInstallIt) {
    // PATH is set to this one empty directory, so a search for ffmpeg finds nothing even on a
    // machine that has it installed.
    const std::string empty = (in / "no-tools").string();
    fs::create_directories(empty);
    const std::vector<std::string> cases[] = {
        {"--in", "synthetic:dancer", "--out", (out / "x.mp4").string()},
        {"--in", (in / "clip.mov").string(), "--out", (out / "x.png").string()},
    };
    // The input file has to exist here. Otherwise the error could be about the missing clip and
    // say nothing about ffmpeg.
    std::ofstream(in / "clip.mov") << "never opened";
    for (const std::vector<std::string>& args : cases) {
        // Elements 1 and 3 are the values of --in and --out, so a case that changes the order of
        // its arguments changes this label too.
        SCOPED_TRACE(args[1] + " -> " + args[3]);
        Outcome run = Render(args, "PATH=" + ShellQuoted(empty));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("apt-get install ffmpeg"), std::string::npos) << run.err;
        EXPECT_EQ(Written(), std::vector<std::string>{});
    }
    // Stills need no ffmpeg.
    Outcome run =
        Render({"--in", "synthetic:dancer", "--out", (out / "x.png").string(), "--size", "16x9"},
               "PATH=" + ShellQuoted(empty));
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ZythRender, PatternWritesEveryFrame) {
    struct Case {
        const char* pattern;
        const char* frames;
        std::vector<std::string> files;
    };
    // Numbers start at 1. %03d pads to f001 while %d does not, %% becomes a single percent sign,
    // and a pattern is still numbered when only one frame is written.
    const Case cases[] = {
        {"f%03d.png", "3", {"f001.png", "f002.png", "f003.png"}},
        {"p%%_%d.jpg", "2", {"p%_1.jpg", "p%_2.jpg"}},
        {"one%d.png", "1", {"one1.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        fs::remove_all(out);
        fs::create_directories(out);
        Outcome run = Render({"--in", "synthetic:dancer", "--out", (out / c.pattern).string(),
                              "--size", "64x36", "--frames", c.frames});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Written(), c.files);
        for (const std::string& file : c.files) {
            Png png = Read(out / file);
            EXPECT_EQ(png.width, 64) << file;
            EXPECT_EQ(png.height, 36) << file;
        }
    }
}

// The plain test effect shows the standard uniforms as colours: the last frame of N at F frames
// per second must see time (N - 1) / F, a step of 1 / F, and the bar phase of tempo B.
TEST_F(ZythRender, HostTimeAndBeatFollowFramesFpsAndBpm) {
    const std::string plain = testing_support::TestModulePath("PlainEffect");
    // The output is a still, so it holds the last of five frames: index 4 at 10 fps is 0.4 s, a
    // red of 102, and the step of 0.1 s is a green of 25.5. The tolerance of 1 covers rounding to
    // 8 bits.
    Outcome run = Render({"--module", plain, "--in", "synthetic:dancer", "--out",
                          (out / "clock.png").string(), "--size", "8x4", "--frames", "5", "--fps",
                          "10", "--set", "show=clock"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The option was given as "show=clock" and is reported with the module's own spelling, so
    // names and options are matched without regard to case.
    EXPECT_NE(run.out.find("Show = Clock"), std::string::npos) << run.out;
    Png clock = Read(out / "clock.png");
    ASSERT_EQ(clock.width, 8);
    EXPECT_NEAR(clock.At(3, 2)[0], 0.4 * 255, 1.0); // time
    EXPECT_NEAR(clock.At(3, 2)[1], 0.1 * 255, 1.0); // time step

    // t = 1.5 s at 200 bpm is 1.25 bars: phase 0.25.
    run =
        Render({"--module", plain, "--in", "synthetic:dancer", "--out", (out / "beat.png").string(),
                "--size", "8x4", "--frames", "4", "--fps", "2", "--bpm", "200", "--set", "Show=2"});
    ASSERT_EQ(run.status, 0) << run.err;
    Png beat = Read(out / "beat.png");
    ASSERT_EQ(beat.width, 8);
    EXPECT_NEAR(beat.At(3, 2)[1], 0.25 * 255, 1.0);
}

TEST_F(ZythRender, ImageFilesKeepTheirSizeAndAlpha) {
    // Left half opaque, right half transparent, a half-covered band across the top.
    const int w = 48, h = 32;
    // Starting from zero leaves the transparent pixels black as well as clear; only pixels with
    // some alpha get the colour below.
    std::vector<uint8_t> straight(w * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &straight[(y * w + x) * 4];
            // The band is tested first, so rows 0 to 7 have alpha 128 across the full width. Below
            // them the left 24 columns are opaque and the rest is transparent.
            uint8_t alpha = y < 8 ? 128 : x < w / 2 ? 255 : 0;
            if (alpha) {
                p[0] = 200, p[1] = 100, p[2] = 50, p[3] = alpha;
            }
        }
    ASSERT_TRUE(
        stbi_write_png((in / "keyed.png").string().c_str(), w, h, 4, straight.data(), w * 4));
    Outcome run =
        Render({"--in", (in / "keyed.png").string(), "--out", (out / "keyed.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    Png keyed = Read(out / "keyed.png");
    ASSERT_EQ(keyed.width, w);
    ASSERT_EQ(keyed.height, h);
    // One sample from each region, away from its edges so that filtering cannot mix two of them.
    // The half-covered band may move by a few steps, but full and zero coverage have to come back
    // exactly.
    EXPECT_NEAR(keyed.At(24, 3)[3], 128, 3);
    EXPECT_EQ(keyed.At(10, 20)[3], 255);
    EXPECT_EQ(keyed.At(38, 20)[3], 0);

    // JPEG has no alpha, so this file carries only the colours, and its render must be opaque
    // everywhere. The size of 40x20 also has other proportions than 48x32, which shows that --size
    // is followed exactly.
    ASSERT_TRUE(stbi_write_jpg((in / "photo.jpg").string().c_str(), w, h, 4, straight.data(), 90));
    run = Render({"--in", (in / "photo.jpg").string(), "--out", (out / "photo.png").string(),
                  "--size", "40x20"});
    ASSERT_EQ(run.status, 0) << run.err;
    Png photo = Read(out / "photo.png");
    ASSERT_EQ(photo.width, 40);
    ASSERT_EQ(photo.height, 20);
    // Starts at byte 3 and steps by 4, so it visits the alpha of each pixel.
    for (size_t i = 3; i < photo.rgba.size(); i += 4)
        ASSERT_EQ(photo.rgba[i], 255) << "pixel " << i / 4;

    run = Render({"--in", (in / "keyed.png").string(), "--out", (out / "keyed.jpg").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the header is read. Three channels show that the transparent input was written as an
    // ordinary colour JPEG.
    int jw = 0, jh = 0, channels = 0;
    ASSERT_TRUE(stbi_info((out / "keyed.jpg").string().c_str(), &jw, &jh, &channels));
    EXPECT_EQ(jw, w);
    EXPECT_EQ(jh, h);
    EXPECT_EQ(channels, 3);
}

// Exit status 1 means that the module failed, as distinct from 2 for a wrong command line. Here
// the arguments are valid: one module loads but cannot be instantiated, and the other file does
// not exist.
TEST_F(ZythRender, ModuleFailuresExitOneAndWriteNothing) {
    struct Case {
        std::string module;
        const char* mentions;
    };
    const Case cases[] = {
        {testing_support::TestModulePath("BrokenEffect"), "failed to instantiate"},
        {(in / "NoSuchModule.so").string(), "NoSuchModule"},
    };
    const std::vector<std::string> modes[] = {
        {"--in", "synthetic:dancer", "--out", (out / "x.png").string()}, {"--bench"}};
    for (const Case& c : cases)
        for (std::vector<std::string> args : modes) {
            SCOPED_TRACE(c.module + " " + args[0]);
            // `args` is a copy made by the loop, so adding to it leaves `modes` as it was for the
            // next module.
            args.insert(args.end(), {"--module", c.module, "--size", "32x18"});
            Outcome run = Render(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
            EXPECT_EQ(Written(), std::vector<std::string>{});
        }
}

// The number on the bench table's row that starts with this label.
std::optional<double> benchRow(const std::string& table, const std::string& label) {
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // The match includes the space after the label, so "plugin" does not pick up the
        // "plugin/copy" row. Calling rfind with position 0 tests only the start of the line.
        if (line.rfind("  " + label + " ", 0) != 0)
            continue;
        // Skips what was just matched: two spaces, the label and one space, which is the label's
        // length plus 3.
        std::istringstream rest(line.substr(label.size() + 3));
        double value = 0;
        // A matching row without a number after the label is passed over and the search goes on.
        // If no row gives a number the result is nullopt, which the callers tell apart from a
        // measured 0.
        if (rest >> value)
            return value;
    }
    return std::nullopt;
}

TEST_F(ZythRender, BenchTimesTheModuleBesideACopyPassWithItsPassGroups) {
    Outcome run = Render({"--bench", "--size", "64x36", "--frames", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the module's pass-time lines are read, not shown";
    for (const char* shown : {"  size          64x36\n", "  frames        30 timed",
                              "  render scale  1 (internal 64x36)\n", "  GL renderer   "})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;

    std::optional<double> plugin = benchRow(run.out, "plugin");
    std::optional<double> copy = benchRow(run.out, "copy pass");
    std::optional<double> ratio = benchRow(run.out, "plugin/copy");
    // All three rows have to be there before the dereferences below. A missing one stops the test
    // and shows the whole table.
    ASSERT_TRUE(plugin && copy && ratio) << run.out;
    EXPECT_GT(*plugin, 0);
    EXPECT_TRUE(std::isfinite(*plugin));
    // The copy pass may be quick enough to print as 0, so only the plugin's own time is required
    // to be above it.
    EXPECT_GE(*copy, 0);
    EXPECT_TRUE(std::isfinite(*copy));
    EXPECT_GE(*ratio, 0);
    // Both times are printed rounded, so the quotient of two printed values is only roughly the
    // printed ratio. Below 0.01 the rounding would swamp it. Above that, the allowance is 5 per
    // cent plus 0.1: for a ratio of 20 that is 1.1.
    if (*copy >= 0.01) { // the printed digits carry the ratio to a few per cent
        EXPECT_NEAR(*ratio, *plugin / *copy, 0.05 * *ratio + 0.1) << run.out;
    }

    // The total printed as "all" must be the sum of the groups. Each group is rounded on its own,
    // so the sum may be off by up to 0.01.
    double sum = 0;
    for (const char* group : {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"}) {
        std::optional<double> ms = benchRow(run.out, group);
        ASSERT_TRUE(ms) << group << "\n" << run.out;
        EXPECT_TRUE(std::isfinite(*ms) && *ms >= 0) << group << " " << *ms;
        sum += *ms;
    }
    // The loop above has already asserted that this row exists, so dereferencing it directly is
    // sound.
    EXPECT_GT(*benchRow(run.out, "fields"), 0) << "the mask field runs on every frame";
    std::optional<double> all = benchRow(run.out, "all");
    ASSERT_TRUE(all) << run.out;
    EXPECT_NEAR(*all, sum, 0.01);

    // A module without the pass timer is still timed.
    run = Render({"--bench", "--module", testing_support::TestModulePath("PlainEffect"), "--size",
                  "8x4", "--frames", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(benchRow(run.out, "plugin")) << run.out;
    // The pass groups come from what the module itself reports. One that reports nothing gets a
    // note in their place and no rows of zeros.
    EXPECT_NE(run.out.find("not reported"), std::string::npos) << run.out;
    EXPECT_FALSE(benchRow(run.out, "fields")) << run.out;
}

// With a debris material the whole debris frame shows in its own slot.
TEST_F(ZythRender, BenchShowsTheDebrisFrameInItsSlot) {
    // A single frame is enough: the row must be above zero, not merely present, once a material is
    // chosen.
    Outcome run =
        Render({"--bench", "--size", "64x16", "--frames", "1", "--set", "Material=Sparks"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::optional<double> debris = benchRow(run.out, "debris");
    ASSERT_TRUE(debris) << run.out;
    EXPECT_GT(*debris, 0.0) << run.out;
}

// ffprobe's view of a file's first video stream, "key" -> "value"; frames counted by decoding.
std::map<std::string, std::string> probe(const fs::path& file, const fs::path& scratch) {
    // The report goes to the caller's scratch directory, never beside the clip, so it is not
    // counted among the written files.
    const fs::path report = scratch / "probe.txt";
    std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                          "stream=codec_name,width,height,pix_fmt,nb_read_frames -of "
                          "default=noprint_wrappers=1 " +
                          ShellQuoted(file.string()) + " >" + ShellQuoted(report.string());
    std::map<std::string, std::string> fields;
    // A failure gives an empty map. Callers use info["key"], which yields an empty string for a
    // missing entry, so a clip that cannot be read fails their comparisons and does not crash the
    // test.
    if (std::system(command.c_str()) != 0)
        return fields;
    // ffprobe prints one key=value pair per line here. The split is at the first equals sign, so a
    // value may contain another.
    std::istringstream lines(slurp(report));
    for (std::string line; std::getline(lines, line);)
        if (size_t equals = line.find('='); equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    return fields;
}

// The plain effect at Gain 1 hands its input through, so a clip of the dancer goes out and
// back through each format, and the frames that return are compared with the ones that left.
TEST_F(ZythRender, VideoRoundTripKeepsSizeFrameCountAndAlpha) {
    const std::string plain = testing_support::TestModulePath("PlainEffect");
    // These five PNG files are the reference. The clips are made from them and not from a fresh
    // render of the dancer, so any difference found later comes from the video format.
    Outcome run =
        Render({"--module", plain, "--in", "synthetic:dancer", "--out", (in / "f%02d.png").string(),
                "--size", "96x54", "--frames", "5", "--fps", "10"});
    ASSERT_EQ(run.status, 0) << run.err;

    // What each format may lose. The ProRes clip has to keep alpha within one 8-bit step. The WebM
    // clip may be far off at single outline pixels, up to 64, but by no more than 1 on average.
    struct Case {
        const char* file;
        const char* codec;
        const char* pixelFormat; // with alpha; VP9 keeps its alpha beside the picture
        int worstAlpha;          // lossy VP9 blurs the outline a little
        double meanAlpha;
    };
    for (const Case& c : {Case{"clip.mov", "prores", "yuva444p12le", 1, 0.1},
                          Case{"clip.webm", "vp9", nullptr, 64, 1.0}}) {
        SCOPED_TRACE(c.file);
        const fs::path clip = out / c.file;
        // A PNG sequence in: its frames at the rate given.
        run = Render({"--module", plain, "--in", (in / "f%02d.png").string(), "--fps", "10",
                      "--out", clip.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> info = probe(clip, root);
        EXPECT_EQ(info["codec_name"], c.codec);
        EXPECT_EQ(info["width"], "96");
        EXPECT_EQ(info["height"], "54");
        EXPECT_EQ(info["nb_read_frames"], "5");
        // A null format skips this check for WebM.
        if (c.pixelFormat) {
            EXPECT_EQ(info["pix_fmt"], c.pixelFormat);
        }

        // And back: rate, size and length come from the clip.
        const fs::path back = root / ("back_" + std::string(c.file));
        fs::create_directories(back);
        run = Render(
            {"--module", plain, "--in", clip.string(), "--out", (back / "g%02d.png").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        for (int i = 0; i < 5; ++i) {
            char name[16];
            // Holds the number and extension shared by both sequences, so that f01.png is paired
            // with g01.png.
            std::snprintf(name, sizeof name, "%02d.png", i + 1);
            Png sent = Read(in / ("f" + std::string(name)));
            Png got = Read(back / ("g" + std::string(name)));
            ASSERT_EQ(got.width, 96);
            ASSERT_EQ(got.height, 54);
            // `worst` and `sum` measure how far alpha moved. `clear` and `solid` count fully
            // transparent and fully opaque pixels, since a picture that is slightly grey
            // throughout could still pass a test of the average.
            int worst = 0, clear = 0, solid = 0;
            double sum = 0;
            for (size_t p = 3; p < got.rgba.size(); p += 4) {
                // Both bytes are widened to int before the subtraction, so 0 - 255 gives -255 and
                // not a wrapped value.
                worst = std::max(worst, std::abs(got.rgba[p] - sent.rgba[p]));
                sum += std::abs(got.rgba[p] - sent.rgba[p]);
                clear += got.rgba[p] == 0;
                solid += got.rgba[p] == 255;
            }
            EXPECT_LE(worst, c.worstAlpha) << name;
            EXPECT_LE(sum / (96 * 54), c.meanAlpha) << name;
            // Half of the 96 * 54 = 5184 pixels is 2592: more than that must be exactly clear.
            EXPECT_GT(clear, 96 * 54 / 2) << name << ": the background stays transparent";
            EXPECT_GT(solid, 100) << name << ": the figure stays opaque";
        }
        // Five frames went in, so a sixth file would mean that the clip's length was misread.
        EXPECT_FALSE(fs::exists(back / "g06.png"));
    }

    // Shared as H.264: a player sees every frame, at even sides.
    run = Render({"--module", plain, "--in", "synthetic:dancer", "--out",
                  (out / "share.mp4").string(), "--size", "95x53", "--frames", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> info = probe(out / "share.mp4", root);
    EXPECT_EQ(info["codec_name"], "h264");
    EXPECT_EQ(info["pix_fmt"], "yuv420p");
    EXPECT_EQ(info["width"], "96");
    EXPECT_EQ(info["height"], "54");
    EXPECT_EQ(info["nb_read_frames"], "7");

    // A picture smaller than the render reaches the module in the corner of a larger texture,
    // as many hosts hand it over, and still fills the frame: four times the coverage.
    run = Render({"--module", plain, "--in", (out / "clip.mov").string(), "--size", "192x108",
                  "--frames", "1", "--out", (out / "big.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Adds up the alpha of all pixels as a measure of how much of the frame the figure fills,
    // which holds across sizes where a pixel-by-pixel comparison cannot.
    auto coverage = [](const Png& png) {
        double sum = 0;
        for (size_t p = 3; p < png.rgba.size(); p += 4)
            sum += png.rgba[p];
        return sum;
    };
    Png big = Read(out / "big.png");
    ASSERT_EQ(big.width, 192);
    // 192x108 is twice 96x54 along each side, so the figure should cover four times as much. A
    // picture drawn only in a corner would stay near one times. The 5 per cent allows for
    // filtering at the outline.
    const double expected = 4.0 * coverage(Read(in / "f01.png"));
    EXPECT_NEAR(coverage(big), expected, 0.05 * expected);

    // --fps resamples the clip: 0.5 s at 10 fps is 10 frames at 20 fps, and --duration
    // lengthens it by holding the last frame.
    run = Render({"--module", plain, "--in", (out / "clip.mov").string(), "--fps", "20", "--out",
                  (out / "twice.mov").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(probe(out / "twice.mov", root)["nb_read_frames"], "10");
    run = Render({"--module", plain, "--in", (out / "clip.mov").string(), "--duration", "1",
                  "--out", (out / "held.mov").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(probe(out / "held.mov", root)["nb_read_frames"], "10");
}

// -o - writes a NUT stream of straight RGBA on standard output, and nothing else goes there:
// ffmpeg reads it back with the frame count, size, pictures and alpha the PNG files have.
TEST_F(ZythRender, DashOutputIsANutStreamAloneOnStandardOutput) {
    const std::string plain = testing_support::TestModulePath("PlainEffect");
    // These settings are shared by the run that writes files and the one that writes to standard
    // output, so their pictures must agree. A gain other than 1 also gives the log a setting to
    // report.
    const std::vector<std::string> render = {"--module", plain,   "-i",    "synthetic:dancer",
                                             "--size",   "32x18", "--fps", "10",
                                             "--frames", "4",     "--set", "Gain=0.8"};
    std::vector<std::string> args = render;
    args.insert(args.end(), {"-o", (out / "p%d.png").string()});
    Outcome run = Render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    args = render;
    args.insert(args.end(), {"-o", "-"});
    run = Render(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // With the stream on standard output, the usual report of settings and the final line have to
    // move to standard error; mixed into the stream they would corrupt it.
    EXPECT_NE(run.err.find("Gain = 0.8"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("wrote - (4 frames 32x18"), std::string::npos) << run.err;
    // The captured standard output is itself the video file, so it is probed where Render left it.
    // Another Render call before this would overwrite it.
    std::map<std::string, std::string> info = probe(root / "stdout", root);
    EXPECT_EQ(info["codec_name"], "rawvideo");
    EXPECT_EQ(info["pix_fmt"], "rgba");
    EXPECT_EQ(info["width"], "32");
    EXPECT_EQ(info["height"], "18");
    EXPECT_EQ(info["nb_read_frames"], "4");
    const std::string decode = "ffmpeg -v error -i " + ShellQuoted((root / "stdout").string()) +
                               " " + ShellQuoted((in / "back%d.png").string());
    ASSERT_EQ(std::system(decode.c_str()), 0);
    // Raw RGBA in the stream and PNG on disk are both lossless, so the pictures have to match byte
    // for byte, alpha included.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(Read(in / ("back" + std::to_string(i) + ".png")).rgba,
                  Read(out / ("p" + std::to_string(i) + ".png")).rgba)
            << "frame " << i;
}

// ffmpeg | zyth-render -i - -o - | ffmpeg: the frames come through in number, size and
// picture as zyth-render draws them from the same frames in files.
TEST_F(ZythRender, PipesBetweenTwoFfmpegProcessesKeepEveryFrame) {
    const std::string plain = testing_support::TestModulePath("PlainEffect");
    // Makes the source frames. The next run renders them from files to give the reference
    // pictures, and the pipeline then sends the same sources through standard input and output.
    Outcome run = Render({"--module", plain, "-i", "synthetic:dancer", "--size", "32x18", "--fps",
                          "10", "--frames", "5", "-o", (in / "f%d.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Render({"--module", plain, "-i", (in / "f%d.png").string(), "--fps", "10", "-o",
                  (out / "p%d.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pipeline =
        "ffmpeg -v error -framerate 10 -i " + ShellQuoted((in / "f%d.png").string()) +
        " -c:v rawvideo -pix_fmt rgba -f nut - | " + ShellQuoted(ZYTH_RENDER_PATH) + " --module " +
        ShellQuoted(plain) + " -i - -o - --fps 10 2>" + ShellQuoted((root / "stderr").string()) +
        " | ffmpeg -v error -i - " + ShellQuoted((root / "back%d.png").string());
    // The shell reports the status of the last command in a pipeline, here the second ffmpeg. The
    // renderer in the middle is therefore judged by its message, which is kept apart from the
    // messages of the other two.
    ASSERT_EQ(std::system(pipeline.c_str()), 0) << slurp(root / "stderr");
    EXPECT_NE(slurp(root / "stderr").find("wrote - (5 frames 32x18 at 10 fps)"), std::string::npos)
        << slurp(root / "stderr");
    // Together with the five files read below, this pins the count to exactly five.
    EXPECT_FALSE(fs::exists(root / "back6.png"));
    for (int i = 1; i <= 5; ++i) {
        const Png back = Read(root / ("back" + std::to_string(i) + ".png"));
        EXPECT_EQ(back.width, 32);
        EXPECT_EQ(back.height, 18);
        EXPECT_EQ(back.rgba, Read(out / ("p" + std::to_string(i) + ".png")).rgba) << "frame " << i;
    }
}

// A grey picture through the plain effect: Gain keyed 0 -> 2 over the first second scales it
// linearly; Show steps from the picture to the beat colours at 0.5 s, whose green is the bar
// phase of 60 bpm (a bar every 4 s). The contact sheet shows frames 0, 2 and 4 in its cells.
TEST_F(ZythRender, KeysInterpolateOptionsStepAndTheBeatAdvances) {
    const int w = 32, h = 16;
    // Every byte starts as 60, then each alpha is raised to 255. With an opaque picture the gain
    // shows directly in the colour values.
    std::vector<uint8_t> grey(w * h * 4, 60);
    for (size_t i = 3; i < grey.size(); i += 4)
        grey[i] = 255;
    ASSERT_TRUE(stbi_write_png((in / "grey.png").string().c_str(), w, h, 4, grey.data(), w * 4));
    // The Show keys are given with the later time first, so the result also depends on keys being
    // put in order of time. Nine frames at 8 fps put the last one at exactly 1 s, on the last Gain
    // key, and numbering from 0 makes each file's number its frame index.
    Outcome run = Render({"--module",
                          testing_support::TestModulePath("PlainEffect"),
                          "--in",
                          (in / "grey.png").string(),
                          "--out",
                          (out / "k%d.png").string(),
                          "--start-number",
                          "0",
                          "--frames",
                          "9",
                          "--fps",
                          "8",
                          "--bpm",
                          "60",
                          "--key",
                          "0:Gain=0",
                          "--key",
                          "1:Gain=2",
                          "--key",
                          "0.5:Show=Beat",
                          "--key",
                          "0:Show=Input",
                          "--contact-sheet",
                          (out / "sheet.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Frame i at t = i / 8: gain 2t until the option steps at frame 4.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Png frame = Read(out / ("k" + std::to_string(i) + ".png"));
        const uint8_t* p = frame.At(w / 2, h / 2);
        // Frame 3 is at 0.375 s, where the gain is 0.75 and the grey 60 becomes 45.
        EXPECT_NEAR(p[0], 60 * 2 * (i / 8.0), 1.0);
        EXPECT_NEAR(p[1], 60 * 2 * (i / 8.0), 1.0);
    }
    for (int i = 4; i < 9; ++i) {
        SCOPED_TRACE(i);
        const Png frame = Read(out / ("k" + std::to_string(i) + ".png"));
        const uint8_t* p = frame.At(w / 2, h / 2);
        EXPECT_EQ(p[0], 255) << "bpm / 255, saturated";
        // At 60 bpm a bar of four beats lasts 4 s. Frame 8 at 1 s is a quarter of the way through
        // it, so green is 63.75.
        EXPECT_NEAR(p[1], (i / 8.0) / 4 * 255, 1.0) << "bar phase";
    }

    // With nine frames each one has its own cell, so the cell number can be used as the frame
    // number in the loop below.
    const std::vector<int> shown = zyth_render::SheetFrames(9);
    ASSERT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Cell positions come from the sheet's own layout function, so the test keeps working when
    // margins or thumbnail sizes change.
    const zyth_render::SheetLayout layout = zyth_render::LayoutSheet({w, h}, 9);
    Png sheet = Read(out / "sheet.png");
    ASSERT_EQ(sheet.width, layout.sheet.width);
    ASSERT_EQ(sheet.height, layout.sheet.height);
    // Cells 3 and 4 lie on either side of the step to the beat colours, and 0 and 8 are the ends.
    // A sheet that is one frame out of place would show the wrong colour at the step.
    for (int cell : {0, 3, 4, 8}) {
        SCOPED_TRACE(cell);
        const Png png = Read(out / ("k" + std::to_string(cell) + ".png"));
        const uint8_t* frame = png.At(w / 2, h / 2);
        // Compares the middle of the thumbnail with the middle of the frame. The picture is one
        // flat colour, so scaling it down does not change the value.
        const uint8_t* thumb = sheet.At(layout.CellX(cell) + layout.thumb.width / 2,
                                        layout.CellY(cell) + layout.thumb.height / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(thumb[c], frame[c], 1.0) << c;
    }
}

// A look sets its lines as --set does, before any --set; a keys file adds its keys as --key
// does and, with no length given, the render lasts until its last key.
TEST_F(ZythRender, LookAndKeysFilesReadAsTheirCommandLineForms) {
    const int w = 8, h = 8;
    std::vector<uint8_t> grey(w * h * 4, 60);
    for (size_t i = 3; i < grey.size(); i += 4)
        grey[i] = 255;
    ASSERT_TRUE(stbi_write_png((in / "grey.png").string().c_str(), w, h, 4, grey.data(), w * 4));
    // The look file contains a comment, a blank line and spaces around one equals sign, all of
    // which must be accepted.
    std::ofstream(in / "a.look") << "# saved by zyth-live\n\nGain = 1.5\nShow=Input\n";
    // One key is written with --key in front and one without, since both forms are allowed in the
    // same file.
    std::ofstream(in / "a.keys") << "--key 0:Gain=0\n1:Gain=2\n";
    const std::string module = testing_support::TestModulePath("PlainEffect");
    const std::string grey_png = (in / "grey.png").string();

    Outcome run = Render({"--module", module, "--in", grey_png, "--out",
                          (out / "look.png").string(), "--look", (in / "a.look").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // 60 times the look's gain of 1.5 is 90. In the next run --set Gain=0.5 wins over the look and
    // gives 30.
    EXPECT_NEAR(Read(out / "look.png").At(w / 2, h / 2)[0], 90, 1.0);
    run = Render({"--module", module, "--in", grey_png, "--out", (out / "set.png").string(),
                  "--look", (in / "a.look").string(), "--set", "Gain=0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NEAR(Read(out / "set.png").At(w / 2, h / 2)[0], 30, 1.0) << "--set comes after";

    run = Render({"--module", module, "--in", grey_png, "--out", (out / "k%d.png").string(),
                  "--start-number", "0", "--fps", "8", "--keys", (in / "a.keys").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The last key is at 1 s and the rate is 8 fps, so frames 0 to 8 make nine files. The other
    // two are look.png and set.png from the runs above.
    EXPECT_EQ(Written().size(), 2u + 9u) << "frames 0 .. 8, the last at the last key";
    // Frame 4 is at 0.5 s, halfway between the keys: gain 1 leaves the grey at 60. Frame 8 is on
    // the last key, where gain 2 makes it 120.
    EXPECT_NEAR(Read(out / "k4.png").At(w / 2, h / 2)[0], 60, 1.0);
    EXPECT_NEAR(Read(out / "k8.png").At(w / 2, h / 2)[0], 120, 1.0);
}

// A show zyth-live recorded at 90 frames a second for 0.9 s, at 96x54: it renders as long as
// it lasted and at its size, at the output's rate, each frame the show's latest by then (the
// clock the module was given shows which), the last frame the show's last; --fps and --size
// change only the rate and the size.
TEST_F(ZythRender, ARecordedShowRendersAtItsLengthAndSize) {
    const std::string plain = testing_support::TestModulePath("PlainEffect");
    const fs::path keys = in / "show.keys";
    {
        // The inner block closes the file before the renderer is started; otherwise the end of the
        // text could still be in the stream's buffer.
        std::ofstream show(keys);
        show << "--size 96x54\n--key 0.000000:Show=Clock\n";
        // Frames 0 to 80 at 90 per second, so the last one is at 80 / 90 = 0.889 s. The key at 0.9
        // s after them marks the end of the show.
        for (int j = 0; j < 81; ++j) {
            char line[96];
            std::snprintf(line, sizeof line, "--frame %.6f host=%.6f input=%.6f bpm=120 phase=0\n",
                          j / 90.0, j / 90.0, j / 90.0);
            show << line;
        }
        show << "--key 0.900000:Gain=1\n";
    }
    // The frame count is the show's 0.9 s times the output rate: 54 at 60 fps and 9 at 10 fps.
    // Changing the size must leave it alone.
    struct Case {
        std::vector<std::string> args;
        const char* frames; // at 60 fps, the dancer's rate, unless --fps says
        const char* width;
        const char* height;
    };
    for (const Case& c : {Case{{}, "54", "96", "54"}, Case{{"--fps", "10"}, "9", "96", "54"},
                          Case{{"--size", "64x36"}, "54", "64", "36"}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const fs::path clip = out / "show.mp4";
        // -y is needed because each case writes to the same clip.
        std::vector<std::string> args = {"--module", plain,         "--in",  "synthetic:dancer",
                                         "--keys",   keys.string(), "--out", clip.string(),
                                         "-y"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = Render(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> info = probe(clip, root);
        EXPECT_EQ(info["nb_read_frames"], c.frames);
        EXPECT_EQ(info["width"], c.width);
        EXPECT_EQ(info["height"], c.height);
    }

    Outcome run =
        Render({"--module", plain, "--in", "synthetic:dancer", "--keys", keys.string(), "--fps",
                "10", "--start-number", "0", "--out", (out / "f%d.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const Png frame = Read(out / ("f" + std::to_string(k) + ".png"));
        ASSERT_EQ(frame.width, 96);
        // Output frame k at 10 fps falls on recorded frame 9k, whose clock reads k / 10. The last
        // output frame is the exception: at 0.8 s it would show 204, but it has to show the end of
        // the show, 80 / 90, which is 227.
        const double shown = k == 8 ? 80 / 90.0 : k / 10.0;
        EXPECT_NEAR(frame.At(48, 27)[0], shown * 255, 1.0);
    }
}

#if !defined(_WIN32)
// Ctrl-C during a long render: the clip written so far is complete and playable.
TEST_F(ZythRender, InterruptedRenderLeavesAPlayableClip) {
    const fs::path clip = out / "long.mov";
    const std::string plain = testing_support::TestModulePath("PlainEffect");
    std::vector<std::string> args = {ZYTH_RENDER_PATH,   "--module", plain,        "--in",
                                     "synthetic:dancer", "--size",   "32x18",      "--frames",
                                     "100000",           "--out",    clip.string()};
    // These pointers lead into the strings of `args`, which must therefore stay unchanged until
    // the process has been spawned. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = (root / "stderr").string();
    // Only standard error is redirected, for the message checked below. File descriptor 2 is
    // opened in the child, so the test's own output is unaffected.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // Spawned without a shell so that `pid` is the renderer itself. With a shell in between, the
    // signal could end the shell and leave the render running.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Interrupt once frames are reaching the file.
    auto written = [&] {
        for (const fs::directory_entry& entry : fs::directory_iterator(out))
            if (entry.is_regular_file() && entry.file_size() > 0)
                return true;
        return false;
    };
    // Checks every 50 ms for up to 600 rounds, about 30 s, before going on regardless. A fixed
    // delay would be too short on a slow machine and wasteful on a fast one.
    for (int wait = 0; wait < 600 && !written(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The first bytes may be no more than a header, so a little longer is allowed for whole frames
    // to follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGINT);
    int status = 0;
    // Waiting for the exit comes before any look at the files, since the clip is finished only
    // while the renderer shuts down.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // 128 plus signal number 2, the usual status for a program stopped by Ctrl-C. WIFEXITED above
    // requires a normal exit, so the renderer has to catch the signal and not die from it.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string message = slurp(err);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("interrupted after"), std::string::npos) << message;
    EXPECT_EQ(Written(), std::vector<std::string>{"long.mov"}) << "no temporary file is left";
    std::map<std::string, std::string> info = probe(clip, root);
    // An unreadable clip gives an empty string here, which atoi turns into 0, and the check for
    // more than 0 frames then fails.
    const int frames = std::atoi(info["nb_read_frames"].c_str());
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 100000);
    // The number of frames in the message has to equal the number ffprobe decodes from the file,
    // so frames that were drawn but never reached the clip may not be counted.
    EXPECT_NE(message.find("after " + std::to_string(frames) + " of 100000"), std::string::npos)
        << message;
}
#endif

} // namespace
