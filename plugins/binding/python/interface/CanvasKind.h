// What the seven element kinds share: after the conversion from any element and "(void)", each
// constructor takes the canvas the new element belongs to, then the kind's own forms.
#pragma once

#include "interface/Canvas.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

template <class Kind, class... Forms> initproc canvasKindConstructor(Forms... forms) {
	return familyConstructor<Kind>(overload<"(Canvas canvas)", "O">([](Canvas &canvas) { return Kind(canvas); }), forms...);
}

// The rectangle's, the triangle's and the ellipse's rounding or radius.
template <class Kind> auto radiusForm() {
	return overload<"(Canvas canvas, float32_t radius)", "Of">([](Canvas &canvas, float32_t radius) { return Kind(canvas, radius); });
}

} // namespace Kalvoren
