#include "registration/ClassExtras.h"

namespace Kalvoren {

// empty until the module entry runs; a class's own file takes its table over once it is built
Array<PyMethodDef> PYLog_methods;
Array<PyMethodDef> PYCommand_methods;
Array<PyMethodDef> PYCompute_methods;
Array<PyMethodDef> PYImage_methods;
Array<PyMethodDef> PYMeshIndices_methods;
Array<PyMethodDef> PYMeshAttribute_methods;
Array<PyGetSetDef> PYTracingInstance_getsets;

PyBufferProcs PYImage_buffer;
PyBufferProcs PYImageSampler_buffer;
PyBufferProcs PYMeshIndices_buffer;
PyBufferProcs PYMeshAttribute_buffer;

} // namespace Kalvoren
