/*
 * Publishes the engine's CanvasMesh to Python as a constructor plus two tables, one of methods and
 * one of attributes, built at compile time from signature strings, argument codes and small
 * lambdas. A script call is matched against the forms of a method in the order they are listed,
 * and the form that fits passes its arguments on to the engine mesh. Index data may also come as a
 * raw memory address, and a wrapper around that form decides whether the call may be read that
 * way. The macro at the end ties the constructor and both tables to the class.
 */
#include "interface/CanvasKind.h"

#include <utility>

namespace Kalvoren {

namespace {

// The code string has no "|", so this form needs both the canvas and the mode; a mesh is not given
// a default mode here.
constexpr initproc CanvasMesh_init = canvasKindConstructor<CanvasMesh>(
	overload<"(Canvas canvas, CanvasElement.Mode mode)", "OI">([](Canvas &canvas, CanvasElement::Mode mode) { return CanvasMesh(canvas, mode); }));

// Indices at an address the script gives ("nI": the address, the count), which the engine reads.
// Where two positional ints also fit two indices (addIndices), the address is taken only by the
// keyword indices, so that no pair of ints meant as indices is ever read as memory.
bool indexAddressFits(const PyArguments *args, bool by_keyword) {
	// With by_keyword false the form is open to any call. With it true, a call without an argument
	// pack, or with the address given by position, does not fit: addIndices(4096, 2) gives false
	// here and goes on to the two-index form, while addIndices(indices=address, num_indices=6)
	// gives true.
	return !by_keyword || (args != nullptr && args->keyword("indices") != nullptr);
}

// Inherits from Form so that whatever else the overload offers stays visible; just run is hidden
// by the version below, which puts the keyword test in front.
template <bool ByKeyword, class Form> struct IndexAddressForm : Form {
	template <bool WithReceiver, class Sink> static WrapperDetail::Outcome run(auto receiver, const PyArguments *args, Sink &&sink) {
		// The test has to come before Form::run, since "nI" would also accept two plain ints and
		// hand the first to the engine as a pointer. Rejected leaves the call open to the forms
		// listed after this one.
		if(!indexAddressFits(args, ByKeyword)) return WrapperDetail::Outcome::Rejected;
		return Form::template run<WithReceiver>(receiver, args, std::forward<Sink>(sink));
	}
};
// The argument serves to deduce Form and its value is dropped, so a form wrapped here must carry
// all it needs in its type.
template <bool ByKeyword, class Form> constexpr IndexAddressForm<ByKeyword, Form> indexAddressForm(Form) {
	return {};
}

// Wrapped with false in the table: setIndices has no form of two plain indices to confuse it with,
// so the address may come by position. It must point at num_indices readable uint32_t values; a
// count of 6 means 24 bytes.
constexpr auto setIndicesAt = [](CanvasMesh &mesh, Address<const uint32_t *, "num_indices"> indices, uint32_t num_indices) { mesh.setIndices(indices, num_indices); };
// Wrapped with true in the table, because addIndices also has a form taking two ints. The demand
// on the memory is the same as for setIndicesAt.
constexpr auto addIndicesAt = [](CanvasMesh &mesh, Address<const uint32_t *, "num_indices"> indices, uint32_t num_indices) { mesh.addIndices(indices, num_indices); };

// The colour of a vertex is packed (0xffffffff when left out) or a Color.
constexpr auto CanvasMesh_members = classMembers(familyUpcast<CanvasMesh>(), textureNameGroup<CanvasMesh, "CanvasMesh::setTextureName">(),
	gradientGroup<CanvasMesh, "CanvasMesh::setGradientStyle">(),
	method<"CanvasMesh::clearVertices">(overload<"(void) -> void">(memberCall<&CanvasMesh::clearVertices>)),
	memberMethod<"CanvasMesh::setNumVertices", "(uint32_t num_vertices) -> void", "I", &CanvasMesh::setNumVertices>(),
	memberMethod<"CanvasMesh::reserveVertices", "(uint32_t num_vertices) -> void", "I", &CanvasMesh::reserveVertices>(),
	accessor<"getNumVertices", "(void) -> uint32_t", "num_vertices">(memberCall<&CanvasMesh::getNumVertices>),
	listSetter<"CanvasMesh::setVertices", "(const CanvasVertex vertices[]) -> void", &CanvasMesh::setVertices>(),
	listSetter<"CanvasMesh::addVertices", "(const CanvasVertex vertices[]) -> void", &CanvasMesh::addVertices>(),
	accessor<"getVertices", "(void) -> CanvasVertex*", "vertices">(memberCall<&CanvasMesh::getVertices>),
	method<"CanvasMesh::setVertex">(overload<"(uint32_t index, const CanvasVertex vertex) -> void", "IO">(
		[](CanvasMesh &mesh, uint32_t index, const CanvasVertex &vertex) { mesh.setVertex(index, vertex); })),
	indexGetter<"CanvasMesh::getVertex", "(uint32_t index) -> const CanvasVertex", "(uint32_t index) -> CanvasVertex", &CanvasMesh::getVertex>(),
	method<"CanvasMesh::setVertexPosition">(overload<"(uint32_t index, float32_t x, float32_t y, float32_t z) -> void", "Iff|f", 0.0f>(
												[](CanvasMesh &mesh, uint32_t index, float32_t x, float32_t y, float32_t z) {
													// z is optional and falls back to 0.0, not to the
													// vertex's present z: setVertexPosition(7, 1.0, 2.0)
													// passes (1, 2, 0) for vertex 7.
													mesh.setVertexPosition(index, x, y, z);
												}),
		overload<"(uint32_t index, const Vector3f position) -> void", "IO">(
			[](CanvasMesh &mesh, uint32_t index, const Vector3f &position) { mesh.setVertexPosition(index, position); })),
	memberMethod<"CanvasMesh::getVertexPosition", "(uint32_t index) -> Vector3f", "I", &CanvasMesh::getVertexPosition>(),
	method<"CanvasMesh::setVertexTexCoord">(overload<"(uint32_t index, float32_t s, float32_t t) -> void", "Iff">(
												[](CanvasMesh &mesh, uint32_t index, float32_t s, float32_t t) { mesh.setVertexTexCoord(index, s, t); }),
		overload<"(uint32_t index, const Vector2f texcoord) -> void", "IO">(
			[](CanvasMesh &mesh, uint32_t index, const Vector2f &texcoord) { mesh.setVertexTexCoord(index, texcoord); })),
	memberMethod<"CanvasMesh::getVertexTexCoord", "(uint32_t index) -> Vector2f", "I", &CanvasMesh::getVertexTexCoord>(),
	method<"CanvasMesh::setVertexColor">(overload<"(uint32_t index, const Color color) -> void", "IO">(
											 [](CanvasMesh &mesh, uint32_t index, const Color &color) { mesh.setVertexColor(index, color); }),
		overload<"(uint32_t index, uint32_t color) -> void", "II">(
			[](CanvasMesh &mesh, uint32_t index, uint32_t color) { mesh.setVertexColor(index, color); })),
	memberMethod<"CanvasMesh::getVertexColor", "(uint32_t index) -> uint32_t", "I", &CanvasMesh::getVertexColor>(),
	// three numbers are a point in space with the default colour, not a point in the plane with colour 3
	method<"CanvasMesh::addVertex">(
		overload<"(float32_t x, float32_t y, float32_t z, float32_t s, float32_t t, uint32_t color) -> uint32_t", "fffff|I", 0xffffffffu>(
			[](CanvasMesh &mesh, float32_t x, float32_t y, float32_t z, float32_t s, float32_t t, uint32_t color) {
				// Takes five or six numbers. The order of the numeric forms decides what shorter
				// calls mean: (1, 2, 3, 4) fails here for want of t and becomes the point (1, 2,
				// 3) with colour 4 in the next form, while (1, 2) drops through to the plane form.
				// Moving the plane form ahead of the "fff|I" one would turn the third number into
				// a colour.
				return mesh.addVertex(x, y, z, s, t, color);
			}),
		overload<"(float32_t x, float32_t y, float32_t z, uint32_t color) -> uint32_t", "fff|I", 0xffffffffu>(
			[](CanvasMesh &mesh, float32_t x, float32_t y, float32_t z, uint32_t color) { return mesh.addVertex(x, y, z, color); }),
		overload<"(const Vector3f position, const Vector2f texcoord, uint32_t color) -> uint32_t", "OOI">(
			[](CanvasMesh &mesh, const Vector3f &position, const Vector2f &texcoord, uint32_t color) { return mesh.addVertex(position, texcoord, color); }),
		overload<"(float32_t x, float32_t y, uint32_t color) -> uint32_t", "ff|I", 0xffffffffu>(
			[](CanvasMesh &mesh, float32_t x, float32_t y, uint32_t color) { return mesh.addVertex(x, y, color); }),
		overload<"(const Vector3f position, uint32_t color) -> uint32_t", "OI">(
			[](CanvasMesh &mesh, const Vector3f &position, uint32_t color) { return mesh.addVertex(position, color); }),
		overload<"(const Vector3f position, const Vector2f texcoord) -> uint32_t", "OO">(
			[](CanvasMesh &mesh, const Vector3f &position, const Vector2f &texcoord) { return mesh.addVertex(position, texcoord); }),
		overload<"(const Vector3f position) -> uint32_t", "O">([](CanvasMesh &mesh, const Vector3f &position) { return mesh.addVertex(position); })),
	method<"CanvasMesh::clearIndices">(overload<"(void) -> void">(memberCall<&CanvasMesh::clearIndices>)),
	memberMethod<"CanvasMesh::setNumIndices", "(uint32_t num_indices) -> void", "I", &CanvasMesh::setNumIndices>(),
	memberMethod<"CanvasMesh::reserveIndices", "(uint32_t num_indices) -> void", "I", &CanvasMesh::reserveIndices>(),
	accessor<"getNumIndices", "(void) -> uint32_t", "num_indices">(memberCall<&CanvasMesh::getNumIndices>),
	method<"CanvasMesh::setIndices">(
		indexAddressForm<false>(overload<"(const uint32_t* indices, uint32_t num_indices) -> void", "nI">(setIndicesAt))),
	// the address form and the two-index form take disjoint calls: the address only by its keyword
	method<"CanvasMesh::addIndices">(overload<"(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) -> void", "IIII">(
										 [](CanvasMesh &mesh, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) { mesh.addIndices(i0, i1, i2, i3); }),
		overload<"(uint32_t i0, uint32_t i1, uint32_t i2) -> void", "III">(
			[](CanvasMesh &mesh, uint32_t i0, uint32_t i1, uint32_t i2) { mesh.addIndices(i0, i1, i2); }),
		indexAddressForm<true>(overload<"(const uint32_t* indices, uint32_t num_indices) -> void", "nI">(addIndicesAt)),
		overload<"(uint32_t i0, uint32_t i1) -> void", "II">([](CanvasMesh &mesh, uint32_t i0, uint32_t i1) { mesh.addIndices(i0, i1); })),
	accessor<"getIndices", "(void) -> uint32_t*", "indices">(memberCall<&CanvasMesh::getIndices>),
	method<"CanvasMesh::setIndex">(
		overload<"(uint32_t index, uint32_t value) -> void", "II">([](CanvasMesh &mesh, uint32_t index, uint32_t value) { mesh.setIndex(index, value); })),
	memberMethod<"CanvasMesh::getIndex", "(uint32_t index) -> uint32_t", "I", &CanvasMesh::getIndex>(),
	memberMethod<"CanvasMesh::addIndex", "(uint32_t i0) -> void", "I", &CanvasMesh::addIndex>(),
	memberMethod<"CanvasMesh::setRect", "(const Rect rect) -> void", "O", &CanvasMesh::setRect>());

} // namespace

} // namespace Kalvoren

// The designated initialisers must keep the order in which the fields are declared. The tables
// belong to a namespace-scope constant, so they stay valid as long as the module's code is loaded.
KALVOREN_HANDLE_DEFINE(CanvasMesh, {.init = CanvasMesh_init, .methods = CanvasMesh_members.methods, .getsets = CanvasMesh_members.getsets})
