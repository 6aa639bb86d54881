// Files held for a run: while a hold is on, the files a run writes wait
// under temporary names until the run puts them in place; the last failed
// write to a file (see units.h for the units themselves).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rt {

// ---- files held for a run ----
//
// While a hold is on, every file a unit opens to write is written under a
// temporary name beside it, <file><marker><6 characters>, and stays there
// when the unit is closed: nothing replaces the file until put_held_file
// puts it in place, so a run that fails (a full disk, a signal, results it
// cannot take) leaves every file as it was. Held are the files opened new,
// replaced or written whole, and an existing file opened for writing (at
// its start or to append to it) from its first write on, with its content
// copied (a file only read is never copied). Not held: scratch files and
// files opened before the hold began (the run's listing and summary, the
// job's log: a failed run keeps its account). Opening a held name again,
// to read it back or to write it anew, opens its temporary. A file that is a symbolic
// link is put in place of the link's target (the link stays). A held file
// whose name is taken by a folder fails to open ("Is a directory").
void hold_written_files(const std::string& marker);
// Ends the hold; every temporary not put in place is removed.
void end_hold() noexcept;
bool holding_written_files();
// The files held (by the names they were opened with), in the order first
// opened; the temporary of one ("" when the name is not held).
std::vector<std::string> held_files();
std::string held_temporary(const std::string& name);
// Closes every unit still open on a held file (the files stay held); 0, or
// the iostat of the first close that failed (rt::iomsg() names its file,
// whose temporary is removed).
int close_held_units();
// Puts the closed held files in place, all or none: each temporary (on the
// disk since its close) renamed over its file in the order given, the old
// file kept aside under a temporary name until every rename is made, then
// the folders flushed to the disk. When a rename fails every file put in
// place gets its old self back (one that did not exist is removed) and
// every temporary of the names goes: an iostat with rt::iomsg() naming the
// file that failed, and in left_new the files that could not be restored.
// 0 when every file is in place. A stop by a signal waits for the end of
// the step (what it finds is all or nothing).
int put_held_files(const std::vector<std::string>& names, std::vector<std::string>& left_new);
int put_held_file(const std::string& name);
// For a stop by a signal, from any thread: removes every held temporary at
// once; from then on a thread that would make or put in place a held file
// waits for the end of the process, which the caller brings. Returns how
// many held files were put in place before it.
int remove_held_temporaries() noexcept;

// The last write to a file that failed (a full disk, a file-size limit, a
// close that could not write what was buffered): the file, the reason and
// the run time's message. Cleared by clear_write_failure.
struct Write_Failure {
  std::string file;
  std::string reason;
  std::string message;
};
std::optional<Write_Failure> last_write_failure();
void clear_write_failure();

}  // namespace rt
