// The workers a benchmark's work runs over: one per hardware thread of the CPU affinity besides
// the calling thread, as the game has them; made on first use and kept for the process.
#pragma once

#include "platform/job_system.h"

namespace hueleaf::bench {

inline JobSystem& Workers() {
    static JobSystem jobs(JobSystem::WorkersForThisProcess());
    return jobs;
}

}  // namespace hueleaf::bench
