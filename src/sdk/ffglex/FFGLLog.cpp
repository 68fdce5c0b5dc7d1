#include "sdk/ffglex/FFGLLog.h"

#include "platform/Platform.h"

#include <cstdio>
#include <string>

namespace ffglex {

void FFGLLog(const char* message) {
    std::string line(message ? message : "");
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    platform::debuggerOutput(line.c_str());
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace ffglex
