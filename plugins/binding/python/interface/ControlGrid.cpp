/*
 * Exposes the engine's grid to scripts, with constructors for columns and spacing and the column
 * members shared with ControlArea.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// Only y is optional: ControlGrid(parent, 2, 8.0) builds a grid with 2 columns, x = 8 and y = 0,
// not y equal to x.
constexpr initproc ControlGrid_init = familyConstructor<ControlGrid>(parentForm<ControlGrid>(), columnsForm<ControlGrid>(),
	overload<"(Control* parent, uint32_t columns, float32_t x, float32_t y)", "OIf|f", 0.0f>(
		[](Control *parent, uint32_t columns, float32_t x, float32_t y) { return ControlGrid(parent, columns, x, y); }));

constexpr auto ControlGrid_members = classMembers(familyUpcast<ControlGrid>(),
	controlColumns<ControlGrid, "ControlGrid::setColumns", "ControlGrid::setSpacing", "ControlGrid::setColumnRatio", "ControlGrid::getColumnRatio">());

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlGrid, {.init = ControlGrid_init, .methods = ControlGrid_members.methods, .getsets = ControlGrid_members.getsets})
