#include "sdk/ffglex/LineWriter.h"

#include "platform/Platform.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <utility>

namespace ffglex {

namespace {

using Sink = LineWriter::Sink;

// One piece of work: a job when `job` is set, else text for the file at path, else a log line
// for the standard streams.
struct Work {
    std::string path;
    std::string text;
    std::function<void()> job;
    bool alsoToError = false;
};

struct WriterState {
    std::mutex lock;
    std::condition_variable wake; // work arrived
    std::condition_variable idle; // the queue ran empty
    std::list<Work> queue;        // holds no memory while empty
    bool working = false;
    bool running = false;
    Sink sink;
};

// Never destroyed: the thread may still wait on it while the process exits. It lives in the
// module's static storage, not on the heap, so that nothing of it outlives an unload.
WriterState& state() {
    alignas(WriterState) static unsigned char storage[sizeof(WriterState)];
    static WriterState* writer = new (storage) WriterState;
    return *writer;
}

void perform(const Work& work, const Sink& sink) {
    if (work.job) {
        work.job();
    } else if (work.path.empty()) {
        platform::writeStandardStream(platform::StandardStream::Output, work.text);
        if (work.alsoToError)
            platform::writeStandardStream(platform::StandardStream::Error, work.text);
    } else if (sink) {
        sink(work.path, work.text);
    } else {
        platform::appendToFile(work.path, work.text);
    }
}

void run(void*) {
    WriterState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        if (!s.wake.wait_for(guard, LineWriter::kLinger, [&s] { return !s.queue.empty(); })) {
            // Idle: the thread ends, and the next post starts another.
            s.running = false;
            return;
        }
        Work work = std::move(s.queue.front());
        s.queue.pop_front();
        Sink sink = s.sink;
        s.working = true;
        guard.unlock();
        perform(work, sink);
        // The job's captures go before the lock is taken again.
        work = Work{};
        guard.lock();
        s.working = false;
        if (s.queue.empty())
            s.idle.notify_all();
    }
}

bool enqueue(Work work) {
    WriterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.queue.size() >= LineWriter::kQueueCapacity)
        return false;
    if (!s.running) {
        if (!platform::startModuleThread(run, nullptr))
            return false;
        s.running = true;
    }
    s.queue.push_back(std::move(work));
    s.wake.notify_one();
    return true;
}

} // namespace

bool LineWriter::Post(std::string path, std::string text) {
    if (path.empty())
        return false;
    return enqueue(Work{std::move(path), std::move(text), {}, false});
}

bool LineWriter::PostOutput(std::string line, bool alsoToError) {
    return enqueue(Work{{}, std::move(line), {}, alsoToError});
}

bool LineWriter::PostJob(std::function<void()> job) {
    if (!job)
        return false;
    return enqueue(Work{{}, {}, std::move(job), false});
}

bool LineWriter::Flush(std::chrono::milliseconds timeout) {
    WriterState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    return s.idle.wait_for(guard, timeout, [&s] { return s.queue.empty() && !s.working; });
}

void LineWriter::SetSink(Sink sink) {
    WriterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sink = std::move(sink);
}

bool LineWriter::Running() {
    WriterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.running;
}

} // namespace ffglex
