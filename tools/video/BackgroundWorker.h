// SPDX-License-Identifier: GPL-3.0-or-later
// One thread that runs jobs in the order they are posted, so a slow stage
// (the sound encoder) runs beside the one posting (the picture). The queue
// holds a few jobs at most: Post waits while it is full, so the worker never
// falls far behind and memory does not grow with the work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundWorker {
public:
  explicit BackgroundWorker(std::size_t capacity);
  // Drops the jobs not yet started and waits for the one running.
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  void Post(std::function<void()> job);
  // Returns once every job posted so far has run.
  void Wait();

private:
  void Run();

  // Threading: FJobs, FBusy and FStopping are guarded by FLock; the worker
  // takes jobs from the front, Post adds at the back.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::function<void()>> FJobs;
  std::size_t FCapacity;
  bool FBusy = false;
  bool FStopping = false;
  std::thread FThread; // last: started once the rest is set up
};
