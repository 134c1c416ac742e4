// Automatic continuation: commands that a running section generates are
// inserted into the job right behind the running command, so that the
// dispatcher runs them before the rest of the job.
//
// A caller inserts in this order: remember jobq.dirptr; jobsav; jobadd once
// per line; jobrst with the number of inserted commands and the remembered
// pointer. A caller that must restart the rest of the job from the saved
// copy alone calls jobrst without inserting.
//
// The saved rest of the job lives on the sequential scratch unit 32 (a
// nameless file that disappears when closed), unformatted: for each command
// after the running one, up to and including the first of code 0 (no
// command) or 7 (end), one record of two integers (code, directive-line
// count) and, unless the code is 0 or 7, one 80-character record per
// directive line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zix::control {

// Words the phase section leaves for the automatic re-runs.
// The phase section sets symb and trials from the directives of each
// phasing ("symb", "rand" with "maxt"; a mixed-set phasing keeps them) and
// mixed when a phasing of X-ray data found a set above its threshold.
struct RerunWords {
    int symb = 5;     // symbol count of the last magic-integer phasing
    int trials = 0;   // 0 after a magic-integer phasing, else the number of random trials
    int mixed = 0;    // 1 after a phasing found a solution (a set above its threshold)
    int numb = 0;     // phase section: number of the stored set to take next (mixed sets)
    int nsets = 0;    // phase section: number of sets of phases stored by the last phasing
};
extern RerunWords rerunwords;

// State of the insertion and the record of what the re-runs queued in the
// current job (cleared by forgetQueuedStrategies when a job is read).
struct JobSave {
    int saved = 0;  // 1 while a saved rest of the job waits on unit 32
    int cmds = 0;   // commands saved (a closing "no command" record not counted)
    int lines = 0;  // directive lines saved
    // Directive texts of the phasing strategies rephase queued in this job;
    // a strategy is never queued twice, so that the re-runs end.
    std::vector<std::string> strategies;
};
extern JobSave jobsave;

// Saves the commands after the running one with their directive lines.
// count := 0; iostat := -1 when the scratch file cannot be opened (the
// message is on the listing), else 0.
void jobsav(int& count, int& iostat);

// Inserts one generated line, normalised (lnorm on len characters) and cut
// to its first `used` characters. A line beginning with "%" is a command,
// found by its characters 2 to 4 against the first three of each keyword
// (the last match counts, no case change); an unknown one stops the run
// with the stop code 7777. Any other line is a directive of the last
// inserted command. count grows by one for each command. status := -1 when
// the job's 200 commands or 100 directive lines (counting the saved rest
// that jobrst puts back) would be exceeded; the line is then dropped and
// the reason is reported.
void jobadd(int& count, std::string_view line, int len, int used, int& status);

// Puts the saved rest back behind the inserted commands, moves the current
// position back by count (so that the first inserted command runs next),
// sets jobq.dirptr := dirptr and closes the scratch file.
void jobrst(int count, int dirptr);

// Re-run after a phasing that found no solution: asks "Go on ?" in window
// mode (yes without a window), picks the next phasing strategy from the
// re-run words and queues "%phase" with its directives (and "%four" when
// addfour is 1). queued := 1 when commands were queued. When no strategy is
// left (or the next one was already queued in this job) nothing is queued
// and the run is told so.
void rephase(int addfour, int& queued);

// Re-run after a Fourier recycling whose residual r (per cent) is not
// satisfactory: asks "Go on ?" in window mode for X-ray and neutron data;
// on yes queues "%fourier" for the next set, or lets the phase section's
// mixed-set queue rewrite take over once the recycling's set number (set,
// already raised to the next set) reaches it. queued := 1 when it did.
void refour(double r, int set, int& queued);

// A new job: forgets the strategies queued for the previous one.
void forgetQueuedStrategies();

// Inserts generated lines (commands and their directives) behind the
// running command; false (and the job unchanged) when they do not fit.
bool queueBehindRunning(const std::vector<std::string>& lines);
// Inserts generated lines in front of the running command, so that they run
// next and the running command (with its directive lines) runs again after
// them; false (and the job unchanged) when they do not fit.
bool queueBeforeRunning(const std::vector<std::string>& lines);

// Drops the commands before the last `kept` (with their directive lines)
// when the running one stands beyond position `kept`; a job with `kept` or
// more commands after the running one is left as it is.
void compactJob(int kept);
// Blanks the result lines of the commands after the running one.
void blankFollowingResults();

// The phase section's strategy: symbol count and trial word (0 after a
// magic-integer phasing, else the number of random trials).
void setPhasingStrategy(int symb, int trials);
// A phasing of X-ray data stopped on a set above its threshold.
void markSolutionFound();
// Sets of phases stored by the last phasing.
void setStoredSets(int nsets);
// Number of the stored set a mixed-set phasing takes next.
void setMixedSetNumber(int numb);

}  // namespace zix::control
