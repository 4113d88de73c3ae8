#!/usr/bin/env python3
"""Writes entries into shared libraries that are looked up on first use rather than at load.

Usage: first_use.py <nm> <readelf> <prefix> <output.cpp> <library file>...

For every function a library exports (strong definitions only: the weak ones are template and
inline code the caller has its own copies of), the output defines a hidden function of the same
name. Its first call loads the library by its SONAME (or finds it loaded), looks the function up
and keeps its address; every later call jumps through the address kept. A program or library that
links the output instead of the library maps none of it until a call needs it; one that links
both (for the library's data) binds none of its calls when it is loaded.

The output is self-contained: its tables, the lookup and the common entry path are named after
the prefix, so several of them can live in one process. x86-64 (System V) only.
"""

import os
import re
import subprocess
import sys

NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


def soname(readelf, path):
    output = subprocess.run([readelf, "-d", path], check=True, capture_output=True, text=True).stdout
    match = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", output)
    if match is None:
        sys.exit(f"{path}: the library names no SONAME")
    return match.group(1)


def functions(nm, path):
    output = subprocess.run([nm, "-D", "--defined-only", path], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in output.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] == "T":
            name = fields[2].split("@")[0]
            if NAME.match(name):
                names.add(name)
    return sorted(names)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '\\0"'


def offsets(names):
    result, offset = [], 0
    for name in names:
        result.append(offset)
        offset += len(name) + 1
    return result


# The lookup: loads the library once, finds the function and keeps its address. A library that
# cannot be loaded or a function it lacks ends the process with the reason: the caller cannot go on
# without the function.
RESOLVE = """
namespace {

std::mutex loading;
void *handles[LibraryCount];

[[noreturn]] void cannotLoad(const char *what, const char *name) {
	const char *reason = dlerror();
	std::fprintf(stderr, "Kalvoren: can't %s %s: %s\\n", what, name, reason != nullptr ? reason : "not found");
	std::abort();
}

} // namespace

extern "C" __attribute__((visibility("hidden"), used)) void *PREFIX_resolve(uint32_t index) noexcept {
	std::lock_guard lock(loading);
	void *address = __atomic_load_n(&PREFIX_slots[index], __ATOMIC_ACQUIRE);
	if(address != nullptr) return address;
	uint32_t library = symbol_libraries[index];
	const char *library_name = library_names + library_offsets[library];
	const char *name = symbol_names + symbol_offsets[index];
	void *&handle = handles[library];
	if(handle == nullptr) {
		handle = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
		if(handle == nullptr) cannotLoad("load", library_name);
	}
	address = dlsym(handle, name);
	if(address == nullptr) cannotLoad("find", name);
	__atomic_store_n(&PREFIX_slots[index], address, __ATOMIC_RELEASE);
	return address;
}
"""

# The common path of every function's first call, r11 holding its number: the arguments in
# registers (and rax, the vector-register count of a variadic call) are kept across the lookup,
# then the call goes on to the function found as if it had been called directly.
ENTER = """\
.globl PREFIX_enter
.hidden PREFIX_enter
.type PREFIX_enter, @function
PREFIX_enter:
\tpushq %rbp
\tmovq %rsp, %rbp
\tpushq %rdi
\tpushq %rsi
\tpushq %rdx
\tpushq %rcx
\tpushq %r8
\tpushq %r9
\tpushq %rax
\tsubq $136, %rsp
\tmovdqu %xmm0, 0(%rsp)
\tmovdqu %xmm1, 16(%rsp)
\tmovdqu %xmm2, 32(%rsp)
\tmovdqu %xmm3, 48(%rsp)
\tmovdqu %xmm4, 64(%rsp)
\tmovdqu %xmm5, 80(%rsp)
\tmovdqu %xmm6, 96(%rsp)
\tmovdqu %xmm7, 112(%rsp)
\tmovl %r11d, %edi
\tcall PREFIX_resolve
\tmovq %rax, %r11
\tmovdqu 0(%rsp), %xmm0
\tmovdqu 16(%rsp), %xmm1
\tmovdqu 32(%rsp), %xmm2
\tmovdqu 48(%rsp), %xmm3
\tmovdqu 64(%rsp), %xmm4
\tmovdqu 80(%rsp), %xmm5
\tmovdqu 96(%rsp), %xmm6
\tmovdqu 112(%rsp), %xmm7
\taddq $136, %rsp
\tpopq %rax
\tpopq %r9
\tpopq %r8
\tpopq %rcx
\tpopq %rdx
\tpopq %rsi
\tpopq %rdi
\tpopq %rbp
\tjmpq *%r11
.size PREFIX_enter, .-PREFIX_enter
"""

# One function: its address once found, else the common path with its number.
STUB = """\
.globl {name}
.hidden {name}
.type {name}, @function
{name}:
\tmovq PREFIX_slots+{offset}(%rip), %r11
\ttestq %r11, %r11
\tjz 1f
\tjmpq *%r11
1:\tmovl ${index}, %r11d
\tjmp PREFIX_enter
.size {name}, .-{name}
"""


def asm_lines(text):
    return ['\t"' + line.replace('"', '\\"') + '\\n"' for line in text.splitlines()]


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    nm, readelf, prefix, output = sys.argv[1:5]
    libraries = []  # (soname, real path)
    symbols = []  # (name, library index)
    taken = set()
    for path in sys.argv[5:]:
        real = os.path.realpath(path)
        name = soname(readelf, real)
        if any(name == known for known, _ in libraries):
            continue
        index = len(libraries)
        libraries.append((name, real))
        for function in functions(nm, real):
            if function not in taken:  # the first library that exports a name serves it
                taken.add(function)
                symbols.append((function, index))

    lines = ["// Generated by engine/tools/first_use.py: the entries into"]
    lines += [f"//   {name} ({real})" for name, real in libraries]
    lines += [
        "// which look each function up on its first call.",
        "#include <dlfcn.h>",
        "",
        "#include <cstdint>",
        "#include <cstdio>",
        "#include <cstdlib>",
        "#include <mutex>",
        "",
        'extern "C" {',
        f'__attribute__((visibility("hidden"))) void *PREFIX_slots[{max(len(symbols), 1)}];',
        "}",
        "",
        "namespace {",
        "",
        f"constexpr uint32_t LibraryCount = {max(len(libraries), 1)};",
        "const char library_names[] =",
    ]
    lines += [f"\t{c_string(name)}" for name, _ in libraries] or ['\t""']
    lines[-1] += ";"
    lines.append("const uint32_t library_offsets[] = {" + (", ".join(map(str, offsets(n for n, _ in libraries))) or "0") + "};")
    lines.append("const char symbol_names[] =")
    lines += [f"\t{c_string(name)}" for name, _ in symbols] or ['\t""']
    lines[-1] += ";"
    lines.append("const uint32_t symbol_offsets[] = {" + (", ".join(map(str, offsets(n for n, _ in symbols))) or "0") + "};")
    lines.append("const uint8_t symbol_libraries[] = {" + (", ".join(str(i) for _, i in symbols) or "0") + "};")
    lines += ["", "} // namespace"]
    lines += RESOLVE.splitlines()
    lines += ["", "__asm__(", '\t".pushsection .text\\n"']
    lines += asm_lines(ENTER)
    for index, (name, _) in enumerate(symbols):
        lines += asm_lines(STUB.format(name=name, offset=8 * index, index=index))
    lines += ['\t".popsection\\n"', ");"]
    if len(libraries) > 255:
        sys.exit("at most 255 libraries")
    text = ("\n".join(lines) + "\n").replace("PREFIX", prefix)

    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    previous = None
    if os.path.exists(output):
        with open(output) as existing:
            previous = existing.read()
    if previous != text:
        with open(output, "w") as out:
            out.write(text)


if __name__ == "__main__":
    main()
