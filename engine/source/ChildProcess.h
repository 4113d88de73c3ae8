// Programs that the engine starts and waits for (a File's command, the shader compiler), known by a
// pidfd where the system gives one: once something else collected a process (os.wait, an ignored
// SIGCHLD), its pid may name another process, which no wait or signal through the pidfd reaches.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

namespace Kalvoren {

struct ChildProcess {
	pid_t pid = -1;
	// -1 where the system has none to give (then the pid serves), or when the process had gone
	// already (the pid -1 too)
	int pidfd = -1;
};

// Starts the program as a fresh one starts: every signal at its default action and none blocked,
// whatever this program ignores or blocks (an interpreter ignores SIGPIPE and SIGXFSZ, with which
// a command would write on into a pipe that its reader closed, or past a size limit). search looks
// the program up in PATH; own_group gives it a process group of its own. 0, or an errno.
int spawnChild(pid_t &pid, const char *program, char *const argv[], const posix_spawn_file_actions_t *actions, bool search = false,
	bool own_group = false);

// The process just started with that pid.
ChildProcess adoptChild(pid_t pid);

// How collectChild waits: not at all, until the process ends, or until it ends or a signal comes
// that the program's interrupt check says ends the wait (source/Interrupt.h).
enum class ChildWait { None, Whole, Interruptible };

// Collects the process once it has ended: true then, false while it runs (or when an interrupt
// ended the wait). A process that something else collected has ended too, without a status (si_pid
// 0). Its pidfd stays open.
bool collectChild(const ChildProcess &child, ChildWait wait, siginfo_t &info);

// Collects the process and closes its pidfd: at once where it has ended, else on a thread of its own
// once it ends, so that a program that runs on after its caller stopped waiting for it leaves no
// zombie behind.
void collectChildLater(const ChildProcess &child);

// Ends the process at once (SIGKILL).
void killChild(const ChildProcess &child);

} // namespace Kalvoren
