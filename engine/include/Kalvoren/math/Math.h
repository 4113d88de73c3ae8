// The engine value math: scalars, vectors, quaternions, matrices and their builders, bounding
// volumes, colours and the small records, all inline; the engine library adds the constants, the
// matrix inverses, the interpolations and the Jacobi decomposition.
#pragma once

#include <Kalvoren/math/Scalar.h>
#include <Kalvoren/math/Vector.h>
#include <Kalvoren/math/Transform.h>
#include <Kalvoren/math/Quaternion.h>
#include <Kalvoren/math/Matrix.h>
#include <Kalvoren/math/Bounds.h>
#include <Kalvoren/math/Color.h>
#include <Kalvoren/math/Records.h>
