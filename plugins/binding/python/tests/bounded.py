"""Work run in a child interpreter whose address space has room for only a little more than it holds
once the module is imported, so that work that takes far more fails there instead of filling the
machine. The child's code sees the module as `kv` and `state()`: the process's size (its address
space), its resident memory and their peak since `reset_peak()`, its count of mappings and the
engine's count of mappings it failed to give back; what it prints last, as JSON, is the result."""
import json
import os
import subprocess
import sys
import textwrap

PREAMBLE = """
import ctypes, gc, json, os, resource, sys
import kalvorend as kv

_engine = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"])
_engine.kalvoren_mapping_faults.restype = ctypes.c_ulonglong


def _status(field):
    with open("/proc/self/status") as lines:
        for line in lines:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no " + field)


def state():
    gc.collect()
    with open("/proc/self/maps") as lines:
        mappings = sum(1 for _ in lines)
    return {"size": _status("VmSize"), "resident": _status("VmRSS"), "peak": _status("VmHWM"), "mappings": mappings,
            "faults": _engine.kalvoren_mapping_faults()}


def reset_peak():
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")


if not %(sanitized)r:
    _pages = int(open("/proc/self/statm").read().split()[0])
    _limit = _pages * resource.getpagesize() + %(room)d
    resource.setrlimit(resource.RLIMIT_AS, (_limit, _limit))
"""


def sanitized():
    """The sanitizers run the tests: they map memory of their own as they go and hold freed blocks
    back for a while, so neither an address-space limit nor the process's size, resident memory or
    mappings tell anything."""
    return "asan" in os.environ.get("LD_PRELOAD", "")


def run(code, *args, room=512 << 20):
    """What code prints last, as JSON, run with args as sys.argv[1:] in a child interpreter with room
    bytes of address space beyond what it holds once the module is imported."""
    script = PREAMBLE % {"sanitized": sanitized(), "room": room} + textwrap.dedent(code)
    done = subprocess.run([sys.executable, "-X", "faulthandler", "-c", script, *map(str, args)], capture_output=True,
                          text=True, timeout=600)
    assert done.returncode == 0, "the child ended with %d:\n%s" % (done.returncode, done.stderr[-4000:])
    return json.loads(done.stdout.strip().splitlines()[-1])
