// The bond and angle tables of the table file and their CIF loops.
#include <algorithm>

#include "refine/geometry_format.h"
#include "refine/geometry_section.h"

using zix::platform::formatRecords;

namespace zix::refine {

// Consecutive sections of one kind are gathered into a single table, and printTable runs only when
// the kind changes or the records run out. Headers -10, -10, +10 therefore give two tables, the
// first holding the entries of both bond sections. With cifFlag set the tables go to the CIF
// records, and the closing rule is left out.
void GeometryRun::geotab() {
    int pending = 0;
    std::vector<TableRecord> entries;
    size_t k = 0;
    while (k < table.size()) {
        const TableRecord& r = table[k++];
        if (r.kind == TableRecord::Kind::End) break;
        // A record met here outside a section, such as a stray terminator, is skipped; entries
        // count only when they directly follow a header.
        if (r.kind != TableRecord::Kind::Header) continue;
        if (pending != 0 && r.tableKind != pending) {
            printTable(pending, entries);
            entries.clear();
        }
        pending = r.tableKind;
        while (k < table.size() && table[k].kind == TableRecord::Kind::Entry) entries.push_back(table[k++]);
        if (k < table.size() && table[k].kind == TableRecord::Kind::Terminator) ++k;
    }
    if (pending != 0) printTable(pending, entries);
    if (!cifFlag) write("(' ',78('-'))", {});
}

void GeometryRun::printTable(int kind, std::vector<TableRecord>& entries) {
    // A zero parameter stands for its default: two columns, one e.s.d. digit, three decimals. A
    // CIF loop takes one entry per line, whatever column count was asked for.
    int columns = params.columns == 0 ? 2 : params.columns;
    if (cifFlag) columns = 1;
    const int digits = params.digits == 0 ? 1 : params.digits;
    const bool fixed = params.fixedDecimals > 0;
    const int decimals = fixed ? params.fixedDecimals : 3;
    const bool bonds = kind < 0;
    std::vector<std::string>& out = cifFlag ? cif : listing;
    // Leaving before the heading keeps an empty section from printing a title or a loop header
    // without rows.
    if (entries.empty()) return;
    const int n = static_cast<int>(entries.size());
    const int rows = (n + columns - 1) / columns;
    // The filler completes the last row of a two-column table: 5 entries become 6. Its value of -1
    // marks it, and the row loop leaves its place blank.
    if (n % columns != 0) {
        TableRecord filler;
        filler.value = -1.0;
        entries.push_back(filler);
    }
    const int total = static_cast<int>(entries.size());
    // With all rows on one page, a CIF loop gets its header just once and no continuation line. A
    // two-column listing takes 100 entries a page, so 250 entries fill pages of 100, 100 and 50.
    const int perPage = cifFlag ? rows : 50;
    // Column numbers here count from 1, hence the -1 wherever buf is indexed directly.
    auto put = [&](const TableRecord& e, bool second, std::string& buf) {
        if (bonds) {
            const int c0 = second ? 35 : 1, c1 = second ? 46 : 11, dash = second ? 44 : 9;
            labput(e.labels[0], 8, c0, buf);
            if (!cifFlag) buf[static_cast<size_t>(dash - 1)] = '-';
            labput(e.labels[1], 8, c1, buf);
            valesd(e.value, e.esd, decimals, 0, second ? 62 : 27, buf, digits, fixed ? 1 : 0);
        } else {
            const int c0 = second ? 43 : 1, c1 = second ? 54 : 11, c2 = second ? 64 : 21;
            labput(e.labels[0], 8, c0, buf);
            labput(e.labels[1], 8, c1, buf);
            labput(e.labels[2], 8, c2, buf);
            if (!cifFlag) {
                buf[static_cast<size_t>((second ? 52 : 9) - 1)] = '-';
                buf[static_cast<size_t>((second ? 62 : 19) - 1)] = '-';
            }
            valesd(e.value, e.esd, decimals, 0, second ? 79 : 36, buf, digits, fixed ? 1 : 0);
        }
        if (cifFlag) {
            // The items stand in columns 40, 42 (and 44), the flag in 46 (48);
            // a value whose digits reach column 39 moves them right, so that
            // a blank always parts them from it.
            const int shift = std::max(0, lineLength(buf) - 38);
            const size_t at = static_cast<size_t>(shift);
            // The angle flag ends at column 50 plus the shift, so the buffer must reach that far
            // before the writes below.
            if (buf.size() < 50 + at) buf.resize(50 + at, ' ');
            buf[39 + at] = '.';
            buf[41 + at] = '.';
            if (!bonds) buf[43 + at] = '.';
            buf.replace(static_cast<size_t>((bonds ? 46 : 48) - 1) + at, 3, "yes");
        }
    };
    for (int page = 0, first = 0; first < total; ++page) {
        const int onPage = std::min(perPage * columns, total - first);
        const int pageRows = (onPage + columns - 1) / columns;
        if (page == 0) {
            if (cifFlag && bonds)
                for (std::string& h : formatRecords("('  ',/,'  ',/,'loop_',/,'_geom_bond_atom_site_label_1',/,'_geom_bond_atom_site_label_2',/,'_geom_bond_distance',/,'_geom_bond_site_symmetry_1',/,'_geom_bond_site_symmetry_2',/,'_geom_bond_publ_flag',/)", {})) out.push_back(h);
            else if (cifFlag)
                for (std::string& h : formatRecords("('  ',/,'  ',/,'loop_',/,'_geom_angle_atom_site_label_1',/,'_geom_angle_atom_site_label_2',/,'_geom_angle_atom_site_label_3',/,'_geom_angle',/,'_geom_angle_site_symmetry_1',/,'_geom_angle_site_symmetry_2',/,'_geom_angle_site_symmetry_3',/,'_geom_angle_publ_flag',/)", {})) out.push_back(h);
            else {
                write("(' ',78('-'))", {});
                if (bonds)
                    write("(/,' Table   . Bond lengths (A) with e.s.d.','''','s in parentheses',/)", {});
                else
                    write("(/,' Table    . Bond angles (',A1,') with e.s.d.','''','s in parentheses',/)", {std::string(1, '\xF8')});
            }
        } else if (!cifFlag) {
            write("(/,10X,'continuing..........',/)", {});
        }
        for (int r = 0; r < pageRows; ++r) {
            std::string buf(120, ' ');
            put(entries[static_cast<size_t>(first + r)], false, buf);
            // Entries run down the left column and then down the right: a page of 6 has 3 rows,
            // pairing entries 0 and 3, 1 and 4, 2 and 5. The last page computes its own row count,
            // so its columns stay balanced.
            const int second = first + pageRows + r;
            if (columns >= 2 && second < first + onPage && entries[static_cast<size_t>(second)].value >= 0.0)
                put(entries[static_cast<size_t>(second)], true, buf);
            buf.resize(std::max<size_t>(120, buf.size()), ' ');
            // The blank put in front is extra to the columns counted in buf.
            out.push_back(" " + buf.substr(0, static_cast<size_t>(lineLength(buf))));
        }
        first += onPage;
    }
    entries.clear();
}

}  // namespace zix::refine
