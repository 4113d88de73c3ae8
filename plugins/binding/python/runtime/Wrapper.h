// The wrapper toolkit: how a method, static method, property, constructor or module function of an
// engine class is stated, and everything that follows from that statement.
//
// A wrapper is a list of overloads in trial order. Each overload is its line (also its line in the
// TypeError text), its format string for the interpreter's argument parser, the defaults of its
// optional arguments, and one call: a captureless lambda whose parameters are the Python arguments
// (after the receiving engine object, for methods) and whose result is what the script gets.
// Keywords are the parameter names of the line ("async" becoming "tasks", one name for the two
// parameters of a "y*" pair); give Keywords{"..."} first among the defaults where they differ.
// Every format unit is checked against its lambda parameter when the module is compiled, and the
// number of defaults against the optional units.
//
// How a class file puts the wrappers together is told at the top of runtime/HandleType.h. A method
// head is "<Class>::<method>" as the TypeError text begins, written out as a literal in the class
// file so that a search for it finds the code; a template or macro that states methods for several
// classes takes the heads from the class file (headFor, listedHead below).
//
// The flags follow from the overloads: METH_NOARGS where every overload is "(void)", else
// METH_FASTCALL | METH_KEYWORDS (the interpreter hands the arguments over as they stand, with no
// tuple made for them; a module function's are METH_VARARGS | METH_KEYWORDS), and METH_STATIC for
// staticMethod. A method's receiver is its lambda's first parameter (the engine object by
// reference, or PyObject* for the Python object); an object whose constructor never ran raises
// ValueError before any overload is tried.
//
// Parameter types and the units they take:
//	bool "i"; char, int8_t, uint8_t "b"; int16_t "h"; uint16_t "H"; int32_t "i"; uint32_t and
//	enumerations "I"; int64_t "L"; uint64_t and size_t "K" or "n"; float "f"; double "d";
//	const char* "s"; const wchar_t* "u" (converted here: the interpreter's "u" is deprecated);
//	FileName "s" and FileNameString "O": a file name, FileNameList "O" a list of them (see
//	runtime/FileName.h); CommandLine "s" and CommandLineString "O": a command that the system runs (below);
//	Address<T*, ...> "n": an integer address the engine reads or writes (see Address below);
//	void* and pointers to engine types "n": a native handle, any int from -2^63 to 2^64-1, which
//	nothing here reads;
//	Bytes / WritableBytes "y*": a bytes-like source / a writable destination, released after the
//	call and on every path that rejects the overload;
//	"O": engine objects and value types by the type test of PyType (exact or family), by value,
//	by reference or by pointer; String (exact `String` objects; optional, also a str, and
//	String::null when omitted); Array<T> lists of numbers, objects or values (exact list or tuple;
//	a wrong item ends the call with its error); TextList (any list or tuple of str, anything else
//	empty); Async* and other types of pyRefusalEndsCall (optional; anything else ends the call with
//	the type's conversion error);
//	out-pointers bool*, uint32_t* ... (optional; the engine writes a local, and a list given there
//	receives the value as its only item); Function<S> callbacks (callables, bound for good once
//	the overload is taken); PyObject* (the object itself, null when omitted).
// Results: void and the "itself" of mutators None (write the lambda without a result); bool the
// ints 0 and 1; numbers; pointers int addresses; const char* and String str (strict UTF-8), a file
// name given through fileNameResult as os.fsdecode gives it;
// Array<T> tuples; engine objects and values new objects of the declared type (PyType::make);
// PyObject* as it is (a new reference, or null with an exception set).
//
// Without the interpreter lock: an engine call that may wait for worker threads or for a peer, or
// that may call scripts back from other threads, is marked so:
//
//	method<"Image::save">(overload<"(Stream stream, ...) -> bool", "O|II", 0u, 95u>(withoutLock([](Image &image, Stream &stream, ...) {...}))),
//
// It runs after every conversion, and when it is given something that makes it wait it lets the
// lock go for the engine call alone: a task pool (a type of pyWaitsForThreads), a callback, an
// object whose class says it waits (PyWaits: a stream while it may wait for a peer), or a file name
// (which may name a pipe or a device). Otherwise it keeps the lock, so that a call on an object
// that other threads use as well stays whole.
// withoutLock<always>(call) lets it go on every call (a wait for the device); withoutLock<check>(call)
// first runs check(first argument) with the lock held, whose false ends the call with the
// exception it set (an image whose pixels are viewed refuses a load). A lambda whose last parameter
// is Taken<T> (no format unit) is given what withoutLock<take>(call)'s take(arguments...) gave with
// the lock held, once the arguments are converted and before the lock goes: what the engine call
// must know of the moment the script's call began, which other threads may act after (a script's
// open of a stream starts there, and a close that another thread makes after it ends the open).
// Without the lock the lambda
// runs on copies of what it is given inside Python objects (the receiver, engine objects, Strings,
// values, the task pool), made before the release, as another thread may replace those objects
// meanwhile: a handle's copy shares its engine object, a String or value given by non-const
// reference is copied back afterwards; an engine object that cannot be copied is used in place.
// The call holds its engine objects meanwhile (runtime/ObjectUse.h): a call of another thread that
// uses one of them waits for it, a form that takes an object const only reads it, and so does a
// method whose receiver is const. The lambda touches no Python object (PyObject* parameters and
// results do not build under the marker), and its result is converted once the lock is back. A call
// that takes a type of pyWaitsForThreads does not build without the marker, so that a release
// cannot be forgotten.
//
// Every call asks for its engine objects before its engine call, while any object is held or
// waited for: what it does to each decides whom it waits for (runtime/ObjectUse.h). A getter, a
// const receiver or a const parameter reads, and so does a method whose name says it reads its
// receiver (getX, isX, hasX, findX, toX, save...); any other form may change its receiver and its
// non-const objects.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>
#include <Kalvoren/Function.h>
#include <Kalvoren/String.h>

#include "runtime/Trampoline.h"
#include "runtime/AddressSpace.h"
#include "runtime/Conversions.h"
#include "runtime/FileName.h"
#include "runtime/FixedString.h"
#include "runtime/MethodTable.h"
#include "runtime/HandleType.h"
#include "runtime/ObjectUse.h"
#include "runtime/PyType.h"

#include <array>
#include <exception>
#include <cmath>
#include <limits>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// Keyword names given by hand, separated by spaces: Keywords{"argv"}.
template <size_t Size> struct Keywords : FixedString<Size> {
	consteval Keywords(const char (&str)[Size]) : FixedString<Size>(str) {}
};

// The start and length of a bytes-like argument's buffer.
struct Bytes {
	const void *data;
	size_t size;
};
struct WritableBytes {
	void *data;
	size_t size;
};

// A list of texts, each pointing into a str of the caller's list.
using TextList = Array<const char *>;

// A command that the system runs: a str as "s" takes it (CommandLine), or a String object (CommandLineString,
// "O"), which the call copies. The engine would cut it short at a NUL and run what stands before it:
// a NUL ends the call with os.popen's ValueError "embedded null byte" in either spelling.
class CommandLine {
public:
	explicit CommandLine(const char *text) : text(text) {}
	operator const char *() const { return text; }

private:
	const char *text;
};
struct CommandLineString : String {
	explicit CommandLineString(const String &string) : String(string) {}
};

// An integer address (unit "n") at which the engine reads or writes memory: any int from -2^63 to
// 2^64-1 (what a getter returns can be passed back), taken only where everything the call touches
// there is mapped in the process, readable and, where the engine may write (a pointer to non-const),
// writable too, and only where it is aligned for the items the engine reads or writes there
// (alignof the pointed-to type; untyped memory, which the engine copies as bytes, needs none);
// otherwise the form fails (the next form is tried, or the method's TypeError is raised), so that a
// plain number never reaches memory and no item is read or written misaligned. Nothing is ever
// mapped below 65536, so an address there that the engine would touch fails without asking, as a
// misaligned one does. The type says how much the engine touches, so that no address goes without
// its amount:
//	Address<const float *, "size">             the value of the parameter named size, in items (the
//	                                           default extent, countedItems)
//	Address<uint32_t *>                        one item
//	Address<const uint32_t *, "length", upToZero>
//	                                           items up to and including the first zero item, at most
//	                                           length of them ("" for no limit)
//	Address<const void *, "buffer", bufferBytes>
//	                                           the bytes that a function of the parameters named (one
//	                                           or more, separated by blanks) gives for their values
//	Address<void *, "", engineBlock>           a block that the engine itself tells from anything else
//	                                           (the allocator's): it is never read here
//	Address<const uint32_t *, "count", neverFollowed>
//	                                           kept or passed on by the engine here, never followed
// An amount of 0 touches nothing, so nothing is asked (and with a count of 0 any address passes).
// 0 stays the null pointer where the form allows one (Nullable). A method with an address form is marked as such
// (pyAddressHeads), so that the sweep of hostile calls gives it only ints where nothing is mapped,
// or misaligned ones into memory of its own.
struct ItemsExtent {};
struct UpToZeroExtent {};
struct EngineBlockExtent {};
struct NeverFollowedExtent {};
inline constexpr ItemsExtent countedItems;
inline constexpr UpToZeroExtent upToZero;
inline constexpr EngineBlockExtent engineBlock;
inline constexpr NeverFollowedExtent neverFollowed;

template <class Pointer, FixedString Count = "", auto Extent = countedItems, bool Nullable = true> struct Address {
	static_assert(std::is_pointer_v<Pointer>, "an address is a pointer");
	Pointer pointer = nullptr;
	operator Pointer() const { return pointer; }
};

// The marker of an overload whose engine call runs without the interpreter lock (see the top of
// this file); Option is nothing, `always` or a check of the first argument.
template <auto Option, class Call> struct WithoutLock {};
template <auto Option = nullptr, class Call> constexpr WithoutLock<Option, Call> withoutLock(Call) {
	return {};
}
struct Always {};
inline constexpr Always always;
// What withoutLock<take> took with the lock held, for the lambda's last parameter (see the top of this file).
template <class Value> struct Taken {
	Value value;
};
// The marker of an engine call on a task pool that keeps the interpreter lock: the call only reads
// or clears the pool's state under the pool's own lock, which the pool never holds while its tasks
// run or while it waits for a thread, so it is short and cannot wait for a script.
struct Keep {};
template <class Call> constexpr WithoutLock<Keep{}, Call> withLock(Call) {
	return {};
}

// Shared pieces that need no template.
PyObject *pyUnknownArguments(const char *head, bool constructor, const char *const *lines, size_t count);
bool pyAddressArgument(PyObject *object, uintptr_t &address);
// The heads of the methods (and "<Class>::<Class>" of the constructors) that take an Address or a
// native handle, marked as the module sets up its tables.
void pyMarkAddressHead(const char *head);
std::span<const char *const> pyAddressHeads();
namespace WrapperDetail {
// Marks the head when the module is loaded: the entry that names it is built by the compiler.
template <FixedString Head> struct AddressMark {
	struct Mark {
		Mark() { pyMarkAddressHead(Head.text); }
	};
	static inline Mark mark;
};
template <FixedString Head> constexpr void markAddressHead() { (void)&AddressMark<Head>::mark; }
} // namespace WrapperDetail
// The arguments of a call as the interpreter hands them over: the positional ones, then the
// keywords, either as the values that follow them with their names in a tuple (a method's vector
// call) or in a dict (a constructor's and a module function's tuple and dict).
struct PyArguments {
	PyObject *const *values = nullptr;
	size_t count = 0;
	// the names of the keywords whose values follow the positional ones, or null
	PyObject *names = nullptr;
	// the keywords, or null
	PyObject *dict = nullptr;

	static PyArguments of(PyObject *tuple, PyObject *keywords) {
		return {reinterpret_cast<PyTupleObject *>(tuple)->ob_item, static_cast<size_t>(PyTuple_GET_SIZE(tuple)), nullptr, keywords};
	}
	size_t keywords() const {
		if(names != nullptr) return static_cast<size_t>(PyTuple_GET_SIZE(names));
		return dict != nullptr ? static_cast<size_t>(PyDict_GET_SIZE(dict)) : 0;
	}
	// the object given by that keyword, or null
	PyObject *keyword(const char *name) const;
};
// Places the arguments of a call on the units of a form as the interpreter's parser does: given[i]
// is the object of the i-th unit or null when it is left out. False, with no exception, where the
// parser refuses the call: more arguments than units, a keyword that is not a str, names no unit
// or names one given by position, a required unit left out.
bool pyGatherArguments(const PyArguments &args, char *const *names, size_t units, size_t required, PyObject **given);
inline bool pyGatherArguments(PyObject *args, PyObject *kwargs, char *const *names, size_t units, size_t required, PyObject **given) {
	return pyGatherArguments(PyArguments::of(args, kwargs), names, units, required, given);
}
wchar_t *pyWideArgument(PyObject *object);
bool pyStoreOut(PyObject *target, PyObject *value);
// Whether a buffer exporter describes its items as Python objects (format "O").
bool pyHoldsObjects(PyObject *exporter);
PyObject *pyStringResult(const String &string);

namespace WrapperDetail {

template <class> inline constexpr bool dependentFalse = false;

// ---- the format, read at compile time

struct Unit {
	char code;  // 'y' stands for "y*"
	bool optional;
};

constexpr bool isUnitCode(char c) {
	for(char code : {'b', 'h', 'H', 'i', 'I', 'L', 'K', 'n', 'f', 'd', 's', 'u', 'O'}) {
		if(c == code) return true;
	}
	return false;
}

void invalidFormat();  // never defined: reaching it at compile time stops the build

template <FixedString Format> struct Units {
	static consteval size_t countUnits() {
		size_t count = 0;
		bool bar = false;
		for(size_t i = 0; i < Format.length(); i++) {
			char c = Format.text[i];
			if(c == '|') {
				if(bar) invalidFormat();
				bar = true;
			} else if(c == 'y') {
				if(Format.text[i + 1] != '*') invalidFormat();
				i++;
				count++;
			} else if(isUnitCode(c)) {
				count++;
			} else {
				invalidFormat();
			}
		}
		return count;
	}
	static constexpr size_t count = countUnits();
	static consteval std::array<Unit, count> read() {
		std::array<Unit, count> units{};
		size_t index = 0;
		bool optional = false;
		for(size_t i = 0; i < Format.length(); i++) {
			char c = Format.text[i];
			if(c == '|') {
				optional = true;
				continue;
			}
			units[index++] = Unit{c, optional};
			if(c == 'y') i++;
		}
		return units;
	}
	static constexpr std::array<Unit, count> list = read();
	static consteval size_t countOptional() {
		size_t optional = 0;
		for(const Unit &unit : list) optional += unit.optional ? 1 : 0;
		return optional;
	}
	static constexpr size_t optional = countOptional();
};

// ---- keywords from the line

constexpr bool isNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

template <size_t Size, size_t Count> struct NameTable {
	char text[Size + 8]{};
	size_t offsets[Count + 1]{};
};

void keywordsDoNotMatchFormat();  // never defined

// The names of the line's parameters, one per format unit: a "y*" unit takes the names of two
// parameters (pointer and size) and keeps the first; "async" is a reserved word and becomes "tasks".
template <FixedString Line, class UnitList, size_t Count> consteval auto lineNames(const UnitList &units) {
	NameTable<Line.length(), Count> table{};
	const char *line = Line.text;
	size_t begin = 0;
	while(line[begin] != '(' && line[begin] != '\0') begin++;
	size_t end = begin + 1, depth = 0;
	for(; line[end] != '\0'; end++) {
		if(line[end] == '(' || line[end] == '<' || line[end] == '[') depth++;
		else if(line[end] == '>' || line[end] == ']') depth--;
		else if(line[end] == ')') {
			if(depth == 0) break;
			depth--;
		}
	}
	// the name of every parameter, in order
	size_t names[64] = {}, lengths[64] = {}, params = 0;
	size_t start = begin + 1;
	depth = 0;
	for(size_t i = begin + 1; i <= end; i++) {
		char c = line[i];
		if(c == '(' || c == '<') depth++;
		else if((c == ')' || c == '>') && i != end) depth--;
		if((c == ',' && depth == 0) || i == end) {
			size_t last = i;
			while(last > start && (line[last - 1] == ' ' || line[last - 1] == ']' || line[last - 1] == '[')) last--;
			size_t first = last;
			while(first > start && isNameChar(line[first - 1])) first--;
			if(last > first) {
				names[params] = first;
				lengths[params] = last - first;
				params++;
			}
			start = i + 1;
		}
	}
	if(params == 1 && lengths[0] == 4 && line[names[0]] == 'v' && line[names[0] + 1] == 'o' && line[names[0] + 2] == 'i' &&
		line[names[0] + 3] == 'd') {
		params = 0;
	}
	size_t param = 0, out = 0;
	for(size_t unit = 0; unit < Count; unit++) {
		if(param >= params) keywordsDoNotMatchFormat();
		table.offsets[unit] = out;
		bool async = lengths[param] == 5 && line[names[param]] == 'a' && line[names[param] + 1] == 's' &&
			line[names[param] + 2] == 'y' && line[names[param] + 3] == 'n' && line[names[param] + 4] == 'c';
		if(async) {
			for(char c : {'t', 'a', 's', 'k', 's'}) table.text[out++] = c;
		} else {
			for(size_t i = 0; i < lengths[param]; i++) table.text[out++] = line[names[param] + i];
		}
		table.text[out++] = '\0';
		param += units[unit].code == 'y' ? 2 : 1;
	}
	if(param != params) keywordsDoNotMatchFormat();
	return table;
}

template <auto Given, size_t Count> consteval auto givenNames() {
	NameTable<sizeof(Given.text), Count> table{};
	size_t unit = 0, out = 0;
	bool in_name = false;
	for(size_t i = 0; Given.text[i] != '\0'; i++) {
		char c = Given.text[i];
		if(c == ' ') {
			if(in_name) table.text[out++] = '\0';
			in_name = false;
			continue;
		}
		if(!in_name) {
			if(unit == Count) keywordsDoNotMatchFormat();
			table.offsets[unit++] = out;
			in_name = true;
		}
		table.text[out++] = c;
	}
	if(in_name) table.text[out++] = '\0';
	if(unit != Count) keywordsDoNotMatchFormat();
	return table;
}

template <class Type> inline constexpr bool isKeywords = false;
template <size_t Size> inline constexpr bool isKeywords<Keywords<Size>> = true;

template <auto Table, class Index> struct KeywordArray;
template <auto Table, size_t... Index> struct KeywordArray<Table, std::index_sequence<Index...>> {
	static inline char *list[] = {const_cast<char *>(Table.text + Table.offsets[Index])..., nullptr};
};

// ---- the lambda

template <class Call> struct Signature : Signature<decltype(&Call::operator())> {};
template <class Class, class R, class... Args> struct Signature<R (Class::*)(Args...) const> {
	using Result = R;
	using Params = std::tuple<Args...>;
};
template <class Class, class R, class... Args> struct Signature<R (Class::*)(Args...)> : Signature<R (Class::*)(Args...) const> {};
// the lambda's parameters but a last Taken<T>, which no argument gives
template <class Type> inline constexpr bool isTaken = false;
template <class Value> inline constexpr bool isTaken<Taken<Value>> = true;
template <class Params, class Index = std::make_index_sequence<std::tuple_size_v<Params> == 0 ? 0 : std::tuple_size_v<Params> - 1>> struct TakenParams {
	static constexpr bool takes = false;
	using Type = Params;
};
template <class... Params, size_t... Index>
	requires(sizeof...(Params) != 0 && isTaken<std::remove_cvref_t<std::tuple_element_t<sizeof...(Params) - 1, std::tuple<Params...>>>>)
struct TakenParams<std::tuple<Params...>, std::index_sequence<Index...>> {
	static constexpr bool takes = true;
	using Type = std::tuple<std::tuple_element_t<Index, std::tuple<Params...>>...>;
	using Value = std::remove_cvref_t<std::tuple_element_t<sizeof...(Params) - 1, std::tuple<Params...>>>;
};
template <auto Option, class Call> struct Signature<WithoutLock<Option, Call>> : Signature<Call> {
	using Params = typename TakenParams<typename Signature<Call>::Params>::Type;
};

// the lambda itself, also of a call marked withoutLock
template <class Call> struct LambdaOf {
	using Type = Call;
};
template <auto Option, class Call> struct LambdaOf<WithoutLock<Option, Call>> {
	using Type = Call;
};

// the Python arguments among the lambda's parameters: all, or those after the receiver
template <bool WithReceiver, class Params> struct ArgumentParams {
	using Type = Params;
};
template <class First, class... Rest> struct ArgumentParams<true, std::tuple<First, Rest...>> {
	using Type = std::tuple<Rest...>;
	using Receiver = First;
};

// ---- argument kinds

template <char Code> struct Slot;
template <> struct Slot<'b'> { using Type = unsigned char; };
template <> struct Slot<'h'> { using Type = short; };
template <> struct Slot<'H'> { using Type = unsigned short; };
template <> struct Slot<'i'> { using Type = int; };
template <> struct Slot<'I'> { using Type = unsigned int; };
template <> struct Slot<'L'> { using Type = long long; };
template <> struct Slot<'K'> { using Type = unsigned long long; };
template <> struct Slot<'n'> { using Type = Py_ssize_t; };
template <> struct Slot<'f'> { using Type = float; };
template <> struct Slot<'d'> { using Type = double; };

// ---- the engine objects of a call (runtime/ObjectUse.h)

// A handle that the call copied owns its engine object for the call, so that nothing the call works
// on goes under it: a Python object may hold a handle that owns nothing, whose engine object goes
// with its last owner, and the Python object that owns it may be dropped meanwhile without waiting
// for the call.
template <class Type> void ownForCall(Type &copy) {
	if constexpr(std::is_base_of_v<HandleBase, Type>) static_cast<HandleBase &>(copy).acquirePtr();
}

template <class Type> concept EngineClass = requires { typename HandleClass<Type>::Base; };

// What a parameter does to the object it is given: a const one reads it.
template <class Param> consteval PyAccess parameterAccess() {
	using Target = std::remove_pointer_t<std::remove_reference_t<Param>>;
	if constexpr((std::is_reference_v<Param> || std::is_pointer_v<Param>) && std::is_const_v<Target>) return PyAccess::Read;
	else return PyAccess::Change;
}

// What every kind offers; the parser fills target(), accept() may reject the overload afterwards
// (no exception needed), convert() may end the call (exception set), addUses() names the engine
// objects it hands the call, get() gives the lambda's argument, finish() runs after the engine call.
struct ArgumentBase {
	bool accept() { return true; }
	bool convert() { return true; }
	void addUses(PyUses &, PyAccess) {}
	bool finish() { return true; }
};

template <class Number> consteval bool scalarUnit(char code) {
	if constexpr(std::is_same_v<Number, bool>) return code == 'i';
	else if constexpr(std::is_enum_v<Number>) return code == 'I';
	else if constexpr(std::is_same_v<Number, float>) return code == 'f';
	else if constexpr(std::is_same_v<Number, double>) return code == 'd';
	else if constexpr(std::is_integral_v<Number> && sizeof(Number) == 1) return code == 'b';
	else if constexpr(std::is_integral_v<Number> && sizeof(Number) == 2) return code == (std::is_signed_v<Number> ? 'h' : 'H');
	else if constexpr(std::is_integral_v<Number> && sizeof(Number) == 4) return code == (std::is_signed_v<Number> ? 'i' : 'I');
	else if constexpr(std::is_integral_v<Number> && sizeof(Number) == 8) return std::is_signed_v<Number> ? code == 'L' : (code == 'K' || code == 'n');
	else return false;
}

template <class Number, char Code> struct ScalarArgument : ArgumentBase {
	static constexpr char parser_unit = Code;
	typename Slot<Code>::Type slot{};
	void *target() { return &slot; }
	template <class Default> void preset(Default value) { slot = static_cast<typename Slot<Code>::Type>(static_cast<Number>(value)); }
	Number get() const {
		if constexpr(std::is_same_v<Number, bool>) return slot != 0;
		else return static_cast<Number>(slot);
	}
};

struct TextArgument : ArgumentBase {
	static constexpr char parser_unit = 's';
	const char *slot = nullptr;
	void *target() { return &slot; }
	void preset(std::nullptr_t) {}
	template <size_t Size> void preset(const FixedString<Size> &text) { slot = text.text; }
	const char *get() const { return slot; }
};

struct WideTextArgument : ArgumentBase {
	static constexpr char parser_unit = 'O';
	PyObject *slot = nullptr;
	wchar_t *text = nullptr;
	~WideTextArgument() {
		if(pyLockHeld()) PyMem_Free(text);
	}
	void *target() { return &slot; }
	void preset(std::nullptr_t) {}
	bool accept() {
		if(slot == nullptr) return true;
		text = pyWideArgument(slot);
		return text != nullptr;
	}
	const wchar_t *get() const { return text; }
};

template <class Pointer> struct AddressArgument : ArgumentBase {
	static constexpr char parser_unit = 'O';
	PyObject *slot = nullptr;
	uintptr_t address = 0;
	void *target() { return &slot; }
	void preset(std::nullptr_t) {}
	bool accept() { return slot == nullptr || pyAddressArgument(slot, address); }
	Pointer get() const { return reinterpret_cast<Pointer>(address); }
};

template <class Type> inline constexpr bool isAddress = false;
template <class Pointer, FixedString Count, auto Extent, bool Nullable> inline constexpr bool isAddress<Address<Pointer, Count, Extent, Nullable>> = true;

// Below this, nothing is ever mapped.
inline constexpr uintptr_t FirstMappedAddress = 65536;

template <class Type> inline constexpr bool isAddressArgument = false;
template <class Pointer> inline constexpr bool isAddressArgument<AddressArgument<Pointer>> = true;

template <class Pointer, FixedString Count, auto Extent, bool Nullable>
struct AddressArgument<Address<Pointer, Count, Extent, Nullable>> : AddressArgument<Pointer> {
	using Target = std::remove_pointer_t<Pointer>;
	using ExtentKind = std::remove_cv_t<decltype(Extent)>;
	static constexpr auto count_names = Count;
	static constexpr auto extent = Extent;
	static constexpr bool by_function = std::is_pointer_v<ExtentKind>;
	static constexpr bool by_count = !by_function && Count.length() != 0;
	static constexpr bool looked_up = std::is_same_v<ExtentKind, ItemsExtent> || std::is_same_v<ExtentKind, UpToZeroExtent> || by_function;
	static_assert(looked_up || std::is_same_v<ExtentKind, EngineBlockExtent> || std::is_same_v<ExtentKind, NeverFollowedExtent>,
		"an address's extent is countedItems, upToZero, engineBlock, neverFollowed or a function of parameters");
	static_assert(by_function || !std::is_void_v<Target> || !looked_up, "untyped memory gives its bytes by a function of parameters");
	static_assert(!by_function || Count.length() != 0, "a function's extent names the parameters it takes");

	// the items' alignment; none for untyped memory and for what is never read here
	static constexpr uintptr_t alignment = [] {
		if constexpr(looked_up && !std::is_void_v<Target>) return uintptr_t(alignof(Target));
		else return uintptr_t(1);
	}();

	// whether the address may reach the engine, given whether the engine would touch memory there
	bool fits(bool touched) const {
		if(this->address == 0) return Nullable;
		return !touched || (this->address >= FirstMappedAddress && this->address % alignment == 0);
	}
	// whether what the engine touches is mapped with the access it needs: count is the value of the
	// count parameter, or the function's bytes
	bool mapped(size_t count) const {
		constexpr bool write = !std::is_const_v<Target>;
		if constexpr(!looked_up) {
			return true;
		} else if(this->address < FirstMappedAddress || count == 0) {
			return true;
		} else if constexpr(by_function) {
			return mappedRange(this->address, count, write);
		} else if constexpr(std::is_same_v<ExtentKind, UpToZeroExtent>) {
			return mappedText(this->address, sizeof(Target), by_count ? count : SIZE_MAX, write);
		} else {
			size_t bytes = 0;
			return !__builtin_mul_overflow(count, sizeof(Target), &bytes) && mappedRange(this->address, bytes, write);
		}
	}
	Address<Pointer, Count, Extent, Nullable> get() const { return {AddressArgument<Pointer>::get()}; }
};


template <class Kind> struct BytesArgument : ArgumentBase {
	static constexpr char parser_unit = 'y';
	Py_buffer view{};
	// a thread that the finalising interpreter ends unwinds through here without the lock
	~BytesArgument() {
		if(view.obj != nullptr && pyLockHeld()) PyBuffer_Release(&view);
	}
	void *target() { return &view; }
	void preset(std::nullptr_t) {}
	// a destination is writable and holds no Python objects (a numpy object array), which bytes
	// written over them would turn into wild pointers
	bool accept() {
		if constexpr(std::is_same_v<Kind, WritableBytes>) return view.obj == nullptr || (!view.readonly && !pyHoldsObjects(view.obj));
		else return true;
	}
	Kind get() const { return Kind{view.buf, static_cast<size_t>(view.len)}; }
};

struct ObjectSlot : ArgumentBase {
	static constexpr char parser_unit = 'O';
	PyObject *slot = nullptr;
	void *target() { return &slot; }
	void preset(std::nullptr_t) {}
};

struct RawObjectArgument : ObjectSlot {
	PyObject *get() const { return slot; }
};

template <class Type> concept Convertible = requires(PyObject *object) {
	{ PyType<Type>::check(object) } -> std::same_as<bool>;
	PyType<Type>::get(object);
};

template <class Type> bool initializedObject(PyObject *object) {
	if constexpr(requires { PyType<Type>::initialized(object); }) return PyType<Type>::self(object) != nullptr;
	else return true;
}

// Engine objects and values: the type test rejects, an object whose constructor never ran ends
// the call. Param is the lambda's parameter: by value, by reference or by pointer.
template <class Param, class Type, bool Optional> struct ObjectArgument : ObjectSlot {
	std::optional<Type> omitted;
	bool accept() { return slot == nullptr || PyType<Type>::check(slot); }
	bool convert() {
		if(slot != nullptr) return initializedObject<Type>(slot);
		if constexpr(Optional && !std::is_pointer_v<Param>) omitted.emplace();
		return true;
	}
	void addUses(PyUses &uses, PyAccess access) {
		if constexpr(EngineClass<Type>) {
			if(slot != nullptr) uses.add(pyUseKey(PyType<Type>::get(slot)), access);
		}
	}
	Param get() {
		if constexpr(std::is_pointer_v<Param>) return slot != nullptr ? &PyType<Type>::get(slot) : nullptr;
		else if(slot != nullptr) return PyType<Type>::get(slot);
		else return *omitted;
	}
};

// A file name: see runtime/FileName.h. The encoded name is held for the call. A name that open()
// refuses takes the form, whose conversion raises open()'s error: no later form takes it instead.
struct FileNameArgument : ObjectSlot {
	PyObject *held = nullptr;
	const char *text = nullptr;
	PyKeptError refusal;
	// a thread that the finalising interpreter ends unwinds through here without the lock
	~FileNameArgument() {
		if(held != nullptr && pyLockHeld()) Py_DECREF(held);
	}
	bool accept() {
		if(slot == nullptr) return true;
		PyNameOutcome outcome = pyFileName(slot, held, text);
		if(outcome == PyNameOutcome::Taken) [[likely]] return true;
		if(outcome == PyNameOutcome::Refused) {
			refusal.keep();
			return true;
		}
		PyErr_Clear();
		return false;
	}
	bool convert() { return refusal.raise(); }
	FileName get() const { return FileName(text); }
};

// A file name or a command in a String object, copied as the call takes it.
template <class Whole> struct WholeStringArgument : ObjectSlot {
	std::optional<Whole> name;
	template <class Type = String> bool accept() { return PyType<Type>::check(slot); }
	template <class Type = String> bool convert() {
		if(!initializedObject<Type>(slot)) return false;
		const String &string = PyType<Type>::get(slot);
		if(!pyWholeFileName(string.get(), string.size())) return false;
		name.emplace(string);
		return true;
	}
	const Whole &get() const { return *name; }
};
using FileNameStringArgument = WholeStringArgument<FileNameString>;

// A command in a str: one with a NUL takes the form, whose conversion raises, as a name's does.
struct CommandLineArgument : ObjectSlot {
	const char *text = nullptr;
	Py_ssize_t size = 0;
	bool accept() {
		if(slot == nullptr || !PyUnicode_Check(slot)) return false;
		text = PyUnicode_AsUTF8AndSize(slot, &size);
		// without a UTF-8 form it does not take the form, as "s" refuses such a str
		if(text == nullptr) PyErr_Clear();
		return text != nullptr;
	}
	bool convert() { return pyWholeFileName(text, static_cast<size_t>(size)); }
	CommandLine get() const { return CommandLine(text); }
};

// File names in a list, each held for the call.
struct FileNameListArgument : ObjectSlot {
	FileNameList names;
	Array<PyObject *> held;
	// as a single name's
	~FileNameListArgument() {
		if(held.size() != 0 && pyLockHeld()) {
			for(uint32_t i = 0; i < held.size(); i++) Py_DECREF(held[i]);
		}
	}
	template <class Type = String> static const String *stringOf(PyObject *object) {
		if(!PyType<Type>::check(object) || !initializedObject<Type>(object)) return nullptr;
		return &PyType<Type>::get(object);
	}
	template <class Type = String> bool convert() { return slot == nullptr || pyFileNames(slot, held, names, &stringOf<Type>); }
	FileNameList &get() { return names; }
};

// An optional const String: a str, a String object, or nothing (String::null); anything else ends
// the call with pyString_get's error, and a str without a UTF-8 form with its encoding error. A str
// with a NUL, which the engine would cut short, does not take the form, as "s" refuses it.
struct OptionalStringArgument : ObjectSlot {
	std::optional<String> text;
	const String *string = &String::null;
	bool accept() {
		if(slot == nullptr || !PyUnicode_Check(slot)) return true;
		Py_ssize_t size = 0;
		const char *utf8 = PyUnicode_AsUTF8AndSize(slot, &size);
		if(utf8 == nullptr) {
			// convert() raises it again for the form that takes the call
			PyErr_Clear();
			return true;
		}
		if(std::strlen(utf8) != static_cast<size_t>(size)) return false;
		string = &text.emplace(utf8);
		return true;
	}
	template <class Type = String> bool convert() {
		if(slot == nullptr) return true;
		if(PyUnicode_Check(slot)) return text.has_value() || PyUnicode_AsUTF8(slot) != nullptr;
		string = &PyType<Type>::get(slot);
		return PyErr_Occurred() == nullptr && initializedObject<Type>(slot);
	}
	const String &get() const { return *string; }
};

// An optional pointer to an object of a type whose refusal ends the call (pyRefusalEndsCall, the
// task pool): given, it must pass the type's conversion, else that conversion's error ends the call.
template <class Type> struct StrictObjectArgument : ObjectSlot {
	Type *object = nullptr;
	bool convert() {
		if(slot == nullptr) return true;
		Type &converted = PyType<Type>::get(slot);
		if(PyErr_Occurred() != nullptr) return false;
		object = &converted;
		return true;
	}
	void addUses(PyUses &uses, PyAccess access) {
		if constexpr(EngineClass<Type>) {
			if(object != nullptr) uses.add(pyUseKey(*object), access);
		}
	}
	Type *get() const { return object; }
};

template <class Number> struct OutArgument : ObjectSlot {
	Number value{};
	Number *get() { return slot != nullptr ? &value : nullptr; }
	bool finish() {
		if(slot == nullptr || !PyList_CheckExact(slot)) return true;
		PyObject *item = std::is_same_v<Number, bool> ? PyBool_FromLong(value ? 1 : 0) : PyType<Number>::make(value);
		return pyStoreOut(slot, item);
	}
};

// Bound (one reference, kept for good) only when the engine is called: a call that ends
// earlier takes nothing.
template <class Param, class Callback, bool Optional> struct CallbackArgument : ObjectSlot {
	std::optional<Callback> function;
	bool accept() {
		if constexpr(Optional) return PyCallbackOf<Callback>::checkOptional(slot);
		else return PyCallbackOf<Callback>::check(slot);
	}
	Param get() {
		if constexpr(Optional) function.emplace(PyCallbackOf<Callback>::bindOptional(slot));
		else function.emplace(PyCallbackOf<Callback>::bind(slot));
		if constexpr(std::is_pointer_v<Param>) return &*function;
		else return *function;
	}
};

template <class Type> inline constexpr bool isArray = false;
template <class Type> inline constexpr bool isArray<Array<Type>> = true;
template <class Type> struct ArrayElement;
template <class Type> struct ArrayElement<Array<Type>> {
	using Type_ = Type;
};

// The texts point into the str items, which a list's copy holds for the call: one made without
// the lock reads them while another thread may change the list.
struct TextListArgument : ObjectSlot {
	TextList list;
	PyObject *items = nullptr;
	~TextListArgument() noexcept(false) {
		if(items != nullptr && pyLockHeld()) Py_DECREF(items);
	}
	bool convert() {
		if(slot == nullptr) return true;
		if(PyList_CheckExact(slot) && (items = PyList_AsTuple(slot)) == nullptr) return false;
		pyArray_get(items != nullptr ? items : slot, list);
		return PyErr_Occurred() == nullptr;
	}
	TextList &get() { return list; }
};

// Numbers by the full range of their element type.
template <class Number> struct NumberListArgument : ObjectSlot {
	Array<Number> list;
	bool accept() { return slot == nullptr || isPYArray(slot); }
	bool convert() {
		if(slot == nullptr) return true;
		if constexpr(std::is_same_v<Number, uint32_t> || std::is_same_v<Number, int32_t> || std::is_same_v<Number, uint64_t> ||
			std::is_same_v<Number, float> || std::is_same_v<Number, double>) {
			pyArray_get(slot, list);
		} else {
			static_assert(dependentFalse<Number>, "no list conversion for this element type");
		}
		return PyErr_Occurred() == nullptr;
	}
	Array<Number> &get() { return list; }
};

// Engine objects or values, each by the element's own conversion.
template <class Element> struct ObjectListArgument : ObjectSlot {
	Array<Element> list;
	bool accept() { return slot == nullptr || isPYArray(slot); }
	bool convert() {
		if(slot == nullptr) return true;
		uint32_t size = pyArray_size(slot);
		if(!list.reserve(size)) { PyErr_NoMemory(); return false; }
		for(uint32_t i = 0; i < size; i++) {
			PyObject *item = pyArray_get(slot, i);
			if(!PyType<Element>::check(item)) {
				// the element's own conversion tells what is wrong with the item
				PyType<Element>::get(item);
				if(PyErr_Occurred() == nullptr) PyErr_BadArgument();
				return false;
			}
			if(!initializedObject<Element>(item)) return false;
			list.append(PyType<Element>::get(item));
			ownForCall(list[list.size() - 1]);
		}
		return true;
	}
	void addUses(PyUses &uses, PyAccess access) {
		if constexpr(EngineClass<Element>) {
			for(uint32_t i = 0; i < list.size(); i++) uses.add(pyUseKey(list.get()[i]), access);
		}
	}
	Array<Element> &get() { return list; }
};

// Which kind takes a parameter given with a unit; a pair that no kind takes stops the build.
template <class Param, char code, bool optional> consteval auto selectArgument() {
	using Type = std::remove_cvref_t<Param>;
	if constexpr(std::is_same_v<Type, PyObject *>) {
		static_assert(code == 'O', "a PyObject* parameter takes \"O\"");
		return std::type_identity<RawObjectArgument>{};
	} else if constexpr(std::is_same_v<Type, Bytes> || std::is_same_v<Type, WritableBytes>) {
		static_assert(code == 'y', "a bytes-like parameter takes \"y*\"");
		return std::type_identity<BytesArgument<Type>>{};
	} else if constexpr(std::is_same_v<Type, FileName>) {
		static_assert(code == 's', "a FileName takes \"s\"");
		return std::type_identity<FileNameArgument>{};
	} else if constexpr(std::is_same_v<Type, FileNameString>) {
		static_assert(code == 'O' && !optional, "a FileNameString takes a required \"O\"");
		return std::type_identity<FileNameStringArgument>{};
	} else if constexpr(std::is_same_v<Type, FileNameList>) {
		static_assert(code == 'O', "a FileNameList takes \"O\"");
		return std::type_identity<FileNameListArgument>{};
	} else if constexpr(std::is_same_v<Type, CommandLine>) {
		static_assert(code == 's' && !optional, "a CommandLine takes a required \"s\"");
		return std::type_identity<CommandLineArgument>{};
	} else if constexpr(std::is_same_v<Type, CommandLineString>) {
		static_assert(code == 'O' && !optional, "a CommandLineString takes a required \"O\"");
		return std::type_identity<WholeStringArgument<CommandLineString>>{};
	} else if constexpr(isAddress<Type>) {
		static_assert(code == 'n', "an Address takes \"n\"");
		return std::type_identity<AddressArgument<Type>>{};
	} else if constexpr(std::is_pointer_v<Type>) {
		using Target = std::remove_pointer_t<Type>;
		using Plain = std::remove_cv_t<Target>;
		if constexpr(code == 'n') {
			static_assert(!std::is_arithmetic_v<Plain>, "memory the engine reads or writes at an int is an Address, which says how much");
			return std::type_identity<AddressArgument<Type>>{};
		} else if constexpr(code == 's') {
			static_assert(std::is_same_v<Type, const char *>, "\"s\" takes a const char* parameter");
			return std::type_identity<TextArgument>{};
		} else if constexpr(code == 'u') {
			static_assert(std::is_same_v<Type, const wchar_t *>, "\"u\" takes a const wchar_t* parameter");
			return std::type_identity<WideTextArgument>{};
		} else if constexpr(code == 'O' && pyRefusalEndsCall<Plain>) {
			static_assert(optional, "an Async* parameter, of a type whose refusal ends the call, is optional");
			return std::type_identity<StrictObjectArgument<Plain>>{};
		} else if constexpr(code == 'O' && isPyCallbackArgument<Plain>) {
			return std::type_identity<CallbackArgument<Type, Plain, optional>>{};
		} else if constexpr(code == 'O' && std::is_arithmetic_v<Target> && !std::is_const_v<Target>) {
			static_assert(optional, "an out-pointer is optional");
			return std::type_identity<OutArgument<Target>>{};
		} else if constexpr(code == 'O' && Convertible<Plain>) {
			return std::type_identity<ObjectArgument<Type, Plain, optional>>{};
		} else {
			static_assert(dependentFalse<Param>, "no argument kind takes this pointer with this unit");
		}
	} else if constexpr(std::is_arithmetic_v<Type> || std::is_enum_v<Type>) {
		static_assert(scalarUnit<Type>(code), "the format unit does not fit the number parameter");
		return std::type_identity<ScalarArgument<Type, code>>{};
	} else if constexpr(code != 'O') {
		static_assert(dependentFalse<Param>, "an object, list, String or callback parameter takes \"O\"");
	} else if constexpr(isPyCallbackArgument<Type>) {
		return std::type_identity<CallbackArgument<Param, Type, optional>>{};
	} else if constexpr(std::is_same_v<Type, TextList>) {
		return std::type_identity<TextListArgument>{};
	} else if constexpr(isArray<Type>) {
		using Element = typename ArrayElement<Type>::Type_;
		if constexpr(std::is_arithmetic_v<Element>) return std::type_identity<NumberListArgument<Element>>{};
		else return std::type_identity<ObjectListArgument<Element>>{};
	} else if constexpr(std::is_same_v<Type, String> && optional) {
		static_assert(!std::is_lvalue_reference_v<Param> || std::is_const_v<std::remove_reference_t<Param>>,
			"an optional String is const: the engine may receive String::null");
		return std::type_identity<OptionalStringArgument>{};
	} else if constexpr(Convertible<Type>) {
		static_assert(!optional || !std::is_lvalue_reference_v<Param> || std::is_const_v<std::remove_reference_t<Param>>,
			"an optional object parameter is taken by value or const reference");
		return std::type_identity<ObjectArgument<Param, Type, optional>>{};
	} else {
		static_assert(dependentFalse<Param>, "no argument kind takes this parameter");
	}
}

template <class Param, char Code, bool Optional> using ArgumentFor = typename decltype(selectArgument<Param, Code, Optional>())::type;

// ---- the units, converted as the interpreter's parser converts them

// A float, str or None, which the parser surely refuses for an integer unit: refused without an
// exception being raised and cleared.
inline bool surelyNoInt(PyObject *arg) { return PyFloat_Check(arg) || PyUnicode_Check(arg) || arg == Py_None; }

// An int for the signed units.
inline bool longUnit(PyObject *arg, long &value) {
	if(surelyNoInt(arg)) return false;
	value = PyLong_AsLong(arg);
	return value != -1 || PyErr_Occurred() == nullptr;
}

template <class Slot> bool rangedUnit(PyObject *arg, void *target) {
	long value = 0;
	if(!longUnit(arg, value) || value < static_cast<long>(std::numeric_limits<Slot>::min()) || value > static_cast<long>(std::numeric_limits<Slot>::max())) {
		return false;
	}
	*static_cast<Slot *>(target) = static_cast<Slot>(value);
	return true;
}

// Any int, its low bits kept ("H", "I").
template <class Slot> bool maskedUnit(PyObject *arg, void *target) {
	if(surelyNoInt(arg)) return false;
	unsigned long value = PyLong_AsUnsignedLongMask(arg);
	if(value == static_cast<unsigned long>(-1) && PyErr_Occurred() != nullptr) return false;
	*static_cast<Slot *>(target) = static_cast<Slot>(value);
	return true;
}

// Fills the unit's target from its object (left as preset when the unit was left out); false when
// the object does not fit the unit, an exception may then be set.
template <char Code> bool convertUnit(PyObject *arg, void *target) {
	if(arg == nullptr) return true;
	if constexpr(Code == 'O') {
		*static_cast<PyObject **>(target) = arg;
		return true;
	} else if constexpr(Code == 'b') {
		return rangedUnit<unsigned char>(arg, target);
	} else if constexpr(Code == 'h') {
		return rangedUnit<short>(arg, target);
	} else if constexpr(Code == 'i') {
		return rangedUnit<int>(arg, target);
	} else if constexpr(Code == 'H') {
		return maskedUnit<unsigned short>(arg, target);
	} else if constexpr(Code == 'I') {
		return maskedUnit<unsigned int>(arg, target);
	} else if constexpr(Code == 'L') {
		if(surelyNoInt(arg)) return false;
		long long value = PyLong_AsLongLong(arg);
		if(value == -1 && PyErr_Occurred() != nullptr) return false;
		*static_cast<long long *>(target) = value;
		return true;
	} else if constexpr(Code == 'K') {
		// an int itself: the parser takes no __index__ here
		if(!PyLong_Check(arg)) return false;
		unsigned long long value = PyLong_AsUnsignedLongLongMask(arg);
		if(value == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) return false;
		*static_cast<unsigned long long *>(target) = value;
		return true;
	} else if constexpr(Code == 'n') {
		if(surelyNoInt(arg)) return false;
		PyObject *index = PyNumber_Index(arg);
		if(index == nullptr) return false;
		Py_ssize_t value = PyLong_AsSsize_t(index);
		Py_DECREF(index);
		if(value == -1 && PyErr_Occurred() != nullptr) return false;
		*static_cast<Py_ssize_t *>(target) = value;
		return true;
	} else if constexpr(Code == 'f' || Code == 'd') {
		if(PyUnicode_Check(arg) || arg == Py_None) return false;
		double value = PyFloat_AsDouble(arg);
		if(value == -1.0 && PyErr_Occurred() != nullptr) return false;
		if constexpr(Code == 'd') {
			*static_cast<double *>(target) = value;
		} else {
			// past float's range the value is an infinity of its sign, as the parser's cast gives
			constexpr float infinity = std::numeric_limits<float>::infinity();
			float narrowed = std::fabs(value) > std::numeric_limits<float>::max() && std::isfinite(value) ? (value > 0 ? infinity : -infinity)
																									   : static_cast<float>(value);
			*static_cast<float *>(target) = narrowed;
		}
		return true;
	} else if constexpr(Code == 's') {
		if(!PyUnicode_Check(arg)) return false;
		Py_ssize_t size = 0;
		const char *text = PyUnicode_AsUTF8AndSize(arg, &size);
		// no UTF-8 form, or a NUL inside that would cut the text short
		if(text == nullptr || std::strlen(text) != static_cast<size_t>(size)) return false;
		*static_cast<const char **>(target) = text;
		return true;
	} else if constexpr(Code == 'y') {
		if(PyUnicode_Check(arg) || !PyObject_CheckBuffer(arg)) return false;
		Py_buffer *view = static_cast<Py_buffer *>(target);
		if(PyObject_GetBuffer(arg, view, PyBUF_SIMPLE) != 0) return false;
		if(!PyBuffer_IsContiguous(view, 'C')) {
			PyBuffer_Release(view);
			return false;
		}
		return true;
	} else {
		static_assert(Code != Code, "no conversion for this unit");
	}
}

// ---- results

template <class Value> PyObject *pyResult(Value &&value) {
	using Type = std::remove_cvref_t<Value>;
	if constexpr(std::is_same_v<Type, PyObject *>) {
		return value;
	} else if constexpr(std::is_same_v<Type, bool>) {
		return PyLong_FromLong(value ? 1 : 0);
	} else if constexpr(std::is_same_v<Type, String>) {
		return pyStringResult(value);
	} else if constexpr(std::is_same_v<Type, const wchar_t *> || std::is_same_v<Type, wchar_t *>) {
		return PyUnicode_FromWideChar(value != nullptr ? value : L"", -1);
	} else if constexpr(isArray<Type>) {
		PyObject *tuple = PyTuple_New(value.size());
		if(tuple == nullptr) return nullptr;
		for(uint32_t i = 0; i < value.size(); i++) {
			PyObject *item = pyResult(value.get()[i]);
			if(item == nullptr) {
				Py_DECREF(tuple);
				return nullptr;
			}
			PyTuple_SET_ITEM(tuple, i, item);
		}
		return tuple;
	} else {
		return PyType<Type>::make(std::forward<Value>(value));
	}
}

// ---- receivers

// A method that takes the Python object itself still refuses one whose constructor never ran.
template <class Receiver> auto receiver(PyObject *self) {
	if constexpr(std::is_same_v<Receiver, PyObject *>) {
		if(pyHandleInitialized(self)) return self;
		pyNotInitialized(self);
		return static_cast<PyObject *>(nullptr);
	} else {
		return PyType<std::remove_cvref_t<Receiver>>::self(self);
	}
}

template <class Receiver> decltype(auto) receiverArgument(auto pointer) {
	if constexpr(std::is_same_v<Receiver, PyObject *>) return pointer;
	else return static_cast<Receiver>(*pointer);
}

// ---- the engine call, with the interpreter lock or without it

template <class Call> inline constexpr bool isWithoutLock = false;
template <auto Option, class Call> inline constexpr bool isWithoutLock<WithoutLock<Option, Call>> = true;
// whether the call holds the interpreter lock throughout: unmarked, or marked withLock
template <class Call> inline constexpr bool keepsLock = true;
template <auto Option, class Call> inline constexpr bool keepsLock<WithoutLock<Option, Call>> = std::is_same_v<std::remove_cv_t<decltype(Option)>, Keep>;

template <class Type> consteval bool sharesObject() {
	if constexpr(requires { PyType<Type>::shared; }) return PyType<Type>::shared;
	else return false;
}

// What an argument reaches inside a Python object: engine objects, Strings, values, task pools.
template <class Type> concept InsideObject = Convertible<Type> && !isArray<Type> && !isPyCallbackArgument<Type>;

// Whether an object makes a call marked withoutLock wait (PyWaits along the class's bases).
template <class Type> struct WaitsAnswer {
	static std::optional<bool> ask(const Type &object) {
		if constexpr(pyWaitsForThreads<Type>) return true;
		else if constexpr(requires { PyWaits<Type>::waits(object); }) return PyWaits<Type>::waits(object);
		else return std::nullopt;
	}
};
template <class Type> bool objectWaits(const Type &object) { return pyAnswerAlongBases<WaitsAnswer>(object); }

template <class Param> bool argumentWaits(const std::remove_reference_t<Param> &argument) {
	using Type = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<Param>>>;
	// a name may open a pipe or a device, which waits for its peer
	if constexpr(isFileName<Type>) {
		return true;
	} else if constexpr(isPyCallbackArgument<Type>) {
		if constexpr(std::is_pointer_v<std::remove_cvref_t<Param>>) return argument != nullptr && !argument->empty();
		else return !argument.empty();
	} else if constexpr(!InsideObject<Type>) {
		return false;
	} else if constexpr(std::is_pointer_v<std::remove_cvref_t<Param>>) {
		return argument != nullptr && objectWaits<Type>(*argument);
	} else {
		return objectWaits<Type>(argument);
	}
}

// One argument of a call made without the lock. What lies inside a Python object is copied while the
// lock is held; everything else (numbers, the texts of str objects, held buffer views, the
// argument's own lists, out-pointers and bound callbacks) passes as it is, and so does an engine
// object that cannot be copied (a mesh model), which is used where it lies. A handle's copy owns
// its engine object for the call (ownForCall).
template <class Param> struct Held {
	static_assert(!std::is_same_v<std::remove_cvref_t<Param>, PyObject *>, "a call without the interpreter lock touches no Python object");
	Param value;
	Held(Param given) : value(std::forward<Param>(given)) {}
	Param get() { return std::forward<Param>(value); }
	void restore() {}
};
template <class Param>
	requires(std::is_lvalue_reference_v<Param> && InsideObject<std::remove_cvref_t<Param>> && std::is_copy_constructible_v<std::remove_cvref_t<Param>>)
struct Held<Param> {
	using Type = std::remove_cvref_t<Param>;
	Param original;
	Type copy;
	Held(Param given) : original(given), copy(given) { ownForCall(copy); }
	Param get() { return copy; }
	// a String or value the engine filled goes back; a handle's copy shares its engine object
	void restore() {
		if constexpr(!std::is_const_v<std::remove_reference_t<Param>> && !sharesObject<Type>()) original = copy;
	}
};
template <class Param>
	requires(std::is_pointer_v<Param> && InsideObject<std::remove_cv_t<std::remove_pointer_t<Param>>>)
struct Held<Param> {
	std::optional<std::remove_cv_t<std::remove_pointer_t<Param>>> copy;
	Held(Param given) {
		if(given != nullptr) ownForCall(copy.emplace(*given));
	}
	Param get() { return copy ? &*copy : nullptr; }
	void restore() {}
};

// The objects of a call marked withoutLock, named only where it lets the lock go (runtime/ObjectUse.h):
// while no call holds objects, a call that keeps the lock waits for none, and no hold begins until it
// returns.
class LateUses {
public:
	PyUses list;
	template <class Name> void nameLater(const Name &name) {
		late = [](const void *context, PyUses &list) { (*static_cast<const Name *>(context))(list); };
		context = &name;
	}
	// The objects of the call, named now where they were not: null, with MemoryError set, where no
	// memory was left for them all.
	const PyUses *named() {
		if(late != nullptr) {
			std::exchange(late, nullptr)(context, list);
			if(list.failed()) {
				PyErr_NoMemory();
				return nullptr;
			}
		}
		return &list;
	}

private:
	void (*late)(const void *, PyUses &) = nullptr;
	const void *context = nullptr;
};
inline const PyUses *namedUses(const PyUses &uses) { return &uses; }
inline const PyUses *namedUses(LateUses &uses) { return uses.named(); }

// Runs the call with the lock let go and takes the lock back in the call's own flow, not in a
// destructor (which is noexcept): a thread that the finalising interpreter ends as it takes the lock
// back leaves with an unwind from inside PyEval_RestoreThread, which must pass every frame on its way
// out. That unwind, here or from a callback that took the lock during the call, goes on without
// the lock; an exception of the call's own takes the lock back first.
template <class Result, class Call> Result callUnlocked(Call &&call) {
	PyThreadState *state = PyEval_SaveThread();
	try {
		if constexpr(std::is_void_v<Result>) {
			call();
			PyEval_RestoreThread(state);
		} else {
			Result result = call();
			PyEval_RestoreThread(state);
			return result;
		}
	} catch(...) {
		// a forced unwind is no exception of the program's (none is current for it)
		if(std::current_exception() != nullptr) PyEval_RestoreThread(state);
		throw;
	}
}

// Calls the lambda with the arguments: as they are, or, for a call marked withoutLock that lets the
// lock go, through their copies with the lock released, holding the engine objects of the call
// (uses) meanwhile.
template <class Call> struct Invoke {
	template <class Uses, class... Args> static decltype(auto) run(Uses &&, Args &&...args) { return Call{}(std::forward<Args>(args)...); }
};
template <auto Option, class Call> struct Invoke<WithoutLock<Option, Call>> {
	using Result = typename Signature<Call>::Result;
	using Params = typename Signature<Call>::Params;
	static constexpr bool always = std::is_same_v<std::remove_cv_t<decltype(Option)>, Always>;
	static constexpr bool keeps = std::is_same_v<std::remove_cv_t<decltype(Option)>, Keep>;
	static constexpr bool takes = TakenParams<Params>::takes;
	static constexpr bool checked = !always && !keeps && !takes && !std::is_same_v<decltype(Option), std::nullptr_t>;
	static_assert(!std::is_same_v<std::remove_cvref_t<Result>, PyObject *>, "a call without the interpreter lock touches no Python object");
	static_assert(!takes || (!always && !keeps && !std::is_same_v<decltype(Option), std::nullptr_t>), "a lambda that takes Taken<T> is marked withoutLock<take>");

	template <class Uses, class... Args> static Result run(Uses &&uses, Args &&...args) {
		if constexpr(keeps) return Call{}(std::forward<Args>(args)...);
		if constexpr(checked) {
			if(!Option(args...)) {
				if constexpr(std::is_void_v<Result>) return;
				else return Result{};
			}
		}
		if constexpr(takes) {
			typename TakenParams<Params>::Value taken{Option(args...)};
			return unlocked(std::forward<Uses>(uses), [&](auto &&...given) -> Result { return Call{}(std::forward<decltype(given)>(given)..., taken); },
				std::forward<Args>(args)...);
		} else {
			return unlocked(std::forward<Uses>(uses), [](auto &&...given) -> Result { return Call{}(std::forward<decltype(given)>(given)...); },
				std::forward<Args>(args)...);
		}
	}

private:
	template <class Uses, class Lambda, class... Args> static Result unlocked(Uses &&uses, Lambda lambda, Args &&...args) {
		return [&]<size_t... Index>(std::index_sequence<Index...>) -> Result {
			if(!always && !(argumentWaits<std::tuple_element_t<Index, Params>>(args) || ...)) return lambda(std::forward<Args>(args)...);
			const PyUses *named = namedUses(uses);
			if constexpr(std::is_same_v<std::remove_cvref_t<Uses>, LateUses>) {
				// (the form names its objects late only where its result can be empty)
				if(named == nullptr) return Result();
			}
			std::tuple<Held<std::tuple_element_t<Index, Params>>...> held(std::forward<Args>(args)...);
			// let go after the copies went back
			PyObjectHold hold(*named);
			auto call = [&]() -> Result { return lambda(std::get<Index>(held).get()...); };
			if constexpr(std::is_void_v<Result>) {
				callUnlocked<Result>(call);
				(std::get<Index>(held).restore(), ...);
			} else {
				Result result = callUnlocked<Result>(call);
				(std::get<Index>(held).restore(), ...);
				return result;
			}
		}(std::index_sequence_for<Args...>());
	}
};

template <class Params> struct TakesWaitingType;
template <class... Params> struct TakesWaitingType<std::tuple<Params...>> {
	static constexpr bool value = (pyWaitsForThreads<std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<Params>>>> || ...);
};

consteval size_t wordCount(const char *text) {
	size_t words = 0;
	for(size_t i = 0; text[i] != '\0'; i++) {
		if(text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) words++;
	}
	return words;
}

consteval bool sameText(const char *a, size_t length, const char *b) {
	for(size_t i = 0; i < length; i++) {
		if(a[i] != b[i]) return false;
	}
	return b[length] == '\0';
}

template <FixedString Head> consteval size_t classLength() {
	for(size_t i = 0; i + 1 < Head.length(); i++) {
		if(Head.text[i] == ':' && Head.text[i + 1] == ':') return i;
	}
	return Head.length();
}

template <FixedString Head> consteval size_t nameOffset() {
	size_t length = classLength<Head>();
	return length == Head.length() ? 0 : length + 2;
}

// Whether Head is "<Class>::<Method>" for some class.
template <FixedString Head, FixedString Method> consteval bool namesMethod() {
	size_t name = nameOffset<Head>();
	return name != 0 && sameText(Head.text + name, Head.length() - name, Method.text);
}

consteval size_t textLength(const char *text) {
	size_t length = 0;
	while(text[length] != '\0') length++;
	return length;
}

template <const auto &Heads, FixedString Method> consteval size_t listIndex() {
	for(size_t i = 0; i < std::size(Heads); i++) {
		size_t length = textLength(Heads[i]), name = 0;
		for(size_t j = 0; j + 1 < length; j++) {
			if(Heads[i][j] == ':' && Heads[i][j + 1] == ':') name = j + 2;
		}
		if(name != 0 && sameText(Heads[i] + name, length - name, Method.text)) return i;
	}
	return std::size(Heads);
}

template <FixedString Line> consteval bool hasResult() {
	for(size_t i = 0; i + 3 < Line.length(); i++) {
		if(Line.text[i] == ' ' && Line.text[i + 1] == '-' && Line.text[i + 2] == '>' && Line.text[i + 3] == ' ') return true;
	}
	return false;
}

template <FixedString Line> consteval bool isVoidLine() {
	return Line.length() >= 6 && Line.text[0] == '(' && Line.text[1] == 'v' && Line.text[2] == 'o' && Line.text[3] == 'i' &&
		Line.text[4] == 'd' && Line.text[5] == ')';
}

enum class Outcome { Rejected, Taken };
// The tag of a call that only calls the engine (see Overload::run), and of one that also keeps the
// interpreter lock throughout.
struct EngineOnly {};
struct EngineOnlyLocked : EngineOnly {};

// A method whose name says that it reads its receiver: get, is, has, find, to, equal, compare or
// save, then the end or a capital (gets, which reads a stream's line, changes it).
template <FixedString Head> consteval bool looksByName() {
	size_t name = 0;
	for(size_t i = 0; i + 1 < Head.length(); i++) {
		if(Head.text[i] == ':' && Head.text[i + 1] == ':') name = i + 2;
	}
	for(const char *prefix : {"get", "is", "has", "find", "to", "equal", "compare", "save"}) {
		size_t length = 0;
		while(prefix[length] != '\0') length++;
		bool match = name + length <= Head.length();
		for(size_t i = 0; match && i < length; i++) match = Head.text[name + i] == prefix[i];
		if(!match) continue;
		char after = Head.text[name + length];
		if(after == '\0' || (after >= 'A' && after <= 'Z') || (after >= '0' && after <= '9')) return true;
	}
	return false;
}

// The receiver among the engine objects of a call: a const one is read, and so is one of a method
// that reads by its name; any other may change it.
template <class Receiver> void addReceiverUse(PyUses &uses, auto receiver, bool looks) {
	using Engine = std::remove_cvref_t<Receiver>;
	if constexpr(!std::is_same_v<Engine, PyObject *> && EngineClass<Engine>) {
		bool reads = looks || std::is_const_v<std::remove_reference_t<Receiver>>;
		uses.add(pyUseKey(*receiver), reads ? PyAccess::Read : PyAccess::Change);
	}
}

// The frame that a call keeping the lock leaves on its thread while a script callback may run
// under it (runtime/ObjectUse.h, PyCallFrame).
struct CallFrame {
	PyCallFrame frame;
	bool entered = false;
	// out of line: only a call that may run a script callback reaches the thread's frame
	[[gnu::noinline]] void enter(void (*name)(const PyCallFrame &, PyUses &), const void *receiver, void *arguments, bool looks, bool reentrant) {
		frame = {name, receiver, arguments, looks, reentrant, pyInterruption.frame};
		pyInterruption.frame = &frame;
		entered = true;
	}
	[[gnu::noinline]] void leave() { pyInterruption.frame = frame.previous; }
	~CallFrame() {
		if(entered) [[unlikely]] leave();
	}
};
// no frame: the call holds its objects itself, or names none
struct NoFrame {
	void operator()(CallFrame &) const {}
};

template <class Action> struct AtExit {
	Action action;
	~AtExit() { action(); }
};

} // namespace WrapperDetail

// One overload: see the top of this file.
template <FixedString Line, FixedString Format, class Call, auto... Extra> struct Overload {
	static_assert(std::is_empty_v<typename WrapperDetail::LambdaOf<Call>::Type> && std::is_default_constructible_v<typename WrapperDetail::LambdaOf<Call>::Type>,
		"the call is a lambda without captures");
	using Units = WrapperDetail::Units<Format>;
	using Signature = WrapperDetail::Signature<Call>;
	using Lambda = Call;
	static constexpr const char *line = Line.text;
	static constexpr bool tried = true;
	static constexpr bool takes_arguments = Format.length() != 0;
	static constexpr bool has_result = WrapperDetail::hasResult<Line>();
	static_assert(takes_arguments != WrapperDetail::isVoidLine<Line>(), "the \"(void)\" line, and only it, has no format");
	static_assert(WrapperDetail::isWithoutLock<Call> || !WrapperDetail::TakesWaitingType<typename Signature::Params>::value,
		"an engine call given a task pool runs without the interpreter lock: mark it withoutLock");

	template <bool WithReceiver> using Params = typename WrapperDetail::ArgumentParams<WithReceiver, typename Signature::Params>::Type;
	template <bool WithReceiver> using Receiver = typename WrapperDetail::ArgumentParams<WithReceiver, typename Signature::Params>::Receiver;

	// Keywords{...} may come first among the extras; the rest are the defaults.
	static constexpr bool given_keywords = [] {
		if constexpr(sizeof...(Extra) == 0) return false;
		else return WrapperDetail::isKeywords<std::remove_cvref_t<decltype(std::get<0>(std::tuple{Extra...}))>>;
	}();
	static constexpr size_t first_default = given_keywords ? 1 : 0;
	static_assert(sizeof...(Extra) - first_default == Units::optional, "one default for each optional unit (nullptr for \"O\")");

	static constexpr auto names = [] {
		if constexpr(given_keywords) return WrapperDetail::givenNames<std::get<0>(std::tuple{Extra...}), Units::count>();
		else return WrapperDetail::lineNames<Line, decltype(Units::list), Units::count>(Units::list);
	}();

	template <bool WithReceiver, class Index = std::make_index_sequence<Units::count>> struct Arguments;
	template <bool WithReceiver, size_t... Index> struct Arguments<WithReceiver, std::index_sequence<Index...>> {
		static_assert(std::tuple_size_v<Params<WithReceiver>> == Units::count, "one lambda parameter for each format unit");
		using Tuple = std::tuple<WrapperDetail::ArgumentFor<std::tuple_element_t<Index, Params<WithReceiver>>, Units::list[Index].code, Units::list[Index].optional>...>;
		static constexpr std::array<char, Units::count> parser_units{std::tuple_element_t<Index, Tuple>::parser_unit...};
		static constexpr bool takes_address = (WrapperDetail::isAddressArgument<std::tuple_element_t<Index, Tuple>> || ...);
		static constexpr auto format = [] {
			std::array<char, Format.length() + 1> text{};
			size_t out = 0, unit = 0;
			for(size_t i = 0; i < Format.length(); i++) {
				char c = Format.text[i];
				if(c == '|') {
					text[out++] = c;
					continue;
				}
				text[out++] = parser_units[unit++];
				if(c == 'y') text[out++] = Format.text[++i];
			}
			return text;
		}();
	};

	static char **keywords() { return WrapperDetail::KeywordArray<names, std::make_index_sequence<Units::count>>::list; }

	// whether an argument is an address or a native handle, for the sweep's list
	template <bool WithReceiver> static constexpr bool takesAddress() {
		if constexpr(!takes_arguments) return false;
		else return Arguments<WithReceiver>::takes_address;
	}

	// Names the engine objects of the call, where it holds them without the lock or another call
	// holds any, and waits for them; false with an exception set where the call must not go on. A
	// call that keeps the lock names none while nothing is held, and then asks nothing more: its
	// list is made only on the way that waits.
	static constexpr bool holds = WrapperDetail::isWithoutLock<Call> && !WrapperDetail::keepsLock<Call>;
	// A call that holds its objects names them before it goes on only where other calls hold objects,
	// as it may wait for them; else as it lets the lock go, which it may not (a stream that never
	// waits for a peer). One whose result cannot be made empty, to end it with MemoryError, names
	// them at once.
	using Result = typename Signature::Result;
	static constexpr bool names_late = holds && (std::is_void_v<Result> || std::is_default_constructible_v<Result>);
	struct Uses {
		PyUses list;
		const PyUses &get() const { return list; }
	};
	struct LateUses : WrapperDetail::LateUses {
		WrapperDetail::LateUses &get() { return *this; }
	};
	struct NoUses {
		const PyUses &get() const { return pyNoUses; }
	};
	using CallUses = std::conditional_t<holds, std::conditional_t<names_late, LateUses, Uses>, NoUses>;
	// names the objects as the Python objects of the call hold them now (pyAwaitNamed names them
	// again after a wait)
	template <bool WithReceiver, class Sink, class Add> static auto namer(auto receiver, Sink &sink, Add &add) {
		return [=, &sink, &add](PyUses &list) {
			if constexpr(WithReceiver) WrapperDetail::addReceiverUse<Receiver<true>>(list, receiver, sink.looks);
			add(list);
			sink.addUses(list);
		};
	}
	static bool named(const PyUses &list) {
		if(!list.failed()) return true;
		PyErr_NoMemory();
		return false;
	}
	// out of line, so that the call's own way stays short enough to be inlined
	template <class Name> [[gnu::noinline]] static bool awaitHeld(Name &name, const char *head) {
		PyUses list;
		name(list);
		return named(list) && pyAwaitNamed(list, head, false, name);
	}
	// (name: the namer, which lives until the call returns)
	template <class Name> static bool awaitUses(CallUses &uses, Name &name, const char *head) {
		if constexpr(holds) {
			if constexpr(names_late) {
				if(!pyObjectsHeld()) {
					uses.nameLater(name);
					return true;
				}
			}
			name(uses.list);
			if(!named(uses.list)) return false;
			return !pyObjectsHeld() || pyAwaitNamed(uses.list, head, true, name);
		} else {
			return !pyObjectsHeld() || awaitHeld(name, head);
		}
	}

	// Parses, tests and converts the arguments for this overload; when it is taken, hands the
	// engine call to the sink and returns Taken.
	// (args: null for a method that takes no argument at all)
	template <bool WithReceiver, class Sink> static WrapperDetail::Outcome run(auto receiver, const PyArguments *args, Sink &&sink) {
		if constexpr(!takes_arguments) {
			if(args != nullptr && args->count != 0) return WrapperDetail::Outcome::Rejected;
			CallUses uses;
			auto add = [](PyUses &) {};
			auto name = namer<WithReceiver>(receiver, sink, add);
			if(!awaitUses(uses, name, sink.head)) {
				sink.fail();
				return WrapperDetail::Outcome::Taken;
			}
			auto frame = [&] {
				if constexpr(holds || !WithReceiver) {
					return WrapperDetail::NoFrame{};
				} else {
					return [&](WrapperDetail::CallFrame &entered) {
						entered.enter(
							[](const PyCallFrame &made, PyUses &list) {
								WrapperDetail::addReceiverUse<Receiver<true>>(list, static_cast<decltype(receiver)>(const_cast<void *>(made.receiver)), made.looks);
							},
							receiver, nullptr, sink.looks, reentrantReceiver<true>());
					};
				}
			}();
			auto invoke = [&]() -> decltype(auto) {
				if constexpr(WithReceiver) return WrapperDetail::Invoke<Call>::run(uses.get(), WrapperDetail::receiverArgument<Receiver<true>>(receiver));
				else return WrapperDetail::Invoke<Call>::run(uses.get());
			};
			// a call given no Python object, whose result is no Python object of its own making,
			// only calls the engine: nothing it does leaves an exception pending (the callbacks
			// that the engine makes print or keep theirs), so the sink need not ask (its objects
			// named late, its receiver alone, fit in the list's own room)
			constexpr bool engine_only = [] {
				if constexpr(std::is_same_v<std::remove_cvref_t<typename Signature::Result>, PyObject *>) return false;
				else if constexpr(WithReceiver) return !std::is_same_v<Receiver<true>, PyObject *>;
				else return true;
			}();
			if constexpr(engine_only && WrapperDetail::keepsLock<Call>) {
				sink(invoke, frame, WrapperDetail::EngineOnlyLocked{});
			} else if constexpr(engine_only) {
				sink(invoke, frame, WrapperDetail::EngineOnly{});
			} else {
				sink(invoke, frame);
			}
			return WrapperDetail::Outcome::Taken;
		} else {
			return parse<WithReceiver>(std::make_index_sequence<Units::count>(), receiver, args, sink);
		}
	}

private:
	template <bool WithReceiver, size_t... Index, class Sink>
	static WrapperDetail::Outcome parse(std::index_sequence<Index...>, auto receiver, const PyArguments *args, Sink &sink) {
		using Outcome = WrapperDetail::Outcome;
		using Parsed = Arguments<WithReceiver>;
		typename Parsed::Tuple arguments;
		presetDefaults(arguments, std::make_index_sequence<Units::optional>());
		PyObject *given[Units::count == 0 ? 1 : Units::count];
		if(args == nullptr) return Outcome::Rejected;
		if(Units::count == Units::optional && args->count == 0 && args->keywords() == 0) {
			// none given, where none is needed: every unit keeps its default
			for(PyObject *&unit : given) unit = nullptr;
		} else if(!pyGatherArguments(*args, keywords(), Units::count, Units::count - Units::optional, given)) {
			return Outcome::Rejected;
		}
		if(!(WrapperDetail::convertUnit<Parsed::parser_units[Index]>(given[Index], std::get<Index>(arguments).target()) && ...)) {
			return Outcome::Rejected;
		}
		if(!(std::get<Index>(arguments).accept() && ...)) return Outcome::Rejected;
		if(!(addressFits<Index>(arguments) && ...)) return Outcome::Rejected;
		if(!(std::get<Index>(arguments).convert() && ...)) {
			sink.fail();
			return Outcome::Taken;
		}
		if(!(addressMapped<Index>(arguments) && ...)) return Outcome::Rejected;
		CallUses uses;
		auto add = [&](PyUses &list) { addArgumentUses<WithReceiver>(list, arguments, std::make_index_sequence<Units::count>()); };
		auto name = namer<WithReceiver>(receiver, sink, add);
		if(!awaitUses(uses, name, sink.head)) {
			sink.fail();
			return Outcome::Taken;
		}
		auto frame = [&] {
			if constexpr(holds) {
				return WrapperDetail::NoFrame{};
			} else {
				return [&](WrapperDetail::CallFrame &entered) {
					entered.enter(
						[](const PyCallFrame &made, PyUses &list) {
							if constexpr(WithReceiver) {
								WrapperDetail::addReceiverUse<Receiver<true>>(list, static_cast<decltype(receiver)>(const_cast<void *>(made.receiver)), made.looks);
							}
							addArgumentUses<WithReceiver>(list, *static_cast<typename Parsed::Tuple *>(made.arguments), std::make_index_sequence<Units::count>());
						},
						receiver, &arguments, sink.looks, reentrantReceiver<WithReceiver>());
				};
			}
		}();
		sink([&]() -> decltype(auto) {
			using Result = typename Signature::Result;
			auto call = [&]() -> Result {
				if constexpr(WithReceiver) {
					return WrapperDetail::Invoke<Call>::run(uses.get(), WrapperDetail::receiverArgument<Receiver<true>>(receiver), std::get<Index>(arguments).get()...);
				} else {
					return WrapperDetail::Invoke<Call>::run(uses.get(), std::get<Index>(arguments).get()...);
				}
			};
			// out-pointers hand their values back unless the call ended with an exception
			auto finish = [&] { return PyErr_Occurred() == nullptr && (std::get<Index>(arguments).finish() && ...); };
			if constexpr(std::is_void_v<Result>) {
				call();
				finish();
			} else if constexpr(!std::is_move_constructible_v<Result>) {
				// an engine object that cannot move (App) goes straight to its place, so the
				// arguments finish as the call returns
				WrapperDetail::AtExit done{finish};
				return call();
			} else {
				// in a function of its own, whose result the compiler builds in its place (from a
				// branch of an if constexpr it would move it there)
				return [&] {
					Result result = call();
					finish();
					return result;
				}();
			}
		}, frame);
		return Outcome::Taken;
	}

	// whether the receiver's class keeps whole under callbacks that change the call's objects
	template <bool WithReceiver> static consteval bool reentrantReceiver() {
		if constexpr(WithReceiver) {
			using Engine = std::remove_cvref_t<Receiver<true>>;
			if constexpr(!std::is_same_v<Engine, PyObject *> && WrapperDetail::EngineClass<Engine>) return pyReentrantAlongBases<Engine>();
			else return false;
		} else {
			return false;
		}
	}

	// the engine objects among the arguments, each with what its parameter does to it
	template <bool WithReceiver, class Tuple, size_t... Index> static void addArgumentUses(PyUses &list, Tuple &arguments, std::index_sequence<Index...>) {
		(std::get<Index>(arguments).addUses(list, WrapperDetail::parameterAccess<std::tuple_element_t<Index, Params<WithReceiver>>>()), ...);
	}

	// An address below the first mapped page, or misaligned for its items, that the engine would
	// touch fails the form.
	template <size_t Index, class Tuple> static bool addressFits(const Tuple &arguments) {
		using Argument = std::tuple_element_t<Index, Tuple>;
		if constexpr(!requires { Argument::by_count; }) return true;
		else if constexpr(!Argument::by_count) return std::get<Index>(arguments).fits(true);
		else return std::get<Index>(arguments).fits(countOf<Argument>(arguments) != 0);
	}

	// So does one where what the engine touches is not mapped with the access it needs, asked once
	// the objects that say how much are converted.
	template <size_t Index, class Tuple> static bool addressMapped(Tuple &arguments) {
		using Argument = std::tuple_element_t<Index, Tuple>;
		if constexpr(!requires { Argument::by_count; }) return true;
		else if constexpr(Argument::by_function) return std::get<Index>(arguments).mapped(bytesOf<Argument>(arguments));
		else if constexpr(Argument::by_count) return std::get<Index>(arguments).mapped(countOf<Argument>(arguments));
		else return std::get<Index>(arguments).mapped(1);
	}

	// the units of the parameters that an Address names, in the order named
	template <FixedString Names> static consteval auto unitsNamed() {
		std::array<size_t, WrapperDetail::wordCount(Names.text)> units{};
		size_t word = 0;
		for(size_t i = 0; i < Names.length(); i++) {
			if(Names.text[i] == ' ') continue;
			size_t start = i;
			while(i < Names.length() && Names.text[i] != ' ') i++;
			// Units::count where the line has no such parameter
			units[word] = Units::count;
			for(size_t unit = 0; unit < Units::count; unit++) {
				if(WrapperDetail::sameText(Names.text + start, i - start, names.text + names.offsets[unit])) units[word] = unit;
			}
			word++;
		}
		return units;
	}
	template <FixedString Names> static constexpr auto units_named = unitsNamed<Names>();
	template <FixedString Names> static consteval bool namesParameters() {
		for(size_t unit : units_named<Names>) {
			if(unit >= Units::count) return false;
		}
		return true;
	}

	template <class Argument, class Tuple> static size_t countOf(const Tuple &arguments) {
		static_assert(namesParameters<Argument::count_names>(), "an Address's count is a parameter of its line");
		static_assert(units_named<Argument::count_names>.size() == 1, "an Address's count is one parameter");
		constexpr size_t count = units_named<Argument::count_names>[0];
		using Count = std::remove_cvref_t<decltype(std::get<count>(arguments).get())>;
		static_assert(std::is_arithmetic_v<Count>, "an Address's count is a number");
		return static_cast<size_t>(std::get<count>(arguments).get());
	}

	template <class Argument, class Tuple> static size_t bytesOf(Tuple &arguments) {
		static_assert(namesParameters<Argument::count_names>(), "an Address's count is a parameter of its line");
		return [&]<size_t... Word>(std::index_sequence<Word...>) {
			return static_cast<size_t>(Argument::extent(std::get<units_named<Argument::count_names>[Word]>(arguments).get()...));
		}(std::make_index_sequence<units_named<Argument::count_names>.size()>());
	}

	template <class Tuple, size_t... Index> static void presetDefaults(Tuple &arguments, std::index_sequence<Index...>) {
		[[maybe_unused]] static constexpr auto defaults = std::tuple{Extra...};
		(std::get<Units::count - Units::optional + Index>(arguments).preset(std::get<first_default + Index>(defaults)), ...);
	}
};

// A line that the TypeError lists but that is never tried: an earlier line takes its calls.
template <FixedString Line> struct ErrorLine {
	static constexpr const char *line = Line.text;
	static constexpr bool tried = false;
	static constexpr bool takes_arguments = false;
	static constexpr bool has_result = WrapperDetail::hasResult<Line>();
	template <bool WithReceiver> using Receiver = void;
	template <bool WithReceiver> static constexpr bool takesAddress() { return false; }
	template <bool WithReceiver, class Sink> static WrapperDetail::Outcome run(auto, const PyArguments *, Sink &&) {
		return WrapperDetail::Outcome::Rejected;
	}
};

template <FixedString Line, FixedString Format = "", auto... Extra, class Call> constexpr auto overload(Call) {
	return Overload<Line, Format, Call, Extra...>{};
}
template <FixedString Line> constexpr auto errorLine() { return ErrorLine<Line>{}; }

// Heads of generated methods. A template or macro that states methods for several classes or names
// takes each head as a literal from the class file, so that a search for the text a script reads
// finds the code: headFor<Head, "getPlatform">() is Head, checked while compiling to name the method
// the generator makes. A generator of many methods takes a list of literal heads instead (an array of
// texts in the class file): listedHead<Heads, "addSampler"> is the entry that names the method, and a
// method the list lacks does not build.
template <FixedString Head, FixedString Method> consteval auto headFor() {
	static_assert(WrapperDetail::namesMethod<Head, Method>(), "the head names the method the generator makes");
	return Head;
}
template <const auto &Heads, FixedString Method> inline constexpr auto listedHead = [] {
	constexpr size_t index = WrapperDetail::listIndex<Heads, Method>();
	static_assert(index < std::size(Heads), "every generated method has its literal head in the class's list");
	FixedString<WrapperDetail::textLength(Heads[index]) + 1> head;
	for(size_t i = 0; i < head.length(); i++) head.text[i] = Heads[index][i];
	return head;
}();

namespace WrapperDetail {

// Whether a form takes an address or a native handle; forms of other shapes (a frame's own) take none.
template <class Candidate, bool WithReceiver> consteval bool formTakesAddress() {
	if constexpr(requires { Candidate::template takesAddress<WithReceiver>(); }) return Candidate::template takesAddress<WithReceiver>();
	else return false;
}

// Tries the overloads in order, clearing what a rejected one left pending before the next.
template <bool WithReceiver, class... Overloads> bool tryOverloads(auto receiver, const PyArguments *args, auto &&sink) {
	bool first = true;
	auto attempt = [&]<class Candidate>(Candidate) {
		if constexpr(!Candidate::tried) {
			return false;
		} else {
			if(!first && PyErr_Occurred() != nullptr) PyErr_Clear();
			first = false;
			return Candidate::template run<WithReceiver>(receiver, args, sink) == Outcome::Taken;
		}
	};
	return (attempt(Overloads{}) || ...);
}

template <FixedString Head, bool Constructor, class... Overloads> PyObject *unknownArguments() {
	static constexpr const char *lines[] = {Overloads::line...};
	return pyUnknownArguments(Head.text, Constructor, lines, sizeof...(Overloads));
}

// Turns the engine call into the script's result; a SystemExit or KeyboardInterrupt that a
// callback raised during the call is raised from here, and so is the exception of a signal handler
// that ended a wait of the call (runtime/Interrupt.h).
struct ResultSink {
	PyObject *result = nullptr;
	// the call's head, and whether its name says it reads its receiver
	const char *head = "";
	bool looks = false;
	void addUses(PyUses &) {}
	// frame leaves the call's frame on the thread where a script callback may run (CallFrame)
	template <class Invoke> void operator()(Invoke &&invoke) { make<true>(invoke, NoFrame{}); }
	template <class Invoke, class Frame> void operator()(Invoke &&invoke, const Frame &frame) { make<true>(invoke, frame); }
	template <class Invoke, class Frame> void operator()(Invoke &&invoke, const Frame &frame, EngineOnly) { make<false>(invoke, frame); }
	template <class Invoke, class Frame> void operator()(Invoke &&invoke, const Frame &frame, EngineOnlyLocked) {
		// with no script callback bound and the lock held, no script runs before the call returns
		if(!pyCallbacksMayRun()) [[likely]] result = value(invoke);
		else make<false>(invoke, frame);
	}
	template <class Invoke> static PyObject *value(Invoke &invoke) {
		if constexpr(std::is_void_v<decltype(invoke())>) {
			invoke();
			return Py_NewRef(Py_None);
		} else {
			return pyResult(invoke());
		}
	}
	template <bool MayLeaveError, class Invoke, class Frame> void make(Invoke &invoke, const Frame &enter) {
		PyCallbackCall call;
		CallFrame frame;
		if constexpr(!std::is_same_v<Frame, NoFrame>) {
			if(pyCallbacksMayRun()) enter(frame);
		}
		result = value(invoke);
		// an out-pointer that could not be handed back, or a lambda that raised
		if constexpr(MayLeaveError) {
			if(result != nullptr && PyErr_Occurred() != nullptr) Py_CLEAR(result);
		}
		if(call.raiseKept()) Py_CLEAR(result);
	}
	void fail() { result = nullptr; }
};

// the first overload that is tried, whose lambda shows the receiver or the constructed class
template <class... Overloads> struct FirstTried;
template <class First, class... Rest> struct FirstTried<First, Rest...> {
	using Type = std::conditional_t<First::tried, First, typename FirstTried<Rest...>::Type>;
};
template <> struct FirstTried<> {
	using Type = void;
};

template <FixedString Head, bool Static, class... Overloads> struct Method {
	static constexpr bool takes_arguments = (Overloads::takes_arguments || ...);
	static_assert((Overloads::has_result && ...), "a method's lines end with \" -> \" and the result");

	// a method's arguments as a vector call hands them over
	static PyObject *call(PyObject *self, PyObject *const *values, Py_ssize_t count, PyObject *names) {
		PyArguments args{values, static_cast<size_t>(count), names, nullptr};
		return callWith(self, &args);
	}
	// a module function's, in a tuple and a dict
	static PyObject *callTuple(PyObject *self, PyObject *args, PyObject *kwargs) {
		PyArguments given = PyArguments::of(args, kwargs);
		return callWith(self, &given);
	}
	static PyObject *callWithoutArguments(PyObject *self, PyObject *) { return callWith(self, nullptr); }

	static PyObject *callWith(PyObject *self, const PyArguments *args) {
		ResultSink sink;
		sink.head = Head.text;
		sink.looks = looksByName<Head>();
		bool taken;
		if constexpr(Static) {
			taken = tryOverloads<false, Overloads...>(nullptr, args, sink);
		} else {
			using Receiver = typename FirstTried<Overloads...>::Type::template Receiver<true>;
			checkReceivers<Receiver>();
			auto object = receiver<Receiver>(self);
			if(object == nullptr) return nullptr;
			taken = tryOverloads<true, Overloads...>(object, args, sink);
		}
		if(taken) return sink.result;
		return unknownArguments<Head, false, Overloads...>();
	}

	template <class Receiver> static consteval void checkReceivers() {
		static_assert(((!Overloads::tried || std::is_same_v<typename Overloads::template Receiver<true>, Receiver>) && ...),
			"every overload of a method takes the same receiver");
		if constexpr(!std::is_same_v<Receiver, PyObject *>) {
			using Engine = std::remove_cvref_t<Receiver>;
			static_assert(sameText(Head.text, classLength<Head>(), PyType<Engine>::name), "the method belongs to its receiver's class");
		}
	}

	static constexpr bool takes_address = (formTakesAddress<Overloads, !Static>() || ...);

	static constexpr MethodDef entry(int flags) {
		if constexpr(takes_address) markAddressHead<Head>();
		if constexpr(takes_arguments) return {Head.text + nameOffset<Head>(), &call, flags | METH_FASTCALL | METH_KEYWORDS, ""};
		else return {Head.text + nameOffset<Head>(), &callWithoutArguments, flags | METH_NOARGS, ""};
	}
};

template <class Engine> struct ConstructSink {
	PyObject *self;
	int status = -1;
	const char *head = PyType<Engine>::name;
	bool looks = false;
	// a second __init__ lets the old engine object go
	void addUses(PyUses &uses) {
		if constexpr(EngineClass<Engine>) {
			if(PyType<Engine>::initialized(self)) {
				if(Engine *old = PyType<Engine>::part(self)) uses.add(pyUseKey(*old), PyAccess::Change);
			}
		}
	}
	template <class Invoke> void operator()(Invoke &&invoke) { (*this)(invoke, NoFrame{}); }
	template <class Invoke, class Frame> void operator()(Invoke &&invoke, const Frame &) {
		PyCallbackCall call;
		status = PyType<Engine>::place(self, invoke);
		if(call.raiseKept() || PyErr_Occurred() != nullptr) status = -1;
	}
	template <class Invoke, class Frame> void operator()(Invoke &&invoke, const Frame &frame, EngineOnly) { (*this)(invoke, frame); }
	void fail() { status = -1; }
};

} // namespace WrapperDetail

// A method: Head is "<Class>::<method>" as the TypeError text begins.
template <FixedString Head, class... Overloads> constexpr MethodDef method(Overloads...) {
	return WrapperDetail::Method<Head, false, Overloads...>::entry(0);
}

// A static method: no receiver, called on the class or an object.
template <FixedString Head, class... Overloads> constexpr MethodDef staticMethod(Overloads...) {
	return WrapperDetail::Method<Head, true, Overloads...>::entry(METH_STATIC);
}

// A module-level function: its lambdas take no receiver; always METH_VARARGS | METH_KEYWORDS. A
// head "::<name>" gives the function <name> and a TypeError text that begins with the two colons.
template <FixedString Head, class... Overloads> constexpr MethodDef function(Overloads...) {
	using Function = WrapperDetail::Method<Head, true, Overloads...>;
	if constexpr(Function::takes_address) WrapperDetail::markAddressHead<Head>();
	return {Head.text + WrapperDetail::nameOffset<Head>(), &Function::callTuple, METH_VARARGS | METH_KEYWORDS, ""};
}

namespace WrapperDetail {

// The result of a getter's call: one that is given no Python object and gives none of its own
// making only calls the engine, as a "(void)" form does.
template <class Call, bool GivenObject> PyObject *getterResult(auto &&invoke) {
	ResultSink sink;
	if constexpr(GivenObject || std::is_same_v<std::remove_cvref_t<typename Signature<Call>::Result>, PyObject *>) {
		sink(invoke, NoFrame{});
	} else if constexpr(keepsLock<Call>) {
		sink(invoke, NoFrame{}, EngineOnlyLocked{});
	} else {
		sink(invoke, NoFrame{}, EngineOnly{});
	}
	return sink.result;
}

// A property's getter, and the method of an accessor row (runtime/Accessor.h): the lambda on the
// receiver, marked for the interpreter lock as a method's may be.
template <class Call> PyObject *getProperty(PyObject *self, void *) {
	using Receiver = std::tuple_element_t<0, typename Signature<Call>::Params>;
	auto object = receiver<Receiver>(self);
	if(object == nullptr) return nullptr;
	// a getter reads its receiver; a getter that keeps the lock names it only while objects are held
	using Engine = std::remove_cvref_t<Receiver>;
	constexpr bool engine = !std::is_same_v<Engine, PyObject *> && EngineClass<Engine>;
	constexpr bool holds = engine && isWithoutLock<Call> && !keepsLock<Call>;
	if constexpr(engine && !holds) {
		if(pyObjectsHeld() && !pyAwaitObject(*object, PyAccess::Read, PyType<Engine>::name)) [[unlikely]] return nullptr;
	}
	if constexpr(holds) {
		auto name = [object](PyUses &list) { list.add(pyUseKey(*object), PyAccess::Read); };
		PyUses uses;
		name(uses);
		if(pyObjectsHeld() && !pyAwaitNamed(uses, PyType<Engine>::name, true, name)) return nullptr;
		return getterResult<Call, false>([&]() -> decltype(auto) { return Invoke<Call>::run(uses, receiverArgument<Receiver>(object)); });
	} else {
		return getterResult<Call, std::is_same_v<Receiver, PyObject *>>(
			[&]() -> decltype(auto) { return Invoke<Call>::run(pyNoUses, receiverArgument<Receiver>(object)); });
	}
}

// The method of a static accessor row: the lambda without a receiver.
template <class Call> PyObject *getStatic(PyObject *, PyObject *) {
	return getterResult<Call, false>([]() -> decltype(auto) { return Invoke<Call>::run(pyNoUses); });
}

} // namespace WrapperDetail

// A read-only property: the lambda takes the receiver and gives the result; it may be marked
// withLock or withoutLock as a method's.
template <FixedString Name, class Call> constexpr PyGetSetDef property(Call) {
	static_assert(std::is_empty_v<Call>, "the getter is a lambda without captures");
	return {Name.text, &WrapperDetail::getProperty<Call>, nullptr, "", nullptr};
}

// A constructor (tp_init): Class is the class name; the lambdas return the new engine object.
template <FixedString Class, class... Overloads> constexpr initproc constructor(Overloads...) {
	static_assert((!Overloads::has_result && ...), "a constructor's lines end at the closing parenthesis");
	using Engine = std::remove_cvref_t<typename WrapperDetail::Signature<typename WrapperDetail::FirstTried<Overloads...>::Type::Lambda>::Result>;
	static_assert(WrapperDetail::sameText(Class.text, Class.length(), PyType<Engine>::name), "the constructor builds its class");
	if constexpr((WrapperDetail::formTakesAddress<Overloads, false>() || ...)) WrapperDetail::markAddressHead<join<Class, "::", Class>()>();
	return [](PyObject *self, PyObject *args, PyObject *kwargs) -> int {
		WrapperDetail::ConstructSink<Engine> sink{self};
		PyArguments given = PyArguments::of(args, kwargs);
		if(WrapperDetail::tryOverloads<false, Overloads...>(nullptr, &given, sink)) return sink.status;
		WrapperDetail::unknownArguments<Class, true, Overloads...>();
		return -1;
	};
}

} // namespace Kalvoren
