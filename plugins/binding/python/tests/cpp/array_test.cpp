/*
 * Checks the growing array template: its capacities, who owns the storage, how elements live and
 * die over the whole capacity, and what remains after a refused allocation. The tests compare two
 * kinds of counters, the Allocator's totals before and after a piece of work, and the static
 * totals of an element type that counts itself. Where destruction matters the arrays live in inner
 * scopes, so their destructors have run before the counters are read.
 */
#include <Python.h>

#include <Kalvoren/Array.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kalvoren;

namespace {

// An element that counts its constructions and destructions, like an engine handle.
struct Counted {
	// Shared by all elements in the program, so a test calls reset before the part it wants to
	// count.
	static inline int constructed = 0;
	static inline int destroyed = 0;
	int value = 7;
	Counted() { constructed++; }
	// A copy counts as a construction, while assignment counts nothing because no object begins or
	// ends there; that keeps the two totals comparable.
	Counted(const Counted &other) : value(other.value) { constructed++; }
	Counted &operator=(const Counted &other) = default;
	~Counted() { destroyed++; }
	static void reset() { constructed = destroyed = 0; }
};

// The defaults of width and height are not zero, so storage that was merely zeroed would be
// noticed.
struct Defaults {
	uint32_t x = 0, y = 0, width = 32767, height = 32767;
};

} // namespace

TEST(Array, GrowthSequenceOfAppends) {
	struct Case {
		uint32_t appends;
		uint32_t capacity;
	};
	// capacity after n appends: 2, 2, 5, 5, 5, then 10 on the sixth
	const Case cases[] = {{1, 2}, {2, 2}, {3, 5}, {4, 5}, {5, 5}, {6, 10}, {11, 17}};
	// The capacities follow needed + needed / 2 + 1, taken when an append no longer fits: the
	// third gives 3 + 1 + 1 = 5, the sixth 6 + 3 + 1 = 10, the eleventh 11 + 5 + 1 = 17.
	for(const Case &c : cases) {
		Array<uint32_t> array;
		for(uint32_t i = 0; i < c.appends; i++) array.append(i);
		EXPECT_EQ(array.getCapacity(), c.capacity) << c.appends << " appends";
		EXPECT_EQ(array.size(), c.appends);
		EXPECT_TRUE(array.isOwner());
		for(uint32_t i = 0; i < c.appends; i++) EXPECT_EQ(array[i], i);
	}
}

TEST(Array, ReserveAndResize) {
	struct Case {
		const char *name;
		void (*apply)(Array<float> &);
		uint32_t capacity;
		uint32_t length;
		bool owner;
	};
	// reserve grows with the same margin, 5 + 2 + 1 = 8, while resize takes the exact count unless
	// its second argument asks for the margin. An array that has allocated nothing is not an
	// owner.
	const Case cases[] = {
		{"reserve 0", [](Array<float> &a) { a.reserve(0); }, 0, 0, false},
		{"reserve 1", [](Array<float> &a) { a.reserve(1); }, 2, 0, true},
		{"reserve 5", [](Array<float> &a) { a.reserve(5); }, 8, 0, true},
		{"reserve 1024", [](Array<float> &a) { a.reserve(1024); }, 1537, 0, true},
		{"resize 3 exact", [](Array<float> &a) { a.resize(3); }, 3, 3, true},
		{"resize 3 geometric", [](Array<float> &a) { a.resize(3, true); }, 5, 3, true},
		{"sized 4", [](Array<float> &a) { a = Array<float>(4u); }, 4, 4, true},
		{"clear keeps capacity", [](Array<float> &a) { a.append(1.0f); a.append(2.0f); a.clear(); a.append(3.0f); }, 2, 1, true},
	};
	for(const Case &c : cases) {
		Array<float> array;
		c.apply(array);
		EXPECT_EQ(array.getCapacity(), c.capacity) << c.name;
		EXPECT_EQ(array.size(), c.length) << c.name;
		EXPECT_EQ(array.isOwner(), c.owner) << c.name;
	}
	// The largest capacity is 0x7fffffff. The first value would grow to 0x80000000 and is cut
	// back, the second reaches the limit exactly, and the third stays two below it.
	EXPECT_EQ(Array<float>::grownCapacity(0x55555555u), 0x7fffffffu);
	EXPECT_EQ(Array<float>::grownCapacity(0x55555554u), 0x7fffffffu);
	EXPECT_EQ(Array<float>::grownCapacity(0x55555553u), 0x7ffffffdu);
}

TEST(Array, ReleaseOwnerAndNonOwner) {
	size_t bytes = Allocator::getMemory();
	Array<uint32_t> owner;
	owner.append(1);
	owner.append(2);
	// The caller now owns the block and has to give it back through deallocate with its capacity,
	// here 2.
	uint32_t *block = owner.release();
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(owner.get(), nullptr);
	EXPECT_EQ(owner.getCapacity(), 0u);
	EXPECT_EQ(owner.size(), 0u);
	EXPECT_EQ(block[1], 2u);
	// The released block still counts as allocated until deallocate is told its size.
	EXPECT_EQ(Allocator::getMemory(), bytes + 2 * sizeof(uint32_t));
	Array<uint32_t>::deallocate(block, 2);
	EXPECT_EQ(Allocator::getMemory(), bytes);

	uint32_t storage[3] = {4, 5, 6};
	{
		Array<uint32_t> borrowed(storage, 3);
		EXPECT_FALSE(borrowed.isOwner());
		// Releasing borrowed storage returns the pointer but, unlike for an owner, keeps pointer
		// and capacity in the array; the length alone goes to 0.
		EXPECT_EQ(borrowed.release(), storage);
		EXPECT_EQ(borrowed.get(), storage);
		EXPECT_EQ(borrowed.getCapacity(), 3u);
		EXPECT_EQ(borrowed.size(), 0u);
	}
	EXPECT_EQ(storage[2], 6u);

	// growing away from borrowed storage copies it and leaves it untouched
	{
		Array<uint32_t> borrowed(storage, 3);
		borrowed.append(7);
		EXPECT_TRUE(borrowed.isOwner());
		EXPECT_NE(borrowed.get(), storage);
		EXPECT_EQ(borrowed[0], 4u);
		EXPECT_EQ(borrowed[3], 7u);
	}
	EXPECT_EQ(storage[0], 4u);
	EXPECT_EQ(Allocator::getMemory(), bytes);
}

TEST(Array, ConstructsAndDestroysTheWholeCapacity) {
	Counted::reset();
	{
		Array<Counted> array;
		array.reserve(4); // capacity 7
		EXPECT_EQ(Counted::constructed, 7);
		// Shrinking or growing the length within the capacity constructs nothing, as the elements
		// up to the capacity already exist.
		array.resize(2);
		array.reserve(5); // within capacity: nothing happens
		EXPECT_EQ(Counted::constructed, 7);
	}
	EXPECT_EQ(Counted::destroyed, 7);

	Counted::reset();
	{
		Array<Counted> array(5u);
		// Three elements now lie beyond the length, yet they are destroyed with the rest when the
		// array goes.
		array.resize(2);
	}
	EXPECT_EQ(Counted::constructed, 5);
	EXPECT_EQ(Counted::destroyed, 5);

	// a borrowed array never destroys
	Counted::reset();
	{
		// These two die at the end of the outer scope, after the check, so a count above 0 there
		// could come from the borrowed array alone.
		Counted storage[2];
		{
			Array<Counted> borrowed(storage, 2);
		}
		EXPECT_EQ(Counted::destroyed, 0);
	}
}

TEST(Array, FreshStorageByElementKind) {
	Array<Defaults> defaults(3u);
	for(const Defaults &d : defaults) {
		EXPECT_EQ(d.width, 32767u);
		EXPECT_EQ(d.x, 0u);
	}
	// PyMethodDef is a plain C struct without default values, so fresh storage has to be zeroed; a
	// zeroed entry is also what ends a method table in Python.
	Array<PyMethodDef> methods;
	methods.reserve(4);
	for(uint32_t i = 0; i < methods.getCapacity(); i++) {
		EXPECT_EQ(methods.get()[i].ml_name, nullptr);
		EXPECT_EQ(methods.get()[i].ml_flags, 0);
	}
}

TEST(Array, CopyTakesExactlyTheSourceCount) {
	Array<Counted> source(3u);
	source[1].value = 42;
	Array<Counted> copy(source);
	EXPECT_EQ(copy.getCapacity(), 3u);
	EXPECT_EQ(copy.size(), 3u);
	EXPECT_EQ(copy[1].value, 42);

	Array<uint32_t> small;
	// Reserving 10 gives 10 + 5 + 1 = 16, and the copy of three values fits in that, so the block
	// is kept.
	small.reserve(10);
	const uint32_t values[] = {1, 2, 3};
	small.copy(values, 3);
	EXPECT_EQ(small.getCapacity(), 16u);
	EXPECT_EQ(small.size(), 3u);
	EXPECT_EQ(small[2], 3u);
}

TEST(Array, FreedBytesEqualAllocatedBytes) {
	size_t bytes = Allocator::getMemory();
	size_t blocks = Allocator::getAllocations();
	{
		Array<Counted> a;
		for(int i = 0; i < 100; i++) a.append(Counted());
		Array<Counted> b(a);
		b.reserve(1000, true);
		Array<uint64_t> c(17u);
		c.resize(200, true);
		// The source is the array's own block, and 50 items fit its capacity, so the block stays
		// in place during the copy.
		c.copy(c.get(), 50);
		EXPECT_GT(Allocator::getMemory(), bytes);
	}
	EXPECT_EQ(Allocator::getMemory(), bytes);
	EXPECT_EQ(Allocator::getAllocations(), blocks);
}

TEST(Array, IteratorsStopAtTheEnd) {
	Array<uint32_t> array;
	for(uint32_t i = 0; i < 4; i++) array.append(i * 10);
	std::vector<uint32_t> seen;
	for(uint32_t v : array) seen.push_back(v);
	EXPECT_EQ(seen, (std::vector<uint32_t>{0, 10, 20, 30}));
	auto end = array.end();
	// Stepping past the end leaves the iterator at the end.
	++end;
	EXPECT_TRUE(end == array.end());
	Array<uint32_t> empty;
	EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(Array, RefusedGrowthLeavesTheArrayAsItWas) {
	struct Case {
		const char *name;
		// append returns the array and not a bool, so its case reports success by a size other
		// than 3.
		bool (*grow)(Array<Counted> &); // what the array reports
	};
	// Being static, these can be used by lambdas without a capture, which a plain function pointer
	// requires. They are made before the counters are reset.
	static const Counted more[8];
	const Case cases[] = {
		{"append", [](Array<Counted> &a) { return a.append(Counted()).size() != 3; }},
		{"reserve", [](Array<Counted> &a) { return a.reserve(4); }},
		{"discarding reserve", [](Array<Counted> &a) { return a.reserve(4, true); }},
		{"resize", [](Array<Counted> &a) { return a.resize(8); }},
		{"geometric resize", [](Array<Counted> &a) { return a.resize(4, true); }},
		{"copy", [](Array<Counted> &a) { return a.copy(more, 8); }},
		{"reserve past the largest capacity", [](Array<Counted> &a) { return a.reserve(0x80000000u); }},
		{"resize past the largest capacity", [](Array<Counted> &a) { return a.resize(0xffffffffu); }},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Array<Counted> array(3u);
		for(uint32_t i = 0; i < 3; i++) array[i].value = static_cast<int>(i) + 1;
		const Counted *data = array.get();
		size_t bytes = Allocator::getMemory();
		Counted::reset();
		{
			// The limit leaves room for three elements, while each case needs at least four. It
			// ends with this scope, before the state is compared.
			AllocationLimit limit(3 * sizeof(Counted));
			EXPECT_FALSE(c.grow(array));
		}
		EXPECT_EQ(array.get(), data);
		EXPECT_EQ(array.size(), 3u);
		EXPECT_EQ(array.getCapacity(), 3u);
		EXPECT_TRUE(array.isOwner());
		for(uint32_t i = 0; i < 3; i++) EXPECT_EQ(array[i].value, static_cast<int>(i) + 1);
		EXPECT_EQ(Allocator::getMemory(), bytes);
		// The totals are compared with each other and not with 0, since the append case makes a
		// temporary element of its own.
		EXPECT_EQ(Counted::constructed, Counted::destroyed) << "elements of a refused block";
	}

	// a sized array that cannot have its storage is empty, and what fits is still served
	AllocationLimit limit(3 * sizeof(Counted));
	// A constructor has no result to report a refusal with, so the empty array is the sign of it.
	Array<Counted> refused(4u);
	EXPECT_EQ(refused.size(), 0u);
	EXPECT_EQ(refused.getCapacity(), 0u);
	EXPECT_EQ(refused.get(), nullptr);
	Array<Counted> fits(3u);
	EXPECT_EQ(fits.size(), 3u);
	// Both calls stay within the capacity of 3 and so need no allocation.
	EXPECT_TRUE(fits.resize(2) && fits.reserve(3));
}
