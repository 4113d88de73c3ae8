#include "registration/ClassExtras.h"

namespace Kalvoren {

// Empty until the module entry runs. These definitions are weak: once a class's own file defines
// its table (KALVOREN_HANDLE_DEFINE, KALVOREN_STATIC_DEFINE), that definition is the one linked,
// and the base layer fills the same table.
#define KALVOREN_CLASS_EXTRA __attribute__((weak))
KALVOREN_CLASS_EXTRA Array<PyMethodDef> PYLog_methods;
KALVOREN_CLASS_EXTRA Array<PyMethodDef> PYCommand_methods;
KALVOREN_CLASS_EXTRA Array<PyMethodDef> PYCompute_methods;
KALVOREN_CLASS_EXTRA Array<PyMethodDef> PYImage_methods;
KALVOREN_CLASS_EXTRA Array<PyMethodDef> PYMeshIndices_methods;
KALVOREN_CLASS_EXTRA Array<PyMethodDef> PYMeshAttribute_methods;
KALVOREN_CLASS_EXTRA Array<PyGetSetDef> PYTracingInstance_getsets;

KALVOREN_CLASS_EXTRA PyBufferProcs PYImage_buffer;
KALVOREN_CLASS_EXTRA PyBufferProcs PYImageSampler_buffer;
KALVOREN_CLASS_EXTRA PyBufferProcs PYMeshIndices_buffer;
KALVOREN_CLASS_EXTRA PyBufferProcs PYMeshAttribute_buffer;

} // namespace Kalvoren
