// The engine's test hooks switched for one scope and put back as they were when it ends: the call
// journal, the log level, the files a loader finds cut, and the largest block the engine allocator
// grants. The binding's tests
// use them too.
#pragma once

#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

#include <unistd.h>

// The journal, empty and on while this lives; off and empty again afterwards.
class JournalScope {
public:
	JournalScope() {
		Kalvoren::Journal::clear();
		Kalvoren::Journal::setEnabled(true);
	}
	~JournalScope() {
		Kalvoren::Journal::setEnabled(false);
		Kalvoren::Journal::clear();
	}
	JournalScope(const JournalScope &) = delete;
	JournalScope &operator=(const JournalScope &) = delete;

	std::string text() const { return kalvoren_journal_text(); }
	bool contains(const std::string &entry) const { return text().find(entry) != std::string::npos; }
	// How often the text holds part ("Log::printf(" counts the lines logged).
	size_t count(const std::string &part) const {
		std::string all = text();
		size_t ret = 0;
		for(size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size())) ret++;
		return ret;
	}
};

// The engine log at Fatal while this lives, so that what the engine reports is not printed.
class QuietLog {
public:
	QuietLog() : level(Kalvoren::Log::getLevel()) { Kalvoren::Log::setLevel(Kalvoren::Log::Fatal); }
	~QuietLog() { Kalvoren::Log::setLevel(level); }
	QuietLog(const QuietLog &) = delete;
	QuietLog &operator=(const QuietLog &) = delete;

private:
	Kalvoren::Log::Level level;
};

// What the engine reports through its log, kept in the journal instead of printed. The log is quiet
// before the journal turns on and until it is off again, so neither level change is journaled.
class ReportedErrors : private QuietLog, public JournalScope {};

// The file of the given name cut to size when a loader of the engine opens it, before it reads it
// (another process cutting it meanwhile), while this lives.
class CutOnOpen {
public:
	CutOnOpen(std::string name, size_t size) {
		state() = {std::move(name), size};
		kalvoren_file_opened(cut);
	}
	~CutOnOpen() {
		kalvoren_file_opened(nullptr);
		state() = {};
	}
	CutOnOpen(const CutOnOpen &) = delete;
	CutOnOpen &operator=(const CutOnOpen &) = delete;

private:
	struct State {
		std::string name;
		size_t size = 0;
	};
	static State &state() {
		static State cut_state;
		return cut_state;
	}
	static void cut(const char *name) {
		if(state().name == name && ::truncate(name, off_t(state().size)) != 0) std::abort();
	}
};

// The engine allocator refuses every block larger than the given bytes while this lives.
class AllocationLimit {
public:
	explicit AllocationLimit(unsigned long long bytes) : previous(kalvoren_allocation_limit(bytes)) {}
	~AllocationLimit() { kalvoren_allocation_limit(previous); }
	AllocationLimit(const AllocationLimit &) = delete;
	AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
	unsigned long long previous;
};
