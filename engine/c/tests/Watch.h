// What the C interface counted and logged while a Watch lives: the changes of its check counters
// and the engine log's lines.
#pragma once

#include <KalvorenC.h>
#include <KalvorenC/Checks.h>

#include <Kalvoren/Log.h>

#include <cstdint>
#include <string>
#include <vector>

class Watch {
public:
	Watch() {
		for(int check = 0; check < kvNumChecks; check++) before[check] = kvChecks_get(static_cast<kvCheck>(check));
		Kalvoren::Log::setCallback(Kalvoren::Log::Callback([this](Kalvoren::Log::Level, const char *text) { lines.emplace_back(text); }));
	}
	~Watch() { Kalvoren::Log::setCallback(Kalvoren::Log::Callback()); }
	Watch(const Watch &) = delete;
	Watch &operator=(const Watch &) = delete;

	int64_t operator[](kvCheck check) const { return static_cast<int64_t>(kvChecks_get(check)) - static_cast<int64_t>(before[check]); }
	// The counters that changed, as "name +n" texts, for readable failures.
	std::vector<std::string> changed() const {
		std::vector<std::string> ret;
		for(int check = 0; check < kvNumChecks; check++) {
			if(int64_t delta = (*this)[static_cast<kvCheck>(check)])
				ret.push_back(std::string(kvChecks_getName(static_cast<kvCheck>(check))) + " " + std::to_string(delta));
		}
		return ret;
	}

	std::vector<std::string> lines;

private:
	uint64_t before[kvNumChecks] = {};
};
