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
        # the entries of each frame, from its render on
        self.frames = journal.read_text().split("Window::render()\n")[1:] if journal.exists() else []

    def uploads(self, size):
        """The hash of each frame's upload of a uniform block of that size."""
        return [re.search(rf"Command::setUniformData\(0, {size}, (0x[0-9a-f]+)\)", frame).group(1) for frame in self.frames]


def run(tmp_path, script=None, arguments=(), shader=SHADER.read_text()):
    folder = tmp_path / "run"
    folder.mkdir(parents=True)
    if shader is not None:
        (folder / "main.shader").write_text(shader)
    # the sample as built: no settings of this process, leak checks on in a sanitizer build
    environment = {key: value for key, value in os.environ.items() if not key.startswith(("KALVOREN", "LD_PRELOAD", "ASAN_OPTIONS"))}
    environment["KALVORENC_CHECKS"] = "1"
    if script is not None:
        (folder / "script.txt").write_text("journal journal.txt\n" + script)
        environment["KALVOREN_WINDOW_SCRIPT"] = "script.txt"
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
}


@pytest.mark.parametrize("name", SCRIPTS)
def test_scripted_events_reach_the_callbacks(tmp_path, name):
    script, arguments, lines = SCRIPTS[name]
    result = run(tmp_path, script=script, arguments=arguments)
    assert result.status == 0, result.errors
    assert check_start(result) == lines
    assert all(DIALOG_LINE.fullmatch(line) for line in lines if line.startswith("Dialog"))
    check_account(result)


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
