// The model-update directives ("update") as a kernel: the atom list of
// list 5 and the condition cards of list 12 held in memory, edited by the
// directive lines, with the structure-file work (saved copies, storing)
// behind the ModelStore interface that the section entry implements on the
// lists and the tests on a small in-memory store.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/geometry.h"
#include "lists/layout/atoms.h"
#include "platform/word.h"
#include "refine/cards.h"

namespace zix::refine {

using AtomRecord = std::array<platform::Word, lists::l5::atom::kLength>;

// List 5 as the update directives edit it.
struct UpdateModel {
    std::array<platform::Word, lists::l5::kHeaderLength> header{};
    std::vector<AtomRecord> atoms;
    bool bondTable = false;                  // the bond flag
    std::vector<crystal::BondTriple> bonds;  // the bond table, atoms numbered from 1
};

// The view of one atom record through the layout of list 5.
lists::WordView atomView(AtomRecord& r);
lists::ConstWordView atomView(const AtomRecord& r);
// The eight-character label of an atom (lower case, blank padded).
std::string atomLabel(const AtomRecord& r);
void setAtomLabel(AtomRecord& r, std::string_view label);
// Whether an atom carries six displacement words (word 11 positive).
bool isAnisotropic(const AtomRecord& r);
// Whether word 31 marks the atom as selected (either sign).
bool isSelected(const AtomRecord& r);

// What the directives need of the cell and the content.
struct UpdateContext {
    std::vector<std::string> species;   // cell-content symbols in list-3 order, lower case (at most 8 used)
    std::array<double, 6> sCoeff{};     // s^2 coefficients of hh, hk, hl, kk, kl, ll (a*^2/4, a*b*cos(gamma*)/2, ...)
    std::array<double, 6> metric{};     // G11, G12, G13, G22, G23, G33
    double defaultB = 3.5;              // "bmed" without a value
    double defaultScale = 1.0;          // "scal" without a value
};

// The structure-file side of the directives: list 5 and its saved copy 35,
// list 12 and its saved copy 36.
class ModelStore {
public:
    virtual ~ModelStore() = default;
    virtual UpdateModel fetchModel() = 0;                       // list 5 as stored
    virtual void storeModel(const UpdateModel& m) = 0;           // as list 5
    virtual void saveModel(const UpdateModel& m) = 0;            // as list 35
    virtual bool restoreModel() = 0;                             // list 35 back to list 5; false without it
    virtual std::vector<CardRecord> fetchCards() = 0;            // list 12 (empty without it)
    virtual void storeCards(const std::vector<CardRecord>& c) = 0;  // as list 12
    virtual void saveCards() = 0;                                // list 12 stored as list 36
    virtual bool restoreCards() = 0;                             // list 36 back to list 12; false without it
};

// The outcome of a run of directive lines.
struct UpdateRun {
    int status = 0;                     // 0, or -1 after an error
    std::string errorLine;              // the line of the failing directive
    std::vector<std::string> listing;   // lines for the listing, in order
    bool closed = false;                // the closing step ran (model stored)
    std::string report;                 // a report directive's keyword ("geom" .. "sort"), empty when none
    std::string reportLine;             // its line
    int nextLine = 0;                   // index of the line after the report directive
};

// Interprets lines until "end" (or their end), editing model and cards and
// storing through store. The closing step stores the model with its
// selection cleared when a directive other than "save" was read.
UpdateRun upddir(const std::vector<std::string>& lines, UpdateModel& model, std::vector<CardRecord>& cards,
                 const UpdateContext& context, ModelStore& store);

// What an atom edit does.
enum class AtomEdit {
    append,         // a new atom after the last
    markDeleted,    // marked for deletion
    makeIsotropic,  // the displacement made isotropic
    nothing,        // accepted, nothing changes
    move,           // new x, y, z
    displacement,   // the six displacement words set
    removeMarked,   // the marked atoms removed
    relabel,        // species, label and values set (the model window)
};

// The edit of an atom-edit mode: 1 append, 2 mark for deletion, 3 make
// isotropic, 4 and 5 nothing, 6 move, 7 displacement words, 100 remove the
// marked atoms, any other relabel.
AtomEdit atomEditOfMode(int mode);

// Edits one atom (atom from 1; 0 to append or remove the marked atoms) and
// keeps the cards naming it consistent. values: x, y, z, height, occupancy,
// B (the displacement edit: the six displacement words).
void atmedt(UpdateModel& model, std::vector<CardRecord>& cards, ModelStore& store, const UpdateContext& context,
            int atom, AtomEdit edit, std::string_view label, int species, const std::array<double, 6>& values);

// Sorts the atoms: species that stands last in the content first, within a
// species ascending serial numbers; the bond table follows the atoms, each
// entry (smaller, larger) in ascending order. 0, or -1 when a bond names an
// atom that is not there (model unchanged).
int atmsrt(UpdateModel& model, const std::vector<std::string>& species);

// The update directives on lists 5 and 12 of the structure file: the
// lines are interpreted up to "end"; a report directive runs its report.
// status 0, -1 after an error (reported), or the report's status.
void upddir(const std::vector<std::string>& lines, int& status);

// Serial number that a label carries: c(12) gives 12, fe(3) 3, fe3 3.
int labelSerial(std::string_view label);

// Cards whose atom lists name the label, relabelled (newLabel given) or
// with the name removed (newLabel empty; a card left naming no atom is
// dropped). True when a card changed.
bool relabelCards(std::vector<CardRecord>& cards, std::string_view oldLabel, std::string_view newLabel);

}  // namespace zix::refine
