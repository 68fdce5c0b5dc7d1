/*
 * Starts a child program with one end of a pipe on its standard input or output, moves bytes
 * through that pipe and collects the exit status. Start sets the child id and the pipe only on
 * success, and Wait and ClosePipe reset them to -1, which the other calls test before acting.
 * Standard error goes to a temporary file rather than a second pipe, so a talkative child cannot
 * block on it while we are busy with the first. On Windows the calls are stubs that report
 * failure.
 */
#include "Subprocess.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace zyth_media {

#if defined(_WIN32)

// An empty result makes callers report the tool as missing before they get as far as Start.
std::string FindProgram(const std::string&) {
    return "";
}

Subprocess::~Subprocess() = default;

bool Subprocess::Start(const std::vector<std::string>&, Pipe, std::string* error) {
    *error = "running helper programs is supported on POSIX systems only";
    return false;
}

bool Subprocess::Write(const uint8_t*, size_t) {
    return false;
}

bool Subprocess::Read(uint8_t*, size_t) {
    return false;
}

std::string Subprocess::ReadAll() {
    return "";
}

void Subprocess::ClosePipe() {}

void Subprocess::Signal(int) {}

int Subprocess::Wait() {
    return status;
}

std::string Subprocess::ErrorLine() {
    return "";
}

#else

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty())
            continue; // an empty entry means the working folder, not a place to run tools from
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

Subprocess::~Subprocess() {
    Wait();
    if (errors)
        std::fclose(errors);
}

bool Subprocess::Start(const std::vector<std::string>& argv, Pipe pipe, std::string* error) {
    int ends[2] = {-1, -1};
    // The file has no lasting name and disappears when the destructor closes it.
    errors = std::tmpfile();
    // Each child gets only its own descriptors, so none holds a sibling's pipe open.
    if (!errors || fcntl(fileno(errors), F_SETFD, FD_CLOEXEC) != 0 ||
        ::pipe2(ends, O_CLOEXEC) != 0) {
        *error = std::string("cannot set up the pipes to ") + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    // The child's end of the pipe: it reads our input or writes our output.
    const int childEnd = pipe == Pipe::Input ? ends[0] : ends[1];
    const int ourEnd = pipe == Pipe::Input ? ends[1] : ends[0];
    const int childFd = pipe == Pipe::Input ? 0 : 1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!shareOurs || pipe == Pipe::Input)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!shareOurs || pipe == Pipe::Output)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The actions run in the order they were added, so the pipe replaces the null device opened
    // above on the same descriptor. The copy made by dup2 does not inherit close-on-exec and
    // survives into the program.
    posix_spawn_file_actions_adddup2(&actions, childEnd, childFd);
    posix_spawn_file_actions_adddup2(&actions, fileno(errors), 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals and the signal mask pass through exec. Without the reset, a child of a
    // process that ignores SIGPIPE or blocks SIGTERM would do the same.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE})
        sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn returns the error number itself, hence strerror(failed) below rather than errno.
    const int failed =
        posix_spawn(&child, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While we held a copy of the child's write end, Read would never see the end of its output.
    close(childEnd);
    if (failed) {
        close(ourEnd);
        *error = "cannot run " + argv[0] + ": " + std::strerror(failed);
        return false;
    }
    pid = child;
    pipeFd = ourEnd;
    return true;
}

// A pipe may take fewer bytes than offered, so the rest is sent in further rounds. A broken pipe
// shows up as false only if our process does not die of SIGPIPE, whose handling is not changed
// here.
bool Subprocess::Write(const uint8_t* data, size_t size) {
    while (size > 0 && pipeFd >= 0) {
        ssize_t written = write(pipeFd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return size == 0;
}

bool Subprocess::Read(uint8_t* data, size_t size) {
    while (size > 0 && pipeFd >= 0) {
        ssize_t got = read(pipeFd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return size == 0;
}

std::string Subprocess::ReadAll() {
    std::string text;
    char chunk[4096];
    while (pipeFd >= 0) {
        ssize_t got = read(pipeFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}

void Subprocess::ClosePipe() {
    if (pipeFd >= 0)
        close(pipeFd);
    // Makes a second call harmless; Wait closes the pipe too, and the destructor calls Wait.
    pipeFd = -1;
}

void Subprocess::Signal(int signal) {
    // kill with 0 or -1 would reach our own process group or every process we may signal.
    if (pid > 0)
        kill(static_cast<pid_t>(pid), signal);
}

int Subprocess::Wait() {
    // Closing first gives a child that reads from us its end of input; otherwise both sides would
    // wait forever.
    ClosePipe();
    // A repeated call returns the status saved by the first.
    if (pid < 0)
        return status;
    int raw = 0;
    pid_t done;
    do
        done = waitpid(static_cast<pid_t>(pid), &raw, 0);
    while (done < 0 && errno == EINTR);
    status = done >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    pid = -1;
    return status;
}

std::string Subprocess::ErrorLine() {
    if (!errors)
        return "";
    std::fflush(errors);
    // The child writes through the same file offset, so rewinding while it runs would move its
    // writing position. Call this after Wait.
    std::rewind(errors);
    std::string text, line;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;)
        text.append(buffer, n);
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            return line;
    }
    return "";
}

#endif

} // namespace zyth_media
