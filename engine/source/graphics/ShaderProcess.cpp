// The engine's side of the GLSL compiler process (kalvoren-glslang, ShaderProcess.h): starting
// it, asking it, and ending it when a job takes too long or the caller is interrupted.
//
// The compiler runs in a process of its own (as browsers run their shader translators): a source
// on which glslang crashes, or that expands, runs or grows without end, ends that process and
// fails its compile, and the next request starts a process anew. Each request takes a process of
// its own (an idle one is kept for the next), so no caller waits for another's compile.
#include "source/ChildProcess.h"
#include "source/EngineFolder.h"
#include "source/Interrupt.h"
#include "source/graphics/ShaderCompiler.h"
#include "source/graphics/ShaderProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <vector>

namespace Kalvoren {

namespace {

using namespace ShaderProcess;
using Clock = std::chrono::steady_clock;

constexpr size_t MaxAnswerSize = 256u << 20;

// A limit, lowered (never raised) by the variable of the environment that names it.
uint32_t lowered(const char *variable, uint32_t limit) {
	const char *text = std::getenv(variable);
	if(text == nullptr || *text == 0) return limit;
	char *end = nullptr;
	unsigned long value = std::strtoul(text, &end, 10);
	return *end == 0 && value != 0 && value < limit ? uint32_t(value) : limit;
}

// The new compiler process on its end of the socket, or an errno. Any thread may start one: the
// process watches the program's, not the thread's, life (kalvoren-glslang's main).
int spawn(int channel, pid_t &pid) {
	std::string path = besideEngine(ProgramName), parent = std::to_string(getpid());
	char *argv[] = {path.data(), parent.data(), nullptr};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// the socket is its standard input; what glslang might print goes nowhere
	posix_spawn_file_actions_adddup2(&actions, channel, 0);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	// and it holds nothing else of the program's: a pipe that a library left inheritable would
	// otherwise stay open for the life of the process, and its reader never see its end
	posix_spawn_file_actions_addclosefrom_np(&actions, 3);
	// a terminal's interrupt reaches only this program, which owns the compiler
	int failed = spawnChild(pid, path.c_str(), argv, &actions, false, true);
	posix_spawn_file_actions_destroy(&actions);
	return failed;
}

// A compiler process and the program's end of its socket.
struct Compiler : ChildProcess {
	int fd = -1;
};

// The processes waiting for a request. Never destroyed: a shader compiled while the program ends
// still finds them, and they end with the program.
//
// A forked copy of the program (os.fork, a multiprocessing worker) has the parent's sockets but not
// its processes, which stay the parent's alone: the copy closes every socket and pidfd to them, busy
// ones included, so that no process waits on the copy, and starts its own.
class Processes {
public:
	static Processes &get() {
		static Processes *ret = new Processes();
		return *ret;
	}

	bool take(Compiler &compiler, std::string &error) {
		{
			std::lock_guard<std::mutex> guard(mutex);
			while(!idle.empty()) {
				compiler = idle.back();
				idle.pop_back();
				// a process that ended while idle (killed from outside, perhaps collected too) is replaced
				siginfo_t info;
				if(!collectChild(compiler, ChildWait::None, info)) return true;
				forget(compiler.fd);
				forget(compiler.pidfd);
			}
		}
		int ends[2];
		{
			std::lock_guard<std::mutex> guard(mutex);
			if(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
				error = std::string("can't make a socket for the shader compiler: ") + std::strerror(errno);
				return false;
			}
			descriptors.insert(descriptors.end(), ends, ends + 2);
		}
		pid_t pid = -1;
		int failed = spawn(ends[1], pid);
		std::lock_guard<std::mutex> guard(mutex);
		forget(ends[1]);
		if(failed != 0) {
			forget(ends[0]);
			error = "can't start the shader compiler \"" + besideEngine(ProgramName) + "\": " + std::strerror(failed);
			return false;
		}
		compiler.fd = ends[0];
		static_cast<ChildProcess &>(compiler) = adoptChild(pid);
		if(compiler.pidfd >= 0) descriptors.push_back(compiler.pidfd);
		return true;
	}

	// One process waits for the next request; others end.
	void give(Compiler &compiler) {
		{
			std::lock_guard<std::mutex> guard(mutex);
			if(idle.empty()) {
				idle.push_back(compiler);
				return;
			}
		}
		reap(compiler, false);
	}

	// Tells how a process ended, once it has or it is made to (kill); its socket is closed.
	std::string reap(Compiler &compiler, bool kill) {
		if(kill) killChild(compiler);
		{
			std::lock_guard<std::mutex> guard(mutex);
			forget(compiler.fd);
		}
		siginfo_t info;
		collectChild(compiler, ChildWait::Whole, info);
		{
			std::lock_guard<std::mutex> guard(mutex);
			forget(compiler.pidfd);
		}
		if(info.si_pid == 0) return "ended";
		if(info.si_code != CLD_EXITED) return "ended with signal " + std::to_string(info.si_status) + " (" + strsignal(info.si_status) + ")";
		return "ended with exit status " + std::to_string(info.si_status);
	}

private:
	Processes() { pthread_atfork(&Processes::prepare, &Processes::resume, &Processes::forked); }

	// Closes one of the descriptors, under the lock.
	void forget(int fd) {
		if(fd < 0) return;
		auto found = std::find(descriptors.begin(), descriptors.end(), fd);
		if(found != descriptors.end()) descriptors.erase(found);
		::close(fd);
	}

	// The lock is held across fork, so the child's copy of the lists is whole.
	static void prepare() { get().mutex.lock(); }
	static void resume() { get().mutex.unlock(); }
	static void forked() {
		Processes &processes = get();
		for(int fd : processes.descriptors) ::close(fd);
		processes.descriptors.clear();
		processes.idle.clear();
		processes.mutex.unlock();
	}

	std::mutex mutex;
	std::vector<Compiler> idle;
	// every socket the program holds to its compiler processes, at either end, and their pidfds
	std::vector<int> descriptors;
};

enum class Wait { Ready, Late, Interrupted, Failed };

// Bytes of the answer, as they come until the deadline or an interruption: a signal ends the wait
// only where the program's interrupt check says so (a handler that raised), as every wait for a
// peer does, and a signal whose handler does not raise leaves it waiting.
Wait receive(int fd, void *dest, size_t size, Clock::time_point deadline) {
	char *to = static_cast<char *>(dest);
	while(size != 0) {
		auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
		if(left <= 0) return Wait::Late;
		pollfd entry = {fd, POLLIN, 0};
		int ready = waitForPeer(&entry, 1, (left + 999) / 1000);
		if(ready < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
		if(ready == 0) continue;
		ssize_t count = ::recv(fd, to, size, MSG_DONTWAIT);
		if(count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
		if(count <= 0) return Wait::Failed;
		to += count;
		size -= size_t(count);
	}
	return Wait::Ready;
}

} // namespace

bool runCompilerJob(uint32_t job, uint32_t stage, const std::string &preamble, const std::string &text, std::string &payload, std::string &error) {
	if(preamble.size() > MaxSourceSize || text.size() > MaxSourceSize) {
		error = "the source is larger than " + std::to_string(MaxSourceSize) + " bytes";
		return false;
	}
	uint32_t seconds = lowered(SecondsVariable, MaxSeconds), megabytes = lowered(MegabytesVariable, MaxMegabytes);
	Processes &processes = Processes::get();
	Compiler compiler;
	if(!processes.take(compiler, error)) return false;
	Request request = {RequestMagic, job, stage, seconds, megabytes, uint32_t(preamble.size()), uint32_t(text.size())};
	Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
	Answer answer = {};
	std::string log;
	Wait wait = Wait::Failed;
	if(sendAll(compiler.fd, &request, sizeof(request)) && sendAll(compiler.fd, preamble.data(), preamble.size()) &&
		sendAll(compiler.fd, text.data(), text.size())) {
		wait = receive(compiler.fd, &answer, sizeof(answer), deadline);
		if(wait == Wait::Ready && (answer.magic != AnswerMagic || answer.log_size > MaxAnswerSize || answer.payload_size > MaxAnswerSize)) wait = Wait::Failed;
		if(wait == Wait::Ready) {
			log.resize(answer.log_size);
			payload.resize(answer.payload_size);
			wait = receive(compiler.fd, log.data(), log.size(), deadline);
			if(wait == Wait::Ready) wait = receive(compiler.fd, payload.data(), payload.size(), deadline);
		}
	}
	if(wait != Wait::Ready) {
		// a process that sent no whole answer is ended, also one that is still working
		std::string end = processes.reap(compiler, true);
		if(wait == Wait::Late) error = "the shader compiler took longer than " + std::to_string(seconds) + " s";
		else if(wait == Wait::Interrupted) error = "the shader compiler was interrupted";
		else error = "the shader compiler " + end;
		return false;
	}
	if(answer.ending) processes.reap(compiler, false);
	else processes.give(compiler);
	if(!answer.ok) error = log.empty() ? std::string("the shader compiler failed") : log;
	return answer.ok != 0;
}

} // namespace Kalvoren
