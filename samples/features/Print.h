// The print forms of the sample's messages: numbers, truth values, vectors and bounds, and the
// feature print-out of a device.
#pragma once

#include <KalvorenC.h>

#include <string>

namespace sample {

// Plain decimal, never an exponent, with the fewest significant digits that read back as the
// same value of its width; "-" for a set sign bit (-0 too), "inf", "-inf" and "NaN".
std::string toText(float value);
std::string toText(double value);
std::string toText(bool value);
// "(x y z)"
std::string toText(const kvVector3f &vector);
std::string toText(const kvVector3d &vector);
// "min : max"
std::string toText(const kvBoundBoxf &box);
std::string toText(const kvBoundBoxd &box);
// "center : radius"
std::string toText(const kvBoundSpheref &sphere);
std::string toText(const kvBoundSphered &sphere);

// One line per field, "label: value\n", 78 lines.
std::string featuresText(const kvDeviceFeatures &features);

} // namespace sample
