#include "system/Info.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

constexpr initproc Info_init = constructor<"Info">(overload<"(void)">([] { return Info(); }));

#define KALVOREN_INFO(name, type) method<listedHead<Info_heads, #name>>(overload<"(void) -> " #type>([](Info &info) { return info.name(); }))
#define KALVOREN_INFO_INDEX(name, type) \
	method<listedHead<Info_heads, #name>>(overload<"(uint32_t index) -> " #type, "I">([](Info &info, uint32_t index) { return info.name(index); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *Info_heads[] = {
	"Info::getSystemMemory", "Info::getSystemUptime", "Info::getSystemName", "Info::getSystemVersion",
	"Info::getKernelVersion", "Info::getCPUCount", "Info::getCPUName", "Info::getCPUVendor", "Info::getCPUCores",
	"Info::getCPUThreads", "Info::getCPUFrequency", "Info::getCPUTemperature", "Info::getCPUUtilization",
	"Info::getCPUFanSpeed", "Info::getCPUPower", "Info::getGPUCount", "Info::getGPUName", "Info::getGPUVendor",
	"Info::getGPUSerial", "Info::getGPUDevice", "Info::getGPUVersion", "Info::getGPUMemory", "Info::getGPUScreens",
	"Info::getGPUFrequency", "Info::getGPUTemperature", "Info::getGPUUtilization", "Info::getGPUFanSpeed", "Info::getGPUPower",
	"Info::isGPUThrottling",
};

constexpr MethodDef Info_methods[] = {
	KALVOREN_INFO(getSystemMemory, size_t),
	KALVOREN_INFO(getSystemUptime, uint64_t),
	KALVOREN_INFO(getSystemName, String),
	KALVOREN_INFO(getSystemVersion, String),
	KALVOREN_INFO(getKernelVersion, String),
	KALVOREN_INFO(getCPUCount, uint32_t),
	KALVOREN_INFO_INDEX(getCPUName, String),
	KALVOREN_INFO_INDEX(getCPUVendor, String),
	KALVOREN_INFO_INDEX(getCPUCores, uint32_t),
	KALVOREN_INFO_INDEX(getCPUThreads, uint32_t),
	KALVOREN_INFO_INDEX(getCPUFrequency, uint64_t),
	KALVOREN_INFO_INDEX(getCPUTemperature, uint32_t),
	KALVOREN_INFO_INDEX(getCPUUtilization, uint32_t),
	KALVOREN_INFO_INDEX(getCPUFanSpeed, uint32_t),
	KALVOREN_INFO_INDEX(getCPUPower, uint32_t),
	KALVOREN_INFO(getGPUCount, uint32_t),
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
	KALVOREN_INFO_INDEX(isGPUThrottling, bool),
};

#undef KALVOREN_INFO
#undef KALVOREN_INFO_INDEX

constexpr PyGetSetDef Info_getsets[] = {
	property<"system_memory">([](Info &info) { return info.getSystemMemory(); }),
	property<"system_uptime">([](Info &info) { return info.getSystemUptime(); }),
	property<"system_name">([](Info &info) { return info.getSystemName(); }),
	property<"system_version">([](Info &info) { return info.getSystemVersion(); }),
	property<"kernel_version">([](Info &info) { return info.getKernelVersion(); }),
	property<"cpu_count">([](Info &info) { return info.getCPUCount(); }),
	property<"gpu_count">([](Info &info) { return info.getGPUCount(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Info, {.init = Info_init, .methods = Info_methods, .getsets = Info_getsets})
