// The shapes of the control kinds' members, written once for every kind that has them.
#pragma once

#include "source/interface/InterfaceObjects.h"

namespace Kalvoren {

using Access = InterfaceAccess;

// The downcast of every kind from a handle of any control class.
inline SharedObject *controlOf(const Control &control, Control::Type type) {
	// A null result means an invalid handle or a control of another kind. The constructors built
	// on this pass it on, so a failed downcast gives a handle without an object instead of an
	// error.
	const ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr || !isControlKind(object->type, type)) return nullptr;
	return static_cast<SharedObject *>(control.getInternalPtr());
}

inline SharedObject *newControl(Control::Type type) { return newControlObject(type); }

// A null or invalid parent is accepted, and the new control then simply has no parent yet.
inline void attachTo(Control &control, Control *parent) {
	if(parent != nullptr && parent->isValidPtr()) parent->addChild(control);
}

// Defines what each kind needs: the handle's common members, through the interface macro, and the
// downcast from any Control. The downcast is journaled with the type name of the source, whether
// or not it succeeded.
#define KIND_BASICS(CLASS, TYPE) \
	KALVOREN_INTERFACE_DEFINE(CLASS, ControlObject, newControl(Control::TYPE)) \
	CLASS::CLASS(Control &control) : CLASS(controlOf(control, Control::TYPE)) { \
		Journal::record(#CLASS "::" #CLASS "(Control %s)", control.getTypeName()); \
	}
// A downcast from a closer base class, with the same check as the one from Control. It differs in
// the type written to the journal.
#define KIND_FROM(CLASS, TYPE, BASE) \
	CLASS::CLASS(BASE &control) : CLASS(controlOf(control, Control::TYPE)) { \
		Journal::record(#CLASS "::" #CLASS "(" #BASE " %s)", control.getTypeName()); \
	}
#define TEXT_KIND(CLASS, TYPE) \
	KIND_BASICS(CLASS, TYPE) \
	KIND_FROM(CLASS, TYPE, ControlText)

// A constructor of a new control under a parent: the journal line, then the body.
#define KIND_NEW(CLASS, TYPE, PARAMETERS, FORMAT, ...) \
	CLASS::CLASS PARAMETERS : CLASS(newControl(Control::TYPE)) { \
		Journal::record(#CLASS "::" #CLASS "(%s" FORMAT ")", journalParent(parent).get(), ##__VA_ARGS__); \
		attachTo(*this, parent);
// Closes the body that KIND_NEW opens. The lines between the two run as constructor code, after
// the object is made, journaled and attached to its parent.
#define KIND_END }

// Accessors written once: CLASS is any control class, PART the part that holds
// FIELD (ControlData: what every control holds).
#define KIND_PART(CONST, PART) CONST PART *part = partOf<PART>(*this)
// The control and its part, for what needs both.
#define KIND_OBJECT_PART(CONST, PART) \
	CONST ControlObject *object = Access::get<ControlObject>(*this); \
	CONST PART *part = partOf<PART>(object)
// EXPR is written in terms of part, which is never null here: for a handle without the part it
// points to the defaults. The cast to TYPE narrows sizes, such as an item count, to the declared
// result.
#define KIND_GET(CLASS, PART, TYPE, NAME, EXPR) \
	TYPE CLASS::NAME() const { \
		const PART *part = &partOrDefaults<PART>(*this); \
		return TYPE(EXPR); \
	}
// Returns a reference into the part itself, so it must not be kept longer than the control.
// Without the part it leads to the shared defaults.
#define KIND_REF(CLASS, PART, TYPE, NAME, FIELD) \
	const TYPE &CLASS::NAME() const { return partOrDefaults<PART>(*this).FIELD; }
// Gives a reference the caller may write through. Without the part it leads to a scratch value of
// the thread, reset from the defaults on each call, so that stray writes neither reach the shared
// defaults nor show up in a later call.
#define KIND_MUTABLE(CLASS, PART, TYPE, NAME, FIELD) \
	TYPE &CLASS::NAME() { \
		static thread_local TYPE scratch; \
		KIND_PART(, PART); \
		if(part != nullptr) return part->FIELD; \
		scratch = partDefaults<PART>().FIELD; \
		return scratch; \
	}
// FIELD may be any expression after the arrow, such as steps[0]. The store is plain: no range
// check, no changed flag and no callback.
#define KIND_SET(CLASS, PART, NAME, TYPE, FIELD) \
	void CLASS::NAME(TYPE value) { \
		if(PART *part = partOf<PART>(*this)) part->FIELD = value; \
	}
// Like KIND_SET, but a value that checkEnum refuses against COUNT leaves the field as it was.
#define KIND_SET_ENUM(CLASS, PART, NAME, TYPE, FIELD, COUNT) \
	void CLASS::NAME(TYPE value) { \
		KIND_PART(, PART); \
		if(part != nullptr && checkEnum(#CLASS "::" #NAME "()", value, COUNT)) part->FIELD = value; \
	}
#define KIND_FIELD(CLASS, PART, TYPE, SET, GET, FIELD) \
	KIND_SET(CLASS, PART, SET, TYPE, FIELD) \
	KIND_GET(CLASS, PART, TYPE, GET, part->FIELD)
#define KIND_ENUM(CLASS, PART, TYPE, SET, GET, FIELD, COUNT) \
	KIND_SET_ENUM(CLASS, PART, SET, TYPE, FIELD, COUNT) \
	KIND_GET(CLASS, PART, TYPE, GET, part->FIELD)
#define KIND_COLOR(CLASS, PART, SET, GET, FIELD) \
	KIND_SET(CLASS, PART, SET, const Color &, FIELD) \
	KIND_REF(CLASS, PART, Color, GET, FIELD)
// Two setters, as a text may come as a C string or a String, and a getter that returns the text by
// value.
#define KIND_TEXT(CLASS, PART, SET, GET, FIELD) \
	void CLASS::SET(const char *value) { \
		if(PART *part = partOf<PART>(*this)) part->FIELD = value; \
	} \
	KIND_SET(CLASS, PART, SET, const String &, FIELD) \
	KIND_GET(CLASS, PART, String, GET, part->FIELD)
// The mask has one bit for each alignment flag: with 5 flags it would be 31. Combinations of flags
// pass, and a value that checkFlags refuses is not stored.
#define KIND_ALIGN(CLASS, PART, SET, GET, FIELD) \
	void CLASS::SET(Align value) { \
		KIND_PART(, PART); \
		if(part != nullptr && checkFlags(#CLASS "::" #SET "()", value, (1u << NumAligns) - 1)) part->FIELD = value; \
	} \
	KIND_GET(CLASS, PART, Control::Align, GET, part->FIELD)
// The three values are checked before the first is stored, so a refused one never leaves a mixed
// blend state.
#define KIND_BLEND(CLASS, PART) \
	void CLASS::setBlend(Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) { \
		KIND_PART(, PART); \
		const char *func = #CLASS "::setBlend()"; \
		if(part == nullptr || !checkEnum(func, op, Pipeline::NumBlendOperations) || !checkEnum(func, src, Pipeline::NumBlendFunctions) || \
			!checkEnum(func, dest, Pipeline::NumBlendFunctions)) \
			return; \
		part->blend_op = op, part->blend_src = src, part->blend_dest = dest; \
	} \
	KIND_GET(CLASS, PART, Pipeline::BlendOp, getBlendOp, part->blend_op) \
	KIND_GET(CLASS, PART, Pipeline::BlendFunc, getBlendSrcFunc, part->blend_src) \
	KIND_GET(CLASS, PART, Pipeline::BlendFunc, getBlendDestFunc, part->blend_dest)
// The form without a callback changes the pipeline alone and keeps a callback set earlier.
#define KIND_PIPELINE(CLASS, PART) \
	void CLASS::setPipeline(Pipeline &pipeline, const CanvasElement::DrawCallback &func) { \
		KIND_PART(, PART); \
		if(part == nullptr) return; \
		part->pipeline = pipeline; \
		part->pipeline_callback = func; \
	} \
	void CLASS::setPipeline(Pipeline &pipeline) { \
		if(PART *part = partOf<PART>(*this)) part->pipeline = pipeline; \
	} \
	KIND_GET(CLASS, PART, Pipeline, getPipeline, part->pipeline)
#define KIND_COLOR4(CLASS, PART) \
	KIND_COLOR(CLASS, PART, setColor, getColor, color) \
	void CLASS::setColor(float32_t r, float32_t g, float32_t b, float32_t a) { setColor(Color(r, g, b, a)); }
// PART must have the fields stroke and gradient. Each style gets a setter, a read-only reference
// and a writable one.
#define KIND_STYLES(CLASS, PART) \
	KIND_SET(CLASS, PART, setStrokeStyle, const StrokeStyle &, stroke) \
	KIND_REF(CLASS, PART, StrokeStyle, getStrokeStyleConst, stroke) \
	KIND_MUTABLE(CLASS, PART, StrokeStyle, getStrokeStyle, stroke) \
	KIND_SET(CLASS, PART, setGradientStyle, const GradientStyle &, gradient) \
	KIND_REF(CLASS, PART, GradientStyle, getGradientStyleConst, gradient) \
	KIND_MUTABLE(CLASS, PART, GradientStyle, getGradientStyle, gradient)
// Expects a ColumnsPart in the control. Ratios are stored only once one is set: with 3 columns,
// setting index 1 to 2 makes the list 1, 2, 1, and before that each column reads 1. Fewer columns
// do not shorten the list, so an old ratio is hidden by the index check and applies again when the
// count grows back. A count of 0 or above ControlMaxItems is logged and refused.
#define KIND_COLUMNS(CLASS) \
	void CLASS::setColumns(uint32_t columns) { \
		KIND_PART(, ColumnsPart); \
		if(part == nullptr || columns == 0 || columns > ControlMaxItems) { \
			if(part != nullptr) graphicsError(#CLASS "::setColumns(): invalid columns %u", columns); \
			return; \
		} \
		part->columns = columns; \
		markControlsChanged(); \
	} \
	KIND_GET(CLASS, ColumnsPart, uint32_t, getColumns, part->columns) \
	KIND_SET(CLASS, ColumnsPart, setSpacing, const Vector2f &, spacing) \
	void CLASS::setSpacing(float32_t x, float32_t y) { setSpacing(Vector2f(x, y)); } \
	KIND_REF(CLASS, ColumnsPart, Vector2f, getSpacing, spacing) \
	void CLASS::setColumnRatio(uint32_t index, float32_t ratio) { \
		KIND_PART(, ColumnsPart); \
		if(part == nullptr || !checkIndex(#CLASS "::setColumnRatio()", index, part->columns)) return; \
		if(part->column_ratios.size() < part->columns) part->column_ratios.resize(part->columns, 1.0f); \
		part->column_ratios[index] = ratio; \
	} \
	float32_t CLASS::getColumnRatio(uint32_t index) const { \
		KIND_PART(const, ColumnsPart); \
		if(part == nullptr || index >= part->columns) return 0.0f; \
		return index < part->column_ratios.size() ? part->column_ratios[index] : 1.0f; \
	} \
	KIND_REF(CLASS, ColumnsPart, Vector2f, getControlsSize, controls_size)
// The elements a kind draws with, made when first asked for.
#define KIND_ELEMENT(CLASS, PART, KIND, GET, FIELD, TYPE) \
	KIND CLASS::GET() const { \
		KIND_PART(, PART); \
		if(part == nullptr) return Access::empty<KIND>(); \
		if(!part->FIELD.isValidPtr()) part->FIELD = makeElement<KIND>(CanvasElement::TYPE); \
		return part->FIELD; \
	}

} // namespace Kalvoren
