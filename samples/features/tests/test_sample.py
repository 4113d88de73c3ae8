"""The console sample run as a process in a folder of its own, with the shader file it loads, and
scripted events for its headless window (KALVOREN_WINDOW_SCRIPT): what it prints, its exit status,
what it saves, what reached the engine (the journal the script asks for) and the C interface's
account of its handles at exit."""
import ctypes
import os
import pathlib
import re
import struct
import subprocess

import numpy
import pytest

SAMPLE = os.environ["SAMPLE_PROGRAM"]
SHADER = pathlib.Path(os.environ["SAMPLE_SHADER"])
TITLE = "Vulkan Kalvoren::Demo"
BOUND_LINES = [
    "(-1 -1 -1) : (1 1 1) true (0 0 0) : 1.7320508 true",
    "(9 -1 -1) : (11 1 1) false (10 0 0) : 1.7320508 false",
    "(-1 -1 -1) : (1 1 1) true (0 0 0) : 1.7320508075688772 true",
    "(9 -1 -1) : (11 1 1) false (10 0 0) : 1.7320508075688772 false",
]
NUMBER = r"-?(?:\d+(?:\.\d+)?|inf|NaN)"
DIALOG_LINE = re.compile(rf"Dialog Updated {NUMBER} {NUMBER} {NUMBER}x{NUMBER}")
# the virtual clock of a scripted run moves 1/64 s a frame
FRAME_TIME = 1.0 / 64.0


class Run:
    def __init__(self, folder, process):
        self.folder = folder
        self.status = process.returncode
        self.lines = process.stdout.split("\n")
        assert self.lines.pop() == "", "the output ends with a line break"
        self.errors = process.stderr
        journal = folder / "journal.txt"
        self.journal = journal.read_text().split("\n")[:-1] if journal.exists() else []
        # the entries of each frame, from its render on
        self.frames = "".join(entry + "\n" for entry in self.journal).split("Window::render()\n")[1:]

    def uploads(self, size):
        """The hash of each frame's upload of a uniform block of that size."""
        return [re.search(rf"Command::setUniformData\(0, {size}, (0x[0-9a-f]+)\)", frame).group(1) for frame in self.frames]


def run(tmp_path, script=None, arguments=(), shader=SHADER.read_text(), script_path=None):
    """The sample with the script (after a line asking for the journal), or with script_path as
    the window script's path as it is."""
    folder = tmp_path / "run"
    folder.mkdir(parents=True, exist_ok=True)
    if shader is not None:
        (folder / "main.shader").write_text(shader)
    # the sample as built: no settings of this process, leak checks on in a sanitizer build
    environment = {key: value for key, value in os.environ.items() if not key.startswith(("KALVOREN", "LD_PRELOAD", "ASAN_OPTIONS"))}
    environment["KALVORENC_CHECKS"] = "1"
    if script is not None:
        (folder / "script.txt").write_text("journal journal.txt\n" + script)
        environment["KALVOREN_WINDOW_SCRIPT"] = "script.txt"
    elif script_path is not None:
        environment["KALVOREN_WINDOW_SCRIPT"] = script_path
    process = subprocess.run([SAMPLE, *arguments], cwd=folder, env=environment, capture_output=True, text=True, timeout=600)
    return Run(folder, process)


def feature_lines(lines):
    return [line for line in lines if re.fullmatch(r"[a-z0-9_]+: (?:0x[0-9a-f]+|[0-9]+)", line)]


# Everything before the frames: the features, the device, the build, the stream and the bounds.
def expected_start(lines):
    features = lines[1:79]
    assert len(features) == 78 and features[0].startswith("thread_access: ") and features[-1].startswith("pci_device_id: 0x")
    assert feature_lines(features) == features
    return ["Features:", *features, "", "Device: Kalvoren host device", lines[81], f"Stream: {TITLE}", *BOUND_LINES]


def check_start(result):
    start = expected_start(result.lines)
    assert result.lines[:len(start)] == start
    assert re.fullmatch(r"Build: Kalvoren 20240515 \(Linux .*\)", start[81])
    return result.lines[len(start):]


def check_account(result):
    """No handle deleted twice or used after its deletion; live at exit: only the two window
    copies that the close and key callbacks keep for good."""
    account = re.search(r"kvChecks: created (\d+), deleted (\d+), live (\d+), double deletes (\d+), stale uses (\d+), null handles (\d+), "
                        r"wrong classes (\d+), bad arguments (\d+), exceptions (\d+)", result.errors)
    assert account, result.errors
    created, deleted, live, *refused = map(int, account.groups())
    assert refused == [0] * 6 and live == 2 and created - deleted == 2
    assert re.findall(r"kvChecks: the (\w+) handle 0x[0-9a-f]+ is live", result.errors) == ["Window", "Window"]


# On the system clock a texture that takes longer than its period to make is made every frame,
# as a sanitizer build's does: 65536 of them before the run ends.
@pytest.mark.skipif("SAMPLE_SANITIZED" in os.environ, reason="a sanitizer build makes each texture slower than the frame period")
def test_a_run_without_a_script_ends_on_its_own(tmp_path):
    result = run(tmp_path)
    assert result.status == 0
    assert check_start(result) == ["Dialog Updated 0 0 240x180", "Done"]
    check_account(result)


@pytest.mark.parametrize("shader", [None, "void main() { this is no shader }\n", "#if FRAGMENT_SHADER\nvoid main() {}\n#endif\n"],
                         ids=["missing", "broken", "vertex stage missing"])
def test_a_shader_file_that_does_not_build_ends_the_run_after_the_bounds(tmp_path, shader):
    result = run(tmp_path, script="", shader=shader)
    assert result.status == 1
    assert check_start(result) == []
    assert result.frames == []


# (script, program arguments, the lines after the start)
SCRIPTS = {
    "the button clicked": ("2 click Button\n", (), ["Dialog Updated 0 0 240x180", "Button Clicked", "Done"]),
    "Esc": ("3 key 129\n30 click Button\n", (), ["Dialog Updated 0 0 240x180", "Done"]),
    "the close button": ("3 close\n30 click Button\n", (), ["Dialog Updated 0 0 240x180", "Done"]),
    "two screenshots": ("1 key 164\n2 key 164\n", (), ["Dialog Updated 0 0 240x180", "Screenshot", "Screenshot", "Done"]),
    "a resized window moves the dialog": ("2 size 1000 500\n", (), ["Dialog Updated 0 0 240x180", "Dialog Updated 0 0 240x180", "Done"]),
    "other keys": ("1 key 97\n1 key 27\n1 key 163\n", (), ["Dialog Updated 0 0 240x180", "Done"]),
    "the main job's": (SHADER.with_name("demo.script").read_text(), (), ["Dialog Updated 0 0 240x180", "Button Clicked", "Screenshot", "Done"]),
    "blank lines of form feeds and vertical tabs": ("\f\n1 key 164\n\v\n \f\v\t\r\n# \f\n", (), ["Dialog Updated 0 0 240x180", "Screenshot", "Done"]),
    "lines ending in a carriage return": ("1 key 164\r\n2 click Button\r\n2 slider G 0.5 \r\n", (),
                                          ["Dialog Updated 0 0 240x180", "Screenshot", "Button Clicked", "Done"]),
    # a script of exactly 1 MiB is read whole
    "1 MiB": ("#" * (2**20 - len("journal journal.txt\n") - len("\n1 key 164\n")) + "\n1 key 164\n", (),
              ["Dialog Updated 0 0 240x180", "Screenshot", "Done"]),
}


@pytest.mark.parametrize("name", SCRIPTS)
def test_scripted_events_reach_the_callbacks(tmp_path, name):
    script, arguments, lines = SCRIPTS[name]
    result = run(tmp_path, script=script, arguments=arguments)
    assert result.status == 0, result.errors
    assert check_start(result) == lines
    assert all(DIALOG_LINE.fullmatch(line) for line in lines if line.startswith("Dialog"))
    check_account(result)


def test_a_script_from_a_pipe_is_read_to_its_end(tmp_path):
    """A script that another process writes into a pipe is read whole, as one from a file."""
    folder = tmp_path / "run"
    folder.mkdir()
    os.mkfifo(folder / "script.pipe")
    writer = subprocess.Popen(["sh", "-c", 'printf "journal journal.txt\\n1 key 164\\n2 click Button\\n" > "$0"', str(folder / "script.pipe")])
    result = run(tmp_path, script_path="script.pipe")
    assert writer.wait(timeout=60) == 0
    assert result.status == 0, result.errors
    assert check_start(result) == ["Dialog Updated 0 0 240x180", "Screenshot", "Button Clicked", "Done"]
    check_account(result)


def write_past_the_limit(folder):
    (folder / "large.txt").write_text("1 key 164\n" + "#" * 2**20)
    return "large.txt"


# (the path, made in the run's folder by the function where it is given)
UNREADABLE_SCRIPTS = {
    "an endless file of zeros": "/dev/zero",
    "an endless random file": "/dev/urandom",
    "a folder": ".",
    "a missing file": "missing.txt",
    "a file one byte past 1 MiB": write_past_the_limit,
}


# An unscripted run goes on the system clock: see the run without a script.
@pytest.mark.skipif("SAMPLE_SANITIZED" in os.environ, reason="a sanitizer build makes each texture slower than the frame period")
@pytest.mark.parametrize("name", UNREADABLE_SCRIPTS)
def test_a_script_that_cannot_be_read_whole_is_refused_and_the_run_goes_on_unscripted(tmp_path, name):
    path = UNREADABLE_SCRIPTS[name]
    if callable(path):
        (tmp_path / "run").mkdir()
        path = path(tmp_path / "run")
    result = run(tmp_path, script_path=path)
    assert result.status == 0
    assert check_start(result) == ["Dialog Updated 0 0 240x180", "Done"]
    assert re.findall(r".*KALVOREN_WINDOW_SCRIPT.*", result.errors) == [f"KALVOREN_WINDOW_SCRIPT: {path} cannot be read or is larger than 1 MiB"]
    check_account(result)


def journal_text(text):
    """A text as the journal writes it out, line breaks and backslashes escaped, read back."""
    return re.sub(r"\\(.)", lambda escape: "\n" if escape.group(1) == "n" else escape.group(1), text)


def test_every_text_is_one_print_and_each_bound_line_one_of_its_own(tmp_path):
    result = run(tmp_path, script="1 click Button\n")
    prints = [journal_text(entry) for entry in re.findall(r'^kvLog_print_LLs\(3, "(.*)"\)$', "\n".join(result.journal), re.MULTILINE)]
    # the feature block whole, with the line after it; every other line alone
    assert prints == ["\n".join(result.lines[:80]) + "\n", *[line + "\n" for line in result.lines[80:]]]
    assert prints[4:8] == [line + "\n" for line in BOUND_LINES]
    assert prints[-2:] == ["Button Clicked\n", "Done\n"]


# What the journal names a handle by: the function that gave it out, in the order they were made;
# any other by its class.
NAMES = {
    "kvWindow_copyPtr": ["frame window"],
    "kvDevice_new_W": ["device"],
    "kvDevice_copyPtr": ["frame device"],
    "kvDevice_createPipeline_c": ["background pipeline", "mesh pipeline"],
    "kvControlSlider_new_Csuf64f64f64": ["slider R", "slider G", "slider B"],
}


def releases(journal):
    """The journal from the loop's end on, each deletion as the name of what it took back."""
    made, names = {}, {function: iter(names) for function, names in NAMES.items()}
    ret = None
    for entry in journal:
        if given := re.fullmatch(r"(kv\w+) -> (0x[0-9a-f]+)", entry):
            made[given.group(2)] = next(names[given.group(1)], None) if given.group(1) in names else None
        elif ret is None:
            ret = [] if entry == "Window::finish()" else None
        elif taken := re.fullmatch(r"kv(\w+)_delete\((0x[0-9a-f]+)\)", entry):
            ret.append(made.get(taken.group(2)) or taken.group(1))
        else:
            ret.append(entry)
    return ret


def test_objects_are_released_first_to_last_as_the_loop_ends_and_after_done(tmp_path):
    result = run(tmp_path, script="1 key 129\n")
    assert releases(result.journal) == [
        # the frame state, as the run ends
        "frame window", "frame device", "Texture", "App", "ControlRoot", "Canvas", "Target", "background pipeline", "mesh pipeline",
        "Sampler", "MeshModel",
        "Window::finish()", 'kvLog_print_LLs(3, "Done\\n")',
        # main's objects
        "Image", "Mesh", "slider B", "slider G", "slider R", "ControlButton", "ControlText", "ControlDialog", "Blob", "device", "Window",
    ]
    check_account(result)


def test_the_feature_lines_read_as_the_module_reads_the_device(tmp_path):
    import kalvorend
    result = run(tmp_path, script="")
    # the same fields in the same order: truth values as 0 or 1, numbers, identifiers in hexadecimal
    module = [line.split(": ")[1] for line in str(kalvorend.Device().features).split("\n")]
    assert [line.split(": ")[1] for line in expected_start(result.lines)[1:79]] == module
    assert "conservative_raster: 1" in result.lines


def test_a_stop_ends_the_loop_before_the_frame(tmp_path):
    # Esc at frame 3 arrives with that frame's events: frames 0 to 2 were drawn
    for script in ("3 key 129\n", "3 close\n"):
        result = run(tmp_path / script.split()[1], script=script)
        assert len(result.frames) == 3
    # with nothing scripted the window closes itself at the frame after the last line
    assert len(run(tmp_path / "late", script="7 mouse 1 1\n").frames) == 8


def png_size(path):
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    return struct.unpack(">II", data[16:24])


def test_f12_saves_the_window_as_a_png_of_its_size(tmp_path):
    result = run(tmp_path, script="1 key 164\n", arguments=("-width", "640", "-height", "480"))
    assert "Screenshot" in result.lines
    assert png_size(result.folder / "screenshot.png") == (640, 480)
    # a minimised window has nothing to grab
    result = run(tmp_path / "minimised", script="1 size 640 0\n2 key 164\n")
    assert "Screenshot" not in result.lines and not (result.folder / "screenshot.png").exists()


class Engine:
    """The engine's matrix operations through the C interface, to build the blocks the sample
    uploads."""

    Matrix = ctypes.c_float * 16
    Vector = ctypes.c_float * 3

    def __init__(self):
        self.library = ctypes.CDLL(os.environ["KALVORENC_LIBRARY"])

    def call(self, name, *arguments):
        result = self.Matrix()
        getattr(self.library, name)(ctypes.byref(result), *arguments)
        return result

    def rotate(self, axis, degrees):
        return self.call(f"kvMatrix4x4f_rotate{axis}", ctypes.c_float(degrees))

    def background(self, t, color):
        return bytes(self.rotate("Z", 16 * t)) + struct.pack("4ff12x", *color, t)

    def common(self, t, aspect):
        projection = self.call("kvMatrix4x4f_perspective", ctypes.c_float(60), ctypes.c_float(aspect), ctypes.c_float(0.1), ctypes.c_float(1000),
                               ctypes.c_int32(0))
        eye, target, up = self.Vector(12, 12, 6), self.Vector(0, 0, 0), self.Vector(0, 0, 1)
        modelview = self.call("kvMatrix4x4f_lookAt", ctypes.byref(eye), ctypes.byref(target), ctypes.byref(up))
        transform = self.call("kvMatrix4x4f_mul", ctypes.byref(self.rotate("Z", 24 * t)), ctypes.byref(self.rotate("X", 16 * t)))
        return bytes(projection) + bytes(modelview) + bytes(transform) + struct.pack("3f4x", 12, 12, 6)


def journal_hash(data):
    """The hash the engine's journal gives an upload (64-bit FNV-1a)."""
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xffffffffffffffff
    return f"0x{value:016x}"


def frame_time(frame):
    return numpy.float32((frame + 1) * FRAME_TIME)


def test_a_slider_reaches_the_next_background_upload(tmp_path):
    result = run(tmp_path, script="3 slider G 0.25\n5 slider R 0.5\n")
    engine = Engine()
    expected = [engine.background(frame_time(frame), (1, 1, 1, 1) if frame < 3 else (1, 0.25, 1, 1) if frame < 5 else (0.5, 0.25, 1, 1))
                for frame in range(len(result.frames))]
    assert len(expected) == 6
    assert result.uploads(96) == [journal_hash(block) for block in expected]


def viewports(result):
    return [(re.findall(r"ControlRoot::setViewport\((.*)\)", frame), re.findall(r"ControlRoot::setMouse\((.*)\)", frame)) for frame in result.frames]


def test_the_interface_keeps_the_application_height_and_scales_the_mouse(tmp_path):
    script = "1 size 1600 800\n1 mouse 800 400\n1 press left\n2 release left\n2 press left2\n3 release left2\n3 press right\n4 mouse -40 800\n"
    result = run(tmp_path, script=script, arguments=("-height", "600"))
    assert viewports(result) == [
        (["0 0 1600 600"], ["0, 0, 0"]),
        (["0 0 1200 600"], ["600, 300, 1"]),
        (["0 0 1200 600"], ["600, 300, 1"]),
        (["0 0 1200 600"], ["600, 300, 0"]),
        (["0 0 1200 600"], ["-30, 600, 0"]),
    ]


def test_a_minimised_window_skips_the_interface_and_keeps_the_projection(tmp_path):
    result = run(tmp_path, script="2 size 1600 0\n3 size 0 900\n4 size 800 400\n")
    assert [len(viewport) for viewport, _ in viewports(result)] == [1, 1, 0, 0, 1]
    engine = Engine()
    aspects = [numpy.float32(1600) / numpy.float32(900)] * 4 + [numpy.float32(2)]
    assert result.uploads(208) == [journal_hash(engine.common(frame_time(frame), aspect)) for frame, aspect in enumerate(aspects)]
    assert result.status == 0 and result.lines[-1] == "Done"


def test_after_a_clock_jump_the_texture_is_rebuilt_once_a_frame_until_it_has_caught_up(tmp_path):
    result = run(tmp_path, script="10 clock 0.5\n60 mouse 0 0\n")
    rebuilds = [frame.count("Device::setTexture(Texture, Image)") for frame in result.frames]
    assert len(rebuilds) == 61 and max(rebuilds) == 1
    # a texture every period (1/30 s) of the clock (1/64 s a frame): about every other frame
    assert 0 < sum(rebuilds[:10]) < 10
    # half a second behind: one a frame for as long as the clock is ahead
    assert rebuilds[10:35] == [1] * 25
    assert 0 in rebuilds[40:]


def test_a_script_line_that_does_not_parse_is_refused_and_the_rest_plays(tmp_path):
    script = "1 jump\nx key 5\n2 key 999\n3 size 9000 9000\n2 mouse 1\n4 clock -1\n4 slider G\n4 click \x01\njournal ../elsewhere\n5 click Button\n"
    result = run(tmp_path, script=script)
    refused = re.findall(r"KALVOREN_WINDOW_SCRIPT script\.txt:(\d+): refused: (.+)", result.errors)
    assert [int(number) for number, _ in refused] == list(range(2, 11))
    assert result.status == 0 and "Button Clicked" in result.lines
    assert len(result.frames) == 6
