#pragma once
// Makes one chosen allocation of the test process fail (the global operator
// new of this test executable is replaced), so that tests can show what a
// failed allocation in the middle of a step leaves behind.

namespace failing_allocation {

// Allocations made so far by this process.
long count();
// The allocation `ahead` allocations from now (0: the next one) fails, the
// throwing forms with std::bad_alloc, the nothrow forms with null.
void failAhead(long ahead);
// No allocation fails.
void disarm();

} // namespace failing_allocation
