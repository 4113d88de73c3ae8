#include "registration/Registration.h"

namespace Kalvoren {

PyRegistrationSteps pyModuleSteps() { return {&PyType_Ready, &PyModule_AddObject}; }

} // namespace Kalvoren
