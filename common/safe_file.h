#pragma once
// Whole-file replacement: the content goes to a temporary file in the same
// directory, is flushed to disk and renamed over the old file, so a crash
// leaves the old file or the new one, never a mix. The temporary has no name
// at all where the file system allows (O_TMPFILE, linked in at commit);
// elsewhere its name tells the next run whose it was, and that run removes
// it once its writer is gone.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/dos_path.h"
#include "common/unique_fd.h"

class SafeFileWriter {
  public:
    SafeFileWriter() = default;
    ~SafeFileWriter();  // an uncommitted temporary file is removed
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Starts replacing (or creating) a DOS name; failures end the program
    // with the run-time error report.
    void begin(std::string_view dos_name);
    // The same for a name already resolved (dos_resolve_data for names from
    // data files); dos_name is what the run-time error report shows.
    void begin(std::string_view dos_name, const DosResolved& where);
    void write(std::string_view bytes);
    void write_line(std::string_view line);  // line then CR LF
    // Flushes, syncs and renames into place. False when a termination signal
    // or Break had come first: nothing is committed, the temporary is gone,
    // and the program's stop hook has been run (it normally ends the program).
    bool commit();

  private:
    void check_target();
    void create_temporary();
    bool create_named_temporary();
    void take_owner_and_mode();
    void flush_pending();
    void write_out(std::string_view bytes);
    void link_anonymous();
    void drop_temporary();
    UniqueFd fd_;
    UniqueFd dir_fd_;
    bool anonymous_ = false;  // O_TMPFILE: no name until commit
    bool replaces_ = false;   // an old file is there: its owner and mode go over
    uid_t old_uid_ = 0;
    gid_t old_gid_ = 0;
    mode_t old_mode_ = 0;
    std::string name_, final_path_, dir_path_, base_;
    std::string temp_name_;  // in dir_path_; empty while there is none
    std::string pending_;
    std::size_t written_ = 0;  // bytes already handed to the file
};

// Replaces a DOS name's whole content in one go.
void safe_replace_file(std::string_view dos_name, std::string_view content);
void safe_replace_file(std::string_view dos_name, const DosResolved& where,
                       std::string_view content);

// How the program stops on a signal: pending() tells whether a termination
// signal or Break has come, act() ends the program by it. commit() asks with
// those signals held back and renames only when none has come, so that
// nothing is committed once one has arrived. The console installs them.
void safe_file_set_stop_hooks(bool (*pending)(), void (*act)());

// Named temporaries even where O_TMPFILE works (WIREKIN_NAMED_TEMPS=1 does
// the same): for tests of the named form.
void safe_file_force_named(bool on);
