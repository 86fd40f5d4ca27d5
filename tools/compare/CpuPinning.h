#pragma once
// Keeps the readers' processes on fixed CPUs: this process on one, the
// workers of isolated readers on another. Left to the scheduler, a worker
// woken for each frame lands on whichever CPU is free, its caches cold, and
// its times vary from run to run by a factor of two.

namespace compare {

// Pins this process to the first CPU it may run on and keeps the second for
// workers. False, with nothing pinned, when it may run on one CPU only.
bool pinReaders();

// Pins the calling process (a new worker) to the CPU kept for workers, if
// pinReaders kept one.
void pinWorker();

} // namespace compare
