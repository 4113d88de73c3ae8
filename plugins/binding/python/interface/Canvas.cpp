#include "interface/Canvas.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

const initproc Canvas_init = constructor<"Canvas">(overload<"(void)">([] { return Canvas(); }),
	overload<"(Canvas* parent)", "O">([](Canvas *parent) { return Canvas(parent); }));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Canvas, {.init = Canvas_init})
