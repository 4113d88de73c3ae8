/*
 * Exercises the Function template from its raw memory layout up to failed copies. A Function holds
 * either a plain function pointer, a lambda object it owns, or nothing, followed by stored
 * argument slots that fill in whatever a call leaves out. Counted and Tracked make lifetimes
 * visible, one by a live count and the other by an event log, while plainPair records the
 * arguments it receives. These records are static and outlive a single test, so tests clear them
 * or compare against a count taken at the start.
 */
#include <Kalvoren/Function.h>

#include <Kalvoren/String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// An engine object in an argument slot: counts its lives, like a handle's shared count.
struct Counted {
	static inline int live = 0;
	static inline int throwOnCopy = -1; // copies left before one throws; -1: never
	uint32_t id = 0;
	Counted() { live++; }
	explicit Counted(uint32_t id) : id(id) { live++; }
	Counted(const Counted &other) : id(other.id) {
		// Throws before the increment: a constructor that throws gets no matching destructor call,
		// so counting first would leave live one too high.
		if(throwOnCopy == 0) throw std::runtime_error("copy failed");
		if(throwOnCopy > 0) throwOnCopy--;
		live++;
	}
	// Assignment neither begins nor ends a life, so live stays as it is, and throwOnCopy has no
	// effect here.
	Counted &operator=(const Counted &other) = default;
	~Counted() { live--; }
};

struct Color4 {
	float r, g, b, a;
};

// A callable that logs its copies and destructions by id, and records its calls.
struct Tracked {
	static inline std::vector<std::string> events;
	static inline bool throwOnCopy = false;
	int id;
	std::vector<std::pair<uint32_t, uint32_t>> *calls;
	Tracked(int id, std::vector<std::pair<uint32_t, uint32_t>> *calls = nullptr) : id(id), calls(calls) {}
	Tracked(const Tracked &other) : id(other.id), calls(other.calls) {
		if(throwOnCopy) throw std::runtime_error("copy failed");
		events.push_back("copy " + std::to_string(id));
	}
	// Temporaries are logged too, so an expected event list has to include the argument object's
	// own end.
	~Tracked() { events.push_back("destroy " + std::to_string(id)); }
	bool operator()(uint32_t a, uint32_t b) const {
		if(calls != nullptr) calls->emplace_back(a, b);
		return id != 0;
	}
};

std::vector<std::pair<uint32_t, uint32_t>> plainCalls;
bool plainPair(uint32_t a, uint32_t b) {
	plainCalls.emplace_back(a, b);
	return a < b;
}

struct Words {
	void *reserved;
	void *function;
	void *lambda;
};
// Copies the leading bytes out with memcpy, which avoids reading a Function through an unrelated
// type. The assertion demands 8-byte pointers and keeps the copy within the object. The result is
// a snapshot and must be taken again after a change.
template <class Type> Words wordsOf(const Type &function) {
	static_assert(sizeof(void *) == 8 && sizeof(Type) >= sizeof(Words));
	Words words;
	std::memcpy(&words, &function, sizeof(words));
	return words;
}

} // namespace

TEST(Function, LayoutOfTheThreeWordsAndTheFirstSlot) {
	using Pair = Function<bool(uint32_t, uint32_t)>;
	Pair plain(&plainPair);
	Words words = wordsOf(plain);
	EXPECT_EQ(words.reserved, nullptr);
	EXPECT_EQ(words.function, reinterpret_cast<void *>(&plainPair));
	EXPECT_EQ(words.lambda, nullptr);

	Pair wrapping(Tracked(1));
	words = wordsOf(wrapping);
	EXPECT_EQ(words.reserved, nullptr);
	EXPECT_EQ(words.function, nullptr);
	EXPECT_EQ(words.lambda, wrapping.getLambda());

	// the slots follow the three words in argument order
	plain.setArgument<0>(0xdeadbeefu);
	plain.setArgument<1>(0x12345678u);
	// Two 4-byte slots directly behind three 8-byte words, so they are read from offsets 24 and
	// 28.
	uint32_t slots[2];
	std::memcpy(slots, reinterpret_cast<const char *>(&plain) + sizeof(Words), sizeof(slots));
	EXPECT_EQ(slots[0], 0xdeadbeefu);
	EXPECT_EQ(slots[1], 0x12345678u);

	// the lambda: its virtual table, then the source address
	const void *source;
	std::memcpy(&source, reinterpret_cast<const char *>(wrapping.getLambda()) + sizeof(void *), sizeof(source));
	EXPECT_EQ(source, wrapping.getLambda()->source);
}

TEST(Function, ThreeStates) {
	using Pair = Function<bool(uint32_t, uint32_t)>;
	Pair empty;
	Pair plain(&plainPair);
	Pair wrapping(Tracked(1));
	Pair none(nullptr);
	struct Case {
		const char *name;
		// A reference, so the checks look at the original objects and not at copies of them.
		const Pair &function;
		bool empty;
		bool pointer;
		bool lambda;
	};
	const Case cases[] = {
		{"default", empty, true, false, false},
		{"null pointer", none, true, false, false},
		{"plain", plain, false, true, false},
		{"wrapping", wrapping, false, false, true},
	};
	for(const Case &c : cases) {
		EXPECT_EQ(c.function.empty(), c.empty) << c.name;
		EXPECT_EQ(static_cast<bool>(c.function), !c.empty) << c.name;
		EXPECT_EQ(c.function.getFunction() != nullptr, c.pointer) << c.name;
		EXPECT_EQ(c.function.getLambda() != nullptr, c.lambda) << c.name;
	}
}

TEST(Function, PlainPointerCallsFullAndShort) {
	using Pair = Function<bool(uint32_t, uint32_t)>;
	using P = FunctionPlaceholder;
	Pair plain(&plainPair);
	plainCalls.clear();
	EXPECT_TRUE(plain(3, 4));
	// Placeholders pad the call to eight parameters and count as arguments not given; both real
	// arguments still arrive.
	EXPECT_FALSE(plain(4, 3, P(), P(), P(), P(), P(), P()));
	// short calls take the missing arguments from the slots, which start at zero
	EXPECT_FALSE(plain(5));
	plain.setArgument<1>(9u);
	EXPECT_TRUE(plain(5));
	EXPECT_TRUE(plain());
	// The last entry shows that passed arguments are not stored: after plain(5) the first slot is
	// still 0, so plain() compares 0 with 9.
	const std::vector<std::pair<uint32_t, uint32_t>> expected = {{3, 4}, {4, 3}, {5, 0}, {5, 9}, {0, 9}};
	EXPECT_EQ(plainCalls, expected);
	EXPECT_EQ(plain.getLambda(), nullptr);
}

TEST(Function, SlotsStartZeroedAndEngineObjectsDefaultConstructed) {
	int before = Counted::live;
	{
		Function<void(Color4, const char *, bool, Counted, float, const void *)> function;
		// Exactly one more life: the single Counted slot is built together with the Function.
		EXPECT_EQ(Counted::live, before + 1);
		const Color4 &color = function.getArgument<0>();
		EXPECT_EQ(color.r, 0.0f);
		EXPECT_EQ(color.a, 0.0f);
		EXPECT_EQ(function.getArgument<1>(), nullptr);
		EXPECT_FALSE(function.getArgument<2>());
		EXPECT_EQ(function.getArgument<3>().id, 0u);
		EXPECT_EQ(function.getArgument<4>(), 0.0f);
		EXPECT_EQ(function.getArgument<5>(), nullptr);
	}
	// an empty Function deletes nothing and only destroys its engine-object slot
	EXPECT_EQ(Counted::live, before);
}

TEST(Function, BoundInnerFunctionGetsTheTrailingArgument) {
	// the shape of a callback binding: an inner Function with one more trailing argument,
	// stored in its last slot, wrapped by the Function the engine takes
	static std::vector<std::string> seen;
	seen.clear();
	using Inner = Function<void(uint32_t, uint32_t, const char *)>;
	// The unary plus turns the lambda into a plain function pointer, which is possible only
	// without captures; that is why seen is static.
	Inner inner(+[](uint32_t a, uint32_t b, const char *tag) { seen.push_back(std::to_string(a) + "," + std::to_string(b) + "," + tag); });
	inner.setArgument<2>("callable");
	// The signatures differ, so this is no copy: inner becomes the callable inside outer's lambda.
	// outer(3, 4) then calls it with two arguments and the third comes from inner's slot.
	Function<void(uint32_t, uint32_t)> outer(inner);
	EXPECT_EQ(outer.getFunction(), nullptr);
	ASSERT_NE(outer.getLambda(), nullptr);
	outer(3, 4);
	outer(5, 6, FunctionPlaceholder(), FunctionPlaceholder(), FunctionPlaceholder(), FunctionPlaceholder(), FunctionPlaceholder(),
		FunctionPlaceholder());
	const std::vector<std::string> expected = {"3,4,callable", "5,6,callable"};
	EXPECT_EQ(seen, expected);
}

TEST(Function, CopiesOwnTheirOwnLambda) {
	std::vector<std::pair<uint32_t, uint32_t>> calls;
	using Pair = Function<bool(uint32_t, uint32_t)>;
	// Held by pointer so that it can be destroyed before its copies are called.
	auto original = std::make_unique<Pair>(Tracked(7, &calls));
	Pair copy(*original);
	ASSERT_NE(copy.getLambda(), nullptr);
	EXPECT_NE(copy.getLambda(), original->getLambda());
	EXPECT_EQ(copy.getLambda()->source, original->getLambda()->source);
	Pair assigned;
	assigned = copy;
	EXPECT_NE(assigned.getLambda(), copy.getLambda());
	const Pair &itself = assigned;
	// Self-assignment through a reference. The lambda has to survive it, because assigned is
	// called further down.
	assigned = itself;
	original.reset();
	EXPECT_TRUE(copy(1, 2));
	EXPECT_TRUE(assigned(3, 4));

	Pair moved(std::move(copy));
	// The move hands the lambda over and leaves the source empty, not merely unspecified.
	EXPECT_TRUE(copy.empty());
	EXPECT_TRUE(moved(5, 6));
	const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 2}, {3, 4}, {5, 6}};
	EXPECT_EQ(calls, expected);
}

TEST(Function, TemplateAssignmentDeletesTheOldLambdaFirstAndKeepsTheSlots) {
	std::vector<std::pair<uint32_t, uint32_t>> calls;
	using Pair = Function<bool(uint32_t, uint32_t)>;
	Pair function(&plainPair);
	function.setArgument<0>(11u);
	function.setArgument<1>(12u);
	function = Tracked(1, &calls);
	EXPECT_EQ(function.getFunction(), nullptr);

	// Drops the events from building the first lambda, so that only the replacement is compared.
	Tracked::events.clear();
	function = Tracked(2, &calls);
	// The old lambda goes first, then the callable is copied into the new one, and the temporary
	// on the right dies last, at the end of the statement.
	const std::vector<std::string> expected = {"destroy 1", "copy 2", "destroy 2"};
	EXPECT_EQ(Tracked::events, expected);
	EXPECT_EQ(wordsOf(function).reserved, nullptr);
	EXPECT_EQ(function.getFunction(), nullptr);

	// the wrapping Function's own slots still fill a short call
	EXPECT_TRUE(function());
	const std::vector<std::pair<uint32_t, uint32_t>> seen = {{11, 12}};
	EXPECT_EQ(calls, seen);
}

TEST(Function, EngineObjectArgumentsTravelAsCopies) {
	int before = Counted::live;
	{
		static uint32_t received = 0;
		Function<void(Counted, float, int)> inner(+[](Counted button, float x, int) {
			received = button.id;
			button.id = 99; // the callee's own copy
		});
		Function<void(Counted, float)> outer(inner);
		ASSERT_NE(outer.getLambda(), nullptr);
		Counted button(5);
		outer(button, 1.0f);
		EXPECT_EQ(received, 5u);
		// The callee set its parameter to 99, yet the caller's object keeps 5.
		EXPECT_EQ(button.id, 5u);
		Function<void(Counted, float)> copy(outer);
		copy(Counted(6), 2.0f);
		EXPECT_EQ(received, 6u);
	}
	EXPECT_EQ(Counted::live, before);
}

TEST(Function, StringResultOutlivesItsTemporaries) {
	Function<String(uint32_t, int)> inner(+[](uint32_t n, int) { return String::format("text %u with enough length to live on the heap", n); });
	Function<String(uint32_t)> outer(inner);
	ASSERT_NE(outer.getLambda(), nullptr);
	Function<String(uint32_t)> copy(outer);
	String result = copy(42);
	// Replaces the lambda that produced the text, so result must not depend on anything the
	// Function held.
	copy = Function<String(uint32_t)>();
	EXPECT_STREQ(result.get(), "text 42 with enough length to live on the heap");
}

TEST(Function, EmptyFunctionAnswersTheDefault) {
	// Calling an empty Function is allowed: it yields false for bool, an empty String, and does
	// nothing for void.
	EXPECT_FALSE(Function<bool(uint32_t)>()(1));
	EXPECT_TRUE(Function<String()>()().empty());
	Function<void(int, int)>()(1, 2);
}

TEST(Function, FailedBuildsLeaveNothingBehind) {
	using Pair = Function<bool(uint32_t, uint32_t)>;
	int before = Counted::live;

	// the callable cannot be copied into the lambda
	Tracked::throwOnCopy = true;
	EXPECT_THROW(Pair function(Tracked(1)), std::runtime_error);
	Pair target(&plainPair);
	EXPECT_THROW(target = Tracked(2), std::runtime_error);
	Tracked::throwOnCopy = false;
	// Assignment removes the old content before it copies the callable, so a failure leaves target
	// empty; plainPair is not restored.
	EXPECT_TRUE(target.empty());

	// a clone whose engine-object copy throws half-way: the slots already copied are destroyed
	{
		using WithObject = Function<void(Counted, Counted)>;
		Function<void(Counted, Counted, int)> inner(+[](Counted, Counted, int) {});
		WithObject outer(inner);
		ASSERT_NE(outer.getLambda(), nullptr);
		int built = Counted::live;
		// Copies one and two fill the new object's slots, the third fills the first slot of the
		// cloned inner Function, and the fourth throws.
		Counted::throwOnCopy = 3; // the copy's two slots, then the first slot of the clone's member
		EXPECT_THROW(WithObject copy(outer), std::runtime_error);
		Counted::throwOnCopy = -1;
		EXPECT_EQ(Counted::live, built);
		// With throwing switched off, the same source copies and runs, so the failed attempt left
		// outer intact.
		WithObject copy(outer);
		copy(Counted(1), Counted(2));
	}
	EXPECT_EQ(Counted::live, before);
}

TEST(Function, EightArgumentsWithTheLastFromItsSlot) {
	static int sum = 0;
	using Eight = Function<int(int, int, int, int, int, int, int, int)>;
	// The factor 100 sets the last argument apart from the rest: seven ones and h = 1 give 107,
	// while 1 to 7 add up to 28 and the slot's 3 brings that to 328.
	Eight inner(+[](int a, int b, int c, int d, int e, int f, int g, int h) { return sum = a + b + c + d + e + f + g + 100 * h; });
	inner.setArgument<7>(3);
	// An argument that is passed wins over its slot: h is 1 here although the slot holds 3.
	EXPECT_EQ(inner(1, 1, 1, 1, 1, 1, 1, 1), 107);
	Function<int(int, int, int, int, int, int, int)> outer(inner);
	EXPECT_EQ(outer(1, 2, 3, 4, 5, 6, 7), 328);
	EXPECT_EQ(outer(1, 2, 3, 4, 5, 6, 7, FunctionPlaceholder()), 328);
	EXPECT_EQ(sum, 328);
}
