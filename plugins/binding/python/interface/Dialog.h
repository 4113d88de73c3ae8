// What the seven native dialogs share, stated once: the position setter with its getters, the text
// members (a str first, then an exact String), run with the class's default flags, and the four
// constructor forms of the dialogs made from two texts. Each dialog's file lists its members as
// rows of these, in its registration order, with its own heads and lines:
//
//	constexpr auto DialogMessage_members = classMembers(dialogPosition<DialogMessage, "DialogMessage::setPosition">(),
//		dialogTitle<DialogMessage, "DialogMessage::setTitle">(), ...,
//		dialogRun<DialogMessage, "DialogMessage::run", "(DialogMessage.Flags flags) -> DialogMessage::Result">());
//
// A dialog's getters are accessor rows: a method without arguments and the read-only property of
// the same value. The dialogs are not chained and not subclassable; the bindings keep no state of
// their own, and run keeps the interpreter lock (the engine calls the callbacks on this thread).
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/Accessor.h"
#include "runtime/Callback.h"
#include "runtime/FixedString.h"
#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"
#include "system/String.h"

#include <tuple>

namespace Kalvoren {

// The lines of a text parameter, its str form then its String form, and the types the two take: a
// text, or a file name (runtime/FileName.h) for the file or folder a dialog chose.
template <FixedString Text, FixedString StringText, class Kind = const char *, class StringKind = const String &> struct DialogTextLines {
	static constexpr auto text = Text;
	static constexpr auto string = StringText;
	using Type = Kind;
	using StringType = StringKind;
};
using DialogTitleLines = DialogTextLines<"(const char* title) -> void", "(const String title) -> void">;
using DialogNameLines = DialogTextLines<"(const char* name) -> void", "(const String name) -> void", FileName, const FileNameString &>;
using DialogFilterLines = DialogTextLines<"(const char* filter) -> void", "(const String filter) -> void">;
using DialogMessageLines = DialogTextLines<"(const char* message) -> void", "(const String message) -> void">;

// The lines of the four constructor forms of a dialog made from a title and a second text, and the
// types the second takes, as a text parameter's.
template <FixedString Texts, FixedString StringText, FixedString TextString, FixedString Strings, class Second = DialogTitleLines>
struct DialogConstructorLines {
	static constexpr auto texts = Texts;
	static constexpr auto string_text = StringText;
	static constexpr auto text_string = TextString;
	static constexpr auto strings = Strings;
	using SecondType = typename Second::Type;
	using SecondString = typename Second::StringType;
};
using DialogNameConstructor = DialogConstructorLines<"(const char* title, const char* name)", "(const String title, const char* name)",
	"(const char* title, const String name)", "(const String title, const String name)", DialogNameLines>;
using DialogMessageConstructor = DialogConstructorLines<"(const char* title, const char* message)", "(const String title, const char* message)",
	"(const char* title, const String message)", "(const String title, const String message)">;

// Both texts optional (a missing one is null; no argument at all takes this form), then a String
// title with an optional str, a str title with a String, two Strings.
template <class Dialog, FixedString Class, class Lines> constexpr initproc dialogConstructor() {
	using Second = typename Lines::SecondType;
	using SecondString = typename Lines::SecondString;
	return constructor<Class>(
		overload<Lines::texts, "|ss", nullptr, nullptr>([](const char *title, Second second) { return Dialog(title, second); }),
		overload<Lines::string_text, "O|s", nullptr>([](const String &title, Second second) { return Dialog(title, second); }),
		overload<Lines::text_string, "sO">([](const char *title, SecondString second) { return Dialog(title, second); }),
		overload<Lines::strings, "OO">([](const String &title, SecondString second) { return Dialog(title, second); }));
}

// setPosition, getPositionX and getPositionY with the properties position_x and position_y.
template <class Dialog, FixedString Head> constexpr auto dialogPosition() {
	return std::tuple{
		method<Head>(overload<"(int32_t x, int32_t y) -> void", "ii">([](Dialog &dialog, int32_t x, int32_t y) { dialog.setPosition(x, y); })),
		accessor<"getPositionX", "(void) -> int32_t", "position_x">(memberCall<&Dialog::getPositionX>),
		accessor<"getPositionY", "(void) -> int32_t", "position_y">(memberCall<&Dialog::getPositionY>)};
}

// A text member: its setter, given a str or an exact String object under one keyword, then its
// getter with the property Property. Set calls the engine setter with either.
template <class Dialog, FixedString Head, class Lines, FixedString Getter, FixedString Property, class Set, class Get>
constexpr auto dialogText(Set, Get get) {
	return std::tuple{method<Head>(overload<Lines::text, "s">([](Dialog &dialog, typename Lines::Type text) { Set{}(dialog, text); }),
						  overload<Lines::string, "O">([](Dialog &dialog, typename Lines::StringType text) { Set{}(dialog, text); })),
		accessor<Getter, "(void) -> String", Property>(get)};
}

// The title of every dialog but the menu: setTitle, getTitle and the property title.
template <class Dialog, FixedString Head> constexpr auto dialogTitle() {
	return dialogText<Dialog, Head, DialogTitleLines, "getTitle", "title">(
		[](Dialog &dialog, const auto &title) { dialog.setTitle(title); }, memberCall<&Dialog::getTitle>);
}

// The message of the message box and the progress window: setMessage, getMessage, message.
template <class Dialog, FixedString Head> constexpr auto dialogMessage() {
	return dialogText<Dialog, Head, DialogMessageLines, "getMessage", "message">(
		[](Dialog &dialog, const auto &message) { dialog.setMessage(message); }, memberCall<&Dialog::getMessage>);
}

// The filter and the chosen file of the two file dialogs: setFilter, getFilter, setFile, getFile
// and the properties filter and file. The chosen file is a file name (runtime/FileName.h), given and
// given back.
template <class Dialog, FixedString FilterHead, FixedString FileHead> constexpr auto dialogFile() {
	return std::tuple_cat(dialogText<Dialog, FilterHead, DialogFilterLines, "getFilter", "filter">(
							  [](Dialog &dialog, const auto &filter) { dialog.setFilter(filter); }, memberCall<&Dialog::getFilter>),
		dialogText<Dialog, FileHead, DialogNameLines, "getFile", "file">(
			[](Dialog &dialog, const auto &name) { dialog.setFile(name); }, [](Dialog &dialog) { return fileNameResult(dialog.getFile()); }));
}

// run(flags): the class's DefaultFlags when flags is omitted, any int by its low 32 bits.
template <class Dialog, FixedString Head, FixedString Line> constexpr MethodDef dialogRun() {
	return method<Head>(overload<Line, "|I", Dialog::DefaultFlags>([](Dialog &dialog, typename Dialog::Flags flags) { return dialog.run(flags); }));
}

} // namespace Kalvoren
