/*
 * Tries getrandom, then /dev/urandom, then the clock, and takes the first that yields a whole
 * unsigned int.
 */
#include "apps/source/Data/shared/SystemSeed.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

unsigned int SystemSeed() {
  unsigned int IntSeed = 0;
  for (;;) {
    // GRND_NONBLOCK makes this fail with EAGAIN, not wait, while the kernel's pool is not yet
    // initialized; only EINTR is retried.
    const ssize_t LngGot = getrandom(&IntSeed, sizeof IntSeed, GRND_NONBLOCK);
    if (LngGot == static_cast<ssize_t>(sizeof IntSeed)) return IntSeed;
    if (LngGot < 0 && errno == EINTR) continue;
    break;
  }
  const int IntDescriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (IntDescriptor >= 0) {
    const ssize_t LngGot = read(IntDescriptor, &IntSeed, sizeof IntSeed);
    close(IntDescriptor);
    if (LngGot == static_cast<ssize_t>(sizeof IntSeed)) return IntSeed;
  }
  // Counts whole seconds, so runs that get here within the same second share a seed.
  return static_cast<unsigned int>(std::time(nullptr));
}
