// The engine file stream: a file on disk through stdio, or a pipe, a device or a command's pipe.
//
// Modes are stdio's ("rb", "w", "a+" ...); "a" and "a+" start at the end, by name and over a
// descriptor, as Python's open does. A file opened over a descriptor works on its own copy
// of it, so closing the file leaves the caller's descriptor open. Times are in microseconds
// since the epoch.
//
// A pipe, a device or a command's pipe may wait for its peer: its stream is blocking (isBlocking)
// and takes calls from several threads at once, a close among them, which ends the waits of the
// others, an open by name that waits for a pipe's other end too. A signal that interrupts its open,
// a read, a write, a wait for its turn behind another thread's call or a close's wait for the
// command is retried unless the program's interrupt check ends the wait (System::setInterruptCheck),
// so a read gives fewer bytes than asked for only at the end of the data, on an error or once ended
// so. A descriptor given to open keeps its flags: the stream never blocks in it, and a forked child's
// close of the stream, or its end, leaves the parent's calls be. A folder opens as no file.
#pragma once

#include <Kalvoren/Stream.h>

namespace Kalvoren {

class KALVOREN_API File : public Stream {
public:
	// A closed file.
	File();

	// A new closed file with this one's name.
	File clonePtr() const;

	bool open(int32_t fd, const char *name, const char *mode);
	bool open(const char *name, const char *mode);
	bool open(const String &name, const char *mode);
	// An open by name that started at start (Stream::getOpenStart), before its call.
	bool open(const char *name, const char *mode, OpenStart start);
	bool open(const String &name, const char *mode, OpenStart start);
	// Runs the command through the shell: mode "r" reads its output, "w" writes its input ("e" may
	// follow; every descriptor here is close-on-exec). The command starts with every signal at its
	// default action and none blocked; one with a NUL is refused.
	bool popen(const char *command, const char *mode);
	bool popen(const String &command, const char *mode);
	// Closes the file and waits for a command to end; a command that still runs where the interrupt
	// check ends the wait, or when the file goes without a close, runs on and is collected once it
	// ends.
	void close();

	// A regular file by that name / its modification time / its size (0 when it is none).
	static bool isFile(const char *name);
	static bool isFile(const String &name);
	static uint64_t getMTime(const char *name);
	static size_t getSize(const char *name);
	using Stream::getSize;
	// Deletes the file.
	static bool remove(const char *name);

private:
	explicit File(StreamObject *object) noexcept : Stream(object) {}
	class FileObject *getFile() const;
};

} // namespace Kalvoren

// The test hooks of the loaders that read files (documents, meshes, images, fonts, archives, shader
// texts, the window script). The hook is called with the name of each such file once it is open and
// its size taken, before its bytes are read, so that a test can change the file in between; null
// for none.
// kalvoren_unsized_limit lowers the most bytes a load takes from a source that does not tell its
// size (0: the engine's own bound, which it never raises) and returns the previous one.
extern "C" {
KALVOREN_API void kalvoren_file_opened(void (*hook)(const char *name));
KALVOREN_API unsigned long long kalvoren_unsized_limit(unsigned long long bytes);
}
