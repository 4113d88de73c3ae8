// What the canvas classes share: the constructor of the seven element kinds, the shapes of their
// accessors (each written once, a class file naming its heads and the engine members), and the
// accessor groups that several kinds carry. A group gives its methods and properties in table
// order as one entry of classMembers (runtime/Accessor.h):
//
//	constexpr auto CanvasRect_members = classMembers(familyUpcast<CanvasRect>(),
//		radiusGroup<CanvasRect, "CanvasRect::setRadius">(), ...);
#pragma once

#include "interface/Canvas.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"
#include "system/String.h"
#include "values/Color.h"
#include "values/Image.h"
#include "values/MathTypes.h"
#include "values/Style.h"

#include <tuple>

namespace Kalvoren {

template <class Kind, class... Forms> constexpr initproc canvasKindConstructor(Forms... forms) {
	return familyConstructor<Kind>(overload<"(Canvas canvas)", "O">([](Canvas &canvas) { return Kind(canvas); }), forms...);
}

// The rectangle's, the triangle's and the ellipse's rounding or radius.
template <class Kind> constexpr auto radiusForm() {
	return overload<"(Canvas canvas, float32_t radius)", "Of">([](Canvas &canvas, float32_t radius) { return Kind(canvas, radius); });
}

namespace CanvasDetail {

// The class and the parameters of an engine member.
template <class Member> struct MemberOf;
template <class Result, class Class, class... Params> struct MemberOf<Result (Class::*)(Params...)> {
	using Kind = Class;
	using Values = std::tuple<Params...>;
};
template <class Result, class Class, class... Params> struct MemberOf<Result (Class::*)(Params...) const> : MemberOf<Result (Class::*)(Params...)> {};

template <auto Member> using KindOf = typename MemberOf<decltype(Member)>::Kind;
template <auto Member, size_t Index> using ValueOf = std::tuple_element_t<Index, typename MemberOf<decltype(Member)>::Values>;

// A group names the method a head belongs to: "<Class>::<Method>".
template <FixedString Head, FixedString Method> consteval bool headNames() {
	size_t name = WrapperDetail::nameOffset<Head>();
	if(name == 0 || Head.length() - name != Method.length()) return false;
	for(size_t i = 0; i < Method.length(); i++) {
		if(Head.text[name + i] != Method.text[i]) return false;
	}
	return true;
}

} // namespace CanvasDetail

// A method of one argument that calls one engine member with it and gives the member's result:
// the setters of a number ("I", "i", "f"), a value or an object ("O") or a name ("s").
template <FixedString Head, FixedString Line, FixedString Format, auto Member> constexpr MethodDef memberMethod() {
	return method<Head>(overload<Line, Format>(
		[](CanvasDetail::KindOf<Member> &object, CanvasDetail::ValueOf<Member, 0> value) { return (object.*Member)(value); }));
}

// A getter by index. Its second line, of the engine's other overload, parses as the first: the
// TypeError lists it, and no call reaches it.
template <FixedString Head, FixedString Line, FixedString OtherLine, auto Member> constexpr MethodDef indexGetter() {
	return method<Head>(overload<Line, "I">([](CanvasDetail::KindOf<Member> &object, uint32_t index) { return (object.*Member)(index); }),
		errorLine<OtherLine>());
}

// A point: three floats (z 0 when left out) or a Vector3f, given to the engine's two setters.
template <FixedString Head, class Kind, void (Kind::*SetPoint)(float32_t, float32_t, float32_t), void (Kind::*SetPosition)(const Vector3f &)>
constexpr MethodDef positionSetter() {
	return method<Head>(overload<"(float32_t x, float32_t y, float32_t z) -> void", "ff|f", 0.0f>(
							[](Kind &kind, float32_t x, float32_t y, float32_t z) { (kind.*SetPoint)(x, y, z); }),
		overload<"(const Vector3f position) -> void", "O">([](Kind &kind, const Vector3f &position) { (kind.*SetPosition)(position); }));
}

// A text: a str (its UTF-8 text) or a String object.
template <FixedString Head, FixedString TextLine, FixedString StringLine, class Kind, void (Kind::*SetText)(const char *),
	void (Kind::*SetString)(const String &)>
constexpr MethodDef textSetter() {
	return method<Head>(overload<TextLine, "s">([](Kind &kind, const char *text) { (kind.*SetText)(text); }),
		overload<StringLine, "O">([](Kind &kind, const String &text) { (kind.*SetString)(text); }));
}

// A list of values, exactly a list or a tuple, handed to the engine as its items and their count.
// An item of another type ends the call with its conversion's TypeError before the engine is called.
template <FixedString Head, FixedString Line, auto Member> constexpr MethodDef listSetter() {
	using Item = std::remove_cv_t<std::remove_pointer_t<CanvasDetail::ValueOf<Member, 0>>>;
	return method<Head>(overload<Line, "O">(
		[](CanvasDetail::KindOf<Member> &object, const Array<Item> &items) { (object.*Member)(items.get(), items.size()); }));
}

// ---- the groups

template <class Kind, FixedString SetRadius> constexpr auto radiusGroup() {
	static_assert(CanvasDetail::headNames<SetRadius, "setRadius">());
	return std::tuple{memberMethod<SetRadius, "(float32_t radius) -> void", "f", &Kind::setRadius>(),
		accessor<"getRadius", "(void) -> float32_t", "radius">(memberCall<&Kind::getRadius>)};
}

template <class Kind, FixedString SetTextureName> constexpr auto textureNameGroup() {
	static_assert(CanvasDetail::headNames<SetTextureName, "setTextureName">());
	return std::tuple{textSetter<SetTextureName, "(const char* name) -> void", "(const String name) -> void", Kind, &Kind::setTextureName,
						  &Kind::setTextureName>(),
		accessor<"getTextureName", "(void) -> String", "texture_name">(memberCall<&Kind::getTextureName>)};
}

template <class Kind, FixedString SetStrokeColor, FixedString SetStrokeStyle> constexpr auto strokeGroup() {
	static_assert(CanvasDetail::headNames<SetStrokeColor, "setStrokeColor">() && CanvasDetail::headNames<SetStrokeStyle, "setStrokeStyle">());
	return std::tuple{memberMethod<SetStrokeColor, "(const Color color) -> void", "O", &Kind::setStrokeColor>(),
		accessor<"getStrokeColor", "(void) -> Color", "stroke_color">(memberCall<&Kind::getStrokeColor>),
		memberMethod<SetStrokeStyle, "(const StrokeStyle style) -> void", "O", &Kind::setStrokeStyle>(),
		accessor<"getStrokeStyleConst", "(void) -> StrokeStyle", "stroke_style_const">(memberCall<&Kind::getStrokeStyleConst>),
		accessor<"getStrokeStyle", "(void) -> StrokeStyle", "stroke_style">(memberCall<&Kind::getStrokeStyle>)};
}

template <class Kind, FixedString SetGradientStyle> constexpr auto gradientGroup() {
	static_assert(CanvasDetail::headNames<SetGradientStyle, "setGradientStyle">());
	return std::tuple{memberMethod<SetGradientStyle, "(const GradientStyle style) -> void", "O", &Kind::setGradientStyle>(),
		accessor<"getGradientStyleConst", "(void) -> GradientStyle", "gradient_style_const">(memberCall<&Kind::getGradientStyleConst>),
		accessor<"getGradientStyle", "(void) -> GradientStyle", "gradient_style">(memberCall<&Kind::getGradientStyle>)};
}

template <class Kind, FixedString SetTexCoord> constexpr auto texCoordGroup() {
	static_assert(CanvasDetail::headNames<SetTexCoord, "setTexCoord">());
	return std::tuple{method<SetTexCoord>(overload<"(float32_t left, float32_t right, float32_t bottom, float32_t top) -> void", "ffff">(
												  [](Kind &kind, float32_t left, float32_t right, float32_t bottom, float32_t top) {
													  kind.setTexCoord(left, right, bottom, top);
												  }),
						  overload<"(const Rect texcoord) -> void", "O">([](Kind &kind, const Rect &texcoord) { kind.setTexCoord(texcoord); })),
		accessor<"getTexCoord", "(void) -> Rect", "tex_coord">(memberCall<&Kind::getTexCoord>)};
}

// The position list of shapes and strips: the positions by index, as a whole and by count.
template <class Kind, FixedString ClearPositions, FixedString SetNumPositions, FixedString ReservePositions, FixedString SetPositions,
	FixedString AddPositions, FixedString SetPosition, FixedString GetPosition, FixedString AddPosition>
constexpr auto positionListGroup() {
	static_assert(CanvasDetail::headNames<ClearPositions, "clearPositions">() && CanvasDetail::headNames<SetNumPositions, "setNumPositions">() &&
		CanvasDetail::headNames<ReservePositions, "reservePositions">() && CanvasDetail::headNames<SetPositions, "setPositions">() &&
		CanvasDetail::headNames<AddPositions, "addPositions">() && CanvasDetail::headNames<SetPosition, "setPosition">() &&
		CanvasDetail::headNames<GetPosition, "getPosition">() && CanvasDetail::headNames<AddPosition, "addPosition">());
	return std::tuple{method<ClearPositions>(overload<"(void) -> void">(memberCall<&Kind::clearPositions>)),
		memberMethod<SetNumPositions, "(uint32_t num_positions) -> void", "I", &Kind::setNumPositions>(),
		memberMethod<ReservePositions, "(uint32_t num_positions) -> void", "I", &Kind::reservePositions>(),
		accessor<"getNumPositions", "(void) -> uint32_t", "num_positions">(memberCall<&Kind::getNumPositions>),
		listSetter<SetPositions, "(const Vector3f positions[]) -> void", &Kind::setPositions>(),
		listSetter<AddPositions, "(const Vector3f positions[]) -> void", &Kind::addPositions>(),
		accessor<"getPositions", "(void) -> Vector3f*", "positions">(memberCall<&Kind::getPositions>),
		method<SetPosition>(overload<"(uint32_t index, float32_t x, float32_t y, float32_t z) -> void", "Iff|f", 0.0f>(
								[](Kind &kind, uint32_t index, float32_t x, float32_t y, float32_t z) { kind.setPosition(index, x, y, z); }),
			overload<"(uint32_t index, const Vector3f position) -> void", "IO">(
				[](Kind &kind, uint32_t index, const Vector3f &position) { kind.setPosition(index, position); })),
		indexGetter<GetPosition, "(uint32_t index) -> const Vector3f", "(uint32_t index) -> Vector3f", &Kind::getPosition>(),
		method<AddPosition>(overload<"(float32_t x, float32_t y, float32_t z) -> uint32_t", "ff|f", 0.0f>(
								[](Kind &kind, float32_t x, float32_t y, float32_t z) { return kind.addPosition(x, y, z); }),
			overload<"(const Vector2f position) -> uint32_t", "O">([](Kind &kind, const Vector2f &position) { return kind.addPosition(position); }),
			overload<"(const Vector3f position) -> uint32_t", "O">([](Kind &kind, const Vector3f &position) { return kind.addPosition(position); }))};
}

} // namespace Kalvoren
