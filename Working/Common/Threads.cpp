// The cores the process may use, the library's count of threads, and the
// workers that run tasks.

#include "Working/Common/Threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

namespace Common {

namespace {

// The processors of the affinity mask, or 0 where it cannot be read. A mask
// of more processors than the default set holds is asked for with a larger
// set, as often as the system refuses a smaller one.
int AffinityCores() {
  for (int NdxSet = 1024; NdxSet <= (1 << 20); NdxSet *= 2) {
    cpu_set_t* PtrSet = CPU_ALLOC(NdxSet);
    if (PtrSet == nullptr) return 0;
    const std::size_t NdxBytes = CPU_ALLOC_SIZE(NdxSet);
    CPU_ZERO_S(NdxBytes, PtrSet);
    if (sched_getaffinity(0, NdxBytes, PtrSet) == 0) {
      const int NdxCores = CPU_COUNT_S(NdxBytes, PtrSet);
      CPU_FREE(PtrSet);
      return NdxCores;
    }
    CPU_FREE(PtrSet);
    if (errno != EINVAL) return 0;
  }
  return 0;
}

// The whole first line of StrPath, or empty.
std::string FirstLine(const std::string& StrPath) {
  std::ifstream In(StrPath);
  std::string StrLine;
  if (!In || !std::getline(In, StrLine)) return std::string();
  return StrLine;
}

// A whole number that a control file holds, or -1 (also for "max").
long long WholeNumber(const std::string& StrText, std::size_t* PtrNdxAt) {
  std::size_t NdxAt = *PtrNdxAt;
  while (NdxAt < StrText.size() && StrText[NdxAt] == ' ') ++NdxAt;
  long long LngValue = -1;
  while (NdxAt < StrText.size() && StrText[NdxAt] >= '0' && StrText[NdxAt] <= '9') {
    const int NdxDigit = StrText[NdxAt] - '0';
    if (LngValue < 0) LngValue = 0;
    if (LngValue > (std::numeric_limits<long long>::max() - NdxDigit) / 10) return -1;
    LngValue = LngValue * 10 + NdxDigit;
    ++NdxAt;
  }
  *PtrNdxAt = NdxAt;
  return LngValue;
}

// The cores a quota of LngQuota per LngPeriod gives (rounded up), or 0 for
// none (no quota, or one that cannot be read).
int QuotaCores(long long LngQuota, long long LngPeriod) {
  if (LngQuota <= 0 || LngPeriod <= 0) return 0;
  const long long LngCores = (LngQuota + LngPeriod - 1) / LngPeriod;
  return static_cast<int>(std::min<long long>(std::max<long long>(LngCores, 1), std::numeric_limits<int>::max()));
}

// The smallest quota of the control group at StrGroup (a path below
// StrMount) and the groups above it, each read by FunRead(folder); 0 for
// none.
template <class TRead>
int SmallestQuota(const std::string& StrMount, std::string StrGroup, TRead FunRead) {
  int NdxSmallest = 0;
  for (;;) {
    const int NdxCores = FunRead(StrMount + StrGroup);
    if (NdxCores > 0 && (NdxSmallest == 0 || NdxCores < NdxSmallest)) NdxSmallest = NdxCores;
    if (StrGroup.empty() || StrGroup == "/") break;
    const std::size_t NdxSlash = StrGroup.find_last_of('/');
    StrGroup = NdxSlash == std::string::npos || NdxSlash == 0 ? std::string("/") : StrGroup.substr(0, NdxSlash);
  }
  return NdxSmallest;
}

// The cores the control groups' CPU quotas allow, or 0 for no quota. The
// process's groups are named in /proc/self/cgroup: "0::/path" for the
// unified hierarchy (v2), "N:cpu,cpuacct:/path" for the v1 controller. In a
// container the path may name a group of the host's that the container
// sees as its root: the root of the mount is read too.
int CgroupCores() {
  std::ifstream In("/proc/self/cgroup");
  if (!In) return 0;
  int NdxSmallest = 0;
  auto Take = [&](int NdxCores) {
    if (NdxCores > 0 && (NdxSmallest == 0 || NdxCores < NdxSmallest)) NdxSmallest = NdxCores;
  };
  auto ReadV2 = [](const std::string& StrFolder) {
    const std::string StrLine = FirstLine(StrFolder + "/cpu.max");
    std::size_t NdxAt = 0;
    const long long LngQuota = WholeNumber(StrLine, &NdxAt);
    const long long LngPeriod = WholeNumber(StrLine, &NdxAt);
    return QuotaCores(LngQuota, LngPeriod);
  };
  auto ReadV1 = [](const std::string& StrFolder) {
    std::size_t NdxAt = 0;
    const std::string StrQuota = FirstLine(StrFolder + "/cpu.cfs_quota_us");
    const long long LngQuota = WholeNumber(StrQuota, &NdxAt);
    NdxAt = 0;
    const std::string StrPeriod = FirstLine(StrFolder + "/cpu.cfs_period_us");
    const long long LngPeriod = WholeNumber(StrPeriod, &NdxAt);
    return QuotaCores(LngQuota, LngPeriod);
  };
  std::string StrLine;
  while (std::getline(In, StrLine)) {
    const std::size_t NdxFirst = StrLine.find(':');
    const std::size_t NdxSecond = NdxFirst == std::string::npos ? std::string::npos : StrLine.find(':', NdxFirst + 1);
    if (NdxSecond == std::string::npos) continue;
    const std::string StrControllers = StrLine.substr(NdxFirst + 1, NdxSecond - NdxFirst - 1);
    std::string StrGroup = StrLine.substr(NdxSecond + 1);
    if (StrGroup == "/") StrGroup.clear();
    if (StrControllers.empty()) {
      Take(SmallestQuota("/sys/fs/cgroup", StrGroup, ReadV2));
      Take(ReadV2("/sys/fs/cgroup"));
      continue;
    }
    bool BlnCpu = false;
    for (std::size_t NdxAt = 0; NdxAt <= StrControllers.size();) {
      const std::size_t NdxComma = std::min(StrControllers.find(',', NdxAt), StrControllers.size());
      if (StrControllers.compare(NdxAt, NdxComma - NdxAt, "cpu") == 0) BlnCpu = true;
      NdxAt = NdxComma + 1;
    }
    if (!BlnCpu) continue;
    for (const char* StrMount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpuacct,cpu"}) {
      Take(SmallestQuota(StrMount, StrGroup, ReadV1));
      Take(ReadV1(StrMount));
    }
  }
  return NdxSmallest;
}

// How long a thread without a task looks for the next before it sleeps.
constexpr int NDX_LOOK_MICROSECONDS = 50;

// A pause in a loop that waits for another thread.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The library's setting; 0: every usable core.
std::atomic<int> IntThreadsSet{0};

}  // namespace

int UsableCores() {
  static const int NdxCores = [] {
    int NdxFound = AffinityCores();
    if (NdxFound <= 0) {
      const unsigned int NdxHardware = std::thread::hardware_concurrency();
      NdxFound = NdxHardware > 0 ? static_cast<int>(NdxHardware) : 1;
    }
    const int NdxQuota = CgroupCores();
    if (NdxQuota > 0 && NdxQuota < NdxFound) NdxFound = NdxQuota;
    return NdxFound > 0 ? NdxFound : 1;
  }();
  return NdxCores;
}

void SetThreads(int NdxThreads) { IntThreadsSet.store(NdxThreads > 0 ? NdxThreads : 0, std::memory_order_relaxed); }

int Threads() {
  const int NdxSet = IntThreadsSet.load(std::memory_order_relaxed);
  return NdxSet > 0 ? NdxSet : UsableCores();
}

int ThreadsFor(int NdxThreads) { return std::min(NdxThreads > 0 ? NdxThreads : Threads(), NDX_THREADS_MAX); }

TWorkers::TWorkers(int NdxThreads) {
  for (int NdxThread = 1; NdxThread < NdxThreads; ++NdxThread) {
    try {
      MbrDyaThreads.emplace_back(&TWorkers::Work, this);
    } catch (const std::system_error&) {
      break;
    }
  }
}

TWorkers::~TWorkers() {
  {
    std::lock_guard<std::mutex> Lock(MbrMutex);
    MbrBlnStop = true;
    MbrDyaTasks.clear();
  }
  MbrCondTask.notify_all();
  for (std::thread& Thread : MbrDyaThreads) Thread.join();
}

void TWorkers::Post(std::function<void()> FunTask) {
  bool BlnHelper = false;
  bool BlnSleeper = false;
  {
    std::lock_guard<std::mutex> Lock(MbrMutex);
    MbrDyaTasks.push_back(std::move(FunTask));
    MbrNdxQueued.store(MbrDyaTasks.size(), std::memory_order_relaxed);
    BlnHelper = MbrNdxHelpers > 0;
    BlnSleeper = MbrNdxSleeping > 0;
  }
  // Threads that are awake take the task without being woken.
  if (BlnSleeper) MbrCondTask.notify_one();
  if (BlnHelper) MbrCondEnded.notify_all();
}

void TWorkers::HelpUntilIdle() {
  HelpUntil([this] { return MbrDyaTasks.empty() && MbrNdxRunning == 0; });
}

void TWorkers::RunOne(std::unique_lock<std::mutex>& Lock) {
  std::function<void()> FunTask = std::move(MbrDyaTasks.front());
  MbrDyaTasks.pop_front();
  MbrNdxQueued.store(MbrDyaTasks.size(), std::memory_order_relaxed);
  ++MbrNdxRunning;
  Lock.unlock();
  std::exception_ptr PtrFailure;
  try {
    FunTask();
  } catch (...) {
    PtrFailure = std::current_exception();
  }
  // The task's captures go before the others are told it has ended.
  FunTask = nullptr;
  Lock.lock();
  --MbrNdxRunning;
  if (PtrFailure != nullptr && MbrPtrFailure == nullptr) MbrPtrFailure = PtrFailure;
  if (MbrNdxHelpers > 0) MbrCondEnded.notify_all();
}

void TWorkers::Rethrow(std::unique_lock<std::mutex>& Lock) {
  std::exception_ptr PtrFailure = MbrPtrFailure;
  MbrPtrFailure = nullptr;
  Lock.unlock();
  std::rethrow_exception(PtrFailure);
}

void TWorkers::Work() {
  std::unique_lock<std::mutex> Lock(MbrMutex);
  for (;;) {
    if (MbrBlnStop) return;
    if (MbrDyaTasks.empty()) {
      // Tasks come in bursts: a thread looks for the next a little while
      // before it sleeps, so that a burst need not wake it.
      Lock.unlock();
      const auto TimUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(NDX_LOOK_MICROSECONDS);
      for (int NdxLook = 0; MbrNdxQueued.load(std::memory_order_relaxed) == 0; ++NdxLook) {
        Pause();
        if ((NdxLook & 63) == 63 && std::chrono::steady_clock::now() > TimUntil) break;
      }
      Lock.lock();
      if (MbrBlnStop) return;
      if (MbrDyaTasks.empty()) {
        ++MbrNdxSleeping;
        MbrCondTask.wait(Lock);
        --MbrNdxSleeping;
      }
      continue;
    }
    RunOne(Lock);
  }
}

}  // namespace Common
