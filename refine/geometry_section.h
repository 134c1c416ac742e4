// The geometry section's directive interpreter: atom groups, lines and
// planes, the action directives on them, and the bond and angle tables with
// their CIF loops.
//
// A run works on the atom list and its crystal (AtomList) and gives back
// the listing records and the CIF records it writes; the section entry
// (geometry_entry.cpp) prints and writes them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/format.h"
#include "refine/atom_list.h"
#include "refine/geometry.h"

namespace zix::refine {

// One atom of a group: position and e.s.d.s after its symmetry operation.
struct GroupAtom {
    std::string species;
    double serial = 0.0;
    Vec3 x{};
    Vec3 esd{};
    std::string label;
};

// A plane a x + b y + c z = d with its four e.s.d. words.
struct PlaneRecord {
    std::string name;
    std::array<double, 4> p{};
    std::array<double, 4> esd{};
};

// One record of the table file.
struct TableRecord {
    enum class Kind { Header, Entry, Terminator, End } kind = Kind::Entry;
    int tableKind = 0;  // -10 bond lengths, +10 bond angles (header and terminator)
    std::array<std::string, 3> labels;
    double value = 0.0, esd = 0.0;
};

// The table parameters of `prtctl`: columns, e.s.d. digits, fixed decimals.
struct TableParams {
    int columns = 0, digits = 0, fixedDecimals = 0;
};

class GeometryRun {
public:
    explicit GeometryRun(const AtomList& model);

    // `geodir` in directive mode on lines (lower case, normalised); reading
    // ends at a line beginning "end" (an "end" is assumed after the last).
    void directives(const std::vector<std::string>& lines);
    // `geodir` in the non-interactive modes: mode 2 the bond angles, any
    // other the bond lengths of the bond table, as a CIF loop.
    void cifLoop(int mode);

    std::vector<std::string> listing;  // listing records
    std::vector<std::string> cif;      // records of the CIF file
    bool cifRequested = false;         // a "cif" directive was read
    int errors = 0;                    // directive lines refused ("Error on directive")

    // `geotab`: prints the tables of the table file.
    void geotab();

    // Kernels of the directives, public for their tests.
    std::vector<GroupAtom> atoms, lineAtoms;
    std::vector<PlaneRecord> planes, saved;
    std::vector<TableRecord> table;
    bool tableOpen = false, cifFlag = false;
    TableParams params;
    void dist(double lower, double upper);
    void angl(double lower, double upper);
    void tors();

private:
    const AtomList& m_;
    double volume_ = 0.0;
    PlaneAngleGenerator gen_;

    bool atomSpec(const std::string& line, size_t& pos, std::vector<GroupAtom>& group);
    // The symmetry image of an atom nearest to `from` (the atom itself at
    // `from` left out) with its e.s.d.s carried by the image's operator.
    void nearestImage(const ListAtom& b, const Vec3& from, Vec3& x, Vec3& esd) const;
    bool planeLine(const std::string& line, size_t pos);
    void clearGroups();
    void write(const std::string& fmt, std::initializer_list<platform::FVal> items);
    void lablst(const std::vector<GroupAtom>& group, size_t count);
    void geodmp(const PlaneRecord& p);
    void savePlane(const PlaneRecord& p, bool print);
    void p3p(const std::string& name);
    void pnr(const std::string& name);
    void pqm(const std::string& name);
    void prz();
    void rqm();
    void pm();
    void all();
    void arp();
    void app();
    void dra();
    void dpa();
    void endTable();
    void printTable(int kind, std::vector<TableRecord>& entries);
};

// The lines of the geometry's own CIF file: a data block named after the
// file (its name without the folder and ".cif"), then the loops.
std::vector<std::string> geometryCifLines(const std::string& fileName, const std::vector<std::string>& loops);

}  // namespace zix::refine
