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

#include <string>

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

// Puts back the old blocks of an interrupted commit when a complete journal
// lies beside `structureFile`, then removes the journal (an incomplete one
// means the file was not touched yet).
// Returns 1 when the file was rolled back (`blocks` put back), 0 when there
// was nothing to do, or -1 (with `why`) on failure.
int recoverJournal(const std::string& structureFile, int& blocks, std::string& why);

}  // namespace zix::lists
