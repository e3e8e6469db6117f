#pragma once
// What the operating system counts for this process: page faults and private memory. For
// measurements (frame statistics, benchmarks); every reading is cheap except UssBytes.
#include <cstdint>
#include <map>
#include <string>

namespace zq {

class ProcessUsage {
public:
    // Minor plus major page faults of the whole process so far.
    static std::uint64_t PageFaults();
    // Unique set size: the private pages in memory (clean and dirty), from the kernel's
    // summary of the memory map; 0 where the system gives none.
    static std::uint64_t UssBytes();
    // Resident set size now; 0 where the system gives none.
    static std::uint64_t RssBytes();
    // CPU seconds (user and system) of this process's threads so far, summed by thread name.
    static std::map<std::string, double> ThreadCpuSeconds();
    // Hands the heap's free pages back to the system (what start-up freed stays resident
    // otherwise); returns the bytes no longer counted in the unique set size. Takes a few
    // milliseconds: for moments between screens, not for frames.
    static std::int64_t ReleaseFreeMemory();
};

}  // namespace zq
