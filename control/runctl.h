// Run-wide storage of run control: the run words, the job, the keyword
// table, the file names and the constants that every section reads.
//
// Each block is one struct with one instance defined in control/runctl.cpp.
// Arrays that the program indexes from 1 keep an unused element 0, so that
// jobq.code[i] is the code of command i.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zix::control {

// Unit numbers by role.
constexpr int kUnitInput = 5;       // instruction file
constexpr int kUnitListing = 6;     // listing
constexpr int kUnitStruct = 30;     // binary structure file
constexpr int kUnitDirScratch = 31; // direct-access scratch
constexpr int kUnitScratch1 = 32;   // sequential scratch ("jrel")
constexpr int kUnitScratch2 = 33;   // sequential scratch ("ifour")
constexpr int kUnitRefl = 34;       // reflection input
constexpr int kUnitPeaks = 35;      // peak and atom files
constexpr int kUnitPlot = 36;       // plot files
constexpr int kUnitCif = 37;        // CIF and structure-factor tables
constexpr int kUnitAux = 41;        // configuration, "use" files, support files
constexpr int kUnitHelp = 44;       // help text

// Blank-padded copy of a text at a fixed length (cut when longer).
std::string padded(std::string_view s, std::size_t len);

// A file name in its 80-character field: blank-padded, never cut (a path
// beside the instruction file may be longer than 80 characters).
std::string fileNameField(std::string_view s);

// A file that the job names (reflections, "use" files, fragments), found as
// the structure's own files are: a relative name is taken from the
// instruction file's directory, not from the current directory.
std::string besideJob(std::string_view name);

struct RunCtl {
    int progid = 11;       // program-identity word: this program, windowed build
    int platform = 1;      // 1 normal start, -1 command-line start before the window opens
    int ifmode = 0;        // interface mode: 0 none, 1 MolEN, 2 TeXan
    std::string title;     // job title, 80 characters (20 four-character words)
    std::string ccc = "0"; // carriage-control code of section banners
    std::string home;      // home directory (support files), 80 characters
    std::string cfgpath;   // path of the configuration file, 80 characters
    std::string strname;   // structure name
    int lstunit = kUnitListing;
    int reflunit = kUnitRefl;       // unit the data section reads reflections from
    std::array<int, 100> hdrblk{};  // header words 1..99 (command history at 20..99)
    int onefl = 0;          // "one": automatic re-runs off
    double lastr = 0.0;     // last residual word
    int radiation = 0;      // 0 X-ray, 1 neutron, 2 electron data
    int recblk = 85;        // records per block of the data section's reflection input
    int dlgmode = 0;        // 1 while a form or text-edit dialog takes input
    int xhperm = 1;         // crosshair permission of the event fetch
    int testmode = 0;       // listing on standard output ("%test")
    int errorsReported = 0; // ERROR messages written on the listing (msgout); the run then ends in error
    int failedStep = -1;    // job position of the first failure (0: before any command; -1: none)
    std::string failedText; // the first ERROR message's own text (empty when none was written)
    std::string wdir;       // directory of the instruction file ("" or ending in "/")
    int restart = 0;        // restart word: 2 after the model session queued a section before "%menu"
};
extern RunCtl runctl;

// Sets header word n of the run (and of "struc.nme" in interface mode 1).
void sethdr(int n, int value, int& status);

// The job: the queued commands with their directive lines and result lines.
struct JobQ {
    static constexpr int maxcmd = 200;
    static constexpr int maxdir = 100;
    static constexpr int linelen = 80;
    int ncmd = 0;                          // number of queued commands
    std::array<int, maxcmd + 1> code{};    // command codes 1..ncmd, 0 after the last
    std::array<int, maxcmd + 1> ndir{};    // directive lines of each command
    std::array<std::string, maxdir + 1> dir;  // directive lines 1..100, 80 characters
    int dirptr = 0;  // reading: lines stored; running: lines consumed
    int curpos = 0;  // position of the running command
    // Result line of each command; element 0 is the caption line of the plan.
    std::array<std::string, maxcmd + 1> result;
};
extern JobQ jobq;

// Command keywords; the position is the command code.
constexpr int kNumKeys = 35;
constexpr char kCmdMark = '%';
constexpr char kCommentMark = '>';
extern const std::array<std::string, kNumKeys + 1> keytab;  // 14 characters each, [0] unused

// Command codes used by name.
enum CmdCode : int {
    cmdNormal = 1, cmdSeminv = 2, cmdInvar = 3, cmdPhase = 4, cmdFourier = 5, cmdMenu = 6,
    cmdEnd = 7, cmdContinue = 8, cmdJob = 9, cmdCancel = 11, cmdInit = 12, cmdOne = 13,
    cmdHistory = 14, cmdPercent = 15, cmdPatterson = 16, cmdQuartets = 17, cmdZubo = 18,
    cmdUse = 19, cmdReturn = 20, cmdStructure = 22, cmdData = 23, cmdNowindow = 24,
    cmdWindow = 25, cmdSave = 26, cmdLsq = 27, cmdUpdate = 28, cmdHydrogen = 29,
    cmdGeometry = 30, cmdAgreement = 31, cmdWeight = 32, cmdBlank = 35,
};

// Per-structure file names (80 characters each, blank-padded).
struct Fnames {
    std::string bin, hkl, ins, plt, name, bmp;  // derived from the structure name
    std::string inp;   // instruction file
    std::string lst;   // listing file
    std::string ext = ".bin.hkl.ins.plt    ";
    std::string extbmp = ".bmp";
    std::vector<std::string> inputs;  // files the job reads: "use" files, reflections, fragments
};
extern Fnames fnames;

// Support files (home directory in front once checked).
struct Supfil {
    std::string xen, hlp, pal, spg, cif;
    int palwrt = 1;         // palette file writable
    int hlpunit = kUnitHelp;
};
extern Supfil supfil;

// Start-up and configuration words.
struct Cfgnam {
    std::vector<std::string> args;  // command-line arguments after the program name
    int bstore = 2;        // backing-store request passed to the window ("save": 0)
    std::string cfgfile;   // path of Korvane.cfg
    std::string startdir;  // directory the program was started in
};
extern Cfgnam cfgnam;

// Constants set by the job reader.
struct Consts {
    double pi = 0.0, twopi = 0.0, rad = 0.0, deg = 0.0;  // rad: radians per degree
};
extern Consts consts;
// Sines of 0..449 whole degrees (cos d = sintab[d + 90]).
extern std::array<float, 450> sintab;

// Sets the structure name and the six names derived from it (blanks
// removed, at most 30 characters of the name), beside the instruction file.
void setStructureNames(const std::string& name);

// Notes a file the job reads ("use" files, reflections, fragments), so that
// nothing the run writes goes over it.
void noteJobInput(std::string_view path);
// Whether two names reach the same file (the same path when neither exists).
bool sameFile(const std::string& a, const std::string& b);

// Writes of the run blocks from the sections and the window.
// The result line of the running command (cut or padded to 80 characters).
void setResultLine(std::string_view text);
// The caption line of the plan (result line 0).
void setPlanCaption(std::string_view text);
// The radiation word (0 X-ray, 1 neutron, 2 electron data).
void setRadiation(int radiation);
// The last residual word.
void setLastResidual(double r);
// The restart word: the model session sets 2 when it queues a section in
// front of "%menu"; the "%menu" hand-over and Exit clear it.
void setRestartWord(int word);
// Notes the run's first failure: the running command's position and the
// error's text; later failures leave the first one standing.
void noteRunFailure(int position, std::string_view text);
// The unit the data section reads reflections from.
void setReflectionUnit(int unit);
// The path of the configuration file (in its 80-character field).
void setConfigPath(std::string_view path);
// The palette file cannot be written.
void markPaletteReadOnly();
// Text entry of the dialogs: 1 while a text editor takes Enter as a key.
void setTextEntry(int on);

// Writes of the run blocks from the start-up and the job reader.
// The program's arguments after its name.
void setProgramArguments(int argc, char** argv);
// The program identifier word.
void setProgramId(int id);
// The words every job starts with: no ERROR reported, the support files'
// standard names, the backing store asked, no text entry, 85 records a block.
void startJobWords();
// The home directory (in its 80-character field).
void setHomeDirectory(std::string_view path);
// The directory the program was started in.
void setStartDirectory(const std::string& path);
// The configuration file, with its path word.
void setConfigFile(const std::string& path);
// The names of the support files xen, hlp, pal, spg and cif, as they stand.
std::array<std::string, 5> supportFileNames();
// Sets the names of the support files xen, hlp, pal, spg and cif (each in its field).
void setSupportFileNames(const std::array<std::string, 5>& names);
// The platform word.
void setPlatform(int platform);
// The listing unit.
void setListingUnit(int unit);
// Test mode: 1 puts the listing on standard output.
void setTestMode(int on);
// The directory of the instruction file ("" or ending in "/").
void setWorkDirectory(const std::string& dir);
// The title line of the run.
void setRunTitle(std::string_view title);
// "one": no automatic re-runs.
void setOneFileRun();
// The backing-store request passed to the window (0 after "save").
void setBackingStore(int request);
// The instruction and listing files (each in its 80-character field).
void setJobFiles(std::string_view inp, std::string_view lst);
// The plot file (80 characters).
void setPlotFile(std::string_view name);
// Puts pi and its multiples and the sine table in place.
void setConstants();
// Clears the header words of the run.
void clearHeaderWords();
// Counts a command in the run's history words and keeps its code (the first 79).
void noteCommandInHistory(int code);
// Takes the history command off the history count; returns the count left.
int dropHistoryCommand();

// The job as the job reader fills it and the dispatcher runs it.
// Empties the job: no commands, blank directive and result lines.
void clearJob();
// Queues a command at the end of the job (the caller checks for room).
void queueCommand(int code);
// Queues a directive line of the last command (the caller checks for room).
void queueDirectiveLine(const std::string& line);
// Puts the job before its first command and directive line.
void startJobRun();
// Moves to the next command; returns its position.
int nextCommand();
// Squeezes each run of blanks of directive line i to one blank (the line
// keeps its length); returns the length without trailing blanks.
int compactDirectiveLine(int i);

// Keyword of a command code, 14 characters ("" outside 1..35).
const std::string& keyword(int code);

}  // namespace zix::control
