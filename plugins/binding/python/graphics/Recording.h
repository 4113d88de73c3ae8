// What the two recorders (Command and Compute) share: the methods with the same lines in both
// classes, stated once. Each class file lists them at their places in its own table:
//
//	using Shared = Recording<Command, Command_heads>;
//	Shared::setSampler(), ..., Shared::bindings(), KALVOREN_RECORDING_DATA(Command, Command_heads, Vertex), ...
//
// where Command_heads lists the literal heads of the methods it is given.
#pragma once

#include <Python.h>

#include "graphics/Buffer.h"
#include "graphics/BufferTable.h"
#include "graphics/Graphics.h"
#include "graphics/Query.h"
#include "graphics/Sampler.h"
#include "graphics/Texture.h"
#include "graphics/TextureTable.h"
#include "graphics/Tracing.h"
#include "values/Image.h"
#include "runtime/Conversions.h"
#include "runtime/Wrapper.h"

#include <tuple>

namespace Kalvoren {

// The data tools of a kind with a binding index: its memory, a copy of a bytes-like object, an
// offset and several buffers (set<Kind>Buffer differs by kind and is stated apart).
#define KALVOREN_RECORDING_DATA(Recorder, HEADS, Kind) \
	method<listedHead<HEADS, "get" #Kind "Data">>(overload<"(uint32_t index, size_t size) -> void*", "In">( \
		[](Recorder &recorder, uint32_t index, size_t size) { return recorder.get##Kind##Data(index, size); })), \
		method<listedHead<HEADS, "set" #Kind "Data">>(overload<"(uint32_t index, const void* src, size_t size) -> void", "Iy*">( \
			[](Recorder &recorder, uint32_t index, Bytes src) { recorder.set##Kind##Data(index, src.data, src.size); }))
// Offset and size may be left out and are then 0: setUniformBuffer(2, buffer) calls the recorder
// with (2, buffer, 0, 0). What a size of 0 means is left to the recorder.
#define KALVOREN_RECORDING_RANGE(Recorder, HEADS, Kind) \
	method<listedHead<HEADS, "set" #Kind "Buffer">>( \
		overload<"(uint32_t index, Buffer buffer, size_t offset, size_t size) -> void", "IO|nn", size_t(0), size_t(0)>( \
			[](Recorder &recorder, uint32_t index, Buffer &buffer, size_t offset, size_t size) { recorder.set##Kind##Buffer(index, buffer, offset, size); }))
// Expands to two table entries separated by a comma, so it can stand only where a list of entries
// is expected. The lambdas are needed because the engine method's name is pasted together from
// Kind, which the setBuffers template cannot do; they also pick between the two engine overloads
// by their parameters.
#define KALVOREN_RECORDING_BUFFERS(Recorder, HEADS, Kind) \
	method<listedHead<HEADS, "set" #Kind "Offset">>(overload<"(uint32_t index, size_t offset, bool relative) -> void", "In|i", false>( \
		[](Recorder &recorder, uint32_t index, size_t offset, bool relative) { recorder.set##Kind##Offset(index, offset, relative); })), \
		Recording<Recorder, HEADS>::setBuffers<"set" #Kind "Buffers", \
			[](Recorder &recorder, uint32_t index, const Array<Buffer> &buffers, const Array<size_t> &offsets) { recorder.set##Kind##Buffers(index, buffers, offsets); }, \
			[](Recorder &recorder, uint32_t index, const Array<Buffer> &buffers) { recorder.set##Kind##Buffers(index, buffers); }>()

// Holds no state: its functions build table entries at compile time, and the recorder arrives as
// the first lambda argument when a script calls. Heads is a reference parameter, so the array must
// have static storage. Member functions of a template are instantiated only on use, so a recorder
// needs the engine methods only of the entries it lists.
template <class Recorder, const auto &Heads> struct Recording {
	// Turns a bare method name into the matching literal from Heads, so a method added here also
	// needs its head in the array of each class that lists it.
	template <FixedString Method> static constexpr auto head = listedHead<Heads, Method>;

	// set<Kind>Buffers: the buffers are converted before the offsets are looked at, so a wrong
	// buffer ends the call whatever the offsets are; offsets that are no list leave no overload
	// that fits three arguments.
	static constexpr FixedString both = "(uint32_t index, Array<Buffer> buffers, Array<size_t> offsets) -> void";
	// Both signatures are named constants because they are used twice, as the overload's own line
	// and in the error raised by hand below, which keeps the two texts equal.
	static constexpr FixedString buffers_only = "(uint32_t index, Array<Buffer> buffers) -> void";
	// The argument count picks the form: "IOO" needs three and "IO" two. So setUniformBuffers(0,
	// [a, b], [0, 256]) reaches Both with the offsets {0, 256}, and setUniformBuffers(0, [a, b])
	// reaches Buffers.
	template <FixedString Method, auto Both, auto Buffers> static constexpr MethodDef setBuffers() {
		return method<head<Method>>(
			overload<both, "IOO">([](Recorder &recorder, uint32_t index, Array<Buffer> &buffers, PyObject *offsets) -> PyObject * {
				// The offsets come in as a raw object so that this check can run after the buffers
				// are converted; a typed parameter would leave that order to the overload
				// machinery.
				if(!isPYArray(offsets)) {
					static constexpr const char *lines[] = {both.text, buffers_only.text};
					// The 2 is the length of lines and must change with it.
					return pyUnknownArguments(head<Method>.text, false, lines, 2);
				}
				Array<size_t> values;
				pyArray_get(offsets, values);
				// pyArray_get has no result that is looked at here, so a bad element shows only as
				// a pending Python error. Without this test the recorder would be called with an
				// incomplete array, and None would be returned with an exception set, which Python
				// reports as a SystemError.
				if(PyErr_Occurred() != nullptr) return nullptr;
				Both(recorder, index, buffers, values);
				// This lambda returns a PyObject pointer itself, since it must be able to signal
				// failure with nullptr; the void lambdas around it need no return value.
				Py_RETURN_NONE;
			}),
			overload<buffers_only, "IO">([](Recorder &recorder, uint32_t index, Array<Buffer> &buffers) { Buffers(recorder, index, buffers); }));
	}

	// Texel buffers are bound by index and buffer alone; there is no offset or size argument as in
	// the uniform and storage forms.
	static constexpr MethodDef setTexelBuffer() {
		return method<head<"setTexelBuffer">>(overload<"(uint32_t index, Buffer buffer) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Buffer &buffer) { recorder.setTexelBuffer(index, buffer); }));
	}
	static constexpr MethodDef setTexelBuffers() {
		return method<head<"setTexelBuffers">>(overload<"(uint32_t index, Array<Buffer> buffers) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Array<Buffer> &buffers) { recorder.setTexelBuffers(index, buffers); }));
	}
	static constexpr MethodDef setStorageTable() {
		return method<head<"setStorageTable">>(overload<"(uint32_t index, BufferTable table) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, BufferTable &table) { recorder.setStorageTable(index, table); }));
	}
	static constexpr MethodDef setStorageTables() {
		return method<head<"setStorageTables">>(overload<"(uint32_t index, Array<BufferTable> tables) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Array<BufferTable> &tables) { recorder.setStorageTables(index, tables); }));
	}

	static constexpr MethodDef getIndirectData() {
		return method<head<"getIndirectData">>(
			overload<"(size_t size) -> void*", "n">([](Recorder &recorder, size_t size) { return recorder.getIndirectData(size); }));
	}
	// One bytes-like argument fills both C parameters, so a script passes the data and never a
	// separate size.
	static constexpr MethodDef setIndirectData() {
		return method<head<"setIndirectData">>(overload<"(const void* src, size_t size) -> void", "y*">(
			[](Recorder &recorder, Bytes src) { recorder.setIndirectData(src.data, src.size); }));
	}
	static constexpr MethodDef setIndirectBuffer() {
		return method<head<"setIndirectBuffer">>(overload<"(Buffer buffer, size_t offset) -> void", "O|n", size_t(0)>(
			[](Recorder &recorder, Buffer &buffer, size_t offset) { recorder.setIndirectBuffer(buffer, offset); }));
	}
	static constexpr MethodDef setIndirectOffset() {
		return method<head<"setIndirectOffset">>(overload<"(size_t offset, bool relative) -> void", "n|i", false>(
			[](Recorder &recorder, size_t offset, bool relative) { recorder.setIndirectOffset(offset, relative); }));
	}

	// The offset is required here, while setIndirectBuffer lets it default to 0.
	static constexpr MethodDef beginConditional() {
		return method<head<"beginConditional">>(overload<"(Buffer buffer, size_t offset) -> void", "On">(
			[](Recorder &recorder, Buffer &buffer, size_t offset) { recorder.beginConditional(buffer, offset); }));
	}
	static constexpr MethodDef endConditional() {
		return method<head<"endConditional">>(overload<"(void) -> void">([](Recorder &recorder) { recorder.endConditional(); }));
	}

	static constexpr MethodDef setSampler() {
		return method<head<"setSampler">>(overload<"(uint32_t index, Sampler sampler) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Sampler &sampler) { recorder.setSampler(index, sampler); }));
	}
	static constexpr MethodDef setSamplers() {
		return method<head<"setSamplers">>(overload<"(uint32_t index, Array<Sampler> samplers) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Array<Sampler> &samplers) { recorder.setSamplers(index, samplers); }));
	}
	static constexpr MethodDef setTextures() {
		return method<head<"setTextures">>(overload<"(uint32_t index, Array<Texture> textures) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Array<Texture> &textures) { recorder.setTextures(index, textures); }));
	}
	// The two forms cannot be confused: the first needs at least three arguments, the second takes
	// exactly two. With (0, texture, slice) the format becomes FormatUnknown and the four-argument
	// engine call is made; with (0, texture) the engine's own two-argument overload decides slice
	// and format.
	static constexpr MethodDef setSurfaceTexture() {
		return method<head<"setSurfaceTexture">>(
			overload<"(uint32_t index, Texture texture, const Slice slice, Format format) -> void", "IOO|I", FormatUnknown>(
				[](Recorder &recorder, uint32_t index, Texture &texture, const Slice &slice, Format format) {
					recorder.setSurfaceTexture(index, texture, slice, format);
				}),
			overload<"(uint32_t index, Texture texture) -> void", "IO">(
				[](Recorder &recorder, uint32_t index, Texture &texture) { recorder.setSurfaceTexture(index, texture); }));
	}
	static constexpr MethodDef setSurfaceTextures() {
		return method<head<"setSurfaceTextures">>(overload<"(uint32_t index, Array<Texture> textures) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Array<Texture> &textures) { recorder.setSurfaceTextures(index, textures); }));
	}
	static constexpr MethodDef setTracing() {
		return method<head<"setTracing">>(overload<"(uint32_t index, Tracing tracing) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Tracing &tracing) { recorder.setTracing(index, tracing); }));
	}
	static constexpr MethodDef setTracings() {
		return method<head<"setTracings">>(overload<"(uint32_t index, Array<Tracing> tracings) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Array<Tracing> &tracings) { recorder.setTracings(index, tracings); }));
	}
	static constexpr MethodDef setTextureTable() {
		return method<head<"setTextureTable">>(overload<"(uint32_t index, TextureTable table) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, TextureTable &table) { recorder.setTextureTable(index, table); }));
	}
	static constexpr MethodDef setTextureTables() {
		return method<head<"setTextureTables">>(overload<"(uint32_t index, Array<TextureTable> tables) -> void", "IO">(
			[](Recorder &recorder, uint32_t index, Array<TextureTable> &tables) { recorder.setTextureTables(index, tables); }));
	}
	// The recorder's bool goes back to the script, so a query that could not be begun shows as
	// False and not as an exception raised here. endQuery has no result to report.
	static constexpr MethodDef beginQuery() {
		return method<head<"beginQuery">>(
			overload<"(Query query) -> bool", "O">([](Recorder &recorder, Query &query) { return recorder.beginQuery(query); }));
	}
	static constexpr MethodDef endQuery() {
		return method<head<"endQuery">>(overload<"(Query query) -> void", "O">([](Recorder &recorder, Query &query) { recorder.endQuery(query); }));
	}

	// The runs that both recorders state in the same order: the bindings from setTextures to
	// setStorageTables, the indirect data, and the conditions and queries that close the table.
	static constexpr auto bindings() {
		// The macros expand to several elements of the tuple: for one kind, DATA gives two, RANGE
		// one and BUFFERS two. With the sixteen...
		return std::tuple{setTextures(), setSurfaceTexture(), setSurfaceTextures(), KALVOREN_RECORDING_DATA(Recorder, Heads, Uniform),
			KALVOREN_RECORDING_RANGE(Recorder, Heads, Uniform), KALVOREN_RECORDING_BUFFERS(Recorder, Heads, Uniform),
			KALVOREN_RECORDING_DATA(Recorder, Heads, Storage), KALVOREN_RECORDING_RANGE(Recorder, Heads, Storage),
			KALVOREN_RECORDING_BUFFERS(Recorder, Heads, Storage), setTracing(), setTracings(), setTexelBuffer(), setTexelBuffers(), setTextureTable(),
			setTextureTables(), setStorageTable(), setStorageTables()};
	}
	// Indirect data has no binding index, so these entries are written out and do not use the
	// macros above, whose lambdas all take one.
	static constexpr auto indirect() { return std::tuple{getIndirectData(), setIndirectData(), setIndirectBuffer(), setIndirectOffset()}; }
	// Each entry only forwards its call; matching a begin with its end is up to the script and the
	// recorder.
	static constexpr auto conditionsAndQueries() { return std::tuple{beginConditional(), endConditional(), beginQuery(), endQuery()}; }
};

} // namespace Kalvoren
