// The engine string: a mutable byte string, UTF-8 text by convention.
#pragma once

#include <Kalvoren/Base.h>

#include <cstdarg>

namespace Kalvoren {

class KALVOREN_API String {
public:
	static constexpr uint32_t Maxu32 = 0xffffffffu;

	String() noexcept = default;
	String(const char *str, uint32_t length = Maxu32);
	String(const String &other);
	String(String &&other) noexcept;
	~String();

	String &operator=(const String &other);
	String &operator=(String &&other) noexcept;
	String &operator=(const char *str);

	// printf-style text.
	static String format(const char *format, ...) __attribute__((format(printf, 1, 2)));
	static String vformat(const char *format, va_list args);

	// The NUL-terminated text, never null; valid while the string lives and is not changed.
	const char *get() const { return data != nullptr ? data : ""; }
	char get(uint32_t index) const { return index < length ? data[index] : '\0'; }
	uint32_t size() const { return length; }
	bool empty() const { return length == 0; }
	uint32_t capacity() const { return allocated; }

	void clear();
	void reserve(uint32_t size);
	void resize(uint32_t size, char c = '\0');
	String &append(const char *str, uint32_t length = Maxu32);
	String &append(const String &str, uint32_t length = Maxu32);
	String &append(char c);

	bool operator==(const String &other) const;
	bool operator==(const char *other) const;
	bool operator!=(const String &other) const { return !(*this == other); }
	bool operator!=(const char *other) const { return !(*this == other); }

private:
	char *data = nullptr;
	uint32_t length = 0;
	uint32_t allocated = 0; // bytes of data, terminating NUL included
};

} // namespace Kalvoren
