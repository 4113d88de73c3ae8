"""The entries that tools/first_use.py writes: a program linked against them instead of a library maps
the library at its first call, and every kind of argument reaches the function on that call."""
import os
import subprocess
import sys
import textwrap

import pytest

TOOLS = os.path.join(os.environ["KALVOREN_SOURCE_DIR"], "engine", "tools")
CC = os.environ.get("KALVOREN_CC", "cc")
CXX = os.environ.get("KALVOREN_CXX", "c++")
NM = os.environ.get("KALVOREN_NM", "nm")
READELF = os.environ.get("KALVOREN_READELF", "readelf")

LIBRARY = r"""
#include <stdarg.h>
int sum_of_ten(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}
double mixed(int a, double x, float y, long b, double z) { return a * x + y * b - z; }
long sum_of_longs(int count, ...) {
    va_list args;
    va_start(args, count);
    long sum = 0;
    for(int i = 0; i < count; i++) sum += va_arg(args, long);
    va_end(args);
    return sum;
}
double sum_of_doubles(int count, ...) {
    va_list args;
    va_start(args, count);
    double sum = 0;
    for(int i = 0; i < count; i++) sum += va_arg(args, double);
    va_end(args);
    return sum;
}
__attribute__((weak)) int weak_one(void) { return 1; }
int data_value = 7;
"""

PROGRAM = r"""
#include <stdio.h>
#include <string.h>
int sum_of_ten(int, int, int, int, int, int, int, int, int, int);
double mixed(int, double, float, long, double);
long sum_of_longs(int, ...);
double sum_of_doubles(int, ...);

static int mapped(void) {
    char line[4096];
    int found = 0;
    FILE *maps = fopen("/proc/self/maps", "r");
    while(fgets(line, sizeof(line), maps)) found |= strstr(line, "libfirstuse.so") != NULL;
    fclose(maps);
    return found;
}

int main(int argc, char **argv) {
    setvbuf(stdout, NULL, _IONBF, 0);
    printf("%d\n", mapped());
    if(argc > 1 && strcmp(argv[1], "double") == 0) { printf("%g\n", sum_of_doubles(3, 0.5, 1.25, 2.0)); return 0; }
    if(argc > 1 && strcmp(argv[1], "mixed") == 0) { printf("%g\n", mixed(2, 1.5, 0.5f, 4, 0.25)); return 0; }
    if(argc > 1 && strcmp(argv[1], "total") == 0) { printf("%ld\n", sum_of_longs(4, 1L, 20L, 300L, 4000L)); return 0; }
    printf("%d\n", sum_of_ten(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    printf("%d\n", mapped());
    printf("%d\n", sum_of_ten(1, 1, 1, 1, 1, 1, 1, 1, 1, 1));
    return 0;
}
"""


@pytest.fixture(scope="module")
def program(tmp_path_factory):
    if not (sys.platform.startswith("linux") and os.uname().machine == "x86_64"):
        pytest.skip("the entries are written for x86-64 Linux")
    folder = tmp_path_factory.mktemp("first_use")
    (folder / "library.c").write_text(LIBRARY)
    (folder / "program.c").write_text(PROGRAM)
    library = folder / "libfirstuse.so"
    subprocess.run([CC, "-shared", "-fPIC", "-O2", "-Wl,-soname,libfirstuse.so", "-o", str(library), str(folder / "library.c")],
                   check=True)
    entries = folder / "entries.cpp"
    subprocess.run([sys.executable, os.path.join(TOOLS, "first_use.py"), NM, READELF, "test_first_use", str(entries),
                    str(library)], check=True)
    built = folder / "program"
    subprocess.run([CXX, "-O2", "-o", str(built), "-x", "c", str(folder / "program.c"), "-x", "c++", str(entries), "-ldl"],
                   check=True)
    return built, folder, entries.read_text()


def run(program, *args, library_path=True):
    built, folder, _ = program
    env = dict(os.environ, LD_LIBRARY_PATH=str(folder)) if library_path else dict(os.environ, LD_LIBRARY_PATH="")
    return subprocess.run([str(built), *args], env=env, capture_output=True, text=True, timeout=60)


def test_the_library_is_mapped_at_the_first_call_and_stack_arguments_arrive(program):
    done = run(program)
    assert done.returncode == 0, done.stderr
    # not mapped before; ten integers (four on the stack) on the first and a later call
    assert done.stdout.split() == ["0", "385", "1", "55"]


@pytest.mark.parametrize("case, printed", [
    ("mixed", "4.75"),     # integers and floating-point numbers in their registers
    ("total", "4321"),     # a variadic call
    ("double", "3.75"),    # a variadic call with its vector-register count in rax
])
def test_every_kind_of_argument_reaches_the_first_call(program, case, printed):
    done = run(program, case)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["0", printed]


def test_only_strong_functions_get_entries(program):
    entries = program[2]
    assert ".globl sum_of_ten\\n" in entries and ".globl sum_of_longs\\n" in entries
    assert "weak_one" not in entries and "data_value" not in entries


def test_a_library_missing_at_the_first_call_ends_the_process_naming_it(program):
    done = run(program, library_path=False)
    assert done.returncode != 0
    assert done.stdout.split() == ["0"]
    assert "Kalvoren: can't load libfirstuse.so:" in done.stderr
