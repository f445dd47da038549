// SPDX-License-Identifier: GPL-3.0-or-later
// One condition variable serves both sides: the worker waits for a job, the
// poster for room or for the queue to drain; every change wakes both.
#include "BackgroundWorker.h"

BackgroundWorker::BackgroundWorker(std::size_t capacity)
    : FCapacity(capacity > 0 ? capacity : 1), FThread([this] { Run(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    const std::lock_guard<std::mutex> hold(FLock);
    FStopping = true;
    FJobs.clear();
  }
  FChanged.notify_all();
  FThread.join();
}

void BackgroundWorker::Post(std::function<void()> job) {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [this] { return FJobs.size() < FCapacity; });
  FJobs.push_back(std::move(job));
  hold.unlock();
  FChanged.notify_all();
}

void BackgroundWorker::Wait() {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [this] { return FJobs.empty() && !FBusy; });
}

void BackgroundWorker::Run() {
  std::unique_lock<std::mutex> hold(FLock);
  for (;;) {
    FChanged.wait(hold, [this] { return FStopping || !FJobs.empty(); });
    if (FStopping)
      return;
    std::function<void()> job = std::move(FJobs.front());
    FJobs.pop_front();
    FBusy = true;
    hold.unlock();
    FChanged.notify_all();
    job();
    hold.lock();
    FBusy = false;
    FChanged.notify_all();
  }
}
