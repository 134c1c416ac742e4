// The lines that Restart queues and their insertion into the job.
#pragma once

#include <string>
#include <vector>

namespace zix::session {

// "%fourier" with the set line and, when cycles >= 0, the recycle line.
std::vector<std::string> restartLines(int set, int cycles);
// Queues them in front of the running "%menu" and sets the restart word;
// false (after a message, the job unchanged) when the job has no room.
bool queueRestart(int set, int cycles);

}  // namespace zix::session
