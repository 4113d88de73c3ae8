// Test-only classes of the test build for the family frame: a chain of five levels as deep as the
// longest chain of the interface classes (ProbeWidgetWindow of ProbeWidgetDialog, of
// ProbeWidgetPanel, of ProbeWidgetRect, of ProbeWidget) and a second branch beside it
// (ProbeWidgetText of ProbeWidget). The engine side journals every conversion with the class of
// the part it was given, and shares the engine object only when it was made as the class converted
// to or as one derived from it.
#include <Python.h>

#include <Kalvoren/Handle.h>
#include <Kalvoren/Journal.h>

#include "runtime/Accessor.h"
#include "runtime/Family.h"
#include "runtime/Tables.h"

#include <type_traits>

namespace Kalvoren {

enum ProbeWidgetKind : uint32_t { KindWidget, KindText, KindRect, KindPanel, KindDialog, KindWindow };

namespace {

constexpr const char *probe_widget_names[] = {"ProbeWidget", "ProbeWidgetText", "ProbeWidgetRect", "ProbeWidgetPanel", "ProbeWidgetDialog",
	"ProbeWidgetWindow"};
constexpr ProbeWidgetKind probe_widget_bases[] = {KindWidget, KindWidget, KindWidget, KindRect, KindPanel, KindDialog};

struct ProbeWidgetState : SharedObject {
	ProbeWidgetKind made;
	int32_t value = 0;
	explicit ProbeWidgetState(ProbeWidgetKind made) : made(made) {}
	SharedObject *clone() const override {
		ProbeWidgetState *copy = new ProbeWidgetState(made);
		copy->value = value;
		return copy;
	}
};

} // namespace

class ProbeWidget : public HandleBase {
public:
	static constexpr ProbeWidgetKind kind = KindWidget;
	ProbeWidget() : ProbeWidget(KindWidget) {}
	ProbeWidget clonePtr() const { return ProbeWidget(cloneState()); }
	int32_t getValue() const {
		ProbeWidgetState *state = get<ProbeWidgetState>();
		return state != nullptr ? state->value : -1;
	}
	void setValue(int32_t value) {
		if(ProbeWidgetState *state = get<ProbeWidgetState>()) state->value = value;
	}
	// the class the engine object was made as, "" without one
	const char *getMadeAs() const {
		ProbeWidgetState *state = get<ProbeWidgetState>();
		return state != nullptr ? probe_widget_names[state->made] : "";
	}

protected:
	explicit ProbeWidget(ProbeWidgetKind made) : HandleBase(new ProbeWidgetState(made)) {}
	explicit ProbeWidget(SharedObject *object) : HandleBase(object) {}
	// the conversion to `to` from a part of class `from`
	ProbeWidget(ProbeWidget &other, ProbeWidgetKind to, ProbeWidgetKind from) {
		Journal::record("%s(%s&)", probe_widget_names[to], probe_widget_names[from]);
		if(other.madeAs(to)) HandleBase::operator=(other);
	}
	// a new object under a parent, as the interface classes' parent forms make one
	ProbeWidget(ProbeWidget &parent, ProbeWidgetKind made, int32_t value) : ProbeWidget(made) {
		Journal::record("%s(parent %s, %d)", probe_widget_names[made], parent.getMadeAs(), value);
		setValue(value);
	}
	SharedObject *cloneState() const {
		ProbeWidgetState *state = get<ProbeWidgetState>();
		return state != nullptr ? state->clone() : nullptr;
	}

private:
	bool madeAs(ProbeWidgetKind wanted) const {
		ProbeWidgetState *state = get<ProbeWidgetState>();
		if(state == nullptr) return false;
		for(ProbeWidgetKind kind = state->made;; kind = probe_widget_bases[kind]) {
			if(kind == wanted) return true;
			if(kind == KindWidget) return false;
		}
	}
};

// What every level adds: its own new objects, and the conversion from each class along its chain.
template <class Base, ProbeWidgetKind Kind> class ProbeWidgetOf : public Base {
public:
	static constexpr ProbeWidgetKind kind = Kind;
	ProbeWidgetOf() : Base(Kind) {}
	template <class From>
		requires std::is_base_of_v<From, Base>
	explicit ProbeWidgetOf(From &other) : Base(other, Kind, From::kind) {}
	ProbeWidgetOf(ProbeWidget &parent, int32_t value) : Base(parent, Kind, value) {}

protected:
	explicit ProbeWidgetOf(ProbeWidgetKind made) : Base(made) {}
	explicit ProbeWidgetOf(SharedObject *object) : Base(object) {}
	ProbeWidgetOf(ProbeWidget &other, ProbeWidgetKind to, ProbeWidgetKind from) : Base(other, to, from) {}
	ProbeWidgetOf(ProbeWidget &parent, ProbeWidgetKind made, int32_t value) : Base(parent, made, value) {}
};

class ProbeWidgetText : public ProbeWidgetOf<ProbeWidget, KindText> {
public:
	using ProbeWidgetOf::ProbeWidgetOf;
	ProbeWidgetText() = default;
	ProbeWidgetText clonePtr() const { return ProbeWidgetText(cloneState()); }
	ProbeWidget getProbeWidget() { return ProbeWidget(*this); }
};

class ProbeWidgetRect : public ProbeWidgetOf<ProbeWidget, KindRect> {
public:
	using ProbeWidgetOf::ProbeWidgetOf;
	ProbeWidgetRect() = default;
	ProbeWidgetRect clonePtr() const { return ProbeWidgetRect(cloneState()); }
	ProbeWidget getProbeWidget() { return ProbeWidget(*this); }
};

class ProbeWidgetPanel : public ProbeWidgetOf<ProbeWidgetRect, KindPanel> {
public:
	using ProbeWidgetOf::ProbeWidgetOf;
	ProbeWidgetPanel() = default;
	ProbeWidgetPanel clonePtr() const { return ProbeWidgetPanel(cloneState()); }
	ProbeWidgetRect getProbeWidgetRect() { return ProbeWidgetRect(*this); }
};

class ProbeWidgetDialog : public ProbeWidgetOf<ProbeWidgetPanel, KindDialog> {
public:
	using ProbeWidgetOf::ProbeWidgetOf;
	ProbeWidgetDialog() = default;
	ProbeWidgetDialog clonePtr() const { return ProbeWidgetDialog(cloneState()); }
	ProbeWidgetPanel getProbeWidgetPanel() { return ProbeWidgetPanel(*this); }
};

class ProbeWidgetWindow : public ProbeWidgetOf<ProbeWidgetDialog, KindWindow> {
public:
	using ProbeWidgetOf::ProbeWidgetOf;
	ProbeWidgetWindow() = default;
	ProbeWidgetWindow clonePtr() const { return ProbeWidgetWindow(cloneState()); }
	ProbeWidgetDialog getProbeWidgetDialog() { return ProbeWidgetDialog(*this); }
};

} // namespace Kalvoren

KALVOREN_HANDLE_DECLARE(ProbeWidget)
KALVOREN_FAMILY_UPCAST(ProbeWidget, getProbeWidget)
KALVOREN_FAMILY_DECLARE(ProbeWidgetText, ProbeWidget)
KALVOREN_FAMILY_DECLARE(ProbeWidgetRect, ProbeWidget)
KALVOREN_FAMILY_UPCAST(ProbeWidgetRect, getProbeWidgetRect)
KALVOREN_FAMILY_DECLARE(ProbeWidgetPanel, ProbeWidgetRect)
KALVOREN_FAMILY_UPCAST(ProbeWidgetPanel, getProbeWidgetPanel)
KALVOREN_FAMILY_DECLARE(ProbeWidgetDialog, ProbeWidgetPanel)
KALVOREN_FAMILY_UPCAST(ProbeWidgetDialog, getProbeWidgetDialog)
KALVOREN_FAMILY_DECLARE(ProbeWidgetWindow, ProbeWidgetDialog)

namespace Kalvoren {

namespace {

constexpr auto ProbeWidget_members = classMembers(
	method<"ProbeWidget::setValue">(overload<"(int32_t value) -> void", "i">([](ProbeWidget &widget, int32_t value) { widget.setValue(value); })),
	accessor<"getValue", "(void) -> int32_t", "value">(memberCall<&ProbeWidget::getValue>),
	accessor<"getMadeAs", "(void) -> const char*", "made_as">(memberCall<&ProbeWidget::getMadeAs>));

// Every level has the same own form, as the interface classes' parent forms.
template <class Widget> constexpr initproc widgetConstructor() {
	return familyConstructor<Widget>(overload<"(ProbeWidget* parent, int32_t value)", "O|i", 0>(
		[](ProbeWidget *parent, int32_t value) { return Widget(*parent, value); }));
}
template <class Widget> constexpr MethodDef widget_methods[] = {familyUpcast<Widget>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeWidget, {.init = constructor<"ProbeWidget">(overload<"(void)">([] { return ProbeWidget(); })),
	.methods = ProbeWidget_members.methods, .getsets = ProbeWidget_members.getsets})
#define KALVOREN_PROBE_WIDGET(Class) \
	KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, Class, {.init = widgetConstructor<Class>(), .methods = widget_methods<Class>})
KALVOREN_PROBE_WIDGET(ProbeWidgetText)
KALVOREN_PROBE_WIDGET(ProbeWidgetRect)
KALVOREN_PROBE_WIDGET(ProbeWidgetPanel)
KALVOREN_PROBE_WIDGET(ProbeWidgetDialog)
KALVOREN_PROBE_WIDGET(ProbeWidgetWindow)
