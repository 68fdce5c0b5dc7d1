/*
 * Hands one task at a time from a caller to a dedicated thread through a shared pointer, with one
 * condition variable signalling both directions.
 */
#include "WindowThread.h"

namespace hostkit {

// The thread is the last member declared, so everything Loop uses exists before it starts.
WindowThread::WindowThread() : thread([this] { Loop(); }) {}

WindowThread::~WindowThread() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void WindowThread::Run(const std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(mutex);
    task = &work;
    changed.notify_all();
    // A null task means done. Waiting for it keeps the caller's function alive while the pointer
    // is in use, and callers must not overlap.
    changed.wait(lock, [this] { return task == nullptr; });
}

void WindowThread::Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return task != nullptr || stopping; });
        // Tested before stopping, so a task already handed over still runs.
        if (task) {
            // The caller waits for the task, so the lock is not held while it runs.
            const std::function<void()>* work = task;
            lock.unlock();
            (*work)();
            lock.lock();
            task = nullptr;
            changed.notify_all();
        } else if (stopping) {
            return;
        }
    }
}

} // namespace hostkit
