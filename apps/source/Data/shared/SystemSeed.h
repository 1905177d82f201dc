#ifndef APPS_SOURCE_DATA_SHARED_SYSTEMSEED_H
#define APPS_SOURCE_DATA_SHARED_SYSTEMSEED_H

// The seed of a run without --seed: from the system's random source, or
// from the clock where there is none. The one source of every tool.
unsigned int SystemSeed();

#endif
