// The steps of every map: crystal tables, work sizes, synthesis, peak
// search with its storage, map file and Break poll.
#include "phasing/map_section.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "control/runctl.h"
#include "control/section.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/symmetry.h"
#include "phasing/recycle.h"
#include "platform/format.h"
#include "platform/units.h"
#include "platform/workers.h"
#include "screen/brkpol.h"

using zix::screen::breakRequested;
using zix::control::fnames;
using zix::control::kUnitAux;
using zix::control::listing;
using zix::control::reportError;
using zix::control::titleWords;
using zix::crystal::sitsym;
using zix::crystal::spcini;
using zix::lists::celcon;
using zix::lists::fouprm;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::latticeIndex;
using zix::lists::listPresent;
using zix::lists::putl15;
using zix::lists::rflrun;
using zix::lists::setPeakB;
using zix::lists::setPeakEntry;
using zix::lists::setPeakGrid;
using zix::lists::setPeakLabel;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::closeUnit;
using zix::platform::formatText;
using zix::platform::FVal;
using zix::platform::opndir;
using zix::platform::writeDirectRecord;

namespace zix::phasing {

namespace {

constexpr int kPeakCapacity = 500;
// storePeaks refuses a map whose 3 (nx + 2)(nz + 2) exceeds this; nx = nz = 150 needs 69312 words.
constexpr int kSearchSpace = 159856;  // words of the peak-search array
constexpr int kMapSpace = 160000;     // words available to the synthesis
constexpr double kDistanceFactor = 0.85;

std::function<bool()> breakPoll(int cycle) {
    // Cycle 1 and below get an empty function, so Break can be polled only from cycle 2 on.
    if (cycle <= 1) return {};
    return breakRequested;
}

// Number of symmetry operations that leave the position in place.
int siteMultiplicity(const Peak& p) {
    int site[144] = {};
    double atom[11] = {p.x, p.y, p.z, 0, 0, 0, 0, 0, 0, 0, 0};
    double result[11] = {};
    int codes[10] = {};
    sitsym(site, atom, result, codes, std::string(8, ' '), 0, 0, 1);
    return std::max(1, codes[9]);
}

}  // namespace

// Converts the group tables to the form the peak search takes: rotations flattened row by row and
// translations turned from 24ths into fractions, so a stored 12 becomes 0.5. The projection is not
// set here; mapset fills it.
MapCrystal mapCrystalOf(const std::array<double, 6>& cell, const SpaceGroup& group, double atomsInCell) {
    MapCrystal m;
    PeakCrystal& s = m.search;
    s.a = cell[0];
    s.b = cell[1];
    s.c = cell[2];
    s.alpha = cell[3];
    s.beta = cell[4];
    s.gamma = cell[5];
    // the operators of the first half, all of them when not centric
    const int nsym = group.centric != 0 ? group.nsym : group.nopall;
    s.centrosymmetric = group.centric != 0;
    s.lattice = latticeIndex(group.lattice);
    for (int j = 0; j < nsym; ++j) {
        std::array<double, 9> r{};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) r[static_cast<size_t>(3 * a + b)] = group.rot[j][a][b];
        s.rotations.push_back(r);
        s.translations.push_back({group.trn24[j][0] / 24.0, group.trn24[j][1] / 24.0, group.trn24[j][2] / 24.0});
    }
    m.atomsInCell = atomsInCell;
    return m;
}

// Both lists are tested before returning, so two missing lists give two messages. The answer comes
// from status, so a negative value on entry yields false even when both lists are present.
bool mapListsPresent(int& status) {
    if (!listPresent(1)) reportError("No cell parameters present ", status);
    if (!listPresent(2)) reportError("No Space Group symbol present ", status);
    return status >= 0;
}

MapCrystal mapset(bool patterson) {
    // The lists are read first, since the cell, symmetry, atom count and projection below come
    // from shared blocks. A Patterson skips getl2 and works with whatever spaceGroup() then
    // returns.
    getl1();
    if (!patterson) getl2();
    getl3();
    std::array<double, 6> cell{};
    for (int i = 0; i < 3; ++i) {
        cell[static_cast<size_t>(i)] = fouprm.cell[static_cast<size_t>(i)];
        cell[static_cast<size_t>(i + 3)] = fouprm.angdeg[static_cast<size_t>(i)];
    }
    MapCrystal m = mapCrystalOf(cell, spaceGroup(), celcon.ntot);
    m.projection = rflrun.projection;
    return m;
}

int mapsiz() {
    // Blanks every label slot up to the peak capacity, so that no label of an earlier peak list
    // stays attached to a new peak.
    for (int i = 1; i <= kPeakCapacity; ++i) setPeakLabel(i, std::string(8, ' '));
    return kMapSpace;
}

double atomsPerUnit(const MapCrystal& c) {
    // Counts the general positions of the cell as inversion x operators x entries of setctr. With
    // inversion, 4 operators and 1 entry, 32 atoms give 32 / 8 = 4.
    const double equivalents = (c.search.centrosymmetric ? 2.0 : 1.0) * static_cast<double>(c.search.rotations.size()) *
                               static_cast<double>(setctr(c.search.lattice).size());
    return equivalents > 0.0 ? c.atomsInCell / equivalents : 0.0;
}

// Lists the first block of y layers as sections of scaled integers, each row followed by a line of
// marks. Nothing is printed when print is off or when the rows do not match the grid, as after a
// failed synthesis.
void printMapBlock(const MapWork& map, MapPrint& print) {
    const MapGrid& g = map.grid;
    const int nx = g.nx, ny = g.ny, nz = g.nz;
    if (!print.on || map.rows.size() != static_cast<size_t>(nx) * ny * nz || nx <= 0) return;
    // The rows of the first block of the synthesis.
    const int block = std::min(ny, std::max(1, kMapSpace / (nz * nx)));
    // The added 1 turns a fraction into a count that includes the point at the limit: 0.5 of 100
    // points gives 51, and 1.0 is held at 100.
    const int lx = std::min(nx, static_cast<int>(nx * print.limits[0]) + 1);
    const int lz = std::min(nz, static_cast<int>(nz * print.limits[2]) + 1);
    const int ly = print.layout == 1 ? std::min(ny, static_cast<int>(ny * print.limits[1]) + 1)
                                     : std::min(block, static_cast<int>(block * print.limits[1]) + 1);
    auto coordinate = [](int i, int n) { return static_cast<int>(1000.0 * i / n + 0.5); };
    auto value = [&](int x, int y, int z) {
        // Rows are stored with x running fastest, then z, then y.
        const std::int32_t v = map.rows[(static_cast<size_t>(y) * nz + z) * nx + x];
        // A tenth of the value, held to -99..99, fits the three-character columns: 456 prints as
        // 46 and 1234 as 99.
        return v == 0 ? 0 : static_cast<int>(std::clamp<long>(std::lround(0.1 * v), -99, 99));
    };
    // Sections, rows and columns of the layout: (axis count, printed count, coordinate base).
    const int sections = print.layout == 1 ? block : (print.layout == 2 ? nx : nz);
    // Layout 1 shows y sections with z down and x across, layout 2 x sections with z down and y
    // across, and layout 3 z sections with x down and y across.
    const int sectionLimit = print.layout == 1 ? ly : (print.layout == 2 ? lx : lz);
    const int rows = print.layout == 3 ? lx : lz;
    const int columns = print.layout == 1 ? lx : ly;
    const char* head = print.layout == 1 ? "('1',7X,20A4,8X,'section  y =',I4,/)"
                                         : (print.layout == 2 ? "('1',7X,20A4,8X,'section  x =',I4,/)"
                                                              : "('1',7X,20A4,8X,'section  z =',I4,/)");
    const int sectionAxis = print.layout == 1 ? block : (print.layout == 2 ? nx : nz);
    const int rowAxis = print.layout == 3 ? nx : nz;
    const int columnAxis = print.layout == 1 ? nx : block;
    const auto title = titleWords();
    for (int s = 0; s < sections; ++s) {
        for (int c0 = 0; c0 < columns; c0 += 36) {
            const int c1 = std::min(columns, c0 + 36);
            listing(head, {FVal::texts(title), coordinate(s, sectionAxis)});
            std::vector<int> odd, even;
            // A coordinate can be too wide for a three-character column, so alternate ones go to
            // two heading lines of width 6, the second shifted by one column.
            for (int c = c0; c < c1; ++c) ((c - c0) % 2 == 0 ? odd : even).push_back(coordinate(c, columnAxis));
            listing(print.layout == 1 ? "(8X,'x =',I4,17I6)" : "(8X,'y =',I4,17I6)", {FVal::ints(odd)});
            if (!even.empty()) listing("(12X,18I6)", {FVal::ints(even)});
            listing("(/)");
            for (int r = 0; r < rows; ++r) {
                std::vector<int> q;
                std::string marks;
                for (int c = c0; c < c1; ++c) {
                    int v = 0;
                    if (print.layout == 1) v = value(c, s, r);
                    else if (print.layout == 2) v = value(s, c, r);
                    else v = value(r, c, s);
                    q.push_back(v);
                    // The test uses the printed tenth times 10, not the stored value, so 456
                    // counts as 460. Each mark is as wide as a number and falls under its value.
                    marks += 10 * v > print.level ? " **" : "   ";
                }
                listing(print.layout == 3 ? "(' x =',I4,' *  ',36I3)" : "(' z =',I4,' *  ',36I3)",
                        {coordinate(r, rowAxis), FVal::ints(q)});
                listing("(12X,A)", {marks});
            }
        }
        // Reaching the limit also switches print off, so later calls with the same object return
        // at once.
        if (s >= sectionLimit) {
            print.on = false;
            return;
        }
    }
}

// Runs the synthesis and moves its rows into work. The result is 0 on success, -1 when fft3d
// refuses the request, and otherwise the status fft3d gave. A failure clears work.rows, which
// makes storePeaks fail and putmap write nothing rather than reuse an earlier map.
int transformMap(MapWork& work, int cycle, MapPrint* print) {
    SlabMap map = fft3d(work.coefficients, work.grid, static_cast<float>(work.scale), kMapSpace, breakPoll(cycle),
                        platform::defaultThreadCount());
    setPeakGrid({work.grid.nx, work.grid.ny, work.grid.nz});
    if (map.status == -1) {
        work.rows.clear();
        if (map.fault == SlabFault::spaceTooSmall)
            listing("(/,8X,'request too large. space available is',I10,' and space requested is larger of',I10,' and',I10)",
                    {kMapSpace, static_cast<int>(map.spaceRequestPlanes), static_cast<int>(map.spaceRequestRows)});
        else if (map.fault == SlabFault::recordTableFull)
            listing("(/,8X,'request too large. the slab records of this map exceed the table of',I5,' records')",
                    {slabRecordCapacity});
        return -1;
    }
    if (map.status != 0) {
        work.rows.clear();
        return map.status;
    }
    work.rows = std::move(map.rows);
    if (print != nullptr) printMapBlock(work, *print);
    return 0;
}

// Searches the map, copies the peaks to the shared peak list and writes that list out. Entries are
// set here only after pkfind returns status 0, so an earlier failure returns before replacing
// them.
PeakFindResult storePeaks(const MapWork& map, const MapCrystal& crystal, const PeakStep& step) {
    PeakFindResult none;
    const MapGrid& grid = map.grid;
    const int nx = grid.nx, nz = grid.nz;
    if (map.rows.size() != static_cast<size_t>(nx) * grid.ny * nz || nx <= 0) {
        none.status = -1;
        return none;
    }
    const long need = 3L * (nx + 2) * (nz + 2);
    if (need > kSearchSpace) {
        listing("(/,/,' not enough room in array nstore.',10X,'space available  =',I7,10X,'space required  =',I7)",
                {kSearchSpace, static_cast<int>(need)});
        none.status = -1;
        return none;
    }
    spcini();
    PeakFindInput in;
    // Only a pointer to the rows is passed, so map.rows must not be resized or freed before pkfind
    // returns.
    in.search.map = {map.rows.data(), grid.nx, grid.ny, grid.nz};
    in.search.crystal = crystal.search;
    in.search.capacity = kPeakCapacity;
    in.search.distanceFactor = kDistanceFactor;
    in.search.projection = static_cast<ProjectionAxis>(std::clamp(crystal.projection, 0, 3));
    in.search.cycle = step.cycle;
    in.search.breakRequested = breakPoll(step.cycle);
    in.search.threads = platform::defaultThreadCount();
    in.atomsInCell = crystal.atomsInCell;
    in.requested = step.requested;
    in.patterson = step.patterson;
    in.keep = step.keep;
    // Must follow the copy of keep, which would otherwise bring back the cycle stored in
    // step.keep.
    in.keep.cycle = step.cycle;
    in.multiplicity = siteMultiplicity;
    PeakFindResult r = pkfind(in);
    if (r.status != 0) return r;
    const int count = static_cast<int>(r.peaks.size());
    for (int i = 1; i <= count; ++i) {
        const Peak& p = r.peaks[static_cast<size_t>(i - 1)];
        setPeakEntry(i, p.x, p.y, p.z, p.height, p.occupancy, p.code);
        setPeakB(i, step.overallB);
    }
    lists::setPeakCount(r.stored);
    if (putl15(r.stored, 0) != 0) r.status = -1;
    return r;
}

std::string mapFileName(const std::string& structureFile) {
    std::string name = structureFile;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // The first "." of the file's own name, not of a folder above it.
    const size_t slash = name.find_last_of('/');
    // For example, run.1/ab.c.res becomes run.1/ab.map, and a name without a dot after the last
    // slash gets .map appended.
    const size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) return name + ".map";
    return name.substr(0, dot + 1) + "map";
}

int putmap(const MapWork& map) {
    const int nx = map.grid.nx, ny = map.grid.ny, nz = map.grid.nz;
    // Without rows that match the grid there is nothing to write, and that counts as success.
    if (map.rows.size() != static_cast<size_t>(nx) * ny * nz || nx <= 0) return 0;
    const std::string name = mapFileName(fnames.bin);
    int ios = 0;
    if (opndir(kUnitAux, name, static_cast<int>(name.size()), 4 * nx, 0, ios) != 0) {
        reportError(formatText("(' Open error, code =',I5,' file is ',A,'. Fourier Map expected')", {ios, name}));
        return -1;
    }
    std::vector<unsigned char> record(static_cast<size_t>(4 * nx));
    int failed = 0;
    // Record r + 1 holds the x row at y = r / nz and z = r % nz; the first failed write ends the
    // loop.
    for (long r = 0; r < static_cast<long>(ny) * nz && failed == 0; ++r) {
        for (int x = 0; x < nx; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(map.rows[static_cast<size_t>(r * nx + x)]);
            // Bytes go out lowest first whatever the byte order of the machine: -2 becomes FE FF
            // FF FF.
            for (int b = 0; b < 4; ++b) record[static_cast<size_t>(4 * x + b)] = static_cast<unsigned char>(v >> (8 * b));
        }
        failed = writeDirectRecord(kUnitAux, r + 1, record.data());
    }
    // Closed before the failure test, so the unit is released on both outcomes.
    closeUnit(kUnitAux);
    if (failed != 0) {
        reportError(formatText("(' Write error, code =',I5,' file is ',A,'. Fourier Map expected')", {failed, name}));
        return -1;
    }
    return 0;
}

}  // namespace zix::phasing
