#include "interface/Canvas.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

const initproc CanvasElement_init = constructor<"CanvasElement">(overload<"(void)">([] { return CanvasElement(); }));

const Constant CanvasElement_constants[] = {
	{"TypeUnknown", CanvasElement::TypeUnknown},
	{"TypeText", CanvasElement::TypeText},
	{"TypeMesh", CanvasElement::TypeMesh},
	{"TypeRect", CanvasElement::TypeRect},
	{"TypeTriangle", CanvasElement::TypeTriangle},
	{"TypeEllipse", CanvasElement::TypeEllipse},
	{"TypeShape", CanvasElement::TypeShape},
	{"TypeStrip", CanvasElement::TypeStrip},
	{"NumTypes", CanvasElement::NumTypes},
	{"ModeSolid", CanvasElement::ModeSolid},
	{"ModeTexture", CanvasElement::ModeTexture},
	{"ModeTextureFetch", CanvasElement::ModeTextureFetch},
	{"ModeTextureClamp", CanvasElement::ModeTextureClamp},
	{"ModeTextureCubic", CanvasElement::ModeTextureCubic},
	{"ModeTextureCubic3x3", CanvasElement::ModeTextureCubic3x3},
	{"ModeTextureCubic5x5", CanvasElement::ModeTextureCubic5x5},
	{"ModeTextureRed", CanvasElement::ModeTextureRed},
	{"ModeTextureGreen", CanvasElement::ModeTextureGreen},
	{"ModeTextureBlue", CanvasElement::ModeTextureBlue},
	{"ModeTextureAlpha", CanvasElement::ModeTextureAlpha},
	{"ModeGradient", CanvasElement::ModeGradient},
	{"NumModes", CanvasElement::NumModes},
	{"AlignNone", CanvasElement::AlignNone},
	{"AlignLeft", CanvasElement::AlignLeft},
	{"AlignRight", CanvasElement::AlignRight},
	{"AlignBottom", CanvasElement::AlignBottom},
	{"AlignTop", CanvasElement::AlignTop},
	{"AlignCenterX", CanvasElement::AlignCenterX},
	{"AlignCenterY", CanvasElement::AlignCenterY},
	{"AlignLeftBottom", CanvasElement::AlignLeftBottom},
	{"AlignLeftTop", CanvasElement::AlignLeftTop},
	{"AlignRightBottom", CanvasElement::AlignRightBottom},
	{"AlignRightTop", CanvasElement::AlignRightTop},
	{"AlignCenter", CanvasElement::AlignCenter},
	{"NumAligns", CanvasElement::NumAligns},
	{"StackNone", CanvasElement::StackNone},
	{"StackPush", CanvasElement::StackPush},
	{"StackPop", CanvasElement::StackPop},
	{"StackSet", CanvasElement::StackSet},
	{"StackMul", CanvasElement::StackMul},
	{"StackGet", CanvasElement::StackGet},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasElement, {.init = CanvasElement_init, .constants = CanvasElement_constants})
