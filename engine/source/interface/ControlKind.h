// The shapes of the control kinds' members, written once for every kind that has them.
#pragma once

#include "InterfaceObjects.h"

namespace Kalvoren {

using Access = InterfaceAccess;

// The downcast of every kind from a handle of any control class.
inline SharedObject *controlOf(const Control &control, Control::Type type) {
	const ControlObject *object = Access::get<ControlObject>(control);
	if(object == nullptr || !isControlKind(object->type, type)) return nullptr;
	return static_cast<SharedObject *>(control.getInternalPtr());
}

inline SharedObject *newControl(Control::Type type) { return new(std::nothrow) ControlObject(type); }

inline void attachTo(Control &control, Control *parent) {
	if(parent != nullptr && parent->isValidPtr()) parent->addChild(control);
}

#define KIND_BASICS(CLASS, TYPE) \
	KALVOREN_INTERFACE_DEFINE(CLASS, ControlObject, newControl(Control::TYPE)) \
	CLASS::CLASS(Control &control) : CLASS(controlOf(control, Control::TYPE)) { \
		Journal::record(#CLASS "::" #CLASS "(Control %s)", control.getTypeName()); \
	}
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
#define KIND_END }

// Accessors written once: CLASS is any control class, FIELD a member of ControlData.
#define KIND_OBJECT(CONST) CONST ControlObject *object = Access::get<ControlObject>(*this)
#define KIND_GET(CLASS, TYPE, NAME, EXPR) \
	TYPE CLASS::NAME() const { \
		const ControlData *object = Access::get<ControlObject>(*this); \
		if(object == nullptr) object = &controlDefaults(); \
		return TYPE(EXPR); \
	}
#define KIND_REF(CLASS, TYPE, NAME, FIELD) \
	const TYPE &CLASS::NAME() const { \
		KIND_OBJECT(const); \
		return object != nullptr ? object->FIELD : controlDefaults().FIELD; \
	}
#define KIND_MUTABLE(CLASS, TYPE, NAME, FIELD) \
	TYPE &CLASS::NAME() { \
		static thread_local TYPE scratch; \
		KIND_OBJECT(); \
		if(object != nullptr) return object->FIELD; \
		scratch = controlDefaults().FIELD; \
		return scratch; \
	}
#define KIND_SET(CLASS, NAME, TYPE, FIELD) \
	void CLASS::NAME(TYPE value) { \
		if(ControlObject *object = Access::get<ControlObject>(*this)) object->FIELD = value; \
	}
#define KIND_SET_ENUM(CLASS, NAME, TYPE, FIELD, COUNT) \
	void CLASS::NAME(TYPE value) { \
		KIND_OBJECT(); \
		if(object != nullptr && checkEnum(#CLASS "::" #NAME "()", value, COUNT)) object->FIELD = value; \
	}
#define KIND_FIELD(CLASS, TYPE, SET, GET, FIELD) \
	KIND_SET(CLASS, SET, TYPE, FIELD) \
	KIND_GET(CLASS, TYPE, GET, object->FIELD)
#define KIND_ENUM(CLASS, TYPE, SET, GET, FIELD, COUNT) \
	KIND_SET_ENUM(CLASS, SET, TYPE, FIELD, COUNT) \
	KIND_GET(CLASS, TYPE, GET, object->FIELD)
#define KIND_COLOR(CLASS, SET, GET, FIELD) \
	KIND_SET(CLASS, SET, const Color &, FIELD) \
	KIND_REF(CLASS, Color, GET, FIELD)
#define KIND_TEXT(CLASS, SET, GET, FIELD) \
	void CLASS::SET(const char *value) { \
		if(ControlObject *object = Access::get<ControlObject>(*this)) object->FIELD = value; \
	} \
	KIND_SET(CLASS, SET, const String &, FIELD) \
	KIND_GET(CLASS, String, GET, object->FIELD)
#define KIND_ALIGN(CLASS, SET, GET, FIELD) \
	void CLASS::SET(Align value) { \
		KIND_OBJECT(); \
		if(object != nullptr && checkFlags(#CLASS "::" #SET "()", value, (1u << NumAligns) - 1)) object->FIELD = value; \
	} \
	KIND_GET(CLASS, Control::Align, GET, object->FIELD)
#define KIND_BLEND(CLASS) \
	void CLASS::setBlend(Pipeline::BlendOp op, Pipeline::BlendFunc src, Pipeline::BlendFunc dest) { \
		KIND_OBJECT(); \
		const char *func = #CLASS "::setBlend()"; \
		if(object == nullptr || !checkEnum(func, op, Pipeline::NumBlendOperations) || !checkEnum(func, src, Pipeline::NumBlendFunctions) || \
			!checkEnum(func, dest, Pipeline::NumBlendFunctions)) \
			return; \
		object->blend_op = op, object->blend_src = src, object->blend_dest = dest; \
	} \
	KIND_GET(CLASS, Pipeline::BlendOp, getBlendOp, object->blend_op) \
	KIND_GET(CLASS, Pipeline::BlendFunc, getBlendSrcFunc, object->blend_src) \
	KIND_GET(CLASS, Pipeline::BlendFunc, getBlendDestFunc, object->blend_dest)
#define KIND_PIPELINE(CLASS) \
	void CLASS::setPipeline(Pipeline &pipeline, const CanvasElement::DrawCallback &func) { \
		KIND_OBJECT(); \
		if(object == nullptr) return; \
		object->pipeline = pipeline; \
		object->pipeline_callback = func; \
	} \
	void CLASS::setPipeline(Pipeline &pipeline) { \
		if(ControlObject *object = Access::get<ControlObject>(*this)) object->pipeline = pipeline; \
	} \
	KIND_GET(CLASS, Pipeline, getPipeline, object->pipeline)
#define KIND_COLOR4(CLASS) \
	KIND_COLOR(CLASS, setColor, getColor, color) \
	void CLASS::setColor(float32_t r, float32_t g, float32_t b, float32_t a) { setColor(Color(r, g, b, a)); }
#define KIND_STYLES(CLASS) \
	KIND_SET(CLASS, setStrokeStyle, const StrokeStyle &, stroke) \
	KIND_REF(CLASS, StrokeStyle, getStrokeStyleConst, stroke) \
	KIND_MUTABLE(CLASS, StrokeStyle, getStrokeStyle, stroke) \
	KIND_SET(CLASS, setGradientStyle, const GradientStyle &, gradient) \
	KIND_REF(CLASS, GradientStyle, getGradientStyleConst, gradient) \
	KIND_MUTABLE(CLASS, GradientStyle, getGradientStyle, gradient)
#define KIND_COLUMNS(CLASS) \
	void CLASS::setColumns(uint32_t columns) { \
		KIND_OBJECT(); \
		if(object == nullptr || columns == 0 || columns > ControlMaxItems) { \
			if(object != nullptr) graphicsError(#CLASS "::setColumns(): invalid columns %u", columns); \
			return; \
		} \
		object->columns = columns; \
		markControlsChanged(); \
	} \
	KIND_GET(CLASS, uint32_t, getColumns, object->columns) \
	KIND_SET(CLASS, setSpacing, const Vector2f &, spacing) \
	void CLASS::setSpacing(float32_t x, float32_t y) { setSpacing(Vector2f(x, y)); } \
	KIND_REF(CLASS, Vector2f, getSpacing, spacing) \
	void CLASS::setColumnRatio(uint32_t index, float32_t ratio) { \
		KIND_OBJECT(); \
		if(object == nullptr || !checkIndex(#CLASS "::setColumnRatio()", index, object->columns)) return; \
		if(object->column_ratios.size() < object->columns) object->column_ratios.resize(object->columns, 1.0f); \
		object->column_ratios[index] = ratio; \
	} \
	float32_t CLASS::getColumnRatio(uint32_t index) const { \
		KIND_OBJECT(const); \
		if(object == nullptr || index >= object->columns) return 0.0f; \
		return index < object->column_ratios.size() ? object->column_ratios[index] : 1.0f; \
	} \
	KIND_REF(CLASS, Vector2f, getControlsSize, controls_size)
// The elements a kind draws with, made when first asked for.
#define KIND_ELEMENT(CLASS, KIND, GET, FIELD, TYPE) \
	KIND CLASS::GET() const { \
		KIND_OBJECT(); \
		if(object == nullptr) return Access::empty<KIND>(); \
		if(!object->FIELD.isValidPtr()) object->FIELD = makeElement<KIND>(CanvasElement::TYPE); \
		return object->FIELD; \
	}

} // namespace Kalvoren
