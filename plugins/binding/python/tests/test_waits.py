"""Waits for a peer: a load, save or open by name of a pipe, and a File stream's reads, writes and close
of a pipe, a device or a command, let the interpreter lock go, so that a thread of the same script can
be its other end, and Ctrl-C ends a wait for a peer (a socket's accept, read or write, a pipe's open or
read, a command's end) as it ends Python's own calls, while a signal whose handler does not raise
leaves the wait going.

Each case runs in a child interpreter with a time limit, so that a wait that never ends fails its
case instead of holding up the run; this file is the child's script as well."""
import faulthandler
import fcntl
import json
import os
import pathlib
import platform
import signal
import socket
import subprocess
import sys
import threading
import time

import pytest

HERE = os.path.abspath(__file__)
FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# what a child may take, sanitizers and busy machines included
LIMIT = 120

OBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n"
SHADER = "#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n"


# ---- the children's side

def encoded(kv, suffix, *arguments):
    """The bytes of a small image saved in a file of that suffix."""
    image = kv.Image()
    assert image.create2D(kv.FormatRGBu8n, 5, 3) == 1
    path = os.path.join(os.getcwd(), "made" + suffix)
    assert image.save(path, *arguments) == 1
    return pathlib.Path(path).read_bytes()


def zipped():
    import io
    import zipfile
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as archive:
        archive.writestr("a.txt", "a member\n")
    return data.getvalue()


def loaded(make, call):
    """A load into a new object and what it holds."""
    def load(kv, name):
        target = make(kv)
        return [call(target, name), target]
    return load


def image_size(kv, image):
    return [image.getWidth(), image.getHeight()]


FEEDERS = []


def read_all(kv, stream):
    """What the stream gives: it reads without the lock while the script's own writer writes."""
    data = bytearray(64)
    return bytes(data[:stream.read(data)]).decode()


# Loads by name of a pipe that a thread of the same script feeds: (case, the pipe's suffix, its
# content made in the child, the call, what it gives). An archive is read by seeking: it need only
# answer.
FED = [
    ("Json.load", ".json", lambda kv: b"[1, 2]", lambda kv, name: kv.Json().load(name), 1),
    ("Json.load by String", ".json", lambda kv: b"[1, 2]",
     lambda kv, name: (lambda json: [json.load(kv.String(name)), json.num_children])(kv.Json()), [1, 2]),
    ("Xml.load", ".xml", lambda kv: b"<a><b/><c/></a>",
     lambda kv, name: (lambda xml: [xml.load(name), xml.num_children])(kv.Xml()), [1, 2]),
    ("Image.load", ".png", lambda kv: encoded(kv, ".png"),
     lambda kv, name: (lambda image: [image.load(name)] + image_size(kv, image))(kv.Image()), [1, 5, 3]),
    ("Image.info", ".png", lambda kv: encoded(kv, ".png"),
     lambda kv, name: (lambda image: [image.info(name)] + image_size(kv, image))(kv.Image()), [1, 5, 3]),
    ("Image()", ".png", lambda kv: encoded(kv, ".png"), lambda kv, name: image_size(kv, kv.Image(name)), [5, 3]),
    ("DecoderJPEG.load", ".jpg", lambda kv: encoded(kv, ".jpg", 0, 90),
     lambda kv, name: (lambda size: [kv.DecoderJPEG.load(name, kv.Image(), kv.DecoderJPEG.ModeRGBA, size), size.width])(kv.Size()),
     [1, 5]),
    ("Device.loadTexture", ".png", lambda kv: encoded(kv, ".png"),
     lambda kv, name: kv.Device().loadTexture(name).getWidth(), 5),
    ("Mesh.load", ".obj", lambda kv: OBJ.encode(),
     lambda kv, name: (lambda mesh: [mesh.load(name), mesh.num_geometries])(kv.Mesh()), [1, 1]),
    ("Mesh.info", ".obj", lambda kv: OBJ.encode(), lambda kv, name: kv.Mesh().info(name), 1),
    ("Font.load", ".ttf", lambda kv: pathlib.Path(FACE).read_bytes(), lambda kv, name: kv.Font().load(name), 1),
    ("Archive.open", ".zip", lambda kv: zipped(), lambda kv, name: kv.Archive().open(name), "any"),
    ("File.open", ".txt", lambda kv: b"some text",
     lambda kv, name: (lambda file: [file.open(name, "rb"), read_all(kv, file)])(kv.File()), [1, "some text"]),
    ("Source.open", ".txt", lambda kv: b"some text",
     lambda kv, name: (lambda source: [source.open(name), read_all(kv, source)])(kv.Source()), [1, "some text"]),
    ("Shader.load", ".shader", lambda kv: SHADER.encode(), lambda kv, name: kv.Shader().load(kv.Shader.TypeCompute, name), 1),
    ("SocketSSL.load", ".pem", lambda kv: b"no certificate", lambda kv, name: kv.SocketSSL().load(name), 0),
]


def noise(kv):
    """An image whose PNG is larger than a pipe holds."""
    import numpy as np
    image = kv.Image()
    assert image.create2D(kv.FormatRGBu8n, 512, 512) == 1
    np.asarray(image)[...] = np.random.default_rng(5).integers(0, 256, (512, 512, 3), dtype=np.uint8)
    return image


def numbers(count):
    return "[%s]" % ",".join(map(str, range(count)))


# Saves to a pipe that a thread of the same script reads, each larger than a pipe holds: (case, the
# pipe's suffix, the call, what the reader finds at the start of what it read).
DRAINED = [
    ("Json.save", ".json", lambda kv, name: (lambda json: [json.create(numbers(100000)), json.save(name, True)])(kv.Json()), b"[0,1"),
    ("Xml.save", ".xml", lambda kv, name: (lambda xml: [xml.create("<a>%s</a>" % ("<b/>" * 100000)), xml.save(name)])(kv.Xml()), b"<a>"),
    ("Image.save", ".png", lambda kv, name: [noise(kv).save(name)], b"\x89PNG"),
    ("Mesh.save", ".obj", lambda kv, name: (lambda mesh: [mesh.load(os.path.abspath("made.obj")), mesh.save(name)])(kv.Mesh()), b"o "),
]


def fed_child(case, folder):
    import kalvorend as kv
    os.chdir(folder)
    for name, suffix, content, call, _ in FED:
        if name == case:
            break
    data = content(kv)
    pipe = os.path.join(folder, "pipe" + suffix)
    os.mkfifo(pipe)

    def feed():
        # the load opens the pipe first, and this thread needs the interpreter lock to go on
        time.sleep(0.2)
        with open(pipe, "wb") as end:
            end.write(data)
    FEEDERS.append(threading.Thread(target=feed, daemon=True))
    FEEDERS[0].start()
    print(json.dumps(call(kv, pipe)), flush=True)
    return 0


def drained_child(case, folder):
    import kalvorend as kv
    os.chdir(folder)
    # a grid of triangles larger than a pipe holds
    side = 100
    corners = "".join("v %d %d 0\n" % (x, y) for y in range(side) for x in range(side))
    faces = "".join("f %d %d %d\n" % (y * side + x + 1, y * side + x + 2, (y + 1) * side + x + 1)
                    for y in range(side - 1) for x in range(side - 1))
    pathlib.Path("made.obj").write_text(corners + faces)
    for name, suffix, call, _ in DRAINED:
        if name == case:
            break
    pipe = os.path.join(folder, "pipe" + suffix)
    os.mkfifo(pipe)
    read = []

    def drain():
        time.sleep(0.2)
        with open(pipe, "rb") as end:
            read.append(end.read())
    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    result = call(kv, pipe)
    reader.join()
    print(json.dumps([result, read[0][:8].decode("latin-1")]), flush=True)
    return 0


def fifo(folder):
    path = os.path.join(folder, "pipe")
    os.mkfifo(path)
    return path


def fed(folder, data=b"a line\nand the rest"):
    """A pipe whose writer, a thread of the script, opens it as soon as a reader does and writes the data once
    the reader waits (a reader that kept the interpreter lock would wait for ever)."""
    path = fifo(folder)

    def write():
        with open(path, "wb") as end:
            time.sleep(0.2)
            end.write(data)
    threading.Thread(target=write, daemon=True).start()
    return path


def fed_descriptor(data=b"a line\nand the rest"):
    """The read end of a pipe whose writer, a thread of the script, writes the data once the reader waits."""
    read, write = os.pipe()

    def feed():
        time.sleep(0.2)
        os.write(write, data)
        os.close(write)
    threading.Thread(target=feed, daemon=True).start()
    return read


MEBIBYTE = 1 << 20


def drained(kv, folder, make):
    """What a write of a mebibyte to the stream that make opens over a pipe gives, and what the pipe's reader, a
    thread of the script that reads once the writer waits, read once the stream closed."""
    path, read = fifo(folder), []

    def drain():
        with open(path, "rb") as end:
            time.sleep(0.2)
            read.append(len(end.read()))
    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    stream = make(path)
    count = stream.write(bytes(MEBIBYTE))
    stream.close()
    reader.join()
    return [count] + read


def opened(kv, name, mode):
    stream = kv.File()
    assert stream.open(name, mode) == 1
    return stream


def piped(kv, command, mode):
    stream = kv.File()
    assert stream.popen(command, mode) == 1
    return stream


def text_of(stream, size):
    data = bytearray(size)
    return bytes(data[:stream.read(data)]).decode()


def json_of(kv, stream):
    document = kv.Json()
    return [document.load(stream), document.num_children]


# File streams whose other end is a thread of the same script, which needs the interpreter lock to act while
# the call waits: (case, the call in the folder, what it gives).
STREAM_PEERS = [
    ("File.gets of a pipe", lambda kv, folder: opened(kv, fed(folder), "rb").gets(), "a line"),
    ("File.read of a pipe", lambda kv, folder: text_of(opened(kv, fed(folder), "rb"), 6), "a line"),
    ("Json.load of a File stream of a pipe", lambda kv, folder: json_of(kv, opened(kv, fed(folder, b"[1, 2]"), "rb")), [1, 2]),
    ("File.read over a descriptor of a pipe",
     lambda kv, folder: text_of((stream := kv.File(), stream.open(fed_descriptor(), "pipe", "rb"))[0], 64), "a line\nand the rest"),
    ("Source.read of a pipe", lambda kv, folder: text_of((source := kv.Source(), source.open(fed(folder)))[0], 6), "a line"),
    ("File.write to a pipe", lambda kv, folder: drained(kv, folder, lambda path: opened(kv, path, "wb")), [MEBIBYTE, MEBIBYTE]),
    ("File.gets of a command", lambda kv, folder: piped(kv, "cat '%s'" % fed(folder), "r").gets(), "a line"),
    ("File.write to a command", lambda kv, folder: drained(kv, folder, lambda path: piped(kv, "cat > '%s'" % path, "w")),
     [MEBIBYTE, MEBIBYTE]),
    # the command ends once the script's thread has written the pipe it reads
    ("File.close of a command", lambda kv, folder: piped(kv, "cat '%s' > /dev/null" % fed(folder), "r").close(), None),
]


def stream_peer_child(case, folder):
    import kalvorend as kv
    call = next(row[1] for row in STREAM_PEERS if row[0] == case)
    print(json.dumps(call(kv, folder)), flush=True)
    return 0


OPENSSL = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout key.pem -out cert.pem -days 2 " \
          "-subj /CN=localhost 2> /dev/null"

# File streams (and the opens by name that go through one) that wait for another program while a timer's signal
# comes every few milliseconds, its handler counting: (case, the program at the pipe's other end, "$0" naming the
# pipe, or None where the stream runs a command, the call given the pipe's name, what it gives).
TICKED = [
    ("File.open of a pipe", 'sleep 0.3; printf data > "$0"',
     lambda kv, path: [(stream := kv.File()).open(path, "rb"), text_of(stream, 64)], [1, "data"]),
    ("Source.open of a pipe", 'sleep 0.3; printf data > "$0"',
     lambda kv, path: [(source := kv.Source()).open(path), text_of(source, 64)], [1, "data"]),
    ("SocketSSL.load of a pipe", OPENSSL + '; sleep 0.3; cat cert.pem > "$0"', lambda kv, path: kv.SocketSSL().load(path), 1),
    # the writer opens the pipe at once and writes later: the read waits
    ("File.read of a pipe", 'exec 3> "$0"; sleep 0.3; printf data >&3', lambda kv, path: text_of(opened(kv, path, "rb"), 64), "data"),
    ("File.read of a command", None, lambda kv, path: text_of(piped(kv, "sleep 0.3; printf data", "r"), 64), "data"),
    ("Json.load of a File stream of a command", None,
     lambda kv, path: json_of(kv, piped(kv, "sleep 0.3; printf '[1, 2]'", "r")), [1, 2]),
    ("File.write to a pipe", 'exec 3< "$0"; sleep 0.3; cat <&3 > /dev/null',
     lambda kv, path: opened(kv, path, "wb").write(bytes(MEBIBYTE)), MEBIBYTE),
    ("File.write to a command", None, lambda kv, path: piped(kv, "sleep 0.3; cat > /dev/null", "w").write(bytes(MEBIBYTE)),
     MEBIBYTE),
]


def ticked_child(case, folder):
    import kalvorend as kv
    os.chdir(folder)
    peer, call = next(row[1:3] for row in TICKED if row[0] == case)
    path = fifo(folder)
    ticks = [0]
    signal.signal(signal.SIGALRM, lambda *_: ticks.__setitem__(0, ticks[0] + 1))
    other = subprocess.Popen(["sh", "-c", peer, path]) if peer is not None else None
    signal.setitimer(signal.ITIMER_REAL, 0.005, 0.005)
    result = call(kv, path)
    signal.setitimer(signal.ITIMER_REAL, 0)
    if other is not None:
        # a peer whose open finds no other end (the call gave up) waits for ever
        try:
            other.wait(10)
        except subprocess.TimeoutExpired:
            other.kill()
    print(json.dumps([result, ticks[0] > 0]), flush=True)
    return 0


def run_child(*args):
    done = subprocess.run([sys.executable, "-X", "faulthandler", HERE, *args], capture_output=True, text=True, timeout=LIMIT)
    assert done.returncode == 0, "the child ended with %d:\n%s" % (done.returncode, done.stderr[-4000:])
    return json.loads(done.stdout.strip().splitlines()[-1])


@pytest.mark.parametrize("case", [case[0] for case in FED])
def test_a_load_by_name_reads_a_pipe_that_the_script_itself_feeds(case, tmp_path):
    """The load lets the interpreter lock go while it opens and reads, so the script's own writer
    runs: it returns what was written, as Python's own open(...).read() does."""
    expected = next(row[4] for row in FED if row[0] == case)
    outcome = run_child("fed", case, str(tmp_path))
    if expected == "any":
        assert outcome in (0, 1)
    else:
        assert outcome == expected


@pytest.mark.parametrize("case", [case[0] for case in DRAINED])
def test_a_save_by_name_writes_a_pipe_that_the_script_itself_reads(case, tmp_path):
    start = next(row[3] for row in DRAINED if row[0] == case)
    results, read = run_child("drained", case, str(tmp_path))
    assert results[-1] == 1, results
    assert read.encode("latin-1").startswith(start)


@pytest.mark.parametrize("case", [case[0] for case in STREAM_PEERS])
def test_a_file_stream_waits_for_a_peer_that_is_the_script_itself(case, tmp_path):
    """Reads, writes and the close of a command let the interpreter lock go while they wait, as Python's own files
    do, so a thread of the script can be the pipe's other end: the call gives what the peer wrote or read."""
    expected = next(row[2] for row in STREAM_PEERS if row[0] == case)
    assert run_child("stream_peer", case, str(tmp_path)) == expected


@pytest.mark.parametrize("case", [case[0] for case in TICKED])
def test_a_file_stream_waits_on_through_signals_whose_handlers_do_not_raise(case, tmp_path):
    """A timer's signal whose handler counts interrupts the wait again and again: the open, read or write goes on
    (PEP 475) and gives all the peer wrote or read, never a short count as if the data had ended."""
    expected = next(row[3] for row in TICKED if row[0] == case)
    assert run_child("ticked", case, str(tmp_path)) == [expected, True]


# ---- Ctrl-C

# the system calls a case waits in (x86-64 numbers): read, open, openat, accept, accept4, recvfrom, sendto, poll,
# waitid, ppoll
WAITING = {"fifo open": {2, 257, 271}, "fifo read": {0, 271}, "accept": {43, 288, 271}, "read": {0, 45, 271}, "write": {1, 44, 271},
           "fifo save open": {2, 257, 271}, "fifo save write": {1, 271}, "fifo shader open": {2, 257, 271}, "fifo shader read": {0, 271},
           "fifo file open": {7, 271}, "fifo file read": {7, 271}, "fifo file write": {7, 271}, "fifo command read": {7, 271},
           "fifo command close": {247, 271}, "shader compile": {271}, "fifo file read behind a thread's": {202},
           "fifo file write behind a thread's": {202}, "fifo exec wait": {61, 247, 271}}
WRITTEN = 64 << 20

CONNECTED = "s = kv.Socket(); assert s.open('127.0.0.1', int(sys.argv[3])) and s.connect(5); ready(0)"
# a thread of the child that waits in poll in the call first: the main thread's call waits for its turn behind it
BEHIND = """f = kv.File(); assert f.open(sys.argv[3], %r)
import pathlib, threading, time
t = threading.Thread(target=lambda: f.%s, daemon=True); t.start()
while pathlib.Path('/proc/self/task/%%d/syscall' %% t.native_id).read_text().split()[0] not in ('7', '271'): time.sleep(0.005)
ready(0)"""
# (case, what the child sets up before it waits, the call it waits in and its method, what the call
# gives once the peer acts)
INTERRUPTED = [
    ("accept", "s = kv.Socket(); assert s.open(0); ready(s.port)", "s.accept(kv.Socket())", "accept", 1),
    ("read", CONNECTED, "s.read(bytearray(4))", "read", 4),
    ("write", CONNECTED, "s.write(bytes(%d))" % WRITTEN, "write", WRITTEN),
    ("fifo open", "ready(0)", "kv.Json().load(sys.argv[3])", "load", 1),
    ("fifo read", "ready(0)", "kv.Json().load(sys.argv[3])", "load", 1),
    # a save waits for its pipe's reader to open it, then, larger than a pipe holds, for it to read
    ("fifo save open", "d = kv.Json(); assert d.create('[1, 2]'); ready(0)", "d.save(sys.argv[3])", "save", 1),
    ("fifo save write", "d = kv.Json(); assert d.create('[' + '1, ' * 100000 + '1]'); ready(0)", "d.save(sys.argv[3])", "save", 1),
    # a shader's source read by name, which the compiler gets once it is read
    ("fifo shader open", "ready(0)", "kv.Shader().load(kv.Shader.TypeCompute, sys.argv[3])", "load", 1),
    ("fifo shader read", "ready(0)", "kv.Shader().load(kv.Shader.TypeCompute, sys.argv[3])", "load", 1),
    # a File stream of a pipe or a command: its open, its reads and writes, and its close's wait for the command
    ("fifo file open", "f = kv.File(); ready(0)", "f.open(sys.argv[3], 'rb')", "open", 1),
    ("fifo file read", "f = kv.File(); assert f.open(sys.argv[3], 'rb'); ready(0)", "f.read(bytearray(6))", "read", 6),
    ("fifo file write", "f = kv.File(); assert f.open(sys.argv[3], 'wb'); ready(0)", "f.write(bytes(%d))" % WRITTEN, "write", WRITTEN),
    # the command holds none of the child's output, which the test reads to its end (a command left running
    # by a close that Ctrl-C ends runs until the pipe it reads ends)
    ("fifo command read", "f = kv.File(); assert f.popen(\"exec cat '%s' 2> /dev/null\" % sys.argv[3], 'r'); ready(0)",
     "f.read(bytearray(6))", "read", 6),
    ("fifo command close", "f = kv.File(); assert f.popen(\"exec cat '%s' > /dev/null 2>&1\" % sys.argv[3], 'r'); ready(0)", "f.close()",
     "close", None),
    # the thread's read takes what the writer writes, and the main thread's then finds the end
    ("fifo file read behind a thread's", BEHIND % ("rb", "read(bytearray(6))"), "f.read(bytearray(6))", "read", 0),
    ("fifo file write behind a thread's", BEHIND % ("wb", "write(bytes(%d))" % WRITTEN), "f.write(bytes(%d))" % WRITTEN, "write", WRITTEN),
    # a program that System.exec waits for, which reads the pipe to its end (a wait that Ctrl-C ends leaves it running:
    # it holds none of the child's output, which the test reads to its end)
    ("fifo exec wait", "ready(0)", r"""kv.System.exec("sh -c 'exec cat < \"$0\" > /dev/null 2>&1' " + sys.argv[3], True)""", "exec", 1),
]
# Waits that a signal whose handler does not raise leaves going, where Ctrl-C's end is told elsewhere: a compile
# that runs until its time limit (test_shaders.py has Ctrl-C)
GOING_ON = INTERRUPTED + [
    ("shader compile", "import os; os.environ['KALVOREN_SHADER_SECONDS'] = '2'; ready(0)",
     "kv.Shader().createGLSL(kv.Shader.TypeVertex, '#version 460\\n#define E0(x)\\n' + "
     "''.join('#define E%d(x) E%d(x) E%d(x)\\n' % (i, i - 1, i - 1) for i in range(1, 41)) + 'void main() { E40(1) }\\n')",
     "createGLSL", 0),
]
# what a pipe's writer writes for a load
WRITES = {"fifo shader open": b"#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n"}
WRITES["fifo shader read"] = WRITES["fifo shader open"]
# the cases whose pipe has a writer that writes nothing yet, and the one with a reader that reads nothing yet
WRITER_WAITS = ("fifo read", "fifo shader read", "fifo file read", "fifo command read", "fifo command close",
                "fifo file read behind a thread's", "fifo exec wait")
READER_WAITS = ("fifo save write", "fifo file write", "fifo file write behind a thread's")

WAITER = """
import sys, signal
import kalvorend as kv
count = [0]
# Python's own handler, also where the child was started with SIGINT ignored (in the background)
signal.signal(signal.SIGINT, signal.default_int_handler)
if sys.argv[2] == "count":
    signal.signal(signal.SIGINT, lambda *_: count.__setitem__(0, count[0] + 1))


def error(*_):
    raise RuntimeError("raised by the handler")


if sys.argv[2] == "error":
    signal.signal(signal.SIGINT, error)


def ready(value):
    print(value, flush=True)


def profile(frame, event, argument):
    # whether the wrapper call itself returned or raised
    if event in ("c_return", "c_exception") and getattr(argument, "__name__", "") == sys.argv[4]:
        print(event, flush=True)


%s
sys.setprofile(profile)
result = %s
sys.setprofile(None)
print("done", result, count[0], flush=True)
"""


def waiting_in(pid, calls):
    """Whether the process's main thread is blocked in one of the system calls."""
    try:
        number = pathlib.Path("/proc/%d/syscall" % pid).read_text().split()[0]
    except (OSError, IndexError):
        return False
    if platform.machine() == "x86_64":
        return number.isdigit() and int(number) in calls
    return number.isdigit() and pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0] == "S"


class Peer:
    """The other end of a case: a listening socket, a pipe, or a connection made to the child."""

    def __init__(self, case, folder):
        self.case, self.argument, self.connection, self.drained = case, "0", None, 0
        self.threads = []
        if case in ("read", "write"):
            self.listener = socket.create_server(("127.0.0.1", 0))
            self.argument = str(self.listener.getsockname()[1])
        elif case.startswith("fifo"):
            self.argument = str(folder / "pipe.json")
            os.mkfifo(self.argument)
            if case in WRITER_WAITS:
                # a writer that writes nothing yet: the child's load waits in its first read
                self.writer = None
                self.run(lambda: setattr(self, "writer", open(self.argument, "wb")))
            elif case in READER_WAITS:
                # a reader that reads nothing yet: the child's save waits once the pipe is full
                self.reader = None
                self.run(lambda: setattr(self, "reader", open(self.argument, "rb")))

    def run(self, work):
        thread = threading.Thread(target=work, daemon=True)
        thread.start()
        self.threads.append(thread)

    def child_ready(self, line):
        if self.case in ("read", "write"):
            self.connection, _ = self.listener.accept()

    def act(self, port):
        """What makes the child's call complete."""
        if self.case == "accept":
            self.connection = socket.create_connection(("127.0.0.1", port))
        elif self.case == "read":
            self.connection.sendall(b"data")
        elif self.case == "write":
            def drain():
                while self.drained < WRITTEN:
                    block = self.connection.recv(1 << 20)
                    if not block:
                        break
                    self.drained += len(block)
            self.run(drain)
        elif self.case in ("fifo open", "fifo shader open", "fifo file open"):
            self.run(lambda: pathlib.Path(self.argument).write_bytes(WRITES.get(self.case, b"[1, 2]")))
        elif self.case == "fifo save open":
            self.run(lambda: pathlib.Path(self.argument).read_bytes())
        elif self.case == "shader compile":
            pass
        elif self.case in READER_WAITS:
            for thread in self.threads:
                thread.join()
            self.run(self.reader.read)
        else:
            for thread in self.threads:
                thread.join()
            self.writer.write(WRITES.get(self.case, b"[1, 2]"))
            self.writer.close()

    def close(self):
        if self.case in WRITER_WAITS:
            # the command that the child started reads the pipe and outlives the child that Ctrl-C ended: it may open
            # the pipe only now, and it ends once it has found the writer's end
            self.threads[0].join(LIMIT)
        if self.case in WRITER_WAITS and self.threads[0].is_alive():
            # a writer still waiting for a reader that never came
            os.close(os.open(self.argument, os.O_RDONLY | os.O_NONBLOCK))
        if self.case in READER_WAITS and self.threads[0].is_alive():
            # a reader still waiting for a writer that never came
            os.close(os.open(self.argument, os.O_RDWR))
        for thread in self.threads:
            thread.join(LIMIT)
        for end in (self.connection, getattr(self, "listener", None), getattr(self, "writer", None), getattr(self, "reader", None)):
            if end is not None:
                end.close()


def interrupt(case, handler, tmp_path):
    """Runs the case's child until it waits in its call, sends it SIGINT, and lets the peer act when
    the handler does not raise: the child's end, its output and its standard error."""
    setup, call, method, _ = next(row[1:] for row in GOING_ON if row[0] == case)
    peer = Peer(case, tmp_path)
    child = subprocess.Popen([sys.executable, "-c", WAITER % (setup, call), case, handler, peer.argument, method],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = child.stdout.readline()
        peer.child_ready(line)
        deadline = time.monotonic() + LIMIT
        while not waiting_in(child.pid, WAITING[case]):
            assert time.monotonic() < deadline and child.poll() is None, "the child never waited"
            time.sleep(0.005)
        child.send_signal(signal.SIGINT)
        if handler == "count":
            # the handler runs and the call waits again
            time.sleep(0.2)
            while not waiting_in(child.pid, WAITING[case]):
                assert time.monotonic() < deadline and child.poll() is None, "the call ended"
                time.sleep(0.005)
            peer.act(int(line))
        out, err = child.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        child.kill()
        out, err = child.communicate()
        pytest.fail("the child still waited after SIGINT:\n%s" % err[-4000:])
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        peer.close()
    return child.returncode, out.splitlines(), err


@pytest.mark.parametrize("handler, raised", [("raise", "KeyboardInterrupt"), ("error", "RuntimeError: raised by the handler")])
@pytest.mark.parametrize("case", [row[0] for row in INTERRUPTED])
def test_ctrl_c_ends_a_wait_for_a_peer_with_keyboard_interrupt(case, handler, raised, tmp_path):
    """The call itself raises KeyboardInterrupt, or what the script's handler raises (it does not
    return and leave the interrupt to the next line), and the script ends with it."""
    returncode, lines, err = interrupt(case, handler, tmp_path)
    assert lines == ["c_exception"], err[-4000:]
    assert returncode != 0 and raised in err, err[-4000:]


@pytest.mark.parametrize("case", [row[0] for row in GOING_ON])
def test_a_signal_whose_handler_does_not_raise_leaves_the_wait_going(case, tmp_path):
    """The handler runs while the call waits, and the call completes once the peer acts."""
    returncode, lines, err = interrupt(case, "count", tmp_path)
    result = next(row[4] for row in GOING_ON if row[0] == case)
    assert (returncode, lines) == (0, ["c_return", "done %s 1" % result]), err[-4000:]


# ---- Ctrl-C that another thread takes

# A signal that the system hands to another thread, which sleeps: its handler runs on the main thread all the same,
# which looks for it at least every 50 ms while it waits. The child makes the wait, and a thread of its own sends the
# sleeper SIGINT once the main thread waits in one of these system calls (x86-64 numbers: read, write, open, openat,
# flock, poll, ppoll, clock_nanosleep).
ELSEWHERE_CALLS = {0, 1, 2, 257, 73, 7, 271, 230}
ELSEWHERE_ROUNDS = 6


def idle_writer(path):
    """A writer of the pipe, a thread of the script, that opens it and writes nothing: the read waits."""
    ends = []
    thread = threading.Thread(target=lambda: ends.append(open(path, "wb")), daemon=True)
    thread.start()
    return lambda: release_pipe(path, thread, ends)


def idle_reader(path):
    """A reader of the pipe, a thread of the script, that opens it and reads nothing: a write larger than the pipe
    holds waits."""
    ends = []
    thread = threading.Thread(target=lambda: ends.append(open(path, "rb")), daemon=True)
    thread.start()
    return lambda: release_pipe(path, thread, ends)


def release_pipe(path, thread, ends):
    """Lets the thread's open of the pipe end where the wait gave up before its own open met it, and closes its end:
    an other end opened and closed again until the thread's open met one (on a loaded machine the thread may come to
    its open only after the first)."""
    thread.join(0.5)
    while thread.is_alive():
        os.close(os.open(path, os.O_RDWR))
        thread.join(0.1)
    for end in ends:
        end.close()


def locked_folder(path):
    """The folder of a save of several files, locked by a description of the script's own, as another save of the
    same files would: the save waits for the lock."""
    os.mkdir(path)
    held = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(held, fcntl.LOCK_EX)
    return lambda: os.close(held)


def with_materials(kv):
    """A mesh whose OBJ has a material library beside it: its save writes two files."""
    pathlib.Path("made.obj").write_text("mtllib made.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n")
    pathlib.Path("made.mtl").write_text("newmtl red\nKd 1 0 0\n")
    mesh = kv.Mesh()
    assert mesh.load(os.path.abspath("made.obj")) == 1
    return mesh


def large_json(kv):
    document = kv.Json()
    assert document.create(numbers(100000)) == 1
    return document


def large_xml(kv):
    document = kv.Xml()
    assert document.create("<a>%s</a>" % ("<b/>" * 100000)) == 1
    return document


# Loads and saves by name whose main-thread wait another thread's SIGINT ends: (case, the peer that makes the call wait,
# given the name, which gives what lets it go once the call ended (None: a pipe without a peer), the object given the
# kind module, the call given the object and the name)
ELSEWHERE = [
    ("Json.load waits to open", None, lambda kv: kv.Json(), lambda json, name: json.load(name)),
    ("Json.load waits to read", idle_writer, lambda kv: kv.Json(), lambda json, name: json.load(name)),
    ("Xml.load waits to open", None, lambda kv: kv.Xml(), lambda xml, name: xml.load(name)),
    ("Xml.load waits to read", idle_writer, lambda kv: kv.Xml(), lambda xml, name: xml.load(name)),
    ("Json.save waits to open", None, large_json, lambda json, name: json.save(name)),
    ("Json.save waits to write", idle_reader, large_json, lambda json, name: json.save(name)),
    ("Xml.save waits to open", None, large_xml, lambda xml, name: xml.save(name)),
    ("Xml.save waits to write", idle_reader, large_xml, lambda xml, name: xml.save(name)),
    ("Shader.load waits to open", None, lambda kv: kv.Shader(), lambda shader, name: shader.load(shader.TypeCompute, name)),
    ("Shader.load waits to read", idle_writer, lambda kv: kv.Shader(), lambda shader, name: shader.load(shader.TypeCompute, name)),
    ("Mesh.save waits for the folder's lock", locked_folder, with_materials,
     lambda mesh, name: mesh.save(os.path.join(name, "saved.obj"))),
]


def elsewhere_child(case, folder):
    import kalvorend as kv
    import random
    from stream_items import waiting_in as thread_waiting_in
    os.chdir(folder)
    peer, make, call = next(row[1:] for row in ELSEWHERE if row[0] == case)
    target = make(kv)
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sleeper = threading.Thread(target=time.sleep, args=(3600,), daemon=True)
    sleeper.start()
    draw = random.Random(case)
    outcomes = []
    for round in range(ELSEWHERE_ROUNDS):
        name = os.path.join(folder, "waited%d" % round)
        if peer is not locked_folder:
            os.mkfifo(name)
        release = peer(name) if peer is not None else None
        delay = draw.uniform(0, 0.06)

        def send():
            thread_waiting_in(threading.main_thread().native_id, ELSEWHERE_CALLS)
            time.sleep(delay)
            signal.pthread_kill(sleeper.ident, signal.SIGINT)
        sender = threading.Thread(target=send, daemon=True)
        # a round that never ends ends the child, with the threads' stacks
        faulthandler.dump_traceback_later(LIMIT / 4, exit=True)
        sender.start()
        try:
            outcome = call(target, name)
        except KeyboardInterrupt:
            outcome = "KeyboardInterrupt"
        sender.join()
        faulthandler.cancel_dump_traceback_later()
        if release is not None:
            release()
        outcomes.append(outcome)
        print(case, round, outcome, file=sys.stderr, flush=True)
    print(json.dumps(outcomes), flush=True)
    return 0


@pytest.mark.parametrize("case", [row[0] for row in ELSEWHERE])
def test_ctrl_c_that_another_thread_takes_ends_a_load_or_save_by_name(case, tmp_path):
    """SIGINT sent to a thread that sleeps, while the main thread waits in a load or a save by name for a pipe's
    other end, for its bytes or its room, or for the lock of a save's folder: the call raises KeyboardInterrupt,
    round after round, as where the main thread takes the signal itself (a wait that never ends fails by the time
    limit)."""
    assert run_child("elsewhere", case, str(tmp_path)) == ["KeyboardInterrupt"] * ELSEWHERE_ROUNDS


CHILDREN = {"fed": fed_child, "drained": drained_child, "stream_peer": stream_peer_child, "ticked": ticked_child,
            "elsewhere": elsewhere_child}

if __name__ == "__main__":
    sys.exit(CHILDREN[sys.argv[1]](*sys.argv[2:]))
