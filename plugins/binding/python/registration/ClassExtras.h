// Tables of engine classes that the base layer begins with hand-written entries before the class
// layer appends its generated ones and hands them to the type objects.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>

namespace Kalvoren {

extern Array<PyMethodDef> PYLog_methods;
extern Array<PyMethodDef> PYCommand_methods;
extern Array<PyMethodDef> PYCompute_methods;
extern Array<PyMethodDef> PYImage_methods;
extern Array<PyMethodDef> PYMeshIndices_methods;
extern Array<PyMethodDef> PYMeshAttribute_methods;
extern Array<PyGetSetDef> PYTracingInstance_getsets;

extern PyBufferProcs PYImage_buffer;
extern PyBufferProcs PYImageSampler_buffer;
extern PyBufferProcs PYMeshIndices_buffer;
extern PyBufferProcs PYMeshAttribute_buffer;

} // namespace Kalvoren
