#pragma once
// A helper program run with an argument vector (never through a shell), with its standard
// input or output as a pipe to us and its standard error kept in a temporary file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zyth_media {

// The executable `name` in a folder of PATH; empty when none is found.
std::string FindProgram(const std::string& name);

class Subprocess {
public:
    enum class Pipe { Input, Output }; // which of the child's standard streams is ours

    Subprocess() = default;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    // Closes the pipe and waits, so no child outlives its owner.
    ~Subprocess();

    // Before Start: the child's standard stream that is not the pipe is ours instead of the
    // null device, so that it writes our standard output or reads our standard input.
    void ShareOurStream() { shareOurs = true; }

    // argv[0] is the program's path. The child runs in its own process group, so a Ctrl-C at
    // the terminal reaches only us and we decide how the child ends. Of its standard input and
    // output, the one that is not the pipe is the null device.
    bool Start(const std::vector<std::string>& argv, Pipe pipe, std::string* error);

    // All bytes, or false when the child stopped reading.
    bool Write(const uint8_t* data, size_t size);
    // Exactly `size` bytes; false at the end of the child's output (a partial read included).
    bool Read(uint8_t* data, size_t size);
    // Everything the child writes until it closes its output.
    std::string ReadAll();
    // Ends our side of the pipe: end of input for the child, or a broken pipe when it writes.
    void ClosePipe();
    // Sends `signal` to the child, as a terminal or a supervisor would.
    void Signal(int signal);
    // Closes the pipe and waits for the child; its exit status, or -1 when a signal ended it.
    int Wait();
    // The first non-empty line the child wrote to standard error: the cause, where later lines
    // tell the consequences ("Conversion failed!").
    std::string ErrorLine();

private:
    long pid = -1;
    int pipeFd = -1;
    std::FILE* errors = nullptr;
    int status = -1;
    bool shareOurs = false;
};

} // namespace zyth_media
