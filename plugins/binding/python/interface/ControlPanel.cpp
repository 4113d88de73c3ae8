/*
 * Makes the Python type of ControlPanel wholly from shared pieces: three constructor forms and the
 * column layout.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// The forms take one, two and four arguments, so the number of arguments alone tells them apart.
constexpr initproc ControlPanel_init = familyConstructor<ControlPanel>(parentForm<ControlPanel>(), columnsForm<ControlPanel>(), spacingForm<ControlPanel>());

constexpr auto ControlPanel_members = classMembers(familyUpcast<ControlPanel>(),
	controlColumns<ControlPanel, "ControlPanel::setColumns", "ControlPanel::setSpacing", "ControlPanel::setColumnRatio", "ControlPanel::getColumnRatio">());

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlPanel, {.init = ControlPanel_init, .methods = ControlPanel_members.methods, .getsets = ControlPanel_members.getsets})
