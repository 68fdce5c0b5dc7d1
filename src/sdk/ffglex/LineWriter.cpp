#include "diagnostics/LineWriter.h"

#include "platform/Platform.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace diagnostics {

namespace {

using Sink = LineWriter::Sink;

struct Line {
    std::string path;
    std::string text;
};

struct WriterState {
    std::mutex lock;
    std::condition_variable wake; // a line arrived, or the thread is asked to stop
    std::condition_variable idle; // the queue ran empty
    std::list<Line> queue;        // holds no memory while empty
    bool writing = false;
    bool stopping = false;
    int users = 0;
    Sink sink;
    std::thread thread;
};

// Never destroyed: a std::thread destroyed at exit while it still runs would end the process.
// It lives in the module's static storage, not on the heap, so that once the thread has stopped
// nothing of it outlives a host unloading the module.
WriterState& state() {
    alignas(WriterState) static unsigned char storage[sizeof(WriterState)];
    static WriterState* writer = new (storage) WriterState;
    return *writer;
}

void run() {
    WriterState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        s.wake.wait(guard, [&s] { return !s.queue.empty() || s.stopping; });
        // Asked to stop: the lines already queued are written first.
        if (s.queue.empty())
            break;
        Line line = std::move(s.queue.front());
        s.queue.pop_front();
        Sink sink = s.sink;
        s.writing = true;
        guard.unlock();
        if (sink)
            sink(line.path, line.text);
        else
            platform::appendToFile(line.path, line.text);
        guard.lock();
        s.writing = false;
        if (s.queue.empty())
            s.idle.notify_all();
    }
}

// The caller holds the lock. False when the system has no thread to give.
bool startThread(WriterState& s) {
    try {
        s.thread = std::thread(run);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

void LineWriter::Attach() {
    WriterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.users;
}

void LineWriter::Detach() {
    WriterState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.users > 0)
        --s.users;
    // A detach already joining finishes the job.
    if (s.users > 0 || s.stopping || !s.thread.joinable())
        return;
    s.stopping = true;
    s.wake.notify_all();
    std::thread finishing = std::move(s.thread);
    guard.unlock();
    finishing.join();
    guard.lock();
    s.stopping = false;
    // A user that came meanwhile finds its lines written by a new thread.
    if (s.users > 0 && !s.queue.empty() && !startThread(s))
        s.queue.clear();
}

bool LineWriter::Post(std::string path, std::string text) {
    WriterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.users == 0 || s.queue.size() >= kQueueCapacity)
        return false;
    s.queue.push_back({std::move(path), std::move(text)});
    // While a detach joins the old thread, the line waits for the thread it starts.
    if (!s.thread.joinable() && !s.stopping && !startThread(s)) {
        s.queue.pop_back();
        return false;
    }
    s.wake.notify_one();
    return true;
}

bool LineWriter::Flush(std::chrono::milliseconds timeout) {
    WriterState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    return s.idle.wait_for(guard, timeout, [&s] { return s.queue.empty() && !s.writing; });
}

void LineWriter::SetSink(Sink sink) {
    WriterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sink = std::move(sink);
}

bool LineWriter::Running() {
    WriterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.thread.joinable();
}

} // namespace diagnostics
