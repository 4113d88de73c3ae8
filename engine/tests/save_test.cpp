// Saves to files: which new files are put on disk before they take their place, and saves written
// in place where the folder takes no new file. This program defines fsync, fdatasync and the
// renames as forwarders that record their calls while a test asks; the engine's library binds its
// calls of them to these, as to any definition in the program.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
	record([&] { return "rename " + leafOf(from) + " " + leafOf(to); });
	return forward(from, to);
}

extern "C" int renameat(int from_folder, const char *from, int to_folder, const char *to) noexcept {
	static const auto forward = nextDefinition<int(int, const char *, int, const char *)>("renameat");
	record([&] { return "rename " + leafOf(from) + " " + leafOf(to); });
	return forward(from_folder, from, to_folder, to);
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
	std::filesystem::create_directory(folder);
	const passwd *nobody = getpwnam("nobody");
	for(const Case &test : cases) {
		root.write("saved/" + std::string(test.name), pattern(test.old_size));
		if(getuid() == 0) {
			ASSERT_EQ(chown(root.path("saved/" + std::string(test.name)).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
		}
	}
	ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
	for(std::filesystem::path up = root.path(); up != up.parent_path(); up = up.parent_path()) {
		ASSERT_NE(std::filesystem::status(up).permissions() & std::filesystem::perms::others_exec, std::filesystem::perms::none) << up << " is closed to other users";
	}
	ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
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
