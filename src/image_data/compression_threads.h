// How many threads may compress one file's image data: the largest Threads
// setting, and the most workers a write starts; and the segments a write holds
// at once, one being filled and one for each worker to compress.
#pragma once

constexpr int kMaxCompressionThreads = 8;
constexpr int kMaxSegmentsInFlight = kMaxCompressionThreads + 1;
