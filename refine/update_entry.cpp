// Entry of the "update" command: the section's lines go to the update file
// <structure>.upd and are interpreted on the model of lists 5 and 12.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/runctl.h"
#include "control/section.h"
#include "crystal/spgfile.h"
#include "lists/crystal_lists.h"
#include "lists/layout/content.h"
#include "lists/layout/list_header.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "refine/block_layout.h"
#include "refine/conditions.h"
#include "refine/defcon.h"
#include "refine/lsqrun.h"
#include "refine/parmap.h"
#include "refine/agreement.h"
#include "refine/cif_writer.h"
#include "refine/entries.h"
#include "refine/report_entries.h"
#include "refine/reports.h"
#include "refine/report_files.h"
#include "refine/model_edit.h"
#include "refine/update_model.h"
#include "refine/weight_entry.h"

using zix::control::CommandLines;
using zix::control::commandLines;
using zix::control::directiveError;
using zix::control::fatal;
using zix::control::fnames;
using zix::control::kUnitPeaks;
using zix::control::listing;
using zix::control::lnorm;
using zix::control::locase;
using zix::control::padded;
using zix::crystal::prtl14;
using zix::crystal::rngprt;
using zix::lists::dirget;
using zix::lists::dskfls;
using zix::lists::dskrd;
using zix::lists::kWorkWords;
using zix::lists::listPresent;
using zix::lists::lsql12;
using zix::lists::lsql1;
using zix::lists::lsql2;
using zix::lists::lsql3;
using zix::lists::lsql5;
using zix::lists::lsqsto;
using zix::lists::lsqstore;
using zix::lists::connls;
using zix::lists::vorient;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::makeAtomListFromPeaks;
using zix::lists::rst35;
using zix::lists::rst36;
using zix::lists::sav36;
using zix::lists::setWorkStoreNext;
using zix::lists::startWorkStore;
using zix::lists::store;
using zix::platform::Word;

namespace zix::refine {


namespace {

namespace l5 = lists::l5;
namespace head = lists::head;

// List 5 as lsql5 loaded it, copied out of the work store.
UpdateModel loadedModel() {
    UpdateModel m;
    for (int w = 1; w <= l5::kHeaderLength; ++w) m.header[static_cast<std::size_t>(w - 1)] = lsqstore(lstdsc.l5first + w - 1);
    for (int k = 0; k < lstdsc.natom; ++k) {
        AtomRecord r{};
        for (int w = 0; w < l5::atom::kLength; ++w) r[static_cast<std::size_t>(w)] = lsqstore(lstdsc.atrec + k * lstdsc.atlen + w);
        m.atoms.push_back(r);
    }
    const lists::WordView h = lsqstore.view(lstdsc.l5first);
    m.bondTable = h.get(l5::kBondFlag) == 1.0f;
    if (m.bondTable) {
        const int base = lstdsc.atrec + lstdsc.natom * lstdsc.atlen;
        const lists::WordView t = lsqstore.view(base);
        const int c = t.get(l5::bonds::kCount);
        for (int k = 1; k <= c; ++k)
            m.bonds.push_back({t.get(l5::bonds::entry(k, 0)), t.get(l5::bonds::entry(k, 1)), t.get(l5::bonds::entry(k, 2))});
        m.bondTable = !m.bonds.empty();
    }
    return m;
}

// The structure-file side of the update directives: the model and its
// cards are loaded behind lists 1 to 3 in the work store.
class ListModelStore final : public ModelStore {
public:
    explicit ListModelStore(int base) : base_(base) {}

    UpdateModel fetchModel() override {
        setWorkStoreNext(base_);
        if (lsql5() != 0) fatal("atomic parameters: list 5 cannot be loaded");
        return loadedModel();
    }
    void storeModel(const UpdateModel& m) override {
        storeAs(5, m);
        dskfls();
    }
    void saveModel(const UpdateModel& m) override {
        storeAs(35, m);
        dskfls();
    }
    bool restoreModel() override {
        if (!listPresent(35)) return false;
        setWorkStoreNext(base_);
        rst35();
        dskfls();
        return true;
    }
    std::vector<CardRecord> fetchCards() override {
        if (!listPresent(12)) return {};
        setWorkStoreNext(base_);
        if (lsql12() != 0) fatal("refinement directives: list 12 cannot be loaded");
        const CardList list = loadedCards();
        loaded_ = list.cards;
        sc_ = list.scCard;
        bm_ = list.bmCard;
        return loaded_;
    }
    void storeCards(const std::vector<CardRecord>& cards) override {
        CardList list;
        list.cards = cards;
        for (const CardRecord& c : cards)
            list.matrixKind = c.code() == kDiag ? -1.0 : c.code() == kFull ? 1.0 : c.code() == kBloc ? list.matrixKind + 1.0 : list.matrixKind;
        list.scCard = renumbered(sc_, cards);
        list.bmCard = renumbered(bm_, cards);
        setWorkStoreNext(base_);
        if (refine::storeCards(list) != 0) fatal("refinement directives: list 12 does not fit the work store");
        dskfls();
        loaded_ = cards;
        sc_ = list.scCard;
        bm_ = list.bmCard;
    }
    void saveCards() override {
        if (!listPresent(12)) return;
        fetchCards();
        sav36();
        dskfls();
    }
    bool restoreCards() override {
        if (!listPresent(36)) return false;
        setWorkStoreNext(base_);
        rst36();
        dskfls();
        return true;
    }

private:
    // Number of the card that was card `number` of the list as loaded, in
    // the new cards (0 when it went).
    int renumbered(int number, const std::vector<CardRecord>& cards) const {
        if (number < 1 || number > static_cast<int>(loaded_.size())) return 0;
        const CardRecord& was = loaded_[static_cast<std::size_t>(number - 1)];
        for (std::size_t k = 0; k < cards.size(); ++k)
            if (cards[k].words == was.words) return static_cast<int>(k) + 1;
        return 0;
    }

    void storeAs(int type, const UpdateModel& m) {
        const int n = static_cast<int>(m.atoms.size());
        const int bondWords = m.bondTable ? 1 + l5::bonds::kEntryLength * static_cast<int>(m.bonds.size()) : 1;
        const int len = l5::kHeaderLength + n * l5::atom::kLength + bondWords;
        if (base_ + len > kWorkWords) fatal("atomic parameters: list 5 does not fit the work store");
        for (int w = 1; w <= l5::kHeaderLength; ++w) lsqstore(base_ + w - 1) = m.header[static_cast<std::size_t>(w - 1)];
        const lists::WordView h = lsqstore.view(base_);
        h.set(head::kType, type);
        h.set(l5::kAtomOffset, l5::kHeaderLength);
        h.set(l5::kAtomLength, l5::atom::kLength);
        h.set(l5::kAtomCount, n);
        h.set(l5::kBondFlag, m.bondTable ? 1.0 : 0.0);
        for (int k = 0; k < n; ++k)
            for (int w = 0; w < l5::atom::kLength; ++w)
                lsqstore(base_ + l5::atomWord(k + 1) - 1 + w) = m.atoms[static_cast<std::size_t>(k)][static_cast<std::size_t>(w)];
        const lists::WordView t = lsqstore.view(base_ + l5::atomWord(n + 1) - 1);
        t.set(l5::bonds::kCount, m.bondTable ? static_cast<int>(m.bonds.size()) : 0);
        if (m.bondTable)
            for (std::size_t k = 0; k < m.bonds.size(); ++k) {
                const int e = static_cast<int>(k) + 1;
                t.set(l5::bonds::entry(e, 0), m.bonds[k].first);
                t.set(l5::bonds::entry(e, 1), m.bonds[k].second);
                t.set(l5::bonds::entry(e, 2), m.bonds[k].code);
            }
        setWorkStoreNext(base_);
        lsqsto(type, len);
    }

    int base_;
    std::vector<CardRecord> loaded_;
    int sc_ = 0, bm_ = 0;
};

// What the directives take from lists 1, 3 and 6 (loaded in the work store).
UpdateContext updateContext() {
    UpdateContext c;
    for (int k = 0; k < lstdsc.nsp; ++k) {
        std::string s = lsqstore(lstdsc.sprec + k * lstdsc.splen).text().substr(0, 2);
        s.erase(s.find_last_not_of(' ') + 1);
        c.species.push_back(s);
    }
    for (int k = 0; k < 6; ++k) c.sCoeff[static_cast<std::size_t>(k)] = lsqstore(lstdsc.s2 + k).r();
    const int g = lstdsc.g;  // column by column
    const int at[6] = {0, 3, 6, 4, 7, 8};
    for (int k = 0; k < 6; ++k) c.metric[static_cast<std::size_t>(k)] = lsqstore(g + at[k]).r();
    if (listPresent(6)) {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        dirget(6, times, first, last, hdrlen, length);
        std::array<Word, 19> w{};
        if (first > 0 && hdrlen >= 19) {
            dskrd(first, w, 19);
            if (w[head::kForm.word - 1].r() < 0.0f) {
                if (w[17].r() > 0.0f) c.defaultB = w[17].r();
                if (w[18].r() > 0.0f) c.defaultScale = w[18].r();
            }
        }
    }
    return c;
}

// Lists 1 to 3 in the work store, list 5 made from the peak table when the
// file has none, list 12 made when absent. Returns the work-store index
// behind list 3, or -1 with the reason in why.
int loadEditLists(std::string& why) {
    startWorkStore();
    why = "the model cannot be loaded";
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0) return -1;
    const int base = lstctl.lsqnxt;
    // The update may start from no atoms at all (atoms added by hand after
    // a Patterson map); the refinement refuses an empty model.
    if (!listPresent(5) && makeAtomListFromPeaks(true) != 0) return -1;
    setWorkStoreNext(base);
    if (!listPresent(12)) {
        if (defcon(1) < 0) {
            why = "Error creating List 12";
            return -1;
        }
        // The default conditions loaded lists of their own: load ours again.
        startWorkStore();
        if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0) return -1;
    }
    return lstctl.lsqnxt;
}

// The lists of the update; a failure ends the run.
int loadForUpdate() {
    std::string why;
    const int base = loadEditLists(why);
    if (base < 0) fatal(why);
    return base;
}

// The model loaded by getmod for the edits of the model window.
struct EditSession {
    bool open = false;
    std::optional<ListModelStore> store;
    UpdateModel model;
    std::vector<CardRecord> cards;
    UpdateContext context;
};
EditSession edit;
const bool editReset = control::registerBlockReset(control::BlockOwner::refine, [] { edit = EditSession{}; });

// The connectivity list as the bond list of an atom list of n atoms: its
// triples whose atoms both lie among them, when it holds 1 to 9998 pairs;
// otherwise no bond list.
void takeConnectivity(UpdateModel& model) {
    const int n = static_cast<int>(model.atoms.size());
    model.bonds.clear();
    if (connls.count >= 1 && connls.count <= 9998)
        for (int k = 1; k <= connls.count; ++k) {
            const std::array<int, 3> e = connls.e[static_cast<std::size_t>(k)];
            const int a1 = std::abs(e[0]), a2 = std::abs(e[1]);
            if (a1 >= 1 && a1 <= n && a2 >= 1 && a2 <= n) model.bonds.push_back({e[0], e[1], e[2]});
        }
    model.bondTable = !model.bonds.empty();
}

// After the model is stored: the parameter map and the block layout of the
// new model, built as the next refinement will build them. 0, or -1 when
// either fails (their messages are given).
int rebuildLayout() {
    lsqrun.components = 1;
    int cell = 0;
    if (loadParameterMap() != 0) return -1;
    if (lsqblk(cell) != 0) {
        // Only a refinement falls back to the diagonal matrix; the update
        // keeps the conditions it was given.
        if (lsqlay.fault == LayoutFault::NoRoom)
            listing("(A)", {" The update keeps the conditions: \"%lsq\" sets the diagonal matrix"});
        return -1;
    }
    startWorkStore();
    if (lsql1() != 0 || lsql2() != 0 || lsql3() != 0 || lsql5() != 0 || lsql12() != 0) return -1;
    int st = 0;
    return parmap(st) != 0 ? -1 : 0;
}

// The report directive's routine with the lines that follow it.
void runReport(const UpdateRun& run, const std::vector<std::string>& lines, int& status) {
    const std::vector<std::string> rest(lines.begin() + std::min<long>(run.nextLine, static_cast<long>(lines.size())),
                                        lines.end());
    if (run.report == "sort") {
        loadForUpdate();
        ListModelStore store(lstctl.lsqnxt);
        UpdateModel m = store.fetchModel();
        if (atmsrt(m, updateContext().species) != 0) {
            status = -1;
            return;
        }
        store.storeModel(m);
    } else if (run.report == "tabl") {
        prtl14();
        rngprt();
    } else if (run.report == "cif") {
        std::string name;
        cifout(name, status);
    } else if (run.report == "agre") {
        agrana(rest, status);
    } else if (run.report == "pub5") {
        pubtabEntry(rest, status);
    } else if (run.report == "pub6") {
        std::string name;
        sftab(name, rest, true, status);
    } else if (run.report == "geom") {
        geometryDirectives(rest, status);
    } else if (run.report == "weig") {
        weightDirectives(rest, status);
    }
}

}  // namespace

void getmod(int& status) {
    edit = EditSession{};
    // The fetch of list 5 would take the list's view and clear the count of
    // a connectivity list that the list does not hold: the model window's
    // own are kept.
    const lists::ViewMatrix view = vorient;
    const int bonds = connls.count;
    std::string why;
    const int base = loadEditLists(why);
    int loaded = -1;
    if (base >= 0) {
        setWorkStoreNext(base);
        loaded = lsql5();
    }
    lists::setViewOrientation(view.m);
    lists::setBondCount(bonds);
    if (loaded != 0) {
        status = -1;
        return;
    }
    edit.model = loadedModel();
    // The header as stored: the fetch marks words of its own in it (the
    // bond width).
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(5, times, first, last, hdrlen, length);
    dskrd(first, edit.model.header, l5::kHeaderLength);
    edit.store.emplace(base);
    edit.cards = edit.store->fetchCards();
    setWorkStoreNext(base);
    edit.context = updateContext();
    edit.open = true;
    status = 0;
}

void atmedt(int atom, int mode, std::string_view label, int species, const std::array<double, 6>& values) {
    if (!edit.open) return;
    atmedt(edit.model, edit.cards, *edit.store, edit.context, atom, atomEditOfMode(mode), label, species, values);
    if (mode == 100) takeConnectivity(edit.model);
}

void putmod() {
    if (!edit.open) return;
    const lists::WordView h(edit.model.header);
    for (int k = 0; k < l5::kView.count; ++k) h.set(l5::kView[k], vorient.m[static_cast<std::size_t>(k)]);
    edit.store->storeModel(edit.model);
}

void upddir(const std::vector<std::string>& lines, int& status) {
    status = 0;
    const int base = loadForUpdate();
    ListModelStore store(base);
    UpdateModel model = store.fetchModel();
    std::vector<CardRecord> cards = store.fetchCards();
    setWorkStoreNext(base);
    const UpdateRun run = upddir(lines, model, cards, updateContext(), store);
    for (const std::string& l : run.listing) listing("(a)", {l});
    if (run.status != 0) {
        directiveError(run.errorLine, status);
        return;
    }
    if (run.closed && rebuildLayout() != 0) {
        directiveError("end", status);
        return;
    }
    if (!run.report.empty()) runReport(run, lines, status);
}


void update(int& status) {
    status = 0;
    const std::string name = refine::structureFileName(fnames.bin, "upd");
    std::vector<std::string> lines;
    const CommandLines cl = commandLines();
    for (int k = 0; k < cl.count; ++k) {
        std::string l = cl.line(k);
        locase(l, 80);
        int n = 0;
        lnorm(l, 80, n);
        lines.push_back(padded(l, 80));
    }
    cl.markRead();
    lines.push_back(padded("end", 80));
    refine::upddir(lines, status);
    // The update file keeps the lines of the last update that went through:
    // a failing one leaves it as it was.
    if (status < 0) return;
    const int ios = refine::writeTextFile(kUnitPeaks, name, lines);
    if (ios != 0) {
        listing("(' *** error ***  open error #',I5,' on file ',A)", {ios, name});
        status = -1;
    }
}

}  // namespace zix::refine
