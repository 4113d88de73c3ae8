/*
 * Turns shader text or SPIR-V words into the words a Shader handle holds, and keeps the
 * process-wide macros, named includes and compile cache. Text goes through makeSource(), which
 * gathers macros and include directories, then through the cache or compileShader(), and build()
 * stores the result in the ShaderObject. Ready-made SPIR-V skips those steps and is validated by
 * takeSPIRV(). The shared tables are reached under one lock, which is let go before a compile.
 * ShaderCompiler works on the same object and gives out its words or their translation, so a load
 * or create call must succeed first.
 */
#include "source/ForkLock.h"
#include "source/SmallFile.h"
#include "source/StreamBytes.h"
#include "source/graphics/Objects.h"
#include "source/graphics/ShaderCompiler.h"

#include <cctype>
#include <map>
#include <mutex>
#include <optional>

namespace Kalvoren {

namespace {

// Indexed by Shader::Type, so the order must follow that enum. A name left out would shift the
// later ones and leave a null at the end.
const char *const shader_type_names[Shader::NumTypes] = {"Unknown", "Vertex", "Control", "Evaluate", "Geometry", "Fragment", "Compute",
	"Task", "Mesh", "RayGen", "RayMiss", "Closest", "FirstHit", "Intersection", "Callable"};
// Runs parallel to the names above. The null first entry is what makes makeSource() add no stage
// macro for an unknown type.
const char *const shader_stage_macros[Shader::NumTypes] = {nullptr, "VERTEX_SHADER", "CONTROL_SHADER", "EVALUATE_SHADER", "GEOMETRY_SHADER",
	"FRAGMENT_SHADER", "COMPUTE_SHADER", "TASK_SHADER", "MESH_SHADER", "RAYGEN_SHADER", "RAYMISS_SHADER", "CLOSEST_SHADER",
	"FIRSTHIT_SHADER", "INTERSECTION_SHADER", "CALLABLE_SHADER"};

// One slot for each offset setter further down, indices 0 to 7. saveState() writes the whole
// array, so changing the count changes the length of a saved shader.
enum : uint32_t { NumOffsets = 8 };

// The state behind a Shader handle. clone() uses the copy constructor, so a new field is copied
// without further work, but clear() and saveState() name their fields one by one and need a
// decision for it.
struct ShaderObject final : GraphicsObject {
	SharedObject *clone() const override { return new ShaderObject(*this); }
	ShaderObject() = default;
	ShaderObject(const ShaderObject &other) = default;
	Shader::Type type = Shader::TypeUnknown;
	// True once words holds a compiled or validated module. getBinary() and getSource() give
	// nothing while it is false.
	bool created = false;
	String macros;
	std::vector<uint32_t> words;
	int32_t offsets[NumOffsets] = {};
	uint32_t patch_size = 0, input_size = 0, output_size = 0;
	ShaderCompiler::Flags flags = ShaderCompiler::FlagNone;
};

// The process-wide tables; never destroyed, so shaders compiled at exit still find them.
struct ShaderTables {
	// Guards all the fields below. Code that needs them for longer copies them out under the lock
	// and works on the copy.
	ForkLock mutex;
	// A list and not a map, because its order becomes the order of the "#define" lines and so part
	// of the cache key: the same macros set in another order give another key.
	std::vector<std::pair<std::string, std::string>> macros;
	std::map<std::string, std::string> includes;
	// Empty means that the cache is off: build() then neither looks up nor stores words.
	std::string cache_name;
	// Words by the text that cacheKey() makes.
	std::map<std::string, std::vector<uint32_t>> cache;
};

ShaderTables &tables() {
	// The language runs this initialisation once even when two threads arrive together, so both
	// get the same tables and the same lock.
	static ShaderTables *ret = new ShaderTables();
	return *ret;
}

// Names end up directly in "#define" lines, hence the check: "_A1" passes, "1A" and "" do not. The
// casts to uint8_t matter because the cctype functions are undefined for a negative char, such as
// a byte of UTF-8 text.
bool isIdentifier(const std::string &name) {
	if(name.empty() || !(std::isalpha(uint8_t(name[0])) || name[0] == '_')) return false;
	for(char c : name) {
		if(!(std::isalnum(uint8_t(c)) || c == '_')) return false;
	}
	return true;
}

// A later definition of a name takes the place of an earlier one (a macro text over the table).
void defineMacro(std::vector<std::pair<std::string, std::string>> &macros, const std::string &name, const std::string &value) {
	// The value is replaced where it stands, so the order is kept: A=1 B=2 followed by A=3 gives
	// A=3 B=2.
	for(auto &macro : macros) {
		if(macro.first == name) {
			macro.second = value;
			return;
		}
	}
	macros.emplace_back(name, value);
}

// "NAME=VALUE NAME ..." split by blanks, commas or semicolons; false on a name that is no identifier.
bool parseMacros(const char *text, std::vector<std::pair<std::string, std::string>> &macros) {
	if(text == nullptr) return true;
	std::string token;
	auto flush = [&]() {
		// Neighbouring separators, as in "A=1, B", produce empty tokens, which are skipped rather
		// than refused.
		if(token.empty()) return true;
		size_t eq = token.find('=');
		// The first '=' splits the token: "A=B=C" gives the value "B=C", and "A" alone gives an
		// empty value since find() returns npos and substr() then takes the whole token. "=1" has
		// an empty name and fails the check below.
		std::string name = token.substr(0, eq), value = eq == std::string::npos ? "" : token.substr(eq + 1);
		token.clear();
		if(!isIdentifier(name)) return false;
		defineMacro(macros, name, value);
		return true;
	};
	for(const char *s = text;; s++) {
		// The terminating zero counts as a separator too, so the last token is flushed before the
		// loop ends. On a bad name the tokens before it are already in macros, so a caller that
		// must not keep half a list parses into one of its own.
		if(*s == 0 || *s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == ',' || *s == ';') {
			if(!flush()) return false;
			if(*s == 0) break;
		} else {
			token += *s;
		}
	}
	return true;
}

std::string defines(const std::vector<std::pair<std::string, std::string>> &macros) {
	std::string ret;
	for(const auto &macro : macros) ret += "#define " + macro.first + " " + macro.second + "\n";
	return ret;
}

// A shader source: the engine's text takes the macro table and the stage macro, GLSL only the given macros.
bool makeSource(ShaderSource &source, const char *text, const String &macros, const char **includes, uint32_t size, Shader::Type type,
	bool engine_text, const std::string &directory, std::string &error) {
	std::vector<std::pair<std::string, std::string>> list;
	// The table is copied under the lock and the given macros are then laid over the copy, so they
	// win for this source without changing the table.
	if(engine_text) {
		ShaderTables &t = tables();
		std::lock_guard<ForkLock> guard(t.mutex);
		list = t.macros;
	}
	if(!parseMacros(macros.get(), list)) {
		error = std::string("invalid macros \"") + macros.get() + "\"";
		return false;
	}
	// Added last, so it wins over a macro of the same name from the table or the caller: a
	// fragment shader has FRAGMENT_SHADER as 1 even if 0 was passed in.
	if(engine_text && type < Shader::NumTypes && shader_stage_macros[type] != nullptr) defineMacro(list, shader_stage_macros[type], "1");
	source.text = text;
	source.preamble = defines(list);
	// A null array is accepted whatever size says, and null entries are passed over.
	for(uint32_t i = 0; includes != nullptr && i < size; i++) {
		if(includes[i] != nullptr) source.directories.emplace_back(includes[i]);
	}
	// The directory of the shader's own file comes after the caller's directories.
	if(!directory.empty()) source.directories.push_back(directory);
	return true;
}

std::string directoryOf(const char *name) {
	std::string path = name;
	size_t slash = path.find_last_of('/');
	// "a/b.glsl" gives "a", and "b.glsl" gives "." for the working directory.
	return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Shader files are small; a larger one (or an endless device) is refused rather than read.
constexpr size_t MaxFileSize = 16 << 20;

bool readText(const char *name, std::string &text, const char *method) {
	if(!readSmallFile(name, MaxFileSize, text)) {
		graphicsError("Shader::%s(): can't open \"%s\"", method, journalText(name));
		return false;
	}
	// Text of exactly 16 << 20 = 16777216 bytes still passes; one byte more is refused.
	if(text.size() > MaxFileSize) {
		graphicsError("Shader::%s(): \"%s\" is larger than %zu bytes", method, name, MaxFileSize);
		return false;
	}
	return true;
}

std::string cacheKey(Shader::Type type, const ShaderSource &source) {
	// The preamble is part of the key, so a changed macro leads to a new compile. Type 1 with the
	// macro A=1 gives "1", a line break, "#define A 1", two line breaks and then the text.
	return std::to_string(uint32_t(type)) + "\n" + source.preamble + "\n" + source.text;
}

// Compiles into the shader object; on failure the object is left as it was.
bool build(ShaderObject *object, Shader::Type type, const char *text, const String &macros, const char **includes, uint32_t size, bool engine_text,
	const char *name, const char *method) {
	if(object == nullptr) return false;
	if(text == nullptr || *text == 0) {
		graphicsError("Shader::%s(): empty source", method);
		return false;
	}
	// Must come before the type is used as an index into the stage macros.
	if(type == Shader::TypeUnknown || type >= Shader::NumTypes) {
		graphicsError("Shader::%s(): unknown shader type %u", method, uint32_t(type));
		return false;
	}
	ShaderSource source;
	std::string error;
	std::vector<uint32_t> words;
	// Without a name, as for the create calls, the directory stays empty and only the caller's
	// include directories are added. A failure here leaves its reason in error and is logged
	// together with compile errors below.
	bool ok = makeSource(source, text, macros, includes, size, type, engine_text, name != nullptr ? directoryOf(name) : std::string(), error);
	ShaderTables &t = tables();
	std::string key;
	bool cached = false;
	if(ok) {
		// The lock covers only the lookup, and the words are copied out. The compile runs without
		// it, so other threads can go on; two of them may compile the same source at once, and the
		// later one then stores its words over the earlier.
		std::lock_guard<ForkLock> guard(t.mutex);
		if(!t.cache_name.empty()) {
			key = cacheKey(type, source);
			auto it = t.cache.find(key);
			if(it != t.cache.end()) words = it->second, cached = true;
		}
	}
	if(ok && !cached) ok = compileShader(type, source, words, error);
	if(!ok) {
		graphicsError("Shader::%s(): %s shader: %s", method, Shader::getTypeName(type), error.c_str());
		return false;
	}
	// A key was made only if the cache was on at the lookup, so this test also covers a cache that
	// is off.
	if(!key.empty() && !cached) {
		std::lock_guard<ForkLock> guard(t.mutex);
		t.cache[key] = words;
	}
	object->type = type;
	object->words.swap(words);
	object->macros = macros;
	object->name = name != nullptr ? String(name) : String();
	object->created = true;
	// A platform that the object already has is kept.
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	return true;
}

// into the open that was there as the save began
bool writeAll(const StreamBytes::Writes &stream, const void *src, size_t size) { return stream.write(src, size); }
// of the open that was there as the load began
bool readAll(const StreamBytes::Reads &stream, void *dest, size_t size) { return stream.read(dest, size) == size; }
bool writeText(const StreamBytes::Writes &stream, const std::string &text) {
	// The length goes first as four bytes and no terminator follows: "abc" takes 7 bytes.
	uint32_t size = uint32_t(text.size());
	return writeAll(stream, &size, sizeof(size)) && writeAll(stream, text.data(), size);
}
// A stream's claim of a size is believed only as far as its bytes go: they are read in steps.
bool readBytes(const StreamBytes::Reads &stream, std::string &bytes, size_t size) {
	constexpr size_t Step = 1 << 20;
	bytes.clear();
	while(bytes.size() < size) {
		// A size of 2.5 MiB is read as 1, 1 and 0.5 MiB. If a stream of ten bytes claims 1 GiB,
		// the string is resized to the first 1 MiB only before the read fails.
		size_t done = bytes.size(), step = std::min(Step, size - done);
		bytes.resize(done + step);
		if(!readAll(stream, bytes.data() + done, step)) return false;
	}
	return true;
}
bool readText(const StreamBytes::Reads &stream, std::string &text) {
	uint32_t size = 0;
	// The length is compared with the limit before any of the text is read.
	return readAll(stream, &size, sizeof(size)) && size <= Buffer::MaxSize && readBytes(stream, text, size);
}

// Runs an engine call that allocates: running out of memory fails it with a log line.
template <class Call> bool guarded(const char *method, Call call) {
	// A lock_guard taken inside the call is released while the exception unwinds, so the error
	// below is logged without the tables' lock.
	try {
		return call();
	} catch(const std::exception &) {
		graphicsError("Shader::%s(): out of memory", method);
		return false;
	}
}

} // namespace

// Hands out a copy, so the caller can expand it without holding the lock. src is left untouched
// when the name is not there.
bool findNamedInclude(const std::string &name, std::string &src) {
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	auto it = t.includes.find(name);
	if(it == t.includes.end()) return false;
	src = it->second;
	return true;
}

KALVOREN_HANDLE_DEFINE(Shader, ShaderObject)
KALVOREN_HANDLE_HEAD(Shader, ShaderObject)

void Shader::clear() {
	ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	if(object == nullptr) return;
	// Offsets, sizes and flags are settings rather than compile results and stay as they were.
	object->type = TypeUnknown;
	object->created = false;
	object->words.clear();
	object->macros.clear();
	object->name.clear();
}

bool Shader::isCreated() const {
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	return object != nullptr && object->created;
}

bool Shader::saveState(Stream &stream) const {
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	if(object == nullptr) return false;
	// The word count stands in the header, while name and macros carry their own lengths. A reader
	// has to take the parts in the order they are written here.
	uint32_t header[] = {0x5348564bu, 1u, uint32_t(object->type), uint32_t(object->created), object->patch_size, object->input_size,
		object->output_size, uint32_t(object->words.size())};
	const StreamBytes::Writes parts(StreamBytes::Access::of(stream));
	return writeAll(parts, header, sizeof(header)) && writeAll(parts, object->offsets, sizeof(object->offsets)) &&
		writeText(parts, object->name.get()) && writeText(parts, object->macros.get()) &&
		writeAll(parts, object->words.data(), object->words.size() * sizeof(uint32_t));
}

Shader::Type Shader::getType() const {
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	return object != nullptr ? object->type : TypeUnknown;
}

const char *Shader::getTypeName() const { return getTypeName(getType()); }
// Null for a type out of range, so a caller must check before printing it.
const char *Shader::getTypeName(Type type) { return type < NumTypes ? shader_type_names[type] : nullptr; }

String Shader::getName() const {
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	return object != nullptr ? object->name : String();
}

String Shader::getMacros() const {
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	return object != nullptr ? object->macros : String();
}

// Defines a setter and a getter for one field. On a handle without an object the setter does
// nothing and the getter returns 0. build() does not read these fields, so setting one after a
// compile leaves the words alone.
#define KALVOREN_SHADER_VALUE(SET, GET, TYPE, FIELD) \
	void Shader::SET(TYPE value) { \
		if(ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this)) object->FIELD = value; \
	} \
	TYPE Shader::GET() const { \
		const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this); \
		return object != nullptr ? object->FIELD : 0; \
	}
// The indices are also the order in which saveState() writes the offsets, so renumbering them
// changes the saved layout.
KALVOREN_SHADER_VALUE(setSamplerOffset, getSamplerOffset, int32_t, offsets[0])
KALVOREN_SHADER_VALUE(setTextureOffset, getTextureOffset, int32_t, offsets[1])
KALVOREN_SHADER_VALUE(setSurfaceOffset, getSurfaceOffset, int32_t, offsets[2])
KALVOREN_SHADER_VALUE(setUniformOffset, getUniformOffset, int32_t, offsets[3])
KALVOREN_SHADER_VALUE(setStorageOffset, getStorageOffset, int32_t, offsets[4])
KALVOREN_SHADER_VALUE(setTracingOffset, getTracingOffset, int32_t, offsets[5])
KALVOREN_SHADER_VALUE(setTexelOffset, getTexelOffset, int32_t, offsets[6])
KALVOREN_SHADER_VALUE(setTableOffset, getTableOffset, int32_t, offsets[7])
KALVOREN_SHADER_VALUE(setPatchSize, getPatchSize, uint32_t, patch_size)
KALVOREN_SHADER_VALUE(setInputSize, getInputSize, uint32_t, input_size)
KALVOREN_SHADER_VALUE(setOutputSize, getOutputSize, uint32_t, output_size)
#undef KALVOREN_SHADER_VALUE

bool Shader::load(Type type, const char *name, const String &macros, const char **includes, uint32_t size) {
	Journal::record("Shader::load(%u, %s, %s, %u)", uint32_t(type), journalText(name), macros.get(), size);
	return guarded("load", [&] {
		std::string text;
		if(!readText(name, text, "load")) return false;
		// The name is passed along so that includes are also searched beside the file and
		// getName() can return it.
		return build(GraphicsAccess::get<ShaderObject>(*this), type, text.c_str(), macros, includes, size, true, name, "load");
	});
}

bool Shader::create(Type type, const char *src, const String &macros, const char **includes, uint32_t size) {
	Journal::record("Shader::create(%u, src, %s, %u)", uint32_t(type), macros.get(), size);
	return guarded("create", [&] {
		return build(GraphicsAccess::get<ShaderObject>(*this), type, src, macros, includes, size, true, nullptr, "create");
	});
}

bool Shader::loadGLSL(Type type, const char *name, const String &macros, const char **includes, uint32_t size) {
	Journal::record("Shader::loadGLSL(%u, %s, %s, %u)", uint32_t(type), journalText(name), macros.get(), size);
	return guarded("loadGLSL", [&] {
		std::string text;
		if(!readText(name, text, "loadGLSL")) return false;
		return build(GraphicsAccess::get<ShaderObject>(*this), type, text.c_str(), macros, includes, size, false, name, "loadGLSL");
	});
}

bool Shader::createGLSL(Type type, const char *src, const String &macros, const char **includes, uint32_t size) {
	Journal::record("Shader::createGLSL(%u, src, %s, %u)", uint32_t(type), macros.get(), size);
	return guarded("createGLSL", [&] {
		return build(GraphicsAccess::get<ShaderObject>(*this), type, src, macros, includes, size, false, nullptr, "createGLSL");
	});
}

static bool takeSPIRV(ShaderObject *object, Shader::Type type, std::vector<uint32_t> words, const char *name, const char *method) {
	if(object == nullptr) return false;
	std::string error;
	// Both checks report through error, and the object is changed only if that is still empty. The
	// type is tested first, so validateShader() never sees an unknown one and never accepts an
	// entry point of just any stage.
	if(type == Shader::TypeUnknown || type >= Shader::NumTypes) error = "unknown shader type " + std::to_string(uint32_t(type));
	else validateShader(type, words, error);
	if(!error.empty()) {
		graphicsError("Shader::%s(): %s", method, error.c_str());
		return false;
	}
	object->type = type;
	object->words.swap(words);
	// Words that arrive ready-made have no macros, so those of an earlier compile are dropped.
	object->macros.clear();
	object->name = name != nullptr ? String(name) : String();
	object->created = true;
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	return true;
}

bool Shader::loadSPIRV(Type type, const char *name) {
	Journal::record("Shader::loadSPIRV(%u, %s)", uint32_t(type), journalText(name));
	return guarded("loadSPIRV", [&] {
		std::string text;
		if(!readText(name, text, "loadSPIRV")) return false;
		// A file of 10 bytes leaves 2 over and is refused; otherwise the copy below would drop
		// them.
		if(text.size() % sizeof(uint32_t) != 0) {
			graphicsError("Shader::loadSPIRV(): \"%s\" is no whole number of words", name);
			return false;
		}
		std::vector<uint32_t> words(text.size() / sizeof(uint32_t));
		// Copied rather than cast, since the string's bytes need not be aligned for uint32_t. The
		// words are taken in the machine's byte order.
		std::memcpy(words.data(), text.data(), words.size() * sizeof(uint32_t));
		return takeSPIRV(GraphicsAccess::get<ShaderObject>(*this), type, std::move(words), name, "loadSPIRV");
	});
}

bool Shader::createSPIRV(Type type, const Array<uint32_t> &data) {
	Journal::record("Shader::createSPIRV(%u, %u words)", uint32_t(type), data.size());
	return guarded("createSPIRV", [&] {
		std::vector<uint32_t> words(data.get(), data.get() + data.size());
		return takeSPIRV(GraphicsAccess::get<ShaderObject>(*this), type, std::move(words), nullptr, "createSPIRV");
	});
}

/*
 * Process-wide services
 */
bool Shader::hasCache() {
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	return !t.cache_name.empty();
}

bool Shader::setCache(const char *name) {
	if(name == nullptr || *name == 0) return false;
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	// The name switches the cache on. Entries stay when it is changed; clearCache() is what drops
	// them and switches the cache off.
	t.cache_name = name;
	return true;
}

bool Shader::saveCache(const String &hash, Stream &stream) {
	Journal::record("Shader::saveCache(%s)", hash.get());
	return guarded("saveCache", [&] {
		// written from a copy: the stream may wait for a peer, and a fork waits for the tables' lock
		std::map<std::string, std::vector<uint32_t>> cache;
		{
			ShaderTables &t = tables();
			std::lock_guard<ForkLock> guard(t.mutex);
			if(t.cache_name.empty()) return false;
			cache = t.cache;
		}
		// The header ends with the entry count, then comes the hash, then for each entry its key,
		// word count and words. loadCache() reads the same order, so both have to change together.
		// The map is sorted by key, so equal caches give equal bytes.
		uint32_t header[] = {0x4348564bu, 1u, uint32_t(cache.size())};
		const StreamBytes::Writes parts(StreamBytes::Access::of(stream));
		if(!writeAll(parts, header, sizeof(header)) || !writeText(parts, hash.get())) return false;
		for(const auto &entry : cache) {
			uint32_t size = uint32_t(entry.second.size());
			if(!writeText(parts, entry.first) || !writeAll(parts, &size, sizeof(size)) || !writeAll(parts, entry.second.data(), size * sizeof(uint32_t))) {
				return false;
			}
		}
		return true;
	});
}

bool Shader::loadCache(const String &hash, Stream &stream) {
	Journal::record("Shader::loadCache(%s)", hash.get());
	return guarded("loadCache", [&] {
		uint32_t header[3] = {};
		std::string saved;
		StreamObject *object = StreamBytes::Access::of(stream);
		std::optional<StreamBytes::Reads> reads;
		// A stream without an object leaves reads empty, which the next test reports like a wrong
		// header.
		if(object != nullptr) reads.emplace(*object);
		if(!reads || !readAll(*reads, header, sizeof(header)) || header[0] != 0x4348564bu || header[1] != 1u || !readText(*reads, saved)) {
			graphicsError("Shader::loadCache(): not a shader cache");
			return false;
		}
		if(saved != hash.get()) {
			graphicsError("Shader::loadCache(): the cache was saved under another hash");
			return false;
		}
		// Entries gather here first, so a stream that breaks off partway leaves the shared cache
		// unchanged.
		std::map<std::string, std::vector<uint32_t>> entries;
		for(uint32_t i = 0; i < header[2]; i++) {
			std::string key, bytes;
			uint32_t size = 0;
			// The word count is limited before it is multiplied, so the byte count stays within
			// Buffer::MaxSize.
			if(!readText(*reads, key) || !readAll(*reads, &size, sizeof(size)) || size > Buffer::MaxSize / sizeof(uint32_t) ||
				!readBytes(*reads, bytes, size * sizeof(uint32_t))) {
				graphicsError("Shader::loadCache(): the cache is cut short");
				return false;
			}
			std::vector<uint32_t> &words = entries[key];
			words.resize(size);
			std::memcpy(words.data(), bytes.data(), bytes.size());
		}
		ShaderTables &t = tables();
		{
			std::lock_guard<ForkLock> guard(t.mutex);
			if(!t.cache_name.empty()) {
				// Loaded words replace those under the same key, and other entries stay. Swapping
				// avoids copying the words while the lock is held.
				for(auto &entry : entries) t.cache[entry.first].swap(entry.second);
				return true;
			}
		}
		// the log's callback runs without the tables' lock
		graphicsError("Shader::loadCache(): no cache is set");
		return false;
	});
}

void Shader::clearCache() {
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	t.cache.clear();
	t.cache_name.clear();
}

bool Shader::isMacro(const char *name) {
	if(name == nullptr) return false;
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	for(const auto &macro : t.macros) {
		if(macro.first == name) return true;
	}
	return false;
}

namespace {

bool putMacro(const char *name, const char *value) {
	// Checked before the lock is taken, so the error is logged without it.
	if(name == nullptr || !isIdentifier(name)) {
		graphicsError("Shader::setMacro(): \"%s\" is no macro name", journalText(name));
		return false;
	}
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	for(auto &macro : t.macros) {
		if(macro.first == name) {
			macro.second = value != nullptr ? value : "";
			return true;
		}
	}
	t.macros.emplace_back(name, value != nullptr ? value : "");
	return true;
}

} // namespace

// Each form records itself; an unsigned value keeps its type in the shader text.
bool Shader::setMacro(const char *name, int32_t value) {
	Journal::record("Shader::setMacro(%s, int32_t %d)", journalText(name), value);
	return guarded("setMacro", [&] { return putMacro(name, std::to_string(value).c_str()); });
}
bool Shader::setMacro(const char *name, uint32_t value) {
	Journal::record("Shader::setMacro(%s, uint32_t %u)", journalText(name), value);
	return guarded("setMacro", [&] { return putMacro(name, (std::to_string(value) + "u").c_str()); });
}
bool Shader::setMacro(const char *name, const char *value) {
	Journal::record("Shader::setMacro(%s, const char* %s)", journalText(name), journalText(value));
	return guarded("setMacro", [&] { return putMacro(name, value); });
}

bool Shader::setMacros(const char *macros) {
	return guarded("setMacros", [&] {
		// Parsed into a list of its own, so one bad name leaves the table as it was. putMacro()
		// takes the lock itself for each macro.
		std::vector<std::pair<std::string, std::string>> list;
		if(macros == nullptr || !parseMacros(macros, list)) {
			graphicsError("Shader::setMacros(): invalid macros \"%s\"", journalText(macros));
			return false;
		}
		for(const auto &macro : list) putMacro(macro.first.c_str(), macro.second.c_str());
		return true;
	});
}

bool Shader::removeMacro(const char *name) {
	if(name == nullptr) return false;
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	for(auto it = t.macros.begin(); it != t.macros.end(); ++it) {
		if(it->first == name) {
			// Erasing invalidates the iterator, so the loop must end here; names are unique in the
			// table, so there is no second match to find.
			t.macros.erase(it);
			return true;
		}
	}
	return false;
}

void Shader::clearMacros() {
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	t.macros.clear();
}

bool Shader::isInclude(const char *name) {
	std::string src;
	return name != nullptr && findNamedInclude(name, src);
}

bool Shader::setInclude(const char *name, const String &src) {
	if(name == nullptr || *name == 0) return false;
	return guarded("setInclude", [&] {
		ShaderTables &t = tables();
		std::lock_guard<ForkLock> guard(t.mutex);
		t.includes[name] = src.get();
		return true;
	});
}

bool Shader::removeInclude(const char *name) {
	if(name == nullptr) return false;
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	return t.includes.erase(name) != 0;
}

void Shader::clearIncludes() {
	ShaderTables &t = tables();
	std::lock_guard<ForkLock> guard(t.mutex);
	t.includes.clear();
}

String Shader::preprocessor(const char *src, const String &macros, const char **includes, uint32_t size) {
	Journal::record("Shader::preprocessor(src, %s, %u)", macros.get(), size);
	if(src == nullptr) return String();
	ShaderSource source;
	std::string error, result;
	try {
		// The unknown type means that the table's macros apply but no stage macro is defined, so
		// text under "#ifdef VERTEX_SHADER" drops out unless the caller passes that macro.
		if(!makeSource(source, src, macros, includes, size, TypeUnknown, true, std::string(), error) || !preprocessShader(source, result, error)) {
			graphicsError("Shader::preprocessor(): %s", error.c_str());
			return String();
		}
	} catch(const std::bad_alloc &) {
		return String();
	}
	// The length is capped at one below String::Maxu32 before it is narrowed to 32 bits, so a huge
	// result is cut rather than wrapped.
	return String(result.c_str(), uint32_t(std::min(result.size(), size_t(String::Maxu32 - 1))));
}

/*
 * ShaderCompiler
 */
ShaderCompiler::ShaderCompiler() : Shader() {}
ShaderCompiler::ShaderCompiler(Shader &shader) : Shader(shader) {}
ShaderCompiler::~ShaderCompiler() {}
const char *ShaderCompiler::getClassName() const { return "ShaderCompiler"; }

ShaderCompiler ShaderCompiler::clonePtr() const {
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	if(object == nullptr) return GraphicsAccess::empty<ShaderCompiler>();
	try {
		// clone() copies the words and the settings, so later changes to either object do not
		// reach the other.
		return GraphicsAccess::make<ShaderCompiler>(object->clone());
	} catch(const std::bad_alloc &) {
		return GraphicsAccess::empty<ShaderCompiler>();
	}
}

Shader ShaderCompiler::getShader() { return Shader(*this); }

void ShaderCompiler::setFlags(Flags flags) {
	// Read at each getSource() call, so a change takes effect without compiling again.
	if(ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this)) object->flags = flags;
}

ShaderCompiler::Flags ShaderCompiler::getFlags() const {
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	return object != nullptr ? object->flags : FlagNone;
}

bool ShaderCompiler::getBinary(Stream &stream, Platform platform) const {
	Journal::record("ShaderCompiler::getBinary(Stream, %u)", uint32_t(platform));
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	if(object == nullptr || !object->created) return false;
	if(platform != PlatformUnknown && platform != PlatformVK && platform != PlatformGL && platform != PlatformGLES) return false;
	// The words go out unchanged whichever of the accepted platforms is asked for; getSource() is
	// the one that translates.
	return writeAll(StreamBytes::Writes(StreamBytes::Access::of(stream)), object->words.data(), object->words.size() * sizeof(uint32_t));
}

String ShaderCompiler::getSource(Platform platform) const {
	Journal::record("ShaderCompiler::getSource(%u)", uint32_t(platform));
	const ShaderObject *object = GraphicsAccess::get<ShaderObject>(*this);
	if(object == nullptr || !object->created) return String();
	std::string text;
	try {
		// Translated anew on each call, as the text is not kept in the object.
		text = translateShader(object->words, platform, (object->flags & FlagMSLIndirect) != 0);
	} catch(const std::bad_alloc &) {
		return String();
	}
	return String(text.c_str());
}

} // namespace Kalvoren
