// What a device supports, as the record type kalvoren.DeviceFeatures.
#pragma once

#include <Kalvoren/Device.h>

#include "runtime/RecordType.h"

KALVOREN_RECORD_DECLARE(DeviceFeatures, Device::Features)
