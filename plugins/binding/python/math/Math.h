// The engine value math: scalars, vectors, quaternions, matrices and their builders, bounding
// volumes, colours and the small records, all inline; the engine library adds the constants, the
// matrix inverses, the interpolations and the Jacobi decomposition.
#pragma once

#include "math/Scalar.h"
#include "math/Vector.h"
#include "math/Transform.h"
#include "math/Quaternion.h"
#include "math/Matrix.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Records.h"
