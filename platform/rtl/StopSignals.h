#pragma once
// The process's stop signals (SIGTERM, SIGINT, SIGHUP) into a self-pipe: the handler only
// writes the signal's number, and whoever watches the pipe's read end (the Qt event
// loop, through TStopSignal) acts on it. Libraries may install handlers of their
// own (the embedded Firebird engine does at its first attach, and then ignores or
// swallows the stop); ReassertStopSignals puts ours back. A stop that waits in the pipe
// for long (the main thread is inside a script that never returns) interrupts the script
// runs in progress (RunInterrupts.h) until it is taken.
namespace vel {

// Creates the pipe and installs the handler; later calls do nothing. Call it first
// thing in main, before anything that may run for long or start threads.
void InstallStopSignals();
// Puts our handler back where another one has replaced it; nothing before
// InstallStopSignals. Safe to call at any time on any thread.
void ReassertStopSignals();
// The pipe's read end (non-blocking), -1 before InstallStopSignals.
int StopSignalFd();
// The next signal number waiting in the pipe, 0 when none.
int TakeStopSignal();

} // namespace vel
