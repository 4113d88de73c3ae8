/*
 * Keeps the state of a render target: the textures or the surface it draws into, their operations
 * and slices, the clear values, and whether it is between begin() and end(). A target comes from
 * one of the Device::createTarget() calls, the setters then fill its slots, and begin() accepts it
 * once it has a surface or a texture. The size, format and multisample queries prefer attached
 * textures and fall back to the surface. Methods that find no object behind the handle return a
 * neutral value or do nothing.
 */
#include "source/graphics/Objects.h"

namespace Kalvoren {

namespace {

// One colour or depth slot. The rest of the code tells a filled slot by "used", not by looking at
// the texture handle; a resolve texture alone leaves it false.
struct Attachment {
	Texture texture = GraphicsAccess::empty<Texture>();
	Texture resolve = GraphicsAccess::empty<Texture>();
	Slice slice, resolve_slice;
	Target::Operation op = Target::OpDefault;
	bool used = false;
};

struct TargetObject final : GraphicsObject {
	// The copy takes over every member, "enabled" too, so a clone made between begin() and end()
	// counts as begun itself.
	SharedObject *clone() const override { return new TargetObject(*this); }
	TargetObject() = default;
	TargetObject(const TargetObject &other) = default;
	Surface surface = GraphicsAccess::empty<Surface>();
	Attachment colors[Target::MaxTargets];
	Color clear_colors[Target::MaxTargets];
	Attachment depth;
	float32_t clear_depth = 0.0f;
	uint32_t clear_stencil = 0;
	bool enabled = false;
};

// Accepts at most one begin bit and one end bit, and no bit outside the two masks. x & (x - 1)
// drops the lowest set bit, so it is zero for no bit or a single one: 4 & 3 = 0 passes, 6 & 5 = 4
// is refused.
bool validOperation(Target::Operation op) {
	uint32_t begin = op & Target::BeginMask, end = op & Target::EndMask;
	return (op & ~uint32_t(Target::BeginMask | Target::EndMask)) == 0 && (begin & (begin - 1)) == 0 && (end & (end - 1)) == 0;
}

// The attachment that gives the target its size: the first colour texture, else the depth texture.
const Attachment *firstAttachment(const TargetObject *object) {
	// Slots may be filled with gaps, so the search can't stop at the first empty one. The pointer
	// returned points into the object and is good only as long as the object is. Null tells the
	// caller to ask the surface instead.
	for(const Attachment &a : object->colors) {
		if(a.used) return &a;
	}
	return object->depth.used ? &object->depth : nullptr;
}

// All tests come before the first write, so a refused call leaves the slot with what it held. The
// null test must stay first, as the others read the object. A resolve texture set earlier is kept
// when the texture is replaced.
bool attachTexture(Attachment &attachment, Texture &texture, Target::Operation op, const Slice &slice, const char *method) {
	const TextureObject *texture_object = GraphicsAccess::get<TextureObject>(texture);
	if(texture_object == nullptr || !texture_object->created || !texture_object->contains(slice) || !validOperation(op)) {
		graphicsError("Target::%s(): invalid texture, slice or operation %u", method, uint32_t(op));
		return false;
	}
	attachment.texture = texture;
	attachment.slice = slice;
	attachment.op = op;
	// Set here alone and never cleared: a slot once filled stays filled for the life of the
	// object.
	attachment.used = true;
	return true;
}

// Doesn't touch "used", so a resolve texture may be set before or after the slot's texture, but
// doesn't by itself give begin() something to draw into.
bool attachResolve(Attachment &attachment, Texture &texture, const Slice &slice, const char *method) {
	const TextureObject *texture_object = GraphicsAccess::get<TextureObject>(texture);
	if(texture_object == nullptr || !texture_object->created || !texture_object->contains(slice)) {
		graphicsError("Target::%s(): invalid texture or slice", method);
		return false;
	}
	attachment.resolve = texture;
	attachment.resolve_slice = slice;
	return true;
}

} // namespace

KALVOREN_HANDLE_DEFINE(Target, TargetObject)
KALVOREN_HANDLE_HEAD(Target, TargetObject)

namespace {

// A target of the device's platform, over the surface when one is given.
Target deviceTarget(const Device &device, const Surface *surface) {
	// A null pointer means that no surface was asked for and is fine; a surface that was given but
	// isn't valid yields an empty target, not one without a surface.
	if(!device.isValidPtr() || (surface != nullptr && !surface->isValidPtr())) return GraphicsAccess::empty<Target>();
	Target ret;
	if(TargetObject *object = GraphicsAccess::get<TargetObject>(ret)) {
		if(surface != nullptr) object->surface = *surface;
		object->platform = device.getPlatform();
		object->index = device.getIndex();
	}
	return ret;
}

} // namespace

Target Device::createTarget(Surface &surface) const {
	Journal::record("Device::createTarget(Surface)");
	return deviceTarget(*this, &surface);
}

Target Device::createTarget(Window &window) const {
	Journal::record("Device::createTarget(Window)");
	// A window without a valid surface needs no test here, as deviceTarget() answers it with an
	// empty target.
	Surface surface = window.getSurface();
	return deviceTarget(*this, &surface);
}

// The target starts with nothing to draw into, so begin() fails until a colour or depth texture is
// attached.
Target Device::createTarget() const {
	Journal::record("Device::createTarget()");
	return deviceTarget(*this, nullptr);
}

bool Target::begin(Fence &fence) {
	Journal::record("Target::begin(Fence)");
	// The fence is marked only when the target really began, and a missing or uncreated fence
	// doesn't change the result.
	bool ret = begin();
	FenceObject *fence_object = GraphicsAccess::get<FenceObject>(fence);
	if(ret && fence_object != nullptr && fence_object->created) fence_object->signaled = true;
	return ret;
}

bool Target::begin() {
	Journal::record("Target::begin()");
	TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	// A second begin() without an end() between fails without a message, and the target stays
	// begun.
	if(object == nullptr || object->enabled) return false;
	if(!object->surface.isValidPtr() && firstAttachment(object) == nullptr) {
		graphicsError("Target::begin(): nothing to draw into");
		return false;
	}
	object->enabled = true;
	return true;
}

// Unlike begin(Fence), this marks the fence whether or not the target was begun.
void Target::end(Fence &fence) {
	Journal::record("Target::end(Fence)");
	end();
	FenceObject *fence_object = GraphicsAccess::get<FenceObject>(fence);
	if(fence_object != nullptr && fence_object->created) fence_object->signaled = true;
}

void Target::end() {
	Journal::record("Target::end()");
	// Only the flag changes: attachments and clear values stay, so the same target can begin again
	// without being set up anew.
	if(TargetObject *object = GraphicsAccess::get<TargetObject>(*this)) object->enabled = false;
}

void Target::swap(Surface &surface) {
	Journal::record("Target::swap(Surface)");
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return;
	// a target presents only onto the surface it was made for
	if(!surface.isValidPtr() || surface != object->surface) graphicsError("Target::swap(): not the target's surface");
}

bool Target::isEnabled() const {
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	return object != nullptr && object->enabled;
}

Format Target::getColorFormat(uint32_t index) const {
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr || index >= MaxTargets) return FormatUnknown;
	if(object->colors[index].used) return object->colors[index].texture.getFormat();
	// The surface stands in for slot 0 only. With a surface and a texture in slot 1, index 0 gives
	// the surface's format, 1 the texture's, and an unfilled slot above 0 gives FormatUnknown.
	return index == 0 ? object->surface.getColorFormat() : FormatUnknown;
}

Format Target::getDepthFormat() const {
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return FormatUnknown;
	// Depth is decided apart from colour: a target with colour textures but no depth texture still
	// takes this from its surface.
	return object->depth.used ? object->depth.texture.getFormat() : object->surface.getDepthFormat();
}

uint32_t Target::getMultisample() const {
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return 0;
	// The first attachment speaks for the whole target; the others aren't compared with it.
	const Attachment *a = firstAttachment(object);
	return a != nullptr ? a->texture.getMultisample() : object->surface.getMultisample();
}

bool Target::hasMultisample() const { return getMultisample() > 1; }
bool Target::isFlipped() const { return false; }
bool Target::isAtomic() const { return false; }

// Sizes of the first attachment's slice, or of the surface.
#define KALVOREN_TARGET_SIZE(NAME, ATTACHMENT, SURFACE) \
	uint32_t Target::NAME() const { \
		const TargetObject *object = GraphicsAccess::get<TargetObject>(*this); \
		if(object == nullptr) return 0; \
		const Attachment *a = firstAttachment(object); \
		return a != nullptr ? (ATTACHMENT) : (SURFACE); \
	}
// The arguments use "a" and "object", the names of the macro's own locals, so those can't be
// renamed alone. Sizes are read at the slice's mipmap, not at the texture's full size. For what a
// surface isn't asked about, a valid one counts as 1 and none as 0.
KALVOREN_TARGET_SIZE(getWidth, a->texture.getWidth(a->slice.mipmap), object->surface.getWidth())
KALVOREN_TARGET_SIZE(getHeight, a->texture.getHeight(a->slice.mipmap), object->surface.getHeight())
KALVOREN_TARGET_SIZE(getDepth, a->texture.getDepth(a->slice.mipmap), object->surface.isValidPtr() ? 1u : 0u)
KALVOREN_TARGET_SIZE(getFaces, a->slice.faces, object->surface.isValidPtr() ? 1u : 0u)
KALVOREN_TARGET_SIZE(getLayers, a->slice.layers, object->surface.getColorLayers())
KALVOREN_TARGET_SIZE(getMipmaps, a->slice.mipmaps, object->surface.isValidPtr() ? 1u : 0u)
#undef KALVOREN_TARGET_SIZE

void Target::setClearColor(uint32_t index, float32_t r, float32_t g, float32_t b, float32_t a) { setClearColor(index, Color(r, g, b, a)); }
void Target::setClearColor(float32_t r, float32_t g, float32_t b, float32_t a) { setClearColor(0, Color(r, g, b, a)); }
void Target::setClearColor(const Color &color) { setClearColor(0, color); }
void Target::setClearColor(uint32_t index, const Color &color) {
	TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return;
	if(index >= MaxTargets) {
		graphicsError("Target::setClearColor(): target %u is past %u", index, MaxTargets);
		return;
	}
	// Kept apart from the attachment, so a colour may be set before the slot has a texture and
	// survives a change of texture.
	object->clear_colors[index] = color;
}

void Target::setColorTexture(uint32_t index, Texture &texture, Operation op, const Slice &slice) {
	// Recorded before any test, so the journal also shows calls that are refused below.
	Journal::record("Target::setColorTexture(%u, Texture, %u, Slice(%u %u %u %u %u %u))", index, uint32_t(op), slice.face, slice.faces,
		slice.layer, slice.layers, slice.mipmap, slice.mipmaps);
	TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return;
	if(index >= MaxTargets) {
		graphicsError("Target::setColorTexture(): target %u is past %u", index, MaxTargets);
		return;
	}
	// The result is dropped because the setter returns nothing; a refusal shows only as the error
	// message.
	attachTexture(object->colors[index], texture, op, slice, "setColorTexture");
}
void Target::setColorTexture(Texture &texture, Operation op, const Slice &slice) { setColorTexture(0, texture, op, slice); }

void Target::setColorResolve(uint32_t index, Texture &texture, const Slice &slice) {
	TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return;
	if(index >= MaxTargets) {
		graphicsError("Target::setColorResolve(): target %u is past %u", index, MaxTargets);
		return;
	}
	attachResolve(object->colors[index], texture, slice, "setColorResolve");
}
void Target::setColorResolve(Texture &texture, const Slice &slice) { setColorResolve(0, texture, slice); }

uint32_t Target::getNumTargets() const {
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return 0;
	uint32_t ret = 0;
	for(uint32_t i = 0; i < MaxTargets; i++) {
		// The highest filled slot plus one, not the number of filled slots: with textures in 0 and
		// 2 the result is 3, so a loop up to it reaches each of them but must expect gaps.
		if(object->colors[i].used) ret = i + 1;
	}
	// With no colour texture a surface counts as one target; a target with only a depth texture
	// and no surface has 0.
	return ret == 0 && object->surface.isValidPtr() ? 1 : ret;
}

Color Target::getClearColor(uint32_t index) const {
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	return object != nullptr && index < MaxTargets ? object->clear_colors[index] : Color();
}

Target::Operation Target::getColorOp(uint32_t index) const {
	const TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	// OpNone stands for a bad index or a missing object, while a slot that was never filled gives
	// OpDefault, its initial value.
	return object != nullptr && index < MaxTargets ? object->colors[index].op : OpNone;
}

#define KALVOREN_TARGET_COLOR(NAME, TYPE, FIELD, FAILURE) \
	TYPE Target::NAME(uint32_t index) const { \
		const TargetObject *object = GraphicsAccess::get<TargetObject>(*this); \
		return object != nullptr && index < MaxTargets ? object->colors[index].FIELD : FAILURE; \
	}
KALVOREN_TARGET_COLOR(getColorTexture, Texture, texture, GraphicsAccess::empty<Texture>())
KALVOREN_TARGET_COLOR(getColorResolve, Texture, resolve, GraphicsAccess::empty<Texture>())
KALVOREN_TARGET_COLOR(getColorTextureSlice, Slice, slice, Slice())
KALVOREN_TARGET_COLOR(getColorResolveSlice, Slice, resolve_slice, Slice())
#undef KALVOREN_TARGET_COLOR

void Target::setClearDepth(float32_t depth, uint32_t stencil) {
	if(TargetObject *object = GraphicsAccess::get<TargetObject>(*this)) {
		// Stored as given, with no clamping to a range; both values are replaced together.
		object->clear_depth = depth;
		object->clear_stencil = stencil;
	}
}

void Target::setDepthTexture(Texture &texture, Operation op, const Slice &slice) {
	Journal::record("Target::setDepthTexture(Texture, %u, Slice(%u %u %u %u %u %u))", uint32_t(op), slice.face, slice.faces, slice.layer,
		slice.layers, slice.mipmap, slice.mipmaps);
	TargetObject *object = GraphicsAccess::get<TargetObject>(*this);
	if(object == nullptr) return;
	// Tested here because attachTexture() is shared with the colour slots and doesn't look at the
	// format.
	if(!isDepthFormat(texture.getFormat())) {
		graphicsError("Target::setDepthTexture(): not a depth texture");
		return;
	}
	attachTexture(object->depth, texture, op, slice, "setDepthTexture");
}

void Target::setDepthResolve(Texture &texture, const Slice &slice) {
	if(TargetObject *object = GraphicsAccess::get<TargetObject>(*this)) attachResolve(object->depth, texture, slice, "setDepthResolve");
}

#define KALVOREN_TARGET_DEPTH(NAME, TYPE, FIELD, FAILURE) \
	TYPE Target::NAME() const { \
		const TargetObject *object = GraphicsAccess::get<TargetObject>(*this); \
		return object != nullptr ? object->FIELD : FAILURE; \
	}
// FIELD is pasted after "object->", so it can be a path such as depth.op as well as a direct
// member.
KALVOREN_TARGET_DEPTH(getClearDepth, float32_t, clear_depth, 0.0f)
KALVOREN_TARGET_DEPTH(getClearStencil, uint32_t, clear_stencil, 0)
KALVOREN_TARGET_DEPTH(getDepthOp, Target::Operation, depth.op, OpNone)
KALVOREN_TARGET_DEPTH(getDepthTexture, Texture, depth.texture, GraphicsAccess::empty<Texture>())
KALVOREN_TARGET_DEPTH(getDepthResolve, Texture, depth.resolve, GraphicsAccess::empty<Texture>())
KALVOREN_TARGET_DEPTH(getDepthTextureSlice, Slice, depth.slice, Slice())
KALVOREN_TARGET_DEPTH(getDepthResolveSlice, Slice, depth.resolve_slice, Slice())
#undef KALVOREN_TARGET_DEPTH

} // namespace Kalvoren
