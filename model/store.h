// The model store: the atoms and peaks as the model window shows them, the
// cell frame, the bond table, the view and the per-atom thermal tensors.
//
// Every block here belongs to model/ and is put back to its starting state
// by the reset that model/store.cpp registers. Entries are numbered from 1
// as everywhere in the model window (index 0 of each array is unused):
// entries 1..natoms are atoms and peaks, natoms+1..natoms+nadd the points of
// the cell frame. Lengths in Angstrom, angles in degrees unless a field says
// otherwise, screen values in pixels of the graphics window.
//
// Matrices of the model window are 3 x 3 reals stored column after column:
// element (i, j) (0-based) at position i + 3 j.
#pragma once

#include <array>
#include <string>

#include "lists/symmetry.h"

namespace zix::model {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;  // column after column

inline constexpr int kMaxEntries = 9800;  // atoms, peaks and frame points together
inline constexpr int kBondLimit = 9800;   // slots of the bond table

// The display radius code: above 0 shown, negative above -10 hidden,
// -10 or below deleted.
inline constexpr double kDeletedRadius = -10.0;
inline bool isShown(double disprad) { return disprad > 0.0; }
inline bool isDeleted(double disprad) { return disprad <= kDeletedRadius; }

// "No perspective": the perspective distance at every entry of the window.
inline constexpr double kNoPerspective = 9.0e33;

// The entries.
struct ModelEntries {
    int natoms = 0;                                        // atoms and peaks
    int nadd = 0;                                          // additional points behind them
    std::array<Vec3, kMaxEntries + 1> xyz{};               // view frame (fractional while packing)
    std::array<std::array<char, 8>, kMaxEntries + 1> label{};  // upper case, blank for frame points
    std::array<double, kMaxEntries + 1> disprad{};         // display radius code
    std::array<double, kMaxEntries + 1> bondrad{};         // twice the covalent radius, 0 without species
    std::array<int, kMaxEntries + 1> colour{};             // colour index
    std::array<int, kMaxEntries + 1> order{};              // drawing order, far to near
    std::array<std::array<int, 3>, kMaxEntries + 1> scrpos{};  // pixel x, pixel y, pixel radius
    std::array<int, kMaxEntries + 1> srcatom{};            // atom of the unexpanded model copied
    std::array<int, kMaxEntries + 1> genop{};              // operator that made the entry (1 identity)
    std::array<double, kMaxEntries + 1> ballrad{};         // ball radius of the current pass, 0 not drawn
    std::array<unsigned char, kMaxEntries + 1> hiddenByView{};  // 1: behind the viewer, not projected
};
extern ModelEntries molat;

// Cell axes and principal axes of the shown atoms.
struct ModelCell {
    Mat3 orth{};       // Cartesian = orth x fractional
    Mat3 deorth{};     // its inverse
    Vec3 eigval{};     // second moments, ascending
    Mat3 eigvec{};     // unit principal axes as columns
    Mat3 tensor{};     // work of the principal-axes computation
    Vec3 centroid{};
};
extern ModelCell molcel;

// Cell and symmetry used for packing and for the tensors of copies.
struct ModelSymmetry {
    std::array<double, 6> cellpar{};   // a, b, c; alpha, beta, gamma in radians
    Vec3 recip{};                      // a*, b*, c*
    Vec3 recang{};                     // alpha*, beta*, gamma* in radians
    Vec3 reccos{};                     // their cosines
    double volume = 0.0;
    Vec3 margin{};                     // packing margin per axis, fractional
    std::array<int, 3> ncells{1, 1, 1};  // cells drawn and packed along a, b, c (1, 2 or 3)
    char latsym = 'p';                 // lattice letter
    int nsymop = 0;                    // operators (both halves of a centrosymmetric group)
    std::array<Mat3, lists::kMaxOps> symrot{};  // rotation parts, column after column
    std::array<Vec3, lists::kMaxOps> symtrn{};  // translation parts
    int ncentr = 0;                    // centring vectors (0..3)
    std::array<Vec3, 3> cenvec{};
    int natoms0 = 0;                   // natoms of the unexpanded model
};
extern ModelSymmetry molsym;

// Saved bond table of the unexpanded model.
struct SavedBonds {
    int nsbond = 0;
    std::array<int, kBondLimit + 1> sbond1{};
    std::array<int, kBondLimit + 1> sbond2{};
};
extern SavedBonds bondsv;

// Bonds and view state.
struct ModelBonds {
    std::array<double, 4> bbox{99999.0, 99999.0, -99999.0, -99999.0};  // xmin, ymin, xmax, ymax
    std::array<double, 4> wwin{};      // world window x1, y1, x2, y2
    std::array<double, 2> wpp{};       // world units per pixel in x and y
    std::array<double, 6> area{};      // drawing area x1, y1, x2, y2, width, height
    double pi = 3.14159265358979323846;
    int nubond = 0;                    // user bonds, at the top end of the table
    int bondlim = kBondLimit;
    int nbond = 0;                     // bonds of the working list
    int pstyle = 0;                    // plot style 1..7
    double rotang = 0.0;               // rotation angle, degrees
    double rotaxis = 0.0;              // 0 none, 1 x, 2 y, 3 z, 4 the selected axis vector
    double axsel = 1.0;                // selected axis vector 1..10
    std::array<Vec3, 11> axtab{};      // axis vectors 1..10
    std::array<int, kBondLimit + 1> bond1{};
    std::array<int, kBondLimit + 1> bond2{};
};
extern ModelBonds molbnd;

// View words.
struct ModelView {
    double aspect = 1.0;               // width / height of the drawing area
    int frameon = 0;                   // 1: cell frame shown and fitted
    int cellson = 0;                   // frame replicated over ncells
    int fitmode = 1;                   // fit mode of winscl
    int savstyle = 0;                  // plot style saved by the window driver
    double perspd = kNoPerspective;    // perspective distance D
    int modchg = 0;                    // model changed by an edit
    double meanPixelRadius = 0.0;      // mean projected radius of the atoms
    // World-to-pixel mapping of the world window (winscl): pixel x =
    // NINT((X + offsetX) scaleX), pixel y = baseY - NINT((Y + offsetY) scaleY).
    double scaleX = 1.0, scaleY = 1.0;
    double offsetX = 0.0, offsetY = 0.0;
    double baseY = 0.0;
    int drawonly = 0;                  // 1 while the driver draws only (progress pictures)
    int retword = 0;                   // the session's return word, kept from call to call
    int alongk = 1;                    // cell axis last turned to x by the initial view
    std::string title;                 // the model's title line: the structure title, 80 characters
    int packed = 0;                    // the packing word: 1 the model is shown packed by symmetry
};
extern ModelView molview;

// Plot options.
struct PlotOptions {
    int lblon = 1;                     // labels drawn
    int balmode = 1;                   // ball size: 1 covalent, 2 peak height, 3 thermal
    double probab = 0.5;               // ellipsoid probability
    int mono = 0;                      // colours by depth band
    int peakson = 1;                   // peaks shown
    int hydron = 1;                    // hydrogens shown
    double probfac = 0.0;              // probability factor of probab
};
extern PlotOptions plotopt;

// Per-atom thermal words of the unexpanded model.
struct ModelThermal {
    std::array<double, kMaxEntries + 1> bval{};       // B; element 0 the overall B
    std::array<double, kMaxEntries + 1> bmark{};      // -B isotropic, B(eq) anisotropic
    std::array<Mat3, kMaxEntries + 1> molaniso{};     // U inverse (Cartesian, crystal frame)
    std::array<Mat3, kMaxEntries + 1> eigvat{};       // unit principal directions of U
    std::array<std::array<double, 6>, kMaxEntries + 1> bij{};  // the list's own b11 b12 b13 b22 b23 b33
};
extern ModelThermal molther;

// Work words of the model window.
struct ModelWork {
    std::array<int, kMaxEntries + 1> probflag{};  // 1: anisotropic parameters failed
    std::array<int, kMaxEntries + 1> editcode{};  // atom edit code
    // Entries whose radius a mouse drag made negative (the symmetry copies
    // shown when it began), given back when the button is released.
    std::array<unsigned char, kMaxEntries + 1> draghid{};
    int dragging = 0;                             // a drag hid copies
};
extern ModelWork molwrk;

// Sets the packing word of the view (1: the model is shown packed by symmetry).
void setPackingWord(int on);

// The view orientation of the structure file's lists as a column-major
// matrix, and whether it is set (its first element below 100).
struct ViewOrientation {
    Mat3 v{};
    bool set = false;
};
ViewOrientation viewOrientation();
// Stores V as the view orientation of the lists.
void storeViewOrientation(const Mat3& v);

}  // namespace zix::model
