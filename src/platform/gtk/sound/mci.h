// A small interpreter of MCI command strings, as the program sends them to mciExecute on
// Windows. It understands one command:
//
//   play <element>
//
// where <element> is a path (the program's short paths on Linux are canonical ones, or a form
// through a descriptor) or a file URI ("file:///opt/minute%20alarm/test.mp3"), either of them
// optionally in double quotes. The call returns at once; a worker thread decodes the MPEG audio
// file with libmpg123 and plays it through PulseAudio on the default sink of the moment.
//
// - A play of the element that is still playing (or about to) lets it go on: no restart,
//   no second stream; but a file replaced or rewritten since is played afresh. A play of
//   another element stops the current sound and starts the new one; only one sound plays
//   at a time.
// - Faults found during the call (bad command, missing, empty, huge or unreadable file)
//   make it return 0. Faults found later by the worker (not MPEG audio, damaged file, no
//   sound server) are reported the same way, from the GTK main thread.
//
// Reporting: every fault is written on stderr (a fault found during the call a quarter of a
// second later, clear of the tick that met it) and handed, a quarter of a second after it was
// found, to the report set here, on the GTK main thread; so is a sound played out whole, as an
// empty text. This layer shows nothing itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace minute_alarm::gtk {

using FaultReport = std::function<void(const std::string& message)>;
void SetMciFaultReport(FaultReport to);

// Carries out one MCI command string, as mciExecute does: returns nonzero when the command
// was accepted, 0 after reporting why it was not. `missing`: the sound file a "play" without
// one was meant for, whose short form could not be had. Call it on the GTK main thread only.
int ExecuteMciCommand(const char* command, const std::string& missing = {});

// The command is likely at the tick due at `tickMicroseconds` (g_get_monotonic_time): a play
// makes its sound ready shortly before. Says nothing of faults: the play will. An empty command,
// or a tick of 0: none is.
void ExpectMciCommand(const char* command, std::int64_t tickMicroseconds);

// Stops any playback and ends the worker, waiting half a second at most: a frozen sound
// server must not hold the exit. Called once before the program exits. A later play starts a
// new worker.
void ShutDownMci();

}  // namespace minute_alarm::gtk
