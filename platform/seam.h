// The one shape of an upward call: a higher layer installs a table of
// functions whole; until it does (or after it installs null) the lower
// layer runs on its batch table, whose functions behave as a batch run
// without that layer. Installed tables must outlive the run. The table in
// force is held as a pointer, so that a thread sees an installation whole.
#pragma once

#include <atomic>

namespace zix::platform {

template <class Table>
class Seam {
public:
    explicit constexpr Seam(const Table& batch) : batch_(&batch), table_(&batch) {}
    void install(const Table* table) { table_.store(table != nullptr ? table : batch_); }
    const Table& operator()() const { return *table_.load(); }
    bool installed() const { return table_.load() != batch_; }

private:
    const Table* batch_;
    std::atomic<const Table*> table_;
};

}  // namespace zix::platform
