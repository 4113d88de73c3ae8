// The device block-compression encoders: BC1 to BC5, BC6H and BC7, and ASTC. They prepare
// compute work on a device and record it on a Compute; without a device that runs compute work
// (the stand-in has none) create and dispatch fail. The same compression runs on the CPU through
// Image::toFormat.
#pragma once

#include <Kalvoren/Handle.h>
#include <Kalvoren/math/Records.h>

namespace Kalvoren {

class Compute;
class Device;
class Texture;

// The parts every encoder shares: which modes a device prepared.
class KALVOREN_API DeviceEncoder : public HandleBase {
public:
	void clear();

protected:
	DeviceEncoder();
	explicit DeviceEncoder(SharedObject *object) : HandleBase(object) {}
	bool isCreatedMode(uint32_t mode, uint32_t modes) const;
	bool createModes(const char *func, const Device &device, uint32_t flags, uint32_t modes);
	bool dispatchMode(const char *func, uint32_t mode, uint32_t modes, const Slice *dest_slice, const Slice *src_slice, uint32_t components) const;
	SharedObject *cloneObject() const;
};

class KALVOREN_API EncoderBC15 : public DeviceEncoder {
public:
	enum Mode : uint32_t {
		ModeBC1RGBu8n = 0,
		ModeBC2RGBAu8n,
		ModeBC3RGBAu8n,
		ModeBC4Ru8n,
		ModeBC5RGu8n,
		NumModes,
	};
	enum Flags : uint32_t {
		FlagNone = 0,
		FlagBC1RGBu8n = 1u << ModeBC1RGBu8n,
		FlagBC2RGBAu8n = 1u << ModeBC2RGBAu8n,
		FlagBC3RGBAu8n = 1u << ModeBC3RGBAu8n,
		FlagBC4Ru8n = 1u << ModeBC4Ru8n,
		FlagBC5RGu8n = 1u << ModeBC5RGu8n,
		FlagCube = 1u << 6,
		FlagsBC13 = FlagBC1RGBu8n | FlagBC2RGBAu8n | FlagBC3RGBAu8n,
		FlagsBC45 = FlagBC4Ru8n | FlagBC5RGu8n,
		FlagsAll = FlagsBC13 | FlagsBC45,
	};

	EncoderBC15() = default;
	EncoderBC15 clonePtr() const { return EncoderBC15(cloneObject()); }
	bool isCreated(Mode mode) const { return isCreatedMode(mode, NumModes); }
	bool create(const Device &device, Mode mode);
	bool create(const Device &device, Flags flags);
	bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice);
	bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &src_slice);
	bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src);

private:
	explicit EncoderBC15(SharedObject *object) : DeviceEncoder(object) {}
};

// BC67 and ASTC: the same shape with a trailing component count.
#define KALVOREN_DEVICE_ENCODER(CLASS, MODE_0, MODE_1, MODE_2) \
	class KALVOREN_API CLASS : public DeviceEncoder { \
	public: \
		enum Mode : uint32_t { \
			Mode##MODE_0 = 0, \
			Mode##MODE_1, \
			Mode##MODE_2, \
			NumModes, \
		}; \
		enum Flags : uint32_t { \
			FlagNone = 0, \
			Flag##MODE_0 = 1u << Mode##MODE_0, \
			Flag##MODE_1 = 1u << Mode##MODE_1, \
			Flag##MODE_2 = 1u << Mode##MODE_2, \
			FlagCube = 1u << 4, \
			FlagsAll = Flag##MODE_0 | Flag##MODE_1 | Flag##MODE_2, \
		}; \
		CLASS() = default; \
		CLASS clonePtr() const { return CLASS(cloneObject()); } \
		bool isCreated(Mode mode) const { return isCreatedMode(mode, NumModes); } \
		bool create(const Device &device, Mode mode); \
		bool create(const Device &device, Flags flags); \
		bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice, uint32_t components = 4); \
		bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &src_slice, uint32_t components = 4); \
		bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src, uint32_t components = 4); \
\
	private: \
		explicit CLASS(SharedObject *object) : DeviceEncoder(object) {} \
	};

KALVOREN_DEVICE_ENCODER(EncoderBC67, BC6RGBf16s, BC6RGBf16u, BC7RGBAu8n)
KALVOREN_DEVICE_ENCODER(EncoderASTC, ASTC44RGBAu8n, ASTC54RGBAu8n, ASTC55RGBAu8n)

#undef KALVOREN_DEVICE_ENCODER

} // namespace Kalvoren
