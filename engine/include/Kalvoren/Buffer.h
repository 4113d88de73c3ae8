// Device buffers and buffer tables, in host memory.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Format.h>
#include <Kalvoren/HandleClass.h>
#include <Kalvoren/Platform.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Buffer : public HandleBase {
	KALVOREN_HANDLE_CLASS(Buffer)

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagRead = 1u << 0,
		FlagWrite = 1u << 1,
		FlagSource = 1u << 2,
		FlagSparse = 1u << 3,
		FlagShared = 1u << 4,
		FlagMapped = 1u << 5,
		FlagExtern = 1u << 6,
		FlagInterop = 1u << 7,
		FlagDynamic = 1u << 8,
		FlagUniform = 1u << 9,
		FlagStorage = 1u << 10,
		FlagAddress = 1u << 11,
		FlagTracing = 1u << 12,
		FlagScratch = 1u << 13,
		FlagBinding = 1u << 14,
		FlagIndirect = 1u << 15,
		FlagConditional = 1u << 16,
		FlagVertex = 1u << 17,
		FlagIndex = 1u << 18,
		FlagTexel = 1u << 19,
		FlagAccel = 1u << 20,
		DefaultFlags = FlagNone,
		NumFlags = 21,
	};

	// The largest buffer or texture the stand-in keeps in host memory.
	static constexpr size_t MaxSize = size_t(1) << 30;

	Platform getPlatform() const;
	uint32_t getIndex() const;

	// Frees the storage: the buffer is no longer created.
	void clear();
	bool isCreated() const;

	void setName(const char *name);
	String getName() const;

	// Zero-filled host storage of size bytes (1 to MaxSize); replaces any earlier storage.
	bool create(Flags flags, size_t size, Format format = FormatUnknown);
	// Between Device::mapBuffer and Device::unmapBuffer.
	bool isMapped() const;

	Flags getFlags() const;
	// The set flags by name, separated by blanks ("Read Write Storage").
	String getFlagsName() const;
	Format getFormat() const;
	size_t getSize() const;
	size_t getPageSize() const;
	String getDescription() const;
};

inline Buffer::Flags operator|(Buffer::Flags a, Buffer::Flags b) { return Buffer::Flags(uint32_t(a) | uint32_t(b)); }

class KALVOREN_API BufferTable : public HandleBase {
	KALVOREN_HANDLE_CLASS(BufferTable)

	Platform getPlatform() const;
	uint32_t getIndex() const;

	void clear();
	bool isCreated() const;

	void setName(const char *name);
	String getName() const;

	// A table of size empty entries (1 to MaxSize).
	bool create(uint32_t size);
	uint32_t getSize() const;

	// The buffer at index (an empty handle past the size or for an empty entry).
	Buffer get(uint32_t index) const;
	// The table owns the buffer at index: it releases the buffer's storage when it lets go.
	bool isOwner(uint32_t index) const;
	// The bytes of the buffers the table holds.
	size_t getMemory() const;

	static constexpr uint32_t MaxSize = 1u << 20;
};

} // namespace Kalvoren
