/*
 * Picks the lowest-numbered CPU in the mask already allowed, and must run before workers are
 * forked for them to inherit it.
 */
#include "compare/CpuPinning.h"

#include <sched.h>

namespace compare {

bool pinReaders() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    return false;
}

} // namespace compare
