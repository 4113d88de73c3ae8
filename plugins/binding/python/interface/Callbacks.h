// The callbacks of the interface classes, in one table: every callback type of the canvas, control
// and dialog classes by the name its setters' lines give it, with the engine Function it stands
// for. A setter is one row of its class's method table:
//
//	interfaceSetter<"ControlRect::setClicked2Callback", "ControlRect.ClickedCallback", &ControlRect::setClicked2Callback>(),
//
// The row builds only when its callback type is in the table and the engine setter takes that
// type's Function. The setter takes one callable, by position or as the keyword func; anything
// that is not callable, None included, fails with "ControlRect::setClicked2Callback(): unknown
// arguments:\n(const ControlRect.ClickedCallback func) -> void\n" and leaves the engine's callback
// as it was. A callable is bound for good: one reference per binding, never given back, since the
// engine may call any copy of the Function as long as it likes. A method that takes a callback
// beside other arguments (setPipeline, DialogMenu.addItem) names the parameter in an ordinary
// overload, where the callable test is part of matching the form:
//
//	overload<"(Pipeline pipeline, const CanvasElement.DrawCallback func) -> void", "OO">(
//		[](ControlRect &rect, Pipeline &pipeline, const InterfaceFunction<"CanvasElement.DrawCallback"> &func) { ... })
//
// When the engine calls back, the trampoline of the type (PyCallback of runtime/Trampoline.h)
// takes the interpreter lock, from whatever thread the engine calls on, and calls the callable
// with new objects: an engine object as an object of exactly the class the signature names (a
// ControlRect for the click of a panel, a CanvasElement for any element, a Command whatever its
// API), numbers as int and float, a flag as the int 0 or 1, a copied text as str (None for none).
// A bool callback gives the engine true only for True itself; a text callback the text of a str
// or of a String object (anything else, and a str that cannot be encoded, give an empty text); an
// exception is printed and cleared and the callback gives false, nothing or an empty text, while
// SystemExit and KeyboardInterrupt end the wrapper's engine call and are raised from it.
#pragma once

#include <Kalvoren/Dialog.h>

#include "graphics/Command.h"
#include "graphics/Device.h"
#include "graphics/Pipeline.h"
#include "interface/Canvas.h"
#include "interface/Control.h"
#include "runtime/Callback.h"
#include "runtime/FixedString.h"
#include "system/String.h"
#include "values/Color.h"

#include <cstring>
#include <tuple>
#include <type_traits>

namespace Kalvoren {

// A copied text reaches the script as str, or None when the engine gives none.
inline PyObject *pyInterfaceText(const char *text) {
	if(text == nullptr) Py_RETURN_NONE;
	return PyUnicode_FromString(text);
}
using InterfaceTextArguments = PyCallbackTextArguments<pyInterfaceText>;

template <FixedString Name, class Callback, class Conversion = PyCallbackArguments> struct InterfaceCallback;
template <FixedString Name, class Signature, class Conversion> struct InterfaceCallback<Name, Function<Signature>, Conversion> {
	static constexpr auto name = Name;
	using Callback = Function<Signature>;
	using Arguments = Conversion;
	using Trampoline = PyCallback<Signature, Conversion>;
	// the parameter type of an overload that takes such a callback
	using Parameter = std::conditional_t<std::is_same_v<Conversion, PyCallbackArguments>, Callback, PyConvertedCallback<Signature, Conversion>>;
};

// The 43 callback types. Types of one signature share one trampoline.
using InterfaceCallbacks = std::tuple<
	InterfaceCallback<"CanvasElement.DrawCallback", CanvasElement::DrawCallback>,
	InterfaceCallback<"Canvas.BeginCallback", Canvas::BeginCallback>,
	InterfaceCallback<"Canvas.CreateCallback", Canvas::CreateCallback>,
	InterfaceCallback<"Canvas.DrawCallback", Canvas::DrawCallback>,
	InterfaceCallback<"Canvas.PipelineCallback", Canvas::PipelineCallback>,
	InterfaceCallback<"ControlButton.ClickedCallback", ControlButton::ClickedCallback>,
	InterfaceCallback<"ControlButton.PressedCallback", ControlButton::PressedCallback>,
	InterfaceCallback<"ControlButton.ReleasedCallback", ControlButton::ReleasedCallback>,
	InterfaceCallback<"ControlCheck.ClickedCallback", ControlCheck::ClickedCallback>,
	InterfaceCallback<"ControlCombo.ChangedCallback", ControlCombo::ChangedCallback>,
	InterfaceCallback<"ControlCombo.ClickedCallback", ControlCombo::ClickedCallback>,
	InterfaceCallback<"ControlDialog.UpdatedCallback", ControlDialog::UpdatedCallback>,
	InterfaceCallback<"ControlEdit.ChangedCallback", ControlEdit::ChangedCallback>,
	InterfaceCallback<"ControlEdit.ClickedCallback", ControlEdit::ClickedCallback>,
	InterfaceCallback<"ControlEdit.ReturnedCallback", ControlEdit::ReturnedCallback>,
	InterfaceCallback<"ControlGroup.ClickedCallback", ControlGroup::ClickedCallback>,
	InterfaceCallback<"ControlRect.ClickedCallback", ControlRect::ClickedCallback>,
	InterfaceCallback<"ControlRect.PressedCallback", ControlRect::PressedCallback>,
	InterfaceCallback<"ControlRect.ReleasedCallback", ControlRect::ReleasedCallback>,
	InterfaceCallback<"ControlRoot.CopyCallback", ControlRoot::CopyCallback, InterfaceTextArguments>,
	InterfaceCallback<"ControlRoot.PasteCallback", ControlRoot::PasteCallback>,
	InterfaceCallback<"ControlScroll.ChangedCallback", ControlScroll::ChangedCallback>,
	InterfaceCallback<"ControlScroll.ClickedCallback", ControlScroll::ClickedCallback>,
	InterfaceCallback<"ControlSlider.ChangedCallback", ControlSlider::ChangedCallback>,
	InterfaceCallback<"ControlSlider.ClickedCallback", ControlSlider::ClickedCallback>,
	InterfaceCallback<"ControlSlider.FormatCallback", ControlSlider::FormatCallback>,
	InterfaceCallback<"ControlSlider.PressedCallback", ControlSlider::PressedCallback>,
	InterfaceCallback<"ControlSlider.ReleasedCallback", ControlSlider::ReleasedCallback>,
	InterfaceCallback<"ControlTree.ChangedCallback", ControlTree::ChangedCallback>,
	InterfaceCallback<"ControlTree.ClickedCallback", ControlTree::ClickedCallback>,
	InterfaceCallback<"ControlTree.DraggedCallback", ControlTree::DraggedCallback>,
	InterfaceCallback<"ControlTree.DroppedCallback", ControlTree::DroppedCallback>,
	InterfaceCallback<"ControlTree.ExpandedCallback", ControlTree::ExpandedCallback>,
	InterfaceCallback<"ControlTree.SelectedCallback", ControlTree::SelectedCallback>,
	InterfaceCallback<"DialogColor.ChangedCallback", DialogColor::ChangedCallback>,
	InterfaceCallback<"DialogColor.UpdateCallback", DialogColor::UpdateCallback>,
	InterfaceCallback<"DialogDirectory.UpdateCallback", DialogDirectory::UpdateCallback>,
	InterfaceCallback<"DialogFileOpen.UpdateCallback", DialogFileOpen::UpdateCallback>,
	InterfaceCallback<"DialogFileSave.UpdateCallback", DialogFileSave::UpdateCallback>,
	InterfaceCallback<"DialogMenu.UpdateCallback", DialogMenu::UpdateCallback>,
	InterfaceCallback<"DialogMessage.UpdateCallback", DialogMessage::UpdateCallback>,
	InterfaceCallback<"DialogMenu.ChangedCallback", DialogMenu::ChangedCallback>,
	InterfaceCallback<"DialogMenu.ClickedCallback", DialogMenu::ClickedCallback>>;

namespace InterfaceCallbackDetail {

template <auto Name> consteval bool sameName(const char *other, size_t length) {
	if(Name.length() != length) return false;
	for(size_t i = 0; i < length; i++) {
		if(Name.text[i] != other[i]) return false;
	}
	return true;
}

template <class Row> struct Found {
	using Type = Row;
};
// Only the row found, or the end of the table, is instantiated.
template <FixedString Name, class Table> struct Find;
template <FixedString Name> struct Find<Name, std::tuple<>> {
	static_assert(Name.length() == 0, "the callback type is one of the table of interface/Callbacks.h");
};
template <FixedString Name, class First, class... Rest>
struct Find<Name, std::tuple<First, Rest...>> : std::conditional_t<sameName<First::name>(Name.text, Name.length()), Found<First>, Find<Name, std::tuple<Rest...>>> {};

} // namespace InterfaceCallbackDetail

// The table's row of a callback type, by its name.
template <FixedString Name> using InterfaceCallbackOf = typename InterfaceCallbackDetail::Find<Name, InterfaceCallbacks>::Type;

// The parameter of an overload that takes a callback of the type (see the top of this file).
template <FixedString Name> using InterfaceFunction = typename InterfaceCallbackOf<Name>::Parameter;

// A callback setter of an interface class: see the top of this file.
template <FixedString Head, FixedString Type, auto Set> constexpr MethodDef interfaceSetter() {
	using Row = InterfaceCallbackOf<Type>;
	static_assert(std::is_same_v<Function<typename CallbackDetail::SetterOf<decltype(Set)>::Callback>, typename Row::Callback>,
		"the engine setter takes the Function of the row's callback type");
	return callbackSetter<Head, Type, Set, typename Row::Arguments>();
}

// Calls action.template operator()<Row>() with the table's row named by a text known only at run
// time; false when no row has that name.
template <class Action> bool pyInterfaceCallbackNamed(const char *name, Action &&action) {
	auto visit = [&]<class... Rows>(std::tuple<Rows...> *) {
		return ((std::strcmp(Rows::name.text, name) == 0 ? (action.template operator()<Rows>(), true) : false) || ...);
	};
	return visit(static_cast<InterfaceCallbacks *>(nullptr));
}

} // namespace Kalvoren
