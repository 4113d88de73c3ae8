// The sample's bound test: a camera at (1, 1, 1) looking at the origin, the unit box and the
// sphere around it, then both moved 10 along x out of its view.
#pragma once

#include "Print.h"
#include "Values.h"

#include <array>
#include <string>

namespace sample {

// Two lines, before and after the move, each printed alone: box, inside, sphere, inside,
// blank-separated.
using BoundLines = std::array<std::string, 2>;
template <class Box, class Sphere, class Frustum, class Matrix, class Affine, class Vector> BoundLines boundLines() {
	Box box(Vector(-1, -1, -1), Vector(1, 1, 1));
	Sphere sphere(box);
	Frustum frustum(Matrix::perspective(60, 1, 0.1, 1000), Matrix::lookAt(Vector(1, 1, 1), Vector(0, 0, 0), Vector(0, 0, 1)));
	auto line = [&] { return toText(box) + " " + toText(frustum.inside(box)) + " " + toText(sphere) + " " + toText(frustum.inside(sphere)) + "\n"; };
	BoundLines ret;
	ret[0] = line();
	box = Affine::translate(10, 0, 0) * box;
	sphere = Matrix::translate(10, 0, 0) * sphere;
	ret[1] = line();
	return ret;
}

inline BoundLines boundLinesSingle() { return boundLines<BoundBoxf, BoundSpheref, BoundFrustumf, Matrix4x4f, Matrix4x3f, Vector3f>(); }
inline BoundLines boundLinesDouble() { return boundLines<BoundBoxd, BoundSphered, BoundFrustumd, Matrix4x4d, Matrix4x3d, Vector3d>(); }

} // namespace sample
