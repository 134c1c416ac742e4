// Pending writes of the structure file and the rollback journal.
//
// Blocks written to the structure file are held in memory until a commit.
// A commit first writes the old contents of every block it will overwrite
// (and the file's old length) to a journal beside the structure file and
// syncs it, then writes the new blocks, syncs the structure file and removes
// the journal. A run killed at any moment therefore leaves either the old
// file, or the new one, or the old one with a complete journal beside it;
// opening the file with a journal beside it puts the old blocks back first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zix::lists {

// Name of the journal kept beside a structure file.
std::string journalName(const std::string& structureFile);

// Starts holding the writes of the structure file open on its unit with
// `diskRecords` records on disk.
void stageOpen(const std::string& structureFile, long diskRecords);
// Forgets the held writes and the file (after a commit or a rollback).
void stageClose();
// Reads block `block` (from 0) as the file would hold it after a commit:
// 0, ioNoRecord beyond its end, or a read error.
int stageRead(long block, unsigned char* rec);
// Holds a new content of block `block`.
void stageWrite(long block, const unsigned char* rec);
// The file starts anew: every block on disk counts as gone.
void stageTruncate();
// True while writes are held that are not on disk yet.
bool stagePending();
// Puts the held writes on disk through the journal: 0, or an error number.
int stageCommit();
// Drops the held writes.
void stageDiscard();

// What a commit writes into its journal: the old contents of the blocks on
// disk that it overwrites or cuts off, and a fingerprint of the new contents
// of every block it writes.
struct SavedBlock {
    long block = 0;
    const unsigned char* old = nullptr;  // kSfRecBytes bytes
};
struct WrittenBlock {
    long block = 0;
    std::uint64_t fingerprint = 0;  // blockFingerprint of the new contents
};
// Fingerprint of one block's contents.
std::uint64_t blockFingerprint(const unsigned char* rec);
// The journal of a commit on `structureFile` that takes the file from
// `oldRecords` to `newRecords` records. It names the file and holds what
// recovery needs to tell that the file is still in a state of that commit.
std::vector<unsigned char> journalImage(const std::string& structureFile, long oldRecords, long newRecords,
                                        const std::vector<SavedBlock>& saved,
                                        const std::vector<WrittenBlock>& written);

// What opening found beside the structure file.
struct JournalRecovery {
    enum Outcome { none, rolledBack, keptAside, failed } outcome = none;
    int blocks = 0;      // rolledBack: blocks put back
    std::string keptAs;  // keptAside: the journal's new name
    std::string why;     // keptAside, failed: the reason
};
// Puts back the old blocks of an interrupted commit when a complete journal
// of this file, in a state that commit leaves, lies beside `structureFile`,
// then removes the journal. A journal cut short is removed (the file was not
// touched yet). A journal that is damaged, that belongs to another file or
// to another state of this one (a copy put back in its place), or that an
// older build wrote without saying whose it is, is not applied: it is
// renamed (`keptAs`) and the file is left as it stands.
JournalRecovery recoverJournal(const std::string& structureFile);

}  // namespace zix::lists
