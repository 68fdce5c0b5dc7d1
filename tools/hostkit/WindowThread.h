#pragma once
// The thread of one output window: runs the tasks it is handed one at a time, on its own
// thread, while the caller waits for each. A host with several windows takes turns this way.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hostkit {

class WindowThread {
public:
    WindowThread();
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // Returns when `task` has run on this thread.
    void Run(const std::function<void()>& task);

private:
    void Loop();

    std::mutex mutex;
    std::condition_variable changed;
    const std::function<void()>* task = nullptr;
    bool stopping = false;
    std::thread thread;
};

} // namespace hostkit
