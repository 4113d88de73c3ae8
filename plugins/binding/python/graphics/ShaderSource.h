// The shader source forms, stated once for Shader and the stage members of the three programs:
// the text forms (a file name or source text, the macro text and the include folders), the SPIR-V
// file and the SPIR-V words. A form whose engine member takes a stage takes a Shader.Type first.
//
// The arguments follow the toolkit's rules: the macro text is absent (String::null), a str (one
// with a NUL does not take the form) or a String object, and anything else ends the call with
// String_get's error; the include folders are file names (runtime/FileName.h): a list or tuple of
// them, or one alone, or None for none (any other object or a wrong item ends the call); the words
// are exactly a list or tuple of ints in the uint32 range.
#pragma once

#include <Kalvoren/Shader.h>

#include "graphics/Graphics.h"
#include "system/String.h"

#include <type_traits>

namespace Kalvoren {

namespace ShaderSourceDetail {

template <class Member> struct MemberOf;
template <class Class, class... Args> struct MemberOf<bool (Class::*)(Args...)> {
	using Receiver = Class;
	static constexpr bool staged = std::is_same_v<std::tuple_element_t<0, std::tuple<Args..., void>>, Shader::Type>;
};

// "(Shader.Type type, " where the member takes a stage, else "("
template <bool Staged> constexpr auto open() {
	if constexpr(Staged) return FixedString{"(Shader.Type type, "};
	else return FixedString{"("};
}
template <bool Staged> constexpr auto keywords() {
	if constexpr(Staged) return FixedString{"type "};
	else return FixedString{""};
}
template <bool Staged> constexpr auto stage() {
	if constexpr(Staged) return FixedString{"I"};
	else return FixedString{""};
}

// the lines, formats and keywords of the forms below
template <bool Staged, FixedString Text>
constexpr auto text_line = join<open<Staged>(), "const char* ", Text, ", const String macros, const char** includes, uint32_t size) -> bool">();
template <bool Staged> constexpr auto text_format = join<stage<Staged>(), "s|OO">();
template <bool Staged, FixedString Text> constexpr auto text_names = join<keywords<Staged>(), Text, " macros includes">();
template <bool Staged> constexpr auto file_line = join<open<Staged>(), "const char* name) -> bool">();
template <bool Staged> constexpr auto file_format = join<stage<Staged>(), "s">();
template <bool Staged> constexpr auto words_line = join<open<Staged>(), "Array<uint32_t> data) -> bool">();
template <bool Staged> constexpr auto words_format = join<stage<Staged>(), "O">();

} // namespace ShaderSourceDetail

// load, create, loadGLSL, createGLSL and their program forms: Text names the text parameter
// ("name" of a file, taken as a FileName, or "src"). A compile waits for the compiler process,
// without the lock.
template <FixedString Head, FixedString Text, auto Member> constexpr MethodDef shaderTextForm() {
	using Of = ShaderSourceDetail::MemberOf<decltype(Member)>;
	using Receiver = typename Of::Receiver;
	using Source = std::conditional_t<WrapperDetail::sameText(Text.text, Text.length(), "name"), FileName, const char *>;
	constexpr auto &line = ShaderSourceDetail::text_line<Of::staged, Text>;
	constexpr auto &format = ShaderSourceDetail::text_format<Of::staged>;
	constexpr auto &names = ShaderSourceDetail::text_names<Of::staged, Text>;
	if constexpr(Of::staged) {
		return method<Head>(overload<line, format, Keywords<sizeof(names.text)>(names.text), nullptr, nullptr>(
			withoutLock<always>([](Receiver &object, Shader::Type type, Source text, const String &macros, FileNameList &includes) {
				return (object.*Member)(type, text, macros, includes.get(), includes.size());
			})));
	} else {
		return method<Head>(overload<line, format, Keywords<sizeof(names.text)>(names.text), nullptr, nullptr>(
			withoutLock<always>([](Receiver &object, Source text, const String &macros, FileNameList &includes) {
				return (object.*Member)(text, macros, includes.get(), includes.size());
			})));
	}
}

// loadSPIRV and its program form: a file of SPIR-V words, which may be a pipe.
template <FixedString Head, auto Member> constexpr MethodDef shaderFileForm() {
	using Of = ShaderSourceDetail::MemberOf<decltype(Member)>;
	using Receiver = typename Of::Receiver;
	constexpr auto &line = ShaderSourceDetail::file_line<Of::staged>;
	constexpr auto &format = ShaderSourceDetail::file_format<Of::staged>;
	if constexpr(Of::staged) {
		return method<Head>(overload<line, format>(
			withoutLock([](Receiver &object, Shader::Type type, FileName name) { return (object.*Member)(type, name); })));
	} else {
		return method<Head>(overload<line, format>(withoutLock([](Receiver &object, FileName name) { return (object.*Member)(name); })));
	}
}

// createSPIRV and its program form: the words themselves.
template <FixedString Head, auto Member> constexpr MethodDef shaderWordsForm() {
	using Of = ShaderSourceDetail::MemberOf<decltype(Member)>;
	using Receiver = typename Of::Receiver;
	constexpr auto &line = ShaderSourceDetail::words_line<Of::staged>;
	constexpr auto &format = ShaderSourceDetail::words_format<Of::staged>;
	if constexpr(Of::staged) {
		return method<Head>(overload<line, format>(
			[](Receiver &object, Shader::Type type, const Array<uint32_t> &data) { return (object.*Member)(type, data); }));
	} else {
		return method<Head>(overload<line, format>([](Receiver &object, const Array<uint32_t> &data) { return (object.*Member)(data); }));
	}
}

} // namespace Kalvoren
