// Saves to files: which new files are put on disk before they take their place, the files of one
// save placed all or none, and saves written in place where the folder takes no new file. This
// program defines fsync, fdatasync and the renames as forwarders that record their calls while a
// test asks, and the renames, ftruncate, flock and fstatfs as forwarders that fail, wait or tell
// another file system while a test asks; the engine's library binds its calls of them to these, as
// to any definition in the program.
#include <Kalvoren/Image.h>
#include <Kalvoren/Json.h>
#include <Kalvoren/Mesh.h>
#include <Kalvoren/Xml.h>

#include "EngineHooks.h"
#include "Interposed.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kalvoren;

namespace {

std::atomic<bool> recording{false};
std::mutex recorded_mutex;
std::vector<std::string> recorded;

std::string leafOf(const std::string &path) { return std::filesystem::path(path).filename().string(); }

std::string leafOf(int descriptor) {
	char link[64], path[4096];
	std::snprintf(link, sizeof(link), "/proc/self/fd/%d", descriptor);
	ssize_t size = readlink(link, path, sizeof(path));
	return size > 0 ? leafOf(std::string(path, static_cast<size_t>(size))) : "?";
}

void record(const std::function<std::string()> &call) {
	if(!recording.load()) return;
	std::lock_guard lock(recorded_mutex);
	recorded.push_back(call());
}

// Renames that fail while a test asks: the next rename onto a file of this leaf name, and every
// exchange of two names (0: none).
std::mutex faults_mutex;
std::string failed_rename_to;
int exchange_error = 0;

bool failRename(const char *to) {
	std::lock_guard lock(faults_mutex);
	if(failed_rename_to.empty() || leafOf(to) != failed_rename_to) return false;
	failed_rename_to.clear();
	errno = EPERM;
	return true;
}

// Whether another open of the file or folder finds it locked.
bool lockedElsewhere(const std::string &path) {
	int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if(descriptor < 0) return false;
	bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
	::close(descriptor);
	return locked;
}

// A fork in the middle of a save, at the first rename onto or cut of the file of this leaf name: the
// child starts with the save's descriptors. One that waits holds them until the test closes release;
// one that goes on ends its copy of the save (and must end once the save returns there), and the save
// it came from waits for it to end and looks meanwhile whether path is still locked.
struct ForkInside {
	std::string leaf, path;
	bool goes_on = false;
	pid_t child = -1;
	int release = -1;
	bool ended = false; // the child that went on, with status
	int status = 0;
	bool locked_meanwhile = false;
} fork_inside;

void forkInside(const std::string &leaf) {
	if(fork_inside.leaf.empty() || leaf != fork_inside.leaf) return;
	fork_inside.leaf.clear();
	int ends[2];
	if(pipe(ends) != 0) return;
	pid_t child = fork();
	if(child == 0) {
		close(ends[1]);
		if(fork_inside.goes_on) return;
		char byte;
		while(::read(ends[0], &byte, 1) < 0 && errno == EINTR) {}
		_exit(0);
	}
	close(ends[0]);
	fork_inside.child = child;
	fork_inside.release = ends[1];
	if(fork_inside.goes_on && child > 0) {
		fork_inside.ended = waitpid(child, &fork_inside.status, 0) == child;
		fork_inside.locked_meanwhile = lockedElsewhere(fork_inside.path);
	}
}

// A pause after each rename onto a file of this leaf name, which leaves time between the renames
// of one save's files (set in a child process only, before it saves).
std::string paused_rename_to;

int pausedAfter(int renamed, const char *to) {
	if(renamed == 0) forkInside(leafOf(to));
	if(renamed == 0 && !paused_rename_to.empty() && leafOf(to) == paused_rename_to) std::this_thread::sleep_for(std::chrono::milliseconds(5));
	return renamed;
}

// A save held between its write and its cut: the first cut of the file of this leaf name waits
// until a second save of it asks for its lock, or has ended without asking.
struct HeldCut {
	std::mutex mutex;
	std::condition_variable changed;
	std::string leaf;
	bool held = false;
	int locks = 0;
	bool second_ended = false;
	bool waited_too_long = false;
} held_cut;

bool holdsCutsOf(int descriptor) {
	std::lock_guard lock(held_cut.mutex);
	return !held_cut.leaf.empty() && leafOf(descriptor) == held_cut.leaf;
}

// The file system that fstatfs tells for the file of this leaf name: its type and its free blocks
// of 4 KiB.
struct FakeSystem {
	std::mutex mutex;
	std::string leaf;
	long type = 0;
	uint64_t free_blocks = 0;
} fake_system;

} // namespace

extern "C" int fsync(int descriptor) {
	static const auto forward = nextDefinition<int(int)>("fsync");
	record([&] { return "sync " + leafOf(descriptor); });
	return forward(descriptor);
}

extern "C" int fdatasync(int descriptor) {
	static const auto forward = nextDefinition<int(int)>("fdatasync");
	record([&] { return "sync " + leafOf(descriptor); });
	return forward(descriptor);
}

extern "C" int rename(const char *from, const char *to) noexcept {
	static const auto forward = nextDefinition<int(const char *, const char *)>("rename");
	if(failRename(to)) return -1;
	record([&] { return "rename " + leafOf(from) + " " + leafOf(to); });
	return pausedAfter(forward(from, to), to);
}

extern "C" int renameat(int from_folder, const char *from, int to_folder, const char *to) noexcept {
	static const auto forward = nextDefinition<int(int, const char *, int, const char *)>("renameat");
	if(failRename(to)) return -1;
	record([&] { return "rename " + leafOf(from) + " " + leafOf(to); });
	return pausedAfter(forward(from_folder, from, to_folder, to), to);
}

extern "C" int renameat2(int from_folder, const char *from, int to_folder, const char *to, unsigned flags) noexcept {
	static const auto forward = nextDefinition<int(int, const char *, int, const char *, unsigned)>("renameat2");
	{
		std::lock_guard lock(faults_mutex);
		if(exchange_error != 0 && (flags & RENAME_EXCHANGE)) {
			errno = exchange_error;
			return -1;
		}
	}
	if(failRename(to)) return -1;
	record([&] { return "rename " + leafOf(from) + " " + leafOf(to); });
	return pausedAfter(forward(from_folder, from, to_folder, to, flags), to);
}

extern "C" int ftruncate(int descriptor, off_t size) noexcept {
	static const auto forward = nextDefinition<int(int, off_t)>("ftruncate");
	forkInside(leafOf(descriptor));
	if(holdsCutsOf(descriptor)) {
		std::unique_lock lock(held_cut.mutex);
		if(!held_cut.held) {
			held_cut.held = true;
			held_cut.changed.notify_all();
			// bounded, so that a save that never comes fails the test instead of stopping it
			held_cut.waited_too_long = !held_cut.changed.wait_for(lock, std::chrono::minutes(2), [] { return held_cut.locks > 1 || held_cut.second_ended; });
		}
	}
	return forward(descriptor, size);
}

extern "C" int flock(int descriptor, int operation) noexcept {
	static const auto forward = nextDefinition<int(int, int)>("flock");
	if((operation & LOCK_EX) && holdsCutsOf(descriptor)) {
		std::lock_guard lock(held_cut.mutex);
		held_cut.locks++;
		held_cut.changed.notify_all();
	}
	return forward(descriptor, operation);
}

extern "C" int fstatfs(int descriptor, struct statfs *system) noexcept {
	static const auto forward = nextDefinition<int(int, struct statfs *)>("fstatfs");
	int ret = forward(descriptor, system);
	std::lock_guard lock(fake_system.mutex);
	if(ret == 0 && !fake_system.leaf.empty() && leafOf(descriptor) == fake_system.leaf) {
		system->f_type = fake_system.type;
		system->f_bsize = system->f_frsize = 4096;
		system->f_bavail = fake_system.free_blocks;
	}
	return ret;
}

namespace {

// The flushes and renames made while this lives, by the leaf names of their files.
class RecordedCalls {
public:
	RecordedCalls() {
		std::lock_guard lock(recorded_mutex);
		recorded.clear();
		recording = true;
	}
	~RecordedCalls() { recording = false; }
	RecordedCalls(const RecordedCalls &) = delete;
	RecordedCalls &operator=(const RecordedCalls &) = delete;

	std::vector<std::string> calls() const {
		std::lock_guard lock(recorded_mutex);
		return recorded;
	}
};

std::string listed(const std::vector<std::string> &calls) {
	std::string ret;
	for(const std::string &call : calls) ret += call + "; ";
	return ret;
}

// The files renamed over the given targets, each flushed before its rename or none of them flushed.
void expectRenamed(const std::vector<std::string> &calls, const std::set<std::string> &targets, bool flushed) {
	std::set<std::string> synced, renamed;
	for(const std::string &call : calls) {
		char from[256] = {}, to[256] = {};
		if(std::sscanf(call.c_str(), "sync %255s", from) == 1) {
			EXPECT_TRUE(flushed) << "a new file is flushed: " << listed(calls);
			synced.insert(from);
		} else if(std::sscanf(call.c_str(), "rename %255s %255s", from, to) == 2) {
			EXPECT_EQ(synced.count(from), flushed ? 1u : 0u) << call << " in " << listed(calls);
			EXPECT_EQ(std::string(from).rfind(".part"), std::strlen(from) - 5) << call;
			renamed.insert(to);
		}
	}
	EXPECT_EQ(renamed, targets) << listed(calls);
}

Json largeJson(uint32_t count) {
	std::string text = "[";
	for(uint32_t i = 0; i < count; i++) text.append(i ? "," : "").append(std::to_string(i * 7919u));
	Json json;
	EXPECT_TRUE(json.create((text + "]").c_str()));
	return json;
}

const char obj_text[] = "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
const char mtl_text[] = "newmtl red\nKd 1 0 0\n";

struct Saver {
	const char *name;
	const char *target;
	std::set<std::string> files; // it writes
	std::function<bool(const std::string &)> save;
};

} // namespace

TEST(Save, OnlyAFileThatReplacesAnotherIsFlushedBeforeItsRename) {
	TempFolder folder;
	Json json = largeJson(10);
	Xml xml;
	ASSERT_TRUE(xml.create("<values><value>1</value></values>"));
	Image image;
	ASSERT_TRUE(image.create2D(FormatRGBAu8n, 4, 4));
	std::filesystem::create_directory(folder.path("sources"));
	folder.write("sources/scene.mtl", mtl_text);
	Mesh mesh;
	ASSERT_TRUE(mesh.load(folder.write("sources/scene.obj", obj_text).c_str()));
	const Saver savers[] = {
		{"Json", "document.json", {"document.json"}, [&](const std::string &path) { return json.save(path.c_str()); }},
		{"Xml", "document.xml", {"document.xml"}, [&](const std::string &path) { return xml.save(path.c_str()); }},
		{"Image", "picture.png", {"picture.png"}, [&](const std::string &path) { return image.save(path.c_str()); }},
		{"Mesh OBJ", "scene.obj", {"scene.obj", "scene.mtl"}, [&](const std::string &path) { return mesh.save(path.c_str()); }},
		{"Mesh native", "scene.kvm", {"scene.kvm"}, [&](const std::string &path) { return mesh.save(path.c_str()); }},
	};
	for(const Saver &saver : savers) {
		SCOPED_TRACE(saver.name);
		std::string path = folder.path(saver.target);
		for(bool existing : {false, true}) {
			SCOPED_TRACE(existing ? "over a file" : "a new file");
			RecordedCalls calls;
			ASSERT_TRUE(saver.save(path));
			expectRenamed(calls.calls(), saver.files, existing);
		}
	}
}

namespace {

// Runs work in a child process as a user whom the folder refuses new files (nobody, when this runs
// as root, whom the folder's mode does not stop): what the child found wrong, empty when nothing.
std::string asUnprivileged(const std::string &folder, const std::function<std::string()> &work) {
	int pipe_ends[2];
	if(pipe(pipe_ends) != 0) return "no pipe";
	pid_t child = fork();
	if(child == 0) {
		close(pipe_ends[0]);
		std::string found;
		const passwd *nobody = getuid() == 0 ? getpwnam("nobody") : nullptr;
		if(getuid() == 0 && (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) {
			found = "can't become nobody";
		} else if(int probe = ::open((folder + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600); probe >= 0 || errno != EACCES) {
			found = "the folder takes new files";
		} else {
			found = work();
		}
		if(::write(pipe_ends[1], found.data(), found.size()) != static_cast<ssize_t>(found.size())) _exit(2);
		_exit(0);
	}
	close(pipe_ends[1]);
	std::string found;
	char buffer[512];
	for(ssize_t size; (size = ::read(pipe_ends[0], buffer, sizeof(buffer))) > 0;) found.append(buffer, static_cast<size_t>(size));
	close(pipe_ends[0]);
	int status = 0;
	if(child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) found += " (the child did not end well)";
	return found;
}

std::string pattern(size_t size) {
	std::string ret;
	for(size_t i = 0; i < size; i++) ret += static_cast<char>('a' + i % 23);
	return ret;
}

// Makes the folder leaf of root, with the given files, one that takes no new file from
// asUnprivileged's user: the files are theirs, the folder is root's or closed (0555).
void closeFolder(const TempFolder &root, const std::string &leaf, const std::vector<std::pair<std::string, std::string>> &files) {
	std::filesystem::create_directory(root.path(leaf));
	const passwd *nobody = getpwnam("nobody");
	for(const auto &[name, bytes] : files) {
		root.write(leaf + "/" + name, bytes);
		if(getuid() == 0) {
			ASSERT_EQ(chown(root.path(leaf + "/" + name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
		}
	}
	ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
	for(std::filesystem::path up = root.path(); up != up.parent_path(); up = up.parent_path()) {
		ASSERT_NE(std::filesystem::status(up).permissions() & std::filesystem::perms::others_exec, std::filesystem::perms::none) << up << " is closed to other users";
	}
	ASSERT_EQ(chmod(root.path(leaf).c_str(), 0555), 0);
}

} // namespace

TEST(Save, InPlaceWhereTheFolderTakesNoNewFile) {
	TempFolder root;
	const std::string folder = root.path("saved");
	Json json = largeJson(30000);
	ASSERT_TRUE(json.save(root.path("reference.json").c_str()));
	const std::string expected = TempFolder::read(root.path("reference.json"));
	constexpr size_t Limit = 64 << 10;
	ASSERT_GT(expected.size(), Limit + (16 << 10));
	// written without a limit over a longer and a shorter file; under a size limit past which the new
	// text reaches, over a file shorter than it (its room can't be reserved) and over one longer (its
	// room is there, but writes past the limit fail)
	struct Case {
		const char *name;
		size_t old_size;
		bool limited;
	};
	const Case cases[] = {
		{"longer.json", expected.size() * 2 + 123, false},
		{"shorter.json", expected.size() / 3, false},
		{"growing.json", Limit + 4096, true},
		{"inside.json", expected.size() * 4, true},
	};
	std::vector<std::pair<std::string, std::string>> files;
	for(const Case &test : cases) files.emplace_back(test.name, pattern(test.old_size));
	closeFolder(root, "saved", files);
	ASSERT_FALSE(HasFatalFailure());
	std::string found = asUnprivileged(folder, [&] {
		std::string ret;
		for(const Case &test : cases) {
			std::string path = folder + "/" + test.name;
			if(test.limited) {
				signal(SIGXFSZ, SIG_IGN);
				rlimit limit = {Limit, RLIM_INFINITY};
				if(setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("can't limit the file size");
			}
			ReportedErrors reported;
			RecordedCalls calls;
			bool saved = json.save(path.c_str());
			if(saved == test.limited) ret += std::string(test.name) + (saved ? " saved; " : " failed; ");
			if(!test.limited && calls.calls() != std::vector<std::string>{"sync " + std::string(test.name)}) ret += std::string(test.name) + ": " + listed(calls.calls());
			std::string line = "Json::save(): can't reserve room for \"" + path + "\": File too large";
			if(test.limited && reported.text().find(line) == std::string::npos) ret += std::string(test.name) + " logged " + reported.text();
		}
		return ret;
	});
	ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
	EXPECT_EQ(found, "");
	std::set<std::string> left;
	for(const auto &entry : std::filesystem::directory_iterator(folder)) left.insert(entry.path().filename().string());
	EXPECT_EQ(left, (std::set<std::string>{"longer.json", "shorter.json", "growing.json", "inside.json"}));
	for(const Case &test : cases) {
		std::string now = TempFolder::read(folder + "/" + test.name);
		// not EXPECT_EQ: a mismatch of some 100 KiB would fill the output
		EXPECT_TRUE(now == (test.limited ? pattern(test.old_size) : expected)) << test.name << " holds " << now.size() << " bytes";
	}
}

// Two saves in place of one file at once, the first held between its write and its cut: the second
// waits for the first to end, and the file holds the second's text whole, not the first's length
// over the second's text.
TEST(Save, SavesInPlaceOfOneFileTakeTurns) {
	TempFolder root;
	Json longer = largeJson(30000), shorter = largeJson(100);
	ASSERT_TRUE(shorter.save(root.path("reference.json").c_str()));
	const std::string expected = TempFolder::read(root.path("reference.json"));
	closeFolder(root, "saved", {{"shared.json", pattern(1000)}});
	ASSERT_FALSE(HasFatalFailure());
	const std::string path = root.path("saved/shared.json");
	std::string found = asUnprivileged(root.path("saved"), [&] {
		{
			std::lock_guard lock(held_cut.mutex);
			held_cut.leaf = "shared.json";
		}
		std::atomic<bool> first_saved{false};
		std::thread first([&] { first_saved = longer.save(path.c_str()); });
		bool held = false;
		{
			std::unique_lock lock(held_cut.mutex);
			held = held_cut.changed.wait_for(lock, std::chrono::minutes(2), [] { return held_cut.held; });
		}
		bool second_saved = held && shorter.save(path.c_str());
		{
			std::lock_guard lock(held_cut.mutex);
			held_cut.second_ended = true;
			held_cut.changed.notify_all();
		}
		first.join();
		std::string ret;
		if(!held) ret += "the first save never reached its cut; ";
		if(held_cut.waited_too_long) ret += "the second save neither asked for the lock nor ended; ";
		if(!first_saved || !second_saved) ret += "a save failed; ";
		std::string now = TempFolder::read(path);
		if(now != expected) ret += "the file holds " + std::to_string(now.size()) + " bytes, not the second text of " + std::to_string(expected.size());
		return ret;
	});
	ASSERT_EQ(chmod(root.path("saved").c_str(), 0755), 0);
	EXPECT_EQ(found, "");
}

// A fork in the middle of a save starts a child with the descriptors of its locks: the folder's,
// where a mesh and its materials are placed, and the target's, where a file is written in place. Each
// lock is let go as its save ends all the same, while the child lives on. A child that goes on with
// the save (forked by the saving thread itself) leaves the lock to the save it came from until that
// ends.
TEST(Save, ALockIsLetGoAsItsSaveEndsThoughAForkedChildHoldsIt) {
	TempFolder root;
	Mesh mesh;
	root.write("scene.mtl", mtl_text);
	ASSERT_TRUE(mesh.load(root.write("scene.obj", obj_text).c_str()));
	Json json = largeJson(100);
	struct Case {
		const char *name;
		bool in_place, goes_on;
	} cases[] = {
		{"the folder of a mesh and its materials", false, false},
		{"a file written in place", true, false},
		{"a file written in place, by a child that goes on with the save", true, true},
	};
	for(const Case &test : cases) {
		SCOPED_TRACE(test.name);
		const std::string leaf = std::string("saved-") + (test.goes_on ? "on" : test.in_place ? "waits" : "folder");
		const std::string folder = root.path(leaf);
		// what went wrong; saves only here, where a child that goes on ends as the save returns
		auto save = [&](const std::string &path) {
			pid_t saver = getpid();
			fork_inside = {};
			fork_inside.leaf = leafOf(path == folder ? folder + "/scene.mtl" : path);
			fork_inside.path = path;
			fork_inside.goes_on = test.goes_on;
			bool saved = test.in_place ? json.save(path.c_str()) : mesh.save((folder + "/scene.obj").c_str());
			if(getpid() != saver) _exit(saved ? 0 : 1);
			std::string ret;
			if(!saved) ret += "the save failed; ";
			if(fork_inside.child <= 0) ret += "no child was forked; ";
			if(test.goes_on && !fork_inside.locked_meanwhile) ret += "the child's end let go of the save's lock; ";
			if(lockedElsewhere(path)) ret += "the lock is held after the save; ";
			if(fork_inside.release >= 0) close(fork_inside.release);
			if(fork_inside.child > 0 && !fork_inside.ended) fork_inside.ended = waitpid(fork_inside.child, &fork_inside.status, 0) == fork_inside.child;
			if(fork_inside.child > 0 && (!fork_inside.ended || fork_inside.status != 0)) ret += "the child did not end well; ";
			return ret;
		};
		if(test.in_place) {
			closeFolder(root, leaf, {{"shared.json", pattern(1000)}});
			ASSERT_FALSE(HasFatalFailure());
			EXPECT_EQ(asUnprivileged(folder, [&] { return save(folder + "/shared.json"); }), "");
			ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
		} else {
			std::filesystem::create_directory(folder);
			EXPECT_EQ(save(folder), "");
		}
	}
}

// A file system that writes the blocks a file overwrites anew (its type faked through fstatfs)
// needs free room for the whole new content, although the file is longer: with a block less, the
// save in place fails with a line and the file keeps every byte. Another file system overwrites
// the blocks there.
TEST(Save, InPlaceOnACopyOnWriteSystemNeedsRoomForAllOfIt) {
	TempFolder root;
	Json json = largeJson(30000);
	ASSERT_TRUE(json.save(root.path("reference.json").c_str()));
	const std::string expected = TempFolder::read(root.path("reference.json"));
	const uint64_t blocks = (expected.size() + 4095) / 4096;
	struct Case {
		const char *name;
		long type;
		uint64_t free_blocks;
		bool saves;
	};
	const Case cases[] = {
		{"btrfs.json", 0x9123683e, blocks, true},
		{"btrfs-short.json", 0x9123683e, blocks - 1, false},
		{"zfs-short.json", 0x2fc12fc1, blocks - 1, false},
		{"xfs-short.json", 0x58465342, blocks - 1, false},
		{"ext4-full.json", 0xef53, 0, true},
	};
	std::vector<std::pair<std::string, std::string>> files;
	for(const Case &test : cases) files.emplace_back(test.name, pattern(expected.size() * 2));
	closeFolder(root, "saved", files);
	ASSERT_FALSE(HasFatalFailure());
	std::string found = asUnprivileged(root.path("saved"), [&] {
		std::string ret;
		for(const Case &test : cases) {
			std::string path = root.path("saved/" + std::string(test.name));
			{
				std::lock_guard lock(fake_system.mutex);
				fake_system.leaf = test.name;
				fake_system.type = test.type;
				fake_system.free_blocks = test.free_blocks;
			}
			ReportedErrors reported;
			bool saved = json.save(path.c_str());
			if(saved != test.saves) ret += std::string(test.name) + (saved ? " saved; " : " failed; ");
			std::string line = "Json::save(): can't reserve room for \"" + path + "\": No space left on device";
			if(!test.saves && (reported.count("Log::printf(") != 1 || !reported.contains(line))) ret += std::string(test.name) + " logged " + reported.text();
		}
		return ret;
	});
	ASSERT_EQ(chmod(root.path("saved").c_str(), 0755), 0);
	EXPECT_EQ(found, "");
	for(const Case &test : cases) {
		std::string now = TempFolder::read(root.path("saved/" + std::string(test.name)));
		EXPECT_TRUE(now == (test.saves ? expected : pattern(expected.size() * 2))) << test.name << " holds " << now.size() << " bytes";
	}
}

// An OBJ and its material library, where one of them can't take its file's place (its rename
// refused, as a sticky folder refuses it over another user's file), and where the file system swaps
// no names: the save fails with one line, both files as they were and nothing beside them; a save
// that succeeds replaces both.
TEST(Save, AMeshAndItsMaterialsArePlacedBothOrNeither) {
	TempFolder folder;
	std::filesystem::create_directory(folder.path("sources"));
	folder.write("sources/scene.mtl", mtl_text);
	Mesh mesh;
	ASSERT_TRUE(mesh.load(folder.write("sources/scene.obj", obj_text).c_str()));
	std::filesystem::create_directory(folder.path("reference"));
	ASSERT_TRUE(mesh.save(folder.path("reference/scene.obj").c_str()));
	const std::string new_obj = TempFolder::read(folder.path("reference/scene.obj")), new_mtl = TempFolder::read(folder.path("reference/scene.mtl"));
	struct Case {
		const char *title;
		bool materials_there;
		const char *refused_rename; // a rename onto this file is refused
		int exchange_error;         // every exchange of two names fails so
		const char *failed;         // the file that could not take its place
	};
	const Case cases[] = {
		{"both replace their files", true, "", 0, nullptr},
		{"both replace their files where names can't be swapped", true, "", EINVAL, nullptr},
		{"the OBJ can't replace its file", true, "scene.obj", 0, "scene.obj"},
		{"the OBJ can't replace its file, no materials there before", false, "scene.obj", 0, "scene.obj"},
		{"the OBJ can't replace its file where names can't be swapped", true, "scene.obj", EINVAL, "scene.obj"},
		{"the materials can't replace theirs", true, "", EPERM, "scene.mtl"},
	};
	int number = 0;
	for(const Case &test : cases) {
		SCOPED_TRACE(test.title);
		std::string leaf = "case" + std::to_string(number++);
		std::filesystem::create_directory(folder.path(leaf));
		std::map<std::string, std::string> old = {{"scene.obj", "the OBJ that was there\n"}};
		if(test.materials_there) old["scene.mtl"] = "the materials that were there\n";
		for(const auto &[name, bytes] : old) folder.write(leaf + "/" + name, bytes);
		{
			std::lock_guard lock(faults_mutex);
			failed_rename_to = test.refused_rename;
			exchange_error = test.exchange_error;
		}
		ReportedErrors reported;
		bool saved = mesh.save(folder.path(leaf + "/scene.obj").c_str());
		{
			std::lock_guard lock(faults_mutex);
			failed_rename_to.clear();
			exchange_error = 0;
		}
		std::map<std::string, std::string> now;
		for(const auto &entry : std::filesystem::directory_iterator(folder.path(leaf))) now[entry.path().filename().string()] = TempFolder::read(entry.path().string());
		if(test.failed == nullptr) {
			EXPECT_TRUE(saved);
			EXPECT_EQ(now, (std::map<std::string, std::string>{{"scene.obj", new_obj}, {"scene.mtl", new_mtl}}));
			continue;
		}
		EXPECT_FALSE(saved);
		EXPECT_EQ(now, old);
		EXPECT_EQ(reported.count("Log::printf("), 1u) << reported.text();
		EXPECT_TRUE(reported.contains("Mesh::save(): can't replace \"" + folder.path(leaf + "/" + test.failed) + "\": Operation not permitted")) << reported.text();
	}
}

// Two processes save one OBJ at once, round after round, each its own mesh: a triangle in red or
// a quadrilateral in blue. The first pauses after it places the materials, long enough for the
// other to place both its files meanwhile, were it let. The files of one save take turns with the
// other's as saves in place do, so that after each round the OBJ and its materials come from one
// save, and nothing is left beside them.
TEST(Save, TwoSavesOfAMeshAndItsMaterialsTakeTurns) {
	TempFolder folder;
	for(const char *leaf : {"sources", "reference", "saved"}) std::filesystem::create_directory(folder.path(leaf));
	folder.write("sources/red.mtl", "newmtl red\nKd 1 0 0\n");
	folder.write("sources/blue.mtl", "newmtl blue\nKd 0 0 1\n");
	Mesh meshes[2];
	ASSERT_TRUE(meshes[0].load(folder.write("sources/red.obj", "mtllib red.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n").c_str()));
	ASSERT_TRUE(meshes[1].load(folder.write("sources/blue.obj", "mtllib blue.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl blue\nf 1 2 3 4\n").c_str()));
	std::pair<std::string, std::string> pairs[2];
	for(int i = 0; i < 2; i++) {
		ASSERT_TRUE(meshes[i].save(folder.path("reference/shared.obj").c_str()));
		pairs[i] = {TempFolder::read(folder.path("reference/shared.obj")), TempFolder::read(folder.path("reference/shared.mtl"))};
	}
	ASSERT_NE(pairs[0].first, pairs[1].first);
	ASSERT_NE(pairs[0].second, pairs[1].second);
	const std::string target = folder.path("saved/shared.obj"), materials = folder.path("saved/shared.mtl");
	// each child saves its mesh for each byte it is sent and answers with one: 1 saved, 0 failed
	struct Child {
		pid_t pid = -1;
		int go = -1, done = -1;
	} children[2];
	for(int i = 0; i < 2; i++) {
		int go[2], done[2];
		ASSERT_EQ(pipe(go), 0);
		ASSERT_EQ(pipe(done), 0);
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if(pid == 0) {
			close(go[1]);
			close(done[0]);
			// the ends of the first child, so that it sees the end of its rounds while this lives
			for(int j = 0; j < i; j++) {
				close(children[j].go);
				close(children[j].done);
			}
			if(i == 0) paused_rename_to = "shared.mtl";
			char byte = 0;
			while(::read(go[0], &byte, 1) == 1) {
				byte = meshes[i].save(target.c_str()) ? 1 : 0;
				if(::write(done[1], &byte, 1) != 1) _exit(1);
			}
			_exit(0);
		}
		close(go[0]);
		close(done[1]);
		children[i] = {pid, go[1], done[0]};
	}
	constexpr int Rounds = 100;
	int mixed = 0, failed = 0, rounds = 0;
	for(; rounds < Rounds; rounds++) {
		const char byte = 1;
		bool answered = true;
		for(const Child &child : children) answered &= ::write(child.go, &byte, 1) == 1;
		for(const Child &child : children) {
			char saved = 0;
			answered &= ::read(child.done, &saved, 1) == 1;
			failed += saved != 1;
		}
		if(!answered) break;
		std::pair<std::string, std::string> now = {TempFolder::read(target), TempFolder::read(materials)};
		mixed += now != pairs[0] && now != pairs[1];
	}
	for(const Child &child : children) close(child.go);
	for(const Child &child : children) {
		close(child.done);
		int status = 0;
		EXPECT_EQ(waitpid(child.pid, &status, 0), child.pid);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	}
	EXPECT_EQ(rounds, Rounds);
	EXPECT_EQ(failed, 0);
	EXPECT_EQ(mixed, 0) << "of " << rounds << " rounds";
	std::set<std::string> left;
	for(const auto &entry : std::filesystem::directory_iterator(folder.path("saved"))) left.insert(entry.path().filename().string());
	EXPECT_EQ(left, (std::set<std::string>{"shared.obj", "shared.mtl"}));
}
