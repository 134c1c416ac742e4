// Private to phasing/
// The work area of one peak interpretation: the crystal data, the peak work
// table, the species groups and limits, the neighbour and bond tables, the
// fragments and the listing lines, all owned by one value so that an
// interpretation never writes outside it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "phasing/interp.h"
#include "phasing/frgbld.h"
#include "phasing/nbrsch.h"
#include "platform/format.h"

namespace zix::phasing {

// One record of the peak work table.
struct WorkPeak {
    std::string sym = "    ";     // species symbol, four characters, lower case
    int serial = 0;               // peak number
    std::array<double, 3> x{};    // fractional coordinates
    double b = 0.0;               // isotropic value, or b11 of an anisotropic atom
    double occ = 1.0;             // occupancy
    double height = 0.0;          // peak height
    std::array<double, 5> bij{};  // b12, b13, b22, b23, b33 (anisotropic atoms)
    std::array<double, 10> esd{}; // e.s.d.s of x, y, z and of the six displacement words, occupancy
};

// One species of the cell content as the interpretation sees it.
struct WorkSpecies {
    std::string sym;          // two characters, lower case
    double ncell = 0.0;       // atoms in the cell
    double key = 0.0;         // scattering-power key
    double radius = 0.0;      // covalent radius
    double atnum = 0.0;       // atomic number
    int cellIndex = 0;        // position in the cell content (from 1)
    bool radiusGiven = false; // radius from the "radi" directive
};

// One entry of the type table (a species kept for the interpretation).
struct SpeciesType {
    double expected = 0.0;  // atoms expected in the asymmetric unit
    double radius = 0.0;
    double key = 0.0;
    double ratio = 0.0;     // key over the next lighter key (heavy types)
    double dmin = 0.0, dmax = 0.0;
    int species = 0;        // index in the sorted species list (from 1)
    int angleKind = 2;
};

// A group of peaks that share a range of species.
struct PeakGroup {
    int firstType = 0, lastType = 0;  // F(g), L(g)
    int firstPeak = 0, lastPeak = 0;  // P1(g), P2(g)
    int kind = 2;                     // angle kind 1..3
    double rmin = 0.0, rmax = 0.0;
    int userSpecies = 0;              // species index of a "coor" entry applied, or 0
};

// A failure inside an interpretation: its message; the interpretation
// ends with an error status and writes nothing back.
struct InterpFailure {
    std::string text;
};

// The whole work area of one interpretation. Per-peak vectors are indexed
// from 1 (element 0 unused); groups and types from 1 as well.
struct InterpWork {
    static constexpr int kMaxGroups = 9;
    static constexpr int kMaxCandidates = 30;   // candidates at one peak
    static constexpr int kMaxFragments = 99;    // fragments a state code tells apart
    static constexpr int kMaxLinkRows = 80;     // links of one column of the fragment report
    static constexpr int kMaxRingMembers = 500;
    static constexpr int kMaxBonds = 9800;      // bond list handed back

    // Run words.
    int mode = 1;        // 1..5 (2 when modes 4 and 5 found no species code)
    int print = 0;       // print level in use
    int radiation = 0;   // 0 X-ray, 1 neutron, 2 electron
    double lastR = 0.0;  // residual of the last recycling cycle
    double dmaxDirective = 0.0;  // "dmax" when above 0.5, else 0

    // Crystal.
    NeighbourFrame frame;             // metric, operators, sign passes, lattice translations
    std::array<double, 9> gs{};       // reciprocal metric, row by row
    double invNgp = 1.0;                         // 1 / general positions in the cell

    // Species sorted by decreasing key; the "coor" entries with the index
    // of their species in that order (0 when not among them), sorted by it.
    std::vector<WorkSpecies> species;
    struct Coor {
        std::string element;
        double dmin = 0.0, dmax = 0.0;
        int kind = 0;
        int species = 0;
    };
    std::vector<Coor> coor;

    // Peaks.
    int n = 0;
    std::vector<WorkPeak> peaks;        // the working table
    std::vector<int> fixed;             // fixed-atom flags
    std::vector<int> codes;             // result codes
    std::vector<crystal::BondTriple> conn;  // connectivity list handed in
    bool aniso = false;                 // anisotropic displacement parameters
    int nfixed = 0;

    // Limits.
    double dmin2 = 0.0, dmax2 = 0.0;

    // Types and groups.
    std::vector<SpeciesType> types;     // 1..nt
    int nt = 0, nheavy = 0;
    std::vector<int> typeMask;          // 1..nt
    std::vector<PeakGroup> groups;      // 1..ng
    int ng = 0;
    std::vector<int> peakGroup;         // 1..n
    std::array<std::array<double, kMaxGroups + 1>, kMaxGroups + 1> pairMin{}, pairMax{};
    int heavyLimit = 1;

    // Tables of the interpretation.
    std::vector<double> relh;           // h_i / h_1
    double relhSum = 0.0;               // sum of their squares
    NeighbourTable table;               // blocks[i - 1]: the images near peak i
    int maxNeighbours = 0;
    double searchRadius = 0.0;
    std::vector<std::vector<int>> incons;
    std::vector<int> neglected;         // in the order met
    std::vector<char> isNeglected;
    std::vector<AcceptedList> accepted;  // [i - 1]: accepted bonds of peak i; not open when neglected

    // Fragments (state codes as the fragment building leaves them).
    std::vector<int> state;
    std::vector<int> sizes;             // 1..nf
    int nf = 0;

    // Link tables of the fragments: per fragment, per member peak its links
    // (10 x peak + earlier links to the same peak); member order is peak order.
    struct Member {
        int peak = 0;
        std::vector<int> links;
    };
    std::vector<std::vector<Member>> linkTables;  // 1..nf
    std::vector<std::vector<int>> memberIndex;    // [fragment][peak] -> member index + 1, or 0
    // The member record of peak p in the link table of fragment k, or null.
    const Member* member(int k, int p) const {
        if (k < 1 || static_cast<size_t>(k) >= memberIndex.size()) return nullptr;
        const int m = memberIndex[static_cast<size_t>(k)][static_cast<size_t>(p)];
        return m > 0 ? &linkTables[static_cast<size_t>(k)][static_cast<size_t>(m) - 1] : nullptr;
    }

    // Ring members of each fragment (1..nf).
    std::vector<std::vector<int>> rings;
    // Ring bonds that close only through symmetry (polymeric structure).
    std::vector<std::array<int, 2>> polymeric;

    // Bond list of the interpretation (atom, atom, code) and the plot source.
    std::vector<crystal::BondTriple> bonds;
    std::vector<WorkPeak> plotSource;  // peaks, then bond points (b = -9999)
    std::vector<int> plotFragment;     // fragment of each bond point (0 for peaks)

    // Listing lines written so far.
    std::vector<std::string> lines;

    std::vector<NeighbourEntry>& block(int i) { return table.blocks[static_cast<size_t>(i) - 1]; }
    AcceptedList& acc(int i) { return accepted[static_cast<size_t>(i) - 1]; }
    bool hasAcc(int i) const { return accepted[static_cast<size_t>(i) - 1].open; }

    // Where listing lines go: kept in `lines`, or written on the listing.
    bool capture = false;

    // Appends the records of a format to the listing lines.
    void put(std::string_view fmt, std::initializer_list<platform::FVal> items = {});
    void put(std::string_view fmt, std::span<const platform::FVal> items);
    // Appends one line of text as it stands.
    void text(const std::string& line);
    // Ends the interpretation with an error.
    [[noreturn]] static void fail(std::string text);

    // The search over the working table with the present limits.
    NeighbourSearch search();
    std::vector<Vec3> positions;  // coordinates of the search, refreshed by search()
    std::vector<Vec3> centres;    // fragment centres (1..nf at 0..nf-1)
    // Images of peak j near peak i (j negative: a call from the interpretation).
    std::vector<NeighbourImage> images(int i, int j, int tolerance);
    // Images of peak j near the centre of fragment f.
    std::vector<NeighbourImage> imagesNearCentre(int f, int j);
    // Images of the centre of fragment k near the centre of fragment f.
    std::vector<NeighbourImage> centreImages(int f, int k);
    int fragmentOf(int code) const { return (code < 0 ? -code : code) % 100; }
};

}  // namespace zix::phasing
