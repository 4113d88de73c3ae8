/*
 * Supplies the argument checks, error logging and text helpers that the compute algorithm classes
 * call before they accept a create or dispatch. Each check returns true on success, or logs one
 * line starting with the caller's function name and returns false, so callers can chain checks
 * with || and stop at the first failure. No state is kept here.
 */
#include "source/compute/Algorithm.h"

#include <bit>

namespace Kalvoren {

// The text is formatted first and then passed on as a "%s" argument, so a percent sign inside it
// is not read as a format again. The constant false lets a check log and fail in a single return
// statement.
bool algorithmError(const char *format, ...) {
	va_list args;
	va_start(args, format);
	String text = String::vformat(format, args);
	va_end(args);
	graphicsError("%s", text.get());
	return false;
}

unsigned long long addressOf(const void *pointer) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)); }

bool createChecks(const char *func, const Device &device, uint32_t modes) {
	if(!device.isValidPtr()) return algorithmError("%s: the device is not valid", func);
	if(modes == 0) return algorithmError("%s: no mode to create", func);
	return true;
}

bool groupChecks(const char *func, const Device &device, uint32_t groups) {
	uint32_t max_groups = device.getFeatures().maxGroupSizeX;
	// Zero has no bit set, so it fails here too. With a limit of 1024, 64 passes while 48 and 2048
	// fail.
	if(!std::has_single_bit(groups) || groups > max_groups) {
		return algorithmError("%s: %u threads a group is not a power of two up to %u", func, groups, max_groups);
	}
	return true;
}

bool sizeChecks(const char *func, const char *name, uint64_t size, uint64_t max_size) {
	if(size == 0 || size > max_size) {
		return algorithmError("%s: %s %llu is not within 1 to %llu", func, name, (unsigned long long)size, (unsigned long long)max_size);
	}
	return true;
}

bool computeChecks(const char *func, const Compute &compute) {
	if(!compute.isValidPtr()) return algorithmError("%s: the compute is not valid", func);
	return true;
}

bool bufferChecks(const char *func, const char *name, const Buffer &buffer, uint64_t offset, uint64_t size) {
	if(!buffer.isCreated()) return algorithmError("%s: the %s buffer is not created", func, name);
	if(!inRange(offset, size, buffer.getSize())) {
		return algorithmError("%s: %llu bytes at %llu are past the %zu bytes of the %s buffer", func, (unsigned long long)size,
			(unsigned long long)offset, buffer.getSize(), name);
	}
	return true;
}

bool textureChecks(const char *func, const char *name, const Texture &texture) {
	if(!texture.isCreated()) return algorithmError("%s: the %s texture is not created", func, name);
	return true;
}

bool regionChecks(const char *func, uint32_t count, uint32_t max_regions, const void *offsets, const void *sizes) {
	if(count == 0 || count > max_regions) return algorithmError("%s: %u regions are not within 1 to %u", func, count, max_regions);
	// Only the pointers are tested; that each array holds count entries is up to the caller.
	if(offsets == nullptr || sizes == nullptr) return algorithmError("%s: the offsets and sizes of %u regions are not given", func, count);
	return true;
}

bool flagsChecks(const char *func, uint32_t created, uint32_t needed) {
	// Zero is tested first because a needed value of 0 would otherwise match it. Below, created 3
	// satisfies needed 1, but created 1 does not satisfy needed 3.
	if(created == 0) return algorithmError("%s: not created", func);
	if((created & needed) != needed) return algorithmError("%s: not created with flags %u (created %u)", func, needed, created);
	return true;
}

String sliceText(const Slice &slice) {
	return String::format("Slice(%u %u %u %u %u %u)", slice.face, slice.faces, slice.layer, slice.layers, slice.mipmap, slice.mipmaps);
}

String regionText(const Region &region) {
	return String::format("Region(%u %u %u %u %u %u)", region.x, region.y, region.z, region.width, region.height, region.depth);
}

} // namespace Kalvoren
