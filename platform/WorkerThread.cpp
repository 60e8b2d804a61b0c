#include "platform/WorkerThread.h"

#include <system_error>

#include "platform/MonotonicClock.h"

WorkerThread::~WorkerThread() { Stop(); }

int WorkerThread::Start(Procedure procedure, void* context) {
    if (running_.load()) return 1;
    if (thread_.joinable()) thread_.join();  // a procedure that ended on its own
    stopEvent_.Reset();
    context_ = context;
    running_.store(1);
    try {
        thread_ = std::thread([this, procedure] { procedure(this); });
    } catch (const std::system_error&) {
        running_.store(0);
    }
    return running_.load();
}

void WorkerThread::Stop() {
    if (!running_.load()) {
        if (thread_.joinable()) thread_.join();
        return;
    }
    running_.store(0);
    stopEvent_.Set();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // a procedure stopping its own thread ends by returning
        } else {
            thread_.join();
        }
    }
}

bool WorkerThread::Pause(int ms) const {
    stopEvent_.Wait(ms);
    return Running();
}

bool WorkerThread::RestFrom(std::int64_t sinceMs, int restMs) const {
    const std::int64_t left = sinceMs + restMs - MonotonicMs();
    return left <= 0 ? Running() : Pause(int(left));
}
