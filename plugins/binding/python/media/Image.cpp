/*
 * Exposes image creation, reading, saving, pixel operations and conversions to Python as one table
 * of members. Most entries forward straight to the engine, and short macros stamp out the
 * repetitive families such as format tests and extents. Two concerns cut across the table: slow
 * calls let the interpreter lock go, and calls that may replace the pixel storage are first
 * checked against live buffer views. The create methods and clear make that check while holding
 * the lock; info and load leave it to their wrapper. The handle definition at the end joins these
 * members with the separate data methods and the buffer interface.
 */
#include "media/Image.h"

#include "graphics/Graphics.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"
#include "system/Stream.h"
#include "system/String.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

// Loads, saves and conversions are marked withoutLock: given a task pool, whose threads may call
// scripts back, a stream that may wait for a peer, or a file name (which may name a pipe), they let
// the interpreter lock go.

// The operations that free or move the pixels raise BufferError while views hold them.
template <class Call> PyObject *reallocating(Image &image, Call call) {
	// The check comes before the call, so a refused operation leaves the image as it was.
	// Returning null tells Python that an exception is pending, which the check has to have set.
	if(!pyImageMayReallocate(image)) return nullptr;
	// A failure in the engine is not an exception: the script receives 0 and has to test it.
	// Building the Python integer needs the interpreter lock, so a caller must not wrap this
	// helper in withoutLock. Keeping the lock also means that no other Python thread gets between
	// the check and the call to take a view.
	return PyLong_FromLong(call() ? 1 : 0);
}

// No view check is needed in any of these forms, because a new image cannot have views yet. The
// name and stream forms release the lock while they read; the sized forms keep it. The bar in the
// letters starts the optional arguments and the values after the letters fill them in, so
// Image(name) runs with flags 0 and offset 0. Five arguments fit only the layered form, while four
// fit the letters of both sized forms, the last being flags in one and layers in the other.
constexpr initproc Image_init = constructor<"Image">(overload<"(void)">([] { return Image(); }),
	overload<"(const char* name, Image.Flags flags, uint32_t offset)", "s|II", 0u, 0u>(
		withoutLock([](FileName name, Image::Flags flags, uint32_t offset) { return Image(name, flags, offset); })),
	overload<"(Stream stream, Image.Flags flags, uint32_t offset)", "O|II", 0u, 0u>(
		withoutLock([](Stream &stream, Image::Flags flags, uint32_t offset) { return Image(stream, flags, offset); })),
	overload<"(Image.Type type, Format format, const Size size, Image.Flags flags)", "IIO|I", 0u>(
		[](Image::Type type, Format format, const Size &size, Image::Flags flags) { return Image(type, format, size, flags); }),
	overload<"(Image.Type type, Format format, const Size size, uint32_t layers, Image.Flags flags)", "IIOI|I", 0u>(
		[](Image::Type type, Format format, const Size &size, uint32_t layers, Image::Flags flags) { return Image(type, format, size, layers, flags); }));

// load and info share their six forms.
#define KALVOREN_IMAGE_READING(HEAD, NAME) \
	method<HEAD>(overload<"(const char* name, Image.Flags flags, uint32_t offset, Async* async) -> bool", "s|IIO", 0u, 0u, nullptr>( \
					 withoutLock<imagesMayReallocate>([](Image &image, FileName name, Image::Flags flags, uint32_t offset, Async *async) { \
						 return image.NAME(name, flags, offset, async); \
					 })), \
		overload<"(const String name, Image.Flags flags, uint32_t offset, Async* async) -> bool", "O|IIO", 0u, 0u, nullptr>( \
			withoutLock<imagesMayReallocate>([](Image &image, const FileNameString &name, Image::Flags flags, uint32_t offset, Async *async) { \
				return image.NAME(name, flags, offset, async); \
			})), \
		overload<"(Stream stream, Image.Flags flags, uint32_t offset, Async* async) -> bool", "O|IIO", 0u, 0u, nullptr>( \
			withoutLock<imagesMayReallocate>([](Image &image, Stream &stream, Image::Flags flags, uint32_t offset, Async *async) { \
				return image.NAME(stream, flags, offset, async); \
			})), \
		overload<"(const char* name, Async* async) -> bool", "sO">(withoutLock<imagesMayReallocate>( \
			[](Image &image, FileName name, Async &async) { return image.NAME(name, Image::FlagNone, 0, &async); })), \
		overload<"(const String name, Async* async) -> bool", "OO">(withoutLock<imagesMayReallocate>( \
			[](Image &image, const FileNameString &name, Async &async) { return image.NAME(name, Image::FlagNone, 0, &async); })), \
		overload<"(Stream stream, Async* async) -> bool", "OO">(withoutLock<imagesMayReallocate>( \
			[](Image &image, Stream &stream, Async &async) { return image.NAME(stream, Image::FlagNone, 0, &async); })))

// CALL is a free function that takes a format, not a member of the image: the lambda reads the
// format and passes it on. NAME serves only to find the head in Image_heads, so a method added
// through this macro needs its full head in that list too.
#define KALVOREN_FORMAT_QUERY(NAME, CALL) method<listedHead<Image_heads, #NAME>>(overload<"(void) -> bool">([](Image &image) { return CALL(image.getFormat()); }))
// Covers the case where the Python method and the engine function share a name.
// KALVOREN_FORMAT_PREDICATE(isColorFormat) becomes Image.isColorFormat(), which returns
// isColorFormat(image.getFormat()).
#define KALVOREN_FORMAT_PREDICATE(NAME) KALVOREN_FORMAT_QUERY(NAME, NAME)
// Gives the method two forms: one for a chosen mipmap, and one without arguments that leaves the
// choice to the engine's default. The attribute of the same extent, such as width, is stated
// separately in the list because an attribute cannot take a mipmap.
#define KALVOREN_IMAGE_EXTENT(NAME) \
	method<listedHead<Image_heads, #NAME>>(overload<"(uint32_t mipmap) -> uint32_t", "I">([](Image &image, uint32_t mipmap) { return image.NAME(mipmap); }), \
		overload<"(void) -> uint32_t">([](Image &image) { return image.NAME(); }))
// The region comes first, so a slice can be given only together with a region: flipX(region,
// slice), flipX(region) or flipX(). The flip is bound without the view check, which holds only as
// long as the engine rewrites the pixels in place.
#define KALVOREN_IMAGE_FLIP(NAME) \
	method<listedHead<Image_heads, #NAME>>(overload<"(const Region region, const Slice slice) -> bool", "OO">( \
								[](Image &image, const Region &region, const Slice &slice) { return image.NAME(region, slice); }), \
		overload<"(const Region region) -> bool", "O">([](Image &image, const Region &region) { return image.NAME(region); }), \
		overload<"(void) -> bool">([](Image &image) { return image.NAME(); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *Image_heads[] = {
	"Image::setData", "Image::getData", "Image::isColorFormat", "Image::isDepthFormat", "Image::isPixelFormat",
	"Image::isPlainFormat", "Image::isMixedFormat", "Image::isBlockFormat", "Image::isStencilFormat",
	"Image::isNormFormat", "Image::isSRGBFormat", "Image::isFloatFormat", "Image::isSignedFormat",
	"Image::isUnsignedFormat", "Image::isIntegerFormat", "Image::isi8Format", "Image::isu8Format", "Image::is8BitFormat",
	"Image::isi16Format", "Image::isu16Format", "Image::isf16Format", "Image::is16BitFormat", "Image::isi32Format",
	"Image::isu32Format", "Image::isf32Format", "Image::is32BitFormat", "Image::isi64Format", "Image::isu64Format",
	"Image::isf64Format", "Image::is64BitFormat", "Image::isBC15Format", "Image::isBC67Format", "Image::isETC2Format",
	"Image::isASTCFormat", "Image::getWidth", "Image::getHeight", "Image::getDepth", "Image::flipX", "Image::flipY",
};

// One list feeds two Python tables: classMembers yields the methods and the getsets that the
// handle definition picks up separately. An accessor states a getter and an attribute together, as
// with getType() and type; its head carries no class prefix, unlike those given to method. The
// type and format are cast to uint32_t, so scripts get plain integers that compare with the
// constants below. The attributes stride, layer_size and data_size pass alignment 1, and stride
// also mipmap 0, which are the defaults of their methods, so both spellings agree.
constexpr auto Image_members = classMembers(
	method<"Image::clear">(overload<"(void) -> void">([](Image &image) -> PyObject * {
		// Written out instead of using reallocating, because clear returns nothing and the helper
		// would turn a result into an integer. The lambda names PyObject * as its return type
		// since nullptr and None would otherwise deduce different types.
		if(!pyImageMayReallocate(image)) return nullptr;
		// Reached only once no view blocks the change; clearing earlier could leave a memoryview
		// pointing at freed pixels.
		image.clear();
		Py_RETURN_NONE;
	})),
	method<"Image::isLoaded">(overload<"(void) -> bool">([](Image &image) { return image.isLoaded(); })),
	method<"Image::isAllocated">(overload<"(void) -> bool">([](Image &image) { return image.isAllocated(); })),
	accessor<"getType", "(void) -> Image.Type", "type">([](Image &image) { return uint32_t(image.getType()); }),
	method<"Image::getTypeName">(overload<"(Image.Type type) -> const char*", "I">([](Image &, Image::Type type) { return Image::getTypeName(type); }),
		overload<"(void) -> const char*">([](Image &image) { return image.getTypeName(); })),
	method<"Image::is2DType">(overload<"(void) -> bool">([](Image &image) { return image.getType() == Image::Type2D; })),
	method<"Image::is3DType">(overload<"(void) -> bool">([](Image &image) { return image.getType() == Image::Type3D; })),
	method<"Image::isCubeType">(overload<"(void) -> bool">([](Image &image) { return image.getType() == Image::TypeCube; })),
	accessor<"getFormat", "(void) -> Format", "format">([](Image &image) { return uint32_t(image.getFormat()); }),
	accessor<"getFormatName", "(void) -> const char*", "format_name">([](Image &image) { return getFormatName(image.getFormat()); }),
	KALVOREN_FORMAT_PREDICATE(isColorFormat),
	KALVOREN_FORMAT_PREDICATE(isDepthFormat),
	KALVOREN_FORMAT_PREDICATE(isPixelFormat),
	KALVOREN_FORMAT_PREDICATE(isPlainFormat),
	KALVOREN_FORMAT_PREDICATE(isMixedFormat),
	KALVOREN_FORMAT_PREDICATE(isBlockFormat),
	KALVOREN_FORMAT_PREDICATE(isStencilFormat),
	KALVOREN_FORMAT_PREDICATE(isNormFormat),
	KALVOREN_FORMAT_PREDICATE(isSRGBFormat),
	KALVOREN_FORMAT_PREDICATE(isFloatFormat),
	KALVOREN_FORMAT_PREDICATE(isSignedFormat),
	KALVOREN_FORMAT_PREDICATE(isUnsignedFormat),
	KALVOREN_FORMAT_PREDICATE(isIntegerFormat),
	KALVOREN_FORMAT_PREDICATE(isi8Format),
	KALVOREN_FORMAT_PREDICATE(isu8Format),
	KALVOREN_FORMAT_PREDICATE(is8BitFormat),
	KALVOREN_FORMAT_PREDICATE(isi16Format),
	KALVOREN_FORMAT_PREDICATE(isu16Format),
	KALVOREN_FORMAT_PREDICATE(isf16Format),
	KALVOREN_FORMAT_PREDICATE(is16BitFormat),
	KALVOREN_FORMAT_PREDICATE(isi32Format),
	KALVOREN_FORMAT_PREDICATE(isu32Format),
	KALVOREN_FORMAT_PREDICATE(isf32Format),
	KALVOREN_FORMAT_PREDICATE(is32BitFormat),
	KALVOREN_FORMAT_PREDICATE(isi64Format),
	KALVOREN_FORMAT_PREDICATE(isu64Format),
	KALVOREN_FORMAT_PREDICATE(isf64Format),
	KALVOREN_FORMAT_PREDICATE(is64BitFormat),
	KALVOREN_FORMAT_PREDICATE(isBC15Format),
	KALVOREN_FORMAT_PREDICATE(isBC67Format),
	KALVOREN_FORMAT_PREDICATE(isETC2Format),
	KALVOREN_FORMAT_PREDICATE(isASTCFormat),
	formatSizes<Image>(),
	KALVOREN_IMAGE_EXTENT(getWidth),
	property<"width">([](Image &image) { return image.getWidth(); }),
	KALVOREN_IMAGE_EXTENT(getHeight),
	property<"height">([](Image &image) { return image.getHeight(); }),
	KALVOREN_IMAGE_EXTENT(getDepth),
	property<"depth">([](Image &image) { return image.getDepth(); }),
	accessor<"getFaces", "(void) -> uint32_t", "faces">(memberCall<&Image::getFaces>),
	accessor<"getLayers", "(void) -> uint32_t", "layers">(memberCall<&Image::getLayers>),
	accessor<"getMipmaps", "(void) -> uint32_t", "mipmaps">(memberCall<&Image::getMipmaps>),
	method<"Image::findMipmap">(overload<"(const Size size) -> uint32_t", "O">([](Image &image, const Size &size) { return image.findMipmap(size); })),
	method<"Image::hasLayers">(overload<"(void) -> bool">([](Image &image) { return image.getLayers() > 1; })),
	method<"Image::hasMipmaps">(overload<"(void) -> bool">([](Image &image) { return image.getMipmaps() > 1; })),
	method<"Image::getSize">(overload<"(uint32_t mipmap) -> Size", "I">([](Image &image, uint32_t mipmap) { return image.getSize(mipmap); }),
		overload<"(void) -> Size">([](Image &image) { return image.getSize(); })),
	property<"size">([](Image &image) { return image.getSize(); }),
	method<"Image::getRegion">(overload<"(const Region region, const Slice slice) -> Image", "OO">(
								   [](Image &image, const Region &region, const Slice &slice) { return image.getRegion(region, slice); }),
		overload<"(uint32_t mipmap) -> Region", "I">([](Image &image, uint32_t mipmap) { return image.getRegion(mipmap); }),
		overload<"(const Region region) -> Image", "O">([](Image &image, const Region &region) { return image.getRegion(region); }),
		overload<"(void) -> Region">([](Image &image) { return image.getRegion(); })),
	property<"region">([](Image &image) { return image.getRegion(); }),
	method<"Image::getSlice">(overload<"(uint32_t mipmap) -> Slice", "I">([](Image &image, uint32_t mipmap) { return image.getSlice(mipmap); }),
		overload<"(const Slice slice) -> Image", "O">([](Image &image, const Slice &slice) { return image.getSlice(slice); }),
		overload<"(void) -> Slice">([](Image &image) { return image.getSlice(); })),
	property<"slice">([](Image &image) { return image.getSlice(); }),
	method<"Image::setMetaInfo">(overload<"(const String str) -> void", "O">([](Image &image, const String &str) { image.setMetaInfo(str); })),
	accessor<"getMetaInfo", "(void) -> String", "meta_info">(memberCall<&Image::getMetaInfo>),
	accessor<"getDescription", "(void) -> String", "description">(memberCall<&Image::getDescription>),
	method<"Image::getOffset">(overload<"(const Slice slice, uint32_t alignment) -> size_t", "O|I", 1u>(
		[](Image &image, const Slice &slice, uint32_t alignment) { return image.getOffset(slice, alignment); })),
	method<"Image::getStride">(overload<"(uint32_t mipmap, uint32_t alignment) -> size_t", "|II", 0u, 1u>(
		[](Image &image, uint32_t mipmap, uint32_t alignment) { return image.getStride(mipmap, alignment); })),
	property<"stride">([](Image &image) { return image.getStride(0, 1); }),
	method<"Image::getMipmapSize">(overload<"(uint32_t mipmap, uint32_t alignment) -> size_t", "I|I", 1u>(
		[](Image &image, uint32_t mipmap, uint32_t alignment) { return image.getMipmapSize(mipmap, alignment); })),
	method<"Image::getLayerSize">(
		overload<"(uint32_t alignment) -> size_t", "|I", 1u>([](Image &image, uint32_t alignment) { return image.getLayerSize(alignment); })),
	property<"layer_size">([](Image &image) { return image.getLayerSize(1); }),
	method<"Image::getDataSize">(
		overload<"(uint32_t alignment) -> size_t", "|I", 1u>([](Image &image, uint32_t alignment) { return image.getDataSize(alignment); })),
	property<"data_size">([](Image &image) { return image.getDataSize(1); }),
	method<"Image::create">(overload<"(Image.Type type, Format format, const Size size, uint32_t layers, Image.Flags flags) -> bool", "IIOI|I", 0u>(
								[](Image &image, Image::Type type, Format format, const Size &size, uint32_t layers, Image::Flags flags) {
									// The closure captures by reference, which is sound because
									// reallocating calls it before returning and does not keep it.
									// Do not store or defer such a closure: the arguments live
									// only for the duration of this call.
									return reallocating(image, [&] { return image.create(type, format, size, layers, flags); });
								}),
		overload<"(Image.Type type, Format format, const Size size, Image.Flags flags) -> bool", "IIO|I", 0u>(
			[](Image &image, Image::Type type, Format format, const Size &size, Image::Flags flags) {
				// Omitted flags arrive as 0. An integer in fourth place means flags in this form
				// but layers in the one above, so a script that wants both has to pass all five
				// arguments.
				return reallocating(image, [&] { return image.create(type, format, size, flags); });
			})),
	method<"Image::create2D">(overload<"(Format format, uint32_t width, uint32_t height, uint32_t layers, Image.Flags flags) -> bool", "IIII|I", 0u>(
								  [](Image &image, Format format, uint32_t width, uint32_t height, uint32_t layers, Image::Flags flags) {
									  // The three forms overlap in length. Five integers fit only
									  // this one and two fit only the square one. Four may be
									  // format, width, height and layers, or the same with flags
									  // last; three may be format, width and height, or format,
									  // size and flags. Keep the parameter types and the listed
									  // order when editing, since the letters alone do not decide
									  // these cases.
									  return reallocating(image, [&] { return image.create2D(format, width, height, layers, flags); });
								  }),
		overload<"(Format format, uint32_t width, uint32_t height, Image.Flags flags) -> bool", "III|I", 0u>(
			[](Image &image, Format format, uint32_t width, uint32_t height, Image::Flags flags) {
				// Layers are not passed at all here, so their number is whatever the engine's
				// shorter create2D chooses.
				return reallocating(image, [&] { return image.create2D(format, width, height, flags); });
			}),
		overload<"(Format format, uint32_t size, Image.Flags flags) -> bool", "II|I", 0u>([](Image &image, Format format, uint32_t size, Image::Flags flags) {
			// One size serves for both sides: (format, 256) asks for a 256 by 256 image with flags
			// 0.
			return reallocating(image, [&] { return image.create2D(format, size, flags); });
		})),
	method<"Image::create3D">(overload<"(Format format, uint32_t width, uint32_t height, uint32_t depth, Image.Flags flags) -> bool", "IIII|I", 0u>(
								  [](Image &image, Format format, uint32_t width, uint32_t height, uint32_t depth, Image::Flags flags) {
									  // No overlap arises for volumes: four or five integers are
									  // format, width, height, depth and perhaps flags, while two
									  // or three are the single-size form below.
									  return reallocating(image, [&] { return image.create3D(format, width, height, depth, flags); });
								  }),
		overload<"(Format format, uint32_t size, Image.Flags flags) -> bool", "II|I", 0u>([](Image &image, Format format, uint32_t size, Image::Flags flags) {
			// The size is used for all three axes, so 64 asks for 64 by 64 by 64. Memory grows
			// with its cube: doubling the size takes eight times as many texels.
			return reallocating(image, [&] { return image.create3D(format, size, flags); });
		})),
	method<"Image::createCube">(overload<"(Format format, uint32_t size, uint32_t layers, Image.Flags flags) -> bool", "III|I", 0u>(
									[](Image &image, Format format, uint32_t size, uint32_t layers, Image::Flags flags) {
										// Here layers follow the size directly, as the faces are
										// square and need no second extent. Three integers fit
										// both forms, the last being layers in this one and flags
										// in the one below; four fit only this one.
										return reallocating(image, [&] { return image.createCube(format, size, layers, flags); });
									}),
		overload<"(Format format, uint32_t size, Image.Flags flags) -> bool", "II|I", 0u>([](Image &image, Format format, uint32_t size, Image::Flags flags) {
			// Like the other create forms, this reports an engine failure as 0 and raises only
			// when a view blocks the change.
			return reallocating(image, [&] { return image.createCube(format, size, flags); });
		})),
	KALVOREN_IMAGE_READING("Image::info", info),
	KALVOREN_IMAGE_READING("Image::load", load),
	method<"Image::save">(overload<"(const char* name, Image.Flags flags, uint32_t quality) -> bool", "s|II", 0u, 95u>(withoutLock(
							  [](const Image &image, FileName name, Image::Flags flags, uint32_t quality) { return image.save(name, flags, quality); })),
		overload<"(const String name, Image.Flags flags, uint32_t quality) -> bool", "O|II", 0u, 95u>(withoutLock(
			[](const Image &image, const FileNameString &name, Image::Flags flags, uint32_t quality) { return image.save(String(name), flags, quality); })),
		overload<"(Stream stream, Image.Flags flags, uint32_t quality) -> bool", "O|II", 0u, 95u>(
			withoutLock([](const Image &image, Stream &stream, Image::Flags flags, uint32_t quality) { return image.save(stream, flags, quality); }))),
	method<"Image::swap">(overload<"(uint32_t component_0, uint32_t component_1) -> bool", "II">(
		[](Image &image, uint32_t component_0, uint32_t component_1) { return image.swap(component_0, component_1); })),
	method<"Image::copy">(
		overload<"(const Image src, const Origin dest_origin, const Region src_region, const Slice dest_slice, const Slice src_slice) -> bool", "OOOOO">(
			[](Image &image, const Image &src, const Origin &dest_origin, const Region &src_region, const Slice &dest_slice, const Slice &src_slice) {
				// Several shorter forms share their letters: OOO stands for origin and region,
				// origin and slice, or two slices, and OO for an origin or a slice. There the
				// object types tell them apart, so Origin, Region and Slice must stay distinct in
				// the lambda parameters. The component form is set apart by its two integers. In
				// each form the destination precedes the source, except that the source image
				// itself comes first. No view check is made, which relies on copy writing into
				// storage that the image already has.
				return image.copy(src, dest_origin, src_region, dest_slice, src_slice);
			}),
		overload<"(const Image src, uint32_t dest_component, uint32_t src_component) -> bool", "OII">(
			[](Image &image, const Image &src, uint32_t dest_component, uint32_t src_component) { return image.copy(src, dest_component, src_component); }),
		overload<"(const Image src, const Origin dest_origin, const Region src_region) -> bool", "OOO">(
			[](Image &image, const Image &src, const Origin &dest_origin, const Region &src_region) { return image.copy(src, dest_origin, src_region); }),
		overload<"(const Image src, const Origin dest_origin, const Slice dest_slice) -> bool", "OOO">(
			[](Image &image, const Image &src, const Origin &dest_origin, const Slice &dest_slice) { return image.copy(src, dest_origin, dest_slice); }),
		overload<"(const Image src, const Slice dest_slice, const Slice src_slice) -> bool", "OOO">(
			[](Image &image, const Image &src, const Slice &dest_slice, const Slice &src_slice) { return image.copy(src, dest_slice, src_slice); }),
		overload<"(const Image src, const Origin dest_origin) -> bool", "OO">(
			[](Image &image, const Image &src, const Origin &dest_origin) { return image.copy(src, dest_origin); }),
		overload<"(const Image src, const Slice dest_slice) -> bool", "OO">(
			[](Image &image, const Image &src, const Slice &dest_slice) { return image.copy(src, dest_slice); })),
	KALVOREN_IMAGE_FLIP(flipX),
	KALVOREN_IMAGE_FLIP(flipY),
	method<"Image::toType">(overload<"(Image.Type type, Image.Flags flags, Async* async) -> Image", "II|O", nullptr>(
								withoutLock([](Image &image, Image::Type type, Image::Flags flags, Async *async) { return image.toType(type, flags, async); })),
		overload<"(Image.Type type, Async* async) -> Image", "I|O", nullptr>(withoutLock([](Image &image, Image::Type type, Async *async) { return image.toType(type, Image::FlagNone, async); }))),
	method<"Image::toFormat">(overload<"(Format format, Image.Flags flags, Async* async) -> Image", "II|O", nullptr>(
								  withoutLock([](const Image &image, Format format, Image::Flags flags, Async *async) { return image.toFormat(format, flags, async); })),
		overload<"(Format format, Async* async) -> Image", "I|O", nullptr>(withoutLock([](const Image &image, Format format, Async *async) { return image.toFormat(format, Image::FlagNone, async); }))),
	method<"Image::getComponent">(overload<"(uint32_t component) -> Image", "I">([](Image &image, uint32_t component) { return image.getComponent(component); })),
	method<"Image::getRotated">(overload<"(int32_t angle, const Slice slice) -> Image", "iO">(
									[](Image &image, int32_t angle, const Slice &slice) { return image.getRotated(angle, slice); }),
		overload<"(int32_t angle) -> Image", "i">([](Image &image, int32_t angle) { return image.getRotated(angle); })),
	method<"Image::getResized">(
		overload<"(const Size size, Image.Filter min, Image.Filter mag, Image.Flags flags, Async* async) -> Image", "OIII|O", nullptr>(
			withoutLock([](const Image &image, const Size &size, Image::Filter min, Image::Filter mag, Image::Flags flags, Async *async) { return image.getResized(size, min, mag, flags, async); })),
		overload<"(const Size size, Image.Filter min, Image.Filter mag, Async* async) -> Image", "OI|IO", Image::FilterCubic, nullptr>(
			withoutLock([](const Image &image, const Size &size, Image::Filter min, Image::Filter mag, Async *async) { return image.getResized(size, min, mag, Image::FlagNone, async); })),
		overload<"(const Size size, Async* async) -> Image", "O|O", nullptr>(withoutLock([](const Image &image, const Size &size, Async *async) { return image.getResized(size, Image::FilterSinc, Image::FilterCubic, Image::FlagNone, async); }))),
	method<"Image::getMipmapped">(overload<"(Image.Filter filter, Image.Flags flags, Async* async) -> Image", "II|O", nullptr>(
									  withoutLock([](const Image &image, Image::Filter filter, Image::Flags flags, Async *async) { return image.getMipmapped(filter, flags, async); })),
		overload<"(Image.Filter filter, Async* async) -> Image", "I|O", nullptr>(withoutLock([](const Image &image, Image::Filter filter, Async *async) { return image.getMipmapped(filter, Image::FlagNone, async); })),
		overload<"(Async* async) -> Image", "|O", nullptr>(withoutLock([](const Image &image, Async *async) { return image.getMipmapped(Image::FilterMip, Image::FlagNone, async); }))),
	method<"Image::compare">(overload<"(const Image image) -> int32_t", "O">([](Image &image, const Image &other) { return image.compare(other); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&Image::getMemory>));

#undef KALVOREN_IMAGE_READING
#undef KALVOREN_FORMAT_QUERY
#undef KALVOREN_FORMAT_PREDICATE
#undef KALVOREN_IMAGE_EXTENT
#undef KALVOREN_IMAGE_FLIP

// Types, flags and filters share one flat namespace on the Python class, so their prefixes keep
// the names apart. Some of these values are also defaults in the member list: getResized with only
// a size uses FilterSinc as min and FilterCubic as mag, with a min filter given it still uses
// FilterCubic as mag, and getMipmapped without a filter uses FilterMip. The forms that take an
// Async but no flags pass FlagNone.
const Constant Image_constants[] = {
	{"TypeUnknown", Image::TypeUnknown}, {"Type2D", Image::Type2D}, {"Type3D", Image::Type3D}, {"TypeCube", Image::TypeCube},
	{"NumTypes", Image::NumTypes}, {"FlagNone", Image::FlagNone}, {"FlagMipmaps", Image::FlagMipmaps}, {"FlagNoClear", Image::FlagNoClear},
	{"FlagNoAllocate", Image::FlagNoAllocate}, {"FlagFast", Image::FlagFast}, {"FlagBest", Image::FlagBest},
	{"FlagPerceptual", Image::FlagPerceptual}, {"FlagPanorama", Image::FlagPanorama}, {"FlagNormalize", Image::FlagNormalize},
	{"FlagGamma", Image::FlagGamma}, {"FlagSRGB", Image::FlagSRGB}, {"NumFlags", Image::NumFlags}, {"FilterUnknown", Image::FilterUnknown},
	{"FilterPoint", Image::FilterPoint}, {"FilterLinear", Image::FilterLinear}, {"FilterCubic", Image::FilterCubic},
	{"FilterSinc", Image::FilterSinc}, {"FilterBox", Image::FilterBox}, {"FilterMax", Image::FilterMax}, {"FilterMin", Image::FilterMin},
	{"FilterMip", Image::FilterMip}, {"FilterCR", Image::FilterCR}, {"NumFilters", Image::NumFilters},
};

} // namespace

} // namespace Kalvoren

// The buffer entry is what lets Python take views of the pixels, and so the reason for the checks
// before reallocation: a new method that can free or move the storage needs reallocating or
// imagesMayReallocate as well. The data methods come in through first_methods, apart from the list
// above. Methods and getsets must both come from Image_members; without the getsets, attributes
// such as width and format would be missing while their getter methods still worked. The
// designators have to keep the order of the record's fields.
KALVOREN_HANDLE_DEFINE(Image, {.init = Image_init, .first_methods = Image_data_methods, .methods = Image_members.methods, .getsets = Image_members.getsets,
	.constants = Image_constants, .buffer = &PYImage_buffer})
