#pragma once
// Quotes one argument for the shell that std::system runs, so the tests can start zyth-render
// with paths and settings that hold spaces or quotes.
#include <string>

namespace testing_support {

inline std::string ShellQuoted(const std::string& arg) {
#if defined(_WIN32)
    return "\"" + arg + "\"";
#else
    std::string text = "'";
    for (char c : arg)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
#endif
}

} // namespace testing_support
