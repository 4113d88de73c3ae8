/*
 * Keeps a mesh's lists of nodes, geometries and animations, moves them to and from files and
 * streams, and runs operations over them. Loading reads the source into a fresh mesh and hands its
 * content over with takeContent, so the target changes after the read has succeeded. Listed items
 * carry a reference back to their mesh, which the add, remove and clear methods keep in step with
 * the lists. Operations on geometries go through everyGeometry, which groups those that share
 * data, so that threads of a pool never work on the same part at once.
 */
#include "source/media/MeshObjects.h"

#include "source/AsyncParts.h"
#include "source/FileReader.h"
#include "source/FileWriter.h"
#include "source/MappedBlocks.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include <sys/mman.h>

namespace Kalvoren {

namespace {

MeshObject *meshOf(const Mesh &mesh) { return MeshAccess::get<MeshObject>(mesh); }

// Indexed by Mesh::Axis, so the order must follow the enumeration, as getAxisName checks just the
// upper bound.
constexpr const char *axis_names[] = {"Unknown", "PX", "PY", "PZ", "NX", "NY", "NZ"};
// Indexed by Mesh::Basis, in step with the rows of the table below. getBasis finds a basis by
// comparing whole rows, so two equal rows would make the later one unreachable.
constexpr const char *basis_names[] = {"Unknown", "XUpRight", "YUpRight", "ZUpRight", "XUpLeft", "YUpLeft", "ZUpLeft", "ZUpMaya"};

// front, right and up of each basis
constexpr Mesh::Axis bases[Mesh::NumBases][3] = {
	{Mesh::AxisUnknown, Mesh::AxisUnknown, Mesh::AxisUnknown},
	{Mesh::AxisNZ, Mesh::AxisPY, Mesh::AxisPX},
	{Mesh::AxisPZ, Mesh::AxisPX, Mesh::AxisPY},
	{Mesh::AxisNY, Mesh::AxisPX, Mesh::AxisPZ},
	{Mesh::AxisPZ, Mesh::AxisPY, Mesh::AxisPX},
	{Mesh::AxisNZ, Mesh::AxisPX, Mesh::AxisPY},
	{Mesh::AxisPY, Mesh::AxisPX, Mesh::AxisPZ},
	{Mesh::AxisPY, Mesh::AxisNX, Mesh::AxisPZ},
};

// The bytes of a mesh file or stream, read into memory: a file is never mapped, since a mapping of
// a file that another process truncates meanwhile ends the process with SIGBUS. The engine's own
// format is read whole, into a block mapped for itself when large (it goes back to the system at
// once when freed); an OBJ text is read as it is parsed.
class Contents {
public:
	Contents() = default;
	Contents(const Contents &) = delete;
	Contents &operator=(const Contents &) = delete;
	~Contents() { releaseBlock(); }

	// Reads the whole of the native format from the source, only the head of a text, which is then
	// read from the source as it is parsed.
	bool read(SourceReader &from) {
		// The head is peeked at and not consumed, because the parser of a text starts from the
		// beginning of the same source.
		uint8_t head[16];
		size_t size = from.isOpened() ? from.peek(head, sizeof(head)) : 0;
		if(!from.isOpened() || from.failed()) return false;
		if(!isNative(head, size)) {
			// Only the address is kept, so the source must outlive this object. loadWith sees to
			// that by declaring the source first.
			source = &from;
			return true;
		}
		return from.readRest([this](size_t size, size_t kept) { return room(size, kept); }, length);
	}
	const uint8_t *data() const { return block != nullptr ? block : bytes.data(); }
	size_t size() const { return length; }
	// The text, when the source holds one, else null.
	SourceReader *textSource() const { return source; }

private:
	// Gives readRest a place for size bytes, of which the first kept are already filled. Small
	// content lives in the vector, whose resize preserves them; from MappedBlockSize on it moves
	// to a mapped block, and once there it stays with blocks. Null tells that the mapping failed.
	uint8_t *room(size_t size, size_t kept) {
		if(block == nullptr && size < MappedBlockSize) {
			bytes.resize(size);
			return bytes.data();
		}
		uint8_t *grown = static_cast<uint8_t *>(mapBlock(size));
		if(grown == nullptr) return nullptr;
		// The copy has to come before the release, since data() still points into the old block or
		// vector here.
		copyBytes(grown, data(), kept);
		releaseBlock();
		bytes = std::vector<uint8_t>();
		block = grown;
		block_size = size;
		return block;
	}
	void releaseBlock() {
		if(block != nullptr) unmapBlock(block, block_size);
		block = nullptr;
	}

	SourceReader *source = nullptr;
	std::vector<uint8_t> bytes;
	uint8_t *block = nullptr;
	size_t block_size = 0;
	size_t length = 0;
};

// The name's extension is lowered but the argument is not, so it must be given in lower case:
// \"Ship.OBJ\" matches \"obj\".
bool hasExtension(const char *name, const char *extension) {
	String ext = String(name).extension().lower();
	return ext.compare(extension) == 0;
}

// Reads into a new mesh and only then replaces this one's content, so a failed read leaves
// the mesh as it was.
bool readInto(const char *function, Mesh &mesh, Contents &bytes, const char *name, Mesh::Flags flags, bool info) {
	Mesh result;
	bool ok;
	// A stream has no name, so the text parser gets no directory and the base name \"mesh\".
	if(SourceReader *text = bytes.textSource()) {
		String directory = name ? String(name).pathname() : String();
		String base = name ? String(name).basename().extension(nullptr) : String("mesh");
		ok = readObj(function, result, *text, name ? directory.get() : nullptr, base.get(), flags, info);
	} else {
		ok = readNative(result, bytes.data(), bytes.size(), info);
	}
	if(!ok) return false;
	takeContent(mesh, result);
	// Set after takeContent, which copies the flag of the temporary mesh. Reading for info leaves
	// the mesh marked as not loaded, even though its content was replaced.
	if(MeshObject *o = meshOf(mesh)) o->loaded = !info;
	return true;
}

// Loads from the source that open makes, with the call's name.
template <class Open> bool loadWith(Mesh &mesh, const char *what, const char *name, Mesh::Flags flags, Async *async, bool info, Open open) {
	Journal::record("Mesh::%s(%s, %u, %s)", info ? "info" : "load", what, flags, async ? "async" : "null");
	if(meshOf(mesh) == nullptr) return false;
	const char *function = info ? "Mesh::info()" : "Mesh::load()";
	bool ret = false;
	// The read is a single part, so that it can run on the caller's pool. It writes ret and uses
	// the arguments by reference, which relies on runParts finishing the part before it returns.
	// If the part is not run, ret stays false.
	runParts(async, 1, [&](uint32_t) {
		// Declared outside the try block so that the check after it can still ask the source
		// whether it has already reported the failure. It is null there if open itself threw.
		std::unique_ptr<SourceReader> source;
		try {
			source = open(function);
			Contents bytes;
			ret = bytes.read(*source) && readInto(function, mesh, bytes, name, flags, info);
		} catch(const std::exception &) {
			// the tables of a text grow as it is read
			Log::printf(Log::Error, "%s: out of memory\n", function);
			ret = false;
		}
		// a source that failed has told why, naming the call and the file
		bool told = source != nullptr && (!source->isOpened() || source->failed());
		if(!ret && !told) Log::printf(Log::Error, "%s: can't load \"%s\"\n", function, what);
	}, Claims::Untaken);
	return ret;
}

bool loadFile(Mesh &mesh, const char *name, Mesh::Flags flags, Async *async, bool info) {
	return loadWith(mesh, name ? name : "null", name, flags, async, info,
		[&](const char *function) { return std::make_unique<FileReader>(function, name); });
}

bool loadStream(Mesh &mesh, Stream &stream, Mesh::Flags flags, Async *async, bool info) {
	return loadWith(mesh, "stream", nullptr, flags, async, info, [&](const char *function) { return std::make_unique<StreamReader>(function, stream); });
}

// The name decides the format: an obj extension gives text, and another name, or none, gives the
// native format. A null materials pointer is passed on to writeObj, which is how save asks for no
// separate library.
bool encode(const Mesh &mesh, const char *name, Mesh::Flags flags, std::vector<uint8_t> &bytes, std::string *materials, const char *library) {
	if(name != nullptr && hasExtension(name, "obj")) {
		std::string text;
		if(!writeObj(mesh, text, materials, library, flags)) return false;
		bytes.assign(text.begin(), text.end());
		return true;
	}
	return writeNative(mesh, bytes);
}

} // namespace

void takeContent(Mesh &dest, Mesh &src) {
	MeshObject *o = meshOf(dest), *r = meshOf(src);
	// Taking a mesh into itself must do nothing, because the clear below would destroy the very
	// content to be moved.
	if(o == nullptr || r == nullptr || o == r) return;
	// the lists take their room first, so that nothing fails once the old content is gone
	o->nodes.items.reserve(r->nodes.items.size());
	o->geometries.items.reserve(r->geometries.items.size());
	o->animations.items.reserve(r->animations.items.size());
	dest.clear();
	o->name = r->name;
	o->front = r->front;
	o->right = r->right;
	o->up = r->up;
	// src lets go of its lists first: taken one by one from their fronts, they cost their length squared
	std::vector<MeshNode> nodes = std::move(r->nodes.items);
	std::vector<MeshGeometry> geometries = std::move(r->geometries.items);
	std::vector<MeshAnimation> animations = std::move(r->animations.items);
	r->nodes.clear();
	r->geometries.clear();
	r->animations.clear();
	// Each part still names src as its mesh, so addNode asks src to remove it first. That search
	// ends at once in the emptied list, and the part then gets dest as its mesh. The other two
	// loops work alike. The check for duplicates is off, so the lists arrive as they were.
	for(MeshNode &node : nodes) dest.addNode(node, false);
	for(MeshGeometry &geometry : geometries) dest.addGeometry(geometry, false);
	for(MeshAnimation &animation : animations) dest.addAnimation(animation, false);
	o->loaded = r->loaded;
}

// Brings the family of a part, and of the parts below it, up to date after its holder has changed.
// A part's family is the whole its holder belongs to, or the part itself when it has no holder.
void rejoin(PartObject &part) {
	auto settle = [](PartObject &next) {
		const void *held = next.holderWhole();
		const void *joined = held != nullptr ? held : static_cast<const void *>(&next);
		// An unchanged family returns false, which ends the walk on that branch.
		if(next.family.load(std::memory_order_relaxed) == joined) return false;
		next.family.store(joined, std::memory_order_relaxed);
		return true;
	};
	// the parts under one whose whole stayed keep theirs
	if(!settle(part)) return;
	try {
		// An explicit stack replaces recursion, so deep trees do not use up the call stack. Parts
		// are pushed after the one above them has settled, so the change spreads from the top
		// down.
		std::vector<PartObject *> stack;
		auto push = [&](PartObject &under) { stack.push_back(&under); };
		part.forEachPart(push);
		while(!stack.empty()) {
			PartObject *next = stack.back();
			stack.pop_back();
			if(settle(*next)) next->forEachPart(push);
		}
	} catch(const std::bad_alloc &) {
		Log::printf(Log::Error, "Mesh: no memory to move a part to its whole: some of its parts keep their former one\n");
	}
}

// The cast is unchecked, so a list may be passed here when its handle type stands for a class
// derived from PartObject. Handles without an object are passed over.
template <class Handle> void visitParts(const HandleList<Handle> &list, const std::function<void(PartObject &)> &visit) {
	for(const Handle &item : list.items) {
		if(SharedObject *object = MeshAccess::object(item)) visit(*static_cast<PartObject *>(object));
	}
}

// rejoin reaches the parts of a geometry through this method alone, so a list of parts added to
// the class must be visited here too, or its parts would keep their former family.
void GeometryObject::forEachPart(const std::function<void(PartObject &)> &visit) {
	visitParts(indices, visit);
	visitParts(attributes, visit);
	visitParts(joints, visit);
	visitParts(materials, visit);
	visitParts(children, visit);
}

void NodeObject::forEachPart(const std::function<void(PartObject &)> &visit) {
	visitParts(children, visit);
	visitParts(attachments, visit);
}

Mesh::Mesh() : HandleBase(new MeshObject()) {}

// Copies by writing the mesh in the native format and reading it back, so the clone has its own
// objects and carries what that format stores. The loaded flag is then copied separately. A
// failure on the way gives a null handle, not an empty mesh.
Mesh Mesh::clonePtr() const {
	std::vector<uint8_t> bytes;
	Mesh ret;
	if(meshOf(*this) == nullptr || !writeNative(*this, bytes) || !readNative(ret, bytes.data(), bytes.size(), false)) return MeshAccess::adopt<Mesh>(nullptr);
	if(MeshObject *r = meshOf(ret)) r->loaded = meshOf(*this)->loaded;
	return ret;
}

// Parts can outlive the mesh through handles held elsewhere. Their references back are therefore
// reset before the lists go, or they would still name a mesh that no longer lists them.
void MeshObject::release() {
	for(MeshNode &node : nodes.items) {
		if(NodeObject *n = MeshAccess::get<NodeObject>(node)) n->mesh.reset();
	}
	for(MeshGeometry &geometry : geometries.items) {
		if(GeometryObject *g = MeshAccess::get<GeometryObject>(geometry)) g->mesh.reset();
	}
	for(MeshAnimation &animation : animations.items) {
		if(AnimationObject *a = MeshAccess::get<AnimationObject>(animation)) a->mesh.reset();
	}
	nodes.clear();
	geometries.clear();
	animations.clear();
}

void Mesh::clear() {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	o->release();
	o->name.clear();
	o->front = o->right = o->up = AxisUnknown;
	o->loaded = false;
}

// info and load share one path and differ in the last argument, which is passed to the readers and
// decides whether isLoaded is true afterwards.
bool Mesh::info(const char *name, Flags flags, Async *async) { return loadFile(*this, name, flags, async, true); }
bool Mesh::info(const String &name, Flags flags, Async *async) { return info(name.get(), flags, async); }
bool Mesh::info(Stream &stream, Flags flags, Async *async) { return loadStream(*this, stream, flags, async, true); }
bool Mesh::load(const char *name, Flags flags, Async *async) { return loadFile(*this, name, flags, async, false); }
bool Mesh::load(const String &name, Flags flags, Async *async) { return load(name.get(), flags, async); }
bool Mesh::load(Stream &stream, Flags flags, Async *async) { return loadStream(*this, stream, flags, async, false); }

bool Mesh::save(const char *name, Flags flags) const {
	Journal::record("Mesh::save(%s, %u)", name ? name : "null", flags);
	if(meshOf(*this) == nullptr || name == nullptr) return false;
	try {
		std::vector<uint8_t> bytes;
		std::string materials;
		// The text refers to its library by bare file name, while the library itself is written
		// beside the mesh: for \"dir/ship.obj\" the text says \"ship.mtl\" and the file goes to
		// \"dir/ship.mtl\".
		String library = String(name).basename().extension("mtl");
		if(!encode(*this, name, flags, bytes, (flags & FlagEmbed) ? nullptr : &materials, library.get())) return false;
		FileWriter file("Mesh::save()", name);
		if(!file.write(bytes.data(), bytes.size())) return false;
		// Materials are empty for the native format, with FlagEmbed, and when writeObj gave none;
		// then a single file is enough.
		if(materials.empty()) return file.commit();
		FileWriter mtl("Mesh::save()", String(name).extension("mtl").get());
		// Both files are written in full before either is committed, so a failed write of the
		// library does not leave a new mesh beside an old library.
		return mtl.write(materials.data(), materials.size()) && commitTogether({&mtl, &file});
	} catch(const std::exception &) {
		Log::printf(Log::Error, "Mesh::save(): out of memory\n");
		return false;
	}
}
bool Mesh::save(const String &name, Flags flags) const { return save(name.get(), flags); }
bool Mesh::save(Stream &stream, Flags flags) const {
	Journal::record("Mesh::save(stream, %u)", flags);
	try {
		std::vector<uint8_t> bytes;
		// A stream has no extension to choose a format by, so it gets the native one.
		if(meshOf(*this) == nullptr || !writeNative(*this, bytes)) return false;
		// A short write counts as a failure, though the bytes already sent stay in the stream.
		return stream.write(bytes.data(), bytes.size()) == bytes.size();
	} catch(const std::exception &) {
		Log::printf(Log::Error, "Mesh::save(): out of memory\n");
		return false;
	}
}

bool Mesh::isLoaded() const {
	MeshObject *o = meshOf(*this);
	return o && o->loaded;
}

void Mesh::setName(const char *name) {
	if(MeshObject *o = meshOf(*this)) o->name = name;
}
String Mesh::getName() const {
	MeshObject *o = meshOf(*this);
	return o ? o->name : String();
}

// Takes one axis for each direction and changes nothing unless all three are valid. Handedness is
// not checked, so a basis outside the table is accepted here and getBasis then answers
// BasisUnknown.
bool Mesh::setBasis(Axis front, Axis right, Axis up) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || front == AxisUnknown || right == AxisUnknown || up == AxisUnknown || front >= NumAxes || right >= NumAxes || up >= NumAxes) return false;
	// each axis a different dimension
	if((front - 1) % 3 == (right - 1) % 3 || (front - 1) % 3 == (up - 1) % 3 || (right - 1) % 3 == (up - 1) % 3) return false;
	// By the order of axis_names, PX is 1 and NX is 4, and (axis - 1) % 3 gives 0 for both. A
	// front of PX with a right of NX has therefore been refused above, while NZ, PY and PX give 2,
	// 1 and 0 and pass.
	o->front = front;
	o->right = right;
	o->up = up;
	return true;
}
bool Mesh::setBasis(Basis basis) {
	if(basis == BasisUnknown || basis >= NumBases) return false;
	return setBasis(bases[basis][0], bases[basis][1], bases[basis][2]);
}
Mesh::Basis Mesh::getBasis() const {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return BasisUnknown;
	// Starts at 1 because row 0 holds the unknown axes, which would match a mesh whose basis was
	// never set.
	for(uint32_t i = 1; i < NumBases; i++) {
		if(bases[i][0] == o->front && bases[i][1] == o->right && bases[i][2] == o->up) return Basis(i);
	}
	return BasisUnknown;
}
Mesh::Axis Mesh::getFrontAxis() const { return meshOf(*this) ? meshOf(*this)->front : AxisUnknown; }
Mesh::Axis Mesh::getRightAxis() const { return meshOf(*this) ? meshOf(*this)->right : AxisUnknown; }
Mesh::Axis Mesh::getUpAxis() const { return meshOf(*this) ? meshOf(*this)->up : AxisUnknown; }
const char *Mesh::getAxisName(Axis axis) { return axis < NumAxes ? axis_names[axis] : "Invalid"; }
const char *Mesh::getBasisName(Basis basis) { return basis < NumBases ? basis_names[basis] : "Invalid"; }
const char *Mesh::getFrontAxisName() const { return getAxisName(getFrontAxis()); }
const char *Mesh::getRightAxisName() const { return getAxisName(getRightAxis()); }
const char *Mesh::getUpAxisName() const { return getAxisName(getUpAxis()); }
String Mesh::getBasisName() const { return String(getBasisName(getBasis())); }

// Nodes

void Mesh::clearNodes() {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	// A node that someone else still holds must stop naming this mesh before the list lets go of
	// it.
	for(MeshNode &node : o->nodes.items) {
		if(NodeObject *n = MeshAccess::get<NodeObject>(node)) n->mesh.reset();
	}
	o->nodes.clear();
}
void Mesh::reserveNodes(uint32_t num_nodes) {
	if(MeshObject *o = meshOf(*this)) o->nodes.reserve(num_nodes);
}
// A node belongs to one mesh at a time: if another one lists it, it is removed there before its
// reference back is set to this one. Adding it to the mesh it already belongs to skips the
// removal, and then check guards against a second entry. Maxu32 means that the mesh or the node
// has no object.
uint32_t Mesh::addNode(MeshNode &node, bool check) {
	MeshObject *o = meshOf(*this);
	NodeObject *n = MeshAccess::get<NodeObject>(node);
	if(o == nullptr || n == nullptr) return Maxu32;
	Mesh old_mesh = n->mesh.get();
	if(old_mesh.isValidPtr() && meshOf(old_mesh) != o) old_mesh.removeNode(node);
	n->mesh.set(*this);
	return o->nodes.add(node, check);
}
bool Mesh::removeNode(MeshNode &node) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || !o->nodes.remove(node)) return false;
	if(NodeObject *n = MeshAccess::get<NodeObject>(node)) {
		// The reference is reset just when it names this mesh, so a node that has since been given
		// to another one keeps its new owner.
		if(n->mesh.is(o)) n->mesh.reset();
	}
	return true;
}
uint32_t Mesh::findNode(const MeshNode &node) const {
	MeshObject *o = meshOf(*this);
	return o ? o->nodes.find(node) : Maxu32;
}
// Searches in list order, so among nodes of the same name the first one is found. The same holds
// for geometries and animations.
uint32_t Mesh::findNode(const char *name) const {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || name == nullptr) return Maxu32;
	for(uint32_t i = 0; i < o->nodes.size(); i++) {
		if(o->nodes.items[i].getName().compare(name) == 0) return i;
	}
	return Maxu32;
}
uint32_t Mesh::getNumNodes() const { return meshOf(*this) ? meshOf(*this)->nodes.size() : 0; }
Array<MeshNode> Mesh::getNodes() const { return meshOf(*this) ? meshOf(*this)->nodes.array() : Array<MeshNode>(); }
MeshNode Mesh::getNode(uint32_t index) const { return meshOf(*this) ? meshOf(*this)->nodes.get(index) : MeshNode(); }

void Mesh::createLocalTransforms(const Matrix4x3d &itransform) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	for(MeshNode &node : o->nodes.items) {
		// The call is made on root nodes alone; working down to their children is left to the
		// node's own method.
		if(node.isRoot()) node.createLocalTransforms(itransform);
	}
}
void Mesh::createGlobalTransforms(const Matrix4x3d &transform) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	for(MeshNode &node : o->nodes.items) {
		if(node.isRoot()) node.createGlobalTransforms(transform);
	}
}

// Geometries

void Mesh::clearGeometries() {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	for(MeshGeometry &geometry : o->geometries.items) {
		if(GeometryObject *g = MeshAccess::get<GeometryObject>(geometry)) g->mesh.reset();
	}
	// This empties the mesh's list and does not go through the nodes, unlike removeGeometry. A
	// caller that wants the nodes emptied too does it itself, as mergeGeometries does.
	o->geometries.clear();
}
void Mesh::reserveGeometries(uint32_t num_geometries) {
	if(MeshObject *o = meshOf(*this)) o->geometries.reserve(num_geometries);
}
uint32_t Mesh::addGeometry(MeshGeometry &geometry, MeshNode &node, bool check) {
	uint32_t ret = addGeometry(geometry, check);
	// The node gets the geometry only after the mesh has accepted it, so a failed add leaves the
	// node unchanged.
	if(ret != Maxu32) node.addGeometry(geometry, true);
	return ret;
}
uint32_t Mesh::addGeometry(MeshGeometry &geometry, bool check) {
	MeshObject *o = meshOf(*this);
	GeometryObject *g = MeshAccess::get<GeometryObject>(geometry);
	if(o == nullptr || g == nullptr) return Maxu32;
	Mesh old_mesh = g->mesh.get();
	if(old_mesh.isValidPtr() && meshOf(old_mesh) != o) old_mesh.removeGeometry(geometry);
	g->mesh.set(*this);
	return o->geometries.add(geometry, check);
}
bool Mesh::removeGeometry(MeshGeometry &geometry) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || !o->geometries.remove(geometry)) return false;
	if(GeometryObject *g = MeshAccess::get<GeometryObject>(geometry)) {
		if(g->mesh.is(o)) g->mesh.reset();
	}
	// The nodes refer to geometries on their own, so the geometry is taken from each of them as
	// well; otherwise a node would still place one that the mesh no longer lists.
	for(MeshNode &node : o->nodes.items) node.removeGeometry(geometry);
	return true;
}
bool Mesh::replaceGeometry(MeshGeometry &old_geometry, MeshGeometry &geometry) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || !o->geometries.replace(old_geometry, geometry)) return false;
	if(GeometryObject *g = MeshAccess::get<GeometryObject>(geometry)) g->mesh.set(*this);
	// The nodes follow the mesh's list, so whatever placed the old geometry now places the new one
	// at the same transforms.
	for(MeshNode &node : o->nodes.items) node.replaceGeometry(old_geometry, geometry);
	return true;
}
uint32_t Mesh::findGeometry(const MeshGeometry &geometry) const {
	MeshObject *o = meshOf(*this);
	return o ? o->geometries.find(geometry) : Maxu32;
}
uint32_t Mesh::findGeometry(const char *name) const {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || name == nullptr) return Maxu32;
	for(uint32_t i = 0; i < o->geometries.size(); i++) {
		if(o->geometries.items[i].getName().compare(name) == 0) return i;
	}
	return Maxu32;
}
uint32_t Mesh::getNumGeometries() const { return meshOf(*this) ? meshOf(*this)->geometries.size() : 0; }
Array<MeshGeometry> Mesh::getGeometries() const { return meshOf(*this) ? meshOf(*this)->geometries.array() : Array<MeshGeometry>(); }
MeshGeometry Mesh::getGeometry(uint32_t index) const { return meshOf(*this) ? meshOf(*this)->geometries.get(index) : MeshGeometry(); }
bool Mesh::hasGeometryIndices(MeshIndices::Type type) const {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return false;
	for(const MeshGeometry &geometry : o->geometries.items) {
		if(geometry.hasIndices(type)) return true;
	}
	return false;
}
bool Mesh::hasGeometryAttribute(MeshAttribute::Type type) const {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return false;
	for(const MeshGeometry &geometry : o->geometries.items) {
		if(geometry.hasAttribute(type)) return true;
	}
	return false;
}
// Counts the stored positions of each listed geometry, not the corners that index them, so a
// position used by six triangles counts once.
size_t Mesh::getNumGeometryPositions() const {
	MeshObject *o = meshOf(*this);
	size_t ret = 0;
	if(o == nullptr) return 0;
	for(const MeshGeometry &geometry : o->geometries.items) ret += geometry.getAttribute(MeshAttribute::TypePosition).getSize();
	return ret;
}
size_t Mesh::getNumGeometryPrimitives() const {
	MeshObject *o = meshOf(*this);
	size_t ret = 0;
	if(o == nullptr) return 0;
	// the primitives of each geometry's positions (attributes of the same primitives share them)
	auto primitive = [](const MeshIndices &indices) { return indices.getType() >= MeshIndices::TypePoint && indices.getType() <= MeshIndices::TypeTetrahedron; };
	for(const MeshGeometry &geometry : o->geometries.items) {
		MeshIndices indices = geometry.getAttribute(MeshAttribute::TypePosition).getIndices();
		// If the positions have no index list of a primitive type, the geometry's own lists are
		// tried in order until one fits. The type test is a range, so it depends on the
		// enumeration running from point to tetrahedron without other types between.
		for(uint32_t i = 0; i < geometry.getNumIndices() && !primitive(indices); i++) indices = geometry.getIndices(i);
		// A list of 36 triangle indices adds 36 / 3 = 12. A geometry without a fitting list adds
		// nothing.
		if(primitive(indices)) ret += indices.getSize() / indices.getPrimitiveSize();
	}
	return ret;
}

// Animations

void Mesh::clearAnimations() {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	for(MeshAnimation &animation : o->animations.items) {
		if(AnimationObject *a = MeshAccess::get<AnimationObject>(animation)) a->mesh.reset();
	}
	o->animations.clear();
}
void Mesh::reserveAnimations(uint32_t num_animations) {
	if(MeshObject *o = meshOf(*this)) o->animations.reserve(num_animations);
}
uint32_t Mesh::addAnimation(MeshAnimation &animation, bool check) {
	MeshObject *o = meshOf(*this);
	AnimationObject *a = MeshAccess::get<AnimationObject>(animation);
	if(o == nullptr || a == nullptr) return Maxu32;
	Mesh old_mesh = a->mesh.get();
	if(old_mesh.isValidPtr() && meshOf(old_mesh) != o) old_mesh.removeAnimation(animation);
	a->mesh.set(*this);
	return o->animations.add(animation, check);
}
bool Mesh::removeAnimation(MeshAnimation &animation) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || !o->animations.remove(animation)) return false;
	if(AnimationObject *a = MeshAccess::get<AnimationObject>(animation)) {
		if(a->mesh.is(o)) a->mesh.reset();
	}
	return true;
}
bool Mesh::replaceAnimation(MeshAnimation &old_animation, MeshAnimation &animation) {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || !o->animations.replace(old_animation, animation)) return false;
	if(AnimationObject *a = MeshAccess::get<AnimationObject>(animation)) a->mesh.set(*this);
	return true;
}
uint32_t Mesh::findAnimation(const MeshAnimation &animation) const {
	MeshObject *o = meshOf(*this);
	return o ? o->animations.find(animation) : Maxu32;
}
uint32_t Mesh::findAnimation(const char *name) const {
	MeshObject *o = meshOf(*this);
	if(o == nullptr || name == nullptr) return Maxu32;
	for(uint32_t i = 0; i < o->animations.size(); i++) {
		if(o->animations.items[i].getName().compare(name) == 0) return i;
	}
	return Maxu32;
}
uint32_t Mesh::getNumAnimations() const { return meshOf(*this) ? meshOf(*this)->animations.size() : 0; }
Array<MeshAnimation> Mesh::getAnimations() const { return meshOf(*this) ? meshOf(*this)->animations.array() : Array<MeshAnimation>(); }
MeshAnimation Mesh::getAnimation(uint32_t index) const { return meshOf(*this) ? meshOf(*this)->animations.get(index) : MeshAnimation(); }

// Bounds

namespace {

void expandBy(BoundBoxd &box, const MeshGeometry &geometry, const Matrix4x3d &transform) {
	MeshAttribute position = geometry.getAttribute(MeshAttribute::TypePosition);
	// The geometry's own transform applies first, then the one passed in. The product is formed in
	// double precision, and the positions are widened before they are multiplied.
	Matrix4x3d m = transform * Matrix4x3d(geometry.getTransform());
	for(uint32_t i = 0; i < position.getSize(); i++) box.expand(m * Vector3d(Vector3f(position.getVector(i))));
}

} // namespace

// Covers the geometries of this node alone, not those of its children, and relies on global
// transforms that are up to date.
BoundBoxd Mesh::getBoundBox(const MeshNode &node) const {
	BoundBoxd ret;
	if(meshOf(*this) == nullptr) return ret;
	for(uint32_t i = 0; i < node.getNumGeometries(); i++) expandBy(ret, node.getGeometry(i), node.getGlobalTransform());
	return ret;
}
// A geometry may be placed by several nodes, and the box then covers each placement. One that no
// node places is measured with its own transform alone.
BoundBoxd Mesh::getBoundBox(const MeshGeometry &geometry) const {
	BoundBoxd ret;
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return ret;
	bool placed = false;
	for(const MeshNode &node : o->nodes.items) {
		if(node.findGeometry(geometry) != Maxu32) {
			expandBy(ret, geometry, node.getGlobalTransform());
			placed = true;
		}
	}
	if(!placed) expandBy(ret, geometry, Matrix4x3d::identity);
	return ret;
}
BoundBoxd Mesh::getBoundBox() const {
	BoundBoxd ret;
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return ret;
	// Each geometry searches the nodes for its placements, so the cost grows with geometries times
	// nodes.
	for(const MeshGeometry &geometry : o->geometries.items) ret.expand(getBoundBox(geometry));
	return ret;
}

// Operations over every geometry

namespace {

// The geometry that met each object first, in one block with open addressing: an entry costs no
// allocation of its own, which a call over thousands of small geometries would feel.
class FirstHolders {
public:
	// The table has at least twice as many slots as there can be entries, so a probe always comes
	// to an empty slot and ends. The argument must therefore be a true upper bound: 100 entries
	// ask for 200 and get 256 slots, and the least is 16.
	explicit FirstHolders(size_t most) {
		while((size_t(1) << bits) < most * 2) bits++;
		slots.assign(size_t(1) << bits, Slot{nullptr, 0});
	}
	// The geometry that met the object first: this one where none did before.
	uint32_t meet(const SharedObject *object, uint32_t geometry) {
		size_t mask = slots.size() - 1;
		// The slot comes from the top bits of the product, because the low bits of object
		// addresses hardly vary through alignment. A collision moves on to the next slot, and the
		// mask wraps it round to the start.
		size_t i = static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9e3779b97f4a7c15ull) >> (64 - bits));
		while(slots[i].object != nullptr && slots[i].object != object) i = (i + 1) & mask;
		if(slots[i].object == nullptr) slots[i] = Slot{object, geometry};
		return slots[i].geometry;
	}

private:
	struct Slot {
		const SharedObject *object;
		uint32_t geometry;
	};
	std::vector<Slot> slots;
	uint32_t bits = 4;
};

// The geometries that the mesh lists, each once (a script may add one again without the check), in
// sets that share a part that the geometry operations read or write: an index list, an attribute,
// or the index list that an attribute names (a clone of an attribute names its original's, and an
// attribute may name a list of another geometry). Two geometries of different sets share nothing
// that the work touches. The sets come in the order of their first geometries and hold theirs in
// the mesh's order; without a pool all are one set, in the mesh's order.
struct GeometrySets {
	// in the mesh's order
	std::vector<MeshGeometry> geometries;
	// the geometries of set s are geometries[order[k]] for k from starts[s] to starts[s + 1]
	std::vector<uint32_t> order;
	std::vector<uint32_t> starts;

	// The array holds one entry more than there are sets. It must not be empty, which is why it is
	// given its first 0 before the sets are numbered.
	uint32_t size() const { return static_cast<uint32_t>(starts.size() - 1); }

	explicit GeometrySets(const MeshObject &mesh, bool pooled) {
		const std::vector<MeshGeometry> &listed = mesh.geometries.items;
		size_t objects = listed.size();
		for(const MeshGeometry &geometry : listed) {
			const GeometryObject *g = MeshAccess::get<GeometryObject>(geometry);
			// An attribute counts twice, once for itself and once for the index list it names.
			// Shared parts are counted more than once, which just makes the table larger than
			// needed.
			if(pooled && g != nullptr) objects += g->indices.items.size() + 2 * g->attributes.items.size();
		}
		// geometries and parts alike
		FirstHolders holders(objects);
		geometries.reserve(listed.size());
		// each geometry's set is named by its first geometry: leader[i] leads towards it
		std::vector<uint32_t> leader;
		// Follows the leaders up to the first geometry of the set. On the way each entry is
		// pointed at its leader's leader, which keeps the chains short for later searches.
		auto first = [&](uint32_t i) {
			while(leader[i] != i) i = leader[i] = leader[leader[i]];
			return i;
		};
		auto share = [&](uint32_t i, const SharedObject *part) {
			if(part == nullptr) return;
			uint32_t a = first(i), b = first(holders.meet(part, i));
			// The smaller number always leads, so a set's leader is its first geometry in the
			// mesh's order. The numbering below depends on this, as it must meet the leader before
			// the other members.
			if(a != b) leader[std::max(a, b)] = std::min(a, b);
		};
		for(const MeshGeometry &geometry : listed) {
			uint32_t i = static_cast<uint32_t>(geometries.size());
			// A geometry seen before answers with its earlier number, so the repeated entry is
			// skipped and its number i goes to the next new one.
			if(holders.meet(MeshAccess::object(geometry), i) != i) continue;
			geometries.push_back(geometry);
			if(!pooled) continue;
			leader.push_back(i);
			// a destroyed geometry holds nothing
			const GeometryObject *g = MeshAccess::get<GeometryObject>(geometry);
			if(g == nullptr) continue;
			for(const MeshIndices &indices : g->indices.items) share(i, MeshAccess::object(indices));
			for(const MeshAttribute &attribute : g->attributes.items) {
				share(i, MeshAccess::object(attribute));
				if(const AttributeObject *a = MeshAccess::get<AttributeObject>(attribute)) share(i, MeshAccess::object(a->indices));
			}
		}
		uint32_t count = static_cast<uint32_t>(geometries.size());
		order.resize(count);
		// Without a pool there is one set, even for a mesh without geometries, whose single set is
		// then empty.
		if(!pooled) {
			for(uint32_t i = 0; i < count; i++) order[i] = i;
			starts = {0, count};
			return;
		}
		// a set's number is given at its first geometry, which leads it; then each set's geometries
		// are placed after those of the sets before it
		std::vector<uint32_t> set(count);
		starts.assign(1, 0);
		for(uint32_t i = 0; i < count; i++) {
			uint32_t lead = first(i);
			if(lead == i) {
				// size() is the number of sets so far and thus the next free number; it must be
				// read before the push.
				set[i] = size();
				starts.push_back(0);
			} else {
				set[i] = set[lead];
			}
			// Members are counted one place up, so that the running sum turns the counts into
			// start positions. If geometries 0 and 2 of three share a part, the sets are 0, 1, 0,
			// the counts 0, 2, 1, the starts 0, 2, 3 and the order 0, 2, 1.
			starts[set[i] + 1]++;
		}
		for(uint32_t s = 0; s < size(); s++) starts[s + 1] += starts[s];
		// next holds the free place of each set. Geometries are placed in ascending number, which
		// keeps the mesh's order within a set.
		std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
		for(uint32_t i = 0; i < count; i++) order[next[set[i]]++] = i;
	}
};

// Works on each geometry that the mesh lists, once. On a pool each set of geometries that share a
// part is one part of the call, its geometries worked on one after the other in the mesh's order,
// so the call gives what it gives without a pool: a list that eight geometries share is rewritten
// eight times in turn, never by two threads at once.
bool everyGeometry(const Mesh &mesh, Async *async, const std::function<bool(MeshGeometry &)> &work) {
	MeshObject *o = meshOf(mesh);
	if(o == nullptr) return false;
	// The sets hold their own handles to the geometries, so the work goes through a fixed list
	// even if it changes the one in the mesh.
	std::optional<GeometrySets> sets;
	try {
		sets.emplace(*o, async != nullptr);
	} catch(const std::bad_alloc &) {
		Log::printf(Log::Error, "Mesh: no memory to part the geometries among the threads\n");
		return false;
	}
	// One byte per set, not a vector of bool, whose packed bits would let two threads write to the
	// same byte. A set that was never run keeps its 0 and makes the call fail.
	std::vector<uint8_t> results(sets->size(), 0);
	bool whole = runParts(async, sets->size(), [&](uint32_t s) {
		bool ok = true;
		// work stands before ok, so a failure does not stop the remaining geometries of the set;
		// it just turns the result false.
		for(uint32_t k = sets->starts[s]; k < sets->starts[s + 1]; k++) ok = work(sets->geometries[sets->order[k]]) && ok;
		results[s] = ok ? 1 : 0;
	}, Claims::Untaken);
	return whole && std::all_of(results.begin(), results.end(), [](uint8_t r) { return r != 0; });
}

} // namespace

bool Mesh::createBounds(bool force, Async *async) {
	Journal::record("Mesh::createBounds(%d, %s)", force, async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.createBounds(force); });
}
bool Mesh::createNormals(float32_t angle, bool force, Async *async) {
	Journal::record("Mesh::createNormals(%g, %d, %s)", angle, force, async ? "async" : "null");
	// The geometry's method reports failure as Maxu32, and any other value counts as success. The
	// calls below that compare with Maxu32 follow the same rule.
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.createNormals(angle, force) != Maxu32; });
}
bool Mesh::createNormals(bool force, Async *async) {
	Journal::record("Mesh::createNormals(%d, %s)", force, async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.createNormals(force) != Maxu32; });
}
bool Mesh::createTangents(bool force, Async *async) {
	Journal::record("Mesh::createTangents(%d, %s)", force, async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.createTangents(force) != Maxu32; });
}
bool Mesh::createBasis(float32_t angle, bool force, Async *async) {
	Journal::record("Mesh::createBasis(%g, %d, %s)", angle, force, async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.createBasis(angle, force) != Maxu32; });
}
bool Mesh::createBasis(bool force, Async *async) {
	Journal::record("Mesh::createBasis(%d, %s)", force, async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.createBasis(force) != Maxu32; });
}
bool Mesh::createIslands(uint32_t max_attributes, uint32_t max_primitives, bool force, Async *async) {
	Journal::record("Mesh::createIslands(%u, %u, %d, %s)", max_attributes, max_primitives, force, async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.createIslands(max_attributes, max_primitives, force) != Maxu32; });
}
bool Mesh::optimizeIndices(uint32_t cache, bool transparent, Async *async) {
	Journal::record("Mesh::optimizeIndices(%u, %d, %s)", cache, transparent, async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.optimizeIndices(cache, transparent); });
}
bool Mesh::optimizeAttributes(Async *async) {
	Journal::record("Mesh::optimizeAttributes(%s)", async ? "async" : "null");
	return everyGeometry(*this, async, [&](MeshGeometry &g) { return g.optimizeAttributes(); });
}
void Mesh::optimizeMaterials() {
	Journal::record("Mesh::optimizeMaterials()");
	// Runs without a pool: the sets are formed by shared indices and attributes, not by materials,
	// so two geometries with a common material could otherwise be worked on by different threads.
	everyGeometry(*this, nullptr, [&](MeshGeometry &g) {
		g.optimizeMaterials();
		return true;
	});
}
bool Mesh::packAttributes(bool remove) {
	Journal::record("Mesh::packAttributes(%d)", remove);
	return everyGeometry(*this, nullptr, [&](MeshGeometry &g) { return g.packAttributes(remove); });
}
bool Mesh::unpackAttributes(bool remove) {
	Journal::record("Mesh::unpackAttributes(%d)", remove);
	return everyGeometry(*this, nullptr, [&](MeshGeometry &g) { return g.unpackAttributes(remove); });
}

// Turns triangles so that they face the way their normals ask for, seen as clockwise or not. A
// geometry fails if its positions are not indexed as triangles or its normals have a different
// number of indices; the others are still worked on.
bool Mesh::optimizeWinding(bool clockwise) {
	Journal::record("Mesh::optimizeWinding(%d)", clockwise);
	return everyGeometry(*this, nullptr, [&](MeshGeometry &g) {
		MeshAttribute position = g.getAttribute(MeshAttribute::TypePosition);
		MeshAttribute normal = g.getAttribute(MeshAttribute::TypeNormal);
		MeshIndices pi = position.getIndices(), ni = normal.getIndices();
		if(pi.getType() != MeshIndices::TypeTriangle || ni.getSize() != pi.getSize()) return false;
		// The condition leaves out an incomplete triangle at the end of the list.
		for(uint32_t i = 0; i + 3 <= pi.getSize(); i += 3) {
			Vector3f p0(position.getVector(pi.get(i))), p1(position.getVector(pi.get(i + 1))), p2(position.getVector(pi.get(i + 2)));
			Vector3f n = Vector3f(normal.getVector(ni.get(i))) + Vector3f(normal.getVector(ni.get(i + 1))) + Vector3f(normal.getVector(ni.get(i + 2)));
			// Compares the face's direction with the sum of its corner normals. Corners (0,0,0),
			// (1,0,0), (0,1,0) with normals along +z give a cross product of (0,0,1) and a side of
			// 3, so the triangle is swapped when clockwise is asked for. A side of 0 counts as not
			// clockwise.
			float32_t side = dot(cross(p1 - p0, p2 - p0), n);
			if((side < 0.0f) != clockwise) {
				// swap the last two corners in every index array of the triangles
				for(uint32_t j = 0; j < g.getNumIndices(); j++) {
					MeshIndices indices = g.getIndices(j);
					// Lists of the same length describe the same corners, so they must be swapped
					// together, or normals and texture coordinates would end up at the wrong
					// corner.
					if(indices.getType() != MeshIndices::TypeTriangle || indices.getSize() != pi.getSize()) continue;
					uint32_t a = indices.get(i + 1);
					indices.set(i + 1, indices.get(i + 2));
					indices.set(i + 2, a);
				}
			}
		}
		return true;
	});
}

void Mesh::optimizeGeometries(float32_t threshold, uint32_t depth) {
	Journal::record("Mesh::optimizeGeometries(%g, %u)", threshold, depth);
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	for(uint32_t pass = 0; pass < depth; pass++) {
		bool joined = false;
		for(uint32_t i = 0; i < o->geometries.size() && !joined; i++) {
			for(uint32_t j = i + 1; j < o->geometries.size() && !joined; j++) {
				MeshGeometry a = o->geometries.items[i], b = o->geometries.items[j];
				if(a.compare(b, Matrix4x3f::identity, threshold, true) == 0) {
					replaceGeometry(b, a);
					o->geometries.remove(b);
					joined = true;
				}
			}
		}
		if(!joined) break;
	}
}

void Mesh::optimizeAnimations(float32_t threshold) {
	Journal::record("Mesh::optimizeAnimations(%g)", threshold);
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return;
	for(MeshAnimation &animation : o->animations.items) animation.optimizeTransforms(threshold);
}

// Lists parents before their children, depth first, and geometries in the order in which the nodes
// first use them. Repeated entries are dropped on the way. The searches are linear, so the cost
// grows with the square of the list lengths.
bool Mesh::optimizeOrder() {
	Journal::record("Mesh::optimizeOrder()");
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return false;
	std::vector<MeshNode> nodes;
	std::function<void(const MeshNode &)> visit = [&](const MeshNode &node) {
		// Skips nodes already placed, which also ends the recursion if the children ever form a
		// loop, and children that this mesh does not list.
		if(std::find(nodes.begin(), nodes.end(), node) != nodes.end() || o->nodes.find(node) == Maxu32) return;
		nodes.push_back(node);
		for(uint32_t i = 0; i < node.getNumChildren(); i++) visit(node.getChild(i));
	};
	for(const MeshNode &node : o->nodes.items) {
		// A node whose parent is outside the mesh starts a tree of its own, as nothing listed
		// leads to it.
		if(node.isRoot() || o->nodes.find(node.getParent()) == Maxu32) visit(node);
	}
	// Picks up nodes that no starting point reached, so that none is lost when the list is
	// replaced.
	for(const MeshNode &node : o->nodes.items) visit(node);
	std::vector<MeshGeometry> geometries;
	for(const MeshNode &node : nodes) {
		for(uint32_t i = 0; i < node.getNumGeometries(); i++) {
			MeshGeometry geometry = node.getGeometry(i);
			if(o->geometries.find(geometry) != Maxu32 && std::find(geometries.begin(), geometries.end(), geometry) == geometries.end()) geometries.push_back(geometry);
		}
	}
	// Geometries without a node come last, in their former order. If the nodes use 2, 0 and then 2
	// again, a mesh of three geometries ends up as 2, 0, 1.
	for(const MeshGeometry &geometry : o->geometries.items) {
		if(std::find(geometries.begin(), geometries.end(), geometry) == geometries.end()) geometries.push_back(geometry);
	}
	o->nodes.items = nodes;
	o->geometries.items = geometries;
	return true;
}

void Mesh::mergeGeometries() {
	Journal::record("Mesh::mergeGeometries()");
	MeshObject *o = meshOf(*this);
	if(o == nullptr || o->geometries.size() < 2) return;
	// The merge grows a clone, so a first geometry that someone else still holds keeps its
	// content.
	MeshGeometry merged = o->geometries.items[0].clonePtr();
	for(uint32_t g = 1; g < o->geometries.size(); g++) {
		const MeshGeometry &geometry = o->geometries.items[g];
		// attributes of a type and format present in both are appended, their indices offset
		for(uint32_t a = 0; a < geometry.getNumAttributes(); a++) {
			MeshAttribute src = geometry.getAttribute(a);
			uint32_t index = merged.findAttribute(src.getType(), src.getFormat(), 0);
			// An attribute that the first geometry lacks, by type or format, is left out of the
			// result.
			if(index == Maxu32) continue;
			MeshAttribute dest = merged.getAttribute(index);
			// The size must be read before the attribute is appended, as it is what the appended
			// indices are shifted by: after 24 entries, index 5 of the source becomes 29.
			uint32_t offset = dest.getSize();
			dest.addAttribute(src);
			MeshIndices dest_indices = dest.getIndices(), src_indices = src.getIndices();
			if(dest_indices.isValidPtr() && src_indices.isValidPtr() && dest.getNumViews() == 0) dest_indices.addIndices(src_indices, offset, true);
		}
	}
	std::vector<MeshNode> nodes = o->nodes.items;
	clearGeometries();
	addGeometry(merged, false);
	for(MeshNode &node : nodes) {
		if(node.getNumGeometries()) {
			// clearGeometries on the mesh left the nodes' own references in place, so they are
			// replaced here by the merged geometry.
			node.clearGeometries();
			node.addGeometry(merged, true);
		}
	}
}

// Geometries, nodes and animations take the same scale, since positions scaled without the
// transforms that place and move them would no longer fit together. Geometries get it in single
// precision, the other two in double.
bool Mesh::setTransform(const Vector3d &scale) {
	Journal::record("Mesh::setTransform(%g, %g, %g)", scale.x, scale.y, scale.z);
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return false;
	Vector3f s(static_cast<float32_t>(scale.x), static_cast<float32_t>(scale.y), static_cast<float32_t>(scale.z));
	for(MeshGeometry &geometry : o->geometries.items) geometry.setTransform(s);
	for(MeshNode &node : o->nodes.items) node.setTransform(scale);
	for(MeshAnimation &animation : o->animations.items) animation.setTransform(scale);
	return true;
}

// Adds up what the listed items report for themselves. The storage of the three lists is not
// included, and an item listed twice counts twice.
size_t Mesh::getMemory() const {
	MeshObject *o = meshOf(*this);
	if(o == nullptr) return 0;
	size_t ret = sizeof(MeshObject);
	for(const MeshNode &node : o->nodes.items) ret += node.getMemory();
	for(const MeshGeometry &geometry : o->geometries.items) ret += geometry.getMemory();
	for(const MeshAnimation &animation : o->animations.items) ret += animation.getMemory();
	return ret;
}

} // namespace Kalvoren
