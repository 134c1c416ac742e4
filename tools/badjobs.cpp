// Generator of bad jobs: runs the program on jobs whose commands carry
// directives with wrong types, huge, negative, zero, NaN and infinite
// numbers, unknown keywords, missing atoms, stray brackets and long lines,
// in random orders, on structure files in three states (new, normalized,
// solved and refined from the shipped example), and sorts every run:
//
//   clean error   exit status 2, 3 or 4 and an ERROR or a fatal message in
//                 the listing
//   ok            exit status 0 and a sound listing
//   trap          exit status 1, a signal, or a floating-point exception
//   sanitizer     an address or undefined-behaviour sanitizer report
//   hang          still running after the time limit (killed)
//   silent wrong  ended ok, but NaN or infinity in the listing, or a model
//                 stored that a following agreement run cannot use (empty
//                 or unreadable file, R not finite, or above 60 % after a
//                 refinement that ended ok)
//   unsaid        an error exit without a word of it in the listing
//
//   zixbadjobs --exe build/bin/zix97 --hkl examples/example.hkl --out DIR
//              [--jobs N] [--seed S] [--parallel P] [--timeout SECONDS]
//
// Each job that is not clean or ok is kept under DIR/found/ with its
// listing and standard error. Exit status 1 when a trap, sanitizer report,
// hang or silent wrong result was found, else 0.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Settings from the command line. parseArgs makes exe and hkl absolute, because a run changes into
// its own folder before it starts the program.
struct Options {
    std::string exe, hkl, out;
    int jobs = 100, parallel = 1, timeout = 120;
    unsigned seed = 1;
};

// A file that is missing or cannot be opened gives an empty string. judge relies on this: a run
// that failed before it wrote a listing is searched as an empty one.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The folder must exist already, and a failed write is not reported.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// How a run ended.
struct Ended {
    // A segmentation fault, signal 11, is held as 139.
    int status = 0;    // exit status, or 128 + signal
    bool hung = false;  // killed at the time limit
};

// Runs exe on job in dir (no display, output to stdout.txt/stderr.txt),
// killing it (and what it started) after the time limit.
Ended runProgram(const std::string& exe, const fs::path& dir, const std::string& job, int seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leads a process group of its own, so that the kill at the time limit can also
        // reach processes it started.
        setpgid(0, 0);
        // The statuses 120, 121 and 122 mean that the program was not started: no folder, no
        // output files, or a failed execl. The child leaves by _exit because exit would flush the
        // output buffers copied from the parent a second time.
        if (chdir(dir.c_str()) != 0) _exit(120);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("ZIX97_THREADS", "1", 1);
        // This must follow chdir, as the names are relative and the two files belong in the run's
        // folder.
        if (!std::freopen("stdout.txt", "w", stdout) || !std::freopen("stderr.txt", "w", stderr)) _exit(121);
        execl(exe.c_str(), exe.c_str(), job.c_str(), static_cast<char*>(nullptr));
        _exit(122);
    }
    Ended e;
    // The steady clock does not follow changes of the system time, so these cannot shorten or
    // stretch the limit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int wst = 0;
    while (true) {
        // Polls without blocking, every 20 ms. The child is asked for before the clock is read, so
        // a run that has ended by then counts as ended even when the limit has just passed.
        const pid_t r = waitpid(pid, &wst, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > until) {
            // The minus sign addresses the whole process group. The blocking waitpid after it
            // removes the dead child and fills wst, so a killed run has status 128 + 9 = 137 as
            // well as hung; judge therefore looks at hung first.
            kill(-pid, SIGKILL);
            waitpid(pid, &wst, 0);
            e.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    e.status = WIFEXITED(wst) ? WEXITSTATUS(wst) : 128 + (WIFSIGNALED(wst) ? WTERMSIG(wst) : 0);
    return e;
}

// ---------------------------------------------------------------- jobs

class JobMaker {
public:
    // The jobs depend on the seed and on the order of the calls to make. Each draw moves the one
    // generator, so a draw added or taken away changes what follows for the same seed.
    explicit JobMaker(unsigned seed) : rng_(seed) {}

    // A job of one to four commands on a file in the given state (0 new,
    // 1 normalized, 2 solved and refined).
    std::string make(int state) {
        // The name t ties the job to t.bin, which the worker puts in place for states 1 and 2.
        // State 0 has no such file, so its job starts with %initialize and a data command.
        std::string job = "%structure t\n%one\n";
        if (state == 0) job += "%initialize\n" + dataCommand();
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i) job += command();
        // One job in ten gets a line with a stray command word. As the words include "end" and the
        // empty string, this can be an early %end or a lone percent sign.
        if (chance(10)) job += "%" + word() + "\n";
        job += "%end\n";
        return job;
    }

private:
    std::mt19937 rng_;

    // Gives 0 to n - 1; n must be above zero. The plain remainder of mt19937 is the same with
    // every standard library, which std::uniform_int_distribution does not promise.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    // v must not be empty. The reference points into v, so with a temporary list the result has to
    // be copied or used within the same expression, as the callers do. An entry given twice is
    // drawn twice as often.
    template <class T>
    const T& any(const std::vector<T>& v) {
        return v[static_cast<size_t>(pick(static_cast<int>(v.size())))];
    }

    // A number: mostly a sound one of the given kind, else a bad one.
    std::string number(const std::string& good) {
        // Includes values just outside the 32-bit integers (2147483648 and -2147483649), one above
        // the range of float (3.4e39), one at its lower end (1e-45), an exponent written with d,
        // and text that is no number.
        static const std::vector<std::string> bad = {
            "0", "-1", "-50", "-3", "99999999", "2147483648", "-2147483649", "1e38", "-1e38", "3.4e39", "1e-45",
            "NaN", "nan", "inf", "-inf", "Infinity", "1.5.5", "abc", "*", "0.0", "-0", "1d300",
            "9999999999999999999999999999999999999999999999999999999999999999999999999999999", ")", "(", "1,5"};
        // About one number in three is replaced. The rate holds for each number, so longer lines
        // are seldom whole: the six of a cell line all stay good with 0.65 to the power 6, about
        // 7.5 %.
        return chance(35) ? any(bad) : good;
    }
    std::string word() {
        static const std::vector<std::string> words = {"xyzzy", "qq", "end", "", "%", "x", "12", "****", "é", "\t",
                                                       "a(", "dele", "cycl", "frag", "refl"};
        return any(words);
    }
    // Mixes names that can fit the example structure with numbers that are zero, negative, too
    // large for an integer or not in it, and with broken brackets and ranges.
    std::string atom() {
        static const std::vector<std::string> atoms = {
            "c(4)", "c(5)", "c(12)", "c(18)", "o(1)", "o(2)", "n(3)", "c(1)", "h(1)", "c(999)", "x(1)", "c(", ")", "c(4) un c(9)",
            "fi", "la", "c", "o", "n", "(", "c(1,-1,0,0,0,1)", "c(-5)", "c(0)", "c(1) un", "un c(3)", "c(1))",
            "c(1,2,3)", "q(1)", "c(99999999999)"};
        return any(atoms);
    }
    // One to four atoms, each with a blank in front, so the result can follow a keyword directly.
    std::string atoms() {
        std::string s;
        for (int i = 1 + pick(4); i > 0; --i) s += " " + atom();
        return s;
    }
    // Both ends are included: integer(1, 3) draws 1, 2 or 3 before number may spoil it.
    std::string integer(int lo, int hi) { return number(std::to_string(lo + pick(hi - lo + 1))); }
    // Draws in steps of a ten-thousandth of the range, below hi, but the rounding to three
    // decimals can still print hi: the largest draw of real(0, 1) is 0.9999 and becomes "1.000".
    std::string real(double lo, double hi) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", lo + (hi - lo) * (rng_() % 10000) / 10000.0);
        return number(b);
    }

    // One directive line from the keyword and its arguments, now and then
    // spoiled: an unknown keyword, an argument dropped or doubled, a
    // stray bracket, or the line run past its 80 columns.
    std::string line(std::string key, const std::string& args) {
        // The spoilings are drawn independently and in this order, so several can meet in one
        // line. The cut may leave nothing, and blanks with a tail can still follow it. The line
        // end is added last and so survives them all.
        if (chance(5)) key = word();
        std::string l = key + args;
        if (chance(5)) l += " " + number("1");
        if (chance(4)) l.insert(static_cast<size_t>(pick(static_cast<int>(l.size()) + 1)), pick(2) ? ")" : "(");
        if (chance(4)) l = l.substr(0, static_cast<size_t>(pick(static_cast<int>(l.size()) + 1)));
        if (chance(4)) l += std::string(static_cast<size_t>(60 + pick(100)), ' ') + any(std::vector<std::string>{"o 8", "x", "1"});
        return l + "\n";
    }

    std::string dataCommand() {
        std::string s = "%data\n";
        // The cards that a sound data command has are left out now and then, so that a missing
        // cell, space group, content or reflection file is tried too. The rest are added at their
        // own lower rates.
        if (!chance(5)) s += line("cell", " " + real(5, 8) + " " + real(10, 11) + " " + real(14, 15) + " " + number("90") +
                                             " " + real(95, 105) + " " + number("90"));
        if (!chance(5)) s += line("spac", " " + any(std::vector<std::string>{"p 21/c", "p 21/c", "p -1", "x 99", "p 21 21 21",
                                                                             "", "p 63/m m c", "((", "f d -3 m"}));
        if (!chance(5)) s += line("cont", " c " + integer(1, 80) + " h " + integer(1, 80) + " n " + integer(1, 8) + " o " +
                                             integer(1, 8));
        if (chance(50)) s += line("fosq", "");
        if (chance(15)) s += line("form", " " + any(std::vector<std::string>{"(3i4,2f8.2)", "(9999(9999(9999(:))))", "(",
                                                                             "(3i4,2f8.2", "(i4,i4,i4,f8.2,f8.2,x)", "()",
                                                                             "(66419((66419( : )) : ))"}));
        if (chance(10)) s += line("reco", " " + integer(1, 12));
        if (chance(10)) s += line("wave", " " + any(std::vector<std::string>{"cu", "mo", "0.71", "-1", "0", "nan", "ag"}));
        if (chance(10)) s += line("sfac", " c" + std::string(" ") + real(0, 3) + " " + real(0, 30) + " " + real(0, 3) + " " +
                                             real(0, 30) + " " + real(0, 3) + " " + real(0, 30) + " " + real(0, 3) + " " +
                                             real(0, 30) + " " + real(0, 1));
        if (chance(10)) s += line("anom", " o " + real(0, 1) + " " + real(0, 1));
        if (chance(10)) s += line("shif", " " + integer(0, 23) + " " + integer(0, 23) + " " + integer(0, 23));
        if (chance(15)) s += line("rhom", " " + real(0.05, 0.5));
        if (chance(5)) s += line(any(std::vector<std::string>{"know", "gene", "nosi", "elec", "prin 3"}), "");
        // Three of the seven choices are the plain example file. The others are a missing file,
        // the binary structure file in place of text, and the example with an identity or an
        // all-zero matrix behind it.
        if (!chance(3)) s += line("refl", " " + any(std::vector<std::string>{"example.hkl", "example.hkl", "example.hkl",
                                                                             "missing.hkl", "t.bin",
                                                                             "example.hkl 1 0 0 0 1 0 0 0 1",
                                                                             "example.hkl 0 0 0 0 0 0 0 0 0"}));
        return s;
    }

    std::string command() {
        static const std::vector<std::string> names = {"data",  "normal", "invariants", "seminvariants", "phase",
                                                       "fourier", "patterson", "lsq", "update", "hydrogen",
                                                       "geometry", "agreement", "weight", "menu", "history", "cancel",
                                                       "zubo", "quartets", "continue"};
        const std::string c = any(names);
        // data and cancel leave before the directive loop: data builds its own lines, and cancel
        // takes its number on the command line itself. The other commands get none to three
        // directives.
        if (c == "data") return dataCommand();
        if (c == "cancel") return "%cancel " + integer(1, 39) + "\n";
        std::string s = "%" + c + "\n";
        const int n = pick(4);
        for (int i = 0; i < n; ++i) s += directive(c);
        return s;
    }

    // Picks a keyword that belongs to command c and gives it arguments of roughly the right sort,
    // so that most lines get past the keyword check and reach the code that uses the values. line
    // and number then do the spoiling.
    std::string directive(const std::string& c) {
        if (c == "normal")
            return line(any(std::vector<std::string>{"bfac", "nref", "nzro", "perc", "prin", "pseu", "part", "list"}),
                        " " + real(0, 10));
        if (c == "invariants")
            return line(any(std::vector<std::string>{"coch", "nqua", "emin", "nrtr", "corr", "gmin", "prin", "numk", "nrps"}),
                        " " + real(0, 3));
        if (c == "seminvariants")
            return line(any(std::vector<std::string>{"both", "code", "epli", "firs", "glim", "list", "nopt", "nrs1", "nrs2",
                                                     "nss1", "nss2", "prin"}),
                        " " + integer(0, 50));
        if (c == "phase") {
            const std::string k = any(std::vector<std::string>{"symb", "special", "rand", "maxt", "minf", "seed", "test",
                                                               "orig", "phas", "perm", "enan", "onep", "twop", "nops", "nneg",
                                                               "nngq", "nore", "mixe", "numb", "fixe", "list", "tabl", "prin",
                                                               "set", "tria", "all"});
            if (k == "maxt") return line(k, " " + integer(1, 5));
            if (k == "minf") return line(k, " " + real(0, 1) + " " + integer(1, 20));
            if (k == "orig" || k == "phas") return line(k, " " + integer(1, 50) + " " + integer(0, 360) + " " + real(0, 1));
            return line(k, " " + integer(0, 20));
        }
        if (c == "fourier") {
            const std::string k = any(std::vector<std::string>{"rec", "set", "kno", "tan", "frag", "map", "grid", "dmax",
                                                               "dmin", "radi", "coor", "peak", "prin", "limi", "leve", "sigm",
                                                               "fomi", "layx", "verb", "noin"});
            if (k == "rec") return line(k, " " + integer(0, 3));
            if (k == "frag") return line(k, " " + any(std::vector<std::string>{"frag.dat", "missing.dat", "t.bin"}));
            return line(k, " " + real(0, 5));
        }
        if (c == "patterson")
            return line(any(std::vector<std::string>{"e**2", "f**2", "f*e", "grid", "layx", "limi", "map", "peak", "prin"}),
                        " " + real(0, 5));
        if (c == "lsq") {
            const std::string k = any(std::vector<std::string>{"cycl", "anis", "iso", "anom", "weig", "damp", "cuto", "calc",
                                                               "scal", "refi", "prin", "verb", "full", "diag", "bloc", "fix",
                                                               "equi", "ride", "fact", "plus", "defa", "end"});
            if (k == "cycl") return line(k, " " + integer(1, 3));
            if (k == "anis" || k == "iso" || k == "fix" || k == "ride" || k == "equi") return line(k, atoms());
            if (k == "weig") return line(k, " " + integer(1, 3) + " " + real(0, 1) + " " + real(0, 1));
            return line(k, " " + real(0, 2));
        }
        if (c == "update") {
            const std::string k = any(std::vector<std::string>{"add", "dele", "anis", "isot", "atom", "matr", "bmed", "scal",
                                                               "bond", "nobo", "species", "seri", "pare", "nopa", "heig", "orie",
                                                               "save", "rest", "conn", "sort", "cif", "pub5", "pub6", "agre",
                                                               "geom", "weig", "tabl", "end"});
            if (k == "add")
                return line(k, " " + atom() + " " + real(0, 1) + " " + real(0, 1) + " " + real(0, 1) + " " + real(1, 5) + " " +
                                   real(0, 1));
            if (k == "matr") {
                std::string m;
                // The ones fall on places 0, 4 and 8 of the twelve, which makes an identity matrix
                // followed by three zeros. Since number may replace any of them, few matrices stay
                // whole.
                for (int i = 0; i < 12; ++i) m += " " + (i % 4 == 0 ? number("1") : number("0"));
                return line(k, m);
            }
            if (k == "save" || k == "rest") return line(k, " " + any(std::vector<std::string>{"5", "12", "7", "0", "-5", ""}));
            if (k == "scal" || k == "bmed" || k == "heig") return line(k, " " + real(0, 3));
            return line(k, atoms());
        }
        if (c == "hydrogen") {
            const std::string k = any(std::vector<std::string>{"at", "auto", "sn", "name", "b[", "dist", "end"});
            if (k == "at") return line(k, atoms() + " " + any(std::vector<std::string>{"33", "32", "31", "22", "21", "11", "30",
                                                                                        "20", "10", "99", ""}));
            return line(k, " " + real(0.5, 1.5));
        }
        if (c == "geometry") {
            const std::string k = any(std::vector<std::string>{"atom", "line", "plan", "dist", "angl", "tors", "p3p", "pnr",
                                                               "pqm", "prz", "rqm", "pm", "all", "arp", "app", "dra", "dpa",
                                                               "save", "tabl", "cif"});
            if (k == "dist" || k == "angl") return line(k, " " + real(0, 3) + " " + real(0, 180));
            if (k == "tabl") return line(k, " " + integer(1, 3) + " " + integer(1, 3) + " " + integer(0, 4));
            return line(k, atoms());
        }
        if (c == "agreement")
            return line(any(std::vector<std::string>{"fo", "sin", "nume", "inte", "verb", "prin"}), " " + real(0, 20));
        if (c == "weight")
            return line(any(std::vector<std::string>{"cycl", "inte", "erro", "fudg", "verb", "prin"}), " " + real(0, 5));
        // Several arguments are names of files the run itself uses: the structure file, the job,
        // its listing and the data. An empty argument is twice as likely as one of the names.
        if (c == "menu")
            return line(any(std::vector<std::string>{"xyz", "shel", "mold", "scha", "crys", "comp", "calc", "neut", "mole",
                                                     "texa", "pri"}),
                        " " + any(std::vector<std::string>{"", "", "out.txt", "t.bin", "job.zix", "example.hkl", "t.upd",
                                                           "job.out", "../x", "frag.dat"}));
        // Reached by history, zubo, quartets and continue, which have no keyword list above and
        // get a stray word with a number.
        return line(word(), " " + real(0, 9));
    }
};

// ---------------------------------------------------------------- sorting

enum Kind { kClean, kOk, kTrap, kSanitizer, kHang, kSilent, kUnsaid, kKinds };
// Indexed by Kind, so the order must follow the enum. kKinds is the number of kinds and sizes this
// table and the counts in main.
const char* const kKindNames[kKinds] = {"clean error", "ok",           "trap", "sanitizer", "hang",
                                        "silent wrong", "error exit without an error in the listing"};

// The text is searched because the exit status is not enough: the undefined-behaviour sanitizer by
// default prints "runtime error:" and lets the program go on, which may then end with 0.
bool sanitizerReport(const std::string& err) {
    return err.find("AddressSanitizer") != std::string::npos || err.find("LeakSanitizer") != std::string::npos ||
           err.find("runtime error:") != std::string::npos || err.find("UndefinedBehaviorSanitizer") != std::string::npos;
}

// Without the blanks around it, in lower case.
std::string plain(const std::string& s) {
    // A string of blanks gives npos here and becomes an empty string.
    const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    std::string t = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    // tolower is undefined for negative values, and a char above 127, such as the bytes of the
    // accented word in the jobs, can be negative; hence the cast.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// NaN or infinity printed as a number on a line of the listing that is not
// the echo of one of the job's own lines.
bool nonFiniteText(const std::string& listing, const std::string& job) {
    // The word must stand between characters that are not letters or at an end of the line: "R =
    // nan" matches, "information" does not.
    static const std::regex re(R"((^|[^A-Za-z])(-?nan|-?inf|NaN|Infinity|INF)([^A-Za-z]|$))");
    std::vector<std::string> own;
    std::istringstream j(job);
    // Blank job lines are left out because an empty string is found in every line and would make
    // the whole listing count as echo. The rest are cut to 60 characters, so an echo that is
    // shortened behind that point is still recognised.
    for (std::string l; std::getline(j, l);)
        if (!plain(l).empty()) own.push_back(plain(l).substr(0, 60));
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);) {
        if (!std::regex_search(l, re)) continue;
        const std::string p = plain(l);
        // The file names of the job as the listing's head shows them.
        if (p.find(" file ") != std::string::npos) continue;
        const bool echo = std::any_of(own.begin(), own.end(), [&](const std::string& o) { return p.find(o) != std::string::npos; });
        if (!echo) return true;
    }
    return false;
}

// The R(F) of an agreement listing (percent; its last line "R(F)%....."),
// NaN when there is none.
double lastR(const std::string& listing) {
    // A later match overwrites an earlier one, so the last R(F) counts: "R(F)%..... 7.42" gives
    // 7.42. Text that strtod cannot read, such as asterisks, gives 0.
    static const std::regex re(R"((^|\s)R\(F\)%\.*\s*(\S+))");
    double r = std::nan("");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), re); it != std::sregex_iterator(); ++it)
        r = std::strtod((*it)[2].str().c_str(), nullptr);
    return r;
}

struct Verdict {
    Kind kind = kOk;
    std::string why;
};

// Sorts one finished run; the first test that fits decides, so their order matters. A sanitizer
// report comes before the exit status, as such a run often ends with status 1 and would pass for a
// trap. A run that ended with 0 is then followed by an agreement run in the same folder, which
// tests the model it left in t.bin.
Verdict judge(const Options& o, const fs::path& dir, const std::string& job, const Ended& e) {
    const std::string listing = slurp(dir / "job.out");
    const std::string err = slurp(dir / "stderr.txt");
    // The agreement run below writes its own stderr.txt over this one, so the job's is kept as
    // job.err first.
    fs::copy_file(dir / "stderr.txt", dir / "job.err", fs::copy_options::overwrite_existing);
    if (sanitizerReport(err)) return {kSanitizer, "sanitizer report"};
    if (e.hung) return {kHang, "killed after " + std::to_string(o.timeout) + " s"};
    // Status 1 counts as a trap although the program ended by itself; 128 and above stand for a
    // signal.
    if (e.status == 1 || e.status >= 128) return {kTrap, "exit status " + std::to_string(e.status)};
    if (e.status != 0) {
        // The listing must say something about the failure. "rror" finds "Error" and "error"
        // alike. A missing listing has none of these texts and ends as kUnsaid.
        if (listing.find("ERROR") != std::string::npos || listing.find("rror") != std::string::npos ||
            listing.find("***") != std::string::npos)
            return {kClean, "exit status " + std::to_string(e.status)};
        return {kUnsaid, "exit status " + std::to_string(e.status)};
    }
    if (nonFiniteText(listing, job)) return {kSilent, "NaN or infinity in the listing"};
    // The model the job left, through a run of its own.
    put(dir / "check.zix", "%structure t\n%agreement\n%end\n");
    const Ended c = runProgram(o.exe, dir, "check.zix", o.timeout);
    const std::string check = slurp(dir / "check.out");
    if (sanitizerReport(slurp(dir / "stderr.txt"))) return {kSanitizer, "sanitizer report in the agreement run"};
    if (c.hung) return {kHang, "the agreement run hung"};
    if (c.status == 1 || c.status >= 128) return {kTrap, "the agreement run ended with " + std::to_string(c.status)};
    if (check.find("damaged") != std::string::npos) return {kSilent, "the file left is damaged"};
    if (c.status == 0) {
        // The check job is passed as empty text, so no line is excused as an echo.
        if (nonFiniteText(check, "")) return {kSilent, "NaN or infinity in the agreement of the stored model"};
        const double r = lastR(check);
        const bool refined = job.find("%lsq") != std::string::npos;
        // The limit applies only where the job asked for a refinement and the listing shows that
        // one was started. An agreement listing without an R(F) gives NaN, which isfinite turns
        // away. An R(F) of 60.0 passes and 60.1 does not.
        if (refined && listing.find("Structure factor least squares") != std::string::npos && std::isfinite(r) && r > 60.0)
            return {kSilent, "R(F) " + std::to_string(r) + " % of the model a refinement stored"};
    }
    return {kOk, ""};
}

// ---------------------------------------------------------------- run

bool prepare(const Options& o, const fs::path& dir, const std::string& job, const fs::path& keep) {
    // Runs a job that must succeed and saves the structure file it leaves under the name keep,
    // from where the workers copy it as a starting state.
    fs::create_directories(dir);
    fs::copy_file(o.hkl, dir / "example.hkl", fs::copy_options::overwrite_existing);
    put(dir / "prep.zix", job);
    // The limit is 600 s whatever --timeout says, since that option is meant for the bad jobs.
    const Ended e = runProgram(o.exe, dir, "prep.zix", 600);
    if (e.hung || e.status != 0) {
        std::cerr << "zixbadjobs: the preparing job in " << dir << " ended with status " << e.status << "\n";
        return false;
    }
    fs::copy_file(dir / "t.bin", keep, fs::copy_options::overwrite_existing);
    return true;
}

int parseArgs(int argc, char** argv, Options& o) {
    // Options come in pairs of name and value. A last name without a value is not read by the
    // loop, but makes argc even and is refused below: "--exe" alone gives argc 2. A number that
    // cannot be read makes stoi or stoul throw.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--exe") o.exe = v;
        else if (k == "--hkl") o.hkl = v;
        else if (k == "--out") o.out = v;
        else if (k == "--jobs") o.jobs = std::stoi(v);
        else if (k == "--seed") o.seed = static_cast<unsigned>(std::stoul(v));
        else if (k == "--parallel") o.parallel = std::max(1, std::stoi(v));
        else if (k == "--timeout") o.timeout = std::max(1, std::stoi(v));
        else return -1;
    }
    if (argc % 2 == 0 || o.exe.empty() || o.hkl.empty() || o.out.empty()) return -1;
    o.exe = fs::absolute(o.exe).string();
    o.hkl = fs::absolute(o.hkl).string();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (parseArgs(argc, argv, o) != 0) {
        std::cerr << "usage: zixbadjobs --exe zix97 --hkl example.hkl --out DIR [--jobs N] [--seed S] [--parallel P]"
                     " [--timeout SECONDS]\n";
        return 2;
    }
    const fs::path out = fs::absolute(o.out);
    // Deletes the folder named by --out with everything in it, so it must not hold files that are
    // still wanted.
    fs::remove_all(out);
    fs::create_directories(out / "found");
    const std::string head = "%structure t\n%initialize\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
                             "spac p 21/c\ncont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n%normal\n";
    // Both states are built from the start by a full job of their own; the second does not use the
    // first. If the first fails, the second is not tried.
    if (!prepare(o, out / "prep1", head + "%end\n", out / "state1.bin") ||
        !prepare(o, out / "prep2", head + "%invariants\n%seminvariants\n%phase\n%fourier\n%lsq\ncycl 2\n%end\n",
                 out / "state2.bin"))
        return 1;

    // The jobs are made in one sequence from the seed, whatever the
    // parallel runs, so that a seed always gives the same jobs.
    JobMaker maker(o.seed);
    // The states come from a second generator, so drawing them does not move the one that writes
    // the jobs.
    std::mt19937 states(o.seed + 1);
    std::vector<std::pair<int, std::string>> jobs;
    for (int i = 0; i < o.jobs; ++i) {
        // One job in five starts from nothing. Of the rest a quarter get state 1 and three
        // quarters state 2, so the shares are 20, 20 and 60 %.
        const int state = static_cast<int>(states() % 5) == 0 ? 0 : 1 + static_cast<int>(states() % 4 != 0);
        jobs.emplace_back(state, maker.make(state));
    }

    std::atomic<int> next{0};
    std::mutex lock;
    long counts[kKinds] = {};
    long byStatus[256] = {};
    // Takes job numbers from next until they run out. Each worker has its own folder, so runs side
    // by side do not touch each other's files. The job list is complete before the threads start
    // and is not changed afterwards, so it is read without the lock.
    auto worker = [&](int w) {
        const fs::path dir = out / ("work" + std::to_string(w));
        for (int i; (i = next++) < o.jobs;) {
            const auto& [state, job] = jobs[static_cast<size_t>(i)];
            // Emptied for each job, or judge could read the listing of the job before, and a
            // changed t.bin would be the start of the next.
            fs::remove_all(dir);
            fs::create_directories(dir);
            fs::copy_file(o.hkl, dir / "example.hkl");
            if (state > 0) fs::copy_file(out / ("state" + std::to_string(state) + ".bin"), dir / "t.bin");
            // A fragment with faults of its own: a coordinate that is nan, one of 1e38, and a last
            // line with a coordinate missing.
            put(dir / "frag.dat", "C 0.10 0.20 0.30\nO 0.15 nan 0.35 3.0\nN 1e38 0.5 0.5\nC 0.2 0.3\n");
            put(dir / "job.zix", job);
            const Ended e = runProgram(o.exe, dir, "job.zix", o.timeout);
            const Verdict v = judge(o, dir, job, e);
            // Held for the counts, the copies and the printing; the runs themselves are over by
            // now, so they still go on in parallel.
            std::lock_guard<std::mutex> g(lock);
            ++counts[v.kind];
            // Slot 255 takes the killed runs, whose status would otherwise show as 137, and the
            // loop that prints the statuses stops before it.
            ++byStatus[e.hung ? 255 : e.status & 255];
            if (v.kind != kClean && v.kind != kOk) {
                const fs::path keep = out / "found" / ("job" + std::to_string(i));
                fs::create_directories(keep);
                // check.out is there only when judge came as far as the agreement run, so the
                // files are tested for first.
                for (const char* f : {"job.zix", "job.out", "job.err", "check.out"})
                    if (fs::exists(dir / f)) fs::copy_file(dir / f, keep / f, fs::copy_options::overwrite_existing);
                put(keep / "verdict.txt", std::string(kKindNames[v.kind]) + ": " + v.why + " (state " +
                                              std::to_string(state) + ")\n");
                std::cout << "job " << i << ": " << kKindNames[v.kind] << ": " << v.why << "\n" << std::flush;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int w = 0; w < o.parallel; ++w) pool.emplace_back(worker, w);
    // The workers use the locals of main by reference, so they must have ended before the counts
    // are read and main returns.
    for (auto& t : pool) t.join();

    std::cout << "jobs " << o.jobs;
    for (int k = 0; k < kKinds; ++k) std::cout << ", " << kKindNames[k] << " " << counts[k];
    std::cout << "\nexit statuses:";
    for (int st = 0; st < 255; ++st)
        if (byStatus[st] > 0) std::cout << " " << st << ": " << byStatus[st];
    std::cout << "\n";
    // Error exits without a word in the listing are printed in the counts but do not change the
    // exit status.
    return counts[kTrap] + counts[kSanitizer] + counts[kHang] + counts[kSilent] > 0 ? 1 : 0;
}
