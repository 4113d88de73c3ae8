// The tensor operand of the tensor graph as kalvoren.Tensor: a device buffer, its format and offset,
// its extent and the parameters of the layer that reads or writes it.
#pragma once

#include <Kalvoren/math/Records.h>
#include "values/Frame.h"

namespace Kalvoren {

KALVOREN_VALUE_DECLARE(Tensor, Tensor)

} // namespace Kalvoren
