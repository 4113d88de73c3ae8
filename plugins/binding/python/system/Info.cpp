/*
 * Gives scripts the figures of the system, its CPUs and its GPUs by forwarding each call to an
 * engine Info object. Getters without arguments are listed as accessors, which pair a method with
 * a property name; those that take a device index are methods alone, stated through a macro. Both
 * kinds meet in one member list, whose method and property tables the handle definition at the end
 * takes over.
 */
#include "system/Info.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

constexpr initproc Info_init = constructor<"Info">(overload<"(void)">([] { return Info(); }));

// The name is used three times: as text to find the literal head in Info_heads, and as the engine
// call. The type goes only into the signature text, while the lambda's return type is deduced, so
// a wrong type here would still compile and misstate the result. For example, (getCPUCores,
// uint32_t) states "(uint32_t index) -> uint32_t" and calls info.getCPUCores(index). The index is
// passed on unchecked against the device count.
#define KALVOREN_INFO_INDEX(name, type) \
	method<listedHead<Info_heads, #name>>(overload<"(uint32_t index) -> " #type, "I">([](Info &info, uint32_t index) { return info.name(index); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *Info_heads[] = {
	"Info::getCPUName", "Info::getCPUVendor", "Info::getCPUCores", "Info::getCPUThreads", "Info::getCPUFrequency",
	"Info::getCPUTemperature", "Info::getCPUUtilization", "Info::getCPUFanSpeed", "Info::getCPUPower", "Info::getGPUName",
	"Info::getGPUVendor", "Info::getGPUSerial", "Info::getGPUDevice", "Info::getGPUVersion", "Info::getGPUMemory",
	"Info::getGPUScreens", "Info::getGPUFrequency", "Info::getGPUTemperature", "Info::getGPUUtilization",
	"Info::getGPUFanSpeed", "Info::getGPUPower", "Info::isGPUThrottling",
};

// A new indexed getter needs its head in Info_heads as well as its line here.
constexpr auto Info_members = classMembers(
	accessor<"getSystemMemory", "(void) -> size_t", "system_memory">(memberCall<&Info::getSystemMemory>),
	accessor<"getSystemUptime", "(void) -> uint64_t", "system_uptime">(memberCall<&Info::getSystemUptime>),
	accessor<"getSystemName", "(void) -> String", "system_name">(memberCall<&Info::getSystemName>),
	accessor<"getSystemVersion", "(void) -> String", "system_version">(memberCall<&Info::getSystemVersion>),
	accessor<"getKernelVersion", "(void) -> String", "kernel_version">(memberCall<&Info::getKernelVersion>),
	accessor<"getCPUCount", "(void) -> uint32_t", "cpu_count">(memberCall<&Info::getCPUCount>),
	KALVOREN_INFO_INDEX(getCPUName, String),
	KALVOREN_INFO_INDEX(getCPUVendor, String),
	KALVOREN_INFO_INDEX(getCPUCores, uint32_t),
	KALVOREN_INFO_INDEX(getCPUThreads, uint32_t),
	KALVOREN_INFO_INDEX(getCPUFrequency, uint64_t),
	KALVOREN_INFO_INDEX(getCPUTemperature, uint32_t),
	KALVOREN_INFO_INDEX(getCPUUtilization, uint32_t),
	KALVOREN_INFO_INDEX(getCPUFanSpeed, uint32_t),
	KALVOREN_INFO_INDEX(getCPUPower, uint32_t),
	accessor<"getGPUCount", "(void) -> uint32_t", "gpu_count">(memberCall<&Info::getGPUCount>),
	KALVOREN_INFO_INDEX(getGPUName, String),
	KALVOREN_INFO_INDEX(getGPUVendor, String),
	KALVOREN_INFO_INDEX(getGPUSerial, String),
	KALVOREN_INFO_INDEX(getGPUDevice, String),
	KALVOREN_INFO_INDEX(getGPUVersion, String),
	KALVOREN_INFO_INDEX(getGPUMemory, size_t),
	KALVOREN_INFO_INDEX(getGPUScreens, uint32_t),
	KALVOREN_INFO_INDEX(getGPUFrequency, uint64_t),
	KALVOREN_INFO_INDEX(getGPUTemperature, uint32_t),
	KALVOREN_INFO_INDEX(getGPUUtilization, uint32_t),
	KALVOREN_INFO_INDEX(getGPUFanSpeed, uint32_t),
	KALVOREN_INFO_INDEX(getGPUPower, uint32_t),
	KALVOREN_INFO_INDEX(isGPUThrottling, bool));

#undef KALVOREN_INFO_INDEX

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Info, {.init = Info_init, .methods = Info_members.methods, .getsets = Info_members.getsets})
