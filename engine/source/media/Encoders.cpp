/*
 * Backs the device encoders for BC1 to BC5, BC6/BC7 and ASTC with one common implementation. Each
 * class forwards its name, mode or flags and mode count to createModes or dispatchMode of
 * DeviceEncoder, which journal the call and check it. The shared state is a mask of created modes
 * in EncoderObject. createModes returns false on each path without setting a bit, so dispatchMode
 * reports the mode as not created.
 */
#include <Kalvoren/Encoders.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <new>

namespace Kalvoren {

namespace {

class EncoderObject : public SharedObject {
public:
	// The copy takes over the created modes, so it answers isCreatedMode like its source. It is
	// null when allocation fails.
	SharedObject *clone() const override {
		EncoderObject *object = new(std::nothrow) EncoderObject();
		if(object != nullptr) object->created = created;
		return object;
	}
	// Bit n stands for mode n: a value of 5 means modes 0 and 2.
	uint32_t created = 0;
};

} // namespace

DeviceEncoder::DeviceEncoder() : HandleBase(new(std::nothrow) EncoderObject()) {}

void DeviceEncoder::clear() {
	Journal::record("DeviceEncoder::clear()");
	if(EncoderObject *object = get<EncoderObject>()) object->created = 0;
}

bool DeviceEncoder::isCreatedMode(uint32_t mode, uint32_t modes) const {
	EncoderObject *object = get<EncoderObject>();
	// The range test comes first so that an out-of-range mode is never used as a shift count. With
	// created = 4 and mode = 2, 4 >> 2 & 1 gives 1.
	return object != nullptr && mode < modes && (object->created >> mode & 1u) != 0;
}

bool DeviceEncoder::createModes(const char *func, const Device &device, uint32_t flags, uint32_t modes) {
	Journal::record("%s(device, flags %u)", func, flags);
	if(get<EncoderObject>() == nullptr) return false;
	// Keeps just the bits of known modes. With 3 modes the mask is 7, so flags 8 names no mode and
	// is refused, while flags 9 passes because of bit 0. modes has to stay below 32 for the shift.
	if((flags & ((1u << modes) - 1)) == 0) {
		Log::printf(Log::Error, "%s: no mode in flags %u\n", func, flags);
		return false;
	}
	Log::printf(Log::Error, "%s: no device here runs compute work\n", func);
	return false;
}

// The slices serve the journal here, which notes whether each was given and not its contents. A
// null pointer marks an overload without that slice.
bool DeviceEncoder::dispatchMode(const char *func, uint32_t mode, uint32_t modes, const Slice *dest_slice, const Slice *src_slice, uint32_t components) const {
	Journal::record("%s(mode %u, dest slice %s, src slice %s, components %u)", func, mode, dest_slice != nullptr ? "given" : "none",
		src_slice != nullptr ? "given" : "none", components);
	if(!isCreatedMode(mode, modes)) {
		Log::printf(Log::Error, "%s: mode %u is not created\n", func, mode);
		return false;
	}
	return false;
}

SharedObject *DeviceEncoder::cloneObject() const {
	EncoderObject *object = get<EncoderObject>();
	// Null in, null out: an empty handle has nothing to copy.
	return object != nullptr ? object->clone() : nullptr;
}

// The range test guards the shift and also comes before createModes, so a mode out of range
// returns false without a journal entry or a message.
bool EncoderBC15::create(const Device &device, Mode mode) { return mode < NumModes && createModes("EncoderBC15::create", device, 1u << mode, NumModes); }
bool EncoderBC15::create(const Device &device, Flags flags) { return createModes("EncoderBC15::create", device, flags, NumModes); }
bool EncoderBC15::dispatch(Compute &, Mode mode, Texture &, Texture &, const Slice &dest_slice, const Slice &src_slice) {
	// These overloads take no component count, so a fixed 4 is recorded.
	return dispatchMode("EncoderBC15::dispatch", mode, NumModes, &dest_slice, &src_slice, 4);
}
bool EncoderBC15::dispatch(Compute &, Mode mode, Texture &, Texture &, const Slice &src_slice) {
	return dispatchMode("EncoderBC15::dispatch", mode, NumModes, nullptr, &src_slice, 4);
}
bool EncoderBC15::dispatch(Compute &, Mode mode, Texture &, Texture &) { return dispatchMode("EncoderBC15::dispatch", mode, NumModes, nullptr, nullptr, 4); }

// Same shape as EncoderBC15, except that the caller supplies the component count. #CLASS puts the
// class name into the journal and log text.
#define KALVOREN_DEVICE_ENCODER(CLASS) \
	bool CLASS::create(const Device &device, Mode mode) { return mode < NumModes && createModes(#CLASS "::create", device, 1u << mode, NumModes); } \
	bool CLASS::create(const Device &device, Flags flags) { return createModes(#CLASS "::create", device, flags, NumModes); } \
	bool CLASS::dispatch(Compute &, Mode mode, Texture &, Texture &, const Slice &dest_slice, const Slice &src_slice, uint32_t components) { \
		return dispatchMode(#CLASS "::dispatch", mode, NumModes, &dest_slice, &src_slice, components); \
	} \
	bool CLASS::dispatch(Compute &, Mode mode, Texture &, Texture &, const Slice &src_slice, uint32_t components) { \
		return dispatchMode(#CLASS "::dispatch", mode, NumModes, nullptr, &src_slice, components); \
	} \
	bool CLASS::dispatch(Compute &, Mode mode, Texture &, Texture &, uint32_t components) { \
		return dispatchMode(#CLASS "::dispatch", mode, NumModes, nullptr, nullptr, components); \
	}
KALVOREN_DEVICE_ENCODER(EncoderBC67)
KALVOREN_DEVICE_ENCODER(EncoderASTC)
#undef KALVOREN_DEVICE_ENCODER

} // namespace Kalvoren
