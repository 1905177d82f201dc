#ifndef WORKING_COMMON_THREADS_H
#define WORKING_COMMON_THREADS_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// How many threads the library's readers and writers use, and the workers
// that run their tasks.
//
// A file is read, and a data set written, by several threads where the
// process may use several cores: the rows are cut into pieces that threads
// parse or format side by side, and put together in file order, so that the
// result (the rows, the bytes written, an error's message and place) is the
// same for every count of threads. One thread is a plain loop on the
// caller's thread: no other thread is started.
namespace Common {

// The cores this process may run on: the processors of its affinity mask,
// fewer where a CPU quota of its control group allows less (cgroup v2
// cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us, rounded up); at least
// 1. Read from the system once, at the first call.
int UsableCores();

// The most threads an operation uses, whatever it is asked for.
inline constexpr int NDX_THREADS_MAX = 1024;

// The count of threads of the library's loaders and writers that are given
// none of their own (TDataSetLoader::SetThreads, TRowWriter's saves) and of
// the FileTools operations. NdxThreads 1 keeps every reading and writing on
// the caller's thread; 0 (the setting at the start) means UsableCores();
// larger counts are taken as given, up to NDX_THREADS_MAX. For a program
// that wants the library on one thread, or on fewer cores than it may use.
// Thread-safe.
void SetThreads(int NdxThreads);

// The setting above as a count: UsableCores() for 0, else the count set.
int Threads();

// A count given to one operation (0: the library's setting) as a count of
// threads, at least 1.
int ThreadsFor(int NdxThreads);

// NdxThreads - 1 threads (none for 1) that run the tasks posted to them, and
// the caller's thread, which runs them too while it waits (HelpUntil), so
// that NdxThreads threads work in all. The threads start with the object and
// end with it: it waits for every task posted to finish. A thread that the
// system cannot start leaves the others to do the work (at worst the
// caller's thread alone).
//
// A task that throws hands its exception to the waiting caller: HelpUntil
// rethrows the first, once the tasks posted before it have run.
class TWorkers {
 public:
  explicit TWorkers(int NdxThreads);
  ~TWorkers();
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // The threads working, the caller's included.
  int Threads() const { return static_cast<int>(MbrDyaThreads.size()) + 1; }

  // Queues FunTask, to be run by the first thread that is free.
  void Post(std::function<void()> FunTask);

  // Runs queued tasks on the caller's thread, or waits for the threads to
  // finish theirs, until FunDone() holds. FunDone is called under the
  // workers' lock, after each task that ends; a task makes it true by what
  // it stores before it returns (std::atomic, or any member read only once
  // the task has ended).
  template <class TDone>
  void HelpUntil(TDone FunDone) {
    std::unique_lock<std::mutex> Lock(MbrMutex);
    while (!FunDone()) {
      if (MbrPtrFailure != nullptr) Rethrow(Lock);
      if (!MbrDyaTasks.empty()) {
        RunOne(Lock);
      } else {
        ++MbrNdxHelpers;
        MbrCondEnded.wait(Lock);
        --MbrNdxHelpers;
      }
    }
    if (MbrPtrFailure != nullptr) Rethrow(Lock);
  }

  // Waits until every task posted has ended (running queued ones itself).
  void HelpUntilIdle();

 private:
  // Runs the first queued task with the lock released; the lock is held
  // again when it returns.
  void RunOne(std::unique_lock<std::mutex>& Lock);
  [[noreturn]] void Rethrow(std::unique_lock<std::mutex>& Lock);
  void Work();

  std::mutex MbrMutex;
  std::condition_variable MbrCondTask;   // a task was queued, or the end
  std::condition_variable MbrCondEnded;  // a task ended, or was queued while a caller waits
  std::size_t MbrNdxHelpers = 0;         // callers waiting in HelpUntil
  std::size_t MbrNdxSleeping = 0;        // threads waiting for a task
  std::deque<std::function<void()>> MbrDyaTasks;
  // The tasks queued, read without the lock by a thread that looks for one
  // a little while before it sleeps.
  std::atomic<std::size_t> MbrNdxQueued{0};
  std::size_t MbrNdxRunning = 0;  // tasks taken and not yet ended
  bool MbrBlnStop = false;
  std::exception_ptr MbrPtrFailure;
  std::vector<std::thread> MbrDyaThreads;
};

}  // namespace Common

#endif
