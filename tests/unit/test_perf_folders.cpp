// Where the performance log goes: the candidate folders, the marker scan, the line's clock.
#include "diagnostics/PerfLog.h"
#include "platform/Platform.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ScopedVariable;
using testing_support::TemporaryFolder;

TEST(PerfLogFolders, FollowTheUsersDocumentsFolder) {
    TemporaryFolder home;
    const std::string root = home.path.string();
    ScopedVariable homeVariable("HOME", root.c_str());
    ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
    struct Case {
        const char* xdg;
        const char* home;
        std::vector<std::string> expected;
    };
    // An absolute XDG_DOCUMENTS_DIR wins over HOME. Empty or relative values fall through to
    // Documents under HOME, and with neither variable the list is empty rather than holding a path
    // built from nothing.
    const Case cases[] = {
        {"/media/shows", root.c_str(), {"/media/shows/ZythFX/"}},
        {nullptr, root.c_str(), {root + "/Documents/ZythFX/"}},
        {"", root.c_str(), {root + "/Documents/ZythFX/"}},
        {"shows", root.c_str(), {root + "/Documents/ZythFX/"}}, // relative: invalid, as unset
        {nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        documents.Set(c.xdg);
        homeVariable.Set(c.home);
        EXPECT_EQ(diagnostics::PerfLogCandidateFolders(), c.expected)
            << "XDG_DOCUMENTS_DIR " << (c.xdg ? c.xdg : "unset");
    }
    // Listing the folders never creates one.
    EXPECT_FALSE(std::filesystem::exists(home.path / "Documents"));
}

TEST(PerfLogFolders, FirstMarkerWinsAndFxPerfAloneTakesTheFirstCandidate) {
    TemporaryFolder root;
    // The slash at the end belongs to the folder's form: file names are appended to it directly,
    // as with "perf_on" below.
    const std::string first = (root.path / "first").string() + "/";
    const std::string second = (root.path / "second").string() + "/";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    struct Case {
        bool markerInFirst, markerInSecond, perfVariable;
        bool wanted;
        std::string folder;
    };
    // A marker outranks the variable: with one only in the second folder, that folder is taken
    // even when the variable is set. The variable decides only when no marker exists, and without
    // either the folder stays empty.
    const Case cases[] = {
        {false, false, false, false, ""},   {false, false, true, true, first},
        {false, true, false, true, second}, {false, true, true, true, second},
        {true, true, false, true, first},
    };
    for (const Case& c : cases) {
        // Markers of the previous case have to go first, or they would decide this one. Removing a
        // file that does not exist is not an error here.
        std::filesystem::remove(first + "perf_on");
        std::filesystem::remove(second + "perf_on");
        // The unnamed stream creates an empty file and closes it at the end of the statement, so
        // the marker is there before the scan.
        if (c.markerInFirst)
            std::ofstream(first + "perf_on");
        if (c.markerInSecond)
            std::ofstream(second + "perf_on");
        diagnostics::PerfScanResult result =
            diagnostics::ScanForPerfMarker(c.perfVariable, {first, second});
        EXPECT_EQ(result.wanted, c.wanted) << c.markerInFirst << c.markerInSecond << c.perfVariable;
        EXPECT_EQ(result.folder, c.folder) << c.markerInFirst << c.markerInSecond << c.perfVariable;
    }
    // No candidate at all: FX_PERF still switches the log on, into the current directory.
    diagnostics::PerfScanResult bare = diagnostics::ScanForPerfMarker(true, {});
    EXPECT_TRUE(bare.wanted);
    EXPECT_EQ(bare.folder, "");
}

// A log must never stop a show: a FIFO as the log file, read or not, gets no line and the
// write does not wait; a regular file gets each line appended.
TEST(PlatformAppend, WritesOnlyToRegularFilesAndNeverWaits) {
    TemporaryFolder folder;
    const std::string fifo = (folder.path / "perf.log").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing normally blocks until someone reads it. The append therefore runs
    // on another thread, and the time limit below turns a hang into a failed test.
    auto append =
        std::async(std::launch::async, [&] { return platform::appendToFile(fifo, "line\n"); });
    if (append.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "appending to a FIFO nobody reads waits for a reader";
        // Opening the reading end lets a blocked writer go on. Without it the wait below, and the
        // future's destructor after it, would never return.
        const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        append.wait();
        close(release);
    } else {
        EXPECT_FALSE(append.get());
    }
    // With a reader present, an open for writing would succeed at once, so the refusal below has
    // to come from the file being a FIFO and not from the missing reader.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(platform::appendToFile(fifo, "line\n"));
    char byte = 0;
    // Reading an empty FIFO with no writer returns 0 at once; a line left behind by either append
    // would return 1.
    EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO received a line";
    close(reader);

    const std::string file = (folder.path / "regular.log").string();
    // The file does not exist yet, so the first append has to create it and the second has to keep
    // what is there.
    EXPECT_TRUE(platform::appendToFile(file, "a\n"));
    EXPECT_TRUE(platform::appendToFile(file, "b\n"));
    std::ifstream written(file);
    std::string all((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "a\nb\n");
}

TEST(PlatformTime, LocalDateTimeFollowsTheTimeZone) {
    {
        ScopedVariable zone("TZ", "UTC");
        // The C library keeps the zone it has read, so each change of TZ is followed by tzset()
        // before a time is converted.
        tzset();
        const int64_t instant = 1'700'000'000'250'000'000; // 2023-11-14 22:13:20.25 UTC
        EXPECT_EQ(platform::localDateTime(instant), "2023-11-14 22:13:20");
        zone.Set("EET-2"); // two hours east of UTC, past midnight
        tzset();
        EXPECT_EQ(platform::localDateTime(instant), "2023-11-15 00:13:20");
        // Half a second before the epoch belongs to second -1. Integer division would cut it to 0
        // and give 02:00:00.
        EXPECT_EQ(platform::localDateTime(-500'000'000), "1970-01-01 01:59:59"); // rounds down
    }
    // This stands after the block so that `zone` is already destroyed and the library reads TZ as
    // it is then, not the zone set above.
    tzset();
}

} // namespace
