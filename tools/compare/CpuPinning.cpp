#include "compare/CpuPinning.h"

#include <sched.h>

namespace compare {

namespace {

int workerCpu = -1;

bool pinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

} // namespace

bool pinReaders() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    int cpus[2] = {-1, -1};
    int found = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus[found++] = cpu;
    if (found < 2 || !pinTo(cpus[0])) return false;
    workerCpu = cpus[1];
    return true;
}

void pinWorker() {
    if (workerCpu >= 0) pinTo(workerCpu);
}

} // namespace compare
