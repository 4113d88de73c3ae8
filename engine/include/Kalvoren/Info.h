// What the system is made of: memory, uptime, names and versions, the processors and the
// graphics adapters.
//
// A processor is a physical package (a socket), read from /proc/cpuinfo when the Info is made;
// memory sizes are in bytes, the uptime in microseconds, frequencies in hertz, utilisation in
// percent. Figures that need sensors (temperatures, fan speeds, power) and every graphics adapter
// figure are not read on this system: there are no adapters, and those figures are 0. An index
// past the count gives 0 or an empty text.
#pragma once

#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Info : public HandleBase {
public:
	Info();

	Info clonePtr() const;

	size_t getSystemMemory() const;
	uint64_t getSystemUptime() const;
	// The kernel's name ("Linux"), its build text and its release.
	String getSystemName() const;
	String getSystemVersion() const;
	String getKernelVersion() const;

	uint32_t getCPUCount() const;
	String getCPUName(uint32_t index) const;
	String getCPUVendor(uint32_t index) const;
	uint32_t getCPUCores(uint32_t index) const;
	uint32_t getCPUThreads(uint32_t index) const;
	uint64_t getCPUFrequency(uint32_t index) const;
	uint32_t getCPUTemperature(uint32_t index) const;
	// Busy time of the processor's threads since this Info last asked (since boot the first time).
	uint32_t getCPUUtilization(uint32_t index) const;
	uint32_t getCPUFanSpeed(uint32_t index) const;
	uint32_t getCPUPower(uint32_t index) const;

	uint32_t getGPUCount() const;
	String getGPUName(uint32_t index) const;
	String getGPUVendor(uint32_t index) const;
	String getGPUSerial(uint32_t index) const;
	String getGPUDevice(uint32_t index) const;
	String getGPUVersion(uint32_t index) const;
	size_t getGPUMemory(uint32_t index) const;
	uint32_t getGPUScreens(uint32_t index) const;
	uint64_t getGPUFrequency(uint32_t index) const;
	uint32_t getGPUTemperature(uint32_t index) const;
	uint32_t getGPUUtilization(uint32_t index) const;
	uint32_t getGPUFanSpeed(uint32_t index) const;
	uint32_t getGPUPower(uint32_t index) const;
	bool isGPUThrottling(uint32_t index) const;

private:
	explicit Info(SharedObject *object) : HandleBase(object) {}
};

} // namespace Kalvoren
