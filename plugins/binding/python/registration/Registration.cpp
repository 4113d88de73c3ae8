// The class layer: readies the engine classes in their fixed order from the records their files
// registered, appends the module's format and platform functions, and adds the module constants
// and the classes to the module.
#include "registration/Registration.h"

#include "runtime/ClassRegistry.h"
#include "runtime/Constant.h"
#include "runtime/Tables.h"

#include <Kalvoren/Log.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <vector>

namespace Kalvoren {

namespace {

// Every class has its place; a base always comes before the classes derived from it. Record
// types carry the engine's nested name, which failure messages use.
struct OrderEntry {
	// Compared as text with the name in the class's record, so both have to be spelled alike.
	const char *name;
	// Null for a class without an engine base; checkBase holds the record's own base pointer
	// against this name.
	const char *base = nullptr;
	const char *log_name = nullptr;
};

// pyInitAPI readies the classes in this sequence and checkBase demands a base that is ready
// already, so moving a derived class before its base ends the import with a SystemError. An entry
// whose class has no record is skipped.
constexpr OrderEntry registration_order[] = {
	{"String"}, {"App"}, {"Async"}, {"Stream"}, {"Blob", "Stream"}, {"File", "Stream"}, {"Socket", "Stream"},
	{"SocketSSL", "Socket"}, {"Source", "Stream"}, {"Date"}, {"Info"}, {"Directory"}, {"Archive"}, {"Image"},
	{"ImageSampler"}, {"MeshNode"}, {"MeshIndices"}, {"MeshAttribute"}, {"MeshJoint"}, {"MeshMaterial"},
	{"MeshGeometry"}, {"MeshTransform"}, {"MeshAnimation"}, {"MeshAttachment"}, {"Mesh"}, {"Json"}, {"Xml"},
	{"Buffer"}, {"BufferTable"}, {"D3D12Buffer", "Buffer"}, {"D3D11Buffer", "Buffer"}, {"MTLBuffer", "Buffer"},
	{"VKBuffer", "Buffer"}, {"GLBuffer", "Buffer"}, {"GLESBuffer", "Buffer"}, {"CUBuffer", "Buffer"},
	{"HIPBuffer", "Buffer"}, {"FUBuffer", "Buffer"}, {"Command"},
	{"CommandDrawArraysIndirect", nullptr, "Command::DrawArraysIndirect"},
	{"CommandDrawElementsIndirect", nullptr, "Command::DrawElementsIndirect"},
	{"CommandDrawMeshIndirect", nullptr, "Command::DrawMeshIndirect"}, {"D3D12Command", "Command"},
	{"MTLCommand", "Command"}, {"VKCommand", "Command"}, {"FUCommand", "Command"}, {"Compute"},
	{"ComputeDispatchIndirect", nullptr, "Compute::DispatchIndirect"}, {"D3D12Compute", "Compute"},
	{"MTLCompute", "Compute"}, {"VKCompute", "Compute"}, {"FUCompute", "Compute"}, {"Context"},
	{"D3D12Context", "Context"}, {"D3D11Context", "Context"}, {"MTLContext", "Context"},
	{"VKContext", "Context"}, {"GLContext", "Context"}, {"GLESContext", "Context"}, {"WGContext", "Context"},
	{"CUContext", "Context"}, {"HIPContext", "Context"}, {"Query"},
	{"QueryStatistics", nullptr, "Query::Statistics"}, {"FUQuery", "Query"}, {"Fence"}, {"VKFence", "Fence"},
	{"FUFence", "Fence"}, {"Shader"}, {"ShaderCompiler", "Shader"}, {"D3D12Shader", "Shader"},
	{"D3D11Shader", "Shader"}, {"MTLShader", "Shader"}, {"VKShader", "Shader"}, {"GLShader", "Shader"},
	{"GLESShader", "Shader"}, {"CUShader", "Shader"}, {"HIPShader", "Shader"}, {"FUShader", "Shader"},
	{"Sampler"}, {"MTLSampler", "Sampler"}, {"FUSampler", "Sampler"}, {"Texture"}, {"TextureTable"},
	{"D3D12Texture", "Texture"}, {"D3D11Texture", "Texture"}, {"MTLTexture", "Texture"},
	{"VKTexture", "Texture"}, {"GLTexture", "Texture"}, {"GLESTexture", "Texture"}, {"CUTexture", "Texture"},
	{"HIPTexture", "Texture"}, {"FUTexture", "Texture"}, {"Tracing"},
	{"TracingInstance", nullptr, "Tracing::Instance"},
	{"TracingBuildIndirect", nullptr, "Tracing::BuildIndirect"}, {"D3D12Tracing", "Tracing"},
	{"MTLTracing", "Tracing"}, {"VKTracing", "Tracing"}, {"FUTracing", "Tracing"}, {"Target"},
	{"D3D12Target", "Target"}, {"D3D11Target", "Target"}, {"MTLTarget", "Target"}, {"VKTarget", "Target"},
	{"GLTarget", "Target"}, {"GLESTarget", "Target"}, {"FUTarget", "Target"}, {"Device"},
	{"DeviceFeatures", nullptr, "Device::Features"}, {"D3D12Device", "Device"}, {"D3D11Device", "Device"},
	{"MTLDevice", "Device"}, {"VKDevice", "Device"}, {"FUDevice", "Device"}, {"Kernel"},
	{"D3D12Kernel", "Kernel"}, {"MTLKernel", "Kernel"}, {"FUKernel", "Kernel"}, {"Pipeline"},
	{"D3D12Pipeline", "Pipeline"}, {"MTLPipeline", "Pipeline"}, {"FUPipeline", "Pipeline"}, {"Traversal"},
	{"D3D12Traversal", "Traversal"}, {"FUTraversal", "Traversal"}, {"Surface"}, {"D3D12Surface", "Surface"},
	{"D3D11Surface", "Surface"}, {"MTLSurface", "Surface"}, {"VKSurface", "Surface"}, {"GLSurface", "Surface"},
	{"GLESSurface", "Surface"}, {"Window"}, {"Font"}, {"CanvasElement"}, {"CanvasText", "CanvasElement"},
	{"CanvasMesh", "CanvasElement"}, {"CanvasRect", "CanvasElement"}, {"CanvasTriangle", "CanvasElement"},
	{"CanvasEllipse", "CanvasElement"}, {"CanvasShape", "CanvasElement"}, {"CanvasStrip", "CanvasElement"},
	{"Canvas"}, {"Control"}, {"ControlRoot", "Control"}, {"ControlText", "Control"}, {"ControlRect", "Control"},
	{"ControlGrid", "Control"}, {"ControlGroup", "ControlText"}, {"ControlPanel", "ControlRect"},
	{"ControlDialog", "ControlPanel"}, {"ControlWindow", "ControlDialog"}, {"ControlCheck", "ControlText"},
	{"ControlCombo", "ControlText"}, {"ControlButton", "ControlText"}, {"ControlSlider", "ControlText"},
	{"ControlScroll", "ControlText"}, {"ControlSplit", "Control"}, {"ControlArea", "Control"},
	{"ControlTree", "ControlText"}, {"ControlEdit", "ControlText"}, {"DialogMessage"}, {"DialogFileOpen"},
	{"DialogFileSave"}, {"DialogDirectory"}, {"DialogProgress"}, {"DialogColor"}, {"DialogMenu"},
	{"CubeFilter"}, {"DecoderJPEG"}, {"EncoderBC15"}, {"EncoderBC67"}, {"EncoderASTC"}, {"MeshModel"},
	{"SeparableFilter"}, {"PrefixScan"},
	{"PrefixScanDispatchParameters", nullptr, "PrefixScan::DispatchParameters"}, {"RadixSort"},
	{"RadixSortDispatchParameters", nullptr, "RadixSort::DispatchParameters"}, {"BitonicSort"},
	{"BitonicSortDispatchParameters", nullptr, "BitonicSort::DispatchParameters"}, {"SpatialGrid"},
	{"SpatialGridDispatchParameters", nullptr, "SpatialGrid::DispatchParameters"}, {"SpatialTree"},
	{"SpatialTreeNode", nullptr, "SpatialTree::Node"},
	{"SpatialTreeDispatchParameters", nullptr, "SpatialTree::DispatchParameters"}, {"FourierTransform"},
	{"TensorGraph"}, {"Desktop"}, {"Allocator"}, {"Log"}, {"Time"}, {"System"}, {"MeshGraph"}, {"MeshReduce"},
	{"MeshRefine"}, {"MeshSolid"},
};
// Adding or removing a class has to change this count too, so an entry lost in an edit stops the
// build.
static_assert(std::size(registration_order) == 198);

// the module functions go between this class and the static-only classes
constexpr const char *FunctionsAfter = "Desktop";

// Vendor, Platform, binding flag, table type and Format constants, in the order they are added
constexpr Constant module_constants[] = {
	{"VendorARM", 5045}, {"VendorAMD", 4098}, {"VendorApple", 4203}, {"VendorIntel", 32902},
	{"VendorNvidia", 4318}, {"VendorQualcomm", 20803}, {"PlatformUnknown", 0}, {"PlatformFusion", 1},
	{"PlatformD3D12", 2}, {"PlatformD3D11", 3}, {"PlatformMTL", 4}, {"PlatformVK", 5}, {"PlatformGL", 6},
	{"PlatformGLES", 7}, {"PlatformWG", 8}, {"PlatformCU", 9}, {"PlatformHIP", 10}, {"PlatformAny", 11},
	{"PlatformNumPlatforms", 12}, {"BindBindFlagNone", 0}, {"BindBindFlagFixed", 1}, {"BindBindFlagRead", 2},
	{"TableTypeTexture", 0}, {"TableTypeStorage", 1}, {"TableTypeNumTableTypes", 2}, {"FormatUnknown", 0},
	{"FormatRi8", 1}, {"FormatRu8", 2}, {"FormatRi8n", 3}, {"FormatRu8n", 4}, {"FormatRGi8", 5},
	{"FormatRGu8", 6}, {"FormatRGi8n", 7}, {"FormatRGu8n", 8}, {"FormatRGBi8", 9}, {"FormatRGBu8", 10},
	{"FormatRGBi8n", 11}, {"FormatRGBu8n", 12}, {"FormatRGBu8ns", 13}, {"FormatRGBAi8", 14},
	{"FormatRGBAu8", 15}, {"FormatRGBAi8n", 16}, {"FormatRGBAu8n", 17}, {"FormatRGBAu8ns", 18},
	{"FormatBGRAu8n", 19}, {"FormatBGRAu8ns", 20}, {"FormatRi16", 21}, {"FormatRu16", 22}, {"FormatRi16n", 23},
	{"FormatRu16n", 24}, {"FormatRf16", 25}, {"FormatRGi16", 26}, {"FormatRGu16", 27}, {"FormatRGi16n", 28},
	{"FormatRGu16n", 29}, {"FormatRGf16", 30}, {"FormatRGBi16", 31}, {"FormatRGBu16", 32},
	{"FormatRGBi16n", 33}, {"FormatRGBu16n", 34}, {"FormatRGBf16", 35}, {"FormatRGBAi16", 36},
	{"FormatRGBAu16", 37}, {"FormatRGBAi16n", 38}, {"FormatRGBAu16n", 39}, {"FormatRGBAf16", 40},
	{"FormatRi32", 41}, {"FormatRu32", 42}, {"FormatRf32", 43}, {"FormatRGi32", 44}, {"FormatRGu32", 45},
	{"FormatRGf32", 46}, {"FormatRGBi32", 47}, {"FormatRGBu32", 48}, {"FormatRGBf32", 49},
	{"FormatRGBAi32", 50}, {"FormatRGBAu32", 51}, {"FormatRGBAf32", 52}, {"FormatRi64", 53}, {"FormatRu64", 54},
	{"FormatRf64", 55}, {"FormatRGi64", 56}, {"FormatRGu64", 57}, {"FormatRGf64", 58}, {"FormatRGBi64", 59},
	{"FormatRGBu64", 60}, {"FormatRGBf64", 61}, {"FormatRGBAi64", 62}, {"FormatRGBAu64", 63},
	{"FormatRGBAf64", 64}, {"FormatRGBAu4n", 65}, {"FormatRGBu5Au1n", 66}, {"FormatRu5Gu6Bu5n", 67},
	{"FormatRGBu10Au2", 68}, {"FormatRGBu10Au2n", 69}, {"FormatRGf11Bf10", 70}, {"FormatRGBf21", 71},
	{"FormatBC1RGBu8n", 72}, {"FormatBC1RGBu8ns", 73}, {"FormatBC1RGBAu8n", 74}, {"FormatBC1RGBAu8ns", 75},
	{"FormatBC2RGBAu8n", 76}, {"FormatBC2RGBAu8ns", 77}, {"FormatBC3RGBAu8n", 78}, {"FormatBC3RGBAu8ns", 79},
	{"FormatBC4Ri8n", 80}, {"FormatBC4Ru8n", 81}, {"FormatBC5RGi8n", 82}, {"FormatBC5RGu8n", 83},
	{"FormatBC6RGBf16s", 84}, {"FormatBC6RGBf16u", 85}, {"FormatBC7RGBAu8n", 86}, {"FormatBC7RGBAu8ns", 87},
	{"FormatEACRi8n", 88}, {"FormatEACRu8n", 89}, {"FormatEACRGi8n", 90}, {"FormatEACRGu8n", 91},
	{"FormatETC2RGBu8n", 92}, {"FormatETC2RGBu8ns", 93}, {"FormatETC2RGBAu8n", 94}, {"FormatETC2RGBAu8ns", 95},
	{"FormatETC2RGBu8Au1n", 96}, {"FormatETC2RGBu8Au1ns", 97}, {"FormatASTC44RGBAu8n", 98},
	{"FormatASTC44RGBAu8ns", 99}, {"FormatASTC44RGBAf16", 100}, {"FormatASTC54RGBAu8n", 101},
	{"FormatASTC54RGBAu8ns", 102}, {"FormatASTC54RGBAf16", 103}, {"FormatASTC55RGBAu8n", 104},
	{"FormatASTC55RGBAu8ns", 105}, {"FormatASTC55RGBAf16", 106}, {"FormatASTC65RGBAu8n", 107},
	{"FormatASTC65RGBAu8ns", 108}, {"FormatASTC65RGBAf16", 109}, {"FormatASTC66RGBAu8n", 110},
	{"FormatASTC66RGBAu8ns", 111}, {"FormatASTC66RGBAf16", 112}, {"FormatASTC85RGBAu8n", 113},
	{"FormatASTC85RGBAu8ns", 114}, {"FormatASTC85RGBAf16", 115}, {"FormatASTC86RGBAu8n", 116},
	{"FormatASTC86RGBAu8ns", 117}, {"FormatASTC86RGBAf16", 118}, {"FormatASTC88RGBAu8n", 119},
	{"FormatASTC88RGBAu8ns", 120}, {"FormatASTC88RGBAf16", 121}, {"FormatDu16", 122}, {"FormatDu16Su8", 123},
	{"FormatDu24", 124}, {"FormatDu24Su8", 125}, {"FormatDf32", 126}, {"FormatDf32Su8", 127},
	{"FormatNumFormats", 128},
};
// 6 vendors, 13 platforms, 3 binding flags, 3 table types and 129 formats make 154. The check
// covers the number of entries, not their values.
static_assert(std::size(module_constants) == 154);

using Registered = RegisteredClass;

// Handed out by reference, because pyInitAPI marks the entries ready and held and pyCreateAPI
// reads those marks later.
std::vector<Registered> &registry() { return pyRegisteredClasses(); }

constexpr size_t OrderSize = std::size(registration_order);

// The places of the order by name, and the registered class of each place (null where none is),
// found once for each import: the steps that ready the classes and add them to the module found
// them by comparing names along the lists, some 90,000 comparisons in every import.
struct Placement {
	// The indices of registration_order sorted by class name, which lets placeOf search by halves.
	std::array<uint16_t, OrderSize> by_name;
	// Pointers into the registry's vector: a class registered after placeRegistry could move the
	// elements and leave these dangling.
	std::array<Registered *, OrderSize> classes;
	std::array<bool, OrderSize> named_as_base;  // by another place of the order
};
// Filled by placeRegistry at the start of pyInitAPI and read again by pyCreateAPI, so the two have
// to run in that order.
Placement placement;

// The place of a name in the order, or OrderSize.
size_t placeOf(const char *name) {
	// Valid only once sortPlaces has sorted by_name. For "Stream" the result is 3, its index in
	// registration_order and not its rank among the sorted names.
	const auto &by_name = placement.by_name;
	auto found = std::lower_bound(by_name.begin(), by_name.end(), name,
		[](uint16_t place, const char *wanted) { return std::strcmp(registration_order[place].name, wanted) < 0; });
	// lower_bound stops at the first name that is not smaller, which need not be the wanted one:
	// "Str" would stop at "Stream". The second comparison turns such a near hit into OrderSize.
	if(found == by_name.end() || std::strcmp(registration_order[*found].name, name) != 0) return OrderSize;
	return *found;
}

// Starts the placement afresh for each import. The sort has to come before the loop over the
// bases, since that loop already calls placeOf.
void sortPlaces() {
	std::iota(placement.by_name.begin(), placement.by_name.end(), uint16_t(0));
	std::sort(placement.by_name.begin(), placement.by_name.end(),
		[](uint16_t a, uint16_t b) { return std::strcmp(registration_order[a].name, registration_order[b].name) < 0; });
	placement.classes.fill(nullptr);
	placement.named_as_base.fill(false);
	for(const OrderEntry &order : registration_order) {
		size_t base = order.base != nullptr ? placeOf(order.base) : OrderSize;
		// Marks the base even if the derived class has no record: Blob's entry marks place 3,
		// Stream, whether or not Blob is registered.
		if(base != OrderSize) placement.named_as_base[base] = true;
	}
}

// The engine class of that name (not a test class), once placed.
Registered *find(const char *name) {
	// Null both for a name outside the order and for a place whose class has not registered, so
	// checkBase treats the two alike.
	size_t place = placeOf(name);
	return place != OrderSize ? placement.classes[place] : nullptr;
}

// Decides whether a handle type may be subclassed. The order answers for the engine classes; the
// walk over the records also finds a base that only a test class names.
bool isNamedAsBase(const Registered &entry) {
	// The test flag is looked at first because a test class need not be in the order, and placeOf
	// would then return OrderSize, one past the end of the array. For engine classes placeRegistry
	// has already made sure of a place.
	if(!entry.test && placement.named_as_base[placeOf(entry.record.name)]) return true;
	for(const Registered &other : registry()) {
		if(other.record.base == entry.record.type) return true;
	}
	return false;
}

// Returns false so that a caller can log and leave in one statement. It sets no Python exception
// itself; the error that ends the import has to come from the step that failed.
bool fail(const char *log_name) {
	Log::printf(Log::Error, "pyInitAPI(): can't init %s type\n", log_name);
	return false;
}

// One reservation for what the base layer put there, the entries and the closing entry; the
// appends that follow never move the table.
template <class Entry, class... Parts> bool fillTable(Array<Entry> &table, const Parts &...parts) {
	// The fold adds the sizes of the parts and one closing entry: an empty table with parts of 2
	// and 3 entries reserves 2 + 3 + 1 = 6.
	if(!table.reserve(table.size() + (static_cast<uint32_t>(parts.size()) + ... + 1))) {
		PyErr_NoMemory();
		return false;
	}
	// The parts are appended from left to right, which fixes the order of the entries, and the
	// first failure skips the remaining parts.
	bool filled = ([&] {
		for(const Entry &entry : parts) {
			if(!pyAppend(table, entry)) return false;
		}
		return true;
	}() && ...);
	// The zeroed entry ends the table, as CPython reads getset and member tables up to a null
	// name. Here it is counted in the table's size, unlike the closing entry of the module
	// functions.
	return filled && pyAppend(table, Entry{});
}

// Makes the order and the record agree about the base. A test class has no order entry and may
// name whatever base it likes; an engine class whose entry gives no base must not bring one.
bool checkBase(const Registered &entry, const OrderEntry *order) {
	const ClassRecord &record = entry.record;
	const char *base_name = order != nullptr ? order->base : nullptr;
	if(base_name == nullptr) {
		if(record.base == nullptr || entry.test) return true;
		PyErr_Format(PyExc_SystemError, "%s names a base that the registration order does not give it", record.name);
		return false;
	}
	const Registered *base = find(base_name);
	// Three cases fail here: the base has no record, it comes later in the order and is not ready
	// yet, or the record points to a different type object than the one registered under that
	// name.
	if(base == nullptr || !base->ready || base->record.type != record.base) {
		PyErr_Format(PyExc_SystemError, "%s needs its base %s registered before it", record.name, base_name);
		return false;
	}
	return true;
}

// Takes one class from its record to a finished type object: checks, tables, type fields,
// readying, constants, then a reference kept for the module. The order entry is null for test
// classes. The steps before pyReadyType have to stay before it, because PyType_Ready reads the
// fields to build the type's dictionary and to inherit slots.
bool readyClass(Registered &entry, const OrderEntry *order) {
	const ClassRecord &record = entry.record;
	// The order's name wins, then the record's, then the plain class name:
	// CommandDrawArraysIndirect is reported as Command::DrawArraysIndirect.
	const char *log_name = order != nullptr && order->log_name != nullptr ? order->log_name
		: record.log_name != nullptr ? record.log_name : record.name;
	PyTypeObject &type = *record.type;
	if(PyType_HasFeature(&type, Py_TPFLAGS_READY)) {
		// a module imported again after a failed import: the type is done already
		Py_INCREF(&type);
		// Held means that one reference waits for pyCreateAPI to hand it to the module, so this
		// path takes one just as the full path does.
		entry.ready = entry.held = true;
		return true;
	}
	if(!checkBase(entry, order)) return fail(log_name);
	// Without this check PyType_Ready would let the type inherit tp_init from its base, and the
	// missing constructor would go unnoticed.
	if(record.kind == ClassKind::Handle && record.init == nullptr) {
		PyErr_Format(PyExc_SystemError, "%s has no constructor", record.name);
		return fail(log_name);
	}

	// Only record types gather their properties and members in growable arrays; both have to be
	// complete and closed before their storage is released to the type below.
	if(record.kind == ClassKind::Record) {
		if(!fillTable(*record.getsets, record.first_getsets, record.own_getsets)) return fail(log_name);
		if(!fillTable(*record.members, record.own_members)) return fail(log_name);
	}

	type.tp_name = record.type_name;
	type.tp_basicsize = record.basicsize;
	type.tp_doc = "";
	// Set explicitly because a static type that derives directly from object does not inherit
	// tp_new.
	type.tp_new = PyType_GenericNew;
	type.tp_base = record.base;
	switch(record.kind) {
		case ClassKind::Handle:
			// Without Py_TPFLAGS_BASETYPE a Python class statement cannot derive from the type.
			// Stream gets the flag since Blob, File and others name it as base.
			type.tp_flags = isNamedAsBase(entry) ? Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_BASETYPE : Py_TPFLAGS_IMMUTABLETYPE;
			type.tp_dealloc = record.dealloc;
			type.tp_init = record.init;
			type.tp_str = record.str;
			// Written through the pointer without a test, so a handle record must bring a number
			// table; its buffer table, by contrast, may be null.
			record.number->nb_bool = record.nb_bool;
			type.tp_as_number = record.number;
			if(record.buffer != nullptr) type.tp_as_buffer = record.buffer;
			break;
		case ClassKind::Record:
			type.tp_flags = 0;
			type.tp_as_number = record.number;
			type.tp_as_buffer = record.buffer;
			if(record.str != nullptr) type.tp_str = record.str;
			if(record.dealloc != nullptr) type.tp_dealloc = record.dealloc;
			break;
		case ClassKind::StaticOnly:
			// With this flag PyType_Ready clears the tp_new set above, and calling the type raises
			// TypeError.
			type.tp_flags = Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION;
			break;
	}

	// the tables written when the module was compiled; a record type's storage passes to the
	// type object for good
	type.tp_methods = pyMethodTable(record.method_table);
	if(record.kind == ClassKind::Handle) type.tp_getset = const_cast<PyGetSetDef *>(record.getset_table.data());
	if(record.kind == ClassKind::Record) {
		// The array gives up its storage here, which is why a type that is already ready must
		// return early above and not come through these steps a second time.
		type.tp_getset = record.getsets->release();
		type.tp_members = record.members->release();
	}

	if(pyReadyType(&type) < 0) return fail(log_name);
	// Comes after readying, because PyType_Ready creates the dictionary that takes the constants.
	if(!pyAddConstants(reinterpret_cast<PyObject *>(&type), record.constants)) return fail(log_name);
	Py_INCREF(&type);
	entry.ready = entry.held = true;
	return true;
}

// Adds the functions that other files registered to the table that the base layer began. With none
// registered the table stays untouched.
bool appendModuleFunctions(Array<PyMethodDef> &functions) {
	std::span<const MethodDef> entries = pyRegisteredModuleFunctions();
	if(entries.empty()) return true;
	// The extra slot leaves room for the closing entry, which the module entry writes just past
	// the counted ones.
	if(!functions.reserve(functions.size() + static_cast<uint32_t>(entries.size()) + 1)) {
		PyErr_NoMemory();
		return false;
	}
	for(const MethodDef &entry : entries) {
		if(!pyAppend(functions, *pyMethodTable(&entry))) return false;
	}
	return true;
}

// Every registered engine class must have its place in the order, once.
bool placeRegistry() {
	sortPlaces();
	for(Registered &entry : registry()) {
		// Test classes get no place, so find never returns one and they are readied in a pass of
		// their own.
		if(entry.test) continue;
		size_t place = placeOf(entry.record.name);
		if(place == OrderSize) {
			PyErr_Format(PyExc_SystemError, "%s is not in the registration order", entry.record.name);
			return fail(entry.record.name);
		}
		// Two records of one name would otherwise overwrite each other here, and one of the
		// classes would silently be left out of the module.
		if(placement.classes[place] != nullptr) {
			PyErr_Format(PyExc_SystemError, "%s is registered twice", entry.record.name);
			return fail(entry.record.name);
		}
		placement.classes[place] = &entry;
	}
	return true;
}

} // namespace

// Places the records, readies the engine classes along the order and the test classes last.
// Nothing is added to a module yet, since the module is created only after this step, with the
// function table completed here.
bool pyInitAPI(Array<PyMethodDef> &methods) {
	if(!placeRegistry()) return false;
	for(size_t place = 0; place < OrderSize; place++) {
		const OrderEntry &order = registration_order[place];
		if(Registered *entry = placement.classes[place]) {
			if(!readyClass(*entry, &order)) return false;
		}
		// Tested for each place, whether or not a class is registered there, so the functions are
		// appended even if Desktop has no record.
		if(std::strcmp(order.name, FunctionsAfter) == 0 && !appendModuleFunctions(methods)) return false;
	}
	for(Registered &entry : registry()) {
		if(entry.test && !readyClass(entry, nullptr)) return false;
	}
	return true;
}

// Adds the constants, then the engine classes in their order, then the test classes. It relies on
// the placement and the held marks that pyInitAPI left.
bool pyCreateAPI(PyObject *module) {
	if(!pyAddConstants(module, module_constants)) return false;
	auto add = [&](Registered &entry) {
		if(!entry.held) return true;
		PyObject *type = reinterpret_cast<PyObject *>(entry.record.type);
		if(pyAddObject(module, entry.record.name, type) < 0) {
			// PyModule_AddObject takes over the reference only when it succeeds, so after a
			// failure it has to be dropped here.
			Py_DECREF(type);
			return false;
		}
		// The reference now belongs to the module; clearing the mark keeps it from being handed
		// over twice.
		entry.held = false;
		return true;
	};
	for(Registered *entry : placement.classes) {
		if(entry != nullptr && !add(*entry)) return false;
	}
	for(Registered &entry : registry()) {
		if(entry.test && !add(entry)) return false;
	}
	return true;
}

} // namespace Kalvoren
