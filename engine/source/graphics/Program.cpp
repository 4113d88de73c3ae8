/*
 * Holds the state behind Pipeline, Kernel and Traversal: their shaders, their resource bindings
 * sorted by kind, and the fixed raster, blend, depth, group-size and recursion settings. The three
 * classes share one ProgramObject type, and macros generate their common members, which fetch that
 * object through GraphicsAccess::get, check their arguments and then read or write its
 * ProgramState. Shaders come in through addShader, setShader or the source loaders and end in
 * attachShader. create() is meant to run after the setters: it tests the state as a whole and then
 * sets the created flag. saveState() writes the same state as a fixed sequence of binary values.
 */
#include "source/StreamBytes.h"
#include "source/graphics/Objects.h"

#include <Kalvoren/Kernel.h>
#include <Kalvoren/Traversal.h>

namespace Kalvoren {

namespace {

// The value indexes bindings, offsets and kind_names, and the macros paste it together as
// Kind##KIND. It is also the order in which saveProgram writes the lists, so moving an entry
// changes the saved image.
enum Kind : uint32_t { KindSampler = 0, KindTexture, KindSurface, KindUniform, KindStorage, KindTracing, KindTexel, KindTable, NumKinds };
// Must stay in the order of Kind. The names complete log messages, and addBinding puts them after
// "add" to give the method name, so KindTexel reads as addTexel().
const char *const kind_names[NumKinds] = {"Sampler", "Texture", "Surface", "Uniform", "Storage", "Tracing", "Texel", "Table"};

// One slot of a list. array is set for samplers, textures and surfaces, flags for uniforms,
// storages and tables, and type and size for tables; the other kinds keep the defaults.
struct Binding {
	Shader::Mask mask = Shader::MaskNone;
	bool array = false;
	BindFlags flags = BindFlagNone;
	TableType type = TableTypeTexture;
	// Zero marks a table that has not been described yet. A table made by growing the list in
	// setTableMask starts this way, and checkLayout refuses it until setTableType gives it a size.
	uint32_t size = 0;
};

// addAttribute and setAttribute fill this with a brace list in the order type, format, vertex,
// offset, stride, rate, so the fields must keep that order.
struct AttributeState {
	Pipeline::Attribute type = Pipeline::AttributePosition;
	Format format = FormatUnknown;
	uint32_t vertex = 0;
	// Stride and rate are stored per attribute though they are asked for per vertex index;
	// getVertexStride and getVertexRate take them from the first attribute with that index.
	uint32_t offset = 0, stride = 0, rate = 0;
};

// Color and alpha have separate operations and functions so that setBlendColor and setBlendAlpha
// can each change one half and leave the other.
struct BlendState {
	Pipeline::BlendOp color_op = Pipeline::BlendOpAdd, alpha_op = Pipeline::BlendOpAdd;
	Pipeline::BlendFunc src_color = Pipeline::BlendFuncNone, dest_color = Pipeline::BlendFuncNone;
	Pipeline::BlendFunc src_alpha = Pipeline::BlendFuncNone, dest_alpha = Pipeline::BlendFuncNone;
	Pipeline::ColorMask mask = Pipeline::ColorMaskAll;
	// Written by setColorFormat rather than by the blend setters, so changing the blending of a
	// target leaves its format alone.
	Format format = FormatUnknown;
};

// stencilFaces assigns this from a brace list in the order mask, func, fail, depth fail, depth
// pass; a new or moved field has to be matched there.
struct StencilState {
	uint32_t mask = 0xff;
	Pipeline::StencilFunc func = Pipeline::StencilFuncNone;
	Pipeline::StencilOp fail_op = Pipeline::StencilOpKeep, dfail_op = Pipeline::StencilOpKeep, dpass_op = Pipeline::StencilOpKeep;
};

// The state of a pipeline, kernel or traversal; each class uses its part.
struct ProgramState {
	// Pipeline and Kernel replace on attach, so they hold at most one shader of a stage. Traversal
	// appends, so a stage can occur several times and the order of attaching is kept.
	std::vector<Shader> shaders;
	std::vector<Binding> bindings[NumKinds];
	// One offset for each kind, stored as given and apart from the lists: adding or resizing
	// bindings does not change it.
	uint32_t offsets[NumKinds] = {};
	// pipeline
	std::vector<AttributeState> attributes;
	// clear() assigns a fresh ProgramState, so the initial values here are also the values a
	// program returns to after clear().
	Pipeline::Primitive primitive = Pipeline::PrimitiveTriangle;
	Pipeline::FillMode fill = Pipeline::FillModeSolid;
	Pipeline::CullMode cull = Pipeline::CullModeNone;
	Pipeline::FrontMode front = Pipeline::FrontModeCCW;
	float32_t depth_bias = 0.0f, depth_slope = 0.0f, depth_clamp = 0.0f;
	uint32_t multisample = 1, sample_mask = 0xffffffffu;
	// On/off states reached by position through the KALVOREN_PIPELINE_STATE lines, from 0 for
	// depth clip to 7 for conservative raster. Only depth clip starts on. The positions are part
	// of the saved image too.
	bool switches[8] = {true, false, false, false, false, false, false, false};
	uint32_t num_viewports = 1, num_clip_distances = 0, num_targets = 0;
	// The array has its full length from the start, so blending can be set for a target before
	// setColorFormat counts it in num_targets.
	BlendState blend[Pipeline::MaxTargets];
	Pipeline::DepthMask depth_mask = Pipeline::DepthMaskNone;
	Pipeline::DepthFunc depth_func = Pipeline::DepthFuncNone;
	Format depth_format = FormatUnknown;
	// Element 0 is the back face and element 1 the front face, as the stencil macros and getters
	// address them.
	StencilState stencil[2];
	// kernel and traversal
	uint32_t group_size[3] = {1, 1, 1};
	// Takes whatever setRecursionDepth is given; the range is tested in Traversal::create().
	uint32_t recursion_depth = 1;
};

// The shared object behind the handles. Pipeline, Kernel and Traversal use the same type, so a new
// field in ProgramState needs no change here: clone() and the defaulted copy constructor carry it
// along.
struct ProgramObject final : GraphicsObject {
	SharedObject *clone() const override { return new ProgramObject(*this); }
	// Declaring the copy constructor below suppresses the implicit default constructor, so it has
	// to be asked for.
	ProgramObject() = default;
	ProgramObject(const ProgramObject &other) = default;
	ProgramState state;
	// Set as the last step of create() and reset by clear(). A clone takes it over with the state,
	// while setParameters copies the state alone.
	bool created = false;
};

// into the open that was there as the save began
bool writeAll(const StreamBytes::Writes &stream, const void *src, size_t size) { return stream.write(src, size); }

// Writes the bytes of the value as they lie in memory, so the width of Type is the width in the
// image. Callers cast enumerations, bools and sizes to a fixed-width type first; a plain size_t
// would make the layout depend on the platform.
template <class Type> bool writeValue(const StreamBytes::Writes &stream, const Type &value) { return writeAll(stream, &value, sizeof(value)); }

// A stable image: a tag, the version, then each part of the state in a fixed order.
bool saveProgram(const char *tag, const ProgramObject *object, Stream &to) {
	// A handle without an object has nothing to save, and nothing is written to the stream.
	if(object == nullptr) return false;
	// Obtained once, before the first byte, so that the whole image goes through the same writer.
	const StreamBytes::Writes stream(StreamBytes::Access::of(to));
	const ProgramState &s = object->state;
	// The header is 12 bytes: four characters of the tag without a terminator, the version and the
	// number of shaders. From here on ok short-circuits: after one failed write the loops still
	// run but write nothing more.
	bool ok = writeAll(stream, tag, 4) && writeValue(stream, uint32_t(1)) && writeValue(stream, uint32_t(s.shaders.size()));
	// A shader is recorded as its type and whether it is compiled, 8 bytes in all; its source or
	// code is not part of the image.
	for(const Shader &shader : s.shaders) ok = ok && writeValue(stream, uint32_t(shader.getType())) && writeValue(stream, uint32_t(shader.isCreated()));
	// For each kind the offset and the count come before the bindings, so the length of the list
	// is known before its entries. An empty list takes 8 bytes and each binding adds 20.
	for(uint32_t kind = 0; kind < NumKinds; kind++) {
		ok = ok && writeValue(stream, s.offsets[kind]) && writeValue(stream, uint32_t(s.bindings[kind].size()));
		for(const Binding &b : s.bindings[kind]) {
			// The five fields are written for any kind, also where the kind does not use them,
			// which gives every binding the same size.
			ok = ok && writeValue(stream, uint32_t(b.mask)) && writeValue(stream, uint32_t(b.array)) && writeValue(stream, uint32_t(b.flags)) &&
				writeValue(stream, uint32_t(b.type)) && writeValue(stream, b.size);
		}
	}
	// The count again precedes its entries, which are six 32-bit values or 24 bytes each.
	ok = ok && writeValue(stream, uint32_t(s.attributes.size()));
	for(const AttributeState &a : s.attributes) {
		ok = ok && writeValue(stream, uint32_t(a.type)) && writeValue(stream, uint32_t(a.format)) && writeValue(stream, a.vertex) &&
			writeValue(stream, a.offset) && writeValue(stream, a.stride) && writeValue(stream, a.rate);
	}
	// Sixteen 32-bit values, 64 bytes, in one write. Group size and recursion depth are included
	// for a pipeline and the raster states for a kernel, so the three classes share one layout and
	// differ in the tag. The order here is the order in the image.
	uint32_t fixed[] = {uint32_t(s.primitive), uint32_t(s.fill), uint32_t(s.cull), uint32_t(s.front), s.multisample, s.sample_mask,
		s.num_viewports, s.num_clip_distances, s.num_targets, uint32_t(s.depth_mask), uint32_t(s.depth_func), uint32_t(s.depth_format),
		s.group_size[0], s.group_size[1], s.group_size[2], s.recursion_depth};
	// Kept apart from the integers so that the floats are written with their own bits instead of
	// being converted to whole numbers.
	float32_t bias[] = {s.depth_bias, s.depth_slope, s.depth_clamp};
	ok = ok && writeAll(stream, fixed, sizeof(fixed)) && writeAll(stream, bias, sizeof(bias));
	// One byte per switch, since the size of bool itself is left to the implementation.
	for(bool on : s.switches) ok = ok && writeValue(stream, uint8_t(on));
	// Runs over the full MaxTargets entries and not just num_targets, so this part has a constant
	// length of 32 bytes per target.
	for(const BlendState &b : s.blend) {
		uint32_t values[] = {uint32_t(b.color_op), uint32_t(b.alpha_op), uint32_t(b.src_color), uint32_t(b.dest_color), uint32_t(b.src_alpha),
			uint32_t(b.dest_alpha), uint32_t(b.mask), uint32_t(b.format)};
		ok = ok && writeAll(stream, values, sizeof(values));
	}
	// Two faces of 20 bytes, back before front. A program without shaders, bindings and attributes
	// comes to 204 bytes plus 32 for each of the MaxTargets targets.
	for(const StencilState &st : s.stencil) {
		uint32_t values[] = {st.mask, uint32_t(st.func), uint32_t(st.fail_op), uint32_t(st.dfail_op), uint32_t(st.dpass_op)};
		ok = ok && writeAll(stream, values, sizeof(values));
	}
	return ok;
}

// The binding of a kind at index, or null with a log line.
Binding *binding(ProgramObject *object, Kind kind, uint32_t index, const char *cls, const char *method) {
	// A null object returns quietly; the log line is for a wrong index on a real program.
	if(object == nullptr) return nullptr;
	if(index >= object->state.bindings[kind].size()) {
		graphicsError("%s::%s(): %s index %u is past %zu", cls, method, kind_names[kind], index, object->state.bindings[kind].size());
		return nullptr;
	}
	// Points into the vector, so it must be used before the list is grown, resized or cleared.
	return &object->state.bindings[kind][index];
}

// The binding a mask setter writes: the list grows to reach the index (new bindings are empty),
// as far as a command binds.
Binding *bindingToSet(ProgramObject *object, Kind kind, uint32_t index, const char *cls, const char *method) {
	if(object == nullptr) return nullptr;
	std::vector<Binding> &list = object->state.bindings[kind];
	// Has to come before the resize: it bounds the memory an index can ask for, and it keeps index
	// + 1 below from wrapping to 0 for the largest 32-bit index.
	if(index >= Command::MaxBindings) {
		graphicsError("%s::%s(): %s index %u is past %u", cls, method, kind_names[kind], index, Command::MaxBindings);
		return nullptr;
	}
	// Existing bindings keep their values. With two bindings and index 5 the list grows to six; 2
	// to 4 stay at MaskNone, and the caller then writes 5. A smaller index never shortens the
	// list.
	if(index >= list.size()) list.resize(index + 1);
	return &list[index];
}

// Refuses bits outside MaskAll. MaskNone has no bits and passes, so a binding can be set to be
// seen by no stage.
bool validMask(Shader::Mask mask, const char *cls, const char *method) {
	if(mask & ~Shader::MaskAll) {
		graphicsError("%s::%s(): invalid mask 0x%x", cls, method, uint32_t(mask));
		return false;
	}
	return true;
}

// Accepts BindFlagNone, BindFlagFixed, BindFlagRead and the two together; another bit makes the
// whole value invalid.
bool validFlags(BindFlags flags, const char *cls, const char *method) {
	if(flags & ~uint32_t(BindFlagFixed | BindFlagRead)) {
		graphicsError("%s::%s(): invalid flags 0x%x", cls, method, uint32_t(flags));
		return false;
	}
	return true;
}

// Appends and returns the index of the new binding, which the caller needs for the later setters.
// Maxu32 reports failure. Masks, flags and table sizes are checked by the callers, not here.
uint32_t addBinding(ProgramObject *object, Kind kind, const Binding &binding, const char *cls) {
	if(object == nullptr) return String::Maxu32;
	// The same bound as in bindingToSet, so a list ends at MaxBindings whether it grows by adding
	// or by setting a mask.
	if(object->state.bindings[kind].size() >= Command::MaxBindings) {
		graphicsError("%s::add%s(): too many bindings", cls, kind_names[kind]);
		return String::Maxu32;
	}
	try {
		// If the allocation fails, push_back leaves the list as it was, so earlier indices stay
		// valid after the error.
		object->state.bindings[kind].push_back(binding);
	} catch(const std::bad_alloc &) {
		graphicsError("%s::add%s(): out of memory", cls, kind_names[kind]);
		return String::Maxu32;
	}
	// The size is at least 1 after the push, so the subtraction cannot wrap.
	return uint32_t(object->state.bindings[kind].size() - 1);
}

// The stages each program holds.
bool pipelineStage(Shader::Type type) {
	// The first test takes a run of enumerators, from vertex to fragment, and depends on their
	// order in Shader::Type. Task and mesh are tested by name because they are not counted on to
	// lie in that run.
	return (type >= Shader::TypeVertex && type <= Shader::TypeFragment) || type == Shader::TypeTask || type == Shader::TypeMesh;
}
bool kernelStage(Shader::Type type) { return type == Shader::TypeCompute; }
// Ray tracing stages are taken as the run from TypeRayGen up to NumTypes. A stage added to the end
// of Shader::Type would be accepted here without further change.
bool traversalStage(Shader::Type type) { return type >= Shader::TypeRayGen && type < Shader::NumTypes; }

// The shader of a stage among a program's shaders.
Shader findShader(const ProgramObject *object, Shader::Type type) {
	if(object != nullptr) {
		for(const Shader &shader : object->state.shaders) {
			// Returns the first match. Where a stage occurs more than once, as it can in a
			// Traversal, the one attached earliest wins.
			if(shader.getType() == type) return shader;
		}
	}
	// The empty shader spares callers a null test; Kernel::create() asks it isCreated() just as it
	// would a real one.
	return GraphicsAccess::empty<Shader>();
}

// Puts a shader in its stage's place (replacing one of that stage when replace is set).
bool attachShader(ProgramObject *object, Shader &shader, bool replace, const char *cls) {
	if(object == nullptr) return false;
	// The type serves as the key for replacing and finding, so a shader of unknown type could not
	// be placed. Whether it is compiled is left for checkLayout at create().
	if(!shader.isValidPtr() || shader.getType() == Shader::TypeUnknown) {
		graphicsError("%s::addShader(): shader is not created", cls);
		return false;
	}
	if(replace) {
		for(Shader &other : object->state.shaders) {
			if(other.getType() == shader.getType()) {
				// Assigning in place keeps the list's length and order: with vertex and fragment
				// attached, a second vertex shader takes position 0 and fragment stays at 1.
				other = shader;
				return true;
			}
		}
	}
	try {
		// Reached when the stage is new, or when replace is off and duplicates are wanted.
		object->state.shaders.push_back(shader);
	} catch(const std::bad_alloc &) {
		graphicsError("%s::addShader(): out of memory", cls);
		return false;
	}
	return true;
}

// Builds a shader of a stage the program holds from a source form and attaches it.
template <class Build>
bool sourceShader(ProgramObject *object, bool replace, bool (*fits)(Shader::Type), Shader::Type type, const char *cls, const char *method, Build build) {
	// Shared body of the load and create members. build receives an empty Shader and fills it from
	// a file name, source text or SPIR-V data; fits decides which stages the class takes.
	if(object == nullptr) return false;
	// Tested before building, so that a stage with no place in the program is refused without
	// loading or compiling anything.
	if(!fits(type)) {
		const char *name = Shader::getTypeName(type);
		// The name can be null for a value that is not a known stage, and passing null for %s is
		// undefined, so that case prints the number instead.
		if(name != nullptr) graphicsError("%s::%s(): a %s shader has no place in a %s", cls, method, name, cls);
		else graphicsError("%s::%s(): unknown shader type %u", cls, method, uint32_t(type));
		return false;
	}
	Shader shader;
	// The shader is built in a local, so a failed build leaves the one already attached for that
	// stage in use.
	if(!build(shader)) return false;
	return attachShader(object, shader, replace, cls);
}

// Sets bit n for a shader of type n, so several shaders of one stage give a single bit. The result
// is compared with Shader::Mask constants, which must therefore be 1 << type. object must not be
// null.
uint32_t maskOf(const ProgramObject *object) {
	uint32_t ret = 0;
	for(const Shader &shader : object->state.shaders) ret |= 1u << shader.getType();
	return ret;
}

// The checks common to the three create() methods. The callers have already tested object for
// null. It stops at the first problem, so one call logs one message.
bool checkLayout(const ProgramObject *object, const char *cls) {
	for(const Binding &b : object->state.bindings[KindTable]) {
		// addTable and setTableType refuse size 0, so such a table comes from setTableMask growing
		// the list. For example, setTableMask(2, ...) on an empty list makes three tables, and
		// each needs setTableType before create().
		if(b.size == 0) {
			graphicsError("%s::create(): a table of size 0", cls);
			return false;
		}
	}
	for(const Shader &shader : object->state.shaders) {
		// Attaching accepts a shader that is not compiled yet, which lets it be compiled later;
		// this is the point where it has to be ready.
		if(!shader.isCreated()) {
			graphicsError("%s::create(): the %s shader is not compiled", cls, shader.getTypeName());
			return false;
		}
	}
	return true;
}

} // namespace

// The head members of the three programs.
#define KALVOREN_PROGRAM_DEFINE(CLASS, TAG) \
	KALVOREN_HANDLE_DEFINE(CLASS, ProgramObject) \
	KALVOREN_HANDLE_HEAD(CLASS, ProgramObject) \
	KALVOREN_HANDLE_NAME(CLASS, ProgramObject) \
	void CLASS::clear() { \
		if(ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this)) { \
			object->state = ProgramState(); \
			object->created = false; \
		} \
	} \
	bool CLASS::isCreated() const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		return object != nullptr && object->created; \
	} \
	void CLASS::setParameters(const CLASS &other) { \
		ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		const ProgramObject *source = GraphicsAccess::get<ProgramObject>(other); \
		if(object == nullptr || source == nullptr || object == source) return; \
		try { \
			object->state = source->state; \
		} catch(const std::bad_alloc &) { \
			graphicsError(#CLASS "::setParameters(): out of memory"); \
		} \
	} \
	bool CLASS::saveState(Stream &stream) const { return saveProgram(TAG, GraphicsAccess::get<ProgramObject>(*this), stream); }

// Count and offset members for one kind. On a handle without an object the getters return 0 and
// the setter does nothing; the offset is not checked.
#define KALVOREN_PROGRAM_COMMON_KIND(CLASS, KIND) \
	uint32_t CLASS::getNum##KIND##s() const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		return object != nullptr ? uint32_t(object->state.bindings[Kind##KIND].size()) : 0; \
	} \
	CLASS &CLASS::set##KIND##Offset(uint32_t offset) { \
		if(ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this)) object->state.offsets[Kind##KIND] = offset; \
		return *this; \
	} \
	uint32_t CLASS::get##KIND##Offset() const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		return object != nullptr ? object->state.offsets[Kind##KIND] : 0; \
	}

// Sets the array switch for a run of bindings that must already exist. The first half of the test
// makes size - index non-negative, and comparing num with it avoids a sum that could wrap. With 4
// bindings, index 3 and num 2, 4 - 3 is 1 and the call is refused. An empty run at index 4 passes
// and changes nothing.
#define KALVOREN_PROGRAM_ARRAY(CLASS, KIND) \
	CLASS &CLASS::set##KIND##Array(uint32_t index, uint32_t num, bool array) { \
		ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		if(object == nullptr) return *this; \
		if(index > object->state.bindings[Kind##KIND].size() || num > object->state.bindings[Kind##KIND].size() - index) { \
			graphicsError(#CLASS "::set" #KIND "Array(): bindings %u to %u are past %zu", index, index + num, object->state.bindings[Kind##KIND].size()); \
			return *this; \
		} \
		for(uint32_t i = 0; i < num; i++) object->state.bindings[Kind##KIND][index + i].array = array; \
		return *this; \
	} \
	uint32_t CLASS::get##KIND##Array(uint32_t index) const { \
		const Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, index, #CLASS, "get" #KIND "Array"); \
		return b != nullptr ? uint32_t(b->array) : 0; \
	}

// Changes flags on an existing binding. Unlike the mask setters this goes through binding(), so an
// index past the end is logged and does not grow the list.
#define KALVOREN_PROGRAM_FLAGS(CLASS, KIND) \
	CLASS &CLASS::set##KIND##Flags(uint32_t index, BindFlags flags) { \
		Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, index, #CLASS, "set" #KIND "Flags"); \
		if(b != nullptr && validFlags(flags, #CLASS, "set" #KIND "Flags")) b->flags = flags; \
		return *this; \
	} \
	BindFlags CLASS::get##KIND##Flags(uint32_t index) const { \
		const Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, index, #CLASS, "get" #KIND "Flags"); \
		return b != nullptr ? b->flags : BindFlagNone; \
	}

// The members that need no shader mask, which is why Kernel uses this set directly while Pipeline
// and Traversal get it through KALVOREN_PROGRAM_MASKED.
#define KALVOREN_PROGRAM_COMMON(CLASS) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Sampler) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Texture) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Surface) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Uniform) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Storage) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Tracing) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Texel) \
	KALVOREN_PROGRAM_COMMON_KIND(CLASS, Table) \
	KALVOREN_PROGRAM_ARRAY(CLASS, Sampler) \
	KALVOREN_PROGRAM_ARRAY(CLASS, Texture) \
	KALVOREN_PROGRAM_ARRAY(CLASS, Surface) \
	KALVOREN_PROGRAM_FLAGS(CLASS, Uniform) \
	KALVOREN_PROGRAM_FLAGS(CLASS, Storage) \
	KALVOREN_PROGRAM_FLAGS(CLASS, Table) \
	TableType CLASS::getTableType(uint32_t index) const { \
		const Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), KindTable, index, #CLASS, "getTableType"); \
		return b != nullptr ? b->type : TableTypeTexture; \
	} \
	uint32_t CLASS::getTableSize(uint32_t index) const { \
		const Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), KindTable, index, #CLASS, "getTableSize"); \
		return b != nullptr ? b->size : 0; \
	}

// Masked members of Pipeline and Traversal.
#define KALVOREN_PROGRAM_ADD(CLASS, KIND) \
	uint32_t CLASS::add##KIND(Shader::Mask mask) { \
		if(!validMask(mask, #CLASS, "add" #KIND)) return String::Maxu32; \
		Binding b; \
		b.mask = mask; \
		return addBinding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, b, #CLASS); \
	}
// The mask is tested before the flags, and both before a binding is made, so a refused call logs
// one message, returns Maxu32 and leaves the list unchanged.
#define KALVOREN_PROGRAM_ADD_FLAGS(CLASS, KIND) \
	uint32_t CLASS::add##KIND(Shader::Mask mask, BindFlags flags) { \
		if(!validMask(mask, #CLASS, "add" #KIND) || !validFlags(flags, #CLASS, "add" #KIND)) return String::Maxu32; \
		Binding b; \
		b.mask = mask; \
		b.flags = flags; \
		return addBinding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, b, #CLASS); \
	}
// The mask is checked before bindingToSet because that call may grow the list; the other way round
// a bad mask would still leave new empty bindings behind.
#define KALVOREN_PROGRAM_MASK(CLASS, KIND) \
	CLASS &CLASS::set##KIND##Mask(uint32_t index, Shader::Mask mask) { \
		if(!validMask(mask, #CLASS, "set" #KIND "Mask")) return *this; \
		Binding *b = bindingToSet(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, index, #CLASS, "set" #KIND "Mask"); \
		if(b != nullptr) b->mask = mask; \
		return *this; \
	}
// Mask and flags are both checked before the list can grow, and are then written together. For
// tables this can create entries without a size.
#define KALVOREN_PROGRAM_MASK_FLAGS(CLASS, KIND) \
	CLASS &CLASS::set##KIND##Mask(uint32_t index, Shader::Mask mask, BindFlags flags) { \
		if(!validMask(mask, #CLASS, "set" #KIND "Mask") || !validFlags(flags, #CLASS, "set" #KIND "Mask")) return *this; \
		Binding *b = bindingToSet(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, index, #CLASS, "set" #KIND "Mask"); \
		if(b != nullptr) b->mask = mask, b->flags = flags; \
		return *this; \
	}
// MaskNone is returned for a binding with no stages and also for an index past the end; the log
// line tells the two apart.
#define KALVOREN_PROGRAM_GET_MASK(CLASS, KIND) \
	Shader::Mask CLASS::get##KIND##Mask(uint32_t index) const { \
		const Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, index, #CLASS, "get" #KIND "Mask"); \
		return b != nullptr ? b->mask : Shader::MaskNone; \
	}
// Sets a run of bindings; the run must lie inside the list.
#define KALVOREN_PROGRAM_MASKS(CLASS, KIND, EXTRA_PARAMETER, APPLY) \
	CLASS &CLASS::set##KIND##Masks(uint32_t index, uint32_t num, Shader::Mask mask EXTRA_PARAMETER) { \
		ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		if(object == nullptr || !validMask(mask, #CLASS, "set" #KIND "Masks")) return *this; \
		std::vector<Binding> &list = object->state.bindings[Kind##KIND]; \
		if(index > list.size() || num > list.size() - index) { \
			graphicsError(#CLASS "::set" #KIND "Masks(): bindings %u to %u are past %zu", index, index + num, list.size()); \
			return *this; \
		} \
		for(uint32_t i = 0; i < num; i++) { \
			list[index + i].mask = mask; \
			APPLY; \
		} \
		return *this; \
	}
// Returns the union of the masks in the run: a binding seen by the vertex stage and one seen by
// the fragment stage give both bits. An empty run gives no bits. The range test is the same
// wrap-free form as in the setters.
#define KALVOREN_PROGRAM_GET_MASKS(CLASS, KIND) \
	Shader::Mask CLASS::get##KIND##Masks(uint32_t index, uint32_t num) const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		if(object == nullptr) return Shader::MaskNone; \
		const std::vector<Binding> &list = object->state.bindings[Kind##KIND]; \
		if(index > list.size() || num > list.size() - index) { \
			graphicsError(#CLASS "::get" #KIND "Masks(): bindings %u to %u are past %zu", index, index + num, list.size()); \
			return Shader::MaskNone; \
		} \
		uint32_t ret = 0; \
		for(uint32_t i = 0; i < num; i++) ret |= list[index + i].mask; \
		return Shader::Mask(ret); \
	}

// The members for programs with several stages, where a binding must say which stages see it.
// Kernel has a single stage and defines its own add and set members without masks.
#define KALVOREN_PROGRAM_MASKED(CLASS) \
	KALVOREN_PROGRAM_COMMON(CLASS) \
	KALVOREN_PROGRAM_ADD(CLASS, Sampler) \
	KALVOREN_PROGRAM_ADD(CLASS, Texture) \
	KALVOREN_PROGRAM_ADD(CLASS, Surface) \
	KALVOREN_PROGRAM_ADD_FLAGS(CLASS, Uniform) \
	KALVOREN_PROGRAM_ADD_FLAGS(CLASS, Storage) \
	KALVOREN_PROGRAM_ADD(CLASS, Tracing) \
	KALVOREN_PROGRAM_ADD(CLASS, Texel) \
	uint32_t CLASS::addTable(TableType type, uint32_t size, Shader::Mask mask, BindFlags flags) { \
		if(type >= NumTableTypes || size == 0 || !validMask(mask, #CLASS, "addTable") || !validFlags(flags, #CLASS, "addTable")) { \
			graphicsError(#CLASS "::addTable(): invalid table type %u or size %u", uint32_t(type), size); \
			return String::Maxu32; \
		} \
		Binding b; \
		b.type = type, b.size = size, b.mask = mask, b.flags = flags; \
		return addBinding(GraphicsAccess::get<ProgramObject>(*this), KindTable, b, #CLASS); \
	} \
	KALVOREN_PROGRAM_MASK(CLASS, Sampler) \
	KALVOREN_PROGRAM_MASK(CLASS, Texture) \
	KALVOREN_PROGRAM_MASK(CLASS, Surface) \
	KALVOREN_PROGRAM_MASK_FLAGS(CLASS, Uniform) \
	KALVOREN_PROGRAM_MASK_FLAGS(CLASS, Storage) \
	KALVOREN_PROGRAM_MASK(CLASS, Tracing) \
	KALVOREN_PROGRAM_MASK(CLASS, Texel) \
	KALVOREN_PROGRAM_MASK_FLAGS(CLASS, Table) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Sampler) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Texture) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Surface) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Uniform) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Storage) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Tracing) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Texel) \
	KALVOREN_PROGRAM_GET_MASK(CLASS, Table) \
	KALVOREN_PROGRAM_MASKS(CLASS, Sampler, KALVOREN_COMMA bool array, list[index + i].array = array) \
	KALVOREN_PROGRAM_MASKS(CLASS, Texture, KALVOREN_COMMA bool array, list[index + i].array = array) \
	KALVOREN_PROGRAM_MASKS(CLASS, Surface, KALVOREN_COMMA bool array, list[index + i].array = array) \
	KALVOREN_PROGRAM_MASKS(CLASS, Uniform, KALVOREN_COMMA BindFlags flags, list[index + i].flags = flags) \
	KALVOREN_PROGRAM_MASKS(CLASS, Storage, KALVOREN_COMMA BindFlags flags, list[index + i].flags = flags) \
	KALVOREN_PROGRAM_MASKS(CLASS, Tracing, , (void)0) \
	KALVOREN_PROGRAM_MASKS(CLASS, Texel, , (void)0) \
	KALVOREN_PROGRAM_GET_MASKS(CLASS, Sampler) \
	KALVOREN_PROGRAM_GET_MASKS(CLASS, Texture) \
	KALVOREN_PROGRAM_GET_MASKS(CLASS, Surface) \
	KALVOREN_PROGRAM_GET_MASKS(CLASS, Uniform) \
	KALVOREN_PROGRAM_GET_MASKS(CLASS, Storage) \
	KALVOREN_PROGRAM_GET_MASKS(CLASS, Tracing) \
	KALVOREN_PROGRAM_GET_MASKS(CLASS, Texel) \
	CLASS &CLASS::setTableType(uint32_t index, TableType type, uint32_t size, Shader::Mask mask, BindFlags flags) { \
		Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), KindTable, index, #CLASS, "setTableType"); \
		if(b == nullptr || type >= NumTableTypes || size == 0 || !validMask(mask, #CLASS, "setTableType") || !validFlags(flags, #CLASS, "setTableType")) return *this; \
		b->type = type, b->size = size, b->mask = mask, b->flags = flags; \
		return *this; \
	}

// Passes a comma inside a macro argument: KALVOREN_PROGRAM_MASKS splits its arguments before this
// is expanded, so "KALVOREN_COMMA bool array" arrives as one and becomes ", bool array" in the
// parameter list. It has to be defined before KALVOREN_PROGRAM_MASKED is first used, not before it
// is defined.
#define KALVOREN_COMMA ,

// The stage source members; the variable arguments are "Shader::Type type," or nothing, TYPE the
// stage, FITS whether the program holds a stage.
#define KALVOREN_PROGRAM_SOURCE(CLASS, REPLACE, FITS, TYPE, METHOD, CALL, ...) \
	bool CLASS::METHOD(__VA_ARGS__) { \
		return sourceShader(GraphicsAccess::get<ProgramObject>(*this), REPLACE, FITS, TYPE, #CLASS, #METHOD, [&](Shader &s) { return s.CALL; }); \
	}
// Six ways to attach a shader: load from a name or create from memory, each in the general, GLSL
// and SPIR-V form. TYPE is either the parameter called type or a fixed stage, in which case the
// generated members have no type parameter.
#define KALVOREN_PROGRAM_STAGE_SOURCES(CLASS, REPLACE, FITS, TYPE, ...) \
	KALVOREN_PROGRAM_SOURCE(CLASS, REPLACE, FITS, TYPE, loadShader, load(TYPE, name, macros, includes, size), \
		__VA_ARGS__ const char *name, const String &macros, const char **includes, uint32_t size) \
	KALVOREN_PROGRAM_SOURCE(CLASS, REPLACE, FITS, TYPE, loadShaderGLSL, loadGLSL(TYPE, name, macros, includes, size), \
		__VA_ARGS__ const char *name, const String &macros, const char **includes, uint32_t size) \
	KALVOREN_PROGRAM_SOURCE(CLASS, REPLACE, FITS, TYPE, loadShaderSPIRV, loadSPIRV(TYPE, name), __VA_ARGS__ const char *name) \
	KALVOREN_PROGRAM_SOURCE(CLASS, REPLACE, FITS, TYPE, createShader, create(TYPE, src, macros, includes, size), \
		__VA_ARGS__ const char *src, const String &macros, const char **includes, uint32_t size) \
	KALVOREN_PROGRAM_SOURCE(CLASS, REPLACE, FITS, TYPE, createShaderGLSL, createGLSL(TYPE, src, macros, includes, size), \
		__VA_ARGS__ const char *src, const String &macros, const char **includes, uint32_t size) \
	KALVOREN_PROGRAM_SOURCE(CLASS, REPLACE, FITS, TYPE, createShaderSPIRV, createSPIRV(TYPE, data), __VA_ARGS__ const Array<uint32_t> &data)

/*
 * Pipeline
 */
KALVOREN_PROGRAM_DEFINE(Pipeline, "KVPL")
KALVOREN_PROGRAM_MASKED(Pipeline)
KALVOREN_PROGRAM_STAGE_SOURCES(Pipeline, true, pipelineStage, type, Shader::Type type, )

void Pipeline::addShader(Shader &shader, bool owner) {
	// Recorded before the checks, so a call that is then refused appears in the journal as well.
	Journal::record("Pipeline::addShader(Shader, %u)", uint32_t(owner));
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return;
	// An unknown type is let through on purpose of the message: attachShader then reports a shader
	// that is not created instead of one with the wrong stage.
	if(shader.getType() != Shader::TypeUnknown && !pipelineStage(shader.getType())) {
		graphicsError("Pipeline::addShader(): a %s shader has no place in a Pipeline", shader.getTypeName() != nullptr ? shader.getTypeName() : "?");
		return;
	}
	attachShader(object, shader, true, "Pipeline");
}

// The getters return an empty shader when the stage is not attached, or when the handle has no
// object.
#define KALVOREN_PIPELINE_STAGE(NAME, TYPE) \
	Shader Pipeline::NAME() const { return findShader(GraphicsAccess::get<ProgramObject>(*this), Shader::TYPE); }
KALVOREN_PIPELINE_STAGE(getVertexShader, TypeVertex)
KALVOREN_PIPELINE_STAGE(getControlShader, TypeControl)
KALVOREN_PIPELINE_STAGE(getEvaluateShader, TypeEvaluate)
KALVOREN_PIPELINE_STAGE(getGeometryShader, TypeGeometry)
KALVOREN_PIPELINE_STAGE(getFragmentShader, TypeFragment)
KALVOREN_PIPELINE_STAGE(getTaskShader, TypeTask)
KALVOREN_PIPELINE_STAGE(getMeshShader, TypeMesh)
#undef KALVOREN_PIPELINE_STAGE

bool Pipeline::create() {
	// Checks run from the shaders to the layout, the attributes and the depth state, and the first
	// failure returns false. The object is changed only after the last one has passed.
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return false;
	uint32_t mask = maskOf(object);
	// One of the two is enough, since either stage can start a pipeline. A fragment shader is not
	// required here.
	if(!(mask & (Shader::MaskVertex | Shader::MaskMesh))) {
		graphicsError("Pipeline::create(): no vertex or mesh shader");
		return false;
	}
	if(!checkLayout(object, "Pipeline")) return false;
	for(const AttributeState &a : object->state.attributes) {
		// validAttribute has no test for FormatUnknown, which is also the default of
		// AttributeState, so an attribute may be left without a format until this point.
		if(a.format == FormatUnknown || a.format >= FormatNumFormats) {
			graphicsError("Pipeline::create(): an attribute without a format");
			return false;
		}
	}
	// Both depth states start as None, so a pipeline without depth passes with an unknown format.
	// Setting either the mask or the function makes a depth format necessary.
	if((object->state.depth_mask != DepthMaskNone || object->state.depth_func != DepthFuncNone) && !isDepthFormat(object->state.depth_format)) {
		graphicsError("Pipeline::create(): depth is tested without a depth format");
		return false;
	}
	// A platform that is already set on the object is kept.
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	object->created = true;
	return true;
}

// Same contract as binding(): quiet for a null object, a log line for an index past the end, and a
// pointer that lasts until the attribute list changes.
static AttributeState *attribute(ProgramObject *object, uint32_t index, const char *method) {
	if(object == nullptr) return nullptr;
	if(index >= object->state.attributes.size()) {
		graphicsError("Pipeline::%s(): attribute %u is past %zu", method, index, object->state.attributes.size());
		return nullptr;
	}
	return &object->state.attributes[index];
}

// Offset and stride arrive as size_t but are stored in 32 bits. Without the limits an offset of
// 4294967296 would be stored as 0 on a 64-bit platform. The rate is already 32 bits wide and is
// not restricted.
static bool validAttribute(Pipeline::Attribute type, Format format, uint32_t vertex, size_t offset, size_t stride, const char *method) {
	if(type >= Pipeline::NumAttributeTypes || format >= FormatNumFormats || vertex >= Pipeline::MaxVertices || offset > 0xffffffffu ||
		stride > 0xffffffffu) {
		graphicsError("Pipeline::%s(): invalid attribute", method);
		return false;
	}
	return true;
}

uint32_t Pipeline::getNumVertices() const {
	const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	uint32_t ret = 0;
	if(object != nullptr) {
		// The count is one more than the highest index used, so attributes on vertex 0 and 2 give
		// 3 even though nothing uses 1. MaxVertices bounds the index, so the addition cannot wrap.
		for(const AttributeState &a : object->state.attributes) ret = std::max(ret, a.vertex + 1);
	}
	return ret;
}

uint32_t Pipeline::getVertexStride(uint32_t index) const {
	const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object != nullptr) {
		for(const AttributeState &a : object->state.attributes) {
			// Attributes sharing a vertex index are expected to carry the same stride; the first
			// one in the list answers, and later ones are not compared with it.
			if(a.vertex == index) return a.stride;
		}
	}
	return 0;
}

uint32_t Pipeline::getVertexRate(uint32_t index) const {
	const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object != nullptr) {
		for(const AttributeState &a : object->state.attributes) {
			// Picks the attribute the same way as getVertexStride, so the two answers belong
			// together. An index without attributes gives 0, which can also be a stored rate.
			if(a.vertex == index) return a.rate;
		}
	}
	return 0;
}

uint32_t Pipeline::addAttribute(Attribute type, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate) {
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr || !validAttribute(type, format, vertex, offset, stride, "addAttribute")) return String::Maxu32;
	// Keeps the list within MaxAttributes. The arguments were checked just before, so the
	// narrowing casts below lose nothing.
	if(object->state.attributes.size() >= MaxAttributes) {
		graphicsError("Pipeline::addAttribute(): too many attributes");
		return String::Maxu32;
	}
	try {
		object->state.attributes.push_back({type, format, vertex, uint32_t(offset), uint32_t(stride), rate});
	} catch(const std::bad_alloc &) {
		graphicsError("Pipeline::addAttribute(): out of memory");
		return String::Maxu32;
	}
	// The index to pass to the setAttribute family. It stays valid because attributes are only
	// appended or changed in place, until clear() or setParameters() replaces the state.
	return uint32_t(object->state.attributes.size() - 1);
}

Pipeline &Pipeline::setAttribute(uint32_t index, Attribute type, Format format, uint32_t vertex, size_t offset, size_t stride, uint32_t rate) {
	AttributeState *a = attribute(GraphicsAccess::get<ProgramObject>(*this), index, "setAttribute");
	// Replaces the six fields at once. If one argument is invalid, none of them is written.
	if(a != nullptr && validAttribute(type, format, vertex, offset, stride, "setAttribute")) *a = {type, format, vertex, uint32_t(offset), uint32_t(stride), rate};
	return *this;
}

// Setter and getter for one field of an attribute. VALID is an expression on value and is
// evaluated before the cast to the field's type, so a size_t too large for 32 bits is refused and
// not cut. The getters return 0 when the attribute does not exist.
#define KALVOREN_PIPELINE_ATTRIBUTE(SET, GET, TYPE, RESULT, FIELD, VALID) \
	Pipeline &Pipeline::SET(uint32_t index, TYPE value) { \
		AttributeState *a = attribute(GraphicsAccess::get<ProgramObject>(*this), index, #SET); \
		if(a != nullptr) { \
			if(VALID) a->FIELD = decltype(a->FIELD)(value); \
			else graphicsError("Pipeline::" #SET "(): invalid value"); \
		} \
		return *this; \
	} \
	RESULT Pipeline::GET(uint32_t index) const { \
		const AttributeState *a = attribute(GraphicsAccess::get<ProgramObject>(*this), index, #GET); \
		return a != nullptr ? RESULT(a->FIELD) : RESULT(0); \
	}
// The limits repeat those of validAttribute, so that changing a field alone cannot store something
// addAttribute would refuse.
KALVOREN_PIPELINE_ATTRIBUTE(setAttributeType, getAttributeType, Attribute, Pipeline::Attribute, type, value < NumAttributeTypes)
KALVOREN_PIPELINE_ATTRIBUTE(setAttributeFormat, getAttributeFormat, Format, Format, format, value < FormatNumFormats)
KALVOREN_PIPELINE_ATTRIBUTE(setAttributeVertex, getAttributeVertex, uint32_t, uint32_t, vertex, value < MaxVertices)
KALVOREN_PIPELINE_ATTRIBUTE(setAttributeOffset, getAttributeOffset, size_t, uint32_t, offset, value <= 0xffffffffu)
KALVOREN_PIPELINE_ATTRIBUTE(setAttributeStride, getAttributeStride, size_t, uint32_t, stride, value <= 0xffffffffu)
KALVOREN_PIPELINE_ATTRIBUTE(setAttributeRate, getAttributeRate, uint32_t, uint32_t, rate, true)
#undef KALVOREN_PIPELINE_ATTRIBUTE

uint32_t Pipeline::getNumAttributes() const {
	const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	return object != nullptr ? uint32_t(object->state.attributes.size()) : 0;
}

// A setter and getter of one piece of state; values outside their enumeration are refused.
#define KALVOREN_PIPELINE_STATE(SET, GET, TYPE, FIELD, VALID) \
	void Pipeline::SET(TYPE value) { \
		ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		if(object == nullptr) return; \
		if(!(VALID)) { \
			graphicsError("Pipeline::" #SET "(): invalid value %u", uint32_t(value)); \
			return; \
		} \
		object->state.FIELD = value; \
	} \
	TYPE Pipeline::GET() const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		return object != nullptr ? object->state.FIELD : TYPE(0); \
	}
// The last argument is the accepted range: sample counts are 1, 2, 4 or 8, viewports 1 to 16 and
// clip distances up to 8. On a handle without an object a getter returns 0, which differs from
// some defaults: getMultisample() gives 0 there and 1 on a new pipeline.
KALVOREN_PIPELINE_STATE(setPrimitive, getPrimitive, Pipeline::Primitive, primitive, value < NumPrimitiveTypes)
KALVOREN_PIPELINE_STATE(setFillMode, getFillMode, Pipeline::FillMode, fill, value < NumFillModes)
KALVOREN_PIPELINE_STATE(setCullMode, getCullMode, Pipeline::CullMode, cull, value < NumCullModes)
KALVOREN_PIPELINE_STATE(setFrontMode, getFrontMode, Pipeline::FrontMode, front, value < NumFrontModes)
KALVOREN_PIPELINE_STATE(setMultisample, getMultisample, uint32_t, multisample, value == 1 || value == 2 || value == 4 || value == 8)
KALVOREN_PIPELINE_STATE(setSampleMask, getSampleMask, uint32_t, sample_mask, true)
KALVOREN_PIPELINE_STATE(setDepthClip, getDepthClip, bool, switches[0], true)
KALVOREN_PIPELINE_STATE(setDepthReplace, getDepthReplace, bool, switches[1], true)
KALVOREN_PIPELINE_STATE(setScissorTest, getScissorTest, bool, switches[2], true)
KALVOREN_PIPELINE_STATE(setRasterDiscard, getRasterDiscard, bool, switches[3], true)
KALVOREN_PIPELINE_STATE(setSampleShading, getSampleShading, bool, switches[4], true)
KALVOREN_PIPELINE_STATE(setAlphaToCoverage, getAlphaToCoverage, bool, switches[5], true)
KALVOREN_PIPELINE_STATE(setMultisampleRaster, getMultisampleRaster, bool, switches[6], true)
KALVOREN_PIPELINE_STATE(setConservativeRaster, getConservativeRaster, bool, switches[7], true)
KALVOREN_PIPELINE_STATE(setNumViewports, getNumViewports, uint32_t, num_viewports, value >= 1 && value <= 16)
KALVOREN_PIPELINE_STATE(setNumClipDistances, getNumClipDistances, uint32_t, num_clip_distances, value <= 8)
KALVOREN_PIPELINE_STATE(setDepthMask, getDepthMask, Pipeline::DepthMask, depth_mask, value <= (DepthMaskRead | DepthMaskWrite))
KALVOREN_PIPELINE_STATE(setDepthFunc, getDepthFunc, Pipeline::DepthFunc, depth_func, value < NumDepthFunctions)
KALVOREN_PIPELINE_STATE(setDepthFormat, getDepthFormat, Format, depth_format, value == FormatUnknown || isDepthFormat(value))
#undef KALVOREN_PIPELINE_STATE

void Pipeline::setDepthBias(float32_t bias, float32_t slope, float32_t clamp) {
	// The three values are stored together and without a range check; all of them start at 0.
	if(ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this)) {
		object->state.depth_bias = bias;
		object->state.depth_slope = slope;
		object->state.depth_clamp = clamp;
	}
}

// Separate from KALVOREN_PIPELINE_STATE because the three fields have a common setter and need
// getters only.
#define KALVOREN_PIPELINE_FLOAT(GET, FIELD) \
	float32_t Pipeline::GET() const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		return object != nullptr ? object->state.FIELD : 0.0f; \
	}
KALVOREN_PIPELINE_FLOAT(getDepthBias, depth_bias)
KALVOREN_PIPELINE_FLOAT(getDepthSlope, depth_slope)
KALVOREN_PIPELINE_FLOAT(getDepthClamp, depth_clamp)
#undef KALVOREN_PIPELINE_FLOAT

uint32_t Pipeline::getNumTargets() const {
	// The number set by the setColorFormat forms; blend and mask setters do not change it.
	const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	return object != nullptr ? object->state.num_targets : 0;
}

// Applies to one target (growing the count to reach it) or, for Maxu32, to every target.
template <class Apply> static void forTargets(ProgramObject *object, uint32_t index, const char *method, Apply apply) {
	if(object == nullptr) return;
	// Covers the whole array of MaxTargets entries, also those past num_targets, so a target that
	// gets its format later already has the setting.
	if(index == String::Maxu32) {
		for(BlendState &b : object->state.blend) apply(b);
		return;
	}
	if(index >= Pipeline::MaxTargets) {
		graphicsError("Pipeline::%s(): target %u is past %u", method, index, Pipeline::MaxTargets);
		return;
	}
	// The callback edits the entry in place; num_targets is left to setColorFormat.
	apply(object->state.blend[index]);
}

// The three values are judged together, and the log line shows them as numbers since a value out
// of range has no name.
static bool validBlend(Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest, const char *method) {
	if(op >= Pipeline::NumBlendOperations || src >= Pipeline::NumBlendFunctions || dest >= Pipeline::NumBlendFunctions) {
		graphicsError("Pipeline::%s(): invalid blend %u %u %u", method, uint32_t(op), uint32_t(src), uint32_t(dest));
		return false;
	}
	return true;
}

// Common body of the six blend setters; color and alpha choose which half of the state is written.
static void blendTargets(ProgramObject *object, uint32_t index, Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest,
	bool color, bool alpha, const char *method) {
	// Checked once before the loop over targets, so a call for all targets either changes all of
	// them or none.
	if(!validBlend(op, src, dest, method)) return;
	forTargets(object, index, method, [&](BlendState &b) {
		// With setBlendColor only this line runs and the alpha half keeps its values; setBlend
		// runs both lines and gives the halves the same operation and functions.
		if(color) b.color_op = op, b.src_color = src, b.dest_color = dest;
		if(alpha) b.alpha_op = op, b.src_alpha = src, b.dest_alpha = dest;
	});
}

// The two forms of each setter record which of them ran.
#define KALVOREN_PIPELINE_BLEND(NAME, COLOR, ALPHA) \
	void Pipeline::NAME(uint32_t index, BlendOp op, BlendFunc src, BlendFunc dest) { \
		Journal::record("Pipeline::" #NAME "(%u, %u, %u, %u)", index, uint32_t(op), uint32_t(src), uint32_t(dest)); \
		blendTargets(GraphicsAccess::get<ProgramObject>(*this), index, op, src, dest, COLOR, ALPHA, #NAME); \
	} \
	void Pipeline::NAME(BlendOp op, BlendFunc src, BlendFunc dest) { \
		Journal::record("Pipeline::" #NAME "(%u, %u, %u)", uint32_t(op), uint32_t(src), uint32_t(dest)); \
		blendTargets(GraphicsAccess::get<ProgramObject>(*this), String::Maxu32, op, src, dest, COLOR, ALPHA, #NAME); \
	}
// Each line defines a form for one target and a form without an index, which passes Maxu32 and so
// reaches all targets.
KALVOREN_PIPELINE_BLEND(setBlend, true, true)
KALVOREN_PIPELINE_BLEND(setBlendColor, true, false)
KALVOREN_PIPELINE_BLEND(setBlendAlpha, false, true)
#undef KALVOREN_PIPELINE_BLEND

#define KALVOREN_PIPELINE_TARGET_GET(NAME, TYPE, FIELD) \
	Pipeline::TYPE Pipeline::NAME(uint32_t index) const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		if(object == nullptr || index >= MaxTargets) return TYPE(0); \
		return object->state.blend[index].FIELD; \
	}
KALVOREN_PIPELINE_TARGET_GET(getBlendColorOp, BlendOp, color_op)
KALVOREN_PIPELINE_TARGET_GET(getBlendAlphaOp, BlendOp, alpha_op)
KALVOREN_PIPELINE_TARGET_GET(getBlendSrcColorFunc, BlendFunc, src_color)
KALVOREN_PIPELINE_TARGET_GET(getBlendSrcAlphaFunc, BlendFunc, src_alpha)
KALVOREN_PIPELINE_TARGET_GET(getBlendDestColorFunc, BlendFunc, dest_color)
KALVOREN_PIPELINE_TARGET_GET(getBlendDestAlphaFunc, BlendFunc, dest_alpha)
KALVOREN_PIPELINE_TARGET_GET(getColorMask, ColorMask, mask)
#undef KALVOREN_PIPELINE_TARGET_GET

Format Pipeline::getColorFormat(uint32_t index) const {
	const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	// The index is tested before the array is read. FormatUnknown therefore means a target without
	// a format, an index past MaxTargets or a handle without an object.
	return object != nullptr && index < MaxTargets ? object->state.blend[index].format : FormatUnknown;
}

static void colorMask(ProgramObject *object, uint32_t index, Pipeline::ColorMask mask) {
	// The bits of ColorMaskUnknown are accepted beside the color bits, so a caller can store that
	// value as well as a real mask.
	if(mask & ~uint32_t(Pipeline::ColorMaskAll | Pipeline::ColorMaskUnknown)) {
		graphicsError("Pipeline::setColorMask(): invalid mask 0x%x", uint32_t(mask));
		return;
	}
	// Blending and mask share forTargets, so Maxu32 as index has the same meaning in both.
	forTargets(object, index, "setColorMask", [&](BlendState &b) { b.mask = mask; });
}

void Pipeline::setColorMask(uint32_t index, ColorMask mask) {
	Journal::record("Pipeline::setColorMask(%u, %u)", index, uint32_t(mask));
	colorMask(GraphicsAccess::get<ProgramObject>(*this), index, mask);
}

void Pipeline::setColorMask(ColorMask mask) {
	Journal::record("Pipeline::setColorMask(%u)", uint32_t(mask));
	colorMask(GraphicsAccess::get<ProgramObject>(*this), String::Maxu32, mask);
}

void Pipeline::setColorFormat(uint32_t index, Format format) {
	Journal::record("Pipeline::setColorFormat(index %u, format %u)", index, uint32_t(format));
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return;
	// FormatUnknown is accepted and takes the format away from a target. Another format must be a
	// color format and a pixel format at once.
	if(index >= MaxTargets || (format != FormatUnknown && !(isColorFormat(format) && isPixelFormat(format)))) {
		graphicsError("Pipeline::setColorFormat(): invalid target %u or format %u", index, uint32_t(format));
		return;
	}
	object->state.blend[index].format = format;
	// The count grows to include the target and never drops here. On a new pipeline, setting
	// target 2 makes it 3, and targets 0 and 1 stay at FormatUnknown. Clearing the last target's
	// format does not lower it.
	object->state.num_targets = std::max(object->state.num_targets, index + 1);
}

void Pipeline::setColorFormat(Format format, uint32_t num) {
	Journal::record("Pipeline::setColorFormat(format %u, num %u)", uint32_t(format), num);
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return;
	// num may equal MaxTargets because it is a count, while the form with an index must stay below
	// it.
	if(num > MaxTargets || (format != FormatUnknown && !(isColorFormat(format) && isPixelFormat(format)))) {
		graphicsError("Pipeline::setColorFormat(): invalid format %u for %u targets", uint32_t(format), num);
		return;
	}
	for(uint32_t i = 0; i < num; i++) object->state.blend[i].format = format;
	// Sets the count exactly, so this form can also reduce it: after three targets, num 1 leaves
	// one. Entries past num keep their old format in the array but are no longer counted, and num
	// 0 leaves no color targets.
	object->state.num_targets = num;
}

// One message covers the function and the three operations, so the caller's name in it is what
// helps to find the wrong value.
static bool validStencil(Pipeline::StencilFunc func, Pipeline::StencilOp a, Pipeline::StencilOp b, Pipeline::StencilOp c, const char *method) {
	if(func >= Pipeline::NumStencilFunctions || a >= Pipeline::NumStencilOperations || b >= Pipeline::NumStencilOperations ||
		c >= Pipeline::NumStencilOperations) {
		graphicsError("Pipeline::%s(): invalid stencil function or operation", method);
		return false;
	}
	return true;
}

// Writes the faces from first up to first + count, which must stay within the two faces; the macro
// below passes 0 and 2, 0 and 1, or 1 and 1.
static void stencilFaces(ProgramObject *object, uint32_t first, uint32_t count, Pipeline::StencilFunc func, Pipeline::StencilOp fail_op,
	Pipeline::StencilOp dfail_op, Pipeline::StencilOp dpass_op, const char *method) {
	if(object == nullptr || !validStencil(func, fail_op, dfail_op, dpass_op, method)) return;
	// The whole struct is assigned, so the face's own mask is passed back in; leaving it out would
	// undo an earlier setStencilMask. The faces may have different masks, hence i and not first.
	for(uint32_t i = first; i < first + count; i++) object->state.stencil[i] = {object->state.stencil[i].mask, func, fail_op, dfail_op, dpass_op};
}

// first and count of the faces set: back is 0, front is 1
#define KALVOREN_PIPELINE_STENCIL(SUFFIX, FIRST, COUNT) \
	void Pipeline::setStencil##SUFFIX##Mask(uint32_t mask) { \
		if(ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this)) { \
			for(uint32_t i = FIRST; i < FIRST + COUNT; i++) object->state.stencil[i].mask = mask; \
		} \
	} \
	void Pipeline::setStencil##SUFFIX##Func(StencilFunc func, StencilOp fail_op, StencilOp dfail_op, StencilOp dpass_op) { \
		Journal::record("Pipeline::setStencil" #SUFFIX "Func(%u, %u, %u, %u)", uint32_t(func), uint32_t(fail_op), uint32_t(dfail_op), uint32_t(dpass_op)); \
		stencilFaces(GraphicsAccess::get<ProgramObject>(*this), FIRST, COUNT, func, fail_op, dfail_op, dpass_op, "setStencil" #SUFFIX "Func"); \
	} \
	void Pipeline::setStencil##SUFFIX##Func(StencilFunc func, StencilOp dpass_op) { \
		Journal::record("Pipeline::setStencil" #SUFFIX "Func(%u, %u)", uint32_t(func), uint32_t(dpass_op)); \
		stencilFaces(GraphicsAccess::get<ProgramObject>(*this), FIRST, COUNT, func, StencilOpKeep, StencilOpKeep, dpass_op, "setStencil" #SUFFIX "Func"); \
	}
// The empty suffix gives the members that set both faces, setStencilMask and setStencilFunc; the
// other two lines set one face each.
KALVOREN_PIPELINE_STENCIL(, 0, 2)
KALVOREN_PIPELINE_STENCIL(Back, 0, 1)
KALVOREN_PIPELINE_STENCIL(Front, 1, 1)
#undef KALVOREN_PIPELINE_STENCIL

#define KALVOREN_PIPELINE_STENCIL_GET(NAME, TYPE, FACE, FIELD) \
	TYPE Pipeline::NAME() const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		return object != nullptr ? object->state.stencil[FACE].FIELD : TYPE(0); \
	}
KALVOREN_PIPELINE_STENCIL_GET(getStencilBackMask, uint32_t, 0, mask)
KALVOREN_PIPELINE_STENCIL_GET(getStencilBackFunc, Pipeline::StencilFunc, 0, func)
KALVOREN_PIPELINE_STENCIL_GET(getStencilBackFailOp, Pipeline::StencilOp, 0, fail_op)
KALVOREN_PIPELINE_STENCIL_GET(getStencilBackDepthFailOp, Pipeline::StencilOp, 0, dfail_op)
KALVOREN_PIPELINE_STENCIL_GET(getStencilBackDepthPassOp, Pipeline::StencilOp, 0, dpass_op)
KALVOREN_PIPELINE_STENCIL_GET(getStencilFrontMask, uint32_t, 1, mask)
KALVOREN_PIPELINE_STENCIL_GET(getStencilFrontFunc, Pipeline::StencilFunc, 1, func)
KALVOREN_PIPELINE_STENCIL_GET(getStencilFrontFailOp, Pipeline::StencilOp, 1, fail_op)
KALVOREN_PIPELINE_STENCIL_GET(getStencilFrontDepthFailOp, Pipeline::StencilOp, 1, dfail_op)
KALVOREN_PIPELINE_STENCIL_GET(getStencilFrontDepthPassOp, Pipeline::StencilOp, 1, dpass_op)
#undef KALVOREN_PIPELINE_STENCIL_GET

/*
 * Kernel
 */
KALVOREN_PROGRAM_DEFINE(Kernel, "KVKN")
KALVOREN_PROGRAM_COMMON(Kernel)
KALVOREN_PROGRAM_STAGE_SOURCES(Kernel, true, kernelStage, Shader::TypeCompute, )

void Kernel::setShader(Shader &shader, bool owner) {
	// As in Pipeline::addShader, the journal entry comes before the checks.
	Journal::record("Kernel::setShader(Shader, %u)", uint32_t(owner));
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return;
	// Stricter than Pipeline::addShader: a shader of unknown type is also refused here, with this
	// message.
	if(!kernelStage(shader.getType())) {
		graphicsError("Kernel::setShader(): not a compute shader");
		return;
	}
	// Replacing is on and compute is the one stage let in, so a kernel holds at most one shader
	// and a second call swaps it.
	attachShader(object, shader, true, "Kernel");
}

Shader Kernel::getComputeShader() const { return findShader(GraphicsAccess::get<ProgramObject>(*this), Shader::TypeCompute); }

// set##KIND##s changes the length of the list: a smaller number drops bindings from the end, a
// larger one appends defaults, and those that remain keep their settings. The Uniform and Storage
// forms use assign instead, which rewrites the whole list with the given flags.
#define KALVOREN_KERNEL_KIND(KIND) \
	uint32_t Kernel::add##KIND() { return addBinding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, Binding(), "Kernel"); } \
	Kernel &Kernel::set##KIND##s(uint32_t num) { \
		ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		if(object == nullptr) return *this; \
		if(num > Command::MaxBindings) { \
			graphicsError("Kernel::set" #KIND "s(): too many bindings %u", num); \
			return *this; \
		} \
		try { \
			object->state.bindings[Kind##KIND].resize(num); \
		} catch(const std::bad_alloc &) { \
			graphicsError("Kernel::set" #KIND "s(): out of memory"); \
		} \
		return *this; \
	}
// These kinds have no flags, so a new binding is a plain default one. Its mask stays at MaskNone,
// as the kernel has a single stage and no mask setters.
KALVOREN_KERNEL_KIND(Sampler)
KALVOREN_KERNEL_KIND(Texture)
KALVOREN_KERNEL_KIND(Surface)
KALVOREN_KERNEL_KIND(Tracing)
KALVOREN_KERNEL_KIND(Texel)
#undef KALVOREN_KERNEL_KIND

#define KALVOREN_KERNEL_FLAGS_KIND(KIND) \
	uint32_t Kernel::add##KIND(BindFlags flags) { \
		if(!validFlags(flags, "Kernel", "add" #KIND)) return String::Maxu32; \
		Binding b; \
		b.flags = flags; \
		return addBinding(GraphicsAccess::get<ProgramObject>(*this), Kind##KIND, b, "Kernel"); \
	} \
	Kernel &Kernel::set##KIND##s(uint32_t num, BindFlags flags) { \
		ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		if(object == nullptr || !validFlags(flags, "Kernel", "set" #KIND "s")) return *this; \
		if(num > Command::MaxBindings) { \
			graphicsError("Kernel::set" #KIND "s(): too many bindings %u", num); \
			return *this; \
		} \
		Binding b; \
		b.flags = flags; \
		try { \
			object->state.bindings[Kind##KIND].assign(num, b); \
		} catch(const std::bad_alloc &) { \
			graphicsError("Kernel::set" #KIND "s(): out of memory"); \
		} \
		return *this; \
	}
KALVOREN_KERNEL_FLAGS_KIND(Uniform)
KALVOREN_KERNEL_FLAGS_KIND(Storage)
#undef KALVOREN_KERNEL_FLAGS_KIND

uint32_t Kernel::addTable(TableType type, uint32_t size) {
	// A size of 0 is refused at once, since checkLayout would otherwise fail the later create().
	if(type >= NumTableTypes || size == 0) {
		graphicsError("Kernel::addTable(): invalid table type %u or size %u", uint32_t(type), size);
		return String::Maxu32;
	}
	Binding b;
	b.type = type;
	b.size = size;
	return addBinding(GraphicsAccess::get<ProgramObject>(*this), KindTable, b, "Kernel");
}

Kernel &Kernel::setTableType(uint32_t index, TableType type, uint32_t size, BindFlags flags) {
	Binding *b = binding(GraphicsAccess::get<ProgramObject>(*this), KindTable, index, "Kernel", "setTableType");
	// The index is logged by binding() and bad flags by validFlags. The binding is written after
	// the whole test, so type, size and flags change together or not at all.
	if(b == nullptr || type >= NumTableTypes || size == 0 || !validFlags(flags, "Kernel", "setTableType")) return *this;
	b->type = type, b->size = size, b->flags = flags;
	return *this;
}

bool Kernel::create() {
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return false;
	// Covers both a missing shader and one that is attached but not compiled, because findShader
	// returns an empty shader when there is none.
	if(!getComputeShader().isCreated()) {
		graphicsError("Kernel::create(): no compute shader");
		return false;
	}
	// The shader was tested above, so what this adds for a kernel is the check for tables of size
	// 0.
	if(!checkLayout(object, "Kernel")) return false;
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	object->created = true;
	return true;
}

void Kernel::setGroupSize(uint32_t width, uint32_t height, uint32_t depth) {
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return;
	// Each axis has a limit and so has the product. 32x32x1 gives 1024 and passes; 32x32x2 fits on
	// each axis but gives 2048 and is refused. Zero is excluded because a group must hold at least
	// one invocation.
	if(width == 0 || height == 0 || depth == 0 || width > 1024 || height > 1024 || depth > 64 || uint64_t(width) * height * depth > 1024) {
		graphicsError("Kernel::setGroupSize(): invalid group size %ux%ux%u", width, height, depth);
		return;
	}
	// Written after the check of all three, so a refused call leaves the previous size complete.
	object->state.group_size[0] = width;
	object->state.group_size[1] = height;
	object->state.group_size[2] = depth;
}

// Returns 0 on a handle without an object, a value that setGroupSize never stores.
#define KALVOREN_KERNEL_GROUP(NAME, AXIS) \
	uint32_t Kernel::NAME() const { \
		const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this); \
		return object != nullptr ? object->state.group_size[AXIS] : 0; \
	}
KALVOREN_KERNEL_GROUP(getGroupSizeX, 0)
KALVOREN_KERNEL_GROUP(getGroupSizeY, 1)
KALVOREN_KERNEL_GROUP(getGroupSizeZ, 2)
#undef KALVOREN_KERNEL_GROUP

/*
 * Traversal
 */
KALVOREN_PROGRAM_DEFINE(Traversal, "KVTR")
KALVOREN_PROGRAM_MASKED(Traversal)
KALVOREN_PROGRAM_STAGE_SOURCES(Traversal, false, traversalStage, type, Shader::Type type, )

void Traversal::addShader(Shader &shader, bool owner) {
	Journal::record("Traversal::addShader(Shader, %u)", uint32_t(owner));
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return;
	// There is no case for an unknown type here; whatever lies outside the ray tracing run gets
	// the same message.
	if(!traversalStage(shader.getType())) {
		graphicsError("Traversal::addShader(): not a ray-tracing shader");
		return;
	}
	// Replacing is off because a traversal may need several shaders of one stage, such as hit
	// shaders for different materials. Attaching the same shader twice therefore gives two
	// entries.
	attachShader(object, shader, false, "Traversal");
}

// Finds the first one; create() makes sure that there is exactly one.
Shader Traversal::getRayGenShader() const { return findShader(GraphicsAccess::get<ProgramObject>(*this), Shader::TypeRayGen); }

bool Traversal::create() {
	ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	if(object == nullptr) return false;
	// Counted in a loop because the shaders are appended without replacing, so a second
	// ray-generation shader is not noticed when it is attached.
	uint32_t raygen = 0;
	for(const Shader &shader : object->state.shaders) {
		if(shader.getType() == Shader::TypeRayGen) raygen++;
		// Relies on the ray tracing stages following the others in Shader::Type, as traversalStage
		// does.
		if(shader.getType() < Shader::TypeRayGen) {
			graphicsError("Traversal::create(): a %s shader", shader.getTypeName());
			return false;
		}
	}
	// Both none and more than one are refused, and the number in the message tells which it was.
	if(raygen != 1) {
		graphicsError("Traversal::create(): %u ray-generation shaders", raygen);
		return false;
	}
	if(!checkLayout(object, "Traversal")) return false;
	// The setter stores the depth unchecked, so the range 1 to MaxRecursionDepth is enforced here.
	// The default of 1 passes.
	if(object->state.recursion_depth == 0 || object->state.recursion_depth > MaxRecursionDepth) {
		graphicsError("Traversal::create(): invalid recursion depth %u", object->state.recursion_depth);
		return false;
	}
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	object->created = true;
	return true;
}

void Traversal::setRecursionDepth(uint32_t depth) {
	// A value out of range is kept and is returned by getRecursionDepth(); it shows as an error in
	// create().
	if(ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this)) object->state.recursion_depth = depth;
}

uint32_t Traversal::getRecursionDepth() const {
	const ProgramObject *object = GraphicsAccess::get<ProgramObject>(*this);
	// 0 for a handle without an object, a depth that create() would refuse.
	return object != nullptr ? object->state.recursion_depth : 0;
}

} // namespace Kalvoren
