#include "source/ChildProcess.h"

#include "source/Interrupt.h"

#include <cerrno>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Kalvoren {

int spawnChild(pid_t &pid, const char *program, char *const argv[], const posix_spawn_file_actions_t *actions, bool search, bool own_group) {
	posix_spawnattr_t attributes;
	int failed = posix_spawnattr_init(&attributes);
	if(failed != 0) return failed;
	sigset_t none, all;
	sigemptyset(&none);
	sigfillset(&all);
	short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setsigdefault(&attributes, &all);
	if(own_group) {
		posix_spawnattr_setpgroup(&attributes, 0);
		flags |= POSIX_SPAWN_SETPGROUP;
	}
	failed = posix_spawnattr_setflags(&attributes, flags);
	if(failed == 0) failed = (search ? posix_spawnp : posix_spawn)(&pid, program, actions, &attributes, argv, environ);
	posix_spawnattr_destroy(&attributes);
	return failed;
}

ChildProcess adoptChild(pid_t pid) {
	ChildProcess child;
	child.pid = pid;
#if defined(SYS_pidfd_open)
	child.pidfd = int(syscall(SYS_pidfd_open, pid, 0));
	if(child.pidfd < 0 && errno == ESRCH) child.pid = -1;
#endif
	return child;
}

bool collectChild(const ChildProcess &child, ChildWait wait, siginfo_t &info) {
	info = {};
	if(child.pid < 0) return true;
	idtype_t type = child.pidfd >= 0 ? P_PIDFD : P_PID;
	id_t id = child.pidfd >= 0 ? id_t(child.pidfd) : id_t(child.pid);
	// a pidfd is read once the program ends, so the wait for it is a wait for a peer (an interrupt that
	// came before it ends it); without one, the look comes before waitid
	bool polls = wait == ChildWait::Interruptible && child.pidfd >= 0;
	for(;;) {
		if(polls) {
			// only a child of this process's own is waited for (a forked child's close of its parent's
			// command finds it no child of its own, and waits for nothing)
			if(waitid(type, id, &info, WEXITED | WNOHANG) == 0 && info.si_pid == 0) {
				pollfd entry = {child.pidfd, POLLIN, 0};
				int ready = waitForPeer(&entry, 1, -1);
				if(ready < 0 && errno == EINTR) return false;
				// where poll fails, waitid waits
				polls = ready >= 0;
				continue;
			}
			if(info.si_pid != 0) return true;
			if(errno != EINTR) return true;
			continue;
		}
		if(wait == ChildWait::Interruptible) {
			// a wait for a peer that no poll can make
			int done = attemptedForPeer([&](bool block) {
				if(waitid(type, id, &info, WEXITED | (block ? 0 : WNOHANG)) != 0) return -1;
				return info.si_pid != 0 ? 1 : 0;
			});
			// ECHILD: something else collected it
			return done > 0 || errno != EINTR;
		}
		if(waitid(type, id, &info, WEXITED | (wait == ChildWait::None ? WNOHANG : 0)) == 0) return info.si_pid != 0;
		if(errno != EINTR) return true;
	}
}

namespace {

void closePidfd(const ChildProcess &child) {
	if(child.pidfd >= 0) ::close(child.pidfd);
}

void *collectWhole(void *argument) {
	ChildProcess *child = static_cast<ChildProcess *>(argument);
	siginfo_t info;
	collectChild(*child, ChildWait::Whole, info);
	closePidfd(*child);
	delete child;
	return nullptr;
}

// A thread that collects the process once it ends; false where none could be started.
bool startCollecting(const ChildProcess &child) {
	ChildProcess *held = new(std::nothrow) ChildProcess(child);
	pthread_attr_t attributes;
	if(held == nullptr || pthread_attr_init(&attributes) != 0) {
		delete held;
		return false;
	}
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_attr_setstacksize(&attributes, size_t(256) << 10);
	// the thread takes no signal, which goes to a thread of the program that handles it
	sigset_t all, old;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &old);
	pthread_t thread;
	bool started = pthread_create(&thread, &attributes, collectWhole, held) == 0;
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
	pthread_attr_destroy(&attributes);
	if(!started) delete held;
	return started;
}

} // namespace

void collectChildLater(const ChildProcess &child) {
	siginfo_t info;
	// without a thread, the process is collected with the program
	if(collectChild(child, ChildWait::None, info) || !startCollecting(child)) closePidfd(child);
}

void killChild(const ChildProcess &child) {
#if defined(SYS_pidfd_send_signal)
	if(child.pidfd >= 0) {
		syscall(SYS_pidfd_send_signal, child.pidfd, SIGKILL, nullptr, 0);
		return;
	}
#endif
	if(child.pid > 0) ::kill(child.pid, SIGKILL);
}

} // namespace Kalvoren
