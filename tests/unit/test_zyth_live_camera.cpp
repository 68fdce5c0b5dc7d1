// A camera on zyth-live's command line: only a plain device path under /dev reaches ffmpeg, and
// only as the v4l2 demuxer's input.
#include "CameraInput.h"

#include <gtest/gtest.h>

using namespace zyth_live;

TEST(CameraInput, DevicePathsUnderDevBecomeTheV4l2Input) {
    const struct {
        const char* input;
        const char* device;
    } accepted[] = {
        {"v4l2:/dev/video0", "/dev/video0"},
        {"v4l2:/dev/v4l/by-id/usb-cam-video-index0", "/dev/v4l/by-id/usb-cam-video-index0"},
    };
    for (const auto& c : accepted) {
        std::string error;
        const std::optional<std::vector<std::string>> input = CameraInput(c.input, &error);
        ASSERT_TRUE(input) << c.input << ": " << error;
        EXPECT_EQ(*input, (std::vector<std::string>{"-f", "v4l2", "-i", c.device})) << c.input;
    }
}

TEST(CameraInput, AnythingButAPlainPathUnderDevIsRefused) {
    for (const char* input : {
             "v4l2:",                   // no device
             "v4l2:video0",             // relative
             "v4l2:-i",                 // an option
             "v4l2:/dev",               // the folder itself
             "v4l2:/dev/",              // no name
             "v4l2:/devices/video0",    // only a prefix of /dev
             "v4l2:/srv/video0",        // outside /dev
             "v4l2:/dev/../etc/passwd", // out again
             "v4l2:/dev/./video0",      // not written plainly
             "v4l2:/dev//video0",       // a doubled slash
             "v4l2:/dev/video0/",       // a folder
             "v4l2:file:/dev/video0",   // a protocol
             "v4l2:pipe:0",             // another protocol
             "/dev/video0",             // not a camera name at all
         }) {
        std::string error;
        EXPECT_FALSE(CameraInput(input, &error)) << input;
        EXPECT_NE(error.find("absolute path under /dev"), std::string::npos)
            << input << ": " << error;
    }
}
