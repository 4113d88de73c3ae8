// Test-only classes of the test build of the module: Probe takes every argument kind of the wrapper
// toolkit and gives back, as text, what the engine side received; ProbeChild and ProbeGrandchild
// derive from it so that family tests and chains of derived classes can be seen; ProbePoint and
// ProbeRecord are record types (ProbePoint also stands in for a value type in arguments).
#include <Python.h>
#include <structmember.h>

#include <Kalvoren/Async.h>
#include <Kalvoren/String.h>

#include "runtime/HandleType.h"
#include "runtime/RecordType.h"
#include "runtime/ClassRecord.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"
#include "system/String.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace Kalvoren {

namespace {

// The state that a Probe handle points to. What lies here is seen through each handle that shares
// it, unlike a member of a handle class such as the label of ProbeGrandchild.
struct ProbeState : SharedObject {
	int32_t value = 0;
	Function<bool(int32_t)> kept;  // a callback that a later call without arguments runs
	SharedObject *clone() const override {
		ProbeState *copy = new ProbeState();
		// The callback in kept is left out of the copy, so runKept on a clone gives false until
		// keepCallback is called on the clone itself.
		copy->value = value;
		return copy;
	}
};

} // namespace

struct ProbePoint {
	int32_t x = 0;
	int32_t y = 0;
};

// A record with every kind of member, a text form and a Python object kept outside its bytes.
struct ProbeRecordData {
	// With the usual alignment the members lie at offsets 0, 4, 8 and 16, with padding after ready
	// and after count, so the fields can't be read as one packed run of bytes.
	bool ready;
	int32_t delta;
	uint32_t count;
	uint64_t total;
};
// Holds what a record keeps besides its plain bytes. The pointer is either null or one owned
// reference, which the getter and setter of kept further down rely on.
template <> struct RecordExtra<ProbeRecordData> {
	struct Type {
		PyObject *kept;
	};
	// Py_CLEAR sets the pointer to null before it drops the reference, so Python code run by the
	// object's end can't reach it through this record. A null pointer is accepted and a second
	// call does nothing.
	static void release(Type &extra) { Py_CLEAR(extra.kept); }
};

class Probe : public HandleBase {
public:
	// The fixed underlying type lets a Mode hold any 32-bit number, also one without a name here,
	// so takeMode can report a value such as 5 as it came.
	enum Mode : uint32_t { ModeNone = 0, ModeFast = 1 };
	Probe() : HandleBase(new ProbeState()) {}
	// Delegates to the default constructor first, because setValue needs a state to write to and
	// does nothing without one.
	explicit Probe(int32_t value) : Probe() { setValue(value); }
	// Copies through the state's own clone. A handle without a state passes null on, so no new
	// state is made for its clone.
	Probe clonePtr() const {
		ProbeState *state = get<ProbeState>();
		return Probe(state != nullptr ? state->clone() : nullptr);
	}
	// Without a state the answer is -1, which is also a value a state may hold.
	int32_t getValue() const {
		ProbeState *state = get<ProbeState>();
		return state != nullptr ? state->value : -1;
	}
	// The function is stored in the state, so it outlives this call and replaces the one kept
	// before. Handles that share the state run the same callback.
	void keepCallback(const Function<bool(int32_t)> &func) {
		if(ProbeState *state = get<ProbeState>()) state->kept = func;
	}
	// The tests run from left to right: no state or no callback gives false before anything is
	// called. Otherwise the callback gets 7 and its answer is returned, so false can also come
	// from the callback itself.
	bool runKept() const {
		ProbeState *state = get<ProbeState>();
		return state != nullptr && state->kept && state->kept(7);
	}
	void setValue(int32_t value) {
		if(ProbeState *state = get<ProbeState>()) state->value = value;
	}

protected:
	// Wraps a state that already exists, as clonePtr needs. The object must be a ProbeState, since
	// the other methods read it as one.
	explicit Probe(SharedObject *object) : HandleBase(object) {}
};

class ProbeChild : public Probe {
public:
	ProbeChild() = default;
	explicit ProbeChild(int32_t value) : Probe(value) {}
	// Builds a new child and carries over the value alone. The callback stays behind, as it does
	// in ProbeState::clone.
	ProbeChild clonePtr() const {
		ProbeChild child;
		child.setValue(getValue());
		return child;
	}
};

// The third level of the chain: a member of its own besides the state it shares with its bases.
class ProbeGrandchild : public ProbeChild {
public:
	ProbeGrandchild() = default;
	ProbeGrandchild(int32_t value, int32_t label) : ProbeChild(value), label(label) {}
	// The label has to be passed on by hand: it is not part of the state, and a clone made from
	// the value alone would have label 0.
	ProbeGrandchild clonePtr() const { return ProbeGrandchild(getValue(), label); }
	int32_t getLabel() const { return label; }

private:
	// Lives in the handle itself. Two copies of a grandchild share their value but each has its
	// own label, and a copy made as a ProbeChild or Probe has none.
	int32_t label = 0;
};

// A family of classes that differ by a name only, as the per-API classes do: each is a view of a
// Probe that names its kind.
template <const char *Kind> class ProbeKind : public Probe {
public:
	ProbeKind() = default;
	// Copies the handle, so the view and the given probe work on the same state: setValue on one
	// shows in the other.
	explicit ProbeKind(const Probe &probe) : Probe(probe) {}
	// The qualified call is needed, because a plain clonePtr() here would find this same method
	// and call itself without end. The cloned Probe is then wrapped as this kind.
	ProbeKind clonePtr() const { return ProbeKind(Probe::clonePtr()); }
	static const char *getKind() { return Kind; }
};
// A string literal can't be a template argument, so each kind has a named array with static
// storage. The two addresses differ, which makes ProbeAlpha and ProbeBeta two separate types.
inline constexpr char AlphaKind[] = "alpha";
inline constexpr char BetaKind[] = "beta";
using ProbeAlpha = ProbeKind<AlphaKind>;
using ProbeBeta = ProbeKind<BetaKind>;

} // namespace Kalvoren

KALVOREN_HANDLE_DECLARE(Probe)
// a probe's callbacks call the probe again (nested calls)
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::Probe> = true;
// The second name is the direct base, so ProbeGrandchild below names ProbeChild and not Probe. In
// the record lines the two names may differ: ProbeRecord is the Python side of ProbeRecordData.
KALVOREN_HANDLE_DECLARE(ProbeChild, Probe)
KALVOREN_HANDLE_DECLARE(ProbeGrandchild, ProbeChild)
KALVOREN_HANDLE_DECLARE(ProbeAlpha, Probe)
KALVOREN_HANDLE_DECLARE(ProbeBeta, Probe)
KALVOREN_RECORD_DECLARE(ProbePoint, ProbePoint)
KALVOREN_RECORD_DECLARE(ProbeRecord, ProbeRecordData)

namespace Kalvoren {

namespace {

// Declared apart from its body because GCC does not accept the attribute at this place in a
// definition. It lets the compiler check each call's arguments against the format, which is
// parameter 1, with the values starting at 2.
String text(const char *format, ...) __attribute__((format(printf, 1, 2)));
String text(const char *format, ...) {
	va_list args;
	va_start(args, format);
	String ret = String::vformat(format, args);
	va_end(args);
	return ret;
}

// Picks the format by type. Nine digits for float and seventeen for double are enough to get the
// same number back, so 0.1f shows as 0.100000001. A bool or an enum such as Mode is not signed to
// std::is_signed_v and takes the last branch: true gives 1.
template <class Number> String number(Number value) {
	if constexpr(std::is_same_v<Number, float>) return text("%.9g", static_cast<double>(value));
	else if constexpr(std::is_same_v<Number, double>) return text("%.17g", value);
	else if constexpr(std::is_signed_v<Number>) return text("%lld", static_cast<long long>(value));
	else return text("%llu", static_cast<unsigned long long>(value));
}

constexpr initproc Probe_init = constructor<"Probe">(
	overload<"(void)">([] { return Probe(); }),
	overload<"(int32_t value)", "i">([](int32_t value) { return Probe(value); }));

// Constructors are stated again for the child, so that the lambdas build a ProbeChild and not a
// Probe.
constexpr initproc ProbeChild_init = constructor<"ProbeChild">(
	overload<"(void)">([] { return ProbeChild(); }),
	overload<"(int32_t value)", "i">([](int32_t value) { return ProbeChild(value); }));

// one method per number kind, each answering the value the engine received
#define KALVOREN_PROBE_NUMBER(name, Type, line, unit) \
	method<"Probe::" name>(overload<"(" line " value) -> String", unit>([](Probe &, Type value) { return number(value); }))

// Each row joins a head, the parser units, the defaults and the function that runs. Units after
// "|" are optional, and the values after the unit string are their defaults in the same order. The
// head is text for people, so it has to be kept in step with the units and the lambda by hand.
constexpr MethodDef Probe_methods[] = {
	KALVOREN_PROBE_NUMBER("takeBool", bool, "bool", "i"),
	KALVOREN_PROBE_NUMBER("takeChar", char, "char", "b"),
	KALVOREN_PROBE_NUMBER("takeInt8", int8_t, "int8_t", "b"),
	KALVOREN_PROBE_NUMBER("takeUint8", uint8_t, "uint8_t", "b"),
	KALVOREN_PROBE_NUMBER("takeInt16", int16_t, "int16_t", "h"),
	KALVOREN_PROBE_NUMBER("takeUint16", uint16_t, "uint16_t", "H"),
	KALVOREN_PROBE_NUMBER("takeInt32", int32_t, "int32_t", "i"),
	KALVOREN_PROBE_NUMBER("takeUint32", uint32_t, "uint32_t", "I"),
	KALVOREN_PROBE_NUMBER("takeMode", Probe::Mode, "Probe.Mode", "I"),
	KALVOREN_PROBE_NUMBER("takeInt64", int64_t, "int64_t", "L"),
	KALVOREN_PROBE_NUMBER("takeUint64", uint64_t, "uint64_t", "K"),
	KALVOREN_PROBE_NUMBER("takeSize", size_t, "size_t", "n"),
	KALVOREN_PROBE_NUMBER("takeFloat", float32_t, "float32_t", "f"),
	KALVOREN_PROBE_NUMBER("takeDouble", float64_t, "float64_t", "d"),
	method<"Probe::takeText">(overload<"(const char* text) -> String", "s">([](Probe &, const char *value) { return String(value); })),
	method<"Probe::takeWide">(overload<"(const wchar_t* text) -> String", "u">([](Probe &, const wchar_t *value) {
		// The count is in wchar_t units, followed by each unit in hexadecimal: "ab" gives "2 61
		// 62". Where wchar_t has two bytes, a character beyond U+FFFF counts as two. The text must
		// end in a zero, which stops both wcslen and the loop.
		String ret = number(std::wcslen(value));
		for(size_t i = 0; value[i] != 0; i++) ret.append(text(" %x", static_cast<unsigned>(value[i])).get());
		return ret;
	})),
	method<"Probe::takeAddress">(overload<"(const void* data) -> uintptr_t", "n">(
		[](Probe &, const void *data) { return reinterpret_cast<uintptr_t>(data); })),
	method<"Probe::takeBytes">(overload<"(const void* src, size_t size, int32_t level) -> String", "y*|i", -1>(
		[](Probe &, Bytes src, int32_t level) {
			// The head's src and size both come from the one buffer argument. The first byte is
			// read only when there is one, and -1 marks an empty buffer, which no byte value can
			// equal. The bytes 5 and 6 without a level give "2 5 -1".
			const unsigned char *bytes = static_cast<const unsigned char *>(src.data);
			return text("%zu %d %d", src.size, src.size != 0 ? bytes[0] : -1, level);
		})),
	method<"Probe::takeWritable">(
		overload<"(void* dest, size_t size) -> size_t", "y*">([](Probe &, WritableBytes dest) {
			// Writes exactly dest.size bytes into the caller's own memory, so the caller can see
			// afterwards that the buffer was not a copy.
			std::memset(dest.data, 0xab, dest.size);
			return dest.size;
		}),
		// a buffer taken by the parser and then refused by the object test is given back
		overload<"(void* dest, size_t size, const Probe probe) -> size_t", "y*O">(
			[](Probe &, WritableBytes dest, const Probe &) { return dest.size; }),
		overload<"(void* dest, size_t size, const Array<uint32_t> words) -> size_t", "y*O">(
			[](Probe &, WritableBytes dest, const Array<uint32_t> &) { return dest.size; })),
	method<"Probe::takeProbe">(
		overload<"(const Probe probe) -> int32_t", "O">([](Probe &, const Probe &probe) { return probe.getValue(); }),
		overload<"(Probe* probe, int32_t value) -> void", "Oi">([](Probe &, Probe *probe, int32_t value) { probe->setValue(value); })),
	method<"Probe::takeChild">(overload<"(const ProbeChild child) -> int32_t", "O">([](Probe &, const ProbeChild &child) { return child.getValue(); })),
	method<"Probe::takeOptionalProbe">(
		overload<"(uint32_t index, const Probe probe) -> int32_t", "I|O", nullptr>(
			[](Probe &, uint32_t, const Probe &probe) { return probe.getValue(); })),
	method<"Probe::takePoint">(
		overload<"(const ProbePoint point) -> String", "O">([](Probe &, const ProbePoint &point) { return text("%d %d", point.x, point.y); })),
	method<"Probe::takeProbes">(overload<"(const Array<Probe> probes) -> String", "O">([](Probe &, const Array<Probe> &probes) {
		// The count comes first, then one value for each probe: probes of 5 and 7 give "2 5 7". A
		// handle without a state would show as -1.
		String ret = number(probes.size());
		for(const Probe &probe : probes) ret.append(text(" %d", probe.getValue()).get());
		return ret;
	})),
	method<"Probe::takePoints">(overload<"(const ProbePoint points[]) -> String", "O">([](Probe &, const Array<ProbePoint> &points) {
		// The comma keeps the two numbers of a point together, so the points (1, 2) and (3, 4)
		// give "2 1,2 3,4".
		String ret = number(points.size());
		for(const ProbePoint &point : points) ret.append(text(" %d,%d", point.x, point.y).get());
		return ret;
	})),
	method<"Probe::takeWords">(overload<"(const Array<uint32_t> words) -> String", "O">([](Probe &, const Array<uint32_t> &words) {
		// An empty list gives just "0", which tells it apart from a list with one zero, "1 0".
		String ret = number(words.size());
		for(uint32_t word : words) ret.append(text(" %u", word).get());
		return ret;
	})),
	method<"Probe::takeSizes">(overload<"(const Array<size_t> sizes) -> String", "O">([](Probe &, const Array<size_t> &sizes) {
		// The format has to be %zu, since size_t is wider than unsigned on 64-bit platforms and %u
		// would not fit the argument.
		String ret = number(sizes.size());
		for(size_t size : sizes) ret.append(text(" %zu", size).get());
		return ret;
	})),
	method<"Probe::takeInts">(overload<"(const Array<int32_t> values) -> String", "O">([](Probe &, const Array<int32_t> &values) {
		String ret = number(values.size());
		for(int32_t value : values) ret.append(text(" %d", value).get());
		return ret;
	})),
	// the engine reads no more texts than the list holds, whatever size says
	method<"Probe::takeTexts">(overload<"(const char** values, uint32_t size) -> String", "OI">(
		[](Probe &, const TextList &values, uint32_t size) {
			// The smaller number wins, so values.get() is not read past its end. With the texts a
			// and b, a size of 5 gives "2 a b" and a size of 1 gives "1 a".
			uint32_t count = size < values.size() ? size : values.size();
			String ret = number(count);
			for(uint32_t i = 0; i < count; i++) ret.append(" ").append(values.get()[i]);
			return ret;
		})),
	method<"Probe::takeStatus">(overload<"(bool* status) -> bool", "|O", nullptr>([](Probe &, bool *status) {
		// The pointer is null when the argument is left out, so it is tested before the write. The
		// result tells the caller which case it was.
		if(status != nullptr) *status = true;
		return status != nullptr;
	})),
	method<"Probe::takeCount">(overload<"(uint32_t* count) -> bool", "|O", nullptr>([](Probe &, uint32_t *count) {
		// Same pattern as takeStatus, with a number in place of the flag.
		if(count != nullptr) *count = 42;
		return count != nullptr;
	})),
	method<"Probe::takeTasks">(overload<"(uint32_t num, Async* async) -> String", "I|O", nullptr>(withoutLock([](Probe &, uint32_t num, Async *async) {
		// The null test must come before getNumThreads, as the async argument may be left out. The
		// body runs under withoutLock, so it must keep to engine values and not touch Python
		// objects.
		if(async == nullptr) return text("%u null", num);
		return text("%u %u", num, async->getNumThreads());
	}))),
	method<"Probe::takeCallback">(
		overload<"(const Probe.Callback func) -> bool", "O">([](Probe &, const Function<bool(int32_t)> &func) { return func(7); }),
		overload<"(const Probe.Callback func, const Array<uint32_t> words) -> bool", "OO">(
			[](Probe &, const Function<bool(int32_t)> &func, const Array<uint32_t> &words) { return func(words.size()); })),
	method<"Probe::keepCallback">(overload<"(const Probe.Callback func) -> void", "O">(
		[](Probe &probe, const Function<bool(int32_t)> &func) { probe.keepCallback(func); })),
	method<"Probe::runKept">(overload<"(void) -> bool">([](Probe &probe) { return probe.runKept(); })),
	method<"Probe::takeObject">(overload<"(PyObject* object) -> String", "|O", nullptr>([](Probe &, PyObject *object) {
		// Reads the type's name from the object as it was passed, without taking a reference. An
		// argument left out shows as "null".
		return String(object != nullptr ? Py_TYPE(object)->tp_name : "null");
	})),
	method<"Probe::takeDefaults">(
		overload<"(uint32_t a, float32_t b, const char* c, bool d, const char* e) -> String", "|Ifsis", 4294967295u, 1.5f,
			FixedString{"text"}, true, nullptr>([](Probe &, uint32_t a, float b, const char *c, bool d, const char *e) {
			// A call without arguments gives "4294967295 1.5 text 1 null". The last text defaults
			// to null and is replaced before formatting, because a null pointer for %s is
			// undefined.
			return text("%u %g %s %d %s", a, static_cast<double>(b), c, d ? 1 : 0, e != nullptr ? e : "null");
		})),
	method<"Probe::takeKeywords">(overload<"(int32_t argc, char** argv) -> String", "O", Keywords{"argv"}>([](Probe &, const TextList &argv) {
		// The list stands for both argc and argv of the head, so its size is the count the engine
		// side sees.
		return number(argv.size());
	})),
	method<"Probe::takeString">(
		overload<"(const char* name, const String value) -> String", "s|O", nullptr>(
			[](Probe &, const char *name, const String &value) { return text("%s=%s", name, value.get()); }),
		overload<"(String dest) -> void", "O">([](Probe &, String &dest) { dest.append("!"); })),
	// trial order, keywords and the "(void)" rule
	method<"Probe::pick">(
		overload<"(int32_t value) -> String", "i">([](Probe &, int32_t value) { return text("int %d", value); }),
		overload<"(const char* text) -> String", "s">([](Probe &, const char *value) { return text("text %s", value); }),
		errorLine<"(float32_t value) -> String">(),
		overload<"(float64_t value, uint32_t digits) -> String", "d|I", 2u>(
			[](Probe &, double value, uint32_t digits) { return text("double %.*f", static_cast<int>(digits), value); }),
		overload<"(void) -> String">([](Probe &) { return String("void"); })),
	method<"Probe::setValue">(overload<"(int32_t value) -> Probe", "i">([](Probe &probe, int32_t value) { probe.setValue(value); })),
	method<"Probe::getValue">(overload<"(void) -> int32_t">([](Probe &probe) { return probe.getValue(); })),
	method<"Probe::self">(overload<"(void) -> PyObject">([](PyObject *self) { return Py_NewRef(self); })),
	// results
	method<"Probe::giveBool">(overload<"(void) -> bool">([](Probe &) { return true; })),
	method<"Probe::giveChar">(overload<"(void) -> char">([](Probe &) { return static_cast<char>(0xe9); })),
	method<"Probe::giveUint64">(overload<"(void) -> uint64_t">([](Probe &) { return UINT64_MAX; })),
	method<"Probe::giveFloat">(overload<"(void) -> float32_t">([](Probe &) { return 0.25f; })),
	method<"Probe::giveMode">(overload<"(void) -> Probe.Mode">([](Probe &) { return Probe::ModeFast; })),
	method<"Probe::givePointer">(overload<"(void) -> const void*">([](Probe &) { return reinterpret_cast<const void *>(uintptr_t(0xfedcba9876543210ull)); })),
	method<"Probe::giveNullText">(overload<"(void) -> const char*">([](Probe &) { return static_cast<const char *>(nullptr); })),
	method<"Probe::giveString">(overload<"(void) -> String">([](Probe &) { return String("caf\xc3\xa9"); })),
	method<"Probe::giveBadText">(overload<"(void) -> String">([](Probe &) { return String("\xff\xfe"); })),
	method<"Probe::giveStrings">(overload<"(void) -> Array<String>">([](Probe &) {
		// Two items in a known order, so that a caller can check both the length and the order of
		// the list.
		Array<String> strings;
		strings.append(String("a"));
		strings.append(String("b"));
		return strings;
	})),
	method<"Probe::giveProbe">(overload<"(void) -> Probe">([](Probe &probe) { return probe; })),
	method<"Probe::giveProbes">(overload<"(void) -> Array<Probe>">([](Probe &probe) {
		// The first item is a handle on the state of the called object, the second one has a new
		// state holding 9.
		Array<Probe> probes;
		probes.append(probe);
		probes.append(Probe(9));
		return probes;
	})),
	method<"Probe::givePoint">(overload<"(void) -> ProbePoint">([](Probe &) { return ProbePoint{3, 4}; })),
	staticMethod<"Probe::make">(overload<"(int32_t value) -> Probe", "i">([](int32_t value) { return Probe(value); })),
	staticMethod<"Probe::count">(overload<"(void) -> uint32_t">([] { return 3u; })),
	// a task on the pool that calls a script back
	staticMethod<"Probe::runTask">(overload<"(Async async, const Probe.TaskCallback func) -> bool", "OO">(
		withoutLock([](Async &async, const Function<void()> &func) { return async.run([func] { func(); }); }))),
	// the same costs as the benchmark's bare functions
	method<"Probe::benchNone">(overload<"(void) -> int32_t">([](Probe &) { return 1; })),
	method<"Probe::bench">(
		overload<"(int32_t value) -> int32_t", "i">([](Probe &, int32_t value) { return value; }),
		overload<"(const char* text) -> int32_t", "s">([](Probe &, const char *) { return 2; }),
		overload<"(float64_t value) -> int32_t", "d">([](Probe &, double) { return 3; })),
};

// Gives a getter and no setter. Scripts change the value through the setValue method.
constexpr PyGetSetDef Probe_getsets[] = {
	property<"value">([](Probe &probe) { return probe.getValue(); }),
};

// The numbers repeat those of Probe::Mode by hand, so a change of the enum has to be made here
// too.
const Constant Probe_constants[] = {{"ModeNone", 0}, {"ModeFast", 1}};

// Takes a ProbeChild although getValue is inherited, so the call depends on self being a child and
// not just a Probe.
constexpr MethodDef ProbeChild_methods[] = {
	method<"ProbeChild::getChildValue">(overload<"(void) -> int32_t">([](ProbeChild &child) { return child.getValue(); })),
};

// The label is read from the handle object and not from the shared state, so self has to be a real
// ProbeGrandchild.
constexpr MethodDef ProbeGrandchild_methods[] = {
	method<"ProbeGrandchild::getLabel">(overload<"(void) -> int32_t">([](ProbeGrandchild &grandchild) { return grandchild.getLabel(); })),
};

constexpr PyGetSetDef ProbeGrandchild_getsets[] = {
	property<"label">([](ProbeGrandchild &grandchild) { return grandchild.getLabel(); }),
};

// Both numbers are required in the second form: there is no "|" in "ii", so a call with a value
// alone fits neither overload.
constexpr initproc ProbeGrandchild_init = constructor<"ProbeGrandchild">(
	overload<"(void)">([] { return ProbeGrandchild(); }),
	overload<"(int32_t value, int32_t label)", "ii">([](int32_t value, int32_t label) { return ProbeGrandchild(value, label); }));

const RecordField ProbePoint_fields[] = {KALVOREN_RECORD_FIELD(ProbePoint, x), KALVOREN_RECORD_FIELD(ProbePoint, y)};

// The kept object is missing here on purpose of its place: it is not a member of ProbeRecordData
// but lies in RecordExtra, and ProbeRecord_first_getsets gives access to it.
const RecordField ProbeRecord_fields[] = {
	KALVOREN_RECORD_FIELD(ProbeRecordData, ready),
	KALVOREN_RECORD_FIELD(ProbeRecordData, delta),
	KALVOREN_RECORD_FIELD(ProbeRecordData, count),
	KALVOREN_RECORD_FIELD(ProbeRecordData, total),
};

// Writes one line for each field, without a line break at the end. The cast of total is needed
// because uint64_t is unsigned long on some platforms, while %llu wants unsigned long long.
PyObject *ProbeRecord_str(PyObject *self) {
	const ProbeRecordData &record = pyProbeRecord_get(self);
	return pyStringResult(String::format("ready: %u\ndelta: %d\ncount: %u\ntotal: %llu", pyRecordFlag(record.ready) ? 1u : 0u, record.delta, record.count,
		static_cast<unsigned long long>(record.total)));
}

// the kept object, stored outside the record's bytes
PyObject *ProbeRecord_getKept(PyObject *self, void *) {
	// Null means that nothing was set yet and reads as None. The caller gets a new reference of
	// its own, and the record keeps the one it has.
	PyObject *kept = RecordType<ProbeRecordData>::extra(self).kept;
	return Py_NewRef(kept != nullptr ? kept : Py_None);
}
int ProbeRecord_setKept(PyObject *self, PyObject *value, void *) {
	// The new reference is taken and stored before the old one is dropped, so setting the same
	// object again is fine and code run by the drop sees the new value. On "del record.kept"
	// Python passes null, after which the getter gives None.
	Py_XSETREF(RecordType<ProbeRecordData>::extra(self).kept, Py_XNewRef(value));
	return 0;
}
constexpr PyGetSetDef ProbeRecord_first_getsets[] = {{"kept", &ProbeRecord_getKept, &ProbeRecord_setKept, "", nullptr}};

// One statement for the whole family, and a row a class with its name and heads.
template <class Engine, FixedString Name, FixedString DescribeKindHead> struct ProbeKindBinding {
	static constexpr initproc init() {
		// The second form makes a view on the given probe's state, not a copy, so both see later
		// changes of the value.
		return constructor<Name>(overload<"(void)">([] { return Engine(); }),
			overload<"(Probe probe)", "O">([](const Probe &probe) { return Engine(probe); }));
	}
	static inline constexpr MethodDef methods[] = {
		method<DescribeKindHead>(overload<"(uint32_t times) -> String", "I">([](Engine &, uint32_t times) {
			// The loop stops after four rounds whatever times says: 2 on a ProbeAlpha gives
			// "alphaalpha", 10 gives the name four times, and 0 gives an empty text.
			String ret;
			for(uint32_t i = 0; i < times && i < 4; i++) ret.append(Engine::getKind());
			return ret;
		})),
	};
};
using ProbeAlphaBinding = ProbeKindBinding<ProbeAlpha, "ProbeAlpha", "ProbeAlpha::describeKind">;
using ProbeBetaBinding = ProbeKindBinding<ProbeBeta, "ProbeBeta", "ProbeBeta::describeKind">;

// stands for a hand-written method that the class states first in its table
PyObject *Probe_describe(PyObject *self, PyObject *) {
	// Checks self by hand, as this function is entered straight from the method table. Returning
	// null tells Python that the call failed, so the error must be set by then.
	if(PyType<Probe>::self(self) == nullptr) return nullptr;
	return PyUnicode_FromString("first");
}
// METH_NOARGS makes Python refuse arguments by itself, which is why the second parameter of
// Probe_describe has no name.
constexpr MethodDef Probe_first_methods[] = {{"describe", &Probe_describe, METH_NOARGS, ""}};

// Multiplies as unsigned, because signed overflow is undefined in C++. A value of 1073741824
// becomes 2147483648 and, cast back, -2147483648.
constexpr MethodDef ProbeStatic_methods[] = {
	staticMethod<"ProbeStatic::twice">(overload<"(int32_t value) -> int32_t", "i">([](int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) * 2u); })),
};
const Constant ProbeStatic_constants[] = {{"Answer", 42}};

} // namespace

} // namespace Kalvoren

// These statements tie the tables above to their classes. A table that is not named here does not
// reach its class, so a new one needs its entry too.
KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, Probe,
	{.init = Probe_init, .first_methods = Probe_first_methods, .methods = Probe_methods, .getsets = Probe_getsets, .constants = Probe_constants})
KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeChild, {.init = ProbeChild_init, .methods = ProbeChild_methods})
KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeGrandchild,
	{.init = ProbeGrandchild_init, .methods = ProbeGrandchild_methods, .getsets = ProbeGrandchild_getsets})
KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeAlpha, {.init = ProbeAlphaBinding::init(), .methods = ProbeAlphaBinding::methods})
KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeBeta, {.init = ProbeBetaBinding::init(), .methods = ProbeBetaBinding::methods})
KALVOREN_RECORD_DEFINE_WITH(pyRegisterTestClass, ProbePoint, {.fields = ProbePoint_fields, .log_name = "Probe::Point"})
KALVOREN_RECORD_DEFINE_WITH(pyRegisterTestClass, ProbeRecord,
	{.fields = ProbeRecord_fields, .first_getsets = ProbeRecord_first_getsets, .str = ProbeRecord_str})
KALVOREN_STATIC_DEFINE_WITH(pyRegisterTestClass, ProbeStatic, {.methods = ProbeStatic_methods, .constants = ProbeStatic_constants})
