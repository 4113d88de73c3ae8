#!/usr/bin/env python3
"""Writes the engine's C interface from its table (interface.txt): the header KalvorenC.h and
Functions.cpp, one thin function per table line over the engine declaration the line gives.

Usage: generate.py <interface.txt> <output folder>
"""
import pathlib
import re
import sys

# engine number types: C type and name code
NUMBERS = {
    "bool": ("int32_t", "b"),
    "uint8_t": ("uint8_t", None),
    "uint32_t": ("uint32_t", "u"),
    "int32_t": ("int32_t", "i"),
    "float32_t": ("float", "f"),
    "float64_t": ("double", "f64"),
    "size_t": ("uint64_t", "u64"),
}
# value types whose code is not their capitals
VALUE_CODES = {"BoundBoxf": "bb", "BoundBoxd": "bb", "BoundSpheref": "bs", "BoundSphered": "bs"}


class TableError(Exception):
    pass


def capitals(name):
    return "".join(c for c in name if c.isupper())


def compact(text):
    """A type with single blanks and none before * and &: "const char *const *" -> "const char*const*"."""
    text = re.sub(r"\s+", " ", text.strip())
    return re.sub(r"\s*([*&])\s*", r"\1", text)


class Interface:
    def __init__(self):
        self.enums = set()
        self.values = set()
        self.records = {}
        self.classes = {}  # name -> Class, in table order
        self.callbacks = {}  # qualified name -> Callback

    def c_value(self, name):
        return self.records.get(name, "kv" + name)


class Class:
    def __init__(self, name, base, kind):
        self.name, self.base, self.kind = name, base, kind
        self.functions = []

    @property
    def handle(self):
        return "kv" + self.name


class Callback:
    def __init__(self, owner, name, result, parameters):
        self.name = f"{owner}::{name}"
        self.c_name = f"kv{owner}{name}"
        self.result, self.parameters = result, parameters


def split_parameters(text):
    if not text.strip():
        return []
    parameters = []
    for part in text.split(","):
        match = re.match(r"(.*?)(\w+)\s*$", part.strip())
        if not match or not match.group(1).strip():
            raise TableError(f"a parameter needs a type and a name: {part.strip()!r}")
        parameters.append((compact(match.group(1)), match.group(2)))
    return parameters


class Parameter:
    """One engine parameter: its C parameters, the statements that turn them into the engine
    argument, and its name code."""

    def __init__(self, interface, type_, name):
        self.type, self.name = type_, name
        self.lookup, self.bind, self.after = [], [], []
        bare = type_.removeprefix("const ").rstrip("&*")
        const = type_.startswith("const ")
        self.code = None
        if type_ in NUMBERS:
            ctype, self.code = NUMBERS[type_]
            if type_ == "bool":
                self.c = [f"int32_t c_{name}"]
                self.bind = [f"const bool {name} = c_{name} != 0;"]
            else:
                self.c = [f"{ctype} {name}"]
        elif type_ in interface.enums:
            self.code = capitals(type_)
            self.c = [f"uint32_t c_{name}"]
            self.bind = [f"const {type_} {name} = static_cast<{type_}>(c_{name});"]
        elif type_ == "const char*":
            self.code = "s"
            self.c = [f"const char *{name}"]
        elif type_ == "const String&":
            self.code = "s"
            self.c = [f"const char *c_{name}"]
            self.bind = [f"const String {name}(c_{name});"]
        elif type_ == "bool*":
            self.code = "br"
            self.c = [f"int32_t *c_{name}"]
            self.bind = [f"bool {name}_value = false;", f"bool *{name} = c_{name} != nullptr ? &{name}_value : nullptr;"]
            self.after = [f"if(c_{name} != nullptr) *c_{name} = {name}_value ? 1 : 0;"]
        elif type_ in ("const void*", "const char*const*"):
            self.c = [f"{type_.replace('*', ' *').replace('  ', ' ')}{name}"]
        elif bare in interface.callbacks and type_ == f"const {bare}&":
            callback = interface.callbacks[bare]
            self.c = [f"{callback.c_name} c_{name}", "void *data"]
            self.bind = trampoline(interface, callback, name)
        elif bare in interface.classes and interface.classes[bare].kind in ("handle", "object") and type_.endswith(("&", "*")):
            # a reference takes a handle; a pointer the address of a handle variable, or null
            cls = interface.classes[bare]
            qualifier = "const " if const else ""
            self.code = ("c" if const else "") + capitals(bare)
            if type_.endswith("&"):
                self.c = [f"{cls.handle} c_{name}"]
                self.lookup = [f"{qualifier}{bare} *p_{name} = call.object<{bare}>(c_{name}, \"{name}\");"]
                self.bind = [f"{qualifier}{bare} &{name} = *p_{name};"]
            else:
                self.c = [f"const {cls.handle} *c_{name}"]
                self.lookup = [f"{qualifier}{bare} *{name} = call.pointer<{bare}>(c_{name}, \"{name}\");"]
        elif bare in interface.values and type_ == f"const {bare}&":
            self.code = VALUE_CODES.get(bare, "c" + capitals(bare))
            self.c = [f"const {interface.c_value(bare)} *c_{name}"]
            self.lookup = [f"const {bare} {name} = call.value<{bare}>(c_{name}, \"{name}\");"]
        else:
            raise TableError(f"no C form for the parameter type {type_!r}")


def trampoline(interface, callback, name):
    """The engine callback that calls the C function with the caller's user data last."""
    arguments, passed, lent = [], [], []
    for type_, argument in callback.parameters:
        arguments.append(f"{type_} {argument}")
        if type_ == "bool":
            passed.append(f"{argument} ? 1 : 0")
        elif type_ in NUMBERS or type_ == "const char*":
            passed.append(argument)
        elif type_ in interface.enums:
            passed.append(f"static_cast<uint32_t>({argument})")
        elif type_ in interface.classes:
            lent.append(f"KalvorenC::Lent<{interface.classes[type_].handle}> lent_{argument}(std::move({argument}));")
            passed.append(f"lent_{argument}.handle")
        else:
            raise TableError(f"no C form for the callback argument type {type_!r}")
    passed.append("data")
    call = f"c_{name}({', '.join(passed)})"
    body = " ".join(lent) + (f" return {call} != 0;" if callback.result == "bool" else f" {call};")
    return [f"{callback.name} {name};",
            f"if(c_{name} != nullptr) {name} = {callback.name}([c_{name}, data]({', '.join(arguments)}) {{{body} }});"]


class Result:
    """How an engine result reaches C: its C type, the statements that return it, and the
    failure result."""

    def __init__(self, interface, type_):
        bare = type_.removeprefix("const ").rstrip("&")
        self.output = None
        if type_ == "void":
            self.c, self.fail, self.form = "void", "", "{expr};\n{after}"
        elif type_ in ("bool", "uint8_t"):
            ctype = NUMBERS[type_][0]
            self.c, self.fail, self.form = ctype, "0", "const bool result = {expr};\n{after}\nreturn result ? 1 : 0;"
        elif type_ in NUMBERS:
            self.c, self.fail, self.form = NUMBERS[type_][0], "0", "const auto result = {expr};\n{after}\nreturn result;"
        elif type_ in interface.enums:
            self.c, self.fail = "uint32_t", "0"
            self.form = "const uint32_t result = static_cast<uint32_t>({expr});\n{after}\nreturn result;"
        elif type_ == "const char*":
            self.c, self.fail, self.form = "const char *", '""', "return KalvorenC::text({expr});"
        elif type_ == "void*":
            self.c, self.fail, self.form = "void *", "nullptr", "return {expr};"
        elif bare in interface.records:
            self.c, self.fail, self.form = interface.records[bare], "{}", "return KalvorenC::record({expr});"
        elif bare in interface.classes and interface.classes[bare].kind in ("handle", "object"):
            self.c, self.fail = interface.classes[bare].handle, "nullptr"
            self.form = f"auto result = call.handle<{self.c}>({{expr}});\n{{after}}\nreturn result;"
        elif bare in interface.values and type_ == bare:
            self.c, self.fail = "void", ""
            self.output = f"{interface.c_value(bare)} *c_result"
            self.form = "call.store(c_result, {expr});\n{after}"
        else:
            raise TableError(f"no C form for the result type {type_!r}")


DECLARATION = re.compile(r"^(?P<static>static\s+)?(?P<head>.*?)(?P<method>\w+)\((?P<parameters>.*)\)\s*(?P<const>const)?$")


class Function:
    def __init__(self, interface, cls, name, declaration):
        self.cls, self.name = cls, name
        self.c_name = f"kv{cls.name}_{name}"
        declaration, _, call = declaration.partition("=>")
        match = DECLARATION.match(declaration.strip())
        if not match:
            raise TableError(f"{self.c_name}: not a declaration: {declaration!r}")
        head = match.group("head").strip()
        self.static = bool(match.group("static"))
        self.const = bool(match.group("const"))
        self.method = match.group("method")
        self.constructor = not head and self.method == cls.name
        if not head and not self.constructor:
            raise TableError(f"{self.c_name}: a method needs a result type")
        self.parameters = [Parameter(interface, t, n) for t, n in split_parameters(match.group("parameters"))]
        # numbers given to an engine object are coordinates, sizes and values: never inf or NaN
        if cls.kind in ("handle", "object"):
            for parameter in self.parameters:
                if parameter.type in ("float32_t", "float64_t"):
                    parameter.lookup.append(f'call.finite({parameter.name}, "{parameter.name}");')
        self.result = Result(interface, compact(head) if head else cls.name)
        self.call = call.strip() or None
        self.check_codes()

    def codes(self):
        codes = "c" if self.const and self.cls.kind in ("handle", "object") else ""
        for parameter in self.parameters:
            if parameter.code is None:
                raise TableError(f"{self.c_name}: the parameter type {parameter.type!r} has no name code")
            codes += parameter.code
        return codes

    def check_codes(self):
        base, _, given = self.name.partition("_")
        expected = "new" if self.constructor else self.method
        if given and (base != expected or given != self.codes()):
            raise TableError(f"{self.c_name}: the codes of {expected}({', '.join(p.type for p in self.parameters)}) "
                             f"make {expected}_{self.codes()}")
        if self.constructor and base != "new":
            raise TableError(f"{self.c_name}: a constructor is named new")

    def c_parameters(self):
        parameters = [self.result.output] if self.result.output else []
        if not self.static and not self.constructor:
            if self.cls.kind == "value":
                parameters.append(f"{'const ' if self.const else ''}kv{self.cls.name} *c_self")
            else:
                parameters.append(f"{self.cls.handle} c_self")
        for parameter in self.parameters:
            parameters += parameter.c
        return ", ".join(parameters) or "void"

    def declaration(self, header=False):
        parameters = self.c_parameters()
        if header:
            parameters = re.sub(r"\bc_(\w+)", r"\1", parameters)
        return f"KALVORENC_API {self.result.c}{'' if self.result.c.endswith('*') else ' '}{self.c_name}({parameters})"

    def definition(self):
        cls, lookup, bind, after = self.cls, [], [], []
        if self.result.output:
            lookup.append('call.output(c_result, "result");')
        if not self.static and not self.constructor:
            qualifier = "const " if self.const else ""
            if cls.kind == "value":
                lookup.append(f"{qualifier}{cls.name} self = call.value<{cls.name}>(c_self, \"self\");")
                if not self.const:
                    after.append("call.store(c_self, self);")
            else:
                lookup.append(f"{qualifier}{cls.name} *p_self = call.object<{cls.name}>(c_self, \"self\");")
                bind.append(f"{qualifier}{cls.name} &self = *p_self;")
        for parameter in self.parameters:
            lookup += parameter.lookup
            bind += parameter.bind
            after += parameter.after
        names = ", ".join(p.name for p in self.parameters)
        if self.constructor:
            expr = f"std::in_place_type<{cls.name}>{', ' if names else ''}{names}"
        elif self.call:
            expr = self.call
        elif self.static:
            expr = f"{cls.name}::{self.method}({names})"
        else:
            expr = f"self.{self.method}({names})"
        body = [line for line in self.result.form.format(expr=expr, after="\n".join(after)).split("\n") if line]
        fail = f"return {self.result.fail};".replace("return ;", "return;")
        lines = [f"{self.declaration()} {{", f'\tKalvorenC::Call call("{self.c_name}");', "\ttry {"]
        lines += [f"\t\t{line}" for line in lookup]
        lines.append(f"\t\tif(call.failed()) {fail}")
        lines += [f"\t\t{line}" for line in bind]
        lines += [f"\t\t{line}" for line in body]
        lines += ["\t} catch(...) {", "\t\tcall.exception();", "\t}"]
        if self.result.c != "void":
            lines.append(f"\t{fail}")
        lines.append("}")
        return "\n".join(lines)


class HandleFunction:
    """delete, isOwnerPtr and isValidPtr: written once in the runtime, named here."""

    FORMS = {"delete": ("void", "release"), "isOwnerPtr": ("int32_t", "isOwner"), "isValidPtr": ("int32_t", "isValid")}

    def __init__(self, cls, name):
        self.cls, self.name = cls, name
        self.c_name = f"kv{cls.name}_{name}"
        self.c_result, self.runtime = self.FORMS[name]

    def declaration(self, header=False):
        return f"KALVORENC_API {self.c_result} {self.c_name}({self.cls.handle} self)"

    def definition(self):
        call = f'KalvorenC::{self.runtime}("{self.c_name}", self, &KalvorenC::ClassOf<{self.cls.name}>::info)'
        return f"{self.declaration()} {{ {'' if self.c_result == 'void' else 'return '}{call}; }}"


def parse(path):
    """Two passes: the types and classes first, so a function may name a class declared after it."""
    interface, cls, lines = Interface(), None, []

    def located(number, step):
        try:
            return step()
        except TableError as error:
            raise TableError(f"{path}:{number}: {error}") from None

    def fail(number, message):
        raise TableError(f"{path}:{number}: {message}")

    for number, raw in enumerate(pathlib.Path(path).read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        if raw[0].isspace():
            if cls is None:
                fail(number, "a function line belongs to a class")
            lines.append((number, cls, line.strip()))
        elif words[0] == "enum":
            interface.enums.update(words[1:])
        elif words[0] == "value":
            interface.values.update(words[1:])
        elif words[0] == "record":
            interface.records[words[1]] = words[3]
        else:
            match = re.match(r"class\s+(\w+)\s*(?::\s*(\w+))?\s*(handle|object|value|static)?$", line)
            if not match or (match.group(2) and match.group(2) not in interface.classes):
                fail(number, f"not a class line, or its base comes later: {line!r}")
            name, base, kind = match.group(1), match.group(2), match.group(3) or "handle"
            cls = interface.classes[name] = Class(name, base, kind)
            if kind == "value":
                interface.values.add(name)
    for number, cls, line in lines:
        if line.startswith("callback "):
            match = re.match(r"callback\s+(\w+)\s*=\s*(\w+)\((.*)\)$", line)
            if not match:
                fail(number, f"not a callback line: {line!r}")
            callback = Callback(cls.name, match.group(1), match.group(2), located(number, lambda: split_parameters(match.group(3))))
            interface.callbacks[callback.name] = callback
    for number, cls, line in lines:
        if line.startswith("callback "):
            continue
        if line in HandleFunction.FORMS:
            cls.functions.append(HandleFunction(cls, line))
            continue
        name, _, declaration = line.partition("=")
        if line == "copyPtr":
            declaration = f"{cls.name} copyPtr() const => {cls.name}(self)"
        cls.functions.append(located(number, lambda: Function(interface, cls, name.strip(), declaration.strip())))
    return interface


HEADER = """\
/* The engine's C interface. Generated by generate.py from interface.txt: do not edit.
 *
 * Handles: kv<Class>_new and kv<Class>_copyPtr give a handle that the caller frees once with
 * kv<Class>_delete; a function that gives an engine object gives a handle that the caller frees
 * when kv<Class>_isOwnerPtr says so; a handle the library passes to a callback is the library's.
 * A handle of a derived class is taken where its base's is expected. Truth values are 32-bit
 * integers, non-zero true. Texts come in as NUL-terminated UTF-8, read during the call only (null
 * is the empty text, no name); texts go out as String handles (kvString_get_c, kvString_delete).
 * Values go by pointer, a value result to the caller's storage whose pointer comes first.
 * Numbers given to an engine object (not to a value's operations) are finite: inf and NaN are
 * refused.
 * Callbacks run on the caller's thread within the library's calls, user data last. Bad input
 * (null or deleted handles, handles of another class, null value pointers, indices out of range)
 * gives the failure result and a line in the engine log. */
#pragma once

#include <KalvorenC/Values.h>

#ifdef __cplusplus
extern "C" {
#endif

"""


def c_argument(interface, type_, name):
    if type_ == "bool":
        return f"int32_t {name}"
    if type_ in NUMBERS:
        return f"{NUMBERS[type_][0]} {name}"
    if type_ in interface.enums:
        return f"uint32_t {name}"
    if type_ == "const char*":
        return f"const char *{name}"
    return f"{interface.classes[type_].handle} {name}"


def header(interface):
    lines = [HEADER.rstrip("\n") + "\n"]
    for cls in interface.classes.values():
        if cls.kind in ("handle", "object"):
            lines.append(f"KALVORENC_HANDLE({cls.handle}, {'kv' + cls.base if cls.base else 'kvHandle'})")
    lines.append("")
    for callback in interface.callbacks.values():
        arguments = [c_argument(interface, t, n) for t, n in callback.parameters] + ["void *data"]
        result = "int32_t" if callback.result == "bool" else "void"
        lines.append(f"typedef {result} (*{callback.c_name})({', '.join(arguments)});")
    for cls in interface.classes.values():
        if cls.functions:
            lines.append(f"\n/* {cls.name} */")
            lines += [f"{function.declaration(header=True)};" for function in cls.functions]
    lines += ["", "#ifdef __cplusplus", "}", "#endif", ""]
    return "\n".join(lines)


def source(interface):
    lines = ["// The functions of the engine's C interface. Generated by generate.py from interface.txt: do not edit.",
             '#include "Call.h"', '#include "Special.h"', "", "#include <KalvorenC.h>", "", "#include <utility>", "",
             "using namespace Kalvoren;", "", "namespace KalvorenC {", ""]
    for cls in interface.classes.values():
        if cls.kind in ("handle", "object"):
            base = f"&ClassOf<{cls.base}>::info" if cls.base else "nullptr"
            lines.append(f"template <> struct ClassOf<{cls.name}> {{\n\tusing Base = {cls.base or 'void'};\n"
                         f"\tstatic constexpr ClassInfo info = {{\"{cls.name}\", {base}}};\n}};")
    lines += ["", "} // namespace KalvorenC", "", 'extern "C" {', ""]
    for cls in interface.classes.values():
        for function in cls.functions:
            lines += [function.definition(), ""]
    lines += ['} // extern "C"', ""]
    return "\n".join(lines)


def main():
    table, output = sys.argv[1], pathlib.Path(sys.argv[2])
    try:
        interface = parse(table)
    except TableError as error:
        sys.exit(f"generate.py: {error}")
    (output / "include").mkdir(parents=True, exist_ok=True)
    for path, text in ((output / "include" / "KalvorenC.h", header(interface)), (output / "Functions.cpp", source(interface))):
        if not path.exists() or path.read_text() != text:
            path.write_text(text)


if __name__ == "__main__":
    main()
