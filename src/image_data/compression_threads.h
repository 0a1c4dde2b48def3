// How many threads may compress one file's image data: the largest Threads
// setting, and the most workers a write starts.
#pragma once

constexpr int kMaxCompressionThreads = 8;
