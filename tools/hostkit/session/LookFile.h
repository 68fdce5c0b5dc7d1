#pragma once
// A look: the values of a module's parameters as a small text file of NAME=VALUE lines, the
// syntax of --set, so a look written by the live host renders offline with --look.
#include "Host.h"

#include <string>
#include <vector>

namespace hostkit {

// The NAME=VALUE lines of `text`, in order; blank lines and lines starting with '#' are
// skipped. False with *error naming the line when one has no '='.
bool ParseLook(const std::string& text, std::vector<std::string>* lines, std::string* error);

// Every parameter's value as a line, options by label; `values` are in parameter order.
std::string FormatLook(const std::vector<ParamInfo>& params, const std::vector<float>& values);

// A keys file: one T:NAME=VALUE per line, each as written on the command line (a leading
// "--key " is allowed, so a file of command-line arguments reads as it is). Blank lines and
// '#' comments are skipped. *lastSeconds gets the latest T. The lines of a recorded show
// (below) are read and left out.
bool ParseKeys(const std::string& text, std::vector<std::string>* keys, double* lastSeconds,
               std::string* error);

// One frame of a recorded show as the live host made it: a "--frame T host=H input=P bpm=B
// phase=F" line.
struct RecordedFrame {
    double seconds = 0;      // since the recording started, the clock of the keys
    double hostSeconds = 0;  // the host time the module was given
    double inputSeconds = 0; // where in the input its picture was, within the clip
    float bpm = 120;
    float barPhase = 0;
};

// A keys file as zyth-live records a show: its keys, every frame, and the output size from a
// "--size WxH" line. "--tempo T bpm=B", "--tap T", "--pause T" and "--play T" lines say when
// the tempo was set or tapped and the show paused or played on; every frame's line carries
// their effect. *error names the line of the first line that is none of these.
struct Performance {
    std::vector<std::string> keys; // T:NAME=VALUE
    double lastSeconds = 0;        // the latest key's or frame's T
    std::vector<RecordedFrame> frames;
    int width = 0, height = 0; // 0 when not recorded
};
bool ParsePerformance(const std::string& text, Performance* performance, std::string* error);

// The whole file, or false with *error naming it.
bool ReadTextFile(const std::string& path, std::string* text, std::string* error);
// Written under a temporary name and renamed, so a reader never sees half a file.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

} // namespace hostkit
