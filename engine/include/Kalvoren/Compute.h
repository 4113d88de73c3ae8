// Compute recorders: a kernel or traversal, its resources and data, dispatches, and data
// operations on buffers and textures, carried out at once on host memory.
//
// The arena, journal, index limits and refusals are the graphics recorder's (Command.h).
#pragma once

#include <Kalvoren/Command.h>
#include <Kalvoren/Kernel.h>
#include <Kalvoren/Traversal.h>

namespace Kalvoren {

class Image;

class KALVOREN_API Compute : public HandleBase {
	KALVOREN_HANDLE_CLASS(Compute)

	struct DispatchIndirect {
		uint32_t group_width;
		uint32_t group_height;
		uint32_t group_depth;
		uint32_t padding;
	};

	Platform getPlatform() const;
	uint32_t getIndex() const;

	void setKernel(Kernel &kernel);
	Kernel getKernel() const;
	void setTraversal(Traversal &traversal);
	Traversal getTraversal() const;

	void setSampler(uint32_t index, Sampler &sampler);
	void setSamplers(uint32_t index, const Array<Sampler> &samplers);
	// The image uploads put pixels into the texture at once, as Device::setTexture does.
	bool setTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice);
	void setTexture(uint32_t index, Texture &texture, const Slice &slice);
	bool setTexture(Texture &texture, const Origin &dest_origin, const Image &image);
	bool setTexture(Texture &texture, const Slice &dest_slice, const Image &image);
	void setTexture(uint32_t index, Texture &texture);
	bool setTexture(Texture &texture, const Image &image);
	KALVOREN_RECORDER_BINDINGS()

	KALVOREN_RECORDER_INDIRECT()

	// Groups of the kernel's group size; a texture or size dispatch covers it with whole groups.
	void dispatch(uint32_t width, uint32_t height = 1, uint32_t depth = 1);
	void dispatch(const Texture &texture);
	void dispatch(const Size &size);
	void dispatchIndirect();

	bool setBuffer(Buffer &buffer, size_t offset, const void *src, size_t size);
	bool setBuffer(Buffer &buffer, const void *src, size_t size);
	// The whole buffer from the address.
	bool setBuffer(Buffer &buffer, const void *src);
	bool copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size);
	bool copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t size);
	bool copyBuffer(Buffer &buffer, Buffer &src, size_t size);
	bool copyBuffer(Buffer &buffer, Buffer &src);
	bool clearBuffer(Buffer &buffer, Format format, size_t offset, const void *src, size_t size);
	bool clearBuffer(Buffer &buffer, Format format, const void *src, size_t size);
	bool clearBuffer(Buffer &buffer, Format format, const void *src);
	bool clearBuffer(Buffer &buffer);
	bool copyTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region, const Slice &src_slice);
	bool copyTexture(Texture &texture, const Origin &dest_origin, Texture &src, const Region &src_region);
	bool copyTexture(Texture &texture, const Slice &dest_slice, Texture &src, const Slice &src_slice);
	bool copyTexture(Texture &texture, Texture &src);
	bool clearTexture(Texture &texture, const Region &region, const Slice &slice, const void *src);
	bool clearTexture(Texture &texture, const Region &region, const void *src);
	bool clearTexture(Texture &texture, const Slice &slice, const void *src);
	bool clearTexture(Texture &texture, const void *src);

	void barrier(Texture &texture);
	void barrier(Buffer &buffer);
	void barrier(const Array<Texture> &textures);
	void barrier(const Array<Buffer> &buffers);

	void beginConditional(Buffer &buffer, size_t offset);
	void endConditional();
	bool beginQuery(Query &query);
	void endQuery(Query &query);

	// Dispatches the recorder has carried out.
	uint32_t getNumDispatches() const;
};

static_assert(sizeof(Compute::DispatchIndirect) == 16);

} // namespace Kalvoren
