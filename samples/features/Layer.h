// The sample's typed face of the engine's C interface: a wrapper class per engine class that
// owns one C handle, text both ways, the application from the process arguments, console output
// through the engine log, flag types and the user-data boxes of the callbacks.
#pragma once

#include "Constants.h"
#include "Values.h"

#include <KalvorenC.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sample {

// Text: owned UTF-8.

// The text as a temporary NUL-terminated copy for one C call; a text that holds a NUL character
// cannot cross and ends the program with a message.
class CText {
public:
	explicit CText(std::string_view text);
	operator const char *() const { return copy.get(); }

private:
	std::unique_ptr<char[]> copy;
};

// The bytes as UTF-8 text: each maximal subpart of an ill-formed sequence becomes one U+FFFD.
std::string decodeUtf8(std::string_view bytes);
// A C text up to its first NUL, decoded; null is the empty text.
std::string readText(const char *text);
// The text of an engine String, decoded as readText does; the handle is deleted.
std::string takeString(kvString string);

// Console output: the text whole, line breaks included, through the engine log.
void logPrint(uint32_t level, std::string_view text);

namespace Time {
// Seconds of the engine clock.
double seconds();
} // namespace Time

// A 32-bit bit set of one kind.
template <class Kind> struct Flags {
	uint32_t bits = 0;

	constexpr Flags operator|(Flags other) const { return Flags{bits | other.bits}; }
	constexpr Flags &operator|=(Flags other) {
		bits |= other.bits;
		return *this;
	}
	// Whether a & b is non-zero.
	friend constexpr bool test(Flags a, Flags b) { return (a.bits & b.bits) != 0; }
};

struct WindowFlagKind;
struct WindowButtonKind;
struct ControlButtonKind;
using WindowFlags = Flags<WindowFlagKind>;
using WindowButtons = Flags<WindowButtonKind>;
using ControlButtons = Flags<ControlButtonKind>;

namespace WindowFlag {
inline constexpr WindowFlags Default{59};
inline constexpr WindowFlags VerticalSync{1u << 13};
} // namespace WindowFlag
namespace WindowButton {
inline constexpr WindowButtons None{0};
inline constexpr WindowButtons Left{1u << 0};
inline constexpr WindowButtons Left2{1u << 1};
} // namespace WindowButton
namespace ControlMouseButton {
inline constexpr ControlButtons None{0};
inline constexpr ControlButtons Left{1u << 0};
} // namespace ControlMouseButton

// A callback's state as its user data: a heap cell made when the callback is installed and never
// freed. A callback without state passes the placeholder, which it never reads.
void *newUserDataCell(size_t size, size_t alignment);
// The state is taken by reference: an over-aligned one is never passed by value.
template <class Given> std::remove_cvref_t<Given> *newUserData(Given &&state) {
	using State = std::remove_cvref_t<Given>;
	void *cell = newUserDataCell(sizeof(State), alignof(State));
	return new(cell) State(std::forward<Given>(state));
}
inline void *const placeholderUserData = reinterpret_cast<void *>(1);

// Marks the constructors that take over a handle of the caller's.
struct Adopt {};
// Marks the constructors that wrap the handle the library passes to a callback: the wrapper frees
// it only when the class's owner test says it is the caller's.
struct Passed {};

// One C handle and whether this wrapper frees it. Moving hands both on; the source frees nothing.
template <class Handle, void (*Delete)(Handle)> class Wrapper {
public:
	Wrapper() noexcept = default;
	Wrapper(Handle handle, bool owner) noexcept : handle(handle), owner(owner) {}
	Wrapper(Wrapper &&other) noexcept : handle(std::exchange(other.handle, nullptr)), owner(std::exchange(other.owner, false)) {}
	Wrapper &operator=(Wrapper &&other) noexcept {
		if(this != &other) {
			release();
			handle = std::exchange(other.handle, nullptr);
			owner = std::exchange(other.owner, false);
		}
		return *this;
	}
	Wrapper(const Wrapper &) = delete;
	Wrapper &operator=(const Wrapper &) = delete;
	~Wrapper() { release(); }

	Handle handle = nullptr;
	bool owner = false;

private:
	void release() noexcept {
		if(owner) Delete(handle);
		owner = false;
	}
};

// Releases the object at once: it is moved into a local that ends with the call.
template <class Object> void releaseNow(Object &object) { [[maybe_unused]] std::decay_t<Object> gone(std::move(object)); }
// Releases each object in the order given, first to last. Each goes in a call of its own: the
// temporaries of one expression would all end at its end, the last made first.
template <class... Objects> void releaseInOrder(Objects &...objects) { (releaseNow(objects), ...); }

// The methods of base classes, on the handle of the derived wrapper.
template <class Self> struct StreamMethods {
	bool seek(uint64_t offset) { return kvStream_seek(self().handle, offset) != 0; }
	bool writeString(std::string_view text) { return kvStream_writeString_s(self().handle, CText(text)) != 0; }
	std::string readString() { return takeString(kvStream_readString_br(self().handle, nullptr)); }

private:
	Self &self() { return static_cast<Self &>(*this); }
};

class Device;
class Pipeline;
class Mesh;
class Command;
class Image;

class App : public Wrapper<kvApp, kvApp_delete> {
public:
	// The process arguments, program path first.
	App(int argc, const char *const *argv);
	// Platform unknown, this interface's version.
	bool create() { return kvApp_create(handle, 0, InterfaceVersion) != 0; }
	uint32_t getPlatform() const { return kvApp_getPlatform(handle); }
	uint32_t getDevice() const { return kvApp_getDevice(handle); }
	uint32_t getWidth() const { return kvApp_getWidth(handle); }
	uint32_t getHeight() const { return kvApp_getHeight(handle); }
	static std::string getBuildInfo() { return takeString(kvApp_getBuildInfo()); }
};

class Blob : public Wrapper<kvBlob, kvBlob_delete>, public StreamMethods<Blob> {
public:
	Blob() : Wrapper(kvBlob_new_s(nullptr), true) {}
};

class Image : public Wrapper<kvImage, kvImage_delete> {
public:
	Image() : Wrapper(kvImage_new(), true) {}
	bool create2D(uint32_t format, uint32_t size) { return kvImage_create2D_FuIF(handle, format, size, 0) != 0; }
	bool save(std::string_view name) const { return kvImage_save_csIFu(handle, CText(name), 0, 95) != 0; }
};

class ImageSampler : public Wrapper<kvImageSampler, kvImageSampler_delete> {
public:
	// The first face, layer and mipmap level.
	explicit ImageSampler(const Image &image) {
		const Slice slice(0, 1, 0, 1, 0, 1);
		handle = kvImageSampler_new_IcS(image.handle, &slice);
		owner = true;
	}
	void set2D(uint32_t x, uint32_t y, const kvImageColor &color) { kvImageSampler_set2D(handle, x, y, &color); }
};

class MeshIndices : public Wrapper<kvMeshIndices, kvMeshIndices_delete> {
public:
	MeshIndices(uint32_t type, uint32_t format, uint32_t size) : Wrapper(kvMeshIndices_new_MITFus(type, format, size, nullptr), true) {}
	void set(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2, uint32_t value_3) {
		kvMeshIndices_set_uuuuu(handle, index, value_0, value_1, value_2, value_3);
	}
};

class MeshAttribute : public Wrapper<kvMeshAttribute, kvMeshAttribute_delete> {
public:
	MeshAttribute(uint32_t type, uint32_t format, uint32_t size, uint32_t index)
		: Wrapper(kvMeshAttribute_new_MATFuu(type, format, size, index), true) {}
	bool packAttributes(const MeshAttribute &attribute_0, const MeshAttribute &attribute_1, uint32_t format) {
		return kvMeshAttribute_packAttributes(handle, attribute_0.handle, attribute_1.handle, format) != 0;
	}
};

class Mesh : public Wrapper<kvMesh, kvMesh_delete> {
public:
	Mesh() : Wrapper(kvMesh_new(), true) {}
	bool createBounds() { return kvMesh_createBounds_A(handle, nullptr) != 0; }
};

class MeshGeometry : public Wrapper<kvMeshGeometry, kvMeshGeometry_delete> {
public:
	explicit MeshGeometry(Mesh &mesh) : Wrapper(kvMeshGeometry_new_Ms(mesh.handle, nullptr), true) {}
	uint32_t addAttribute(MeshAttribute &attribute, MeshIndices &indices) {
		return kvMeshGeometry_addAttribute_MAMIb(handle, attribute.handle, indices.handle, 1);
	}
	void setBoundBox(const kvBoundBoxf &box) { kvMeshGeometry_setBoundBox(handle, &box); }
};

class Sampler : public Wrapper<kvSampler, kvSampler_delete> {
public:
	using Wrapper::Wrapper;
	bool isValidPtr() const { return kvSampler_isValidPtr(handle) != 0; }
};

class Texture : public Wrapper<kvTexture, kvTexture_delete> {
public:
	using Wrapper::Wrapper;
	bool isValidPtr() const { return kvTexture_isValidPtr(handle) != 0; }
};

class Target : public Wrapper<kvTarget, kvTarget_delete> {
public:
	using Wrapper::Wrapper;
	bool isValidPtr() const { return kvTarget_isValidPtr(handle) != 0; }
	bool begin() { return kvTarget_begin(handle) != 0; }
	void end() { kvTarget_end(handle); }
};

class Pipeline : public Wrapper<kvPipeline, kvPipeline_delete> {
public:
	using Wrapper::Wrapper;
	bool create() { return kvPipeline_create(handle) != 0; }
	bool loadShaderGLSL(uint32_t type, std::string_view name, std::string_view macros) {
		return kvPipeline_loadShaderGLSL_STss(handle, type, CText(name), CText(macros)) != 0;
	}
	bool createShaderGLSL(uint32_t type, std::string_view source, std::string_view macros) {
		return kvPipeline_createShaderGLSL_STss(handle, type, CText(source), CText(macros)) != 0;
	}
	// Each gives the pipeline again, as a wrapper of its own.
	Pipeline setSamplerMask(uint32_t index, uint32_t mask) { return result(kvPipeline_setSamplerMask(handle, index, mask)); }
	Pipeline setTextureMask(uint32_t index, uint32_t mask) { return result(kvPipeline_setTextureMask(handle, index, mask)); }
	Pipeline setUniformMask(uint32_t index, uint32_t mask) { return result(kvPipeline_setUniformMask(handle, index, mask, 0)); }
	uint32_t addAttribute(uint32_t attribute, uint32_t format, uint32_t vertex, uint64_t offset, uint64_t stride) {
		return kvPipeline_addAttribute(handle, attribute, format, vertex, offset, stride, 0);
	}
	void setColorFormat(uint32_t index, uint32_t format) { kvPipeline_setColorFormat_uF(handle, index, format); }
	void setDepthMask(uint32_t mask) { kvPipeline_setDepthMask(handle, mask); }
	void setDepthFunc(uint32_t func) { kvPipeline_setDepthFunc(handle, func); }
	void setDepthFormat(uint32_t format) { kvPipeline_setDepthFormat(handle, format); }

private:
	static Pipeline result(kvPipeline pipeline) { return Pipeline(pipeline, kvPipeline_isOwnerPtr(pipeline) != 0); }
};

class Command : public Wrapper<kvCommand, kvCommand_delete> {
public:
	using Wrapper::Wrapper;
	void setPipeline(Pipeline &pipeline) { kvCommand_setPipeline(handle, pipeline.handle); }
	void setSampler(uint32_t index, Sampler &sampler) { kvCommand_setSampler(handle, index, sampler.handle); }
	void setTexture(uint32_t index, Texture &texture) { kvCommand_setTexture_uT(handle, index, texture.handle); }
	void setUniformData(uint32_t index, const void *data, uint64_t size) { kvCommand_setUniformData(handle, index, data, size); }
	void setVertexData(uint32_t index, const void *data, uint64_t size) { kvCommand_setVertexData(handle, index, data, size); }
	void setIndexData(uint32_t format, const void *data, uint64_t size) { kvCommand_setIndexData(handle, format, data, size); }
	void drawElements(uint32_t count) { kvCommand_drawElements(handle, count, 0, 0); }
};

class MeshModel : public Wrapper<kvMeshModel, kvMeshModel_delete> {
public:
	MeshModel() : Wrapper(kvMeshModel_new(), true) {}
	bool create(const Device &device, const Pipeline &pipeline, const Mesh &mesh);
	void setBuffers(Command &command) { kvMeshModel_setBuffers(handle, command.handle, 0, nullptr); }
	void draw(Command &command) const { kvMeshModel_draw_cC(handle, command.handle); }
};

class Window : public Wrapper<kvWindow, kvWindow_delete> {
public:
	Window(uint32_t platform, uint32_t index) : Wrapper(kvWindow_new_Pu(platform, index), true) {}
	// A second handle on the same window.
	Window copy() const { return Window(Adopt{}, kvWindow_copyPtr(handle)); }
	bool isValidPtr() const { return kvWindow_isValidPtr(handle) != 0; }
	bool render() { return kvWindow_render(handle) != 0; }
	bool present() { return kvWindow_present(handle) != 0; }
	bool finish() { return kvWindow_finish(handle) != 0; }
	static void update() { kvWindow_update(0); }
	// The library keeps the text.
	std::string getPlatformName() const { return readText(kvWindow_getPlatformName(handle)); }
	bool create(std::string_view title, WindowFlags flags) { return kvWindow_create_sWF(handle, CText(title), flags.bits) != 0; }
	bool grab(Image &image) const { return kvWindow_grab(handle, image.handle) != 0; }
	uint32_t getColorFormat() const { return kvWindow_getColorFormat(handle); }
	uint32_t getDepthFormat() const { return kvWindow_getDepthFormat(handle); }
	bool setHidden(bool hidden) { return kvWindow_setHidden(handle, hidden) != 0; }
	bool setSize(uint32_t width, uint32_t height) { return kvWindow_setSize(handle, width, height, 0) != 0; }
	uint32_t getWidth() const { return kvWindow_getWidth(handle); }
	uint32_t getHeight() const { return kvWindow_getHeight(handle); }
	int32_t getMouseX() const { return kvWindow_getMouseX(handle); }
	int32_t getMouseY() const { return kvWindow_getMouseY(handle); }
	WindowButtons getMouseButtons() const { return WindowButtons{kvWindow_getMouseButtons(handle)}; }
	void stop() { kvWindow_stop(handle); }

private:
	Window(Adopt, kvWindow handle) : Wrapper(handle, true) {}
};

class Device : public Wrapper<kvDevice, kvDevice_delete> {
public:
	explicit Device(Window &window) : Wrapper(kvDevice_new_W(window.handle), true) {}
	// A second handle on the same device.
	Device copy() const { return Device(Adopt{}, kvDevice_copyPtr(handle)); }
	bool isValidPtr() const { return kvDevice_isValidPtr(handle) != 0; }
	bool check() const { return kvDevice_check(handle) != 0; }
	bool setTexture(Texture &texture, const Image &image) const { return kvDevice_setTexture_cTcI(handle, texture.handle, image.handle) != 0; }
	std::string getName() const { return takeString(kvDevice_getName(handle)); }
	kvDeviceFeatures getFeatures() const { return kvDevice_getFeatures(handle); }
	// Anisotropy 16.
	Sampler createSampler(uint32_t filter, uint32_t mode) const {
		kvSampler sampler = kvDevice_createSampler_cSFSWMu(handle, filter, mode, 16);
		return Sampler(sampler, kvSampler_isOwnerPtr(sampler) != 0);
	}
	Texture createTexture(const Image &image) const {
		kvTexture texture = kvDevice_createTexture_ccITFA(handle, image.handle, 0, nullptr);
		return Texture(texture, kvTexture_isOwnerPtr(texture) != 0);
	}
	Pipeline createPipeline() const {
		kvPipeline pipeline = kvDevice_createPipeline_c(handle);
		return Pipeline(pipeline, kvPipeline_isOwnerPtr(pipeline) != 0);
	}
	Target createTarget(Window &window) const {
		kvTarget target = kvDevice_createTarget_cW(handle, window.handle);
		return Target(target, kvTarget_isOwnerPtr(target) != 0);
	}
	Command createCommand(Target &target) const {
		kvCommand command = kvDevice_createCommand_cT(handle, target.handle);
		return Command(command, kvCommand_isOwnerPtr(command) != 0);
	}

private:
	Device(Adopt, kvDevice handle) : Wrapper(handle, true) {}
};

class Canvas : public Wrapper<kvCanvas, kvCanvas_delete> {
public:
	Canvas() : Wrapper(kvCanvas_new(), true) {}
	// The scale the canvas draws the target with, asked for 100 percent.
	uint32_t getScale(const Target &target) const { return kvCanvas_getScale(handle, target.handle, 100); }
	// At the target's own scale.
	bool create(const Device &device, const Target &target) { return kvCanvas_create_cDcTu(handle, device.handle, target.handle, 0) != 0; }
	void draw(Command &command, const Target &target) { kvCanvas_draw_CcT(handle, command.handle, target.handle); }
};

template <class Self> struct ControlMethods {
	void setAlign(uint32_t align) { kvControl_setAlign(self().handle, align); }
	void setSize(float width, float height) { kvControl_setSize_ff(self().handle, width, height); }
	void setMargin(float left, float right, float bottom, float top) { kvControl_setMargin_ffff(self().handle, left, right, bottom, top); }
	float getWidth() const { return kvControl_getWidth(self().handle); }
	float getHeight() const { return kvControl_getHeight(self().handle); }
	float getPositionX() const { return kvControl_getPositionX(self().handle); }
	float getPositionY() const { return kvControl_getPositionY(self().handle); }

private:
	const Self &self() const { return static_cast<const Self &>(*this); }
};

// A handle of the control's base class; the sample makes one only as a parent argument.
class Control : public Wrapper<kvControl, kvControl_delete>, public ControlMethods<Control> {
public:
	using Wrapper::Wrapper;
	static Control result(kvControl control) { return Control(control, kvControl_isOwnerPtr(control) != 0); }
};

template <class Self> struct ControlRectMethods {
	Control baseControlPtr() const { return Control::result(kvControlRect_baseControlPtr(static_cast<const Self &>(*this).handle)); }
};

template <class Self> struct ControlTextMethods {
	std::string getText() const { return takeString(kvControlText_getText(static_cast<const Self &>(*this).handle)); }
};

class ControlRoot : public Wrapper<kvControlRoot, kvControlRoot_delete> {
public:
	ControlRoot(Canvas &canvas, bool blob) : Wrapper(kvControlRoot_new_Cb(canvas.handle, blob), true) {}
	Control baseControlPtr() const { return Control::result(kvControlRoot_baseControlPtr(handle)); }
	void setViewport(float width, float height) { kvControlRoot_setViewport_ff(handle, width, height); }
	// The layout follows at the next update.
	bool setFontSize(uint32_t size) { return kvControlRoot_setFontSize(handle, size, 0) != 0; }
	void setMouse(float x, float y, ControlButtons buttons) { kvControlRoot_setMouse_ffCB(handle, x, y, buttons.bits); }
	// Order 0.
	bool update(uint32_t scale) { return kvControlRoot_update(handle, scale, 0) != 0; }
};

class ControlText : public Wrapper<kvControlText, kvControlText_delete>, public ControlMethods<ControlText>, public ControlTextMethods<ControlText> {
public:
	ControlText(const Control &parent, std::string_view text) : Wrapper(kvControlText_new_Cs(&parent.handle, CText(text)), true) {}
};

class ControlDialog : public Wrapper<kvControlDialog, kvControlDialog_delete>,
					  public ControlMethods<ControlDialog>,
					  public ControlRectMethods<ControlDialog> {
public:
	ControlDialog(const Control &parent, uint32_t columns, float x, float y) : Wrapper(kvControlDialog_new_Cuff(&parent.handle, columns, x, y), true) {}
	ControlDialog(Passed, kvControlDialog dialog) : Wrapper(dialog, kvControlDialog_isOwnerPtr(dialog) != 0) {}
};

class ControlButton : public Wrapper<kvControlButton, kvControlButton_delete>,
					  public ControlMethods<ControlButton>,
					  public ControlTextMethods<ControlButton> {
public:
	ControlButton(const Control &parent, std::string_view text) : Wrapper(kvControlButton_new_Cs(&parent.handle, CText(text)), true) {}
	ControlButton(Passed, kvControlButton button) : Wrapper(button, kvControlButton_isOwnerPtr(button) != 0) {}
};

class ControlSlider : public Wrapper<kvControlSlider, kvControlSlider_delete>, public ControlMethods<ControlSlider> {
public:
	ControlSlider(const Control &parent, std::string_view text, uint32_t digits, double value, double min, double max)
		: Wrapper(kvControlSlider_new_Csuf64f64f64(&parent.handle, CText(text), digits, value, min, max), true) {}
	ControlSlider(Passed, kvControlSlider slider) : Wrapper(slider, kvControlSlider_isOwnerPtr(slider) != 0) {}
	// The linear value, without the exponent.
	float getValuef32() const { return kvControlSlider_getValuef32(handle, 0); }
};

inline bool MeshModel::create(const Device &device, const Pipeline &pipeline, const Mesh &mesh) {
	return kvMeshModel_create_cDcPcMMMF(handle, device.handle, pipeline.handle, mesh.handle, MeshModelDefaultFlags) != 0;
}

} // namespace sample
