"""Random stream programs: a seeded generator of small programs in which two to four threads, and children that
they fork, read, write, copy, code, seek, close and reopen shared streams; a runner that runs each program in a
process of its own under a watchdog; and a model of the bytes that each program's log is checked against.

The streams: `File` over regular files, FIFOs, pipes and descriptors that the program keeps, and commands;
`Source` over regular files and FIFOs; `Blob`; `Socket` and `SocketSSL` over loopback to Python peers that feed,
collect or echo records. Every byte a program moves is a numbered, tagged record of its own (a line, and a token)
whose text follows from its tag and number, so that the model knows what each stream holds:

- a source holds, for each time it was opened (its generation), records tagged with its number and that
  generation; reopening opens a new file, FIFO, pipe, command or connection;
- a sink collects the records that the program's writers tag with their thread.

What the model holds a program to, from what the README promises:

- every line, token or string that a read gives whole is one whole record, and no two readers of the parent get
  the same one; each reader gets them in order (also where the records are strings with their length, or zip or
  lz4 blocks, a record each);
- a stream whose reading thread is the only one that reads it, closes it or reopens it gives its bytes in order,
  each once, none lost: every read, copy and codec gives exactly the bytes that come next, and fails (or gives
  fewer bytes) only where the data ended;
- where other threads close or reopen the stream, every byte of each generation is accounted for: each piece
  that a read, copy or codec takes (one that failed too) is of one generation and follows on from what its
  reader took of it before, or begins a generation at its start; nothing more of a generation comes after a read
  that failed or fell short in it (a read that a close cut takes bytes of its own generation only, never of what
  opened after); what a call reports whole is of the size asked for (or up to that generation's end); and the
  generation open at the end comes to its readers whole;
- a record that a write reported written reaches its sink once, whole and in its writer's order, also beside the
  writes of other threads; a write fails only where its stream was closed;
- a SocketSSL's first handshake, which one thread makes while others read and write the socket, succeeds where
  nothing closed it, and their reads and writes move the session's bytes;
- Ctrl-C in the main thread's wait for a peer (a load or a save by name too) ends it with KeyboardInterrupt, also
  where the system hands the signal to another thread;
- a forked child's reads of a read-only file read on from where the parent was without moving the parent, and
  what a child closes, or drops as it ends (however it ends), is its own copy: the parent reads and writes on;
- a close of an open that waits for the other end of a FIFO ends it, and opens nothing that another program
  waiting on the same FIFO sees;
- every program ends (the watchdog ends one that does not, and prints the stacks of its threads).

What the README promises nothing about, the programs leave out: two threads that write one stream where one of them
copies into it (a copy is no item: a held stream, a regular file or a Blob, takes the whole copy in a turn of its
own), plain reads of one stream by several threads, seeks beside other readers, a forked child's reads of a pipe or a socket that its parent reads
too (children read only regular files and memory), and reopens of an echo socket, whose reader would wait for
echoes that went to the connection before.

Known faults of the engine that the generator can produce are switched off unless named in
KALVOREN_STREAM_KNOWN (a list of their names, or 1 for all of them): see KNOWN.
"""
import ctypes
import fcntl
import functools
import gc
import itertools
import json
import multiprocessing
import os
import random
import re
import select
import shutil
import signal
import socket
import ssl
import string
import struct
import subprocess
import sys
import threading
import time
import traceback
import zlib

from stream_items import interrupted_call
from stream_promises import in_wait

# ---- records

ALPHABET = string.ascii_lowercase + string.digits


@functools.lru_cache(maxsize=1 << 16)
def record(tag, number):
    """The text of a record: its tag, its number and a payload of a length and letters that follow from both."""
    length = (number * 37 + len(tag) * 11) % 71
    start = (number * 7 + sum(map(ord, tag))) % len(ALPHABET)
    payload = "".join(ALPHABET[(start + i * 5) % len(ALPHABET)] for i in range(length))
    return "%s-%d-%s" % (tag, number, payload)


def parse(item):
    """The tag and number of a whole record, or None."""
    parts = item.split("-", 2)
    if len(parts) != 3 or not parts[1].isdigit() or str(int(parts[1])) != parts[1]:
        return None
    return (parts[0], int(parts[1])) if record(parts[0], int(parts[1])) == item else None


def source_tag(sid, gen):
    return "s%dg%d" % (sid, gen)


def writer_tag(sid, who):
    return "w%dt%s" % (sid, who)


@functools.lru_cache(maxsize=256)
def content(tag, count):
    """The lines of count records, as text (each byte one character)."""
    return "".join(record(tag, number) + "\n" for number in range(count))


def offset_of(tag, count, number):
    """Where a record begins in the content."""
    return sum(len(record(tag, k)) + 1 for k in range(min(number, count)))


# ---- the generator

# Kinds of streams. Sources hold records; sinks collect what writers write; an echo socket gives back what its
# thread writes; a lonely FIFO has nobody at its other end.
SOURCES = ["file", "file+", "fdfile", "source", "blob", "fifo", "fifosrc", "fdpipe", "command", "socket", "tls"]
SINKS = ["outfile", "outblob", "outfifo", "outcmd", "outsock", "outtls"]
ECHOES = ["echo", "echotls"]
LONELY = ["lonely"]
# kinds whose calls hold the stream (a regular file, memory): a close waits for them, so none is cut
HELD = {"file", "file+", "fdfile", "source", "blob", "outfile", "outblob"}
SEEKABLE = {"file", "file+", "fdfile", "source", "blob"}
# read-only regular files and memory, which a forked child reads as its own
CHILD_READS = {"file", "fdfile", "source", "blob"}
SOCKETS = {"socket", "tls", "outsock", "outtls", "echo", "echotls"}
TLS = {"tls", "outtls", "echotls"}
UNCLOSABLE = {"blob", "outblob"}
NOT_REOPENED = {"blob", "outblob", "echo", "echotls", "lonely"}
MULTI_WRITER = {"outfile", "outblob"}

FOCUSES = {
    "files": ["file", "file+", "fdfile", "source", "blob", "outfile", "outblob"],
    "pipes": ["fifo", "fifosrc", "fdpipe", "command", "outfifo", "outcmd", "lonely"],
    "sockets": ["socket", "tls", "outsock", "outtls", "echo", "echotls"],
    "mixed": SOURCES + SINKS + ECHOES + LONELY,
}

ITEM_READS = ["gets", "readLine", "readToken", "readString"]
# where a copy or a codec writes: a Blob, or a File of a pipe that a thread of the program reads slowly, so that the
# call waits in its writes
DESTINATIONS = ["blob", "pipe"]
# the sizes that copies and codecs ask for (0: to the end), some more than the engine copies a chunk at a time
COPIED = [0, 1, 100, 3000, 50000, 100000]
# the reads of a stream's only reader, whose bytes the model follows exactly
SOLE_READS = ["gets", "readString"]

# Calls of the main thread that wait for a peer that never acts, which Ctrl-C ends with KeyboardInterrupt wherever it
# lands: a write to a pty's slave that no one reads, a pipe's read and write, a socket's read and write
STALLED = ["pty write", "pipe read", "pipe write", "socket read", "socket write"]

# How the records of a source that several threads read may be framed instead of as lines: as strings with their
# length, or as blocks of zip or lz4 (a record each); and the read of one
FRAMED_READS = {"length": "readLength", "zip": "readZip", "lz4": "readLz4"}
# sinks that are never held, whose writes take turns among several writers
TURNED_SINKS = {"outfifo", "outcmd", "outsock", "outtls"}
# loads and saves by name of the main thread that wait for a peer that never acts (a FIFO's other end)
NAMED_STALLED = ["named load", "named save"]

# Faults of the engine that other work mends, which the generator makes only where KALVOREN_STREAM_KNOWN names
# them: (name, what a program does then).
KNOWN = []
KNOWN_NAMES = [name for name, _ in KNOWN]


def known_from(text):
    """The known faults that the text (KALVOREN_STREAM_KNOWN's value) names: 1 for all of them."""
    text = (text or "").strip()
    if text in ("", "0"):
        return frozenset()
    if text == "1":
        return frozenset(KNOWN_NAMES)
    names = frozenset(name for name in text.replace(",", " ").split())
    unknown = names - set(KNOWN_NAMES)
    if unknown:
        raise ValueError("KALVOREN_STREAM_KNOWN names no known fault: %s (known: %s)" % (", ".join(sorted(unknown)), ", ".join(KNOWN_NAMES)))
    return names


def focus_of(seed):
    return list(FOCUSES)[seed % len(FOCUSES)]


def generate(seed, known=frozenset(), sanitized=False):
    """The program of a seed: its streams, the actions of each thread, and what the process does besides. The
    known faults named change only what would meet them: the seed's program is otherwise the same. Under the
    sanitizers, whose runtime (GCC 12's) takes no lock of its allocator across a fork, a child forked while
    another thread allocates finds that lock held for good and waits on it as its thread ends or its
    interpreter frees what it held; the children there end by os._exit instead."""
    rng = random.Random(seed)
    focus = focus_of(seed)
    count = rng.randint(2, 4)
    threads = [[] for _ in range(count)]
    streams = []
    for sid in range(rng.randint(1, 3)):
        kind = rng.choice(FOCUSES[focus])
        spec = {"id": sid, "kind": kind}
        streams.append(spec)
        if kind in SOURCES:
            source_actions(rng, spec, threads, known)
        elif kind in SINKS:
            sink_actions(rng, spec, threads, known)
        elif kind in ECHOES:
            echo_actions(rng, spec, threads, known)
        else:
            lonely_actions(rng, spec, threads)
    for _ in range(rng.choice([0, 0, 1, 1, 2])):
        fork_action(rng, streams, threads, known, sanitized)
    for actions in threads:
        rng.shuffle(actions)
    cut_copies(seed, streams, threads)
    # a timer's signal, whose handler counts, or forks a child that ends at once; a collector's callback that
    # asks each stream whether it is open
    tick, collector, wake = rng.choice([None, None, None, "count", "fork"]), rng.random() < 0.3, rng.random() < 0.7
    # drawn after the rest, so that a seed's program is otherwise as it was before these came: a socket's reopen
    # that hands the descriptor to a program first, and Ctrl-C in the main thread's waits for a peer that never acts
    spec_of = {spec["id"]: spec for spec in streams}
    for action in (action for actions in threads for action in flatten(actions)):
        if action[0] == "reopen" and spec_of[action[1]]["kind"] in SOCKETS and rng.random() < 0.5:
            action[2:] = (action[2:] or ["now", 0]) + ["handed"]
    if rng.random() < 0.35:
        for _ in range(rng.randint(1, 3)):
            threads[0].insert(rng.randint(0, len(threads[0])), ["ctrlc", rng.choice(STALLED), round(rng.uniform(0, 0.03), 4)])
    taking_turns(seed, streams, threads, known)
    return {"seed": seed, "focus": focus, "known": sorted(known), "streams": streams, "threads": threads,
            "tick": tick, "collector": collector, "wake": wake, "sanitized": sanitized}


def source_actions(rng, spec, threads, known):
    sid, kind = spec["id"], spec["kind"]
    # some larger than the engine's blocks of a file read ahead
    spec["count"] = rng.choice([20, 100, 400, 3000] if kind in HELD else [50, 300, 1500])
    if kind not in HELD:
        spec["pace"] = rng.choice(["fast", "slow"])
    spec["role"] = rng.choice(["shared", "sole"])
    everyone = list(range(len(threads)))
    if spec["role"] == "shared":
        for thread in rng.sample(everyone, rng.randint(1, len(everyone))):
            for _ in range(rng.randint(1, 2)):
                threads[thread].append(["items", sid, rng.choice(ITEM_READS), rng.choice([1, 5, 30, 200])])
        others = everyone
    elif rng.random() < 0.25 and kind != "blob":
        # the stream holds its records coded: its only reader decodes them, once each time it is opened
        consumer = rng.choice(everyone)
        spec.update(role="sole", consumer=consumer, coded=rng.choice(["zip", "lz4"]))
        for number in range(rng.randint(1, 2)):
            size = rng.choice([0, 0, 100, 100000])
            threads[consumer].extend(([["reopen", sid]] if number else []) + [["decode", sid, size]])
        # the reopen comes before its decode: the shuffle keeps them together
        if len(threads[consumer]) > 1 and threads[consumer][-2][0] == "reopen":
            threads[consumer][-2:] = [threads[consumer][-2:]]
        others = [thread for thread in everyone if thread != consumer]
    else:
        consumer = rng.choice(everyone)
        spec["consumer"] = consumer
        ops = ["items", "block", "copy", "codec"] + (["seek"] if kind in SEEKABLE else []) + (["reopen"] if kind not in NOT_REOPENED else [])
        for _ in range(rng.randint(1, 4)):
            op = rng.choice(ops)
            if op == "items":
                action = ["items", sid, rng.choice(SOLE_READS), rng.choice([1, 5, 30, 200])]
            elif op == "block":
                action = ["block", sid, rng.choice([1, 7, 100, 4096, 70000]), rng.randint(1, 5)]
            elif op == "copy":
                action = ["copy", sid, rng.choice(["readStream", "writeStream"]), rng.choice(COPIED), rng.choice(DESTINATIONS)]
            elif op == "codec":
                action = ["codec", sid, rng.choice(["zip", "lz4"]), rng.choice(COPIED), rng.choice(DESTINATIONS)]
            elif op == "seek":
                action = ["seek", sid, rng.randrange(spec["count"])]
            else:
                action = ["reopen", sid]
            threads[consumer].append(action)
        others = [thread for thread in everyone if thread != consumer]
    spec["readers"] = sorted({thread for thread, actions in enumerate(threads) for action in flatten(actions) if action[1] == sid})
    if kind not in UNCLOSABLE and others and rng.random() < 0.45:
        for _ in range(rng.randint(1, 2)):
            op = rng.choice(["close", "reopen"]) if kind not in NOT_REOPENED else "close"
            threads[rng.choice(others)].append(interference(rng, op, sid))


def cut_copies(seed, streams, threads):
    """Copies of a stream's only reader that another thread closes and opens again while they run, the stream of a
    pipe, a command or a socket: the copy reports the cut, and the new open's bytes all come to the final drain
    (drawn apart from the rest of the program, so that the programs without one stay as they were)."""
    rng = random.Random("cut copies %d" % seed)
    for spec in streams:
        if spec.get("role") != "sole" or spec.get("coded") or spec["kind"] in HELD or spec["kind"] in NOT_REOPENED or rng.random() >= 0.3:
            continue
        others = [thread for thread in range(len(threads)) if thread != spec["consumer"]]
        if not others:
            continue
        copy = ["copy", spec["id"], rng.choice(["readStream", "writeStream"]), rng.choice([0, 100000]), rng.choice(DESTINATIONS)]
        reopen = ["reopen", spec["id"], "during", rng.choice([0, 0.5, 2, 5]), "copy"]
        for thread, action in ((spec["consumer"], copy), (rng.choice(others), reopen)):
            threads[thread].insert(rng.randint(0, len(threads[thread])), action)


def taking_turns(seed, streams, threads, known):
    """Items that take turns, and Ctrl-C taken elsewhere, drawn apart from the rest (so that the programs stay as
    they were otherwise): writers of several threads on a sink that is never held, the records of a source that
    several threads read framed as strings with their length or as codec blocks, a SocketSSL's first handshake made
    by one thread while others read or write it, and Ctrl-C taken by another thread than the main one, or in the main
    thread's load or save by name."""
    rng = random.Random("taking turns %d" % seed)
    for spec in streams:
        kind, sid = spec["kind"], spec["id"]
        users = [thread for thread, actions in enumerate(threads) if any(action[1] == sid for action in flatten(actions)
                                                                        if action[0] not in ("fork", "ctrlc"))]
        copied_in = any(action[0] == "copyin" and action[1] == sid for actions in threads for action in flatten(actions))
        if kind in TURNED_SINKS and not copied_in and rng.random() < 0.6:
            # a copy into the sink is no item: its writes may part its records among the others'
            for thread in rng.sample(range(len(threads)), rng.randint(1, len(threads))):
                for _ in range(rng.randint(1, 3)):
                    threads[thread].insert(rng.randint(0, len(threads[thread])),
                                           ["write", sid, rng.choice(["puts", "writeString", "write"]), rng.choice([1, 10, 100])])
        if spec.get("role") == "shared" and not spec.get("coded") and rng.random() < 0.5:
            framing = rng.choice(list(FRAMED_READS))
            spec["framing"] = framing
            for action in every_action(threads):
                if action[0] == "items" and action[1] == sid:
                    action[2] = FRAMED_READS[framing]
        if kind in ("tls", "outtls") and rng.random() < 0.6:
            # the handshake of the stream's first connection is a thread's first action, while the others begin theirs
            spec["late"] = True
            others = [thread for thread in range(len(threads)) if thread not in users]
            threads[rng.choice(others or range(len(threads)))].insert(0, ["handshake", sid])
    for action in threads[0]:
        if action[0] == "ctrlc" and rng.random() < 0.5:
            action.append("elsewhere")
    if rng.random() < 0.3:
        for _ in range(rng.randint(1, 2)):
            named = ["ctrlc", rng.choice(NAMED_STALLED), round(rng.uniform(0, 0.03), 4)]
            if rng.random() < 0.5:
                named.append("elsewhere")
            threads[0].insert(rng.randint(0, len(threads[0])), named)


def every_action(threads):
    """Every action of the threads and of the children that they fork."""
    for action in (action for actions in threads for action in flatten(actions)):
        yield action
        if action[0] == "fork":
            yield from every_action([action[3]])


def interference(rng, op, sid):
    """A close or reopen by a thread: at once, or some milliseconds after another thread is inside a call on the
    stream."""
    return [op, sid] + (["during", rng.choice([0, 0.5, 2, 5])] if rng.random() < 0.5 else [])


def sink_actions(rng, spec, threads, known):
    sid, kind = spec["id"], spec["kind"]
    everyone = list(range(len(threads)))
    writers = rng.sample(everyone, rng.randint(1, len(everyone))) if kind in MULTI_WRITER else [rng.choice(everyone)]
    for thread in writers:
        for _ in range(rng.randint(1, 3)):
            if rng.random() < 0.7:
                threads[thread].append(["write", sid, rng.choice(["puts", "writeString", "write"]), rng.choice([1, 10, 100])])
            else:
                threads[thread].append(["copyin", sid, rng.choice(["readStream", "writeStream", "decodeZip", "decodeLz4"]),
                                        rng.choice([1, 10, 50])])
    if kind not in UNCLOSABLE and rng.random() < 0.35:
        for _ in range(rng.randint(1, 2)):
            op, closer = rng.choice(["close", "reopen"]), rng.choice(everyone)
            threads[closer].append(interference(rng, op, sid))


def echo_actions(rng, spec, threads, known):
    sid = spec["id"]
    everyone = list(range(len(threads)))
    thread = rng.choice(everyone)
    for _ in range(rng.randint(1, 2)):
        threads[thread].append(["duplex", sid, rng.choice([1, 20, 300])])
    others = [other for other in everyone if other != thread]
    if others and rng.random() < 0.3:
        threads[rng.choice(others)].append(interference(rng, "close", sid))


def lonely_actions(rng, spec, threads):
    sid = spec["id"]
    spec["watch"] = rng.random() < 0.6
    # a write open would meet the watcher, which reads
    spec["opener"] = rng.choice(["file", "source"] + ([] if spec["watch"] else ["file-w"]))
    for thread in rng.sample(range(len(threads)), rng.randint(1, 2)):
        threads[thread].append(["waitopen", sid])


def fork_action(rng, streams, threads, known, sanitized):
    thread = rng.randrange(len(threads))
    how, end = rng.choice(["os", "os", "mp"]), rng.choice(["_exit", "exit", "drop"])
    if how == "mp":
        end = "mp"
    elif sanitized:
        end = "_exit"
    child = []
    before = []
    # the parent waits for the child at once, or once the thread has done its other actions
    wait = rng.choice(["now", "end"])
    for spec in streams:
        kind, sid = spec["kind"], spec["id"]
        chance = rng.random()
        if kind in CHILD_READS and chance < 0.55 and not spec.get("coded"):
            if spec.get("role") == "sole":
                read = rng.choice([["items", sid, "gets", rng.choice([1, 10, 50])],
                                   ["block", sid, rng.choice([7, 1000, 20000]), rng.randint(1, 3)],
                                   ["copy", sid, "readStream", rng.choice([0, 500]), "blob"]])
            else:
                read = ["items", sid, rng.choice(ITEM_READS), rng.choice([1, 10, 50])]
            deny = rng.random() < 0.5
            child.append(read)
            if deny and kind != "blob":
                before.append(["deny", sid])
        elif kind not in UNCLOSABLE and kind != "lonely" and chance < 0.8:
            child.append(["close", sid])
    fork = ["fork", how, end, child, wait]
    # a denial comes just before its fork: the two stay together through the shuffle
    threads[thread].append(before + [fork] if before else fork)


def flatten(actions):
    """Actions with the groups that must stay in order (a denial and its fork) laid out."""
    for action in actions:
        if action and isinstance(action[0], list):
            yield from action
        else:
            yield action


def describe(program):
    """The program as text: its streams, then each thread's actions in order."""
    besides = [", known faults: " + ", ".join(program["known"]) if program["known"] else "",
               {None: "", "count": ", a timer ticks", "fork": ", a timer ticks and forks"}[program["tick"]],
               ", the collector's callback asks the streams" if program.get("collector") else "",
               ", the wake signal taken" if program["wake"] else "",
               ", for the sanitizers" if program.get("sanitized") else ""]
    lines = ["seed %d (%s)%s" % (program["seed"], program["focus"], "".join(besides))]
    for spec in program["streams"]:
        lines.append("  stream %d: %s" % (spec["id"], ", ".join("%s %s" % (key, value) for key, value in spec.items() if key != "id")))
    for index, actions in enumerate(program["threads"]):
        lines.append("  thread %d%s:" % (index, " (main)" if index == 0 else ""))
        for action in flatten(actions):
            lines.append("    " + json.dumps(action))
    return "\n".join(lines)


# ---- the model

class Faults:
    def __init__(self):
        self.found = []

    def add(self, text, *args):
        if len(self.found) < 40:
            self.found.append(text % args if args else text)


def brief(text, room=60):
    text = str(text)
    return repr(text if len(text) <= room else text[:room // 2] + "..." + text[-room // 2:])


def events_of(events):
    """Every event, the children's (in their ended events) too."""
    for event in events:
        yield event
        if event["op"] == "ended":
            yield from events_of(event.get("events") or [])


def is_child(who):
    return str(who).startswith("child")


def check(program, events, finals):
    """What in the log breaks the model of the bytes: a list of texts, empty for none."""
    faults = Faults()
    every = list(events_of(events))
    for event in every:
        if "raised" in event:
            faults.add("%s raised in %s by %s: %s", event["op"], json.dumps(event.get("action")), event["who"], event["raised"])
        if event["op"] == "ctrlc" and event.get("outcome") != "KeyboardInterrupt":
            faults.add("Ctrl-C in %s by %s gave %s, no KeyboardInterrupt", json.dumps(event["action"]), event["who"], json.dumps(event.get("outcome"))[:60])
        if event["op"] == "handshake" and not event.get("result") and not any(
                other["op"] in ("close", "reopen") and other.get("sid") == event.get("sid") and not is_child(other["who"]) for other in every):
            faults.add("stream %s: its first handshake failed though nothing closed it", event.get("sid"))
        if event.get("held") is False:
            faults.add("stream %s: the close of %s by %s cut the connection that a program it started holds", event.get("sid"),
                       json.dumps(event["action"]), event["who"])
        if event["op"] == "ended" and event["code"] != 0:
            faults.add("%s ended with %s", event["who"], event["code"])
    for spec in program["streams"]:
        sid, kind = spec["id"], spec["kind"]
        mine = [event for event in every if event.get("sid") == sid and "raised" not in event]
        final = finals.get(str(sid), {})
        gens = max([final.get("gens", 1), (final.get("open_gen") or 0) + 1] + [event["gen"] + 1 for event in mine if event.get("gen") is not None])
        if kind in SOURCES:
            check_source(faults, spec, mine, gens, final)
        elif kind in SINKS:
            check_sink(faults, spec, mine, final)
        elif kind in ECHOES:
            check_echo(faults, spec, mine)
        else:
            check_lonely(faults, spec, mine, final)
    return faults.found


def interferers(spec, events, readers):
    """The closes and reopens of the parent's threads other than the readers named."""
    return [event for event in events if event["op"] in ("close", "reopen") and not is_child(event["who"])
            and event["who"] not in readers]


def check_source(faults, spec, events, gens, final):
    sid, count = spec["id"], spec["count"]
    texts = [content(source_tag(sid, gen), count) for gen in range(gens)]
    for event in events:
        if is_child(event["who"]) and event["op"] in ("items", "block", "copy"):
            check_child_reads(faults, spec, event, texts)
    if spec.get("coded"):
        check_decoded(faults, spec, [event for event in events if not is_child(event["who"])], texts, final.get("coded", []),
                      final.get("open_gen"), final.get("open_coded"))
    elif spec["role"] == "shared":
        check_shared(faults, spec, [event for event in events if not is_child(event["who"])], texts, final.get("open_gen"))
    else:
        consumer = spec["consumer"]
        own = [event for event in events if event["who"] in (consumer, "drain")]
        if interferers(spec, events, (consumer,)):
            check_accounted(faults, spec, own, texts, final.get("open_gen"))
        else:
            check_exact(faults, spec, own, texts)


def check_shared(faults, spec, events, texts, open_gen=None):
    """Readers of items: each item whole, in order for its reader, none twice; all where nothing closed, and all of
    the generation that was open at the end (open_gen), which nothing closed."""
    sid = spec["id"]
    seen = {}
    for event in events:
        if event["op"] != "items":
            continue
        last = {}
        for item, ok in event["items"]:
            if not ok:
                continue
            parsed = parse(item)
            gen = gen_of(parsed, sid)
            if gen is None or gen >= len(texts) or parsed[1] >= spec["count"]:
                faults.add("stream %d: %s read by %s with %s is no whole record of it", sid, brief(item), event["who"], event["how"])
                continue
            number = parsed[1]
            if last.get(gen, -1) >= number:
                faults.add("stream %d: %s read record %d of generation %d after record %d", sid, event["who"], number, gen, last[gen])
            last[gen] = number
            if (gen, number) in seen:
                faults.add("stream %d: record %d of generation %d read by %s and again by %s", sid, number, gen, seen[(gen, number)], event["who"])
            seen[(gen, number)] = event["who"]
    if not interferers(spec, events, ()):
        missing = [number for number in range(spec["count"]) if (0, number) not in seen]
        if missing:
            faults.add("stream %d: %d of its %d records never read (first %d) though nothing closed it", sid, len(missing), spec["count"], missing[0])
    elif open_gen is not None:
        missing = [number for number in range(spec["count"]) if (open_gen, number) not in seen]
        if missing:
            faults.add("stream %d: %d of the %d records of generation %d, open at the end, never read (first %d)", sid, len(missing),
                       spec["count"], open_gen, missing[0])


def gen_of(parsed, sid):
    if parsed is None:
        return None
    tag = parsed[0]
    prefix = "s%dg" % sid
    if not tag.startswith(prefix) or not tag[len(prefix):].isdigit():
        return None
    return int(tag[len(prefix):])


def consumed(event):
    """The pieces that a read event took from its stream, each with what the model needs of the call:
    (piece, status or None, the call's name, the size asked for or None)."""
    op = event["op"]
    if op == "items":
        return [(item + "\n" if ok else item, ok, event["how"], None) for item, ok in event["items"]]
    if op == "block":
        return [(piece, None, "read", event["size"]) for piece in event["pieces"]]
    if op in ("copy", "codec"):
        return [(event["piece"], event["ok"], event["how"], event["size"])]
    return []


def check_exact(faults, spec, events, texts):
    """The only reader of a stream that no other thread closes: each call gives exactly the bytes that come next."""
    sid = spec["id"]
    gen, offset, opened = 0, 0, True
    for event in events:
        op = event["op"]
        if op == "close":
            opened = False
        elif op == "reopen":
            gen, offset, opened = event["gen"], 0, bool(event["result"])
            if not opened:
                faults.add("stream %d: its reader's reopen failed", sid)
        elif op == "seek":
            if opened and not event["ok"]:
                faults.add("stream %d: a seek to %d failed", sid, event["target"])
            elif opened:
                offset = event["target"] if event["gen"] == gen else offset
        elif op in ("items", "block", "copy", "codec"):
            if op in ("copy", "codec") and event["count"] != event["expected_count"]:
                faults.add("stream %d: %s gave %d but wrote %d bytes", sid, event["how"], event["count"], event["expected_count"])
            text = texts[gen] if gen < len(texts) else ""
            for piece, ok, how, size in consumed(event):
                if not opened:
                    if piece or ok:
                        faults.add("stream %d: %s of a closed stream gave %s", sid, how, brief(piece))
                    continue
                rest = len(text) - offset
                if op == "items":
                    if ok and text[offset:offset + len(piece)] != piece:
                        faults.add("stream %d: %s gave %s where %s came next", sid, how, brief(piece), brief(text[offset:offset + len(piece)]))
                    elif not ok and rest != 0:
                        faults.add("stream %d: %s failed with %d bytes still to come", sid, how, rest)
                    offset += len(piece) if ok else 0
                    continue
                wanted = min(size, rest) if size else rest
                if op == "block":
                    wanted = min(size, rest)
                if piece != text[offset:offset + wanted]:
                    faults.add("stream %d: %s of %s gave %d bytes %s where %d bytes %s came next", sid, how, size, len(piece), brief(piece), wanted,
                               brief(text[offset:offset + wanted]))
                if op == "copy" and ok != (size == 0 or size <= rest):
                    faults.add("stream %d: %s of %d with %d bytes to come reported %s", sid, how, size, rest, ok)
                if op == "codec" and not ok:
                    faults.add("stream %d: %s of %d with %d bytes to come failed", sid, how, size, rest)
                if op == "codec" and ok and event["decoded"] is False:
                    faults.add("stream %d: what %s coded does not decode", sid, how)
                offset += len(piece)
    if opened and gen < len(texts) and offset != len(texts[gen]):
        faults.add("stream %d: its reader read %d of the %d bytes of generation %d, nothing closing it", sid, offset, len(texts[gen]), gen)


def find_whole(piece, texts):
    """The generations whose bytes hold the piece: (generation, whether it ends where they end)."""
    return [(gen, text.endswith(piece)) for gen, text in enumerate(texts) if piece in text]


def taken(event):
    """The pieces that a read event of a stream's only reader took, each with what the accounting needs of it:
    (piece, what ended its generation for the reader or None, the call's name, the size asked for or None, whether
    the call reported it whole). A read that failed, fell short of its size or took bytes that it does not give
    (a line it gave up, a coded run's input not yet coded) ends its generation for the reader: the data ended
    there, or a close cut them."""
    op = event["op"]
    if op == "items":
        return [(item + "\n" if ok else "", None if ok else event["how"], event["how"], None, ok) for item, ok in event["items"]]
    if op == "block":
        return [(piece, "a read of %d" % event["size"] if len(piece) < event["size"] else None, "read", event["size"], None)
                for piece in event["pieces"]]
    if op in ("copy", "codec"):
        short = event["size"] and len(event["piece"]) < event["size"]
        ended = not event["ok"] or (short and op == "copy")
        return [(event["piece"], "%s of %d" % (event["how"], event["size"]) if ended else None, event["how"], event["size"], event["ok"])]
    return []


def check_accounted(faults, spec, events, texts, open_gen):
    """The only reader of a stream that other threads close and reopen (events: its own and the final drain's, in
    order), accounting for every byte of each generation: each piece a read takes is of one generation, and goes on
    from where the reader stood in it, or begins a generation that it has not read yet at its start (a seek of its
    own moves it in the generation open then); nothing more of a generation comes after a read that ended it (a cut
    read takes bytes of its own generation only); what a copy or codec reports whole is of its size or up to its
    generation's end; and the generation open at the end (open_gen) comes to its readers whole.

    The generation of each piece follows from its bytes; where a short piece fits several, every reading is kept
    (states: the generation, the position in it, what ended it for the reader, the generations begun)."""
    sid = spec["id"]
    for event in events:
        if event["op"] in ("copy", "codec") and event["count"] != event["expected_count"]:
            faults.add("stream %d: %s gave %d but wrote %d bytes", sid, event["how"], event["count"], event["expected_count"])
        if event["op"] == "copy" and event["ok"] and event["size"] and len(event["piece"]) != event["size"]:
            faults.add("stream %d: %s of %d reported whole with %d bytes", sid, event["how"], event["size"], len(event["piece"]))
            return
    states = {(0, 0, None, frozenset([0]))}
    for event in events:
        op = event["op"]
        if op == "reopen":
            # its own: the next piece begins a generation
            states = {(None, 0, None, begun) for _, _, _, begun in states}
            continue
        if op == "seek":
            if event["ok"]:
                # in the generation open then: the reader's, or one that it has not read yet
                states = {(gen, event["target"], None, begun | {gen}) for now, _, _, begun in states
                          for gen in [now] + [other for other in range(len(texts)) if other not in begun]
                          if gen is not None and event["target"] <= len(texts[gen])}
            continue
        for piece, ender, how, size, ok in taken(event):
            # reported whole without its size: up to its generation's end
            to_end = ok and op in ("copy", "codec") and not (size and len(piece) == size)
            after = set()
            for gen, position, ended, begun in states:
                if not piece:
                    after.add((gen, position, ended or ender, begun))
                    continue
                places = [(gen, position, begun)] if gen is not None and ended is None else []
                places += [(other, 0, begun | {other}) for other in range(len(texts)) if other not in begun]
                for at, start, now in places:
                    if texts[at].startswith(piece, start) and (not to_end or start + len(piece) == len(texts[at])):
                        after.add((at, start + len(piece), ender, now))
            if not after:
                account_fault(faults, sid, piece, how, size, states, texts, to_end)
                return
            states = after
    if open_gen is not None and open_gen < len(texts) and not any(gen == open_gen and position == len(texts[open_gen])
                                                                  for gen, position, _, _ in states):
        got = max([position for gen, position, _, _ in states if gen == open_gen] + [0])
        faults.add("stream %d: its readers read up to byte %d of the %d bytes of generation %d, which was open at the end", sid, got,
                   len(texts[open_gen]), open_gen)


def account_fault(faults, sid, piece, how, size, states, texts, to_end):
    """Why a piece fits no reading of the reader's pieces so far, in one of the readings' words."""
    found = find_whole(piece, texts)
    call = "%s of %s gave %d bytes %s" % (how, size, len(piece), brief(piece))
    if not found:
        faults.add("stream %d: %s that no one generation holds", sid, call)
        return
    gen, position, ended, begun = min(states, key=lambda state: (state[0] is None, state[0] or 0, state[1], state[2] or ""))
    at = texts[found[0][0]].find(piece)
    where = "byte %d of generation %d" % (at, found[0][0])
    if to_end and any(texts[g].startswith(piece, p) for g, p, e, _ in states if g is not None and e is None):
        faults.add("stream %d: %s of %s reported whole with %d bytes %s, short of the data's end", sid, how, size, len(piece), brief(piece))
    elif gen == found[0][0] and ended is not None and texts[gen].startswith(piece, position):
        faults.add("stream %d: %s, %s, after %s had ended that generation for its reader there: that read took bytes that its "
                   "readers were owed", sid, call, where, ended)
    elif gen is None:
        faults.add("stream %d: %s, %s, where a generation was to begin", sid, call, where)
    else:
        faults.add("stream %d: %s, %s, where its reader stood at byte %d of generation %d", sid, call, where, position, gen)


def check_decoded(faults, spec, events, texts, sizes, open_gen=None, open_coded=None):
    """A stream of coded records that its only reader decodes: what a decode reports whole is one generation's
    records, all of them; where nothing else closes the stream, a decode from the start fails only where its size
    ends before the coded bytes do; and of the generation open at the end (open_gen, whose coded bytes are
    open_coded), the final drain gets the bytes up to its end that the decodes left (a decode that failed takes a
    part that the model does not follow: the decoder reads on in blocks)."""
    sid = spec["id"]
    interfered = interferers(spec, events, (spec["consumer"],))
    gen, fresh = 0, True
    for event in events:
        if event["op"] == "reopen" and event["who"] == spec["consumer"]:
            gen, fresh = event["gen"], bool(event["result"])
        if event["op"] != "decode":
            continue
        if event["ok"] and event["piece"] not in texts:
            faults.add("stream %d: %s of %d reported whole with %d bytes %s, no generation's records", sid, event["how"], event["size"],
                       len(event["piece"]), brief(event["piece"]))
        elif event["ok"] and event["count"] != len(event["piece"]):
            faults.add("stream %d: %s gave %d but wrote %d bytes", sid, event["how"], event["count"], len(event["piece"]))
        elif not interfered and fresh and not event["ok"] and (event["size"] == 0 or event["size"] >= sizes[gen]):
            faults.add("stream %d: %s of %d failed, its stream holding %d coded bytes and nothing closing it", sid, event["how"],
                       event["size"], sizes[gen])
        fresh = False
    if open_gen is None or open_coded is None or open_gen >= len(texts):
        return
    drained = "".join(piece for event in events if event["who"] == "drain" for piece, _, _, _ in consumed(event))
    if not open_coded.endswith(drained):
        faults.add("stream %d: of the %d coded bytes of generation %d, which was open at the end, the drain got %d %s, no part of them "
                   "up to their end", sid, len(open_coded), open_gen, len(drained), brief(drained))


def check_child_reads(faults, spec, event, texts):
    """A forked child's reads of a read-only file: records whole and in a row, its bytes one piece of one generation."""
    sid = spec["id"]
    if event["op"] == "items" and spec["role"] == "shared":
        numbers = []
        for item, ok in event["items"]:
            if ok:
                parsed = parse(item)
                gen = gen_of(parsed, sid)
                if gen is None or gen >= len(texts):
                    faults.add("stream %d: %s read %s, no whole record of it", sid, event["who"], brief(item))
                    return
                numbers.append((gen, parsed[1]))
        if any(b != (a[0], a[1] + 1) for a, b in zip(numbers, numbers[1:])):
            faults.add("stream %d: %s read records %s, not in a row", sid, event["who"], numbers[:12])
        return
    taken = "".join(piece for piece, _, _, _ in consumed(event))
    if taken and not find_whole(taken, texts):
        faults.add("stream %d: %s read %d bytes %s that no one generation holds in a row", sid, event["who"], len(taken), brief(taken))


def check_sink(faults, spec, events, final):
    """Each record written reaches the sink once, whole, in its writer's order; a torn record only where a write
    failed, at the end of what its generation collected."""
    sid, kind = spec["id"], spec["kind"]
    writes = {}
    failed = False
    for event in events:
        if event["op"] in ("write", "copyin"):
            for number, ok in event["records"]:
                writes[(event["tag"], number)] = ok
                failed = failed or not ok
    disturbed = any(event["op"] in ("close", "reopen") for event in events if not is_child(event["who"]))
    if failed and not disturbed:
        faults.add("stream %d: a write failed though nothing closed it", sid)
    tags = {writer_tag(sid, thread) for thread in range(8)}
    seen = {}
    collected = final.get("collected", {})
    for gen in sorted(collected, key=int):
        data = collected[gen]
        lines = data.split("\n")
        tail = lines.pop()
        if tail and (kind in HELD or not failed):
            faults.add("stream %d: generation %s ends in a torn record %s", sid, gen, brief(tail))
        last = {}
        for line in lines:
            parsed = parse(line)
            if parsed is None or parsed[0] not in tags:
                faults.add("stream %d: generation %s holds %s, no whole record written to it", sid, gen, brief(line))
                continue
            if parsed in seen:
                faults.add("stream %d: record %s written once came twice", sid, line[:24])
            seen[parsed] = gen
            if last.get(parsed[0], -1) >= parsed[1]:
                faults.add("stream %d: %s's record %d came after its record %d", sid, parsed[0], parsed[1], last[parsed[0]])
            last[parsed[0]] = parsed[1]
            if parsed not in writes:
                faults.add("stream %d: record %s came though nobody wrote it", sid, line[:24])
    if "collected" not in final:
        faults.add("stream %d: what it collected is unknown: %s", sid, final.get("error", "no final state"))
        return
    lost = [key for key, ok in writes.items() if ok and key not in seen]
    if lost:
        faults.add("stream %d: %d records reported written never came (%s %d first)", sid, len(lost), *sorted(lost)[0])


def check_echo(faults, spec, events):
    """What a thread reads back from an echo is what it wrote, in order; all of it where nothing closed the socket."""
    sid = spec["id"]
    closed = any(event["op"] == "close" for event in events if not is_child(event["who"]))
    for event in events:
        if event["op"] != "duplex":
            continue
        got = [item for item, ok in event["items"] if ok]
        for number, item in enumerate(got):
            if item != record(event["tag"], number):
                faults.add("stream %d: read back %s as record %d of %s", sid, brief(item), number, event["tag"])
                break
        written = sum(1 for _, ok in event["records"] if ok)
        if not closed and (written != event["n"] or len(got) != event["n"]):
            faults.add("stream %d: of %d records %d were written and %d read back, nothing closing it", sid, event["n"], written, len(got))


def check_lonely(faults, spec, events, final):
    """An open of a FIFO without a peer fails once a close ends it, and opens nothing that a watcher sees."""
    sid = spec["id"]
    for event in events:
        if event["op"] == "waitopen" and event["result"]:
            faults.add("stream %d: an open of a FIFO that nobody opens the other end of succeeded", sid)
    if spec.get("watch") and final.get("watched") != "marker\n":
        faults.add("stream %d: the watcher waiting on the same FIFO got %s instead of what was written once all closed", sid, brief(final.get("watched")))


# ---- the program's process

class ChildExit(Exception):
    """Ends a forked child through the interpreter's end: raised up to the top from the main thread."""


class Peer:
    """A Python peer of a socket stream: it accepts connections, the n-th of them generation n, and feeds each
    the generation's records, collects what comes, or echoes it."""

    def __init__(self, world, sid, role, tls):
        self.world, self.sid, self.role = world, sid, role
        self.context = world.server_context() if tls else None
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.accepted = 0
        # the generation of each connection, by the port of the program's end of it
        self.ports = {}
        self.collected = {}
        self.ended = {}
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, address = self.listener.accept()
            except OSError:
                return
            gen = self.accepted
            self.ports[address[1]] = gen
            self.ended[gen] = threading.Event()
            self.accepted += 1
            threading.Thread(target=self.serve, args=(connection, gen), daemon=True).start()

    def serve(self, connection, gen):
        data = bytearray()
        try:
            if self.context is not None:
                if self.world.specs[self.sid].get("late") and gen == 0:
                    # the client's handshake waits meanwhile, and the threads of the program meet it
                    time.sleep(0.05)
                connection = self.context.wrap_socket(connection, server_side=True)
            if self.role == "feed":
                spec = self.world.specs[self.sid]
                fed(connection.sendall, held_bytes(self.world.kv, self.sid, gen, spec["count"], spec.get("coded"), spec.get("framing")),
                    spec["pace"])
                return
            while chunk := connection.recv(65536):
                if self.role == "echo":
                    connection.sendall(chunk)
                else:
                    data += chunk
        except (OSError, ValueError):
            pass
        finally:
            self.collected[gen] = data.decode("latin-1")
            self.ended[gen].set()
            try:
                connection.close()
            except OSError:
                pass


class Shared:
    """A stream of the program: its engine object, and what it was opened over."""

    def __init__(self, world, spec):
        self.world, self.spec = world, spec
        self.sid, self.kind = spec["id"], spec["kind"]
        self.opens = itertools.count()
        self.gen = 0
        self.fds = []
        self.drainers = {}
        self.peer = None
        self.connects = 0
        kv = world.kv
        if self.kind in ("source", "fifosrc") or spec.get("opener") == "source":
            self.obj = kv.Source()
        elif self.kind in ("blob", "outblob"):
            self.obj = kv.Blob()
        elif self.kind in ("socket", "outsock", "echo"):
            self.obj = kv.Socket()
        elif self.kind in TLS:
            self.obj = kv.SocketSSL()
        else:
            self.obj = kv.File()
        if self.kind in SOCKETS:
            role = "feed" if self.kind in SOURCES else "echo" if self.kind in ECHOES else "collect"
            self.peer = Peer(world, self.sid, role, self.kind in TLS)

    def path(self, gen, suffix=""):
        return os.path.join(self.world.folder, "s%d.g%d%s" % (self.sid, gen, suffix))

    def open_next(self):
        """Opens the stream over its next generation: the engine's result. The generation is the stream's once its
        open is done, so that a denial on another thread meanwhile denies the file open until then."""
        gen = next(self.opens)
        result = OPENERS[self.kind](self, gen)
        self.gen = gen
        return gen, result

    def open_generation(self):
        """The generation open now, once every thread is done: by the name of its file, pipe or command, or by the
        port of its connection; None where nothing is open that gives bytes (a TLS connection whose handshake failed,
        as one does that two reopens on two threads made at once), or where it cannot be told."""
        if self.kind == "blob":
            return 0
        if not self.obj.isOpened() or (self.kind in TLS and not self.obj.isConnected()):
            return None
        if self.kind in SOCKETS:
            fd = self.obj.getFD()
            if fd < 0:
                return None
            with socket.socket(fileno=os.dup(fd)) as own:
                return self.peer.ports.get(own.getsockname()[1])
        found = re.search(r"s%d\.g(\d+)\b|^pipe (\d+)$" % self.sid, self.obj.getName())
        return int(found.group(1) or found.group(2)) if found else None

    def held(self, gen):
        """The bytes of a generation: its records' lines, their coded form, or the records framed otherwise."""
        return held_bytes(self.world.kv, self.sid, gen, self.spec["count"], self.spec.get("coded"), self.spec.get("framing"))

    def written_file(self, gen):
        path = self.path(gen)
        with open(path, "wb") as out:
            out.write(self.held(gen))
        return path

    def fed_fifo(self, gen):
        path = self.path(gen, ".fifo")
        os.mkfifo(path)
        data = self.held(gen)
        threading.Thread(target=feed_fifo, args=(path, data, self.spec["pace"]), daemon=True).start()
        return path

    def fed_pipe(self, gen):
        read, write = os.pipe()
        self.fds.append(read)
        data = self.held(gen)
        threading.Thread(target=feed_descriptor, args=(write, data, self.spec["pace"]), daemon=True).start()
        return read

    def drained_fifo(self, gen):
        path = self.path(gen, ".fifo")
        os.mkfifo(path)
        done, into = threading.Event(), []
        self.drainers[gen] = (done, into)
        threading.Thread(target=drain_fifo, args=(path, done, into), daemon=True).start()
        return path

    def connected(self):
        obj = self.obj
        if not (obj.open("127.0.0.1", self.peer.port) and obj.connect(30)):
            return 0
        self.connects += 1
        if self.kind in TLS:
            if not obj.load(self.world.authority):
                return 0
            # the first connection of a stream made late: its handshake is a thread's action
            return 1 if self.spec.get("late") and self.connects == 1 else int(bool(obj.handshake("localhost")))
        return 1


def fed(send, data, pace):
    """Sends the data: all at once, or, at a slow pace, a thousand bytes at a time with pauses between."""
    step = 1000 if pace == "slow" else 65536
    view = memoryview(data)
    while view:
        count = send(view[:step])
        view = view[len(view[:step]) if count is None else count:]
        if pace == "slow":
            time.sleep(0.0002)


@functools.lru_cache(maxsize=64)
def held_bytes(kv, sid, gen, count, coded, framing=None):
    """What a source holds in a generation: its records' lines, or their coded form (zlib's, or an lz4 frame that
    the engine makes), or its records framed otherwise (strings with their length, zip or lz4 blocks)."""
    if framing is not None:
        return b"".join(framed(kv, framing, record(source_tag(sid, gen), number).encode()) for number in range(count))
    data = content(source_tag(sid, gen), count).encode()
    if coded == "zip":
        return zlib.compress(data)
    if coded == "lz4":
        blob = kv.Blob()
        filled_blob(kv, data).encodeLz4(blob)
        return blob_bytes(blob)
    return data


def framed(kv, framing, text):
    """A record as a string with its length, or as a zip or lz4 block, as the engine writes them."""
    if framing == "length":
        return struct.pack("<I", len(text)) + text
    if framing == "zip":
        coded = zlib.compress(text)
        return struct.pack("<II", len(text), len(coded)) + coded
    blob = kv.Blob()
    blob.writeLz4(text)
    return blob_bytes(blob)


def feed_fifo(path, data, pace):
    try:
        with open(path, "wb", buffering=0) as end:
            fed(end.write, data, pace)
    except OSError:
        pass


def feed_descriptor(fd, data, pace):
    try:
        fed(lambda piece: os.write(fd, piece), data, pace)
    except OSError:
        pass
    finally:
        os.close(fd)


def drain_fifo(path, done, into):
    try:
        with open(path, "rb") as end:
            while chunk := end.read(65536):
                into.append(chunk)
    except OSError:
        pass
    finally:
        done.set()


def open_given(stream, gen):
    fd = os.open(stream.written_file(gen), os.O_RDONLY | os.O_CLOEXEC)
    stream.fds.append(fd)
    return stream.obj.open(fd, stream.path(gen), "rb")


OPENERS = {
    "file": lambda stream, gen: stream.obj.open(stream.written_file(gen), "rb"),
    "file+": lambda stream, gen: stream.obj.open(stream.written_file(gen), "r+b"),
    "fdfile": open_given,
    "source": lambda stream, gen: stream.obj.open(stream.written_file(gen)),
    "fifo": lambda stream, gen: stream.obj.open(stream.fed_fifo(gen), "rb"),
    "fifosrc": lambda stream, gen: stream.obj.open(stream.fed_fifo(gen)),
    "fdpipe": lambda stream, gen: stream.obj.open(stream.fed_pipe(gen), "pipe %d" % gen, "rb"),
    "command": lambda stream, gen: stream.obj.popen("exec cat '%s'" % stream.written_file(gen), "r"),
    "socket": lambda stream, gen: stream.connected(),
    "tls": lambda stream, gen: stream.connected(),
    "outfile": lambda stream, gen: stream.obj.open(stream.path(gen), "wb"),
    "outfifo": lambda stream, gen: stream.obj.open(stream.drained_fifo(gen), "wb"),
    "outcmd": lambda stream, gen: stream.obj.popen("exec cat > '%s'" % stream.path(gen), "w"),
    "outsock": lambda stream, gen: stream.connected(),
    "outtls": lambda stream, gen: stream.connected(),
    "echo": lambda stream, gen: stream.connected(),
    "echotls": lambda stream, gen: stream.connected(),
}


class Destination:
    """Where a copy or a codec writes: a Blob, or a File over a pipe that a thread reads slowly (the call's writes
    wait for it); data() gives what it got."""

    def __init__(self, kv, kind):
        self.kind = kind
        if kind == "blob":
            self.obj = kv.Blob()
            return
        read, self.write = os.pipe()
        # a pipe of a page: the writes wait often
        fcntl.fcntl(self.write, fcntl.F_SETPIPE_SZ, 4096)
        self.obj = kv.File()
        self.obj.open(self.write, "pipe", "wb")
        self.got = []
        self.reader = threading.Thread(target=self.drain, args=(read,), daemon=True)
        self.reader.start()

    def drain(self, read):
        try:
            while chunk := os.read(read, 4096):
                self.got.append(chunk)
                time.sleep(0.0005)
        finally:
            os.close(read)

    def data(self):
        if self.kind == "blob":
            return blob_bytes(self.obj)
        self.obj.close()
        os.close(self.write)
        self.reader.join()
        return b"".join(self.got)


def blob_bytes(blob):
    blob.seek(0)
    data = bytearray(blob.size)
    count = blob.read(data) if data else 0
    return bytes(data[:count])


def filled_blob(kv, data):
    blob = kv.Blob()
    blob.write(data)
    blob.seek(0)
    return blob


ITEM_CALLS = {
    "gets": lambda obj, status: obj.gets(status),
    "readLine": lambda obj, status: obj.readLine(status),
    "readToken": lambda obj, status: obj.readToken(status),
    "readString": lambda obj, status: obj.readString(ord("\n"), status),
    "readLength": lambda obj, status: obj.readString(status),
    "readZip": lambda obj, status: read_block(obj.readZip, status),
    "readLz4": lambda obj, status: read_block(obj.readLz4, status),
}


def read_block(read, status):
    """A zip or lz4 block's record, as an item read gives it."""
    buffer = bytearray(256)
    count = read(buffer)
    status.append(count != 0)
    return buffer[:count].decode("latin-1")


WRITE_CALLS = {
    "puts": lambda obj, text: bool(obj.puts(text)),
    "writeString": lambda obj, text: bool(obj.writeString(text, ord("\n"))),
    "write": lambda obj, text: obj.write((text + "\n").encode()) == len(text) + 1,
}


class World:
    """What a program's threads share: its streams, its log, and the process's folder."""

    def __init__(self, kv, program, folder, certificates):
        self.kv, self.program, self.folder = kv, program, folder
        self.certificates = certificates
        self.authority = os.path.join(certificates, "ca.pem") if certificates else ""
        self.specs = {spec["id"]: spec for spec in program["streams"]}
        self.events = []
        self.clock = itertools.count()
        self.counters = {}
        self.streams = {}
        self.watchers = {}
        self.context = None
        self.ticks = 0
        self.forking = False
        # the stream that each thread is inside a call on, and the threads that have no action left
        self.inside = {}
        self.finished = set()
        self.waiting = set()
        # the thread that makes a stream's first handshake (its native id), by the stream, and the handshakes made
        self.shaking = {}
        self.shaken = {spec["id"]: threading.Event() for spec in program["streams"]}
        # the process that makes them: a forked child has no thread that makes one
        self.pid = os.getpid()

    def server_context(self):
        if self.context is None:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(self.certificates, "server.pem"), os.path.join(self.certificates, "server.key"))
            # no session tickets after the handshake: a client that only writes never reads them, and a close with
            # bytes unread resets the connection, which may lose what it wrote last
            context.num_tickets = 0
            self.context = context
        return self.context

    def setup(self):
        for spec in self.program["streams"]:
            stream = Shared(self, spec)
            self.streams[spec["id"]] = stream
            if spec["kind"] == "lonely":
                path = stream.path(0, ".fifo")
                os.mkfifo(path)
                stream.lonely = path
                if spec.get("watch"):
                    out = open(os.path.join(self.folder, "watched%d" % spec["id"]), "wb")
                    process = subprocess.Popen(["cat", path], stdout=out)
                    self.watchers[spec["id"]] = (process, out)
                    waiting_for_partner(process.pid)
            elif spec["kind"] == "blob":
                stream.obj.write(stream.held(0))
                stream.obj.seek(0)
                next(stream.opens)
            elif spec["kind"] != "outblob":
                gen, result = stream.open_next()
                if not result:
                    raise RuntimeError("stream %d (%s) did not open" % (spec["id"], spec["kind"]))
            else:
                next(stream.opens)

    def log(self, who, action, begun, **event):
        event.update(who=who, op=action[0], action=action, at=(begun, next(self.clock)))
        if len(action) > 1 and not isinstance(action[1], str):
            event["sid"] = action[1]
        self.events.append(event)
        return event

    def act(self, who, number, action, children):
        begun = next(self.clock)
        op = action[0]
        try:
            if op == "fork":
                return self.fork(who, number, action, children, begun)
            if op == "ctrlc":
                return self.log(who, action, begun, **self.ctrl_c(*action[1:]))
            stream = self.streams[action[1]]
            if stream.spec.get("late") and op != "handshake":
                self.meet_handshake(stream)
            if op not in ("close", "reopen", "deny"):
                self.inside[who] = (stream.sid, op)
            try:
                found = getattr(self, "do_" + op)(stream, who, number, *action[2:])
            finally:
                self.inside.pop(who, None)
        except ChildExit:
            raise
        except Exception:
            return self.log(who, action, begun, raised=traceback.format_exc(limit=4)[-1500:])
        return self.log(who, action, begun, **found)

    # reads
    def do_items(self, stream, who, number, how, n):
        got = []
        call = ITEM_CALLS[how]
        for _ in range(n):
            status = []
            item = call(stream.obj, status)
            got.append([item, bool(status and status[0])])
            if not got[-1][1]:
                break
        return {"how": how, "items": got}

    def do_block(self, stream, who, number, size, n):
        pieces = []
        buffer = bytearray(size)
        for _ in range(n):
            count = stream.obj.read(buffer)
            pieces.append(bytes(buffer[:count]).decode("latin-1"))
            if count == 0:
                break
        return {"size": size, "pieces": pieces}

    def do_copy(self, stream, who, number, way, size, to):
        dest, status = Destination(self.kv, to), []
        try:
            if way == "readStream":
                count = stream.obj.readStream(dest.obj, size, status)
            else:
                count = dest.obj.writeStream(stream.obj, size, status)
        finally:
            piece = dest.data()
        return {"how": way, "size": size, "count": count, "expected_count": len(piece), "ok": bool(status and status[0]),
                "piece": piece.decode("latin-1")}

    def do_codec(self, stream, who, number, codec, size, to):
        coded, status = Destination(self.kv, to), []
        try:
            count = getattr(stream.obj, "encodeZip" if codec == "zip" else "encodeLz4")(coded.obj, size, status)
        finally:
            data = coded.data()
        ok = bool(status and status[0])
        plain, decoded = self.kv.Blob(), []
        # a run that failed gives the bytes that its coded form holds so far: the first of those it took
        getattr(plain, "decodeZip" if codec == "zip" else "decodeLz4")(filled_blob(self.kv, data), 0, decoded)
        piece = blob_bytes(plain)
        agrees = True
        if ok and codec == "zip":
            try:
                agrees = zlib.decompress(data) == piece
            except zlib.error:
                agrees = False
        return {"how": "encode" + codec.capitalize(), "size": size, "count": count, "expected_count": len(data) if ok else 0, "ok": ok,
                "decoded": (bool(decoded and decoded[0]) and agrees) if ok else None, "piece": piece.decode("latin-1")}

    def do_decode(self, stream, who, number, size):
        plain, status = self.kv.Blob(), []
        coded = stream.spec["coded"]
        count = getattr(plain, "decodeZip" if coded == "zip" else "decodeLz4")(stream.obj, size, status)
        piece = blob_bytes(plain)
        return {"how": "decode" + coded.capitalize(), "size": size, "count": count, "ok": bool(status and status[0]),
                "piece": piece.decode("latin-1") if status and status[0] else ""}

    def do_seek(self, stream, who, number, record_number):
        gen = stream.gen
        target = offset_of(source_tag(stream.sid, gen), stream.spec["count"], record_number)
        return {"gen": gen, "target": target, "ok": bool(stream.obj.seek(target))}

    # closes and opens
    def do_close(self, stream, who, number, when="now", delay=0, call=None):
        self.wait_for_a_call(stream, who, when, delay, call)
        stream.obj.close()
        return {}

    def do_reopen(self, stream, who, number, when="now", delay=0, *marks):
        # "handed": the descriptor goes first to a program that the script starts, which holds it through the close;
        # another mark names the action that the reopen waits for another thread to be inside ("copy")
        handed = "handed" in marks
        call = next((mark for mark in marks if mark != "handed"), None)
        holder = hand_on(stream.obj.fd) if handed else None
        self.wait_for_a_call(stream, who, when, delay, call)
        stream.obj.close()
        held = holder() if holder else None
        gen, result = stream.open_next()
        return {"gen": gen, "result": int(bool(result)), **({"held": held} if handed else {})}

    def ctrl_c(self, kind, delay, *marks):
        """A call of the main thread that waits for a peer that never acts, and SIGINT after the delay, to the process
        or to another thread that sleeps ("elsewhere"): what the call gave ("KeyboardInterrupt")."""
        made = stalled(self.kv, kind, self.folder)
        try:
            return {"outcome": (interrupted_elsewhere if "elsewhere" in marks else interrupted_call)(made[1], delay)}
        finally:
            made[2]()

    # the first handshake of a stream made late, which the other threads meet under way
    def do_handshake(self, stream, who, number):
        self.shaking[stream.sid] = threading.get_native_id()
        try:
            return {"result": int(bool(stream.obj.handshake("localhost")))}
        finally:
            self.shaken[stream.sid].set()

    def meet_handshake(self, stream):
        """Waits until the thread that makes the stream's first handshake waits for its peer in it, or has made it (in
        the process that makes it: a forked child's threads meet it as it stood at the fork)."""
        if os.getpid() != self.pid:
            return
        deadline = time.monotonic() + 60
        while not self.shaken[stream.sid].is_set() and time.monotonic() < deadline:
            tid = self.shaking.get(stream.sid)
            if tid is not None and in_wait(tid) is True:
                return
            time.sleep(0.001)

    def wait_for_a_call(self, stream, who, when, delay, call=None):
        """For "during": waits until another thread is inside a call on the stream (of the action named call, where
        one is), or every other thread has no action left or waits so too; and then for the delay, in milliseconds."""
        if when != "during":
            return
        others = [index for index in range(len(self.program["threads"])) if index != who]
        self.waiting.add(who)
        inside = lambda: any(sid == stream.sid and call in (None, op) for sid, op in list(self.inside.values()))
        try:
            while not inside() and any(index not in self.finished and index not in self.waiting for index in others):
                time.sleep(0.0002)
        finally:
            self.waiting.discard(who)
        time.sleep(delay / 1000)

    def do_deny(self, stream, who, number):
        path = stream.path(stream.gen)
        os.chmod(path, 0)
        return {"path": path}

    def do_waitopen(self, stream, who, number):
        opener = stream.spec["opener"]
        done = threading.Event()

        def closer():
            while not done.is_set():
                stream.obj.close()
                done.wait(0.001)
        closing = threading.Thread(target=closer, daemon=True)
        closing.start()
        try:
            if opener == "source":
                result = stream.obj.open(stream.lonely)
            else:
                result = stream.obj.open(stream.lonely, "wb" if opener == "file-w" else "rb")
        finally:
            done.set()
            closing.join()
        return {"opener": opener, "result": int(bool(result))}

    # writes
    def numbers(self, stream, who, n):
        counter = self.counters.setdefault((stream.sid, who), itertools.count())
        return [next(counter) for _ in range(n)]

    def do_write(self, stream, who, number, how, n):
        tag = writer_tag(stream.sid, who)
        records = []
        for k in self.numbers(stream, who, n):
            records.append([k, WRITE_CALLS[how](stream.obj, record(tag, k))])
        return {"tag": tag, "records": records}

    def do_copyin(self, stream, who, number, via, n):
        tag = writer_tag(stream.sid, who)
        ks = self.numbers(stream, who, n)
        data = "".join(record(tag, k) + "\n" for k in ks).encode()
        status = []
        if via == "readStream":
            count = filled_blob(self.kv, data).readStream(stream.obj, 0, status)
        elif via == "writeStream":
            count = stream.obj.writeStream(filled_blob(self.kv, data), 0, status)
        elif via == "decodeZip":
            count = stream.obj.decodeZip(filled_blob(self.kv, zlib.compress(data)), 0, status)
        else:
            coded = self.kv.Blob()
            filled_blob(self.kv, data).encodeLz4(coded)
            coded.seek(0)
            count = stream.obj.decodeLz4(coded, 0, status)
        ok = bool(status and status[0]) and count == len(data)
        return {"tag": tag, "via": via, "records": [[k, ok] for k in ks]}

    def do_duplex(self, stream, who, number, n):
        tag = "d%dt%sa%d" % (stream.sid, who, number)
        records = []

        def writer():
            for k in range(n):
                records.append([k, bool(stream.obj.puts(record(tag, k)))])
        writing = threading.Thread(target=writer, daemon=True)
        writing.start()
        got = []
        try:
            for _ in range(n):
                status = []
                item = stream.obj.gets(status)
                got.append([item, bool(status and status[0])])
                if not got[-1][1]:
                    break
        finally:
            writing.join()
        return {"tag": tag, "n": n, "items": got, "records": records}

    # forks
    def fork(self, who, number, action, children, begun):
        _, how, end, actions, wait = action
        label = "%s.%d" % (who, number)
        if how == "mp":
            process = multiprocessing.get_context("fork").Process(target=self.child, args=(label, actions, "mp"))
            process.start()
            forked = ("mp", process, label)
        else:
            pid = os.fork()
            if pid == 0:
                self.child(label, actions, end)
            forked = ("os", pid, label)
        event = self.log(who, action, begun, child=label)
        if wait == "now":
            self.reap([forked])
        else:
            children.append(forked)
        return event

    def child(self, label, actions, end):
        """A forked child's life: its actions, its log written, and its end."""
        self.events = []
        who = "child " + label
        try:
            for number, action in enumerate(actions):
                self.act(who, number, action, [])
            write_json(self.child_log(label), self.events)
        except BaseException:
            write_json(self.child_log(label), self.events + [{"who": who, "op": "child", "raised": traceback.format_exc()[-1500:]}])
            os._exit(3)
        if end == "mp":
            return
        if end == "drop":
            gc.callbacks.clear()
            self.streams.clear()
            gc.collect()
            os._exit(0)
        if end == "exit":
            raise ChildExit()
        os._exit(0)

    def child_log(self, label):
        return os.path.join(self.folder, "child-%s.json" % label)

    def reap(self, children):
        for how, handle, label in children:
            if how == "os":
                _, status = os.waitpid(handle, 0)
                code = os.waitstatus_to_exitcode(status)
            else:
                handle.join()
                code = handle.exitcode
            try:
                with open(self.child_log(label)) as log:
                    events = json.load(log)
            except (OSError, ValueError) as error:
                events = [{"who": "child " + label, "op": "child", "raised": "its log was not written: %s" % error}]
            self.events.append({"who": "child " + label, "op": "ended", "code": code, "events": events})

    def thread(self, index, actions):
        children = []
        try:
            for number, action in enumerate(flatten(actions)):
                self.act(index, number, action, children)
        except ChildExit:
            # a forked child's end through the interpreter's end: the main thread raises it up to the top, another
            # thread returns, and the process ends with it, its only thread (the C library's end, not Python's)
            if index != 0:
                return
            raise
        except Exception:
            self.log(index, ["thread"], next(self.clock), raised=traceback.format_exc(limit=4)[-1500:])
        self.finished.add(index)
        self.reap(children)

    # the end
    def finale(self):
        """Reads the rest of each source, closes everything, and collects what the sinks and watchers got."""
        finals = {}
        for sid, stream in self.streams.items():
            spec = stream.spec
            final = finals.setdefault(str(sid), {"gens": stream.peer.accepted if stream.peer else 0})
            final["gens"] = max(final["gens"], next(stream.opens))
            if spec.get("coded"):
                final["coded"] = [len(stream.held(gen)) for gen in range(final["gens"])]
            if spec["kind"] in SOURCES:
                final["open_gen"] = stream.open_generation()
                if spec.get("coded") and final["open_gen"] is not None:
                    final["open_coded"] = stream.held(final["open_gen"]).decode("latin-1")
                if spec["role"] == "shared":
                    self.act("drain", 0, ["items", sid, FRAMED_READS.get(spec.get("framing"), "gets"), 1 << 30], [])
                else:
                    self.act("drain", 0, ["block", sid, 65536, 1 << 30], [])
        for sid, stream in self.streams.items():
            kind = stream.kind
            final = finals[str(sid)]
            if kind not in UNCLOSABLE:
                stream.obj.close()
            for fd in stream.fds:
                os.close(fd)
            try:
                if kind in ("outfile", "outcmd"):
                    final["collected"] = {str(gen): read_text(stream.path(gen)) for gen in range(final["gens"]) if os.path.exists(stream.path(gen))}
                elif kind == "outblob":
                    final["collected"] = {"0": blob_bytes(stream.obj).decode("latin-1")}
                elif kind == "outfifo":
                    for gen, (done, _) in stream.drainers.items():
                        # a drainer whose writer's open a close ended still waits for one
                        release_fifo(stream.path(gen, ".fifo"))
                        done.wait()
                    final["collected"] = {str(gen): b"".join(into).decode("latin-1") for gen, (done, into) in stream.drainers.items()}
                elif kind in ("outsock", "outtls"):
                    # the peer may not have taken the last connections from its queue yet
                    while stream.peer.accepted < stream.connects:
                        time.sleep(0.001)
                    for ended in list(stream.peer.ended.values()):
                        ended.wait()
                    final["collected"] = {str(gen): text for gen, text in stream.peer.collected.items()}
                elif kind == "lonely" and sid in self.watchers:
                    final["watched"] = self.watched(sid, stream)
            except Exception as error:
                final["error"] = "%s: %s" % (type(error).__name__, error)
        return finals

    def watched(self, sid, stream):
        process, out = self.watchers[sid]
        try:
            fd = os.open(stream.lonely, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            fd = None
        if fd is not None:
            os.write(fd, b"marker\n")
            os.close(fd)
        process.wait()
        out.close()
        return read_text(out.name)


# A program that holds a socket's descriptor that the script hands it (pass_fds) and, once told, tells the state of
# the connection through it: "cut" where its side sent the end (FIN: FIN_WAIT1, FIN_WAIT2, TIME_WAIT, LAST_ACK or
# CLOSING), which no holder did, as the program holds it still; "held" otherwise (also where the peer ended it).
HOLDER = """
import socket, sys
sys.stdin.readline()
try:
    held = socket.socket(fileno=int(sys.argv[1]))
    state = held.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)[0]
except OSError:
    state = None
print("other" if state is None else "cut" if state in (4, 5, 6, 9, 11) else "held", flush=True)
"""


def hand_on(fd):
    """Starts a program that holds the descriptor: what tells, once the script closed its socket, whether the
    connection still held for the program (None where the descriptor was no socket's by then)."""
    if fd < 0:
        return None
    try:
        program = subprocess.Popen([sys.executable, "-c", HOLDER, str(fd)], pass_fds=[fd], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
    except OSError:
        # another thread closed the socket meanwhile
        return None

    def told():
        said = program.communicate("go\n", timeout=120)[0].split()
        return None if said != ["held"] and said != ["cut"] else said == ["held"]
    return told


def interrupted_elsewhere(call, delay):
    """Makes the call on this (the main) thread while another sends SIGINT to a third thread, which sleeps, the delay
    after it begins: what the call returned, or "KeyboardInterrupt" (as interrupted_call, where the system hands
    the signal to another thread than the main one)."""
    asleep, wake = os.pipe()
    sleeper = threading.Thread(target=os.read, args=(asleep, 1), daemon=True)
    sleeper.start()
    told, tell = os.pipe()

    def send():
        os.read(told, 1)
        time.sleep(delay)
        signal.pthread_kill(sleeper.ident, signal.SIGINT)
        os.close(told)
    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    try:
        try:
            os.write(tell, b"x")
            os.close(tell)
            outcome = call()
        except KeyboardInterrupt:
            outcome = "KeyboardInterrupt"
        sender.join()
        time.sleep(0.001)
    except KeyboardInterrupt:
        pass
    os.write(wake, b"x")
    sleeper.join()
    os.close(asleep)
    os.close(wake)
    return outcome


def stalled(kv, kind, folder):
    """A stream whose peer never acts, for a call of the kind: the stream, the call, and what lets it all go."""
    if kind in NAMED_STALLED:
        path = os.path.join(folder, "stalled%d.fifo" % next(STALLED_NAMES))
        os.mkfifo(path)
        if kind == "named load":
            return None, lambda: kv.Json().load(path), lambda: os.unlink(path)
        document = kv.Json()
        document.create("[1, 2]")
        return None, lambda: document.save(path), lambda: os.unlink(path)
    if kind == "pty write":
        import tty
        master, slave = os.openpty()
        tty.setraw(slave)
        stream = kv.File()
        stream.open(slave, "pty", "wb")
        return stream, lambda: stream.write(bytes(1 << 20)), lambda: (stream.close(), os.close(master), os.close(slave))
    if kind.startswith("pipe"):
        ends = os.pipe()
        stream = kv.File()
        reads = kind == "pipe read"
        stream.open(ends[0] if reads else ends[1], "pipe", "rb" if reads else "wb")
        call = (lambda: stream.read(bytearray(4096))) if reads else (lambda: stream.write(bytes(1 << 20)))
        return stream, call, lambda: (stream.close(), [os.close(end) for end in ends])
    peer = socket.socket()
    peer.bind(("127.0.0.1", 0))
    peer.listen(1)
    stream = kv.Socket()
    stream.open("127.0.0.1", peer.getsockname()[1])
    stream.connect(30)
    accepted = peer.accept()[0]
    call = (lambda: stream.read(bytearray(4096))) if kind == "socket read" else (lambda: stream.write(bytes(64 << 20)))
    return stream, call, lambda: (stream.close(), accepted.close(), peer.close())


STALLED_NAMES = itertools.count()


def waiting_for_partner(pid):
    """Waits until the process waits in its open of a FIFO for the other end."""
    deadline = time.monotonic() + 120
    while read_text("/proc/%d/wchan" % pid) != "wait_for_partner":
        if time.monotonic() > deadline:
            raise RuntimeError("the watcher never opened its FIFO")
        time.sleep(0.001)


def release_fifo(path):
    try:
        os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass


def read_text(path):
    with open(path, "rb") as data:
        return data.read().decode("latin-1")


def write_json(path, value):
    data = json.dumps(value).encode()
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        while data:
            data = data[os.write(fd, data):]
    finally:
        os.close(fd)


def drop_file_capabilities():
    """Takes from this thread (and those it starts) the capabilities that let root open a file whatever its mode."""
    libc = ctypes.CDLL(None, use_errno=True)

    class Header(ctypes.Structure):
        _fields_ = [("version", ctypes.c_uint32), ("pid", ctypes.c_int)]

    class Data(ctypes.Structure):
        _fields_ = [("effective", ctypes.c_uint32), ("permitted", ctypes.c_uint32), ("inheritable", ctypes.c_uint32)]

    header, data = Header(0x20080522, 0), (Data * 2)()
    if libc.capget(ctypes.byref(header), data) == 0:
        data[0].effective &= ~((1 << 1) | (1 << 2))
        libc.capset(ctypes.byref(header), data)


def tick(world, forks, parent, *_):
    """The timer's handler: counts, and every 25th time forks a child that ends at once (not from a handler that
    runs while another waits for its child: a fork slower than the timer would pile them up)."""
    world.ticks += 1
    if forks and world.ticks % 25 == 0 and os.getpid() == parent and not world.forking:
        world.forking = True
        try:
            child = os.fork()
            if child == 0:
                os._exit(0)
            os.waitpid(child, 0)
        finally:
            world.forking = False


def collecting(objects, phase, info):
    if phase == "start":
        for obj in objects:
            obj.isOpened()


def run_program(program, folder, certificates):
    """Runs a program in this process: its verdict (the model's faults) and what it did."""
    import kalvorend as kv
    world = World(kv, program, folder, certificates)
    # Ctrl-C raises KeyboardInterrupt in the program also where it was started with SIGINT ignored (a shell's
    # background job)
    signal.signal(signal.SIGINT, signal.default_int_handler)
    if program["wake"]:
        signal.signal(signal.SIGRTMAX - 3, lambda *_: None)
    if any(action[0] == "deny" for actions in program["threads"] for action in flatten(actions)) and os.geteuid() == 0:
        drop_file_capabilities()
    world.setup()
    if program["tick"]:
        signal.signal(signal.SIGALRM, functools.partial(tick, world, program["tick"] == "fork", os.getpid()))
        signal.setitimer(signal.ITIMER_REAL, 0.002, 0.002)
    if program.get("collector"):
        gc.callbacks.append(functools.partial(collecting, [stream.obj for stream in world.streams.values()]))
        gc.set_threshold(100, 5, 5)
    threads = [threading.Thread(target=world.thread, args=(index, actions), daemon=True) for index, actions in enumerate(program["threads"]) if index]
    for thread in threads:
        thread.start()
    world.thread(0, program["threads"][0])
    for thread in threads:
        thread.join()
    signal.setitimer(signal.ITIMER_REAL, 0, 0)
    finals = world.finale()
    write_json(os.path.join(folder, "events.json"), world.events)
    faults = check(program, world.events, finals)
    every = list(events_of(world.events))
    stats = {"actions": sum(1 for event in every if event["who"] != "drain"),
             "forks": sum(1 for event in every if event["op"] == "ended"),
             "items": sum(sum(1 for _, ok in event.get("items", []) if ok) for event in every),
             "bytes": sum(len(event.get("piece", "")) + sum(map(len, event.get("pieces", []))) for event in every),
             "records written": sum(sum(1 for _, ok in event.get("records", []) if ok) for event in every),
             "ticks": world.ticks}
    return {"faults": faults, "stats": stats, "finals": {sid: {key: value for key, value in final.items() if key not in ("collected", "open_coded")}
                                                        for sid, final in finals.items()}}


# ---- the runner: a process that forks one process for each program and watches it

def sanitized():
    """The sanitizers' runtime is preloaded (the sanitizer build's tests)."""
    return "asan" in os.environ.get("LD_PRELOAD", "")


def subreaper():
    """Orphans of this process's programs (their children that outlive them) come to it to be reaped."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(36, 1, 0, 0, 0)


def reap_all(block=False):
    while True:
        try:
            pid, _ = os.waitpid(-1, 0 if block else os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def watch(pid, bound, errors):
    """Waits for the program's process up to the bound: its wait status, or None where it never ended (the stacks
    of its threads and its children's, Python's and, where gdb is there, the native ones, then go to the file
    errors, and it and its children are killed)."""
    handle = os.pidfd_open(pid)
    try:
        ready, _, _ = select.select([handle], [], [], bound)
        if not ready:
            stacks(pid, errors)
            os.killpg(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            return None
        return os.waitpid(pid, 0)[1]
    finally:
        os.close(handle)


# the watchdog asks gdb for the native stacks of a program that never ends (seconds a process)
NATIVE_STACKS = True


def group(leader):
    """The processes of a process group."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            fields = read_text("/proc/%s/stat" % entry).rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if entry.isdigit() and int(fields[2]) == leader:
            found.append(int(entry))
    return sorted(found)


def stacks(leader, errors):
    """Writes the stacks of the processes of the group to the file: Python's (faulthandler's, on SIGUSR1) and
    the native ones of the program's processes."""
    members = group(leader)
    for pid in members:
        try:
            if read_text("/proc/%d/comm" % pid).startswith("python"):
                os.kill(pid, signal.SIGUSR1)
        except OSError:
            pass
    time.sleep(2)
    if not NATIVE_STACKS or not shutil.which("gdb"):
        return
    for pid in members[:6]:
        with open(errors, "ab") as out:
            out.write(b"\n---- native stacks of process %d\n" % pid)
            out.flush()
            try:
                # gdb without the sanitizers' runtime that the tests preload
                subprocess.run(["gdb", "-batch", "-nx", "-p", str(pid), "-ex", "thread apply all bt 40"], stdout=out,
                               stderr=subprocess.STDOUT, timeout=120, env=dict(os.environ, LD_PRELOAD=""))
            except subprocess.TimeoutExpired:
                pass


def serve(seeds, known, base, certificates, bound, program_for=None):
    """Runs the programs of the seeds one after another, each in a forked process of its own in a folder under
    base, and writes a verdict for each as a line of JSON."""
    import kalvorend  # noqa: F401 (every program's process starts with the module loaded)
    subreaper()
    for seed in seeds:
        program = program_for(seed) if program_for else generate(seed, known, sanitized())
        folder = os.path.join(base, "program-%d" % seed)
        os.makedirs(folder)
        try:
            verdict = dict(forked(folder, lambda: run_program(program, folder, certificates), bound), seed=seed)
        except ChildExit:
            # a child forked by the program's main thread, ending as the interpreter ends
            return 0
        if "end" not in verdict and not verdict.get("faults") and not os.environ.get("KALVOREN_STREAM_KEEP"):
            shutil.rmtree(folder, ignore_errors=True)
            verdict.pop("stderr")
        print(json.dumps(verdict), flush=True)
    reap_all(block=True)
    return 0


def forked(folder, work, bound):
    """Runs work() in a forked process of its own (a process group of its own, with its standard error in the
    folder, which dumps its threads' stacks on SIGUSR1) under the watchdog: what work returned (a dict), with the
    folder, the seconds it took, its stderr, and how its process ended where that was not well ("end"). A child
    that work's process forks and that ends through the interpreter's end raises ChildExit up to the caller."""
    import faulthandler
    sys.stdout.flush()
    sys.stderr.flush()
    pid = os.fork()
    if pid == 0:
        code = 4
        try:
            os.setpgid(0, 0)
            errors = os.open(os.path.join(folder, "stderr"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
            os.dup2(errors, 2)
            os.close(errors)
            faulthandler.register(signal.SIGUSR1, all_threads=True)
            write_json(os.path.join(folder, "verdict.json"), work())
            code = 0
        except ChildExit:
            raise
        except BaseException:
            os.write(2, traceback.format_exc().encode())
        os._exit(code)
    started = time.monotonic()
    status = watch(pid, bound, os.path.join(folder, "stderr"))
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    reap_all()
    verdict = {"folder": folder, "seconds": round(time.monotonic() - started, 2)}
    try:
        with open(os.path.join(folder, "verdict.json")) as found:
            verdict.update(json.load(found))
    except (OSError, ValueError):
        pass
    if status is None:
        verdict["end"] = "never ended within %d s" % bound
    elif status != 0:
        verdict["end"] = "ended with %s" % describe_status(status)
    with open(os.path.join(folder, "stderr"), "rb") as errors:
        verdict["stderr"] = errors.read()[-6000:].decode(errors="replace")
    return verdict


def describe_status(status):
    if os.WIFSIGNALED(status):
        return "signal %s" % signal.Signals(os.WTERMSIG(status)).name
    return "exit status %d" % os.waitstatus_to_exitcode(status)


def main(argv):
    """stream_programs.py <first seed> <count> <known> <folder> <certificates> <bound> [<modulus> <remainder>]:
    the seeds from the first on, count of them (only those equal to the remainder modulo the modulus)."""
    first, count, known, base, certificates, bound = int(argv[0]), int(argv[1]), known_from(argv[2]), argv[3], argv[4], float(argv[5])
    seeds = range(first, first + count)
    if len(argv) > 7:
        seeds = [seed for seed in seeds if seed % int(argv[6]) == int(argv[7])]
    return serve(seeds, known, base, certificates, bound)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
