// The graphics device: creates every device object, loads shaders, moves data and submits work.
//
// The stand-in's device lives in host memory on PlatformVK: buffers and textures own host
// memory, transfers copy bytes with every range checked first (a range past a buffer, texture,
// level, layer or face is refused with a log line and changes nothing), submission and flips
// complete at once. A device made on a context, surface or window of another platform is not
// valid, and every method of an invalid device gives its failure result. Objects of another
// device's platform are taken as they are. Textures load through the image engine and move
// pixels to and from its images.
#pragma once

#include <Kalvoren/Async.h>
#include <Kalvoren/Command.h>
#include <Kalvoren/Compute.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Target.h>
#include <Kalvoren/Window.h>

namespace Kalvoren {

class KALVOREN_API Device : public HandleBase {
	KALVOREN_HANDLE_CLASS(Device)

	// What the device supports; a fixed record on the stand-in.
	struct Features {
		bool threadAccess;
		bool sparseBuffer;
		bool bufferTable;
		bool sparseTexture;
		bool sparseArrayTexture;
		bool cubeArrayTexture;
		bool textureTable;
		bool baseInstanceIndex;
		bool drawIndirectIndex;
		bool drawIndirectCount;
		bool taskIndirectCount;
		bool vertexStorage;
		bool vertexIndexLayer;
		bool geometryPassthrough;
		bool fragmentBarycentric;
		bool fragmentStencilExport;
		bool dualSourceBlending;
		bool depthRangeOneToOne;
		bool conservativeRaster;
		bool conditionalRendering;
		bool rayTracing;
		bool computeTracing;
		bool fragmentTracing;
		bool indirectTracing;
		uint32_t recursionDepth;
		bool subgroupVote;
		bool subgroupMath;
		bool subgroupShuffle;
		uint32_t subgroupSize;
		uint32_t minSubgroupSize;
		uint32_t maxSubgroupSize;
		bool shaderu8;
		bool shaderf16;
		bool shaderu16;
		bool shaderf64;
		bool shaderu64;
		bool atomicGroupf32;
		bool atomicGroupu64;
		bool atomicBufferf32;
		bool atomicBufferu64;
		bool atomicTexturef32;
		bool atomicTextureu32;
		bool atomicTextureu64;
		bool matrix16f16;
		bool matrix16x8x8f16;
		bool matrix16x8x16f16;
		bool matrix16f16f32;
		bool matrix16x8x8f16f32;
		bool matrix16x8x16f16f32;
		uint32_t uniformAlignment;
		uint32_t storageAlignment;
		uint32_t maxTextureSamples;
		uint32_t maxTexture2DSize;
		uint32_t maxTexture3DSize;
		uint32_t maxTextureLayers;
		uint32_t maxGroupSizeX;
		uint32_t maxGroupSizeY;
		uint32_t maxGroupSizeZ;
		uint32_t maxGroupCountX;
		uint32_t maxGroupCountY;
		uint32_t maxGroupCountZ;
		uint32_t maxTaskCount;
		uint32_t maxTaskMemory;
		uint32_t maxTaskMeshes;
		uint32_t maxMeshMemory;
		uint32_t maxMeshVertices;
		uint32_t maxMeshPrimitives;
		uint32_t maxViewportCount;
		uint32_t maxClipCullCount;
		uint64_t maxUniformSize;
		uint64_t maxStorageSize;
		uint32_t groupMemory;
		uint64_t videoMemory;
		uint32_t vendorID;
		uint32_t deviceID;
		uint32_t pciBusID;
		uint32_t pciDomainID;
		uint32_t pciDeviceID;
	};

	// A device on the context's, surface's or window's platform and adapter.
	explicit Device(Context &context);
	explicit Device(Surface &surface);
	explicit Device(Window &window);

	Platform getPlatform() const;
	uint32_t getIndex() const;
	String getName() const;
	String getVendor() const;
	String getVersion() const;
	const Features &getFeatures() const;
	bool hasQuery(Query::Type type) const;
	bool hasShader(Shader::Type type) const;
	// Formats a target, a texture or a surface can take.
	bool hasTarget(Format format) const;
	bool hasTexture(Format format) const;
	bool hasSurface(Format format) const;

	// Further devices on the same adapter; frames is the number of frames in flight.
	Device createDevice(uint32_t index, uint32_t frames = 3) const;
	Device createCommandDevice(uint32_t frames = 3) const;
	Device createComputeDevice(uint32_t frames = 3) const;
	Device createCopyDevice(uint32_t frames = 3) const;

	Query createQuery(Query::Type type) const;
	Query createQuery() const;
	// shared: a handle on the same fence.
	Fence createFence(Fence &shared) const;
	Fence createFence(Fence::Flags flags) const;
	Fence createFence() const;

	// Creation gives an empty handle on failure; the (void) forms give a new uncreated object,
	// the shared forms a handle on the same object.
	Buffer createBuffer(Buffer::Flags flags, const void *src, size_t size, Format format = FormatUnknown) const;
	Buffer createBuffer(Buffer::Flags flags, size_t size, Format format = FormatUnknown) const;
	Buffer createBuffer(Buffer &shared) const;
	Buffer createBuffer() const;
	Sampler createSampler(Sampler::Filter filter, Sampler::WrapMode mode = Sampler::WrapModeRepeat, uint32_t anisotropy = Sampler::MaxAnisotropy) const;
	Sampler createSampler(const Sampler &sampler) const;
	Sampler createSampler() const;
	Texture createTexture(Texture::Type type, Format format, const Size &size, uint32_t layers, Texture::Flags flags = Texture::DefaultFlags) const;
	Texture createTexture(Texture::Type type, Format format, const Size &size, Texture::Flags flags = Texture::DefaultFlags) const;
	// The image's type, format, extents, layers and levels with its pixels; FlagMipmaps gives the
	// whole chain, the levels past the image's generated (pixel formats). The copy runs on the
	// calling thread.
	Texture createTexture(const Image &image, Texture::Flags flags = Texture::DefaultFlags, Async *async = nullptr) const;
	Texture createTexture(Texture &shared) const;
	Texture createTexture() const;
	Texture createTexture2D(Format format, uint32_t width, uint32_t height, uint32_t layers, Texture::Flags flags = Texture::DefaultFlags) const;
	Texture createTexture2D(Format format, uint32_t width, uint32_t height, Texture::Flags flags = Texture::DefaultFlags) const;
	Texture createTexture2D(Format format, uint32_t size, Texture::Flags flags = Texture::DefaultFlags) const;
	Texture createTexture3D(Format format, uint32_t width, uint32_t height, uint32_t depth, Texture::Flags flags = Texture::DefaultFlags) const;
	Texture createTexture3D(Format format, uint32_t size, Texture::Flags flags = Texture::DefaultFlags) const;
	Texture createTextureCube(Format format, uint32_t size, uint32_t layers, Texture::Flags flags = Texture::DefaultFlags) const;
	Texture createTextureCube(Format format, uint32_t size, Texture::Flags flags = Texture::DefaultFlags) const;

	// An image loaded with image_flags, offset and the task pool (Image::load), made a texture as
	// createTexture(Image) does; an empty handle when either fails.
	Texture loadTexture(const char *name, Texture::Flags flags = Texture::DefaultFlags, Image::Flags image_flags = Image::FlagNone, uint32_t offset = 0,
		Async *async = nullptr) const;
	Texture loadTexture(const String &name, Texture::Flags flags = Texture::DefaultFlags, Image::Flags image_flags = Image::FlagNone, uint32_t offset = 0,
		Async *async = nullptr) const;
	Texture loadTexture(Stream &stream, Texture::Flags flags = Texture::DefaultFlags, Image::Flags image_flags = Image::FlagNone, uint32_t offset = 0,
		Async *async = nullptr) const;

	Tracing createTracing(uint32_t num_vertices, Format vertex_format, size_t vertex_stride, uint32_t num_indices, Format index_format, Tracing::Flags flags = Tracing::DefaultFlags) const;
	Tracing createTracing(uint32_t num_bounds, size_t bound_stride, Buffer bound_buffer = Buffer(), size_t bound_offset = 0, Tracing::Flags flags = Tracing::DefaultFlags) const;
	Tracing createTracing(uint32_t num_instances, Buffer instance_buffer = Buffer(), size_t instance_offset = 0, Tracing::Flags flags = Tracing::DefaultFlags) const;
	Tracing createTracing(const Tracing &tracing) const;
	Tracing createTracing() const;

	BufferTable createBufferTable(const Array<Buffer> &buffers, bool owner = false) const;
	BufferTable createBufferTable(uint32_t size) const;
	BufferTable createBufferTable() const;
	TextureTable createTextureTable(Texture::Type type, uint32_t size) const;
	TextureTable createTextureTable(const Array<Texture> &textures, bool owner = false) const;
	TextureTable createTextureTable() const;

	// Shaders: a new shader, empty (not created) when compilation fails.
	Shader createShader(Shader::Type type, const char *src, const String &macros = String::null) const;
	Shader createShader() const;
	Shader loadShader(Shader::Type type, const char *name, const String &macros = String::null) const;
	Shader loadShaderGLSL(Shader::Type type, const char *name, const String &macros = String::null) const;
	Shader loadShaderSPIRV(Shader::Type type, const char *name) const;
	Shader createShaderGLSL(Shader::Type type, const char *src, const String &macros = String::null) const;
	Shader createShaderSPIRV(Shader::Type type, const Array<uint32_t> &data) const;

	// Fills the levels after the first of the slice by box filtering plain formats.
	bool createMipmaps(Texture &texture, const Slice &slice) const;
	bool createMipmaps(Texture &texture) const;

	// Programs: copies of the description, created on this device when the description holds.
	Kernel createKernel(const Kernel &kernel) const;
	Kernel createKernel() const;
	void releaseKernel(Kernel &kernel) const;
	Pipeline createPipeline(const Pipeline &pipeline) const;
	Pipeline createPipeline() const;
	void releasePipeline(Pipeline &pipeline) const;
	Traversal createTraversal(const Traversal &traversal) const;
	Traversal createTraversal() const;
	void releaseTraversal(Traversal &traversal) const;

	Target createTarget(Surface &surface) const;
	Target createTarget(Window &window) const;
	Target createTarget() const;
	Compute createCompute() const;
	Command createCommand(Target &target) const;
	Command createCommand() const;

	// Buffer data. The address forms read or write the whole buffer at the address.
	bool setBuffer(Buffer &buffer, size_t offset, const void *src, size_t size) const;
	bool setBuffer(Buffer &buffer, const void *src, size_t size) const;
	bool setBuffer(Buffer &buffer, const void *src) const;
	bool getBuffer(Buffer &buffer, size_t offset, void *dest, size_t size) const;
	bool getBuffer(Buffer &buffer, void *dest, size_t size) const;
	bool getBuffer(Buffer &buffer, void *dest) const;
	// The buffer's host memory at offset; null for a range past the buffer.
	void *mapBuffer(Buffer &buffer, size_t offset, size_t size) const;
	void *mapBuffer(Buffer &buffer, size_t size) const;
	void *mapBuffer(Buffer &buffer) const;
	bool unmapBuffer(Buffer &buffer) const;
	bool copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size) const;
	bool copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t size) const;
	bool copyBuffer(Buffer &buffer, Buffer &src, size_t size) const;
	bool copyBuffer(Buffer &buffer, Buffer &src) const;
	// Fills from offset to the end with the value (one pixel of the format; the whole value
	// for FormatUnknown) repeated; the forms without a value give zeros.
	bool clearBuffer(Buffer &buffer, Format format, size_t offset, const void *src, size_t size) const;
	bool clearBuffer(Buffer &buffer, Format format, const void *src, size_t size) const;
	bool clearBuffer(Buffer &buffer, Format format, const void *src) const;
	bool clearBuffer(Buffer &buffer) const;
	bool flushBuffer(Buffer &buffer, Buffer::Flags flags = Buffer::FlagNone) const;
	bool flushBuffers(const Array<Buffer> &buffers, Buffer::Flags flags = Buffer::FlagNone) const;
	// Frees the object's storage.
	void releaseBuffer(Buffer &buffer) const;
	void releaseSampler(Sampler &sampler) const;

	// Texture data. setTexture puts each level of the image's slice whole at the origin (halved for
	// each further level) of the texture's slice; getTexture fills image levels of the size of the
	// texture's levels. The forms without a slice take the first face, layer and level (Slice()),
	// those with one slice the same counts from 0 on the other side; setTexture(texture, image)
	// takes the whole image, getTexture(texture, image) the whole texture, making the image the
	// texture's type, format, extents, layers and levels first when they differ. Formats of one
	// block layout; ranges are checked before a byte moves.
	bool setTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice) const;
	bool setTexture(Texture &texture, const Origin &dest_origin, const Image &image) const;
	bool setTexture(Texture &texture, const Slice &dest_slice, const Image &image) const;
	bool setTexture(Texture &texture, const Image &image) const;
	bool getTexture(Texture &texture, const Slice &src_slice, Image &image, const Slice &dest_slice) const;
	bool getTexture(Texture &texture, Image &image, const Slice &dest_slice) const;
	bool getTexture(Texture &texture, Image &image) const;
	// Texels between textures of one format (formats of one block size for block formats).
	bool copyTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region, const Slice &src_slice) const;
	bool copyTexture(Texture &texture, const Origin &dest_origin, Texture &src, const Region &src_region) const;
	bool copyTexture(Texture &texture, const Slice &dest_slice, Texture &src, const Slice &src_slice) const;
	bool copyTexture(Texture &texture, Texture &src) const;
	// Fills with one pixel read at the address (zeros for null).
	bool clearTexture(Texture &texture, const Region &region, const Slice &slice, const void *src) const;
	bool clearTexture(Texture &texture, const Region &region, const void *src) const;
	bool clearTexture(Texture &texture, const Slice &slice, const void *src) const;
	bool clearTexture(Texture &texture, const void *src) const;
	// Sparse residency of sparse textures.
	bool bindTexture(Texture &texture, const Region *regions, uint32_t num_regions, const Slice *slices, uint32_t num_slices, bool commit, Fence &fence) const;
	bool bindTexture(Texture &texture, const Region *regions, uint32_t num_regions, const Slice *slices, uint32_t num_slices, bool commit) const;
	bool bindTexture(Texture &texture, const Region &region, const Slice &slice, bool commit, Fence &fence) const;
	bool bindTexture(Texture &texture, const Region &region, const Slice &slice, bool commit) const;
	bool flushTexture(Texture &texture, const Slice &slice, Texture::Flags flags = Texture::FlagNone) const;
	bool flushTexture(Texture &texture, Texture::Flags flags = Texture::FlagNone) const;
	bool flushTextures(const Array<Texture> &textures, Texture::Flags flags = Texture::FlagNone) const;
	void releaseTexture(Texture &texture) const;

	// Tracings. setTracing writes the instances into the tracing's instance buffer.
	virtual bool setTracing(Tracing &tracing, const Tracing::Instance *instances, uint32_t num_instances) const;
	bool buildTracing(Tracing &tracing, Buffer &buffer, size_t offset, Tracing::Flags flags = Tracing::FlagNone) const;
	bool buildTracing(Tracing &tracing, Buffer &buffer, Tracing::Flags flags = Tracing::FlagNone) const;
	bool buildTracings(const Array<Tracing> &tracings, Buffer &buffer, size_t offset, Tracing::Flags flags = Tracing::FlagNone) const;
	bool buildTracings(const Array<Tracing> &tracings, Buffer &buffer, Tracing::Flags flags = Tracing::FlagNone) const;
	bool copyTracing(Tracing &tracing, Buffer &buffer, size_t offset = 0) const;
	bool copyTracings(const Array<Tracing> &tracings, Buffer &buffer, size_t offset, size_t stride = 0) const;
	bool flushTracing(Tracing &tracing) const;
	bool flushTracings(const Array<Tracing> &tracings) const;
	void releaseTracing(Tracing &tracing) const;

	bool setBufferTable(BufferTable &table, uint32_t index, Buffer &buffer, bool owner = false) const;
	bool setBufferTable(BufferTable &table, uint32_t index, const Array<Buffer> &buffers, bool owner = false) const;
	void releaseBufferTable(BufferTable &table) const;
	bool setTextureTable(TextureTable &table, uint32_t index, Texture &texture, bool owner = false) const;
	bool setTextureTable(TextureTable &table, uint32_t index, const Array<Texture> &textures, bool owner = false) const;
	void releaseTextureTable(TextureTable &table) const;

	// Queries, fences and submission; work completes at once.
	bool beginQuery(Query &query) const;
	void endQuery(Query &query) const;
	bool copyQuery(Query &query, Buffer &buffer, size_t offset = 0) const;
	bool copyQueries(const Array<Query> &queries, Buffer &buffer, size_t offset = 0, size_t stride = 0) const;
	bool waitFence(Fence &fence) const;
	bool signalFence(Fence &fence) const;
	bool execute(Device &device) const;
	bool flip(Fence &fence) const;
	bool flip() const;
	bool flush() const;
	bool finish() const;
	bool check() const;
};

static_assert(sizeof(Device::Features) == 200);
static_assert(offsetof(Device::Features, recursionDepth) == 24 && offsetof(Device::Features, subgroupSize) == 32);
static_assert(offsetof(Device::Features, shaderu8) == 44 && offsetof(Device::Features, uniformAlignment) == 64);
static_assert(offsetof(Device::Features, maxUniformSize) == 144 && offsetof(Device::Features, groupMemory) == 160);
static_assert(offsetof(Device::Features, videoMemory) == 168 && offsetof(Device::Features, pciDeviceID) == 192);

} // namespace Kalvoren
