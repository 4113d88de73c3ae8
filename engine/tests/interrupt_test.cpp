// Waits for a peer that a signal interrupts ask the program's interrupt check whether to end: they
// end where it says so, and wait on where it says not or where no check is set.
#include <Kalvoren/File.h>
#include <Kalvoren/Json.h>
#include <Kalvoren/Mesh.h>
#include <Kalvoren/Socket.h>
#include <Kalvoren/System.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kalvoren;
using namespace std::chrono_literals;

namespace {

std::atomic<bool> ends{false};
std::atomic<uint32_t> asked{0};

bool check() {
	asked++;
	return ends.load();
}

void nothing(int) {}

// What the check answers in a case; none stands for no check set.
enum class Check { None, WaitOn, End };

// A handler without SA_RESTART, as an interpreter's, for the test's run; no check afterwards.
class Interrupts {
public:
	explicit Interrupts(Check answer) {
		struct sigaction action = {};
		action.sa_handler = nothing;
		sigaction(SIGUSR1, &action, &old);
		ends = answer == Check::End;
		asked = 0;
		System::setInterruptCheck(answer == Check::None ? nullptr : check);
	}
	~Interrupts() {
		System::setInterruptCheck(nullptr);
		sigaction(SIGUSR1, &old, nullptr);
	}

private:
	struct sigaction old = {};
};

// Runs the wait on a thread of its own and signals that thread until the wait ends or for a while:
// whether the wait ended meanwhile, and then, after the peer acted, what it gave.
template <class Result> std::pair<bool, Result> interrupted(const std::function<Result()> &wait, const std::function<void()> &act) {
	std::promise<pthread_t> started;
	std::packaged_task<Result()> task([&] {
		started.set_value(pthread_self());
		return wait();
	});
	std::future<Result> result = task.get_future();
	std::thread thread(std::move(task));
	pthread_t waiting = started.get_future().get();
	bool ended = false;
	for(int i = 0; i < 30 && !ended; i++) {
		pthread_kill(waiting, SIGUSR1);
		ended = result.wait_for(10ms) == std::future_status::ready;
	}
	if(!ended) act();
	thread.join();
	return {ended, result.get()};
}

struct Case {
	Check answer;
	bool ends;
};
const Case cases[] = {{Check::None, false}, {Check::WaitOn, false}, {Check::End, true}};

} // namespace

TEST(Interrupt, AcceptEndsOnlyWhereTheCheckSaysSo) {
	for(const Case &each : cases) {
		SCOPED_TRACE(int(each.answer));
		Interrupts interrupts(each.answer);
		Socket server, client, peer;
		ASSERT_TRUE(server.open(0));
		auto [ended, accepted] = interrupted<bool>([&] { return server.accept(peer); },
			[&] { EXPECT_TRUE(client.open("127.0.0.1", server.getPort()) && client.connect(5)); });
		EXPECT_EQ(ended, each.ends);
		EXPECT_EQ(accepted, !each.ends);
		EXPECT_EQ(asked > 0, each.answer != Check::None);
	}
}

TEST(Interrupt, AReadAndAWriteCutShortEndOnlyWhereTheCheckSaysSo) {
	for(const Case &each : cases) {
		SCOPED_TRACE(int(each.answer));
		Interrupts interrupts(each.answer);
		Socket server, client, peer;
		ASSERT_TRUE(server.open(0) && client.open("127.0.0.1", server.getPort()) && client.connect(5) && server.accept(peer));
		// half of what the read waits for is there before the signals come
		ASSERT_TRUE(client.write("ab", 2) == 2);
		char read[4] = {};
		auto [ended, count] = interrupted<size_t>([&] { return peer.read(read, 4); }, [&] { client.write("cd", 2); });
		EXPECT_EQ(ended, each.ends);
		EXPECT_EQ(count, each.ends ? 2u : 4u);

		// a write into a peer that reads nothing fills the buffers and waits
		std::string block(64 << 20, 'x');
		size_t drained = 0;
		std::thread drainer;
		auto [write_ended, written] = interrupted<size_t>([&] { return client.write(block.data(), block.size()); }, [&] {
			drainer = std::thread([&] {
				char buffer[1 << 16];
				while(drained < block.size()) drained += peer.read(buffer, std::min(sizeof(buffer), block.size() - drained));
			});
		});
		EXPECT_EQ(write_ended, each.ends);
		if(each.ends) {
			EXPECT_LT(written, block.size());
		} else {
			EXPECT_EQ(written, block.size());
			drainer.join();
		}
	}
}

TEST(Interrupt, APipeOpenedByNameEndsOnlyWhereTheCheckSaysSo) {
	for(const Case &each : cases) {
		SCOPED_TRACE(int(each.answer));
		Interrupts interrupts(each.answer);
		TempFolder folder;
		std::string pipe = folder.path("pipe.json");
		ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
		Json json;
		std::thread writer;
		auto [ended, loaded] = interrupted<bool>([&] { return json.load(pipe.c_str()); }, [&] {
			writer = std::thread([&] {
				int fd = open(pipe.c_str(), O_WRONLY);
				EXPECT_EQ(write(fd, "[1, 2]", 6), 6);
				close(fd);
			});
		});
		if(writer.joinable()) writer.join();
		EXPECT_EQ(ended, each.ends);
		EXPECT_EQ(loaded, !each.ends);
		EXPECT_EQ(json.getNumChildren(), each.ends ? 0u : 2u);
	}
}

TEST(Interrupt, AFileStreamOfAPipeOrACommandEndsOnlyWhereTheCheckSaysSo) {
	for(const Case &each : cases) {
		SCOPED_TRACE(int(each.answer));
		Interrupts interrupts(each.answer);
		TempFolder folder;
		std::string pipes[3];
		for(int i = 0; i < 3; i++) {
			pipes[i] = folder.path("pipe" + std::to_string(i));
			ASSERT_EQ(mkfifo(pipes[i].c_str(), 0600), 0);
		}

		// the open waits for a writer
		File opening;
		int writer = -1;
		auto [open_ended, opened] = interrupted<bool>([&] { return opening.open(pipes[0].c_str(), "rb"); },
			[&] { writer = open(pipes[0].c_str(), O_WRONLY | O_NONBLOCK); });
		EXPECT_EQ(open_ended, each.ends);
		EXPECT_EQ(opened, !each.ends);
		if(writer >= 0) close(writer);

		// a read waits for bytes: the other end is open both ways, and writes once asked
		int both = open(pipes[1].c_str(), O_RDWR);
		File reading;
		ASSERT_TRUE(reading.open(pipes[1].c_str(), "rb"));
		char read[4] = {};
		auto [read_ended, count] = interrupted<size_t>([&] { return reading.read(read, 4); }, [&] { EXPECT_EQ(write(both, "data", 4), 4); });
		EXPECT_EQ(read_ended, each.ends);
		EXPECT_EQ(count, each.ends ? 0u : 4u);
		close(both);

		// a write waits for room: the other end reads once asked
		both = open(pipes[2].c_str(), O_RDWR);
		File writing;
		ASSERT_TRUE(writing.open(pipes[2].c_str(), "wb"));
		std::string block(4 << 20, 'x');
		std::thread drainer;
		auto [write_ended, written] = interrupted<size_t>([&] { return writing.write(block.data(), block.size()); }, [&] {
			drainer = std::thread([&] {
				char buffer[1 << 16];
				for(size_t drained = 0; drained < block.size();) drained += size_t(std::max<ssize_t>(0, ::read(both, buffer, sizeof(buffer))));
			});
		});
		EXPECT_EQ(write_ended, each.ends);
		EXPECT_EQ(written == block.size(), !each.ends);
		if(drainer.joinable()) drainer.join();
		close(both);

		// a close waits for its command, which ends once a file of that name is there (or the folder
		// has gone)
		File command;
		ASSERT_TRUE(command.popen(("cd '" + folder.path() + "' && while [ ! -e stop ] && [ -e pipe0 ]; do sleep 0.01; done").c_str(), "r"));
		bool close_ended = interrupted<bool>([&] {
			command.close();
			return true;
		},
			[&] { folder.write("stop", ""); }).first;
		EXPECT_EQ(close_ended, each.ends);
		EXPECT_FALSE(command.isOpened());
		// a command left running is collected once it ends
		folder.write("stop", "");
	}
}

namespace {

// A look that says a signal is due (once, or every time), or that no handler runs on the thread.
std::atomic<int> due{0};
std::atomic<bool> elsewhere{false};
System::InterruptLook look() {
	if(elsewhere.load()) return System::InterruptElsewhere;
	if(due.load() != 0) {
		due--;
		return System::InterruptDue;
	}
	return System::InterruptQuiet;
}

} // namespace

// A signal whose handler has yet to run as a wait begins (it came between two waits of a call, or just as the last
// wait ended ready) ends the wait before it begins, where the check says so: no signal comes during it.
TEST(Interrupt, AWaitThatBeginsWithASignalDueEndsWithoutOneDuringIt) {
	for(bool ends : {true, false}) {
		SCOPED_TRACE(ends);
		::ends = ends;
		elsewhere = false;
		System::setInterruptCheck(check, look);
		Socket server, client, peer;
		ASSERT_TRUE(server.open(0) && client.open("127.0.0.1", server.getPort()) && client.connect(5) && server.accept(peer));
		ASSERT_EQ(client.write("ab", 2), 2u);
		asked = 0;
		due = 1;
		char read[4] = {};
		std::future<size_t> reading = std::async(std::launch::async, [&] { return peer.read(read, 4); });
		if(!ends) {
			// the check lets it go on: the read waits, a slice at a time, for the rest
			EXPECT_EQ(reading.wait_for(3 * std::chrono::microseconds(System::InterruptSlice)), std::future_status::timeout);
			EXPECT_EQ(client.write("cd", 2), 2u);
		}
		EXPECT_EQ(reading.get(), ends ? 2u : 4u);
		EXPECT_EQ(asked.load(), 1u);
		System::setInterruptCheck(nullptr);
	}
}

// Where the look says that no handler runs on the thread, a signal during the wait leaves it going, the check unasked.
TEST(Interrupt, AWaitOnAThreadWithoutHandlersGoesOnAndAsksNothing) {
	Interrupts interrupts(Check::End);
	elsewhere = true;
	System::setInterruptCheck(check, look);
	Socket server, client, peer;
	ASSERT_TRUE(server.open(0));
	auto [ended, accepted] = interrupted<bool>([&] { return server.accept(peer); },
		[&] { EXPECT_TRUE(client.open("127.0.0.1", server.getPort()) && client.connect(5)); });
	EXPECT_FALSE(ended);
	EXPECT_TRUE(accepted);
	EXPECT_EQ(asked.load(), 0u);
	elsewhere = false;
}

// A signal that another thread took (its handler runs on the waiting thread all the same) reaches the wait of a thread
// where handlers run through the look alone: no signal interrupts that wait. Waits for a peer of the loads and saves by
// name: a FIFO's open that waits for its other end, its read that waits for bytes and its write that waits for room,
// and the lock of a save's folder that another save holds. Each begins with nothing due, and ends once the look says a
// signal is due and the check ends it.
TEST(Interrupt, AWaitByNameEndsOnASignalThatAnotherThreadTook) {
	TempFolder folder;
	Json large;
	std::string numbers = "[0";
	for(int i = 1; i < 100000; i++) {
		numbers += ',';
		numbers += std::to_string(i);
	}
	ASSERT_TRUE(large.create((numbers + "]").c_str()));
	Mesh mesh;
	folder.write("made.mtl", "newmtl red\nKd 1 0 0\n");
	ASSERT_TRUE(mesh.load(folder.write("made.obj", "mtllib made.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n").c_str()));
	// (case, the peer's open of the FIFO that makes the call wait, or none, the call given the name)
	struct Wait {
		const char *name;
		int peer;
		std::function<bool(const std::string &)> call;
	};
	const Wait waits[] = {
		{"load waits to open", -1, [](const std::string &name) { return Json().load(name.c_str()); }},
		{"load waits to read", O_WRONLY, [](const std::string &name) { return Json().load(name.c_str()); }},
		{"save waits to open", -1, [&](const std::string &name) { return large.save(name.c_str()); }},
		{"save waits to write", O_RDONLY, [&](const std::string &name) { return large.save(name.c_str()); }},
		{"save waits for a folder's lock", O_DIRECTORY, [&](const std::string &name) { return mesh.save((name + "/saved.obj").c_str()); }},
	};
	for(const Wait &wait : waits) {
		SCOPED_TRACE(wait.name);
		std::string name = folder.path(std::string("waited ") + wait.name);
		ASSERT_EQ(wait.peer == O_DIRECTORY ? mkdir(name.c_str(), 0700) : mkfifo(name.c_str(), 0600), 0);
		int peer = -1;
		std::thread opener;
		if(wait.peer == O_DIRECTORY) {
			peer = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
			ASSERT_EQ(flock(peer, LOCK_EX), 0);
		} else if(wait.peer >= 0) {
			opener = std::thread([&] { peer = open(name.c_str(), wait.peer | O_CLOEXEC); });
		}
		::ends = true;
		due = 0;
		elsewhere = false;
		asked = 0;
		System::setInterruptCheck(check, look);
		std::future<bool> waiting = std::async(std::launch::async, [&] { return wait.call(name); });
		EXPECT_EQ(waiting.wait_for(3 * std::chrono::microseconds(System::InterruptSlice)), std::future_status::timeout) << "nothing was due";
		due = 1 << 30;
		// a bound that only a wait that never looks again reaches
		bool ended = waiting.wait_for(60s) == std::future_status::ready;
		// where it did not end, the peers go and an open finds its other end for a moment, so that the test fails rather
		// than hangs; a peer's open whose other end never came ends too
		int other = wait.peer != O_DIRECTORY ? open(name.c_str(), O_RDWR | O_CLOEXEC) : -1;
		if(opener.joinable()) opener.join();
		if(peer >= 0) close(peer);
		if(!ended) std::this_thread::sleep_for(100ms);
		if(other >= 0) close(other);
		EXPECT_TRUE(ended) << "the wait never looked again";
		EXPECT_FALSE(waiting.get());
		EXPECT_GT(asked.load(), 0u);
		System::setInterruptCheck(nullptr);
	}
}
