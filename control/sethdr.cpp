// Header words of the run, set by the sections and the job reader.
#include <string>

#include "control/runctl.h"
#include "control/section.h"
#include "platform/format.h"
#include "platform/units.h"
#include "platform/word.h"

using zix::platform::formatText;
using zix::platform::closeUnit;
using zix::platform::ioNoRecord;
using zix::platform::opndir;
using zix::platform::readDirectRecord;
using zix::platform::Word;
using zix::platform::wordFromBytes;
using zix::platform::wordToBytes;
using zix::platform::writeDirectRecord;

namespace zix::control {

// In modes 0 and 2 the word is set in memory only. In mode 1 the file record is read, changed and
// written back, and a failure sets status to -1; on success status is left alone.
void sethdr(int n, int value, int& status) {
    // Numbers outside 1 to 99 are ignored without an error.
    if (n < 1 || n > 99) return;
    if (runctl.ifmode == 0 || runctl.ifmode == 2) {
        runctl.hdrblk[static_cast<std::size_t>(n)] = value;
        return;
    }
    if (runctl.ifmode != 1) return;
    // Interface mode: header words 1..16 mirrored in record 170 of "struc.nme".
    constexpr int kUnitNme = 42;
    constexpr int kRec = 170;
    const std::string name = "struc.nme";
    int ios = 0;
    if (opndir(kUnitNme, name, 9, 64, 0, ios) != 0) {
        status = -1;
        const std::string text = formatText("(' Error ',I5,'  opening file ',A)", {ios, name});
        reportError(text);
        return;
    }
    unsigned char rec[64] = {};
    // A record that does not exist yet is no error: the words in memory are kept and the write
    // below supplies the record.
    ios = readDirectRecord(kUnitNme, kRec, rec);
    if (ios != 0 && ios != ioNoRecord) {
        status = -1;
        const std::string text =
            formatText("(' Error ',I5,' reading record #',I3,' in file ',A)", {ios, kRec, name});
        reportError(text);
        closeUnit(kUnitNme);
        return;
    }
    // The stored words are loaded before the new value is set; the other way round, the old word
    // from the file would overwrite it.
    if (ios == 0)
        for (int k = 0; k < 16; ++k) runctl.hdrblk[static_cast<std::size_t>(k + 1)] = wordFromBytes(rec + 4 * k).i();
    if (n <= 99) runctl.hdrblk[static_cast<std::size_t>(n)] = value;
    // Word n lies at byte 4 * (n - 1), so word 3 fills bytes 8 to 11, and sixteen words fill the
    // 64 bytes.
    for (int k = 0; k < 16; ++k) wordToBytes(Word::ofInt(runctl.hdrblk[static_cast<std::size_t>(k + 1)]), rec + 4 * k);
    ios = writeDirectRecord(kUnitNme, kRec, rec);
    if (ios != 0) {
        status = -1;
        const std::string text =
            formatText("(' Error ',I5,' writing record #',I3,' in file ',A)", {ios, kRec, name});
        reportError(text);
    }
    closeUnit(kUnitNme);
}

}  // namespace zix::control
