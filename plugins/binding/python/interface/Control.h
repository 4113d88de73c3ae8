// The control tree as kalvoren.Control and its seventeen kinds. Each kind is a kind of its engine
// base class over the same engine control (runtime/Family.h: the upcast getter to the direct base,
// the conversion from an object of a base's family, the family's equalPtr); the chains reach five
// levels: ControlWindow, ControlDialog, ControlPanel, ControlRect, Control.
#pragma once

#include <Kalvoren/Control.h>

#include "interface/Canvas.h"
#include "runtime/Family.h"

KALVOREN_HANDLE_DECLARE(Control)

// A control's calls stay whole when the callbacks of its events change the tree: they let their
// callbacks change their objects.
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::Control> = true;
KALVOREN_FAMILY_UPCAST(Control, getControl)
KALVOREN_FAMILY_DECLARE(ControlRoot, Control)
KALVOREN_FAMILY_DECLARE(ControlText, Control)
KALVOREN_FAMILY_DECLARE(ControlRect, Control)
KALVOREN_FAMILY_DECLARE(ControlGrid, Control)
KALVOREN_FAMILY_DECLARE(ControlSplit, Control)
KALVOREN_FAMILY_DECLARE(ControlArea, Control)
KALVOREN_FAMILY_UPCAST(ControlText, getControlText)
KALVOREN_FAMILY_DECLARE(ControlGroup, ControlText)
KALVOREN_FAMILY_DECLARE(ControlCheck, ControlText)
KALVOREN_FAMILY_DECLARE(ControlCombo, ControlText)
KALVOREN_FAMILY_DECLARE(ControlButton, ControlText)
KALVOREN_FAMILY_DECLARE(ControlSlider, ControlText)
KALVOREN_FAMILY_DECLARE(ControlScroll, ControlText)
KALVOREN_FAMILY_DECLARE(ControlTree, ControlText)
KALVOREN_FAMILY_DECLARE(ControlEdit, ControlText)
KALVOREN_FAMILY_UPCAST(ControlRect, getControlRect)
KALVOREN_FAMILY_DECLARE(ControlPanel, ControlRect)
KALVOREN_FAMILY_UPCAST(ControlPanel, getControlPanel)
KALVOREN_FAMILY_DECLARE(ControlDialog, ControlPanel)
KALVOREN_FAMILY_UPCAST(ControlDialog, getControlDialog)
KALVOREN_FAMILY_DECLARE(ControlWindow, ControlDialog)

namespace Kalvoren {

// The copy callback's text reaches the script as str, or None when the engine gives none: the
// conversion of ControlRoot's setter row, PyCallbackTextArguments<pyCopiedText>.
PyObject *pyCopiedText(const char *text);

} // namespace Kalvoren
