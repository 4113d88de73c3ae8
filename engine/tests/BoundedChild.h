// Work run in a child process whose address space has room for only a little more than the
// parent holds: a test sees what its code does when memory runs out, or that it needs little.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// The child's exit status: what work returns, 100 when the limit could not be set, 101 when an
// exception left the work (the child never returns into the test); or 128 plus the signal that
// ended the child; -1 when there is none.
inline int runBounded(size_t room, const std::function<int()> &work) {
	pid_t child = fork();
	if(child == -1) return -1;
	if(child == 0) {
		long pages = 0;
		if(FILE *statm = std::fopen("/proc/self/statm", "r")) {
			if(std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
			std::fclose(statm);
		}
		rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
		rlimit limit = {size, size};
		if(pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(100);
		try {
			_exit(work());
		} catch(...) {
			_exit(101);
		}
	}
	int status = 0;
	if(waitpid(child, &status, 0) != child) return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
