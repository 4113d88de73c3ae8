// A test-only class of the test build for the callbacks of the interface classes. Its static call
// binds a callable to the trampoline of any callback type the interface classes name (the table
// below) and calls the Function as the engine calls it, with engine arguments made from the given
// values, on the script's thread or on a native thread of its own; its two setter rows are rows as
// the interface classes state theirs, and click and copy call back what they bound.
#include <Python.h>

#include <Kalvoren/Dialog.h>
#include <Kalvoren/Handle.h>

#include "graphics/Command.h"
#include "graphics/Device.h"
#include "graphics/Pipeline.h"
#include "interface/Canvas.h"
#include "interface/Control.h"
#include "runtime/Callback.h"
#include "runtime/FixedString.h"
#include "runtime/HandleType.h"
#include "runtime/Tables.h"
#include "runtime/Wrapper.h"
#include "system/String.h"
#include "values/Color.h"

#include <cstring>
#include <optional>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Kalvoren {

namespace {

struct CallbackProbeState : SharedObject {
	ControlRect::ClickedCallback clicked;
	ControlRoot::CopyCallback copied;
	SharedObject *clone() const override {
		CallbackProbeState *copy = new CallbackProbeState;
		copy->clicked = clicked;
		copy->copied = copied;
		return copy;
	}
};

} // namespace

class CallbackProbe : public HandleBase {
public:
	CallbackProbe() : HandleBase(new CallbackProbeState) {}
	CallbackProbe clonePtr() const {
		CallbackProbeState *state = get<CallbackProbeState>();
		return CallbackProbe(state != nullptr ? state->clone() : nullptr);
	}
	void setClickedCallback(const ControlRect::ClickedCallback &func) {
		if(CallbackProbeState *state = get<CallbackProbeState>()) state->clicked = func;
	}
	void setCopyCallback(const ControlRoot::CopyCallback &func) {
		if(CallbackProbeState *state = get<CallbackProbeState>()) state->copied = func;
	}
	void click(ControlRect &rect) {
		if(CallbackProbeState *state = get<CallbackProbeState>()) state->clicked(rect);
	}
	void copy(ControlRoot &root, const char *text) {
		if(CallbackProbeState *state = get<CallbackProbeState>()) state->copied(root, text);
	}

private:
	explicit CallbackProbe(SharedObject *object) : HandleBase(object) {}
};

} // namespace Kalvoren

KALVOREN_HANDLE_DECLARE(CallbackProbe)

namespace Kalvoren {

namespace {

// Every callback type of the canvas, control and dialog classes, by the name their lines give it,
// with the engine Function it stands for and the conversion of its arguments where the class's
// setter row states one.
template <FixedString Name, class Callback, class Conversion = PyCallbackArguments> struct Row;
template <FixedString Name, class Of, class Conversion> struct Row<Name, Function<Of>, Conversion> {
	static constexpr auto name = Name;
	using Signature = Of;
	using Trampoline = PyCallback<Of, Conversion>;
};

using Callbacks = std::tuple<
	Row<"CanvasElement.DrawCallback", CanvasElement::DrawCallback>,
	Row<"Canvas.BeginCallback", Canvas::BeginCallback>,
	Row<"Canvas.CreateCallback", Canvas::CreateCallback>,
	Row<"Canvas.DrawCallback", Canvas::DrawCallback>,
	Row<"Canvas.PipelineCallback", Canvas::PipelineCallback>,
	Row<"ControlButton.ClickedCallback", ControlButton::ClickedCallback>,
	Row<"ControlButton.PressedCallback", ControlButton::PressedCallback>,
	Row<"ControlButton.ReleasedCallback", ControlButton::ReleasedCallback>,
	Row<"ControlCheck.ClickedCallback", ControlCheck::ClickedCallback>,
	Row<"ControlCombo.ChangedCallback", ControlCombo::ChangedCallback>,
	Row<"ControlCombo.ClickedCallback", ControlCombo::ClickedCallback>,
	Row<"ControlDialog.UpdatedCallback", ControlDialog::UpdatedCallback>,
	Row<"ControlEdit.ChangedCallback", ControlEdit::ChangedCallback>,
	Row<"ControlEdit.ClickedCallback", ControlEdit::ClickedCallback>,
	Row<"ControlEdit.ReturnedCallback", ControlEdit::ReturnedCallback>,
	Row<"ControlGroup.ClickedCallback", ControlGroup::ClickedCallback>,
	Row<"ControlRect.ClickedCallback", ControlRect::ClickedCallback>,
	Row<"ControlRect.PressedCallback", ControlRect::PressedCallback>,
	Row<"ControlRect.ReleasedCallback", ControlRect::ReleasedCallback>,
	Row<"ControlRoot.CopyCallback", ControlRoot::CopyCallback, PyCallbackTextArguments<pyCopiedText>>,
	Row<"ControlRoot.PasteCallback", ControlRoot::PasteCallback>,
	Row<"ControlScroll.ChangedCallback", ControlScroll::ChangedCallback>,
	Row<"ControlScroll.ClickedCallback", ControlScroll::ClickedCallback>,
	Row<"ControlSlider.ChangedCallback", ControlSlider::ChangedCallback>,
	Row<"ControlSlider.ClickedCallback", ControlSlider::ClickedCallback>,
	Row<"ControlSlider.FormatCallback", ControlSlider::FormatCallback>,
	Row<"ControlSlider.PressedCallback", ControlSlider::PressedCallback>,
	Row<"ControlSlider.ReleasedCallback", ControlSlider::ReleasedCallback>,
	Row<"ControlTree.ChangedCallback", ControlTree::ChangedCallback>,
	Row<"ControlTree.ClickedCallback", ControlTree::ClickedCallback>,
	Row<"ControlTree.DraggedCallback", ControlTree::DraggedCallback>,
	Row<"ControlTree.DroppedCallback", ControlTree::DroppedCallback>,
	Row<"ControlTree.ExpandedCallback", ControlTree::ExpandedCallback>,
	Row<"ControlTree.SelectedCallback", ControlTree::SelectedCallback>,
	Row<"DialogColor.ChangedCallback", DialogColor::ChangedCallback>,
	Row<"DialogColor.UpdateCallback", DialogColor::UpdateCallback>,
	Row<"DialogDirectory.UpdateCallback", DialogDirectory::UpdateCallback>,
	Row<"DialogFileOpen.UpdateCallback", DialogFileOpen::UpdateCallback>,
	Row<"DialogFileSave.UpdateCallback", DialogFileSave::UpdateCallback>,
	Row<"DialogMenu.UpdateCallback", DialogMenu::UpdateCallback>,
	Row<"DialogMessage.UpdateCallback", DialogMessage::UpdateCallback>,
	Row<"DialogMenu.ChangedCallback", DialogMenu::ChangedCallback>,
	Row<"DialogMenu.ClickedCallback", DialogMenu::ClickedCallback>>;

// Calls action.template operator()<Row>() with the row of the name; false when none has it.
template <class Action> bool callbackNamed(const char *name, Action &&action) {
	auto visit = [&]<class... Rows>(std::tuple<Rows...> *) {
		return ((std::strcmp(Rows::name.text, name) == 0 ? (action.template operator()<Rows>(), true) : false) || ...);
	};
	return visit(static_cast<Callbacks *>(nullptr));
}

// An engine argument from a Python value: a flag from any object, numbers from numbers, a text
// from None (no text) or bytes (taken as they are, so a test can hand over text that is not
// UTF-8), engine objects and values from objects of their class.
template <class Arg> bool engineArgument(PyObject *item, std::optional<Arg> &value) {
	if constexpr(std::is_same_v<Arg, bool>) {
		int truth = PyObject_IsTrue(item);
		if(truth < 0) return false;
		value = truth != 0;
	} else if constexpr(std::is_integral_v<Arg>) {
		unsigned long number = PyLong_AsUnsignedLongMask(item);
		if(PyErr_Occurred() != nullptr) return false;
		value = static_cast<Arg>(number);
	} else if constexpr(std::is_floating_point_v<Arg>) {
		double number = PyFloat_AsDouble(item);
		if(PyErr_Occurred() != nullptr) return false;
		value = static_cast<Arg>(number);
	} else if constexpr(std::is_same_v<Arg, const char *>) {
		if(item == Py_None) {
			value = nullptr;
		} else if(PyBytes_Check(item)) {
			value = PyBytes_AS_STRING(item);
		} else {
			PyErr_SetString(PyExc_TypeError, "CallbackProbe: a text is None or bytes");
			return false;
		}
	} else {
		if(!PyType<Arg>::check(item)) {
			PyErr_Format(PyExc_TypeError, "CallbackProbe: %s is not an argument of this callback", Py_TYPE(item)->tp_name);
			return false;
		}
		const Arg &given = PyType<Arg>::get(item);
		if(PyErr_Occurred() != nullptr) return false;
		value.emplace(given);
	}
	return true;
}

// What the engine received, kept per call: a flag, a text, or nothing.
template <class Result> using Kept = std::conditional_t<std::is_same_v<Result, String>, String, unsigned char>;
template <class Result> PyObject *scriptResult(const Kept<Result> &result) {
	if constexpr(std::is_void_v<Result>) Py_RETURN_NONE;
	else if constexpr(std::is_same_v<Result, bool>) return PyBool_FromLong(result);
	else return pyStringResult(result);
}

template <class Signature> struct ProbeCall;
template <class R, class... Args> struct ProbeCall<R(Args...)> {
	// The results of the calls, as a tuple (None for a callback without result).
	template <class Trampoline> static PyObject *run(PyObject *func, PyObject *args, uint32_t times, bool thread) {
		if(!Trampoline::check(func)) {
			PyErr_SetString(PyExc_TypeError, "CallbackProbe: the callback is not callable");
			return nullptr;
		}
		if(!PyTuple_Check(args) || PyTuple_GET_SIZE(args) != Py_ssize_t(sizeof...(Args))) {
			PyErr_Format(PyExc_TypeError, "CallbackProbe: the callback takes %d arguments", int(sizeof...(Args)));
			return nullptr;
		}
		std::tuple<std::optional<Args>...> values;
		bool converted = std::apply(
			[&](auto &...value) {
				Py_ssize_t index = 0;
				return (engineArgument(PyTuple_GET_ITEM(args, index++), value) && ...);
			},
			values);
		if(!converted) return nullptr;
		Function<R(Args...)> function = Trampoline::bind(func);
		std::vector<Kept<R>> results;
		auto calls = [&] {
			for(uint32_t i = 0; i < times; i++) {
				std::apply(
					[&](auto &...value) {
						if constexpr(std::is_void_v<R>) {
							function(*value...);
							results.push_back(0);
						} else {
							results.push_back(function(*value...));
						}
					},
					values);
			}
		};
		if(thread) {
			// the engine's own thread: the trampolines take the lock themselves
			Py_BEGIN_ALLOW_THREADS
			std::thread worker(calls);
			worker.join();
			Py_END_ALLOW_THREADS
		} else {
			calls();
		}
		PyObject *tuple = PyTuple_New(Py_ssize_t(results.size()));
		for(size_t i = 0; tuple != nullptr && i < results.size(); i++) {
			PyObject *item = scriptResult<R>(results[i]);
			if(item == nullptr) Py_CLEAR(tuple);
			else PyTuple_SET_ITEM(tuple, Py_ssize_t(i), item);
		}
		return tuple;
	}
};

constexpr initproc CallbackProbe_init = constructor<"CallbackProbe">(overload<"(void)">([] { return CallbackProbe(); }));

constexpr MethodDef CallbackProbe_methods[] = {
	staticMethod<"CallbackProbe::types">(overload<"(void) -> PyObject*">([]() -> PyObject * {
		PyObject *names = PyTuple_New(std::tuple_size_v<Callbacks>);
		std::apply(
			[&](auto... rows) {
				Py_ssize_t index = 0;
				((names != nullptr ? PyTuple_SET_ITEM(names, index++, PyUnicode_FromString(decltype(rows)::name.text)) : void()), ...);
			},
			Callbacks{});
		return names;
	})),
	staticMethod<"CallbackProbe::call">(
		overload<"(const char* type, PyObject* func, PyObject* args, uint32_t times, bool thread) -> PyObject*", "sOO|Ii", 1u, false>(
			[](const char *type, PyObject *func, PyObject *args, uint32_t times, bool thread) -> PyObject * {
				if(times > 16) {
					PyErr_SetString(PyExc_ValueError, "CallbackProbe: at most 16 calls");
					return nullptr;
				}
				PyObject *result = nullptr;
				bool found = callbackNamed(type, [&]<class Found>() {
					result = ProbeCall<typename Found::Signature>::template run<typename Found::Trampoline>(func, args, times, thread);
				});
				if(!found) PyErr_Format(PyExc_KeyError, "CallbackProbe: no callback type %s", type);
				return result;
			})),
	callbackSetter<"CallbackProbe::setClickedCallback", "ControlRect.ClickedCallback", &CallbackProbe::setClickedCallback>(),
	callbackSetter<"CallbackProbe::setCopyCallback", "ControlRoot.CopyCallback", &CallbackProbe::setCopyCallback,
		PyCallbackTextArguments<pyCopiedText>>(),
	method<"CallbackProbe::click">(overload<"(ControlRect rect) -> void", "O">([](CallbackProbe &probe, ControlRect &rect) { probe.click(rect); })),
	method<"CallbackProbe::copy">(overload<"(ControlRoot root, const char* text) -> void", "Os">(
		[](CallbackProbe &probe, ControlRoot &root, const char *text) { probe.copy(root, text); })),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, CallbackProbe, {.init = CallbackProbe_init, .methods = CallbackProbe_methods})
