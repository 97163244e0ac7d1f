#pragma once
#include <string>

namespace kx {

// A duration written as a time of day: H:MM:SS, hours without a leading zero
// and wrapping at 24, the fraction of a second dropped.
std::string clockText(double seconds);

// Remaining-time estimate of the passes: elapsed x size / position - elapsed
// + 1 second.
double remainingSeconds(double elapsedSeconds, long long size, long long position);

// Whole Mbytes of 1,048,576 bytes, rounded down.
long long wholeMbytes(long long bytes);

}  // namespace kx
