#!/usr/bin/env python3
"""GLSL compiles of Shader.createGLSL against glslangValidator on one 200-line compute shader.

Usage: PYTHONPATH=<build>/python /usr/bin/python3 benchmarks/shader_bench.py [compiles]

Both run Debian's glslang on the same source. The module compiles in its compiler process, which
starts with the first compile of the program (the first row) and then serves every compile (the
second row); a script without the module would run glslangValidator once per source. Prints
milliseconds per compile, the best of the runs, and how many times faster the module is.
"""
import os
import subprocess
import sys
import tempfile
import time

import kalvorend as kv

HEAD = """#version 460
layout(local_size_x = 64) in;
layout(std430, binding = 0) readonly buffer Input { vec4 items[]; } source;
layout(std430, binding = 1) writeonly buffer Output { vec4 items[]; } target;
layout(std140, binding = 2) uniform Parameters { mat4 transform; vec4 scale; uint count; float time; } parameters;
shared vec4 tile[64];
"""

STEP = """
vec4 step{i}(vec4 value, uint index) {{
\tfloat phase = parameters.time * {f:.3f} + float(index) * 0.{i}1;
\tvec4 turned = parameters.transform * value;
\tturned.xyz = mix(turned.xyz, normalize(turned.xyz + vec3(0.{i}, 1.0, 2.0)), 0.25);
\tfor(int k = 0; k < {k}; k++) {{
\t\tturned = turned * parameters.scale + vec4(sin(phase + float(k)), cos(phase), 0.0, 1.0);
\t}}
\treturn clamp(turned, vec4(-{f:.1f}), vec4({f:.1f}));
}}
"""

MAIN = """
void main() {{
\tuint index = gl_GlobalInvocationID.x;
\tif(index >= parameters.count) return;
\tvec4 value = source.items[index];
\ttile[gl_LocalInvocationIndex] = value;
\tbarrier();
\tvec4 neighbour = tile[(gl_LocalInvocationIndex + 1u) % 64u];
{calls}
\ttarget.items[index] = value + neighbour * 0.5;
}}
"""


def shader(steps=16):
    functions = "".join(STEP.format(i=i, f=1.0 + i, k=2 + i % 3) for i in range(steps))
    calls = "".join(f"\tvalue = step{i}(value, index);\n" for i in range(steps))
    return HEAD + functions + MAIN.format(calls=calls)


def best(run, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        assert run()
        times.append(time.perf_counter() - start)
    return min(times) * 1e3


def main():
    repeat = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    source = shader()
    print(f"source: {source.count(chr(10))} lines of GLSL")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bench.comp")
        with open(path, "w") as file:
            file.write(source)

        def validator():
            done = subprocess.run(["glslangValidator", "-V", path, "-o", os.path.join(folder, "bench.spv")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return done.returncode == 0

        def module():
            return kv.Shader().createGLSL(kv.Shader.TypeCompute, source) == 1

        first = best(module, 1)
        ours = best(module, repeat)
        theirs = best(validator, repeat)
    print(f"{'':<28}{'module ms':>11}{'glslangValidator ms':>21}{'faster':>9}")
    print(f"{'first compile of a program':<28}{first:>11.2f}{theirs:>21.2f}{theirs / first:>8.1f}x")
    print(f"{'each further compile':<28}{ours:>11.2f}{theirs:>21.2f}{theirs / ours:>8.1f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
