/*
 * Builds the tree of interface controls and the handle methods that read and change it. A factory
 * creates an object with the parts its type needs. Children are held by shared handles in the
 * parent's list, while the child's link back to the parent is weak, and the insert and detach
 * helpers keep both sides in step. Changes to the tree or to a control's fields bump one
 * process-wide counter that others can poll. Releasing a control unlinks it and queues its
 * children, so deep trees come down without deep recursion. Queries walk the parent links upwards
 * to reach the root, its canvas or an enclosing panel.
 */
#include "source/interface/InterfaceObjects.h"

#include <atomic>
#include <cstdio>

namespace Kalvoren {

using Access = InterfaceAccess;

// The class each type derives from (TypeUnknown: Control itself).
static const Control::Type control_bases[Control::NumTypes] = {
	Control::TypeUnknown, Control::TypeUnknown, Control::TypeUnknown, Control::TypeUnknown, Control::TypeUnknown, Control::TypeText,
	Control::TypeRect, Control::TypePanel, Control::TypeDialog, Control::TypeText, Control::TypeText, Control::TypeText, Control::TypeText,
	Control::TypeText, Control::TypeUnknown, Control::TypeUnknown, Control::TypeText, Control::TypeText,
};

// Indexed by the type value, so the order here, in control_bases and in the enum must match.
static const char *const control_type_names[Control::NumTypes] = {"Unknown", "Root", "Text", "Rect", "Grid", "Group", "Panel", "Dialog",
	"Window", "Check", "Combo", "Button", "Slider", "Scroll", "Split", "Area", "Tree", "Edit"};

// Climbs the base table until it meets the kind or runs out at TypeUnknown. With TypeWindow and
// TypePanel the walk goes Window, Dialog, Panel and returns true; with TypeGrid and TypePanel it
// goes from Grid straight to TypeUnknown and returns false. The table must stay free of cycles for
// the loop to end.
bool isControlKind(Control::Type type, Control::Type kind) {
	// Each type derives from Control itself, which the loop below would never report because it
	// stops at TypeUnknown.
	if(kind == Control::TypeUnknown) return true;
	for(Control::Type it = type; it != Control::TypeUnknown; it = control_bases[it]) {
		if(it == kind) return true;
	}
	return false;
}

// Shared by all controls on all threads. Two equal readings mean no counted change happened in
// between; the counter doesn't tell which control changed.
static std::atomic<uint64_t> control_changes{0};
void markControlsChanged() { control_changes++; }
uint64_t controlChanges() { return control_changes.load(); }

// The template arguments are the parts a type carries, and a derived type repeats those of its
// base: TypeWindow has the dialog's three parts plus WindowPart. A new type needs a case here as
// well as entries in both tables above. Returns null when memory runs out or the type has no case,
// so callers must cope with an empty result.
ControlObject *newControlObject(Control::Type type) {
	using Type = Control;
	switch(type) {
		case Type::TypeUnknown: return new(std::nothrow) ControlObject(type);
		case Type::TypeRoot: return new(std::nothrow) KindObject<RootPart>(type);
		case Type::TypeText: return new(std::nothrow) KindObject<TextPart>(type);
		case Type::TypeRect: return new(std::nothrow) KindObject<RectPart>(type);
		case Type::TypeGrid: return new(std::nothrow) KindObject<ColumnsPart>(type);
		case Type::TypeGroup: return new(std::nothrow) KindObject<TextPart, ColumnsPart, GroupPart>(type);
		case Type::TypePanel: return new(std::nothrow) KindObject<RectPart, ColumnsPart>(type);
		case Type::TypeDialog: return new(std::nothrow) KindObject<RectPart, ColumnsPart, DialogPart>(type);
		case Type::TypeWindow: return new(std::nothrow) KindObject<RectPart, ColumnsPart, DialogPart, WindowPart>(type);
		case Type::TypeCheck: return new(std::nothrow) KindObject<TextPart, CheckPart>(type);
		case Type::TypeCombo: return new(std::nothrow) KindObject<TextPart, ComboPart>(type);
		case Type::TypeButton: return new(std::nothrow) KindObject<TextPart, ButtonPart>(type);
		case Type::TypeSlider: return new(std::nothrow) KindObject<TextPart, SliderPart>(type);
		case Type::TypeScroll: return new(std::nothrow) KindObject<TextPart, ScrollPart>(type);
		case Type::TypeSplit: return new(std::nothrow) KindObject<SplitPart>(type);
		case Type::TypeArea: return new(std::nothrow) KindObject<ColumnsPart, AreaPart>(type);
		case Type::TypeTree: return new(std::nothrow) KindObject<TextPart, TreePart>(type);
		case Type::TypeEdit: return new(std::nothrow) KindObject<TextPart, EditPart>(type);
		default: return nullptr;
	}
}

void AreaPart::made() {
	for(uint32_t i = 0; i < 2; i++) {
		scrolls[i] = Access::make<ControlScroll>(newControlObject(Control::TypeScroll));
		// The control at index 1 becomes the vertical one, while index 0 keeps its default. The
		// check covers a scroll object that couldn't be allocated.
		if(ScrollPart *scroll = partOf<ScrollPart>(scrolls[i])) scroll->vertical = (i == 1);
	}
}

// The copy takes over the data but not the place in the tree. Keeping the copied links would leave
// it naming a parent that doesn't list it, and listing children whose parent is another object.
ControlObject::ControlObject(const ControlObject &other) : CanvasPartObject(), ControlData(other) {
	parent = Access::empty<Control>();
	children.clear();
}

namespace {
// While a release on this thread drops a handle, the list where the releases it sets off leave
// theirs; the list lives in the frame of the outermost release, so no thread keeps one.
thread_local std::vector<HandleBase> *release_queue = nullptr;
} // namespace

// Turns nested releases into a loop. The outermost call on a thread sets up the queue and drops
// its handle; releases triggered by that drop only append to the queue and return. Stack depth
// therefore doesn't grow with the depth of the tree, as long as the queue can grow.
void releaseLater(HandleBase &&handle) {
	if(handle.getInternalPtr() == nullptr) return;
	if(release_queue != nullptr) {
		try {
			release_queue->push_back(std::move(handle));
		} catch(const std::bad_alloc &) {
			// without memory for the list, the handle goes now
			HandleBase dropped(std::move(handle));
		}
		return;
	}
	std::vector<HandleBase> queue;
	release_queue = &queue;
	{
		HandleBase dropped(std::move(handle));
	}
	while(!queue.empty()) {
		// The handle leaves the queue before it is dropped at the end of this block, because that
		// drop may append to the queue and reallocate it.
		HandleBase dropped(std::move(queue.back()));
		queue.pop_back();
	}
	// Must be reset before the queue goes out of scope, or the next release on this thread would
	// write into a dead frame.
	release_queue = nullptr;
}

// Unlinks the object in both directions: out of the parent's list, then away from its children.
void ControlObject::release() {
	if(ControlObject *up = Access::get<ControlObject>(parent)) {
		for(size_t i = 0; i < up->children.size(); i++) {
			if(up->children[i].getInternalPtr() != this) continue;
			// Moved to a local first, so the handle is dropped only once the list has been closed
			// up and the change counted.
			Control taken = std::move(up->children[i]);
			up->children.erase(up->children.begin() + ptrdiff_t(i));
			markControlsChanged();
			break;
		}
	}
	parent = Access::empty<Control>();
	// The list is emptied before a child goes, so code run by a child's release finds no
	// half-released list here.
	std::vector<Control> old_children = std::move(children);
	children.clear();
	for(Control &child : old_children) {
		// With its parent cleared, a child skips the search through the parent's list in its own
		// release, and one still held elsewhere survives as the top of its own tree.
		if(ControlObject *object = Access::get<ControlObject>(child)) object->parent = Access::empty<Control>();
		releaseLater(std::move(child));
	}
}

void ControlObject::joinRootCanvas() {
	// Of the types the factory makes, only TypeRoot carries a RootPart, so for the others this
	// does nothing.
	if(const RootPart *root = partOf<RootPart>(this)) joinCanvas(static_cast<const SharedObject *>(root->canvas.getInternalPtr()));
}

// Describes a parent argument for the journal without requiring it to be usable: "Control* null",
// "Control* invalid", or the type name, such as "Control* Panel".
String journalParent(const Control *parent) {
	if(parent == nullptr) return String("Control* null");
	return String::format("Control* %s", parent->isValidPtr() ? parent->getTypeName() : "invalid");
}

KALVOREN_INTERFACE_DEFINE(Control, ControlObject, newControlObject(TypeUnknown))

// Adds a new control to its parent.
static void attachTo(Control &control, Control *parent) {
	if(parent != nullptr && parent->isValidPtr()) parent->addChild(control);
}

Control::Control(Control *parent) : Control(static_cast<SharedObject *>(newControlObject(TypeUnknown))) {
	// The temporary string lives until the end of this statement, so the pointer from get() stays
	// good for the whole call.
	Journal::record("Control::Control(%s)", journalParent(parent).get());
	attachTo(*this, parent);
}

Control::Control(Control *parent, float32_t width, float32_t height) : Control(static_cast<SharedObject *>(newControlObject(TypeUnknown))) {
	Journal::record("Control::Control(%s, %g, %g)", journalParent(parent).get(), width, height);
	setSize(width, height);
	attachTo(*this, parent);
}

// Declares the local named object that the methods below work with; it is null for an empty
// handle. An empty argument gives a pointer that allows writing, even in a const method.
#define CONTROL_OBJECT(CONST) CONST ControlObject *object = Access::get<ControlObject>(*this)
// Reading through an empty handle yields the default data instead of failing. EXPR must refer to
// the local named object.
#define CONTROL_GET(TYPE, NAME, EXPR) \
	TYPE Control::NAME() const { \
		const ControlData *object = &partOrDefaults<ControlData>(*this); \
		return TYPE(EXPR); \
	}
// Returns a reference into the object itself, so it follows later changes and mustn't outlive the
// object. An empty handle gives a reference to the defaults.
#define CONTROL_REF(TYPE, NAME, FIELD) \
	const TYPE &Control::NAME() const { \
		CONTROL_OBJECT(const); \
		return object != nullptr ? object->FIELD : partDefaults<ControlData>().FIELD; \
	}
// Ignored on an empty handle. The change is counted even when the new value equals the old one.
#define CONTROL_SET(NAME, TYPE, FIELD) \
	void Control::NAME(TYPE value) { \
		if(ControlObject *object = Access::get<ControlObject>(*this)) { \
			object->FIELD = value; \
			markControlsChanged(); \
		} \
	}

CONTROL_GET(Control::Type, getType, object->type)
CONTROL_GET(Control::Align, getAlign, object->align)
CONTROL_SET(setCreated, bool, created)
CONTROL_GET(bool, isCreated, object->created)
CONTROL_SET(setEnabled, bool, enabled)
CONTROL_GET(bool, isEnabled, object->enabled)
CONTROL_GET(bool, wasEnabled, object->was_enabled)
CONTROL_GET(bool, wasUpdated, object->was_updated)
CONTROL_SET(setDisabled, bool, disabled)
CONTROL_GET(bool, isDisabled, object->disabled)
CONTROL_GET(uint32_t, getNumChildren, object->children.size())
CONTROL_SET(setSize, const Vector2f &, size)
CONTROL_REF(Vector2f, getSize, size)
CONTROL_GET(float32_t, getWidth, object->size.x)
CONTROL_GET(float32_t, getHeight, object->size.y)
CONTROL_SET(setPosition, const Vector3f &, position)
CONTROL_REF(Vector3f, getPosition, position)
CONTROL_GET(float32_t, getPositionX, object->position.x)
CONTROL_GET(float32_t, getPositionY, object->position.y)
CONTROL_SET(setOffset, const Vector3f &, offset)
CONTROL_REF(Vector3f, getOffset, offset)
CONTROL_GET(float32_t, getOffsetX, object->offset.x)
CONTROL_GET(float32_t, getOffsetY, object->offset.y)
CONTROL_SET(setMargin, const Rect &, margin)
CONTROL_REF(Rect, getMargin, margin)

const char *Control::getTypeName(Type type) { return type < NumTypes ? control_type_names[type] : ""; }
const char *Control::getTypeName() const { return getTypeName(getType()); }

void Control::setAlign(Align align) {
	CONTROL_OBJECT();
	// Alignments are bit flags. The mask has the lowest NumAligns bits set; with three flags it
	// would be 8 - 1 = 7.
	if(object != nullptr && checkFlags("Control::setAlign()", align, (1u << NumAligns) - 1)) {
		object->align = align;
		markControlsChanged();
	}
}

void Control::setSize(float32_t width, float32_t height) { setSize(Vector2f(width, height)); }
void Control::setPosition(float32_t x, float32_t y, float32_t z) { setPosition(Vector3f(x, y, z)); }
void Control::setOffset(float32_t x, float32_t y, float32_t z) { setOffset(Vector3f(x, y, z)); }
void Control::setMargin(float32_t left, float32_t right, float32_t bottom, float32_t top) { setMargin(Rect(left, right, bottom, top)); }
// Rect takes left, right, bottom, top, so setMargin(4, 2) gives 4, 4, 2, 2.
void Control::setMargin(float32_t horizontal, float32_t vertical) { setMargin(Rect(horizontal, horizontal, vertical, vertical)); }
void Control::setMargin(float32_t value) { setMargin(Rect(value, value, value, value)); }

const Rect &Control::getRect() const {
	CONTROL_OBJECT();
	if(object == nullptr) return partDefaults<ControlData>().rect;
	// Until the control has been laid out, the rectangle is derived anew on each call: position
	// (10, 20) with size (100, 30) gives x from 10 to 110 and y from 20 to 50. Afterwards the
	// stored one is returned as it is. The write goes through a const method and isn't counted as
	// a change.
	if(!object->laid_out) {
		const Vector3f &p = object->position;
		object->rect = Rect(p.x, p.x + object->size.x, p.y, p.y + object->size.y);
	}
	return object->rect;
}

// Walks the parents; the last one is the top of the tree.
static const ControlObject *topOf(const ControlObject *object) {
	for(const ControlObject *up = object; up != nullptr; up = Access::get<ControlObject>(up->parent)) object = up;
	return object;
}

ControlRoot Control::getRoot() const {
	CONTROL_OBJECT(const);
	const ControlObject *top = topOf(object);
	// A detached subtree also has a top, but it counts as a root only if its type says so.
	if(top == nullptr || top->type != TypeRoot) return Access::empty<ControlRoot>();
	return Access::make<ControlRoot>(const_cast<ControlObject *>(top));
}

Canvas Control::getCanvas() const {
	CONTROL_OBJECT(const);
	const RootPart *root = partOf<RootPart>(const_cast<ControlObject *>(topOf(object)));
	return root != nullptr ? root->canvas : Access::empty<Canvas>();
}

ControlPanel Control::getPanel() const {
	// The search starts at the control itself, so a panel returns itself. Dialogs and windows
	// match too, since they derive from TypePanel.
	for(const ControlObject *it = Access::get<ControlObject>(*this); it != nullptr; it = Access::get<ControlObject>(it->parent)) {
		if(isControlKind(it->type, TypePanel)) return Access::make<ControlPanel>(const_cast<ControlObject *>(it));
	}
	return Access::empty<ControlPanel>();
}

Control Control::getParent() const {
	CONTROL_OBJECT(const);
	return object != nullptr ? Access::share<Control>(object->parent) : Access::empty<Control>();
}

// Looks at the ancestors only, not at the control's own flag. A control without a parent reports
// true, an empty handle false.
bool Control::isParentEnabled() const {
	CONTROL_OBJECT(const);
	if(object == nullptr) return false;
	for(const ControlObject *it = Access::get<ControlObject>(object->parent); it != nullptr; it = Access::get<ControlObject>(it->parent)) {
		if(!it->enabled) return false;
	}
	return true;
}

bool Control::isParentDisabled() const {
	CONTROL_OBJECT(const);
	if(object == nullptr) return false;
	// One disabled ancestor at any height is enough; the control's own flag is left to the caller,
	// as getState() does.
	for(const ControlObject *it = Access::get<ControlObject>(object->parent); it != nullptr; it = Access::get<ControlObject>(it->parent)) {
		if(it->disabled) return true;
	}
	return false;
}

// Returns the size of the list when nothing matches. A null object never matches, not even an
// empty handle in the list.
template <class Handle> size_t indexOf(const std::vector<Handle> &items, const void *object) {
	for(size_t i = 0; i < items.size(); i++) {
		if(object != nullptr && items[i].getInternalPtr() == object) return i;
	}
	return items.size();
}

// Takes a control out of its parent's children; the caller keeps a handle of it.
static void detachControl(ControlObject *object) {
	// Read before the parent link is cleared on the next line, since the list still has to be
	// searched.
	ControlObject *up = Access::get<ControlObject>(object->parent);
	object->parent = Access::empty<Control>();
	if(up == nullptr) return;
	size_t index = indexOf(up->children, object);
	if(index == up->children.size()) return;
	// This handle is dropped when the function returns. If the caller held none, the object could
	// be released while still in use.
	Control taken = std::move(up->children[index]);
	up->children.erase(up->children.begin() + ptrdiff_t(index));
	markControlsChanged();
}

// Whether the control is the other one or one of its ancestors (a control without children is
// nobody's ancestor, so a new control's place is found at once at any depth).
static bool isAncestorOf(const ControlObject *control, const ControlObject *other) {
	if(control->children.empty()) return control == other;
	for(const ControlObject *it = other; it != nullptr; it = Access::get<ControlObject>(it->parent)) {
		if(it == control) return true;
	}
	return false;
}

// Puts the child into the parent's list at the index (the end past it).
static uint32_t insertChild(ControlObject *object, Control &child, size_t index, const char *func) {
	ControlObject *item = Access::get<ControlObject>(child);
	if(object == nullptr || item == nullptr) return String::Maxu32;
	// Either case would break the tree: a root must stay at the top, and a cycle would make the
	// upward walks endless.
	if(item->type == Control::TypeRoot || isAncestorOf(item, object)) {
		graphicsError("%s: a control can not be its own descendant or a root's child", func);
		return String::Maxu32;
	}
	// Checked before detaching, so a refused child stays where it was.
	if(object->children.size() >= ControlMaxItems) return String::Maxu32;
	// Keeps the child alive between leaving the old list and entering the new one.
	Control kept = Access::share<Control>(child);
	detachControl(item);
	// Clamped only after detaching, because the child may have come from this same list and
	// shortened it. It also turns the SIZE_MAX passed by addChild() into the end position.
	index = std::min(index, object->children.size());
	// The back link is weak; a shared one would tie parent and child into a cycle that keeps both
	// alive.
	item->parent = Access::weak<Control>(object);
	object->children.insert(object->children.begin() + ptrdiff_t(index), std::move(kept));
	markControlsChanged();
	return uint32_t(index);
}

uint32_t Control::addChild(Control &child) {
	CONTROL_OBJECT();
	// a control's parent is the one whose list holds it
	const ControlObject *item = Access::get<ControlObject>(child);
	// Adding a control again to the parent it already has returns its present index and leaves the
	// order alone. Comparing the parent first avoids searching the list for controls that come
	// from elsewhere.
	if(object != nullptr && item != nullptr && Access::get<ControlObject>(item->parent) == object) {
		size_t index = indexOf(object->children, item);
		if(index < object->children.size()) return uint32_t(index);
	}
	return insertChild(object, child, SIZE_MAX, "Control::addChild()");
}

uint32_t Control::setParent(Control &parent) { return parent.addChild(*this); }

// Inserts the new child in front of the old one and then takes the old one out. In A, B, C,
// setChild(1, D) passes through A, D, B, C and ends as A, D, C. If the child is already in this
// list, the list gets shorter: setChild(2, A) ends as B, A. Returns the replaced control, or an
// empty handle on failure.
Control Control::setChild(uint32_t index, Control &child) {
	CONTROL_OBJECT();
	if(object == nullptr || !child.isValidPtr() || !checkIndex("Control::setChild()", index, object->children.size())) return Access::empty<Control>();
	// A copy of the handle, which keeps the replaced control alive through detachControl() and for
	// the caller.
	Control old = object->children[index];
	if(old.getInternalPtr() == child.getInternalPtr()) return old;
	if(insertChild(object, child, index, "Control::setChild()") == String::Maxu32) return Access::empty<Control>();
	if(ControlObject *item = Access::get<ControlObject>(old)) detachControl(item);
	return old;
}

static bool moveChild(ControlObject *object, const Control &child, bool raise) {
	if(object == nullptr || !child.isValidPtr()) return false;
	// Only direct children can be moved; a deeper descendant isn't in this list and gives false.
	size_t index = indexOf(object->children, child.getInternalPtr());
	if(index == object->children.size()) return false;
	moveItem(object->children, index, raise);
	markControlsChanged();
	return true;
}

bool Control::raiseChild(Control &child) {
	CONTROL_OBJECT();
	return moveChild(object, child, true);
}

bool Control::lowerChild(Control &child) {
	CONTROL_OBJECT();
	return moveChild(object, child, false);
}

bool Control::removeChild(Control &child) {
	CONTROL_OBJECT();
	ControlObject *item = Access::get<ControlObject>(child);
	if(object == nullptr || item == nullptr || Access::get<ControlObject>(item->parent) != object) return false;
	// Provides the handle that detachControl() expects its caller to hold.
	Control kept = child;
	detachControl(item);
	return true;
}

void Control::releaseChildren() {
	CONTROL_OBJECT();
	if(object == nullptr) return;
	// The handles are dropped when this local goes out of scope, after all parent links are
	// cleared. Children held elsewhere live on without a parent.
	std::vector<Control> old = std::move(object->children);
	object->children.clear();
	for(Control &child : old) {
		if(ControlObject *item = Access::get<ControlObject>(child)) item->parent = Access::empty<Control>();
	}
	markControlsChanged();
}

uint32_t Control::findChild(const Control &child) const {
	CONTROL_OBJECT(const);
	if(object == nullptr || !child.isValidPtr()) return String::Maxu32;
	size_t index = indexOf(object->children, child.getInternalPtr());
	return index < object->children.size() ? uint32_t(index) : String::Maxu32;
}

bool Control::isChild(const Control &child, bool hierarchy) const {
	CONTROL_OBJECT(const);
	const ControlObject *item = Access::get<ControlObject>(child);
	// A control isn't its own child; isAncestorOf() would count it as one.
	if(object == nullptr || item == nullptr || item == object) return false;
	if(!hierarchy) return Access::get<ControlObject>(item->parent) == object;
	// With hierarchy set, a descendant at any depth counts, found by climbing from the child.
	return isAncestorOf(object, item);
}

Array<Control> Control::getChildren() const {
	CONTROL_OBJECT(const);
	Array<Control> ret;
	if(object == nullptr) return ret;
	ret.reserve(uint32_t(object->children.size()));
	for(const Control &child : object->children) ret.append(child);
	return ret;
}

Control Control::getChild(uint32_t index) const {
	CONTROL_OBJECT(const);
	if(object == nullptr || !checkIndex("Control::getChild()", index, object->children.size())) return Access::empty<Control>();
	return object->children[index];
}

// The first match wins: disabled, then pressed, then focused. A disabled control therefore never
// reports pressed, even while it is tracked.
Control::State Control::getState() const {
	CONTROL_OBJECT(const);
	if(object == nullptr) return StateUnknown;
	if(object->disabled || isParentDisabled()) return StateDisabled;
	if(const RootPart *root = partOf<RootPart>(const_cast<ControlObject *>(topOf(object)))) {
		// Slot 0 counts only during a grab; without one, the control is focused only if slot 1 or
		// 2 also holds it. Outside a tree with a root, an enabled state is plain StateNormal.
		if(root->tracked[0].getInternalPtr() == object && root->grab) return StatePressed;
		if(root->tracked[1].getInternalPtr() == object || root->tracked[2].getInternalPtr() == object) return StateFocused;
	}
	return StateNormal;
}

} // namespace Kalvoren
