// The CIF of a structure (cifout) and the publication tables of the update
// directive "pub5": their inputs read from the lists.
#include <algorithm>
#include <cmath>

#include "control/runctl.h"
#include "control/section.h"
#include "crystal/spgfile.h"
#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/cell.h"
#include "lists/layout/content.h"
#include "lists/layout/reflections.h"
#include "lists/layout/weighting.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "refine/cif_writer.h"
#include "refine/block_layout.h"
#include "refine/conditions.h"
#include "refine/lsqrun.h"
#include "refine/parmap.h"
#include "refine/geometry_section.h"
#include "refine/pubtab.h"
#include "refine/report_entries.h"
#include "refine/report_files.h"
#include "refine/lsqsf_input.h"
#include "refine/species.h"
#include "refine/weights.h"
#include "crystal/hall.h"
#include "crystal/refl6.h"
#include "phasing/figures.h"

using zix::control::directiveError;
using zix::control::fnames;
using zix::control::kUnitCif;
using zix::control::listing;
using zix::control::reportError;
using zix::control::supfil;
using zix::crystal::kSpgUnit;
using zix::crystal::kSpgWords;
using zix::crystal::spgfnd;
using zix::lists::dirget;
using zix::lists::dskrd;
using zix::lists::getl2;
using zix::lists::listPresent;
using zix::lists::lsql12;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqstore;
using zix::lists::lstdsc;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::lists::startWorkStore;
using zix::platform::closeUnit;
using zix::platform::formatText;
using zix::platform::stripped;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::trimmedFileName;
using zix::platform::Word;

namespace zix::refine {

namespace l1 = lists::l1;
namespace l3 = lists::l3;
namespace l5 = lists::l5;
namespace l6 = lists::l6;

constexpr int kTemplateUnit = 40;

PubCell pubCell() {
    PubCell c;
    const int at[6] = {0, 3, 6, 4, 7, 8};  // G column by column: 11 12 13 22 23 33
    for (int k = 0; k < 6; ++k) c.g[static_cast<std::size_t>(k)] = lsqstore(lstdsc.g + at[k]).r();
    // The temperature-factor words are held for h^2, k^2, l^2, kl, hl, hk.
    const int tf[6] = {0, 5, 4, 1, 3, 2};
    for (int k = 0; k < 6; ++k) c.c[static_cast<std::size_t>(k)] = lsqstore(lstdsc.tfac + tf[k]).r();
    return c;
}

std::vector<PubAtom> pubAtoms() {
    std::vector<PubAtom> out;
    for (int k = 0; k < lstdsc.natom; ++k) {
        const lists::WordView r = lsqstore.view(lstdsc.atrec + k * lstdsc.atlen);
        PubAtom a;
        for (int w = 0; w < l5::atom::kLabel.count; ++w) a.label += r.get(l5::atom::kLabel[w]).substr(0, 2);
        for (int j = 0; j < 3; ++j) {
            a.x[static_cast<std::size_t>(j)] = r.get(l5::atom::kParams[j]);
            a.sx[static_cast<std::size_t>(j)] = r.get(l5::atom::kParamEsd[j]);
        }
        for (int j = 0; j < 6; ++j) {
            a.b[static_cast<std::size_t>(j)] = r.get(l5::atom::kParams[3 + j]);
            a.sb[static_cast<std::size_t>(j)] = r.get(l5::atom::kParamEsd[3 + j]);
        }
        a.occupancy = r.get(l5::atom::kOccupancy);
        a.anisotropic = r.get(l5::atom::kParams[8]) > 0.0f;
        out.push_back(a);
    }
    return out;
}

namespace {

// R(F), wR(F) and the goodness of fit of the model in hand, over every
// reflection of list 6 and over those the refinement uses (Fo at or above
// the cut-off), with the structure factors of list 5 on its scale and the
// weights of list 4; the number of reflections used. Nothing when a list is
// missing.
struct ModelAgreement {
    bool known = false;
    std::array<double, 4> r{};    // R(all), R(obs), wR(all), wR(obs), per cent
    std::array<double, 2> gof{};  // all, obs
    int used = 0;
};

ModelAgreement modelAgreement(int parameters) {
    ModelAgreement out;
    const ModelPass pass = modelPassOverAllReflections();
    if (!pass.ok) return out;
    const SfPassInput& in = pass.in;
    const SfPassResult& res = pass.res;
    const std::vector<bool>& used = pass.used;
    // Sums of |delta|, Fo, w delta^2, w Fo^2 and the count: all, then used.
    double sum[2][5] = {};
    for (std::size_t i = 0; i < in.refl.size() && i < res.fc.size(); ++i) {
        const double fo = in.refl[i].fo / in.scale, d = fo - res.fc[i], w = res.rootWeight[i] * res.rootWeight[i];
        for (int set = 0; set < 2; ++set) {
            if (set == 1 && !used[i]) continue;
            sum[set][0] += std::fabs(d);
            sum[set][1] += fo;
            sum[set][2] += w * d * d;
            sum[set][3] += w * fo * fo;
            sum[set][4] += 1.0;
        }
    }
    for (int set = 0; set < 2; ++set) {
        const std::size_t u = static_cast<std::size_t>(set);
        if (sum[set][1] > 0.0) out.r[u] = 100.0 * sum[set][0] / sum[set][1];
        if (sum[set][3] > 0.0) out.r[u + 2] = 100.0 * std::sqrt(sum[set][2] / sum[set][3]);
        const double freedom = sum[set][4] - parameters;
        if (freedom > 0.0) out.gof[u] = std::sqrt(in.scale * in.scale * sum[set][2] / freedom);
    }
    out.used = static_cast<int>(sum[1][4]);
    out.known = true;
    return out;
}

// Words of the list-6 header (0 beyond its header length).
std::vector<float> list6Header() {
    std::vector<float> out(l6::kHeaderLength + 1, 0.0f);
    if (!listPresent(6)) return out;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    const int n = std::min(hdrlen, l6::kHeaderLength);
    if (first <= 0 || n < 1) return out;
    std::vector<Word> w(static_cast<std::size_t>(n));
    dskrd(first, w, n);
    for (int k = 0; k < n; ++k) out[static_cast<std::size_t>(k + 1)] = w[static_cast<std::size_t>(k)].r();
    return out;
}

// The CIF's inputs from the lists (lists 1 and 3 loaded in the work store
// by the caller, list 2 put in place).
CifInput cifInput() {
    CifInput in;
    const double deg = 180.0 / 3.14159265358979323846;
    const lists::WordView c1 = lsqstore.view(lstdsc.cell - l1::kCell.word + 1);
    for (int k = 0; k < 3; ++k) {
        in.cell[static_cast<std::size_t>(k)] = c1.get(l1::kCell[k]);
        in.cell[static_cast<std::size_t>(k + 3)] = c1.get(l1::kAngles[k]) * deg;
    }
    in.volume = c1.get(l1::kVolume);
    const lists::WordView c3 = lsqstore.view(lstdsc.l3first);
    in.wavelength = c3.get(l3::kWavelength);
    in.radiation = c3.count(l3::kRadiation) == 1 ? c3.count(l3::kWaveLine) : 0;
    for (int k = 0; k < lstdsc.nsp; ++k) {
        const lists::WordView r = lsqstore.view(lstdsc.sprec + k * lstdsc.splen);
        CifSpecies s;
        s.symbol = r.get(l3::sp::kSymbol).substr(0, 2);
        s.fp = r.get(l3::sp::kWave1);
        s.fpp = r.get(l3::sp::kWave2);
        s.inCell = r.get(l3::sp::kInCell);
        s.atomicNumber = r.get(l3::sp::kAtomicNumber);
        s.weight = r.get(l3::sp::kWeight);
        s.mu = r.get(l3::sp::kWave3);
        for (int w = 0; w < l3::sp::kName.count; ++w) s.description += r.get(l3::sp::kName[w]);
        in.species.push_back(s);
    }
    const SpaceGroup& g = spaceGroup();
    in.family = g.family;
    in.lattice = g.lattice;
    in.centric = g.centric == 1;
    in.symbol = std::string(g.symbol, 16);
    in.ops = exportOperators(g);
    // The names other programs read the operators by: the Hall symbol
    // always, the Hermann-Mauguin name only where it stands for exactly
    // these operators (a group the table does not know keeps its symbol).
    const crystal::SettingNames names = crystal::settingNames(g);
    in.hall = names.hall;
    in.hm = names.hall.empty() ? stripped(in.symbol) : names.hm;
    std::vector<double> words(kSpgWords);
    int count = 0, st = 0;
    in.itNumber = spgfnd(g.symbol, words, count, kSpgUnit, st);
    const std::vector<float> h = list6Header();
    for (int k = 0; k < 3; ++k) {
        in.hmax[static_cast<std::size_t>(k)] = static_cast<int>(h[static_cast<std::size_t>(l6::kMaxIndex[k].word)]);
        in.hmin[static_cast<std::size_t>(k)] = static_cast<int>(h[static_cast<std::size_t>(l6::kMinIndex[k].word)]);
    }
    auto word = [&](lists::RealWord w) { return static_cast<double>(h[static_cast<std::size_t>(w.word)]); };
    in.cutoff = word(l6::kCutoff);
    in.reflections = static_cast<int>(word(l6::kCount));
    in.leftOut = static_cast<int>(word(l6::kFlagged) + word(l6::kLeftOut));
    // The rows of all reflections and of Fo > 3 sigma(Fo).
    in.r = {word(l6::kRByLevel[0]), word(l6::kRByLevel[3]), word(l6::kWrByLevel[0]), word(l6::kWrByLevel[3])};
    in.gof = {word(l6::kGoofByLevel[0]), word(l6::kGoofByLevel[3])};
    in.shift = {word(l6::kMaxShiftRatio), word(l6::kMeanShiftRatio)};
    if (listPresent(4)) {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        dirget(4, times, first, last, hdrlen, length);
        std::array<Word, lists::l4::kScheme.word> w{};
        if (first > 0 && last - first + 1 >= lists::l4::kScheme.word) {
            dskrd(first, w, lists::l4::kScheme.word);
            in.scheme = static_cast<int>(w[lists::l4::kScheme.word - 1].r());
        }
    }
    if (listPresent(12) && lsql12() == 0) {
        const CardList cards = loadedCards();
        if (!cards.cards.empty()) in.firstCard = cards.cards.front().code();
        for (const CardRecord& c : cards.cards) in.ride = in.ride || c.code() == kRide;
    }
    return in;
}

}  // namespace

void cifout(std::string& name, int& status) {
    name = structureFileName(fnames.bin, "cif");
    status = 0;
    const std::string templ = trimmedFileName(supfil.cif);
    std::vector<std::string> lines;
    int ios = 0;
    if (opnseq(kTemplateUnit, templ, 80, 0, 2, 1, ios) != 0) {
        reportError(formatText("(' Open error, code =',I5,' file is ',A)", {ios, templ}));
        status = -2;
        return;
    }
    for (std::string l; rdline(kTemplateUnit, l) == 0;) lines.push_back(l);
    closeUnit(kTemplateUnit);
    getl2();
    startWorkStore();
    lsql1();
    lsql3();
    CifInput in = cifInput();
    // The number of refined parameters: the parameter map and the block
    // layout of the conditions of list 12, as the refinement makes them.
    if (listPresent(12)) {
        int cell = 0;
        if (loadParameterMap() != 0 || lsqblk(cell) != 0) {
            status = -1;
            return;
        }
        in.parameters = lsqlay.parameters;
    }
    // The agreement of the model over all reflections and over the observed
    // ones, in place of the rows of the last refinement pass (whose "all"
    // holds only the reflections the cut-off kept).
    const ModelAgreement agreement = modelAgreement(in.parameters);
    if (agreement.known) {
        in.r = agreement.r;
        in.gof = agreement.gof;
        in.refined = agreement.used;
    }
    startWorkStore();
    lsql1();
    lsql3();
    if (listPresent(5) && lsql5() == 0) {
        const PubOutput pub = pubTables(pubAtoms(), pubCell(), cifPubSettings());
        for (const std::string& l : pub.report) listing("(a)", {l});
        in.atomSites = pub.table;
        // The bond-length and bond-angle loops of the geometry.
        startWorkStore();
        if (lsql1() == 0 && lsql2() == 0 && lsql5() == 0) {
            const AtomList model = readAtomList(false);  // the run keeps a reference to it
            GeometryRun run(model);
            run.cifLoop(1);
            run.cifLoop(2);
            for (const std::string& l : run.listing) listing("(a)", {l});
            in.geometry = run.cif;
        }
    }
    ios = writeTextFile(kUnitCif, name, cifLines(in, lines));
    if (ios != 0) {
        listing("(' publ error:',I5)", {ios});
        status = ios;
    }
}

void pubtabEntry(const std::vector<std::string>& directives, int& status) {
    status = 0;
    startWorkStore();
    lsql1();
    lsql5();
    const PubOutput out = pubtab(directives, pubAtoms(), pubCell(), PubSettings{});
    for (const std::string& l : out.report) listing("(a)", {l});
    for (const std::string& l : out.table) listing("(a)", {l});
    if (out.status != 0) directiveError(out.errorLine, status);
}

}  // namespace zix::refine
