#pragma once
// Keeps every reader on one CPU: this process, and the workers of isolated
// readers, which inherit its CPU when they are forked. The readers then run
// at the same clock on the same caches, and take their turns a group of
// frames at a time. Left to the scheduler, a worker woken for each frame
// lands on whichever CPU is free, cold, and its times varied by a factor of
// two from run to run.

namespace compare {

// Pins this process to the first CPU it may run on; false when that fails.
bool pinReaders();

} // namespace compare
