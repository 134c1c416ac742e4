// Fuzz target: a journal beside the prepared structure file, then the job
// reader's opening of the file (which recovers or keeps the journal aside)
// and every list read from what it left. The first byte chooses the
// journal: even, the rest of the input as it stands; odd, a journal whose
// checksums hold, built from the input's numbers (old and new lengths,
// blocks written with their fingerprints, old blocks with contents that mix
// the prepared file's with the input's).
#include <cstring>

#include "job_harness.h"
#include "lists/sfjournal.h"

namespace {

// Reads the input front to back; past its end, zeros.
struct Reader {
    const uint8_t* p;
    size_t n;
    template <class T>
    T take() {
        T v{};
        const size_t k = n < sizeof v ? n : sizeof v;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

std::string wellFormedJournal(Reader in, const std::string& prepared, const std::string& file) {
    using zix::lists::kSfRecBytes;
    const long records = static_cast<long>(prepared.size() / kSfRecBytes);
    const long oldRecords = records + in.take<int8_t>();
    const long newRecords = records + in.take<int8_t>();
    const int nwritten = in.take<uint8_t>() % 8, nsaved = in.take<uint8_t>() % 8;
    auto block = [&](long b) {
        return b >= 0 && b < records ? reinterpret_cast<const unsigned char*>(prepared.data()) + b * kSfRecBytes : nullptr;
    };
    std::vector<zix::lists::WrittenBlock> written;
    for (int i = 0; i < nwritten; ++i) {
        const long b = in.take<int16_t>();
        const uint8_t how = in.take<uint8_t>();
        const unsigned char* now = block(b);
        written.push_back({b, how % 2 == 0 && now ? zix::lists::blockFingerprint(now) : in.take<uint64_t>()});
    }
    std::vector<std::vector<unsigned char>> olds;
    std::vector<zix::lists::SavedBlock> saved;
    for (int i = 0; i < nsaved; ++i) {
        const long b = in.take<int16_t>();
        std::vector<unsigned char>& old = olds.emplace_back(static_cast<size_t>(kSfRecBytes), 0);
        if (const unsigned char* now = block(b)) std::memcpy(old.data(), now, old.size());
        // A few words of the old block from the input.
        for (int k = in.take<uint8_t>() % 16; k > 0; --k) {
            const uint16_t at = in.take<uint16_t>() % (kSfRecBytes / 4);
            const uint32_t w = in.take<uint32_t>();
            std::memcpy(old.data() + at * 4, &w, 4);
        }
        saved.push_back({b, nullptr});
    }
    for (size_t i = 0; i < saved.size(); ++i) saved[i].old = olds[i].data();
    const std::vector<unsigned char> j = zix::lists::journalImage(file, oldRecords, newRecords, saved, written);
    return std::string(j.begin(), j.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zixfuzz::JobBench& bench = zixfuzz::JobBench::get();
    bench.restore();
    const std::string bin = bench.path("t.bin");
    const std::string jnl = zix::lists::journalName(bin);
    if (size > 0 && data[0] % 2 == 1)
        zixfuzz::putFile(jnl, wellFormedJournal({data + 1, size - 1}, zixfuzz::slurpFile(bin), bin));
    else
        zixfuzz::putFile(jnl, size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string());
    bench.readJob("%structure t\n%history\n%end\n");
    zixfuzz::readEveryList(bin);
    return 0;
}
