/*
 * Exercises Directory against real folders: sorted listings, attributes and times, refusals, and
 * the static operations that create, rename, copy and remove. A fixture builds a small tree with a
 * hidden file, links, a dangling link and a pipe, and compares the engine's memory at the end. One
 * test lists with bounded memory, and another replaces fchmod to look at the open descriptors in
 * the middle of a copy. The last test changes environment variables and the working directory of
 * the whole process and puts them back.
 */
#include <Kalvoren/Allocator.h>
#include <Kalvoren/Directory.h>

#include "BoundedChild.h"
#include "Interposed.h"
#include "TempFolder.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Kalvoren;

namespace {

// A folder with files of every kind the listing meets.
class DirectoryTest : public testing::Test {
protected:
	// Tests address entries by index, so adding a file here shifts the numbers they use. The link
	// targets are relative and resolve from the folder holding the link.
	void SetUp() override {
		memory = Allocator::getMemory();
		folder.write("b.bin", std::string(10, 'b'));
		folder.write("a.txt", "abc");
		folder.write(".hidden", "");
		std::filesystem::create_directories(folder.path("sub/deeper"));
		folder.write("sub/c.txt", "cccc");
		std::filesystem::create_symlink("a.txt", folder.path("link"));
		std::filesystem::create_symlink("missing", folder.path("dangling"));
		std::filesystem::create_directory_symlink("sub", folder.path("sublink"));
		// Opening a pipe for reading waits for a writer, so a listing that opened its entries
		// would hang here.
		mkfifo(folder.path("pipe").c_str(), 0600);
	}
	void TearDown() override { EXPECT_EQ(Allocator::getMemory(), memory) << "engine memory leaked"; }

	TempFolder folder;
	size_t memory = 0;
};

} // namespace

TEST_F(DirectoryTest, ListsFilesAndFoldersSorted) {
	Directory dir;
	ASSERT_TRUE(dir.open(folder.path().c_str()));
	EXPECT_TRUE(dir.isOpened());
	EXPECT_STREQ(dir.getName().get(), folder.path().c_str());
	// the link to a file is a file, the link to a folder a folder; the dangling link and the pipe are neither
	EXPECT_EQ(texts(dir.getFiles()), (std::vector<std::string>{".hidden", "a.txt", "b.bin", "link"}));
	EXPECT_EQ(texts(dir.getDirectories()), (std::vector<std::string>{"sub", "sublink"}));
	// The order just checked fixes the indexes used below: 0 .hidden, 1 a.txt, 2 b.bin, 3 link.
	ASSERT_EQ(dir.getNumFiles(), 4u);
	EXPECT_STREQ(dir.getFileName(1).get(), "a.txt");
	EXPECT_EQ(dir.getFileSize(1), 3u);
	EXPECT_EQ(dir.getFileSize(2), 10u);
	EXPECT_EQ(dir.getFileSize(3), 3u) << "sizes follow links";
	// For a folder the size counts its direct entries, not bytes.
	EXPECT_EQ(dir.getDirectorySize(0), 2u) << "c.txt and deeper";
	EXPECT_STREQ(dir.getDirectoryName(1).get(), "sublink");

	// Opening again on the same object replaces the earlier listing.
	ASSERT_TRUE(dir.open(folder.path("sub/").c_str(), false));
	EXPECT_EQ(texts(dir.getFiles()), (std::vector<std::string>{"c.txt"}));
	// 0u matches the index overload exactly; a plain 0 would convert equally well to an index or
	// to a name pointer.
	EXPECT_EQ(dir.getFileSize(0u), 4u) << "a trailing separator in the name joins paths once";
}

TEST_F(DirectoryTest, ChildrenListEverythingBelowWithoutEnteringLinks) {
	Directory dir;
	ASSERT_TRUE(dir.open(String(folder.path().c_str()), true));
	EXPECT_EQ(texts(dir.getFiles()), (std::vector<std::string>{".hidden", "a.txt", "b.bin", "link", "sub/c.txt"}));
	// Names are relative to the opened folder. sublink is listed but nothing below it, since
	// following links could list a file twice or run in a circle.
	EXPECT_EQ(texts(dir.getDirectories()), (std::vector<std::string>{"sub", "sub/deeper", "sublink"}));
	EXPECT_EQ(dir.getFileSize(4), 4u);
}

TEST_F(DirectoryTest, AttributesAndTimes) {
	Directory dir;
	ASSERT_TRUE(dir.open(folder.path().c_str()));
	// Hidden comes from the leading dot in the name, read and write from the owner's permission
	// bits.
	EXPECT_EQ(dir.getFileAttributes(0u), Directory::AttributeRead | Directory::AttributeWrite | Directory::AttributeHidden);
	EXPECT_EQ(dir.getFileAttributes(1), Directory::AttributeRead | Directory::AttributeWrite);
	EXPECT_EQ(dir.getDirectoryAttributes(0) & Directory::AttributeExecute, Directory::AttributeExecute);

	std::string a = folder.path("a.txt");
	// Keeps the mode from before the changes, to show that only the owner's bits move.
	struct stat before = {};
	ASSERT_EQ(stat(a.c_str(), &before), 0);
	struct Case {
		uint32_t attributes;
		mode_t owner;
	};
	// Hidden in the third row has no permission bit, so the owner's mode comes out as read and
	// execute alone. Mode 0 does not stop the checks, as stat needs no permission on the file
	// itself.
	const Case cases[] = {
		{Directory::AttributeRead, S_IRUSR},
		{Directory::AttributeRead | Directory::AttributeWrite, S_IRUSR | S_IWUSR},
		{Directory::AttributeRead | Directory::AttributeExecute | Directory::AttributeHidden, S_IRUSR | S_IXUSR},
		{Directory::AttributeNone, 0},
		{Directory::AttributeRead | Directory::AttributeWrite | Directory::AttributeExecute, S_IRWXU},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.attributes);
		ASSERT_TRUE(Directory::setFileAttributes(a.c_str(), static_cast<Directory::Attributes>(c.attributes)));
		struct stat s = {};
		ASSERT_EQ(stat(a.c_str(), &s), 0);
		EXPECT_EQ(s.st_mode & S_IRWXU, c.owner);
		EXPECT_EQ(s.st_mode & (S_IRWXG | S_IRWXO), before.st_mode & (S_IRWXG | S_IRWXO)) << "group and other bits stay";
		// Hidden is masked on both sides because it depends on the name, which setting attributes
		// does not change.
		EXPECT_EQ(Directory::getFileAttributes(a.c_str()) & ~uint32_t(Directory::AttributeHidden), c.attributes & ~uint32_t(Directory::AttributeHidden));
	}

	// 0 is a valid time here although it is also what a missing file reports; the last value lies
	// beyond the signed 32-bit range.
	const uint64_t times[] = {0, 1, 1715776244, 4102444800};
	for(uint64_t time : times) {
		ASSERT_TRUE(Directory::setFileMTime(a.c_str(), time));
		EXPECT_EQ(Directory::getFileMTime(a.c_str()), time);
		// The listing was opened before the time was set, so this must ask the disk and not a
		// value kept from open().
		EXPECT_EQ(dir.getFileMTime(1), time);
	}
	// The largest unsigned value does not fit a signed time and is refused rather than wrapped to
	// -1.
	EXPECT_FALSE(Directory::setFileMTime(a.c_str(), ~0ull));
	EXPECT_FALSE(Directory::setFileMTime(folder.path("none").c_str(), 5));

	uint64_t now = static_cast<uint64_t>(time(nullptr));
	std::string fresh = folder.write("fresh", "x");
	// One second of slack on either side allows for a tick between the clock reading and the
	// file's own stamp.
	EXPECT_GE(Directory::getFileCTime(fresh.c_str()) + 1, now);
	EXPECT_LE(Directory::getFileCTime(fresh.c_str()), now + 1);
	EXPECT_GE(Directory::getFileATime(fresh.c_str()) + 1, now);
	EXPECT_GE(dir.getDirectoryCTime(0) + 5, now);
}

TEST_F(DirectoryTest, FailuresGiveEmptyResults) {
	Directory dir;
	ASSERT_TRUE(dir.open(folder.path().c_str()));
	// The first name must drop the good listing opened above; the others start from a closed
	// object.
	const char *bad[] = {"", "/no/such/folder", nullptr};
	for(const char *name : bad) {
		EXPECT_FALSE(dir.open(name));
		EXPECT_FALSE(dir.isOpened()) << "a failed open leaves no listing behind";
		EXPECT_EQ(dir.getNumFiles(), 0u);
		EXPECT_EQ(dir.getFiles().size(), 0u);
	}
	EXPECT_FALSE(dir.open(folder.path("a.txt").c_str())) << "a file is no folder";
	// The part before the NUL names an existing folder, so passing the text on as a C string would
	// wrongly succeed.
	EXPECT_FALSE(dir.open(withNul(folder.path().c_str())));

	// The failed opens closed the listing, so it is opened again for the index checks.
	ASSERT_TRUE(dir.open(folder.path().c_str()));
	// 4 is the first index past the four files, and past the two folders as well.
	const uint32_t past[] = {4, 1000, String::Maxu32};
	for(uint32_t index : past) {
		EXPECT_STREQ(dir.getFileName(index).get(), "");
		EXPECT_EQ(dir.getFileSize(index), 0u);
		EXPECT_EQ(dir.getFileAttributes(index), Directory::AttributeNone);
		EXPECT_EQ(dir.getFileMTime(index), 0u);
		EXPECT_STREQ(dir.getDirectoryName(index).get(), "");
		EXPECT_EQ(dir.getDirectorySize(index), 0u);
		EXPECT_EQ(dir.getDirectoryCTime(index), 0u);
	}

	std::string missing = folder.path("missing");
	EXPECT_EQ(Directory::getFileSize(missing.c_str()), 0u);
	EXPECT_EQ(Directory::getFileAttributes(missing.c_str()), Directory::AttributeNone);
	EXPECT_EQ(Directory::getFileCTime(missing.c_str()), 0u);
	EXPECT_FALSE(Directory::isFile(withNul(folder.path("a.txt").c_str())));
	EXPECT_EQ(Directory::getFileSize(withNul(folder.path("a.txt").c_str())), 0u);
	// The same name without the NUL is found, so the refusals around it are due to the NUL alone.
	EXPECT_TRUE(Directory::isFile(String(folder.path("a.txt").c_str())));
	EXPECT_FALSE(Directory::isDirectory(withNul(folder.path().c_str())));
	EXPECT_FALSE(Directory::removeFile(withNul(folder.path("a.txt").c_str())));
	EXPECT_TRUE(Directory::isFile(folder.path("a.txt").c_str())) << "the name cut at the NUL was not removed";

	// an empty handle answers with failures
	Directory empty;
	// Leaves the handle without an object; calls on it must answer like failures.
	empty.destroyPtr();
	EXPECT_FALSE(empty.open(folder.path().c_str()));
	EXPECT_EQ(empty.getNumFiles(), 0u);
	EXPECT_STREQ(empty.getName().get(), "");
	EXPECT_EQ(empty.getFiles().size(), 0u);
	EXPECT_FALSE(empty.clonePtr().isValidPtr());
}

#if !defined(__SANITIZE_ADDRESS__) // the sanitizer cannot run in a bounded address space
// A listing that runs out of memory fails whole: it keeps no descriptor, and no names of the part it
// had listed. Listed alone, the wide folder's size on disk asks for more room than there is before
// a name is read; below the fixture's small folder, its names take that room as they come.
TEST_F(DirectoryTest, AListingWithoutRoomLeavesNothingBehind) {
	std::filesystem::create_directory(folder.path("wide"));
	// Names of 201 to 204 characters, 3000 of them, come to over 600000 bytes, more than twice the
	// 262144 allowed below.
	for(int i = 0; i < 3000; i++) folder.write("wide/" + std::to_string(i) + std::string(200, 'n'), "");
	// F_GETFD fails on a number that is not open, so this counts the open descriptors below 1024
	// without allocating memory, which matters inside the bounded run.
	auto openDescriptors = [] {
		int count = 0;
		for(int fd = 0; fd < 1024; fd++) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
		return count;
	};
	// The outcome comes back as a number, so each check returns a code of its own instead of using
	// an expectation; the message below explains the codes.
	int status = runBounded(256u << 10, [&] {
		struct Case {
			std::string name;
			bool children;
		};
		for(const Case &c : {Case{folder.path("wide"), false}, Case{folder.path(), true}}) {
			// Counted before the listing starts, so descriptors that are open anyway cancel out in
			// the comparison.
			int descriptors = openDescriptors();
			Directory dir;
			// Success is the failure here: it would mean that the names fitted and the bound
			// tested nothing.
			if(dir.open(c.name.c_str(), c.children)) return 11;
			if(openDescriptors() != descriptors) return 12;
			if(dir.isOpened() || dir.getNumFiles() != 0 || dir.getNumDirectories() != 0) return 13;
		}
		return 0;
	});
	EXPECT_EQ(status, 0) << "11: listed, 12: a descriptor stayed open, 13: a part of the listing stayed, "
							"100: no limit, 101: an exception, above 128: a signal";
}
#endif

TEST_F(DirectoryTest, CloneKeepsTheListing) {
	Directory dir;
	ASSERT_TRUE(dir.open(folder.path().c_str()));
	Directory copy = dir.clonePtr();
	// Closing the original empties it but must leave the clone both its names and the path it
	// needs to find sizes.
	dir.close();
	EXPECT_EQ(dir.getNumFiles(), 0u);
	EXPECT_EQ(copy.getNumFiles(), 4u);
	EXPECT_EQ(copy.getFileSize(1), 3u);
}

TEST_F(DirectoryTest, PathOperations) {
	std::string a = folder.path("a.txt");
	std::string nested = folder.path("x/y/z");
	EXPECT_FALSE(Directory::createDirectory(nested.c_str())) << "parents are made only with children";
	EXPECT_TRUE(Directory::createDirectory(nested.c_str(), true));
	EXPECT_TRUE(Directory::createDirectory(nested.c_str())) << "an existing folder is there afterwards";
	EXPECT_FALSE(Directory::createDirectory(a.c_str())) << "a file is in the way";
	EXPECT_TRUE(Directory::isDirectory(nested.c_str()));
	EXPECT_FALSE(Directory::isFile(nested.c_str()));
	EXPECT_FALSE(Directory::removeFile(nested.c_str())) << "removeFile leaves folders alone";
	EXPECT_FALSE(Directory::removeDirectory(folder.path("x").c_str())) << "not empty";
	EXPECT_FALSE(Directory::removeDirectory(a.c_str(), true)) << "a file is no folder";
	EXPECT_FALSE(Directory::removeDirectory(folder.path("sublink").c_str(), true)) << "a link to a folder is no folder";
	// The refused removal through the link must not have emptied the folder the link points to.
	EXPECT_TRUE(Directory::isFile(folder.path("sub/c.txt").c_str()));
	EXPECT_TRUE(Directory::removeDirectory(folder.path("x").c_str(), true));
	EXPECT_FALSE(Directory::isDirectory(folder.path("x").c_str()));

	// rename never replaces
	std::string b = folder.path("b.bin");
	EXPECT_FALSE(Directory::rename(a.c_str(), b.c_str()));
	// The target's contents are compared too, since a rename on POSIX systems silently replaces an
	// existing file.
	EXPECT_EQ(TempFolder::read(b), std::string(10, 'b'));
	EXPECT_TRUE(Directory::rename(a.c_str(), folder.path("renamed").c_str()));
	EXPECT_FALSE(Directory::isFile(a.c_str()));
	EXPECT_EQ(TempFolder::read(folder.path("renamed")), "abc");
	// Gives a.txt its name back, as the steps below still use it.
	EXPECT_TRUE(Directory::rename(String(folder.path("renamed").c_str()), String(a.c_str())));
	EXPECT_FALSE(Directory::rename(folder.path("none").c_str(), folder.path("other").c_str()));
	EXPECT_FALSE(Directory::rename(withNul(a.c_str()), String(folder.path("cut").c_str())));

	// copies: contents always, times on request; a copy never lands on its own source
	ASSERT_TRUE(Directory::setFileMTime(a.c_str(), 1000));
	// The source has the old time 1000, so a copy that carried the time over without being asked
	// would show.
	EXPECT_TRUE(Directory::copyFile(a.c_str(), folder.path("plain").c_str()));
	EXPECT_NE(Directory::getFileMTime(folder.path("plain").c_str()), 1000u);
	EXPECT_TRUE(Directory::copyFile(String(a.c_str()), String(folder.path("timed").c_str()), true));
	EXPECT_EQ(Directory::getFileMTime(folder.path("timed").c_str()), 1000u);
	EXPECT_EQ(TempFolder::read(folder.path("timed")), "abc");
	EXPECT_FALSE(Directory::copyFile(a.c_str(), a.c_str()));
	// Opening the target for writing usually empties it first, which on the same file would lose
	// the contents before they were read.
	EXPECT_EQ(TempFolder::read(a), "abc");
	EXPECT_FALSE(Directory::copyFile(folder.path("sub").c_str(), folder.path("subfile").c_str()));
	EXPECT_TRUE(Directory::removeFile(folder.path("plain").c_str()));
	EXPECT_FALSE(Directory::removeFile(folder.path("plain").c_str()));

	// Distinct old times for a file and a folder, so that the copy's times can be traced to their
	// own source.
	ASSERT_TRUE(Directory::setFileMTime(folder.path("sub/c.txt").c_str(), 3000));
	ASSERT_TRUE(Directory::setFileMTime(folder.path("sub/deeper").c_str(), 2000));
	EXPECT_TRUE(Directory::copyDirectory(folder.path("sub").c_str(), folder.path("copy").c_str(), true));
	EXPECT_EQ(TempFolder::read(folder.path("copy/c.txt")), "cccc");
	EXPECT_EQ(Directory::getFileMTime(folder.path("copy/c.txt").c_str()), 3000u);
	EXPECT_EQ(Directory::getFileMTime(folder.path("copy/deeper").c_str()), 2000u);
	EXPECT_TRUE(Directory::isDirectory(folder.path("copy/deeper").c_str()));
	EXPECT_FALSE(Directory::copyDirectory(folder.path("sub").c_str(), folder.path("copy").c_str())) << "the target exists";
	// A copy into its own subtree would keep finding the entries it had just made, so it is
	// refused, and the check two lines down shows that nothing was created.
	EXPECT_FALSE(Directory::copyDirectory(folder.path("sub").c_str(), folder.path("sub/deeper/again").c_str()));
	EXPECT_FALSE(Directory::copyDirectory(folder.path().c_str(), folder.path("sublink/inside").c_str())) << "inside through a link";
	EXPECT_FALSE(Directory::isDirectory(folder.path("sub/deeper/again").c_str()));
	// The target's path begins with the source's path as text but lies beside it, so the inside
	// test must compare whole path components.
	EXPECT_TRUE(Directory::copyDirectory(folder.path().c_str(), (folder.path() + "-copy").c_str()));
	EXPECT_TRUE(std::filesystem::is_symlink(folder.path() + "-copy/link")) << "links are copied as links";
	// This copy sits outside the fixture's folder and is therefore removed here.
	EXPECT_TRUE(Directory::removeDirectory((folder.path() + "-copy").c_str(), true));
}

namespace {

// The files under a folder that this process holds open while a copy sets the mode of the file it
// made (both of its files are open then), by their paths in the folder: whether each descriptor is
// close-on-exec.
std::atomic<bool> watching{false};
// The folder's path with a trailing slash: cutting it off gives the relative names used as keys in
// held, and a sibling folder whose name merely begins the same does not match.
std::string watched;
std::map<std::string, bool> held;

// Each entry of /proc/self/fd is named after a descriptor and links to the file it has open. If
// the folder cannot be opened, held stays empty and the caller's comparison fails.
void lookAtDescriptors() {
	DIR *descriptors = opendir("/proc/self/fd");
	if(descriptors == nullptr) return;
	while(dirent *entry = readdir(descriptors)) {
		char target[PATH_MAX];
		// readlinkat writes no terminating NUL, so the text is built from the returned size.
		ssize_t size = readlinkat(dirfd(descriptors), entry->d_name, target, sizeof(target) - 1);
		// "." and ".." are not links and fail here, which skips them.
		if(size <= 0) continue;
		std::string path(target, size_t(size));
		int flags = fcntl(std::atoi(entry->d_name), F_GETFD);
		// The prefix test also leaves out the descriptor used for this very listing, as it points
		// into /proc.
		if(path.compare(0, watched.size(), watched) == 0 && flags >= 0) held[path.substr(watched.size())] = (flags & FD_CLOEXEC) != 0;
	}
	closedir(descriptors);
}

} // namespace

// Defined in the test program, this takes the place of the C library's fchmod, so the engine's
// copy passes through here while its files are open. The real function is looked up once and then
// called in any case, so modes are still set. Outside a watched copy it only forwards.
extern "C" int fchmod(int fd, mode_t mode) noexcept {
	static const auto forward = nextDefinition<int(int, mode_t)>("fchmod");
	if(watching.load()) lookAtDescriptors();
	return forward(fd, mode);
}

// The folder's path is made canonical because the links in /proc show resolved paths; a link in
// the temporary path would otherwise keep the prefix from matching.
TEST_F(DirectoryTest, CopiesHoldTheirFilesCloseOnExec) {
	// so that no program that another thread starts meanwhile holds them
	watched = std::filesystem::canonical(folder.path()).string() + "/";
	struct Copy {
		const char *what;
		// A plain function pointer, so the lambdas below capture nothing and receive the folder as
		// an argument.
		bool (*copy)(const std::string &root);
		std::map<std::string, bool> held;
	};
	// Copying a folder also holds the source folder itself open while its file is copied, hence
	// the key "sub" beside the two files.
	const Copy copies[] = {
		{"a file", [](const std::string &root) { return Directory::copyFile((root + "a.txt").c_str(), (root + "copied.txt").c_str()); },
			{{"a.txt", true}, {"copied.txt", true}}},
		{"a folder", [](const std::string &root) { return Directory::copyDirectory((root + "sub").c_str(), (root + "copy").c_str()); },
			{{"copy/c.txt", true}, {"sub", true}, {"sub/c.txt", true}}},
	};
	for(const Copy &copy : copies) {
		held.clear();
		// Switched on only around the copy, so that other calls of fchmod leave no entries.
		watching = true;
		EXPECT_TRUE(copy.copy(watched)) << copy.what;
		watching = false;
		// The maps must match exactly: a further file held open, an absent one, or one without the
		// flag fails.
		EXPECT_EQ(held, copy.held) << copy.what;
	}
	EXPECT_EQ(TempFolder::read(folder.path("copied.txt")), "abc");
	EXPECT_EQ(TempFolder::read(folder.path("copy/c.txt")), "cccc");
}

TEST(DirectoryPlaces, WellKnownFolders) {
	struct Variable {
		const char *name;
		const char *value;
	};
	// TMPDIR ends in a slash to show that it is dropped, and the documents variable is unset so
	// that the folder is derived from HOME.
	const Variable variables[] = {{"HOME", "/home/someone"}, {"TMPDIR", "/var/tmp/"}, {"XDG_CONFIG_HOME", "/etc/xdg-test"}, {"XDG_DOCUMENTS_DIR", nullptr}};
	std::vector<std::pair<std::string, const char *>> saved;
	for(const Variable &v : variables) {
		const char *old = std::getenv(v.name);
		// Duplicated before setenv can invalidate it; a null pointer records that the variable was
		// not set.
		saved.emplace_back(v.name, old != nullptr ? strdup(old) : nullptr);
		if(v.value != nullptr) setenv(v.name, v.value, 1);
		else unsetenv(v.name);
	}
	EXPECT_STREQ(Directory::getHomeDirectory().get(), "/home/someone");
	EXPECT_STREQ(Directory::getTempDirectory().get(), "/var/tmp");
	EXPECT_STREQ(Directory::getConfigDirectory().get(), "/etc/xdg-test");
	EXPECT_STREQ(Directory::getDocumentsDirectory().get(), "/home/someone/Documents");
	// A relative TMPDIR is ignored and gives /tmp, and without its variable the configuration
	// folder falls back to .config below HOME.
	setenv("TMPDIR", "relative/tmp", 1);
	unsetenv("XDG_CONFIG_HOME");
	EXPECT_STREQ(Directory::getTempDirectory().get(), "/tmp") << "only absolute paths are taken";
	EXPECT_STREQ(Directory::getConfigDirectory().get(), "/home/someone/.config");
	// Restored before the rest of the test; free accepts the null pointer of a variable that was
	// unset.
	for(auto &entry : saved) {
		if(entry.second != nullptr) setenv(entry.first.c_str(), entry.second, 1);
		else unsetenv(entry.first.c_str());
		std::free(const_cast<char *>(entry.second));
	}

	std::vector<std::string> drives = texts(Directory::getDriveNames());
	EXPECT_EQ(drives, (std::vector<std::string>{"/"}));

	TempFolder folder;
	std::string before = Directory::getCurrentDirectory().get();
	ASSERT_TRUE(Directory::changeDirectory(folder.path().c_str()));
	// The system reports the working directory with links resolved, so the expected path is made
	// canonical.
	EXPECT_EQ(std::string(Directory::getCurrentDirectory().get()), std::filesystem::canonical(folder.path()).string());
	EXPECT_FALSE(Directory::changeDirectory("/no/such/folder"));
	// The process must leave the temporary folder before that object goes out of scope. The failed
	// change above must not have moved it either.
	ASSERT_TRUE(Directory::changeDirectory(String(before.c_str())));
	EXPECT_EQ(std::string(Directory::getCurrentDirectory().get()), before);
}
