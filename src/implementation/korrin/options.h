// korrin's output options and the process-wide state shared with the SIGINT handler.
#pragma once

#include <csignal>
#include <functional>

namespace korrin {

// What a run prints, fixed once from "--batch". Shared by pointer with every connection; the
// display rules and the shell only read it.
struct options_t {
  bool batch_mode;           // the shell gives up its turn without prompting
  bool show_listing;         // "> system" lines of a listing
  bool show_log_records;     // log records: shown in both modes
  bool show_job_changes;     // job state lines
  bool show_stack_changes;   // stack state lines
  bool show_object_notices;  // object announcements
};

// {1,0,1,0,0,0} with batch set, {0,1,1,1,1,1} without.
options_t make_options(bool batch);

// Non-zero while the shell prompts: SIGINT then ends the program with status 0. The shell's
// listen command clears it and SIGINT sets it again. Written by the signal handler, hence
// volatile sig_atomic_t: every access goes to memory.
extern volatile sig_atomic_t gv_interactive;

// The exit status: 0, or 1 once a connection ended with an unhandled error, a deployment failed
// or a download refused an object. Nothing sets it back to 0. The SIGINT handler reads it at the
// shell, hence volatile sig_atomic_t like gv_interactive, and every failure sets it before its
// message is printed: SIGINT in between must not end a run that reported a failure with 0.
extern volatile sig_atomic_t gv_status;

// Set by the shell before its first prompt. From then on SIGINT ends the program with gv_status,
// the session's status so far; before it, and in flows without a shell (replace, list, delete),
// SIGINT ends the program with 0.
extern volatile sig_atomic_t gv_shell_started;

// Marks an announced object of a download as failed-if-interrupted while it is raised: SIGINT
// then writes "Object '<name>' not written: interrupted\n" on standard error and ends the
// program with status 1 in any mode, since the object's file is not whole (absent, cut short or
// still the old one). Raised from before the object's notice until its file is closed whole;
// lowered where the object is kept out of its file on purpose (the overwrite question, a
// declined or refused object), where SIGINT takes its ordinary path. The line is formatted by
// the constructor, before the handler can see it, with the name as printable() shows it; a name
// longer than a message could carry is cut in it. REQUIRES: name is not null; no other guard is
// alive.
class ObjectWriteGuard {
 public:
  explicit ObjectWriteGuard(const char* name);
  ~ObjectWriteGuard();
  ObjectWriteGuard(const ObjectWriteGuard&) = delete;
  ObjectWriteGuard& operator=(const ObjectWriteGuard&) = delete;

  // SIGINT takes its ordinary path, which ends with gv_status, until reraise(): a caller that
  // lowers the guard on a failure sets gv_status first.
  void lower();
  // Raised again, with the line of the constructor.
  void reraise();

  // Runs close, the last flush and the close of the object's file, with SIGINT held back, and
  // lowers the guard before SIGINT is let in again: an interrupt that arrives during the close
  // finds the file whole and takes the ordinary path, and none names the object. When close
  // throws, the file is not whole: gv_status is set to 1 first and SIGINT is let in with the
  // guard still raised. REQUIRES: the guard is raised.
  void close_whole(const std::function<void()>& close);
};

}  // namespace korrin
