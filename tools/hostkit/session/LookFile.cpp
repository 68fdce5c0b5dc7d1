/*
 * Reads and writes the text files that hold looks, keys and recorded shows. Both formats pass
 * through contentLines, which drops blanks and comments but keeps line numbers for the error
 * messages. ParsePerformance does the full parse of a show, and ParseKeys runs it and keeps just
 * the keys. The parsers append to what the caller passes in, so a fresh result needs empty
 * outputs. ReadTextFile and WriteTextFile know nothing of the formats.
 */
#include "LookFile.h"

#include "InfoTable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hostkit {

namespace {
// Carriage returns count as space here because ReadTextFile opens in binary mode, which leaves the
// '\r' of a CRLF file at the end of the line.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The lines that carry something: trimmed, without blanks and comments, with their numbers.
std::vector<std::pair<int, std::string>> contentLines(const std::string& text) {
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(text);
    std::string line;
    // The number advances on skipped lines too, so an error names the line an editor would show.
    // The '#' test follows the trim, so an indented comment is skipped as well, while a '#'
    // further along stays part of the line.
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimmed(line);
        if (!line.empty() && line[0] != '#')
            lines.emplace_back(number, line);
    }
    return lines;
}
} // namespace

// On failure, the lines before the bad one have already been appended to *lines.
bool ParseLook(const std::string& text, std::vector<std::string>* lines, std::string* error) {
    for (const auto& [number, line] : contentLines(text)) {
        if (line.find('=') == std::string::npos) {
            *error = "line " + std::to_string(number) + " \"" + line + "\" is not NAME=VALUE";
            return false;
        }
        lines->push_back(line);
    }
    return true;
}

// Values pair with parameters by position, and the shorter list ends the output. Numbers go
// through FormatNumber, so they read back as the same float; the heading starts with '#', so
// ParseLook skips it.
std::string FormatLook(const std::vector<ParamInfo>& params, const std::vector<float>& values) {
    std::string text = "# Zyth Negalume look: NAME=VALUE, as zyth-render --set takes them\n";
    for (size_t i = 0; i < params.size() && i < values.size(); ++i)
        text += params[i].name + "=" + DescribeValue(params[i], values[i]) + "\n";
    return text;
}

// Parses into a local Performance, so a failure leaves *keys and *lastSeconds untouched.
bool ParseKeys(const std::string& text, std::vector<std::string>* keys, double* lastSeconds,
               std::string* error) {
    Performance performance;
    if (!ParsePerformance(text, &performance, error))
        return false;
    keys->insert(keys->end(), performance.keys.begin(), performance.keys.end());
    *lastSeconds = 0;
    // Recomputed from the keys because performance.lastSeconds also covers frame, tempo and pause
    // lines. strtod stops at the colon, so "2.5:NAME=1" gives 2.5.
    for (const std::string& key : performance.keys)
        *lastSeconds = std::max(*lastSeconds, std::strtod(key.c_str(), nullptr));
    return true;
}

// Goes by the first word of a line: the size, the timed flags, and then whatever is left as a key.
// An unknown flag ends up in the key branch and fails there, since it does not start with a time.
// Entries from lines before a bad one stay in *performance.
bool ParsePerformance(const std::string& text, Performance* performance, std::string* error) {
    for (auto [number, line] : contentLines(text)) {
        const std::string bad = "line " + std::to_string(number) + " \"" + line + "\"";
        std::istringstream words(line);
        std::string flag;
        words >> flag;
        if (flag == "--size") {
            std::string size;
            char x = 0, rest = 0;
            words >> size;
            std::istringstream sides(size);
            // For "640x360" the first number stops at the x, which is read as a character, then
            // the height. Reading one more character must fail, which is how "640x360p" is turned
            // down.
            if (!(sides >> performance->width >> x >> performance->height) || x != 'x' ||
                sides >> rest || performance->width < 1 || performance->height < 1) {
                *error = bad + " is not --size WxH";
                return false;
            }
            continue;
        }
        if (flag == "--frame" || flag == "--tempo" || flag == "--tap" || flag == "--pause" ||
            flag == "--play") {
            double seconds = 0;
            if (!(words >> seconds) || !std::isfinite(seconds)) {
                *error = bad + " has no time in seconds after " + flag;
                return false;
            }
            // Tempo, tap, pause and play lines contribute just this time; the rest of their line
            // is not looked at.
            performance->lastSeconds = std::max(performance->lastSeconds, seconds);
            if (flag != "--frame")
                continue;
            RecordedFrame frame;
            frame.seconds = seconds;
            bool known = true;
            int fields = 0;
            for (std::string field; words >> field;) {
                const size_t equals = field.find('=');
                const std::string name = field.substr(0, equals);
                char* end = nullptr;
                const double value =
                    equals == std::string::npos ? 0 : std::strtod(field.c_str() + equals + 1, &end);
                // end stays null when the field has no '=', and points at leftover characters when
                // the value is not wholly a number; both reject the line. The four fields may come
                // in any order.
                if (!end || *end != '\0' || !std::isfinite(value)) {
                    known = false;
                    break;
                }
                if (name == "host")
                    frame.hostSeconds = value;
                else if (name == "input")
                    frame.inputSeconds = value;
                else if (name == "bpm")
                    frame.bpm = static_cast<float>(value);
                else if (name == "phase")
                    frame.barPhase = static_cast<float>(value);
                else
                    known = false;
                ++fields;
            }
            if (!known || fields != 4) {
                *error = bad + " is not --frame T host=H input=P bpm=B phase=F";
                return false;
            }
            performance->frames.push_back(frame);
            continue;
        }
        // line is a copy, so the flag can be cut off here; bad was built earlier and still quotes
        // the line as written. "--key 1.5:NAME=0.3" is stored as "1.5:NAME=0.3".
        if (flag == "--key")
            line = trimmed(line.substr(flag.size()));
        const size_t colon = line.find(':');
        const std::string time = line.substr(0, colon);
        char* end = nullptr;
        const double seconds = std::strtod(time.c_str(), &end);
        // The text before the first colon must be a number to its last character. What follows the
        // colon is not checked here.
        if (colon == std::string::npos || time.empty() || *end != '\0') {
            *error = bad + " is not T:NAME=VALUE";
            return false;
        }
        performance->lastSeconds = std::max(performance->lastSeconds, seconds);
        performance->keys.push_back(line);
    }
    return true;
}

bool ReadTextFile(const std::string& path, std::string* text, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    // Streaming an empty file sets the fail state on content, not on the result: the text is then
    // empty and the function still returns true.
    content << in.rdbuf();
    *text = content.str();
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        // The flush brings out a full disk or similar error now, while the existing file at path
        // is still intact.
        if (!(out << text) || !out.flush()) {
            *error = "cannot write \"" + path + "\": " + std::strerror(errno);
            std::remove(partial.c_str());
            return false;
        }
    }
    // The stream's scope has ended, so the file is closed before it is renamed. The partial file
    // lies in the same directory, which keeps the rename within one file system.
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = "cannot write \"" + path + "\": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

} // namespace hostkit
