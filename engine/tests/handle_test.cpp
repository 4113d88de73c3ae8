/*
 * Checks shared ownership through a small test object and handle, and then the engine's string.
 * Handles point to one counted object: copies raise the count, moves pass it on, and destroying
 * the object through one handle invalidates them all. The counters of live objects and allocated
 * bytes belong to the whole process, so tests compare them with a value taken at their start.
 */
#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>
#include <Kalvoren/Allocator.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>

using namespace Kalvoren;

namespace {

struct Payload : SharedObject {
	int value = 0;
	// Shared by all payloads, so the test that reads it sets it to 0 first.
	static inline int released = 0;
	SharedObject *clone() const override {
		Payload *copy = new Payload();
		copy->value = value;
		return copy;
	}
	void release() override { released++; }
};

class Thing : public HandleBase {
public:
	Thing() = default;
	static Thing create(int value) {
		Payload *payload = new Payload();
		payload->value = value;
		return Thing(payload);
	}
	// An invalid handle clones to an empty one instead of calling through null.
	Thing clonePtr() const {
		Payload *payload = get<Payload>();
		return Thing(payload != nullptr ? payload->clone() : nullptr);
	}
	// -1 stands for no valid object, so the tests store only values of 0 and more.
	int getValue() const {
		Payload *payload = get<Payload>();
		return payload != nullptr ? payload->value : -1;
	}
	void setValue(int value) {
		if(Payload *payload = get<Payload>()) payload->value = value;
	}

private:
	explicit Thing(SharedObject *object) : HandleBase(object) {}
};

} // namespace

TEST(Handle, CopiesShareOneObject) {
	// The inner scope ends all three handles before the count is compared again.
	size_t live = SharedObject::getLiveObjects();
	{
		Thing a = Thing::create(5);
		EXPECT_TRUE(a.isValidPtr());
		EXPECT_TRUE(a.isOwnerPtr());
		EXPECT_FALSE(a.isConstPtr());
		EXPECT_EQ(a.getCountPtr(), 1u);
		Thing b = a;
		EXPECT_EQ(a.getCountPtr(), 2u);
		EXPECT_EQ(a.getInternalPtr(), b.getInternalPtr());
		b.setValue(9);
		EXPECT_EQ(a.getValue(), 9);
		// A move passes ownership on, so the count stays at 2 and b is left empty.
		Thing c = std::move(b);
		EXPECT_EQ(a.getCountPtr(), 2u);
		EXPECT_FALSE(b.isValidPtr());
		EXPECT_EQ(b.getInternalPtr(), nullptr);
		EXPECT_EQ(SharedObject::getLiveObjects(), live + 1);
	}
	EXPECT_EQ(SharedObject::getLiveObjects(), live);
}

TEST(Handle, CloneMakesANewObject) {
	Thing a = Thing::create(3);
	Thing b = a.clonePtr();
	EXPECT_NE(a.getInternalPtr(), b.getInternalPtr());
	EXPECT_EQ(b.getValue(), 3);
	b.setValue(4);
	EXPECT_EQ(a.getValue(), 3);
	EXPECT_FALSE(Thing().clonePtr().isValidPtr());
}

TEST(Handle, DestroyInvalidatesEverySharer) {
	Payload::released = 0;
	Thing a = Thing::create(1);
	Thing b = a;
	b.destroyPtr();
	EXPECT_FALSE(a.isValidPtr());
	EXPECT_FALSE(b.isValidPtr());
	EXPECT_EQ(a.getValue(), -1);
	EXPECT_EQ(Payload::released, 1);
	a.destroyPtr();
	EXPECT_EQ(Payload::released, 1);
	// the memory stays until the last handle lets go, so the sharers still answer safely
	EXPECT_EQ(a.getCountPtr(), 2u);
}

TEST(Handle, OwnershipAndClear) {
	Thing a = Thing::create(1);
	Thing b = a;
	// b gives up its share but still points to the object: the count falls from 2 to 1.
	b.unacquirePtr();
	EXPECT_FALSE(b.isOwnerPtr());
	EXPECT_EQ(a.getCountPtr(), 1u);
	Thing c = b; // a copy of a non-owner is a non-owner
	EXPECT_FALSE(c.isOwnerPtr());
	EXPECT_EQ(a.getCountPtr(), 1u);
	c.acquirePtr();
	EXPECT_EQ(a.getCountPtr(), 2u);
	a.clearPtr();
	EXPECT_EQ(a.getInternalPtr(), nullptr);
	EXPECT_FALSE(a.isValidPtr());
	EXPECT_TRUE(c.isValidPtr());
	c.clearPtr();
	// the last owner gone: the non-owner sees an invalid object, never freed memory
	EXPECT_FALSE(b.isValidPtr());
	EXPECT_EQ(b.getValue(), -1);
}

TEST(Handle, AllZeroBytesAreAnEmptyHandle) {
	alignas(Thing) unsigned char bytes[sizeof(Thing)];
	std::memset(bytes, 0, sizeof(bytes));
	Thing *thing = reinterpret_cast<Thing *>(bytes);
	EXPECT_FALSE(thing->isValidPtr());
	EXPECT_FALSE(thing->isOwnerPtr());
	EXPECT_EQ(thing->getCountPtr(), 0u);
	EXPECT_EQ(thing->getValue(), -1);
	thing->destroyPtr();
	thing->acquirePtr();
	// The handle was never constructed, just laid over zeroed bytes, so its destructor is called
	// by hand and must find nothing to release.
	thing->~Thing();
}

TEST(EngineString, FormatGetCopyMove) {
	size_t bytes = Allocator::getMemory();
	{
		String s = String::format("%s-%d-%.1f", "a", 42, 1.5);
		EXPECT_STREQ(s.get(), "a-42-1.5");
		EXPECT_EQ(s.size(), 8u);
		String copy = s;
		String moved = std::move(s);
		EXPECT_STREQ(copy.get(), "a-42-1.5");
		EXPECT_STREQ(moved.get(), "a-42-1.5");
		EXPECT_STREQ(s.get(), "");
		EXPECT_TRUE(copy == moved);
		const String &itself = copy;
		copy = itself;
		// The source lies inside the string's own buffer, so the assignment must not lose those
		// characters before it has read them. Skipping "a-" leaves "42-1.5".
		copy = copy.get() + 2;
		EXPECT_STREQ(copy.get(), "42-1.5");
		String empty;
		EXPECT_STREQ(empty.get(), "");
		EXPECT_TRUE(String::format("%s", "").empty());
	}
	EXPECT_EQ(Allocator::getMemory(), bytes);
}
