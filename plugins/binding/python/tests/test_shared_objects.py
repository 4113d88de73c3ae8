"""Engine objects that script threads share while calls work on them without the interpreter lock.

Each scene runs in an interpreter of its own for a second or two: one or more threads keep making a call that lets
the lock go (given a task pool, a progress callback, or a stream that waits for a peer) while other threads use or
change the objects of that call. A crash ends the interpreter with a signal; what must hold afterwards (one whole
result, nothing left in the engine) is checked by the scene itself.
"""
import os
import socket
import subprocess
import sys
import textwrap
import threading
import time

import pytest

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

PREAMBLE = r'''
import ctypes, gc, os, signal, socket, struct, sys, threading, time, zlib
import kalvorend as kv

folder = sys.argv[1]
seconds = float(sys.argv[2])
engine = ctypes.CDLL(os.environ["KALVOREN_ENGINE_LIB"])
for name in ("kalvoren_live_objects", "kalvoren_live_bytes"):
    getattr(engine, name).restype = ctypes.c_ulonglong

def live():
    gc.collect()
    return engine.kalvoren_live_objects(), engine.kalvoren_live_bytes()

def grid_obj(name, size, lift=0):
    lines = [f"v {x} {y} {(x * y + lift) % 5}" for y in range(size + 1) for x in range(size + 1)]
    for y in range(size):
        for x in range(size):
            a = y * (size + 1) + x + 1
            lines += [f"f {a} {a + 1} {a + size + 2}", f"f {a} {a + size + 2} {a + size + 1}"]
    path = os.path.join(folder, name)
    with open(path, "w") as file:
        file.write("\n".join(lines) + "\n")
    return path

def png(name, width, height, seed):
    rows = b"".join(b"\0" + bytes((x * seed + y * 3) & 255 for x in range(width * 3)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    path = os.path.join(folder, name)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return path

def saved(mesh):
    """The mesh in the engine's binary format: equal bytes, equal meshes."""
    blob = kv.Blob()
    assert mesh.save(blob) == 1
    blob.seek(0)
    data = bytearray(blob.getSize())
    blob.read(data)
    return bytes(data)

def pixels(image):
    return (image.width, image.height, bytes(memoryview(image)))

def in_child(check, limit):
    """Ends a forked child after check(), which an alarm stops after limit seconds: exit code 0 where it passed."""
    code = 1
    try:
        signal.alarm(limit)
        check()
        code = 0
    finally:
        os._exit(code)

def outcome(name, call):
    """outcomes[name] (the scene's dict): what call() gave, or the text of the RuntimeError that it raised."""
    try:
        outcomes[name] = call()
    except RuntimeError as error:
        outcomes[name] = str(error)

def watchdog(limit):
    """Ends a scene that has not ended within limit seconds (one that hangs), with the stacks of its threads on stderr."""
    import faulthandler
    faulthandler.dump_traceback_later(limit, exit=True)

def reaped(pid, limit):
    """The exit code of a forked child, killed (-9) where it has not ended within limit seconds."""
    deadline = time.monotonic() + limit
    while (done := os.waitpid(pid, os.WNOHANG))[0] == 0:
        if time.monotonic() >= deadline:
            os.kill(pid, signal.SIGKILL)
            done = os.waitpid(pid, 0)
            break
        time.sleep(0.05)
    return os.waitstatus_to_exitcode(done[1])

objs = [grid_obj(f"m{k}.obj", 24 + 8 * k, k) for k in range(3)]
pngs = [png(f"i{k}.png", 160 + 48 * k, 120 + 24 * k, 5 + k) for k in range(3)]
pool = kv.Async()
assert pool.init(4) == 1
errors = []

def run(*workers):
    """Each worker in a thread of its own, called again and again until the time is up (once at least)."""
    end = time.monotonic() + seconds
    rounds = [0] * len(workers)
    def loop(index, work):
        try:
            while True:
                work()
                rounds[index] += 1
                if time.monotonic() >= end:
                    break
        except BaseException as error:
            errors.append(repr(error))
    threads = [threading.Thread(target=loop, args=item) for item in enumerate(workers)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors, errors
    assert min(rounds) >= 1, rounds

def serve(answer, reads=False, gate=None):
    """A local server that answers each connection with answer() and closes it, or reads all it is sent; given a gate of
    two events, it sets the first as the bytes arrive and reads them once the second is set."""
    server = socket.create_server(("127.0.0.1", 0))
    def accept():
        while True:
            peer, _ = server.accept()
            with peer:
                if gate is not None:
                    peer.recv(1, socket.MSG_PEEK)
                    gate[0].set()
                    gate[1].wait(60)
                if reads:
                    while peer.recv(65536):
                        pass
                else:
                    peer.sendall(answer())
    threading.Thread(target=accept, daemon=True).start()
    return server.getsockname()[1]

def connected(port):
    stream = kv.Socket()
    assert stream.open("127.0.0.1", port) == 1 and stream.connect(5) == 1
    return stream
'''

# Threads loading into one object: the object ends with one whole result, and the engine holds nothing else.
LOADS = {
    "meshes from files on a task pool": """
        results = set()
        for path in objs:
            fresh = kv.Mesh()
            assert fresh.load(path, pool) == 1
            results.add(saved(fresh))
            del fresh
        before = live()
        mesh = kv.Mesh()
        run(*[lambda k=k: mesh.load(objs[k % 3], pool) for k in range(8)])
        assert saved(mesh) in results
        del mesh
        assert live() == before
    """,
    "images from files on a task pool": """
        results = set()
        for path in pngs:
            fresh = kv.Image()
            assert fresh.load(path, kv.Image.FlagNone, 0, pool) == 1
            results.add(pixels(fresh))
            del fresh
        before = live()
        image = kv.Image()
        run(*[lambda k=k: image.load(pngs[k % 3], kv.Image.FlagNone, 0, pool) for k in range(8)])
        assert pixels(image) in results
        del image
        assert live() == before
    """,
    "a mesh from a blob that another thread fills again": """
        texts = [open(path, "rb").read() for path in objs]
        blob = kv.Blob()
        def fill():
            for text in texts:
                blob.clear()
                blob.write(text)
                blob.seek(0)
        def load():
            mesh = kv.Mesh()
            mesh.load(blob, pool)
        run(fill, load, load)
    """,
    "a model on a task pool while another thread clears it": """
        device, pipeline = kv.Device(), kv.Pipeline()
        model = kv.MeshModel()
        run(lambda: model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, pool), model.clear)
    """,
}

# One thread works on an object with a task pool or a callback while another changes it.
CHANGES = {
    "an image resized, mipmapped and converted while another thread makes it anew": """
        image = kv.Image()
        assert image.load(pngs[0]) == 1
        def again():
            image.clear()
            image.load(pngs[1])
        run(lambda: image.getResized(kv.Size(120, 90), pool), lambda: image.getMipmapped(pool),
            lambda: image.toFormat(kv.FormatRGBAf32, pool), again)
    """,
    "a texture made from an image that another thread makes anew": """
        device, image = kv.Device(), kv.Image()
        assert image.load(pngs[0]) == 1
        def again():
            image.clear()
            image.load(pngs[2])
        run(lambda: device.createTexture(image, kv.Texture.FlagNone, pool), again)
    """,
    "mesh algorithms with a progress callback while another thread reloads the source": """
        src, dest = kv.Mesh(), kv.Mesh()
        assert src.load(objs[2]) == 1
        def reload():
            src.clear()
            src.load(objs[1])
        def progress(value):
            return True
        run(lambda: kv.MeshReduce.collapse(kv.Mesh(), src, 0.5, 0.0, progress),
            lambda: kv.MeshSolid.create(kv.Mesh(), src, 0.8, 0.9, progress),
            lambda: kv.MeshGraph.create(dest, src, 64, 126, progress, pool), reload, dest.clear)
    """,
}

# The other calls that may let the lock go, each while another thread changes what it works on.
OTHER_CALLS = {
    "mesh operations on a task pool while another thread reloads the mesh": """
        mesh = kv.Mesh()
        assert mesh.load(objs[1]) == 1
        def reload():
            mesh.clear()
            mesh.load(objs[2])
        run(lambda: mesh.createNormals(pool), lambda: mesh.createTangents(pool), lambda: mesh.createBounds(pool),
            lambda: mesh.optimizeIndices(pool), lambda: mesh.createIslands(64, 126, pool), reload)
    """,
    "compiles into one shader while another thread clears it": """
        shader = kv.Shader()
        source = ("#version 450\\nlayout(location = 0) in vec4 position;\\n"
                  "void main() { gl_Position = position * 2.0; }\\n")
        run(lambda: shader.createGLSL(kv.Shader.TypeVertex, source), lambda: shader.createGLSL(kv.Shader.TypeVertex, source),
            shader.clear)
    """,
    "algorithms made on a task pool while another thread clears them": """
        device, scan, graph = kv.Device(), kv.PrefixScan(), kv.TensorGraph()
        run(lambda: scan.create(device, kv.PrefixScan.ModeSingle, 256, 1, pool), scan.clear,
            lambda: graph.create(device, tasks=pool), graph.clear)
    """,
    "task pools waited for, checked and made anew from several threads": """
        shared = kv.Async()
        assert shared.init(2) == 1
        def restart():
            shared.shutdown()
            shared.init(2)
        def load():
            # tasks that another thread's clear drops are done by the load itself
            assert kv.Mesh().load(objs[0], shared) == 1
        run(load, load, shared.wait, shared.check, shared.clear, restart)
    """,
    "a socket read into a blob that another thread clears": """
        port = serve(lambda: bytes(range(256)) * 4096)
        blob = kv.Blob()
        def read():
            stream = connected(port)
            stream.readStream(blob, 1 << 20)
            stream.close()
        run(read, read, blob.clear)
    """,
}

# Streams that wait for a peer: the call lets the lock go while the object it saves or loads changes.
STREAMS = {
    "saves to sockets while the objects change": """
        port = serve(None, reads=True)
        mesh, image, json, xml = kv.Mesh(), kv.Image(), kv.Json(), kv.Xml()
        assert mesh.load(objs[0]) == 1 and image.load(pngs[0]) == 1
        text = '{"a": [1, 2, 3], "b": {"c": "d"}}'
        def save(target):
            stream = connected(port)
            target.save(stream)
            stream.close()
        def change():
            mesh.clear(); mesh.load(objs[1])
            image.clear(); image.load(pngs[1])
            json.clear(); json.create(text)
            xml.clear(); xml.create("<a><b c='d'>e</b></a>")
        run(lambda: save(mesh), lambda: save(image), lambda: save(json), lambda: save(xml), change)
    """,
    "loads from sockets while the objects are cleared": """
        documents = {"json": ("[" + ",".join('{"a": [1, 2, %d], "b": {"c": "d"}}' % i for i in range(20000)) + "]").encode(),
                     "xml": ("<a>" + "".join("<b c='%d'>e</b>" % i for i in range(20000)) + "</a>").encode(),
                     "font": open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb").read()}
        ports = {kind: serve(lambda data=data: data) for kind, data in documents.items()}
        json, xml, font = kv.Json(), kv.Xml(), kv.Font()
        def load(target, kind):
            stream = connected(ports[kind])
            target.load(stream)
            stream.close()
        run(lambda: load(json, "json"), lambda: load(xml, "xml"), lambda: load(font, "font"),
            json.clear, xml.clear, font.clear)
    """,
    "a JPEG decoded and a font added from sockets while the targets change": """
        import io
        from PIL import Image as Picture
        encoded = io.BytesIO()
        Picture.frombytes("RGB", (160, 120), bytes(range(256)) * 225).save(encoded, "JPEG")
        font = open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb").read()
        ports = {"jpeg": serve(encoded.getvalue), "font": serve(lambda: font)}
        image, canvas = kv.Image(), kv.Canvas()
        def decode():
            stream = connected(ports["jpeg"])
            kv.DecoderJPEG.load(stream, image, kv.DecoderJPEG.ModeRGBA, kv.Size(0, 0))
            stream.close()
        def add():
            stream = connected(ports["font"])
            canvas.addFont("face", stream)
            stream.close()
        def change():
            image.clear()
            canvas.removeFont("face")
            canvas.clear()
        run(decode, add, change)
    """,
    "device waits while other threads make objects on the device": """
        device = kv.Device()
        fence = device.createFence()
        run(device.finish, lambda: device.waitFence(fence), lambda: device.createBuffer(kv.Buffer.FlagStorage, 4096),
            lambda: device.createShader(kv.Shader.TypeCompute, "#version 450\\nlayout(local_size_x = 1) in;\\nvoid main() {}\\n"))
    """,
    "reads and writes of one socket from several threads at once": """
        server = kv.Socket()
        assert server.open(0) == 1
        near, far = kv.Socket(), kv.Socket()
        assert near.open("127.0.0.1", server.port) == 1
        connecting = threading.Thread(target=lambda: near.connect(5))
        connecting.start()
        assert server.accept(far) == 1
        connecting.join()
        block = bytes(range(256)) * 64
        count = 400
        def send(stream):
            for _ in range(count):
                assert stream.write(block) == len(block)
        def receive(stream):
            data = bytearray(len(block))
            for _ in range(count):
                assert stream.read(data) == len(block) and data == block
        # each socket reads on one thread while another writes to it: neither waits for the other
        threads = [threading.Thread(target=work, args=(stream,)) for work in (send, receive) for stream in (near, far)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(30)
            assert not thread.is_alive()
    """,
    # a socket guards its own state: a close ends the waits on it at once, and its descriptor stays open (shut down)
    # until the last call that uses it has left, so that no call reads or writes a file that took its number
    "one socket opened, connected, read and closed from several threads": """
        unused = socket.socket()
        unused.bind(("127.0.0.1", 0))
        refusing = unused.getsockname()[1]
        unused.close()
        port = serve(lambda: b"x" * 4096)
        shared, secure = kv.Socket(), kv.SocketSSL()
        def read(stream):
            stream.read(bytearray(64))
        def strangers():
            # sockets of Python's own that take the numbers the shared ones let go: nothing comes to them
            near, far = socket.socketpair()
            with near, far:
                far.setblocking(False)
                try:
                    assert far.recv(64) == b"", "a stranger got bytes"
                except BlockingIOError:
                    pass
        # connections refused at once: many opens and connects race
        run(*[lambda: shared.open("127.0.0.1", refusing)] * 6, *[lambda: shared.connect(0, 1000)] * 6, shared.close)
        secure.setTimeout(1)
        run(lambda: secure.open("127.0.0.1", port), lambda: secure.open("localhost", port), lambda: secure.connect(1),
            lambda: read(secure), lambda: secure.select(0, 1000), secure.close, strangers)
    """,
    "one secure socket's certificates loaded, copied and its object destroyed from several threads": """
        import subprocess
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=localhost"],
                       cwd=folder, check=True, capture_output=True)
        pem = os.path.join(folder, "cert.pem")
        key = os.path.join(folder, "key.pem")
        # a peer that sends nothing: each read waits until its socket is destroyed (or a second has passed)
        port = serve(None, reads=True)
        secure = kv.SocketSSL()
        copies = []
        def copy():
            copies.append(secure.clonePtr())
            del copies[:-2]
        def reads():
            stream = kv.SocketSSL()
            stream.setTimeout(1)
            if stream.open("127.0.0.1", port) and stream.connect(1):
                pending.append(stream)
                stream.read(bytearray(64))
        pending = []
        def destroy():
            if pending:
                pending.pop(0).destroyPtr()
        run(*[lambda: secure.load(pem)] * 4, *[lambda: secure.load(key)] * 2, copy, reads, reads, destroy)
    """,
    # a file of a pipe or a command guards itself as a socket does: a close ends the waits on it at once, and its
    # descriptor stays open until the last call that uses it has left, so that no call reads a file that took its number
    "one File and one Source of a pipe or a command read, opened anew and closed from several threads": """
        import subprocess
        pipe = os.path.join(folder, "pipe")
        os.mkfifo(pipe)
        # a writer for every reader that opens the pipe, giving zeros for as long as it reads
        feeder = subprocess.Popen(["sh", "-c", 'while :; do cat /dev/zero > "$0"; done', pipe], stderr=subprocess.DEVNULL)
        shared, source = kv.File(), kv.Source()
        def read(stream):
            data = bytearray(4096)
            count = stream.read(data)
            assert not any(data[:count]), "a read gave bytes of another file"
        def strangers():
            # pipes of Python's own that take the numbers the shared streams let go: their bytes stay theirs
            near, far = os.pipe()
            try:
                os.set_blocking(near, False)
                os.write(far, b"mine")
                assert os.read(near, 4) == b"mine", "a stranger lost bytes"
            finally:
                os.close(near)
                os.close(far)
        run(lambda: shared.open(pipe, "rb"), lambda: read(shared), lambda: read(shared), shared.close,
            lambda: shared.popen("head -c 100000 /dev/zero", "r"), lambda: source.open(pipe), lambda: read(source), source.close,
            strangers)
        shared.close()
        source.close()
        feeder.kill()
        feeder.wait()
        # the feeder's last writer, should it wait for a reader, finds one and ends
        os.close(os.open(pipe, os.O_RDONLY | os.O_NONBLOCK))
    """,
}

# Callbacks of a call that holds its objects: they read them without waiting for their own call, on the calling
# thread and on a task pool's; a change gets a RuntimeError; two calls whose callbacks wait for each other's objects
# do not wait for good.
CALLBACKS = {
    "progress callbacks read their call's objects and are refused a change": """
        src = kv.Mesh()
        assert src.load(objs[2]) == 1
        seen = []
        def progress(value):
            seen.append(src.getNumGeometries())
            try:
                src.clear()
            except RuntimeError as error:
                seen.append(str(error))
            return True
        refusal = "Mesh::clear(): an object it changes is in use by the call that runs this callback"
        assert kv.MeshReduce.collapse(kv.Mesh(), src, 0.5, 0.0, progress) == 1
        assert seen[:2] == [1, refusal]
        seen.clear()
        assert kv.MeshGraph.create(kv.Mesh(), src, 64, 126, progress, pool) == 1
        assert seen[:2] == [1, refusal] and src.getNumGeometries() == 1
    """,
    "buffer callbacks on the pool's threads read the model they fill": """
        device, pipeline = kv.Device(), kv.Pipeline()
        model = kv.MeshModel()
        counts = []
        def made(data, size, flag):
            counts.append(model.getNumGeometries())
            return True
        model.setVertexBufferCallback(made)
        model.setIndexBufferCallback(made)
        for _ in range(20):
            assert model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, pool) == 1
        assert counts
    """,
    "two calls whose callbacks wait for each other's objects": """
        sources, targets = [kv.Mesh(), kv.Mesh()], [kv.Mesh(), kv.Mesh()]
        assert sources[0].load(objs[0]) == 1 and sources[1].load(objs[1]) == 1
        inside = threading.Barrier(2, timeout=30)
        refused, met = [], []
        def progress(other):
            def call(value):
                if not met:
                    inside.wait()
                    met.append(value)
                    # the other call holds its target, which it changes, and this call holds ours
                    try:
                        other.getNumGeometries()
                    except RuntimeError as error:
                        refused.append(str(error))
                return True
            return call
        threads = [threading.Thread(target=kv.MeshReduce.collapse, args=(targets[k], sources[k], 0.5, 0.0, progress(targets[1 - k])))
                   for k in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(30)
            assert not thread.is_alive()
        assert len(refused) == 1 and "held by a call that waits for this thread" in refused[0], refused
    """,
    # a call that keeps the lock lets it go while its callback runs a script: a call of another thread that would work
    # on its objects without the lock, or change them, waits for the callback to return, and the callback itself is
    # refused a change of them
    "a callback of a call that keeps the lock pauses it": """
        device, pipeline = kv.Device(), kv.Pipeline()
        model, mesh = kv.MeshModel(), kv.Mesh()
        assert mesh.load(objs[0]) == 1
        others, waited, refused = [], [], []
        def made(data, size, flag):
            if not others:
                # the callback is refused a change of the call's objects
                for change in (mesh.clear, model.clear, model.__init__):
                    try:
                        change()
                    except RuntimeError as error:
                        refused.append(str(error).split("(")[0])
                # a call of another thread that works on them without the lock, and one that changes them, wait
                others.extend(threading.Thread(target=call) for call in
                              (lambda: model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, pool), model.__init__))
                for thread in others:
                    thread.start()
                for thread in others:
                    thread.join(0.3)
                    waited.append(thread.is_alive())
            return True
        model.setVertexBufferCallback(made)
        assert model.create(device, pipeline, mesh) == 1
        for thread in others:
            thread.join(30)
            assert not thread.is_alive()
        assert refused == ["Mesh::clear", "MeshModel::clear", "MeshModel"] and waited == [True, True], (refused, waited)
        assert mesh.getNumGeometries() == 1
        run(lambda: model.create(device, pipeline, mesh), model.__init__, mesh.clear, lambda: mesh.load(objs[1]))
    """,
    # a window's run loop is made for its callbacks to change the window, and takes another thread's changes meanwhile
    # as well: they do not wait for the loop to end
    "another thread changes a window while its run loop runs": """
        window = kv.Window(5)
        assert window.create("shared") == 1
        frames, titled = [], []
        def loop():
            frames.append(window.getTitle())
            if len(frames) == 1:
                window.setTitle("mine")
                other = threading.Thread(target=lambda: window.setTitle("theirs"))
                other.start()
                other.join(10)
                titled.append(other.is_alive())
            return len(frames) < 3
        assert window.run(loop) == 1
        assert titled == [False] and frames[1:] == ["theirs", "theirs"], (titled, frames)
    """,
}


# Sharing tried as an adversary would: pool callbacks beside other threads' holds, collections and finalizers that
# call the module while a refusal is made, paused calls, parts of a whole, calls on a pool from its own threads, a wait
# through other calls that ends, turns among looping threads, and fork.
ADVERSARIAL = {
    # a callback on a pool's thread acts for its own call only: it waits for another thread's hold, and what it reads is
    # one whole result
    "a pool thread's callback beside another thread's reload of what it reads": """
        # the reload reads from a socket whose peer sends half the file, then waits: the reload holds the image
        with open(pngs[1], "rb") as file:
            data = file.read()
        sending = threading.Event()
        server = socket.create_server(("127.0.0.1", 0))
        def peer():
            connection, _ = server.accept()
            with connection:
                connection.sendall(data[:len(data) // 2])
                sending.wait(30)
                connection.sendall(data[len(data) // 2:])
        threading.Thread(target=peer, daemon=True).start()
        image = kv.Image()
        assert image.load(pngs[0]) == 1
        stream = connected(server.getsockname()[1])
        reloading = threading.Thread(target=lambda: image.load(stream))
        reloading.start()
        time.sleep(0.2)
        seen = []
        def made(data, size, flag):
            if not seen:
                sending.set()
            seen.append(pixels(image.toFormat(kv.FormatRGBAf32))[:2])
            return True
        device, pipeline = kv.Device(), kv.Pipeline()
        model = kv.MeshModel()
        model.setVertexBufferCallback(made)
        assert model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, pool) == 1
        reloading.join(30)
        # the callback waited for the reload: it saw the new image, never the old one beside the reload
        assert seen == [(image.width, image.height)] and image.width == 208, seen
        wholes = set()
        for path in pngs:
            other = kv.Image()
            assert other.load(path) == 1
            wholes.add(pixels(other.toFormat(kv.FormatRGBAf32)))
        torn = []
        def check(data, size, flag):
            converted = pixels(image.toFormat(kv.FormatRGBAf32))
            if converted not in wholes:
                torn.append(converted[:2])
            return True
        models = [kv.MeshModel() for _ in range(2)]
        for model in models:
            model.setVertexBufferCallback(check)
        def reload():
            image.load(pngs[len(torn) % 3], kv.Image.FlagNone, 0, pool)
        run(*[lambda model=model: model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, pool) for model in models],
            reload, reload)
        assert not torn, torn
    """,
    # a change from a pool thread's callback of an object that another thread holds waits for it
    "a pool thread's callback that changes what another thread holds": """
        device, pipeline = kv.Device(), kv.Pipeline()
        image = kv.Image()
        assert image.load(pngs[1]) == 1
        refused = []
        def made(data, size, flag):
            try:
                image.clear()
                image.load(pngs[0])
            except RuntimeError as error:
                refused.append(str(error))
            return True
        model = kv.MeshModel()
        model.setVertexBufferCallback(made)
        run(lambda: model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, pool),
            lambda: image.getResized(kv.Size(90, 60), pool), lambda: image.getMipmapped(pool))
        assert not refused, refused[:3]
    """,
    # a refusal's exception is made once the holds' own lock is let go: a collection that it starts runs a gc callback
    # and finalizers that call the module
    "a collection while a refusal is made": """
        src = kv.Mesh()
        assert src.load(objs[1]) == 1
        calls = []
        class Finalized:
            def __del__(self):
                calls.append(src.getNumGeometries())
                kv.Image().getWidth()
        def collected(phase, info):
            calls.append(src.getNumGeometries())
        gc.callbacks.append(collected)
        gc.set_threshold(1, 1, 1)
        refused = []
        def progress(value):
            for _ in range(20):
                cycle = [Finalized()]
                cycle.append(cycle)
                del cycle
                # in an except block the refusal's exception is made at once, with its context
                try:
                    raise ValueError("handled")
                except ValueError:
                    try:
                        src.clear()
                    except RuntimeError as error:
                        refused.append(str(error))
            return True
        try:
            run(lambda: kv.MeshReduce.collapse(kv.Mesh(), src, 0.5, 0.0, progress),
                lambda: kv.MeshGraph.create(kv.Mesh(), src, 64, 126, progress, pool))
        finally:
            gc.callbacks.remove(collected)
            gc.set_threshold(700, 10, 10)
        assert refused and calls
    """,
    # a part (a node of a document, an attribute of a mesh's geometry) waits as its whole does
    "parts changed beside their whole": """
        doc, xml = kv.Json(), kv.Xml()
        assert doc.create('{"a": {' + ", ".join('"k%d": [1, 2, {"x": "%d"}]' % (i, i) for i in range(20000)) + '}}') == 1
        assert xml.create("<r><a>" + "".join("<b c='%d'>e<d/></b>" % i for i in range(20000)) + "</a></r>") == 1
        def move(part):
            child = part.getChild(0)
            part.removeChild(child)
            part.addChild(child)
        mesh = kv.Mesh()
        assert mesh.load(grid_obj("large.obj", 200)) == 1 and mesh.createNormals(True) == 1
        geometry = mesh.getGeometry(0)
        def resize():
            for index in range(geometry.getNumAttributes()):
                attribute = geometry.getAttribute(index)
                size = attribute.getSize()
                attribute.setSize(size + 1024)
                attribute.setSize(size)
        run(lambda: doc.save(os.path.join(folder, "doc.json")), lambda: move(doc.getChild("a")),
            lambda: xml.save(os.path.join(folder, "doc.xml")), lambda: move(xml.getChild(0).getChild(0)),
            lambda: mesh.createNormals(True, pool), resize)
        assert kv.Json().load(os.path.join(folder, "doc.json")) == 1 and kv.Xml().load(os.path.join(folder, "doc.xml")) == 1
    """,
    # a callback on a pool's only thread starts a call on the same pool, and waits for the pool
    "calls on a pool from its own threads": """
        single = kv.Async()
        assert single.init(1) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        loaded = []
        def made(data, size, flag):
            loaded.append(kv.Mesh().load(objs[0], single))
            loaded.append(single.wait())
            return True
        model = kv.MeshModel()
        model.setVertexBufferCallback(made)
        run(lambda: model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, single),
            lambda: kv.Mesh().load(objs[2], single))
        assert loaded and set(loaded) == {1}
    """,
    # only a wait that would never end is refused: the first call's callback waits for the second call's target, whose
    # callback waits, without the lock, behind a third call paused in a callback of its own; none waits for the first
    "a wait through other calls that ends": """
        device, pipeline = kv.Device(), kv.Pipeline()
        src, other, target = kv.Mesh(), kv.Mesh(), kv.Mesh()
        assert src.load(objs[1]) == 1 and other.load(objs[0]) == 1
        first_in, second_in, third_in = threading.Event(), threading.Event(), threading.Event()
        outcomes = []
        def first_progress(value):
            if not first_in.is_set():
                first_in.set()
                assert third_in.wait(30) and second_in.wait(30)
                time.sleep(0.2)
                try:
                    outcomes.append(target.getNumGeometries())
                except RuntimeError as error:
                    outcomes.append(str(error))
            return True
        def third_made(data, size, flag):
            if not third_in.is_set():
                third_in.set()
                time.sleep(1.0)
            return True
        def second_progress(value):
            if not second_in.is_set():
                second_in.set()
                kv.MeshReduce.collapse(kv.Mesh(), src, 0.5, 0.0, lambda value: True)
            return True
        model = kv.MeshModel()
        model.setVertexBufferCallback(third_made)
        first = threading.Thread(target=lambda: kv.MeshReduce.collapse(kv.Mesh(), src, 0.5, 0.0, first_progress))
        first.start()
        assert first_in.wait(30)
        third = threading.Thread(target=lambda: model.create(device, pipeline, src))
        third.start()
        assert third_in.wait(30)
        second = threading.Thread(target=lambda: kv.MeshReduce.collapse(target, other, 0.5, 0.0, second_progress))
        second.start()
        for thread in (first, second, third):
            thread.join(30)
            assert not thread.is_alive()
        assert outcomes == [1], outcomes
    """,
    # waiters get their turns: readers that loop keep no change out, and a holder that takes its object again and
    # again lets another thread's read in within a round or two
    "turns for a change among looping reads and for a read beside a looping change": """
        image = kv.Image()
        assert image.load(pngs[2]) == 1
        stop = threading.Event()
        def loop(call):
            while not stop.is_set():
                call()
        readers = [threading.Thread(target=loop, args=(call,)) for call in (lambda: image.getResized(kv.Size(300, 300), pool),
                   lambda: image.getMipmapped(pool), lambda: image.toFormat(kv.FormatRGBAf32, pool))]
        for thread in readers:
            thread.start()
        time.sleep(0.1)
        for k in range(20):
            image.clear()
            assert image.load(pngs[k % 3]) == 1
        stop.set()
        for thread in readers:
            thread.join()
        mesh = kv.Mesh()
        assert mesh.load(objs[2]) == 1
        stop.clear()
        count = [0]
        def normals():
            while not stop.is_set():
                mesh.createNormals(True, pool)
                count[0] += 1
        changing = threading.Thread(target=normals)
        changing.start()
        time.sleep(0.1)
        gaps = []
        for _ in range(20):
            before = count[0]
            assert mesh.getNumGeometries() == 1
            gaps.append(count[0] - before)
        stop.set()
        changing.join()
        assert max(gaps) <= 3, gaps
    """,
    # a forked child starts with no hold of the parent's other threads, and a pool made before the fork works there (the
    # loads pause as the sanitizer build forks: its allocator may stay locked in a child forked while other threads
    # allocate)
    "fork while other threads hold objects and use a pool": """
        import signal
        image, big = kv.Image(), kv.Image()
        assert image.load(pngs[2]) == 1 and big.create2D(kv.FormatRGBAf32, 1024, 1024) == 1
        server = socket.create_server(("127.0.0.1", 0))
        drain = threading.Event()
        def peer():
            connection, _ = server.accept()
            with connection:
                drain.wait(60)
                while connection.recv(1 << 20):
                    pass
        threading.Thread(target=peer, daemon=True).start()
        stream = connected(server.getsockname()[1])
        saving = threading.Thread(target=lambda: big.save(stream))
        saving.start()
        stop, going = threading.Event(), threading.Event()
        going.set()
        def loads():
            while going.wait() and not stop.is_set():
                kv.Mesh().load(objs[1], pool)
                image.getResized(kv.Size(64, 48), pool)
        looping = [threading.Thread(target=loads) for _ in range(3)]
        for thread in looping:
            thread.start()
        time.sleep(0.3)
        if "asan" in os.environ.get("LD_PRELOAD", ""):
            going.clear()
            time.sleep(0.5)
        def checks():
            # the save's hold went with its thread
            assert big.getWidth() == 1024
            big.clear()
            found = []
            def child():
                found.append(kv.Mesh().load(objs[0], pool))
                found.append(image.getResized(kv.Size(50, 40), pool).width)
            threads = [threading.Thread(target=child) for _ in range(4)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            assert found == [1, 50] * 4 or sorted(found) == [1] * 4 + [50] * 4, found
            assert kv.Mesh().load(objs[2], pool) == 1 and pool.wait() == 1 and pool.getNumThreads() == 4
        pid = os.fork()
        if pid == 0:
            in_child(checks, 30)
        going.set()
        code = reaped(pid, 60)
        stop.set()
        drain.set()
        for thread in looping + [saving]:
            thread.join()
        assert code == 0, "the forked child ended with %d (-9: it did not end)" % code
    """,
}

# Waits of a call for its own work on a task pool, and the pool's own calls from its tasks: each ends, with its result,
# or with the RuntimeError of a wait that would never end.
POOL_WAITS = {
    # a create given the pool whose only thread runs the callback prepares its work itself
    "compute creates on a pool from its only thread": """
        single = kv.Async()
        assert single.init(1) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        made = []
        def create(data, size, flag):
            if not made:
                scan, sort = kv.PrefixScan(), kv.RadixSort()
                made.append(scan.create(device, kv.PrefixScan.ModeSingle, 256, 1, single))
                made.append(sort.create(device, kv.RadixSort.ModeSingle, scan, 1024, 256, 1, single))
                made.append(kv.BitonicSort().create(device, kv.BitonicSort.ModeSingle, 64, 32, 1, single))
                made.append(kv.SpatialTree().create(device, kv.SpatialTree.ModeSingle, sort, 16, 64, 1, single))
                made.append(kv.FourierTransform().create(device, kv.FourierTransform.ModeRf32i, 64, 64, single))
                made.append(kv.TensorGraph().create(device, tasks=single))
            return True
        model = kv.MeshModel()
        model.setVertexBufferCallback(create)
        assert model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, single) == 1
        assert made == [1] * 6, made
    """,
    # the create holds the scan and queues its preparation behind a callback that reads the scan: the create prepares
    # its work itself, then the callback reads
    "a create whose preparation queues behind a callback that waits for it": """
        single = kv.Async()
        assert single.init(1) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        scan = kv.PrefixScan()
        entered, creating = threading.Event(), threading.Event()
        seen = []
        def made(data, size, flag):
            if not entered.is_set():
                entered.set()
                assert creating.wait(30)
                time.sleep(0.3)
                seen.append(scan.getGroupSize())
            return True
        model = kv.MeshModel()
        model.setVertexBufferCallback(made)
        loading = threading.Thread(target=lambda: seen.append(model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, single)))
        loading.start()
        assert entered.wait(30)
        creating.set()
        assert kv.RadixSort().create(device, kv.RadixSort.ModeSingle, scan, 1024, 256, 1, single) == 1
        loading.join(30)
        assert not loading.is_alive() and seen == [256, 1], seen
    """,
    # callbacks that shut down, start, clear, wait on, check and load on their own pool, beside script threads' loads
    "a pool's own calls from its callbacks beside pooled loads": """
        import random
        shared = kv.Async()
        assert shared.init(2) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        calls = [shared.wait, shared.check, shared.clear, lambda: shared.getNumTasks(True), shared.shutdown, lambda: shared.init(2),
                 lambda: kv.Mesh().load(objs[0], shared), lambda: kv.PrefixScan().create(device, kv.PrefixScan.ModeSingle, 256, 1, shared),
                 lambda: kv.Image().load(pngs[0], kv.Image.FlagMipmaps, 0, shared)]
        def made(data, size, flag):
            random.choice(calls)()
            return True
        def load():
            model = kv.MeshModel()
            model.setVertexBufferCallback(made)
            model.setIndexBufferCallback(made)
            model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, shared)
        run(load, load, load, lambda: kv.Mesh().load(objs[1], shared), lambda: kv.Image().load(pngs[1], kv.Image.FlagMipmaps, 0, shared),
            shared.wait, lambda: shared.init(2))
        assert shared.wait() in (0, 1)
    """,
    # a wait for the pool's tasks waits for those that wait for the calls its thread acts for: each such wait is refused
    "waits for a pool whose tasks wait for the waiting call": """
        pair = kv.Async()
        assert pair.init(2) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        outcomes = {}
        def loads(*models):
            threads = [threading.Thread(target=model.load, args=(device, pipeline, objs[0], kv.MeshModel.FlagNone, pair)) for model in models]
            for thread in threads:
                thread.start()
            return threads
        def joined(*threads):
            for thread in threads:
                thread.join(30)
                assert not thread.is_alive()
        # one task's callback waits for the pool while the other's reads the model that the first call fills
        first, second = kv.MeshModel(), kv.MeshModel()
        entered = [threading.Event(), threading.Event()]
        def waits(data, size, flag):
            if not entered[0].is_set():
                entered[0].set()
                assert entered[1].wait(30)
                outcome("wait", pair.wait)
            return True
        def reads(data, size, flag):
            if not entered[1].is_set():
                entered[1].set()
                assert entered[0].wait(30)
                time.sleep(0.3)
                outcome("read", first.getNumGeometries)
            return True
        first.setVertexBufferCallback(waits)
        second.setVertexBufferCallback(reads)
        joined(*loads(first, second))
        # a progress callback on the calling thread waits for the pool while a task's callback reads the call's target
        target, src = kv.Mesh(), kv.Mesh()
        assert src.load(objs[2]) == 1
        reading, progressing = threading.Event(), threading.Event()
        def reads_target(data, size, flag):
            if not reading.is_set():
                reading.set()
                assert progressing.wait(30)
                time.sleep(0.3)
                outcome("read target", target.getNumGeometries)
            return True
        def progress(value):
            if not progressing.is_set():
                progressing.set()
                outcome("wait in progress", pair.wait)
            return True
        third = kv.MeshModel()
        third.setVertexBufferCallback(reads_target)
        threads = loads(third)
        assert reading.wait(30)
        assert kv.MeshReduce.collapse(target, src, 0.5, 0.0, progress) == 1
        joined(*threads)
        # a wait from a pool's thread runs a queued task of another call, whose callback reads what the waiting call fills
        outer, inner, slow = kv.MeshModel(), kv.MeshModel(), kv.MeshModel()
        slowing, waiting = threading.Event(), threading.Event()
        def slows(data, size, flag):
            if not slowing.is_set():
                slowing.set()
                time.sleep(1.0)
            return True
        def waits_outer(data, size, flag):
            if not waiting.is_set():
                waiting.set()
                outcome("outer wait", pair.wait)
            return True
        def reads_outer(data, size, flag):
            if "inner read" not in outcomes:
                outcome("inner read", outer.getNumGeometries)
            return True
        slow.setVertexBufferCallback(slows)
        outer.setVertexBufferCallback(waits_outer)
        inner.setVertexBufferCallback(reads_outer)
        threads = loads(slow)
        assert slowing.wait(30)
        threads += loads(outer)
        assert waiting.wait(30)
        time.sleep(0.2)
        threads += loads(inner)
        joined(*threads)
        refused = {name: "held by a call that waits for this thread" in value if type(value) is str else value
                   for name, value in outcomes.items()}
        assert refused == {"wait": 1, "read": True, "wait in progress": 1, "read target": True, "outer wait": 1, "inner read": True}, outcomes
    """,
    # a fork while a pool's task logs into a full pipe, so that it waits in its write and holds the log's lock, and while
    # its caller waits for it, after other threads' pooled loads: the child finds the engine's locks and the calls' state
    # free, and its pool starts anew. A fork from a pool's thread keeps the task that forked running in the child's pool.
    # (The other threads of the parent wait as it forks, as the sanitizer's allocator is not safe across fork.)
    "forks while pool tasks wait in their log writes": """
        import fcntl, signal
        missing = os.path.join(folder, *["d" * 200] * 12, "missing.obj")
        drained, (reading, writing), stderr = [], os.pipe(), os.dup(2)
        os.dup2(writing, 2)
        going, draining, stop = threading.Event(), threading.Event(), threading.Event()
        going.set()
        draining.set()
        def drain():
            while draining.wait() and (data := os.read(reading, 65536)):
                drained.append(data)
        threads = [threading.Thread(target=drain)]
        device = kv.Device()
        image = kv.Image()
        assert image.load(pngs[2]) == 1
        def loads():
            while going.wait() and not stop.is_set():
                kv.Mesh().load(missing, pool)
                kv.Mesh().load(objs[0], pool)
                image.getResized(kv.Size(90, 60), pool)
                kv.PrefixScan().create(device, kv.PrefixScan.ModeSingle, 256, 1, pool)
        threads += [threading.Thread(target=loads) for _ in range(4)]
        for thread in threads:
            thread.start()
        def checks():
            assert kv.Mesh().load(missing, pool) == 0 and kv.Mesh().load(objs[1], pool) == 1
            assert image.getResized(kv.Size(64, 48), pool).width == 64
            assert kv.PrefixScan().create(device, kv.PrefixScan.ModeSingle, 256, 1, pool) == 1 and pool.wait() == 1
        def fill():
            flags = fcntl.fcntl(writing, fcntl.F_GETFL)
            fcntl.fcntl(writing, fcntl.F_SETFL, flags | os.O_NONBLOCK)
            try:
                while os.write(writing, b"-" * 4096):
                    pass
            except BlockingIOError:
                pass
            fcntl.fcntl(writing, fcntl.F_SETFL, flags)
        statuses = []
        while len(statuses) < 6 and set(statuses) <= {0}:
            time.sleep(0.1)
            going.clear()
            draining.clear()
            time.sleep(0.2)
            fill()
            logging = threading.Thread(target=lambda: kv.Mesh().load(missing, pool))
            logging.start()
            time.sleep(0.2)
            pid = os.fork()
            if pid == 0:
                in_child(checks, 10)
            draining.set()
            going.set()
            statuses.append(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
            logging.join()
        stop.set()
        for thread in threads[1:]:
            thread.join()
        single = kv.Async()
        assert single.init(2) == 1
        def task_checks():
            assert single.wait() == 1 and kv.Mesh().load(objs[1], single) == 1 and single.getNumTasks() >= 1
        def from_task(data, size, flag):
            if len(statuses) == 6:
                pid = os.fork()
                if pid == 0:
                    in_child(task_checks, 10)
                statuses.append(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
            return True
        model = kv.MeshModel()
        model.setVertexBufferCallback(from_task)
        assert model.load(kv.Device(), kv.Pipeline(), objs[0], kv.MeshModel.FlagNone, single) == 1
        os.dup2(stderr, 2)
        os.close(writing)
        threads[0].join()
        text = b"".join(drained).decode(errors="replace")
        assert "AddressSanitizer" not in text and "runtime error" not in text, text[-3000:]
        assert statuses == [0] * 7, statuses
    """,
    # a fork while a save of the shaders' cache waits to write into a full pipe: the child compiles and caches shaders
    "a fork while the shader cache is saved into a full pipe": """
        import signal
        COMPUTE = ("#version 450\\nlayout(local_size_x = 64) in;\\nlayout(std430, binding = 0) buffer Data { uint data[]; };\\n"
                   "void main() { data[gl_GlobalInvocationID.x] += NUM; }\\n")
        assert kv.Shader.setCache("shaders") == 1
        assert kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE, "NUM=1u") == 1
        name = os.path.join(folder, "pipe")
        os.mkfifo(name)
        reading = os.open(name, os.O_RDONLY | os.O_NONBLOCK)
        stream = kv.File()
        assert stream.open(name, "wb") == 1
        filling = os.open(name, os.O_WRONLY | os.O_NONBLOCK)
        try:
            while os.write(filling, b"-" * 4096):
                pass
        except BlockingIOError:
            pass
        saves = []
        saving = threading.Thread(target=lambda: saves.append(kv.Shader.saveCache(kv.String("hash"), stream)))
        saving.start()
        time.sleep(0.3)
        def compiles():
            assert kv.Shader().createGLSL(kv.Shader.TypeCompute, COMPUTE, "NUM=2u") == 1
        pid = os.fork()
        if pid == 0:
            in_child(compiles, 10)
        code = reaped(pid, 20)
        os.set_blocking(reading, True)
        while saving.is_alive():
            os.read(reading, 65536)
            saving.join(0.01)
        stream.close()
        assert code == 0, code
        assert saves == [1], saves
    """,
}

# The main thread waits for the pool WAITED (its WAIT_CALL) while a task of it waits for the script; a Ctrl-C each time
# the main thread is seen on the line of its wait, until it has taken one. The wait begins once the task runs.
CTRL_C_IN_A_POOL_WAIT = """
        watchdog(40)
        device, pipeline = kv.Device(), kv.Pipeline()
        release, running = threading.Event(), threading.Event()
        model = kv.MeshModel()
        model.setVertexBufferCallback(lambda data, size, flag: running.set() or release.wait(60))
        loading = threading.Thread(target=model.load, args=(device, pipeline, objs[0], kv.MeshModel.FlagNone, WAITED))
        loading.start()
        assert running.wait(30)
        main = threading.main_thread().ident
        caught = threading.Event()
        def interrupt():
            while not caught.is_set():
                frame = sys._current_frames().get(main)
                if frame is not None and frame.f_code.co_name == "waiting" and frame.f_lineno == line:
                    os.kill(os.getpid(), signal.SIGINT)
                time.sleep(0.05)
        def waiting():
            return WAITED.WAIT_CALL()
        line = waiting.__code__.co_firstlineno + 1
        threading.Thread(target=interrupt, daemon=True).start()
        try:
            waiting()
        except KeyboardInterrupt:
            caught.set()
        assert caught.is_set()
        release.set()
        loading.join()
"""

# Pooled calls whose callbacks make pooled calls on other pools: a wait at any depth knows the tasks that wait for it.
# A scene that would hang ends itself (watchdog) with the stacks on stderr.
NESTED_POOLS = {
    # MeshModel.load on the first pool, whose vertex callback loads on the next, and so on; the innermost callback waits
    # for or shuts down the pool of the outermost call: each chain returns, on 1- and 2-thread pools, also 300 calls deep
    "waits one pool deeper and more": """
        watchdog(40)
        sys.setrecursionlimit(10000)
        device, pipeline = kv.Device(), kv.Pipeline()
        def chain(sizes, order, last):
            pools = [kv.Async() for _ in sizes]
            for one, size in zip(pools, sizes):
                assert one.init(size) == 1
            ends = []
            def step(depth):
                model = kv.MeshModel()
                called = []
                def made(data, size, flag):
                    if not called:
                        called.append(True)
                        if depth + 1 < len(order):
                            step(depth + 1)
                        else:
                            ends.append(last(pools[0]))
                    return True
                model.setVertexBufferCallback(made)
                assert model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, pools[order[depth]]) == 1
            step(0)
            return ends
        cases = [((1, 1), (0, 1), "wait"), ((1, 1), (0, 1), "shutdown"), ((2, 2), (0, 1), "wait"), ((2, 2), (0, 1), "shutdown"),
                 ((1, 1), (0, 1, 0), "wait"), ((2, 2), (0, 1, 0), "wait"), ((2, 1), (0, 1, 0), "shutdown"),
                 ((1, 1, 1), (0, 1, 2), "wait"), ((1,), (0, 0), "wait"), ((1, 1), (0, 1) * 150, "wait"),
                 ((2, 2), (0, 1) * 150, "shutdown")]
        for sizes, order, last in cases:
            assert chain(sizes, order, getattr(kv.Async, last)) == [1], (sizes, order, last)
    """,
    # two script threads load on a 2-thread pool; the first's callback waits for that pool, and the second's callback
    # loads on another pool, whose callback reads the model that the first fills: the read, one pool deeper than a task
    # of the waited pool, would never end and is refused
    "a task's wait for what a call holds, one pool deeper, refused": """
        watchdog(40)
        pair, deeper = kv.Async(), kv.Async()
        assert pair.init(2) == 1 and deeper.init(1) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        first, second, inner = kv.MeshModel(), kv.MeshModel(), kv.MeshModel()
        entered = [threading.Event(), threading.Event()]
        outcomes = {}
        def waits(data, size, flag):
            if not entered[0].is_set():
                entered[0].set()
                assert entered[1].wait(30)
                outcome("wait", pair.wait)
            return True
        def reads(data, size, flag):
            if "read" not in outcomes:
                time.sleep(0.3)
                outcome("read", first.getNumGeometries)
            return True
        def loads_deeper(data, size, flag):
            if not entered[1].is_set():
                entered[1].set()
                assert entered[0].wait(30)
                outcome("deeper load", lambda: inner.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, deeper))
            return True
        first.setVertexBufferCallback(waits)
        second.setVertexBufferCallback(loads_deeper)
        inner.setVertexBufferCallback(reads)
        threads = [threading.Thread(target=model.load, args=(device, pipeline, objs[0], kv.MeshModel.FlagNone, pair))
                   for model in (first, second)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        refused = {name: "held by a call that waits for this thread" in value if type(value) is str else value
                   for name, value in outcomes.items()}
        assert refused == {"wait": 1, "read": True, "deeper load": 1}, outcomes
    """,
    # four threads make pooled loads on two pools, whose callbacks wait for, load on, resize on or check either pool
    "a mix of pooled calls on two pools whose callbacks use either pool": """
        import random
        watchdog(50)
        pools = [kv.Async(), kv.Async()]
        assert pools[0].init(1) == 1 and pools[1].init(2) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        image = kv.Image()
        assert image.load(pngs[0]) == 1
        depth = threading.local()
        def load(which):
            model = kv.MeshModel()
            model.setVertexBufferCallback(made)
            return model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, pools[which])
        def nested(which):
            depth.level = getattr(depth, "level", 0) + 1
            try:
                return load(which) if depth.level < 4 else 1
            finally:
                depth.level -= 1
        calls = [lambda which: pools[which].wait(), nested, lambda which: image.getResized(kv.Size(40, 30), pools[which]).width,
                 lambda which: kv.Mesh().load(objs[1], pools[which]), lambda which: pools[which].check()]
        def made(data, size, flag):
            random.choice(calls)(random.randrange(2))
            return True
        run(*[lambda: load(random.randrange(2)) for _ in range(4)])
        assert pools[0].wait() == 1 and pools[1].wait() == 1
    """,
    # Ctrl-C on the main thread while it waits for a pool whose task waits for the script: the wait ends with
    # KeyboardInterrupt, and the pool goes on (its task ends, a later wait and load work)
    "Ctrl-C in a wait for a pool": CTRL_C_IN_A_POOL_WAIT.replace("WAITED", "pool").replace("WAIT_CALL", "wait") + """
        assert pool.wait() == 1 and kv.Mesh().load(objs[1], pool) == 1
    """,
    # a call's callback on a 2-thread pool waits for that pool (the other thread runs a long task) and so runs the task of
    # another script thread's call, whose callback forks: the child keeps the holds of both calls, so the change of the
    # waiting call's model is refused there as in the parent
    "fork in a task that a pool's wait runs keeps the waiting call's holds": """
        import traceback
        watchdog(50)
        pair = kv.Async()
        assert pair.init(2) == 1
        device, pipeline = kv.Device(), kv.Pipeline()
        outer, inner, slow = kv.MeshModel(), kv.MeshModel(), kv.MeshModel()
        release, slowing, waiting = threading.Event(), threading.Event(), threading.Event()
        where, outcomes, codes = {}, [], []
        def slows(data, size, flag):
            if not slowing.is_set():
                slowing.set()
                release.wait(60)
            return True
        def waits(data, size, flag):
            if not waiting.is_set():
                where["outer"] = threading.get_ident()
                waiting.set()
                pair.wait()
            return True
        def refused(call):
            try:
                call()
            except RuntimeError:
                return True
            return False
        def forks(data, size, flag):
            if "inner" in where:
                return True
            where["inner"] = threading.get_ident()
            if where["inner"] != where["outer"]:
                return True
            outcomes.append(refused(outer.clear))
            pid = os.fork()
            if pid == 0:
                try:
                    os._exit(0 if refused(outer.clear) else 2)
                except BaseException:
                    traceback.print_exc()
                    os._exit(1)
            codes.append(reaped(pid, 30))
            return True
        slow.setVertexBufferCallback(slows)
        outer.setVertexBufferCallback(waits)
        inner.setVertexBufferCallback(forks)
        load = lambda model: threading.Thread(target=model.load, args=(device, pipeline, objs[0], kv.MeshModel.FlagNone, pair))
        threads = [load(slow)]
        threads[0].start()
        assert slowing.wait(30)
        threads.append(load(outer))
        threads[1].start()
        assert waiting.wait(30)
        # the inner call is queued once the outer callback is in its wait, and runs there
        for _ in range(100):
            frames = sys._current_frames()
            frame = frames.get(where["outer"])
            if frame is not None and frame.f_code.co_name == "waits" and frame.f_lineno == waits.__code__.co_firstlineno + 5:
                break
            time.sleep(0.02)
        rounds = 0
        while not codes and rounds < 20:
            where.pop("inner", None)
            inner.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, pair)
            rounds += 1
        release.set()
        for thread in threads:
            thread.join()
        assert outcomes == [True] and codes == [0], (outcomes, codes, rounds)
    """,
    # a pooled load from a script thread whose vertex callback forks: the child runs the callback's script, threads of
    # its own included, and ends as the callback returns, as the rest of the task works on the state of a call that is
    # not in the child; the parent's call goes on
    "fork in a pool's callback for a call of a script thread": """
        import traceback
        watchdog(40)
        device, pipeline = kv.Device(), kv.Pipeline()
        codes, results = [], []
        def forks(data, size, flag):
            if codes:
                return True
            pid = os.fork()
            if pid == 0:
                try:
                    signal.alarm(20)
                    seen = []
                    helper = threading.Thread(target=lambda: seen.append(kv.Mesh().load(objs[1], pool)))
                    helper.start()
                    helper.join()
                    assert seen == [1]
                except BaseException:
                    traceback.print_exc()
                    os._exit(1)
                return True
            codes.append(reaped(pid, 30))
            return True
        def load():
            model = kv.MeshModel()
            model.setVertexBufferCallback(forks)
            results.append(model.load(device, pipeline, objs[2], kv.MeshModel.FlagNone, pool))
            results.append(model.getNumGeometries())
        thread = threading.Thread(target=load)
        thread.start()
        thread.join()
        assert codes == [70] and results == [1, 1], (codes, results)
    """,
}

# Pools whose tasks' callbacks call each other's pools, and pools made and shut down: each call ends, a wait that closes a
# ring of waits ends at once with False (a shutdown that would close one returns at once, leaving its threads to finish the
# queued tasks and leave on their own), and only such a wait. A call made through calls() is seen in it from other threads
# (its thread lets the interpreter lock go there only), which orders the calls of a row.
POOLS_MEETING = """
        watchdog(40)
        device, pipeline = kv.Device(), kv.Pipeline()
        def calls(call):
            return call()
        def seen_in_call(ident):
            frame = sys._current_frames().get(ident)
            return frame is not None and frame.f_code is calls.__code__ and frame.f_lasti > 0
        def pooled(on, callback):
            \"\"\"A thread that loads on the pool, whose first vertex callback calls callback(); loads[thread] is what the load
            gave, and callers[thread] the thread that ran the callback (the loading thread's ident is there too).\"\"\"
            model, called = kv.MeshModel(), []
            def made(data, size, flag):
                if not called:
                    called.append(threading.get_ident())
                    callback()
                return True
            model.setVertexBufferCallback(made)
            def load():
                loads[thread] = model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, on)
                callers[thread] = (called[0] if called else None, threading.get_ident())
            thread = threading.Thread(target=load, daemon=True)
            thread.start()
            return thread
        loads, callers = {}, {}
        def ended(*threads):
            for thread in threads:
                thread.join(30)
                assert not thread.is_alive()
                assert loads[thread] == 1, loads
                ran, loader = callers[thread]
                assert ran not in (None, loader), "the callback ran on the loading thread, not on the pool's"
"""

# Pools P and Q of one thread each: a P task's callback calls Q's `first`, then a Q task's callback calls P's `second`.
# Where either is a shutdown, both waited for the other's thread: the second closes the ring.
SHUTDOWN_RINGS = {
    f"a P task's Q.{first}() and a Q task's P.{second}() in a ring of two pools": POOLS_MEETING + f"""
        p, q = kv.Async(), kv.Async()
        assert p.init(1) == 1 and q.init(1) == 1
        outcomes, first, second = {{}}, [], threading.Event()
        def first_side():
            first.append(threading.get_ident())
            # the Q task runs
            assert second.wait(30)
            outcomes["first"] = calls(q.{first})
        def second_side():
            second.set()
            while not first or not seen_in_call(first[0]):
                time.sleep(0.005)
            time.sleep(0.2)
            outcomes["second"] = p.{second}()
        ended(pooled(p, first_side), pooled(q, second_side))
        # (where the second came before the first's wait began, the other closed the ring)
        assert outcomes in {expected}, outcomes
        # the pools end their threads, and start new ones
        for one in (p, q):
            assert one.shutdown() in (0, 1) and one.init(1) == 1 and kv.Mesh().load(objs[1], one) == 1 and one.shutdown() == 1
    """ for first, second, expected in [
        ("shutdown", "shutdown", [{"first": 1, "second": 1}]),
        # the wait closes the ring: it ends at once, and the shutdown once the Q task has ended
        ("shutdown", "wait", [{"first": 1, "second": 0}, {"first": 1, "second": 1}]),
        # the shutdown closes it: it returns at once, and P's thread leaves once the P task has ended
        ("wait", "shutdown", [{"first": 1, "second": 1}, {"first": 0, "second": 1}]),
    ]
}

# The same ring of two pools where the search for it meets many other waits first: a task T of P (70 threads) waits for
# Q, then OTHERS more tasks of P wait for a third pool R whose only task waits for the script, and only then does Q's only
# task close the ring with P's `closer`. It ends at once (wait 0, shutdown 1) however many waits come between; once R's
# task ends every other wait ends with 1.
CROWDED_RINGS = {
    f"a ring of two pools closed by P.{closer}() behind {others} other waits for a pool": POOLS_MEETING + f"""
        p, q, r = kv.Async(), kv.Async(), kv.Async()
        assert p.init(70) == 1 and q.init(1) == 1 and r.init(1) == 1
        outcomes, w_runs, go, r_free = {{}}, threading.Event(), threading.Event(), threading.Event()
        blocker = pooled(r, lambda: r_free.wait(60))
        def closing():
            w_runs.set()
            assert go.wait(30)
            outcomes["closing"] = calls(p.{closer})
        idents = []
        def waiting(name, call):
            def side():
                idents.append(threading.get_ident())
                outcomes[name] = calls(call)
            return side
        w = pooled(q, closing)
        assert w_runs.wait(30)
        t = pooled(p, waiting("T", q.wait))
        while not idents or not seen_in_call(idents[0]):
            time.sleep(0.005)
        others = []
        for k in range({others}):
            others.append(pooled(p, waiting(k, r.wait)))
            while len(idents) < k + 2 or not seen_in_call(idents[k + 1]):
                time.sleep(0.002)
        time.sleep(0.1)
        go.set()
        w.join(20)
        assert outcomes.get("closing") == {1 if closer == "shutdown" else 0}, outcomes
        r_free.set()
        ended(blocker, w, t, *others)
        assert outcomes == {{"closing": {1 if closer == "shutdown" else 0}, "T": 1, **{{k: 1 for k in range({others})}}}}, outcomes
        for one in (p, q, r):
            assert one.shutdown() in (0, 1) and one.init(2) == 1 and kv.Mesh().load(objs[1], one) == 1 and one.shutdown() == 1
    """ for closer, others in [("wait", 66), ("shutdown", 66)]
}

# A wait on Q from a task X of P (one pool deeper than a task of Q) runs a task of Q whose callback waits for P: that inner
# wait lets X rest. Meanwhile a task Y of P, one pool deeper than another task of Q, waits for P too, and both waits wait
# for a third task of P until it ends. Where the inner wait goes on first, X rests no more: Y's wait waits for X, X's wait
# on Q for the task of Q that waits for Y's part. The wait on Q comes to close that ring as the task it ran ends, and
# returns False then; every other wait ends with True.
RING_ON_A_WAKE = {
    "a wait on a pool whose own work ends and leaves a ring of waits behind it": POOLS_MEETING + """
        # a load on the pool from this thread, whose first vertex callback calls callback()
        def nested(on, callback):
            model, called = kv.MeshModel(), []
            def made(data, size, flag):
                if not called:
                    called.append(True)
                    callback()
                return True
            model.setVertexBufferCallback(made)
            assert model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, on) == 1
        for _ in range(20):
            p, q = kv.Async(), kv.Async()
            assert p.init(3) == 1 and q.init(2) == 1
            outcomes, idents = {}, {}
            events = {name: threading.Event() for name in ("other", "other ends", "y", "y waits", "outer", "inner")}
            def side(name, call=None, gate=None):
                def run():
                    idents[name] = threading.get_ident()
                    events[name].set()
                    if gate is not None:
                        assert events[gate].wait(30)
                    if call is not None:
                        outcomes[name] = calls(call)
                return run
            threads = [pooled(p, side("other", gate="other ends"))]
            assert events["other"].wait(30)
            threads.append(pooled(q, lambda: nested(p, side("y", p.wait, gate="y waits"))))
            assert events["y"].wait(30)
            threads.append(pooled(q, lambda: nested(p, side("outer", q.wait))))
            assert events["outer"].wait(30)
            while not seen_in_call(idents["outer"]):
                time.sleep(0.002)
            time.sleep(0.05)
            # queued on Q, whose only taker is the outer wait
            threads.append(pooled(q, side("inner", p.wait)))
            assert events["inner"].wait(30)
            while not seen_in_call(idents["inner"]):
                time.sleep(0.002)
            assert idents["inner"] == idents["outer"], "the outer wait did not run the inner call's task"
            time.sleep(0.05)
            events["y waits"].set()
            while not seen_in_call(idents["y"]):
                time.sleep(0.002)
            time.sleep(0.05)
            events["other ends"].set()
            ended(*threads)
            assert outcomes["y"] == 1 and outcomes["inner"] == 1 and outcomes["outer"] in (0, 1), outcomes
            assert p.shutdown() == 1 and q.shutdown() == 1
    """,
}

# A wait on P from a task of P runs another queued task of P, whose callback loads the shared model and waits in its
# callback for Q, busy with a task that waits for the script. Another task of P reads the model meanwhile: the read
# waits for the load (whose wait for Q does not wait for the reader's task: the wait on P lower on that thread's stack
# does, and the load does not wait for that one), and goes on once Q's task ends.
HOLD_ABOVE_AN_OWN_WAIT = {
    "a read of a model that a call holds above a wait on its own pool, from another task of that pool": POOLS_MEETING + """
        p, q = kv.Async(), kv.Async()
        assert p.init(2) == 1 and q.init(1) == 1
        shared = kv.MeshModel()
        outcomes, idents = {}, {}
        events = {name: threading.Event() for name in ("q busy", "q free", "reader", "read", "own wait", "held load", "q wait")}
        def side(name, call, gate=None):
            def run():
                idents[name] = threading.get_ident()
                events[name].set()
                if gate is not None:
                    assert events[gate].wait(30)
                try:
                    outcomes[name] = calls(call)
                except RuntimeError as error:
                    outcomes[name] = str(error)
            return run
        holding = side("q wait", q.wait)
        shared.setVertexBufferCallback(lambda data, size, flag: "q wait" in idents or holding() or True)
        threads = [pooled(q, side("q busy", lambda: 1, gate="q free"))]
        assert events["q busy"].wait(30)
        threads.append(pooled(p, side("reader", shared.getNumGeometries, gate="read")))
        threads.append(pooled(p, side("own wait", p.wait)))
        for name in ("reader", "own wait"):
            assert events[name].wait(30)
        while not seen_in_call(idents["own wait"]):
            time.sleep(0.002)
        time.sleep(0.05)
        # queued on P, whose only taker is the wait
        threads.append(pooled(p, side("held load", lambda: shared.load(device, pipeline, objs[1], kv.MeshModel.FlagNone))))
        assert events["q wait"].wait(30)
        assert idents["q wait"] == idents["own wait"], "the wait on P did not run the load's task"
        while not seen_in_call(idents["q wait"]):
            time.sleep(0.002)
        time.sleep(0.05)
        events["read"].set()
        while not seen_in_call(idents["reader"]) and "reader" not in outcomes:
            time.sleep(0.002)
        time.sleep(0.3)
        assert "reader" not in outcomes, outcomes
        events["q free"].set()
        ended(*threads)
        assert outcomes == {"q busy": 1, "reader": 1, "own wait": 1, "q wait": 1, "held load": 1}, outcomes
    """,
}

OWN_POOL_WAITS = {
    # Q has two threads: task A waits for Q, task B loads on P (and on R, one pool deeper) whose callback waits for Q. By the
    # rules of a wait on one's own pool neither waits for the other: both end with True, whichever comes first
    "a pool's own wait beside one from a callback of its task's pooled call, one and two pools deeper": POOLS_MEETING + """
        for deeper, own_first in [(1, True), (1, False), (2, True), (2, False)]:
            q, inner = kv.Async(), [kv.Async() for _ in range(deeper)]
            assert q.init(2) == 1 and all(one.init(1) == 1 for one in inner)
            outcomes, entered, own_task = {}, [threading.Event(), threading.Event()], []
            def own():
                own_task.append(threading.get_ident())
                entered[0].set()
                if not own_first:
                    assert entered[1].wait(30)
                    time.sleep(0.2)
                outcomes["own"] = calls(q.wait)
            def innermost():
                # task A runs on Q's other thread meanwhile
                assert entered[0].wait(30)
                if own_first:
                    while not seen_in_call(own_task[0]):
                        time.sleep(0.005)
                    time.sleep(0.2)
                entered[1].set()
                outcomes["deeper"] = calls(q.wait)
            def through(level):
                if level == len(inner):
                    return innermost()
                model = kv.MeshModel()
                model.setVertexBufferCallback(lambda data, size, flag: through(level + 1) or True)
                assert model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, inner[level]) == 1
            b_runs = threading.Event()
            deeper_thread = pooled(q, lambda: b_runs.set() or through(0))
            # task B runs on one of Q's threads, A on the other
            assert b_runs.wait(30)
            ended(pooled(q, own), deeper_thread)
            assert outcomes == {"own": 1, "deeper": 1}, (deeper, own_first, outcomes)
            for one in [q] + inner:
                assert one.shutdown() == 1
    """,
    # two script threads each load on a pool whose task's callback loads on another, whose callback waits for a pool:
    # two waits on one pool from its tasks' callbacks a pool deeper let the tasks they work for rest, and neither waits for
    # the other; a wait on each one's pool, from a task of the other pool, waits for the other wait's task: one of the two
    # ends at once with False
    "waits from callbacks a pool deeper, for one pool and for each other's": POOLS_MEETING + """
        for chains, expected in [(((0, 1, 0), (0, 1, 0)), [1, 1]), (((0, 1, 0), (1, 0, 1)), [0, 1]),
                                 (((0, 1, 0), (0, 2, 0)), [1, 1]), (((0, 1, 2, 0), (1, 2, 0, 1)), [0, 1])]:
            pools = [kv.Async() for _ in range(3)]
            assert all(one.init(2) == 1 for one in pools)
            outcomes, met = {}, threading.Barrier(2, timeout=30)
            def through(name, chain, level):
                if level == len(chain) - 1:
                    met.wait()
                    outcomes[name] = calls(pools[chain[level]].wait)
                    return
                model, ran = kv.MeshModel(), []
                def made(data, size, flag):
                    if not ran:
                        ran.append(threading.get_ident())
                        through(name, chain, level + 1)
                    return True
                model.setVertexBufferCallback(made)
                assert model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, pools[chain[level]]) == 1
                assert ran[0] != threading.get_ident(), (chain, level, "the callback ran on the loading thread")
            threads = [threading.Thread(target=through, args=(name, chain, 0)) for name, chain in zip("XY", chains)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join(30)
                assert not thread.is_alive()
            assert sorted(outcomes.values()) == expected, (chains, outcomes)
            for one in pools:
                assert one.wait() == 1 and one.shutdown() == 1
    """,
    # Ctrl-C on the main thread while its shutdown waits for a task that waits for the script: the shutdown ends with
    # KeyboardInterrupt, the task ends, its thread leaves, and the pool starts anew
    "Ctrl-C in a shutdown of a pool": """
        stopping = kv.Async()
        assert stopping.init(2) == 1
""" + CTRL_C_IN_A_POOL_WAIT.replace("WAITED", "stopping").replace("WAIT_CALL", "shutdown") + """
        assert stopping.isInitialized() == 0
        assert stopping.init(1) == 1 and kv.Mesh().load(objs[1], stopping) == 1 and stopping.shutdown() == 1
    """,
    # on one core, new pools of two threads take their calls' parts: a load's callbacks run on the pool's threads, the
    # first call's and those of the calls right after it, whose pool threads still return from the last one
    "the callbacks of new pools' first calls on one core": POOLS_MEETING + """
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        script, ran = threading.get_ident(), []
        model = kv.MeshModel()
        model.setVertexBufferCallback(lambda data, size, flag: ran.append(threading.get_ident()) or True)
        for _ in range(40):
            fresh = kv.Async()
            assert fresh.init(2) == 1
            for _ in range(4):
                assert model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, fresh) == 1
            assert fresh.shutdown() == 1
        assert len(ran) == 160 and script not in ran, f"{ran.count(script)} of {len(ran)} callbacks ran on the script's thread"
    """,
}

# A ring of waits through a held model and DEPTH waits for pools: a call that holds the shared model waits in its
# callback for pool 0 (its `wait`, or its `shutdown`), a task of each pool waits for the next pool, and a task of the
# last pool changes the model. The holding call runs on a script thread (its callback there, as pool 0's only thread is
# busy) or on the thread of another pool's task; the change runs in that task's callback or DEEPER pooled calls deeper (in
# the callback of a pooled load that the task makes, whose callback loads on the next of two pools, and so on). The waits begin in turn, CLOSER last, each once the one before is
# seen in its wait. Whichever closes the ring, the change is refused (the one wait on the ring that is not for a pool)
# and every other wait ends with its result. Where the change is of another model, held by a call whose callback waits
# for the script, nothing is refused: every wait goes on once that callback returns.
HELD_RING = POOLS_MEETING + """
        import functools
        depth, holder, deeper, closer, stop, broken = PARAMS
        sys.setrecursionlimit(10000)
        pools, aside = [kv.Async() for _ in range(depth)], [kv.Async(), kv.Async(), kv.Async()]
        assert pools[0].init(1) == 1 and all(one.init(2) == 1 for one in pools[1:] + aside)
        shared, other = kv.MeshModel(), kv.MeshModel()
        names = ["hold"] + [f"pool {k}" for k in range(1, depth)] + ["change"]
        entered, go = {name: threading.Event() for name in names}, {name: threading.Event() for name in names}
        outcomes, idents, release = {}, {}, threading.Event()
        def link(name, call):
            idents[name] = threading.get_ident()
            entered[name].set()
            assert go[name].wait(30)
            try:
                outcomes[name] = calls(call)
            except RuntimeError as error:
                outcomes[name] = str(error)
        def holding(data, size, flag):
            if threading.get_ident() == holding_thread[0] and not entered["hold"].is_set():
                link("hold", getattr(pools[0], stop))
            return True
        shared.setVertexBufferCallback(holding)
        holding_thread = []
        def hold(pool):
            holding_thread.append(threading.get_ident())
            outcomes["held load"] = shared.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, *pool)
        # the change: of the shared model, or of another that a call holds until the script lets it go
        target = other if broken else shared
        if broken:
            kept = threading.Event()
            other.setVertexBufferCallback(lambda data, size, flag: kept.set() or release.wait(60) or True)
            keeping = threading.Thread(target=lambda: other.load(device, pipeline, objs[0], kv.MeshModel.FlagNone))
            keeping.start()
            assert kept.wait(30)
        change = functools.partial(target.load, device, pipeline, objs[1], kv.MeshModel.FlagNone)
        def changing(level=0):
            if level == deeper:
                return link("change", change)
            model, ran = kv.MeshModel(), []
            def made(data, size, flag):
                if not ran:
                    ran.append(threading.get_ident())
                    changing(level + 1)
                return True
            model.setVertexBufferCallback(made)
            assert model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, aside[1 + level % 2]) == 1
            assert level != 0 or ran[0] != threading.get_ident(), "the deeper load's callback ran on the task's thread"
        threads = [pooled(pools[k], functools.partial(link, f"pool {k + 1}", pools[k + 1].wait)) for k in range(depth - 1)]
        threads.append(pooled(pools[depth - 1], changing))
        for name in names[1:]:
            assert entered[name].wait(30)
        if holder == "task":
            threads.append(pooled(aside[0], lambda: hold(())))
        else:
            holder_thread = threading.Thread(target=hold, args=((pools[0],),))
            holder_thread.start()
        assert entered["hold"].wait(30)
        for name in [name for name in names if name != closer] + [closer]:
            go[name].set()
            if name != closer:
                while not seen_in_call(idents[name]):
                    time.sleep(0.005)
                time.sleep(0.1)
        if broken:
            time.sleep(0.3)
            assert not any(name in outcomes for name in names), outcomes
            release.set()
            keeping.join(30)
        ended(*threads)
        if holder != "task":
            holder_thread.join(30)
            assert not holder_thread.is_alive()
        seen = {name: "refused" if type(value) is str and "held by a call that waits for this thread" in value else value
                for name, value in outcomes.items()}
        assert seen == {**{name: 1 for name in names}, "change": 1 if broken else "refused", "held load": 1}, outcomes
"""
HELD_RINGS = {
    (f"a ring through a held model and {depth} pool wait{'s' * (depth > 1)}, closed by the {closer}"
     f"{', held on a pool' * (holder == 'task')}{', changed a pool deeper' * (deeper == 1)}{f', changed {deeper} pooled calls deeper' * (deeper > 1)}"
     f"{', its holder shutting down' * (stop == 'shutdown')}"
     if not broken else f"a chain of {depth} pool waits and a held model that is no ring"):
        HELD_RING.replace("PARAMS", repr((depth, holder, deeper, closer, stop, broken)))
    for depth, holder, deeper, closer, stop, broken in [
        (1, "script", 0, "hold", "wait", False),
        (2, "script", 0, "change", "wait", False),
        (2, "script", 0, "hold", "wait", False),
        (2, "script", 0, "pool 1", "wait", False),
        (2, "task", 0, "hold", "shutdown", False),
        (3, "task", 0, "pool 2", "wait", False),
        (3, "script", 1, "change", "wait", False),
        (3, "script", 1, "pool 1", "wait", True),
        (1, "script", 300, "change", "wait", False),
        (2, "task", 300, "hold", "shutdown", False),
    ]
}

# A save of a large image to a socket whose peer takes nothing until drain is set holds the image until then. A call
# made through waits() is seen waiting for its turn from other threads (its thread lets the interpreter lock go there
# only), which then send the signals, start the calls that queue behind it and let the saves end.
UNDER_A_WAIT = """
        import signal
        def held(target):
            arriving, drain = threading.Event(), threading.Event()
            stream = connected(serve(None, reads=True, gate=(arriving, drain)))
            saving = threading.Thread(target=lambda: target.save(stream))
            saving.start()
            assert arriving.wait(30)
            return drain, saving
        def waits(call, *args):
            return call(*args)
        def waiting(ident=threading.get_ident(), depth=1):
            frame = sys._current_frames().get(ident)
            inside = frame is not None and frame.f_code is waits.__code__ and frame.f_lasti > 0
            while frame is not None:
                depth -= frame.f_code is waits.__code__
                frame = frame.f_back
            return inside and depth == 0
        def once(condition, call):
            def watch():
                while not condition():
                    time.sleep(0.005)
                call()
            threading.Thread(target=watch, daemon=True).start()
        def signal_once(condition, number):
            once(condition, lambda: os.kill(os.getpid(), number))
        image, other = kv.Image(), kv.Image()
        assert image.create2D(kv.FormatRGBAf32, 1024, 1024) == 1 and other.create2D(kv.FormatRGBAf32, 512, 1024) == 1
"""

# A call that a thread makes while its own call waits for its turn (a signal handler that the wait runs, a collection
# and a finalizer under it) never waits behind that call: it goes on where the holds allow it, or waits for them. A
# fork keeps what its thread works for: from a pool's thread, the holds of the call whose task it runs, and its thread
# state; from a signal handler, its thread's waiting call.
UNDER_OWN_CALLS = {
    "a signal handler, a collection and a finalizer that read what their thread's waiting change waits for": UNDER_A_WAIT + """
        drain, saving = held(image)
        seen = []
        class Finalized:
            def __del__(self):
                seen.append(("finalizer", image.width))
        def collected(phase, info):
            if phase == "stop":
                seen.append(("collection", image.getWidth()))
        def handler(number, frame):
            seen.append(("handler", image.width))
            gc.callbacks.append(collected)
            try:
                cycle = [Finalized()]
                cycle.append(cycle)
                del cycle
                gc.collect()
            finally:
                gc.callbacks.remove(collected)
            drain.set()
        signal.signal(signal.SIGUSR1, handler)
        signal_once(waiting, signal.SIGUSR1)
        waits(image.clear)
        saving.join(30)
        assert seen == [("handler", 1024), ("finalizer", 1024), ("collection", 1024)] and image.width == 0, seen
    """,
    "loggers on SIGALRM and SIGTERM that read the object of their thread's waiting change": UNDER_A_WAIT + """
        drain, saving = held(image)
        logged = []
        def log(number, frame):
            logged.append((number, image.getWidth(), waiting(depth=0), drain.is_set()))
            if number == signal.SIGTERM:
                drain.set()
        signal.signal(signal.SIGALRM, log)
        signal.signal(signal.SIGTERM, log)
        signal.setitimer(signal.ITIMER_REAL, 0.02, 0.02)
        signal_once(lambda: waiting() and len(logged) >= 3, signal.SIGTERM)
        assert waits(image.create2D, kv.FormatRGBAu8, 8, 8) == 1
        signal.setitimer(signal.ITIMER_REAL, 0)
        saving.join(30)
        # the handlers that interrupted the wait read the image beside the save
        during = [(number, width) for number, width, _, drained in logged if not drained]
        assert len(during) >= 3 and during[-1] == (signal.SIGTERM, 1024) and {width for _, width in during} == {1024}, logged
        assert image.width == 8
    """,
    "a signal handler that changes what its thread's waiting change waits for, beside a read queued behind that": UNDER_A_WAIT + """
        drain, saving = held(image)
        done = []
        # the read comes after the main thread's clear and waits for it: the handler's change waits for the save only
        reading = threading.Thread(target=lambda: done.append(("read", waits(image.getWidth))))
        def handler(number, frame):
            assert waits(image.create2D, kv.FormatRGBAu8, 8, 8) == 1
            done.append(("handler", image.width, reading.is_alive()))
        signal.signal(signal.SIGUSR1, handler)
        once(waiting, reading.start)
        signal_once(lambda: reading.ident is not None and waiting(reading.ident), signal.SIGUSR1)
        once(lambda: waiting(depth=2), drain.set)
        waits(image.clear)
        reading.join(30)
        saving.join(30)
        assert done == [("handler", 8, True), ("read", 0)] and image.width == 0, done
    """,
    "a signal handler whose call waits for another thread's hold, and a nested handler under it": UNDER_A_WAIT + """
        drain, saving = held(image)
        other_drain, other_saving = held(other)
        seen = []
        def outer(number, frame):
            waits(other.clear)
            seen.append(("outer", other.width, drain.is_set()))
            drain.set()
        def inner(number, frame):
            seen.append(("inner", image.width, other.width))
            other_drain.set()
        signal.signal(signal.SIGUSR1, outer)
        signal.signal(signal.SIGUSR2, inner)
        signal_once(waiting, signal.SIGUSR1)
        signal_once(lambda: waiting(depth=2), signal.SIGUSR2)
        waits(image.clear)
        saving.join(30)
        other_saving.join(30)
        assert seen == [("inner", 1024, 512), ("outer", 0, False)] and image.width == 0, seen
    """,
    "a signal handler that reads, then raises out of its thread's waiting change": UNDER_A_WAIT + """
        drain, saving = held(image)
        seen = []
        def handler(number, frame):
            seen.append(image.width)
            raise LookupError("no more waiting")
        signal.signal(signal.SIGUSR1, handler)
        signal_once(waiting, signal.SIGUSR1)
        try:
            waits(image.clear)
        except LookupError:
            seen.append("raised")
        assert seen == [1024, "raised"] and image.width == 1024 and saving.is_alive(), seen
        drain.set()
        saving.join(30)
        image.clear()
        assert image.width == 0
    """,
    # in the child the forking thread is the only one, with the rest of the task to do over the state of a call that
    # another thread of the parent made: the child runs the callback's script (a thread of its own too), and ends as
    # the callback returns, whether it made threads there or not
    "fork in a callback on a pool's thread, a child that exits and one that keeps working": """
        import signal, traceback
        device, pipeline = kv.Device(), kv.Pipeline()
        model = kv.MeshModel()
        children, rounds = [], []
        def work(done):
            try:
                # (a wait for the pool would wait for the forking thread's task, whose callback joins this thread)
                fresh_pool = kv.Async()
                assert kv.Mesh().load(objs[0], pool) == 1 and fresh_pool.init(2) == 1
                assert kv.Mesh().load(objs[0], fresh_pool) == 1 and fresh_pool.wait() == 1
                try:
                    model.clear()
                except RuntimeError as error:
                    assert "held by a call that never returns in this forked process" in str(error), error
                else:
                    raise AssertionError("the child changed the model that its forking thread fills")
                fresh = kv.MeshModel()
                fresh.setVertexBufferCallback(lambda data, size, flag: True)
                assert fresh.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, pool) == 1
                done.append(True)
            except BaseException:
                traceback.print_exc()
        def made(data, size, flag):
            if len(children) == len(rounds):
                return True
            pid = os.fork()
            if pid != 0:
                children.append(pid)
                return True
            try:
                signal.alarm(20)
                try:
                    model.clear()
                except RuntimeError as error:
                    assert str(error) == "MeshModel::clear(): an object it changes is in use by the call that runs this callback"
                else:
                    raise AssertionError("the callback changed its own call's model")
                assert model.getNumGeometries() == 0
                if len(rounds) == 2:
                    done = []
                    thread = threading.Thread(target=work, args=(done,))
                    thread.start()
                    thread.join()
                    assert done == [True]
            except BaseException:
                traceback.print_exc()
                os._exit(1)
            return True
        model.setVertexBufferCallback(made)
        for _ in range(2):
            rounds.append(1)
            assert model.load(device, pipeline, objs[2], kv.MeshModel.FlagNone, pool) == 1
        codes = [reaped(pid, 30) for pid in children]
        assert codes == [70, 70], codes
        assert model.getNumGeometries() == 1
    """,
    # no engine thread of the parent is on its way to the interpreter lock in the child, nor making a thread state: each
    # fork keeps the lock long enough for the pool's threads to wait for it in their callbacks (and none to be in the
    # middle of an allocation, which the sanitizer's allocator does not take across a fork)
    "forks while pool callbacks run: from the main thread, a callback on it and a plain thread": """
        import signal
        device, pipeline = kv.Device(), kv.Pipeline()
        stop = threading.Event()
        def loads():
            model = kv.MeshModel()
            model.setVertexBufferCallback(lambda data, size, flag: True)
            model.setIndexBufferCallback(lambda data, size, flag: True)
            while not stop.is_set():
                model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, pool)
        looping = [threading.Thread(target=loads) for _ in range(4)]
        for thread in looping:
            thread.start()
        time.sleep(0.2)
        codes = []
        def forked():
            interval = sys.getswitchinterval()
            sys.setswitchinterval(30)
            end = time.monotonic() + 0.2
            while time.monotonic() < end:
                pass
            pid = os.fork()
            sys.setswitchinterval(interval)
            if pid == 0:
                signal.alarm(20)
                return True
            _, status = os.waitpid(pid, 0)
            codes.append(os.waitstatus_to_exitcode(status))
            return False
        def work():
            model = kv.MeshModel()
            model.setVertexBufferCallback(lambda data, size, flag: True)
            assert model.load(device, pipeline, objs[1], kv.MeshModel.FlagNone, pool) == 1
        for _ in range(2):
            if forked():
                work()
                # the child ends the interpreter as a script does
                sys.exit(0)
        src = kv.Mesh()
        assert src.load(objs[2]) == 1
        outcomes = []
        def progress(value):
            if not outcomes:
                outcomes.append(forked())
                if outcomes[0]:
                    try:
                        src.clear()
                    except RuntimeError as error:
                        outcomes.append(str(error))
            return True
        assert kv.MeshReduce.collapse(kv.Mesh(), src, 0.5, 0.0, progress) == 1
        if outcomes[0]:
            # the call returned in the child, which goes on
            assert outcomes[1] == "Mesh::clear(): an object it changes is in use by the call that runs this callback", outcomes
            work()
            src.clear()
            sys.exit(0)
        def from_thread():
            if forked():
                work()
                os._exit(0)
        thread = threading.Thread(target=from_thread)
        thread.start()
        thread.join()
        stop.set()
        for thread in looping:
            thread.join()
        assert codes == [0] * 4, codes
    """,
    # the child keeps the forking thread's waiting call, and the turns behind it
    "fork in a signal handler while its thread's change waits behind another thread's hold": UNDER_A_WAIT + """
        drain, saving = held(image)
        # a change of another thread queued behind the main thread's: it is not in the child
        creating = threading.Thread(target=lambda: waits(image.create2D, kv.FormatRGBAu8, 4, 4))
        pids, read, waited = [], [], []
        def handler(number, frame):
            pids.append(os.fork())
            if pids == [0]:
                signal.alarm(10)
                # a read of the child's comes after the main thread's clear: it waits for it
                reading = threading.Thread(target=lambda: read.append(image.getWidth()))
                reading.start()
                reading.join(0.3)
                waited.append((reading, reading.is_alive()))
            else:
                drain.set()
        signal.signal(signal.SIGUSR1, handler)
        once(waiting, creating.start)
        signal_once(lambda: creating.ident is not None and waiting(creating.ident), signal.SIGUSR1)
        waits(image.clear)
        if pids == [0]:
            code = 1
            try:
                reading, alive = waited[0]
                reading.join(10)
                assert alive and read == [0] and image.width == 0, (alive, read)
                assert image.create2D(kv.FormatRGBAu8, 2, 2) == 1 and image.width == 2
                code = 0
            finally:
                os._exit(code)
        for thread in (saving, creating):
            thread.join(30)
        _, status = os.waitpid(pids[0], 0)
        assert os.waitstatus_to_exitcode(status) == 0 and image.width == 4
    """,
    # the calls of windows, controls, canvases and dialogs are made for their callbacks to change what they work on:
    # a draw callback records into its command, a create callback may make its device anew
    "a canvas's draw and create callbacks change every object of their call": """
        device = kv.Device()
        command = device.createCommand()
        canvas = kv.Canvas()
        element = kv.CanvasRect(canvas)
        outcomes = []
        def change(call):
            try:
                call()
                outcomes.append("changed")
            except RuntimeError as error:
                outcomes.append(str(error))
        def draw(given, drawn):
            change(lambda: given.setPipeline(kv.Pipeline()))
            change(command.__init__)
            other = threading.Thread(target=lambda: change(command.__init__))
            other.start()
            other.join(10)
            outcomes.append(other.is_alive())
            return True
        def create(given, made, scale):
            change(device.__init__)
            return True
        element.setDrawCallback(draw)
        canvas.setCreateCallback(create)
        canvas.draw(command)
        assert canvas.create(device, kv.FormatRGBAu8n, kv.FormatDf32) == 1
        assert outcomes == ["changed", "changed", "changed", False, "changed"], outcomes
    """,
}

# A child forked in a callback on a pool's thread, whose task works for a call of the parent's main thread, ends where
# that callback returns, and there only: the callbacks of the calls that it makes on its own (a collapse's progress
# function, on the thread that forked, in a worker of multiprocessing forked there) return into its own work.
# forked_on_a_pool_thread(work) runs work() once, in such a callback, and gives what it gave; a collapse's result and
# progress values in the child are those of the parent.
FORKED_IN_A_CALLBACK = """
        import json, multiprocessing, traceback
        watchdog(60)
        device, pipeline = kv.Device(), kv.Pipeline()
        loader = threading.get_ident()
        source = kv.Mesh()
        assert source.load(objs[1]) == 1
        result = os.path.join(folder, "child.json")
        def collapsed(ratio=0.5):
            values = []
            dest = kv.Mesh()
            done = kv.MeshReduce.collapse(dest, source, ratio, func=lambda value: values.append(value) or True)
            indices = dest.getGeometry(0).getAttribute(kv.MeshAttribute.TypePosition).indices
            return [done, indices.size, values]
        def write_collapsed():
            with open(result, "w") as out:
                json.dump(collapsed(), out)
        def forked_on_a_pool_thread(work):
            # the load runs its part itself where no thread of the pool took it: then it loads again
            outcomes = []
            def made(data, size, flag):
                if not outcomes and threading.get_ident() != loader:
                    outcomes.append(work())
                return True
            model = kv.MeshModel()
            model.setVertexBufferCallback(made)
            for _ in range(100):
                assert model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, pool) == 1
                if outcomes:
                    return outcomes[0]
            raise AssertionError("no callback ran on a pool's thread")
        def child_of_fork(then_return):
            pid = os.fork()
            if pid != 0:
                return reaped(pid, 40)
            try:
                signal.alarm(30)
                errors = os.open(os.path.join(folder, "child.err"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                os.dup2(errors, 2)
                write_collapsed()
            except BaseException:
                traceback.print_exc()
                os._exit(1)
            if not then_return:
                os._exit(0)
            return "returned"
        expected = collapsed()
        assert expected[0] == 1 and expected[2] == [0, 100] and 0 < expected[1], expected
"""

FORKS_IN_CALLBACKS = {
    "a child forked in a pool thread's callback makes a collapse with a progress function and exits": FORKED_IN_A_CALLBACK + """
        assert forked_on_a_pool_thread(lambda: child_of_fork(False)) == 0
        with open(result) as made:
            assert json.load(made) == expected
    """,
    # the child of the README's case: the collapse's callbacks return into its own work, the callback that it was
    # forked in into the work of the parent's main thread, where it ends with its line
    "a child forked in a pool thread's callback makes a collapse and returns from the callback": FORKED_IN_A_CALLBACK + """
        assert forked_on_a_pool_thread(lambda: child_of_fork(True)) == 70
        with open(result) as made:
            assert json.load(made) == expected
        with open(os.path.join(folder, "child.err")) as errors:
            assert "a forked child ends at the return of a callback of a pool's task" in errors.read()
    """,
    "a fork-context multiprocessing.Process started in a pool thread's callback": FORKED_IN_A_CALLBACK + """
        def started():
            process = multiprocessing.get_context("fork").Process(target=write_collapsed)
            process.start()
            process.join(40)
            if process.is_alive():
                process.kill()
                process.join()
            return process.exitcode
        assert forked_on_a_pool_thread(started) == 0
        with open(result) as made:
            assert json.load(made) == expected
    """,
    "a two-worker fork-context multiprocessing.Pool started in a pool thread's callback": FORKED_IN_A_CALLBACK + """
        def mapped():
            with multiprocessing.get_context("fork").Pool(2) as workers:
                try:
                    return workers.map_async(collapsed, [0.25, 0.5, 0.75, 1.0] * 2).get(40)
                except multiprocessing.TimeoutError:
                    return "the map did not end"
        assert forked_on_a_pool_thread(mapped) == [collapsed(ratio) for ratio in [0.25, 0.5, 0.75, 1.0] * 2]
    """,
}

# A signal handler that the main thread's wait for a peer runs (its read or write holds the stream's turn meanwhile) and
# that reads or writes the same stream gets nothing at once (0 bytes) instead of waiting for the call it interrupted; the
# call goes on and moves all its bytes. The handler runs once the main thread waits in the system call, and the peer
# acts once it has run.
HANDLER_ON_THE_STREAM = """
        import pathlib
        watchdog(40)
        main, main_native = threading.get_ident(), threading.get_native_id()
        handled = threading.Event()
        handler_got = []
        def interrupt(call, then):
            def handler(*_):
                handler_got.append(call())
                handled.set()
            signal.signal(signal.SIGUSR1, handler)
            def run():
                # poll, ppoll, read, write, recvfrom, sendto
                while pathlib.Path(f"/proc/self/task/{main_native}/syscall").read_text().split()[0] not in ("7", "271", "0", "1", "45", "44"):
                    time.sleep(0.005)
                signal.pthread_kill(main, signal.SIGUSR1)
                assert handled.wait(30)
                then()
            threading.Thread(target=run, daemon=True).start()
        path = os.path.join(folder, "pipe")
        os.mkfifo(path)
        def other_end(mode):
            ends = []
            opening = threading.Thread(target=lambda: ends.append(open(path, mode, buffering=0)))
            opening.start()
            return ends, opening
"""

SIGNALS_ON_A_TURN = {
    "a signal handler reads the File whose read of a pipe its thread waits in": HANDLER_ON_THE_STREAM + """
        ends, opening = other_end("wb")
        stream = kv.File()
        assert stream.open(path, "rb") == 1
        opening.join()
        interrupt(lambda: stream.read(bytearray(4)), lambda: ends[0].write(b"data"))
        data = bytearray(4)
        assert (stream.read(data), bytes(data), handler_got) == (4, b"data", [0])
        ends[0].close()
    """,
    "a signal handler writes the File whose write to a full pipe its thread waits in": HANDLER_ON_THE_STREAM + """
        ends, opening = other_end("rb")
        stream = kv.File()
        assert stream.open(path, "wb") == 1
        opening.join()
        drained = []
        def drain():
            while block := ends[0].read(1 << 16):
                drained.append(block)
        reader = threading.Thread(target=drain)
        interrupt(lambda: stream.write(b"x"), reader.start)
        assert stream.write(bytes(1 << 20)) == 1 << 20 and handler_got == [0]
        stream.close()
        reader.join()
        assert b"".join(drained) == bytes(1 << 20)
    """,
    "a signal handler reads the Socket whose read its thread waits in": HANDLER_ON_THE_STREAM + """
        server = socket.create_server(("127.0.0.1", 0))
        stream = kv.Socket()
        assert stream.open("127.0.0.1", server.getsockname()[1]) == 1 and stream.connect(5) == 1
        peer, _ = server.accept()
        interrupt(lambda: stream.read(bytearray(4)), lambda: peer.sendall(b"data"))
        data = bytearray(4)
        assert (stream.read(data), bytes(data), handler_got) == (4, b"data", [0])
        peer.close()
        server.close()
    """,
}

# A hold covers the engine object that its call works on, whatever other threads do to the Python object meanwhile: make
# it anew (a second __init__), load into it, clear it, let its handle go or destroy it, move what it holds, or drop the
# object that owns what it shares; a call that waited works on the engine object that the Python object holds then. A
# call that uses what another object keeps (a text measured through its canvas's fonts) waits as that object does. The
# sanitizer build tells a read of freed memory; the results are whole in every build.
REMADE = {
    "an image resized beside loads and a second __init__": """
        image = kv.Image(pngs[0])
        size = kv.Size(100, 80)
        run(lambda: image.getResized(size, pool), lambda: image.load(pngs[1]), image.__init__)
    """,
    "an image resized and saved beside loads, a second __init__ and a destroy": """
        sources = [kv.Image(path) for path in pngs[:2]]
        size = kv.Size(100, 80)
        def whole(image):
            return pixels(image) if image.width else None
        resized = {whole(source.getResized(size, pool)) for source in sources} | {None}
        saved = {whole(source) for source in sources}
        image = kv.Image(pngs[0])
        target = os.path.join(folder, "saved.png")
        torn = []
        def resize():
            result = whole(image.getResized(size, pool))
            if result not in resized:
                torn.append(result[:2])
        def save():
            if image.save(target) == 1 and whole(kv.Image(target)) not in saved:
                torn.append("saved")
        def destroy():
            image.destroyPtr()
            image.__init__(pngs[1])
        run(resize, save, lambda: image.load(pngs[len(torn) % 2]), image.__init__, destroy)
        assert not torn, torn[:3]
    """,
    "a mesh loaded into and read beside a second __init__": """
        wholes = {saved(kv.Mesh())}
        for path in objs[:2]:
            fresh = kv.Mesh()
            assert fresh.load(path, pool) == 1
            wholes.add(saved(fresh))
        mesh = kv.Mesh()
        torn = []
        def check():
            if saved(mesh) not in wholes:
                torn.append(1)
        run(lambda: mesh.load(objs[0], pool), lambda: mesh.load(objs[1], pool), mesh.__init__, check)
        assert not torn, len(torn)
    """,
    "documents saved beside loads, a second __init__ and nodes moved to another document": """
        paths = []
        for kind, text in (("json", '{"a": [' + ", ".join('{"k": %d}' % i for i in range(3000)) + '], "b": {}}'),
                           ("xml", "<r><a>" + "<k v='1'/>" * 3000 + "</a><b/></r>")):
            path = os.path.join(folder, "source." + kind)
            with open(path, "w") as file:
                file.write(text)
            paths.append(path)
        def scene(doc, other, path, target):
            assert doc.load(path) == 1
            def move():
                child = doc.getChild(0)
                if child.isValidPtr():
                    other.addChild(child)
                    doc.addChild(other.getChild(0))
            return [lambda: doc.save(target), lambda: doc.load(path), doc.__init__, move]
        run(*scene(kv.Json(), kv.Json(), paths[0], os.path.join(folder, "doc.json")),
            *scene(kv.Xml(), kv.Xml(), paths[1], os.path.join(folder, "doc.xml")))
        # each saved a whole document that loads back, where a save succeeded (an Xml document made anew has a root
        # without a name, which no save writes, also where moved children were added to it)
        for kind, name in ((kv.Json, "doc.json"), (kv.Xml, "doc.xml")):
            path = os.path.join(folder, name)
            assert not os.path.exists(path) or kind().load(path) == 1, open(path).read()[:100]
    """,
    # a read into the blob that waited while another thread made the blob anew fills the new one, not the old
    "a blob read into from sockets beside a second __init__": """
        port = serve(lambda: bytes(range(256)) * 4096)
        blob = kv.Blob()
        def read():
            stream = connected(port)
            assert stream.readStream(blob, 1 << 20) == 1 << 20
            stream.close()
        run(read, read, read, blob.__init__)
    """,
    # the call's engine object has its only owner in another Python object, which another thread drops under the call
    "an engine object whose owner is dropped under a call on a handle that shares it": """
        end = time.monotonic() + seconds
        rounds = 0
        while time.monotonic() < end or rounds == 0:
            image = kv.Image()
            assert image.create2D(kv.FormatRGBAu8n, 1024, 768) == 1
            material = kv.MeshMaterial()
            material.addParameter("diffuse", image)
            owner = material.getParameterImage(0)
            material.__init__()
            image.unacquirePtr()
            resized = []
            working = threading.Thread(target=lambda: resized.append(image.getResized(kv.Size(700, 500), pool).width))
            working.start()
            time.sleep(0.001 * (rounds % 4))
            del owner
            working.join()
            assert resized in ([0], [700]) and not image.isValidPtr(), resized
            rounds += 1
    """,
    # a sampler writes the pixels of its image: it waits for another thread's save of that image
    "an image saved while a sampler over it fills it": """
        image = kv.Image()
        assert image.create2D(kv.FormatRGBAu8n, 256, 256) == 1
        sampler = kv.ImageSampler(image)
        target = os.path.join(folder, "filled.png")
        colors = [kv.Color(0.0, 0.0, 0.0, 1.0), kv.Color(1.0, 0.5, 0.0, 1.0)]
        wholes = set()
        for color in colors:
            assert sampler.clear(color) == 1 and image.save(target) == 1
            wholes.add(bytes(memoryview(kv.Image(target))))
        torn = []
        def fill():
            sampler.clear(colors[len(torn) % 2])
            sampler.clear(colors[1 - len(torn) % 2])
        def save():
            assert image.save(target) == 1
            if bytes(memoryview(kv.Image(target))) not in wholes:
                torn.append(1)
        run(fill, save)
        assert not torn, len(torn)
    """,
    # the text and the whole canvas are measured through the canvas's font, which other threads load anew, replace from
    # a pipe and replace through a root of the canvas
    "a canvas text measured while its canvas's font is loaded anew and replaced": """
        faces = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"]
        data = [open(face, "rb").read() for face in faces]
        canvas = kv.Canvas()
        text = kv.CanvasText(canvas, "The quick brown fox jumps " * 6)
        text.setFontName("f")
        text.setFontSize(40)
        rects = set()
        for face in faces:
            font = kv.Font()
            assert font.load(face) == 1
            r = font.getRect(text.position, text.font_style, text.text)
            rects.add((r.left, r.right, r.bottom, r.top))
        assert canvas.addFont("f", data[0] + bytes(-len(data[0]) % 256)) == 1
        root = kv.ControlRoot(canvas)
        pipe = os.path.join(folder, "face")
        os.mkfifo(pipe)
        def feed():
            with open(pipe, "wb") as file:
                file.write(data[1])
        torn = []
        def measure():
            r = text.getRect()
            if (r.left, r.right, r.bottom, r.top) not in rects:
                torn.append(r.right)
            canvas.getRect()
        def replace():
            feeding = threading.Thread(target=feed)
            feeding.start()
            stream = kv.File()
            assert stream.open(pipe, "rb") == 1
            assert canvas.addFont("f", stream) == 1
            stream.close()
            feeding.join()
        run(measure, measure, lambda: canvas.getFont("f").load(faces[len(torn) % 2]), replace,
            lambda: root.setFontBlob(data[0] + bytes(-len(data[0]) % 256), "g"))
        assert not torn, torn[:3]
    """,
}

# Many calls wait for one object, each seen waiting for its turn before the holder lets it go (a call made through
# waits() lets the interpreter lock go in its wait only): the waits that follow a change go through, and a wait that
# never ends is refused, however many wait.
MANY_WAITERS = """
        def waits(call, *args):
            return call(*args)
        def all_waiting(threads):
            # each thread is inside waits() (a call waits there with the lock let go), or has gone past it
            while True:
                frames = sys._current_frames()
                if all(thread.ident not in frames or any(f.f_code is waits.__code__ and f.f_lasti > 0 for f in walk(frames[thread.ident]))
                       for thread in threads):
                    return
                time.sleep(0.01)
        def walk(frame):
            while frame is not None:
                yield frame
                frame = frame.f_back
"""

CALLBACKS_BEHIND_A_SAVE = MANY_WAITERS + """
        # the progress callbacks of WAITERS loads on a pool's threads change one image that a save holds
        count = WAITERS
        workers = kv.Async()
        assert workers.init(count) == 1
        image = kv.Image()
        assert image.create2D(kv.FormatRGBAf32, 1024, 1024) == 1
        arriving, drain = threading.Event(), threading.Event()
        stream = connected(serve(None, reads=True, gate=(arriving, drain)))
        saving = threading.Thread(target=lambda: image.save(stream))
        saving.start()
        assert arriving.wait(30)
        lock, callers, changed, done = threading.Lock(), [], [], threading.Event()
        def load():
            device, pipeline, model = kv.Device(), kv.Pipeline(), kv.MeshModel()
            first = []
            def made(data, size, flag):
                if not first:
                    first.append(threading.current_thread())
                    with lock:
                        callers.append(first[0])
                    waits(image.clear)
                    with lock:
                        changed.append(1)
                        if len(changed) == count:
                            done.set()
                return True
            model.setVertexBufferCallback(made)
            assert model.load(device, pipeline, objs[0], kv.MeshModel.FlagNone, workers) == 1
        loads = [threading.Thread(target=load, daemon=True) for _ in range(count)]
        for thread in loads:
            thread.start()
        while len(callers) < count:
            time.sleep(0.01)
        all_waiting(callers)
        assert not changed and saving.is_alive()
        drain.set()
        # every change goes through once the save has ended
        assert done.wait(20), f"{len(changed)} of {count} changes went through"
        saving.join(30)
        for thread in loads:
            thread.join(30)
            assert not thread.is_alive()
        assert image.width == 0
        stream.close()
        workers.shutdown()
"""

DEADLOCKS_BEHIND_MANY = {
    f"two calls whose callbacks wait for each other's objects, {count} changes queued on each": MANY_WAITERS + """
        sources, targets = [kv.Mesh(), kv.Mesh()], [kv.Mesh(), kv.Mesh()]
        assert sources[0].load(objs[0]) == 1 and sources[1].load(objs[1]) == 1
        inside, queued = threading.Barrier(3, timeout=30), threading.Event()
        refused, met = [], []
        def progress(other):
            def call(value):
                if not met:
                    inside.wait()
                    met.append(value)
                    assert queued.wait(30)
                    # the other call holds its target, which it changes, and this call holds ours
                    try:
                        other.getNumGeometries()
                    except RuntimeError as error:
                        refused.append(str(error))
                return True
            return call
        threads = [threading.Thread(target=kv.MeshReduce.collapse, args=(targets[k], sources[k], 0.5, 0.0, progress(targets[1 - k])),
                                    daemon=True) for k in range(2)]
        for thread in threads:
            thread.start()
        inside.wait()
        # changes of both targets wait for the calls that hold them, and come before the callbacks' waits
        changes = [threading.Thread(target=waits, args=(target.clear,), daemon=True) for target in targets for _ in range(COUNT)]
        for thread in changes:
            thread.start()
        all_waiting(changes)
        queued.set()
        for thread in threads + changes:
            thread.join(30)
            assert not thread.is_alive()
        assert len(refused) == 1 and "held by a call that waits for this thread" in refused[0], refused
    """.replace("COUNT", str(count)) for count in (130, 200)
}

MANY = {**{f"{count} pool threads' callbacks change one image that a save holds": CALLBACKS_BEHIND_A_SAVE.replace("WAITERS", str(count))
           for count in (48, 64)}, **DEADLOCKS_BEHIND_MANY}

SCENES = {**LOADS, **CHANGES, **OTHER_CALLS, **STREAMS, **CALLBACKS, **ADVERSARIAL, **POOL_WAITS, **NESTED_POOLS, **SHUTDOWN_RINGS,
          **CROWDED_RINGS, **RING_ON_A_WAKE, **HOLD_ABOVE_AN_OWN_WAIT, **OWN_POOL_WAITS, **HELD_RINGS,
          **UNDER_OWN_CALLS, **FORKS_IN_CALLBACKS, **SIGNALS_ON_A_TURN, **REMADE, **MANY}


def run_scene(tmp_path, body, seconds=None):
    script = tmp_path / "scene.py"
    script.write_text(PREAMBLE + textwrap.dedent(body) + "\nprint('done')\n")
    if seconds is None:
        seconds = 3.0 if SANITIZED else 1.5
    try:
        finished = subprocess.run([sys.executable, str(script), str(tmp_path), str(seconds)], capture_output=True, text=True,
                                  timeout=120 if SANITIZED else 60)
    except subprocess.TimeoutExpired as expired:
        pytest.fail(f"the scene did not end: {expired.stderr}")
    return finished


@pytest.mark.parametrize("scene", list(SCENES))
def test_threads_that_share_an_object_with_a_call_without_the_lock(tmp_path, scene):
    finished = run_scene(tmp_path, SCENES[scene])
    assert (finished.returncode, finished.stdout) == (0, "done\n"), finished.stderr[-3000:]
    assert "AddressSanitizer" not in finished.stderr and "runtime error" not in finished.stderr


class Outcome(threading.Thread):
    """A call on a thread of its own, and what it gave."""

    def __init__(self, call):
        super().__init__(daemon=True)
        self.call, self.result = call, None
        self.start()

    def run(self):
        self.result = self.call()

    def outcome(self):
        self.join(30)
        assert not self.is_alive()
        return self.result


def test_a_call_on_a_held_object_waits_with_the_lock_let_go(kv):
    # a save to a socket whose peer reads nothing yet holds the image until the peer reads: 16 MB of float pixels
    # are more than the connection buffers
    image, other = kv.Image(), kv.Image()
    assert image.create2D(kv.FormatRGBAf32, 1024, 1024) == 1
    server = socket.create_server(("127.0.0.1", 0))
    arriving, drain = threading.Event(), threading.Event()

    def peer():
        connection, _ = server.accept()
        with connection:
            connection.recv(1, socket.MSG_PEEK)
            arriving.set()
            drain.wait(30)
            while connection.recv(1 << 20):
                pass
    threading.Thread(target=peer, daemon=True).start()
    stream = kv.Socket()
    assert stream.open("127.0.0.1", server.getsockname()[1]) == 1 and stream.connect(5) == 1
    try:
        saving = Outcome(lambda: image.save(stream))
        assert arriving.wait(30)
        time.sleep(0.1)
        # the save only reads the image: getters, as properties and as methods, go on beside it
        assert (image.width, image.getWidth(), image.isLoaded(), image.hasMipmaps()) == (1024, 1024, 1, 0)
        assert (image.size.width, image.getSize().height, image.getFormatName()) == (1024, 1024, "RGBAf32")
        ticks = []
        ticking = Outcome(lambda: [ticks.append(1) or time.sleep(0.01) for _ in range(20)])
        # a change waits, with the lock let go, and a read that comes after it waits behind it
        clearing = Outcome(image.clear)
        time.sleep(0.1)
        reading = Outcome(image.getWidth)
        assert other.create2D(kv.FormatRGBAu8, 4, 4) == 1
        ticking.outcome()
        assert len(ticks) == 20 and clearing.is_alive() and saving.is_alive() and reading.is_alive()
    finally:
        drain.set()
    assert saving.outcome() == 1
    clearing.outcome()
    assert reading.outcome() == 0 and image.width == 0
    stream.close()
    server.close()
