"""File names pass as Python's os functions pass them: every call that takes a file name takes a str
in the file-system encoding with surrogateescape (a name that is not UTF-8, as os.listdir gives it),
bytes and an os.PathLike, as open() does, the include folders of the shader calls too, and the names
the module gives back (a folder's entries, a stream's or archive's name, the name a shader or a mesh
was loaded by) decode the same way, so that every name round-trips. A name that open() refuses (a
NUL in any spelling, a String too, a str that the encoding cannot hold, an __fspath__ that gives no
name) raises what open() raises, and what an __fspath__ raises passes through."""
import ctypes
import io
import os
import pathlib
import re
import zipfile

import pytest

FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# a name that is not UTF-8: os.listdir gives it as 'caf\udce9'
RAW = b"caf\xe9"
OBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
SHADER = "#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n"

# the ways a script gives a name
SPELLINGS = {
    "str": os.fsdecode,
    "Path": lambda raw: pathlib.Path(os.fsdecode(raw)),
    "bytes": lambda raw: raw,
}


class PathLike:
    """An os.PathLike of its own, which gives bytes."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


class RaisingPath:
    """An os.PathLike whose __fspath__ raises."""

    def __init__(self, error):
        self.error = error

    def __fspath__(self):
        raise self.error


class Text(str):
    pass


def written(data):
    def write(kv, path):
        pathlib.Path(os.fsdecode(path)).write_bytes(data() if callable(data) else data)
    return write


def saved_image(*arguments):
    def save(kv, path):
        image = kv.Image()
        assert image.create2D(kv.FormatRGBu8n, 5, 3) == 1
        plain = os.path.join(os.path.dirname(os.fsdecode(path)), "plain" + os.path.splitext(os.fsdecode(path))[1])
        assert image.save(plain, *arguments) == 1
        os.rename(plain, path)
    return save


def zipped():
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as archive:
        archive.writestr("a.txt", "a member\n")
    return data.getvalue()


def read_text(stream):
    data = bytearray(64)
    return bytes(data[:stream.read(data)]).decode()


def same_name(given):
    """Whether the name the object gives back is the one it was given, as os.fsdecode spells it."""
    return lambda target: target.getName() == os.fsdecode(os.fspath(given))


def file_named(kv, name, path):
    file = kv.File()
    return [file.open(name, "rb"), read_text(file), same_name(name)(file)]


def file_given(kv, name, path):
    """A File over a descriptor of the file, named by the name."""
    fd = os.open(path, os.O_RDONLY)
    try:
        file = kv.File()
        return [file.open(fd, name, "rb"), read_text(file), same_name(name)(file)]
    finally:
        os.close(fd)


def archive_named(kv, name, path):
    archive = kv.Archive()
    return [archive.open(name), archive.getNumFiles(), same_name(name)(archive)]


def image_size(image):
    return [image.getWidth(), image.getHeight()]


def raw_file(path):
    return pathlib.Path(os.fsdecode(path)).read_bytes()


# (case, the file's suffix, what makes the file before the call, the call given the name as the
# script spells it and the file's bytes path, what it gives, what the file holds afterwards)
NAMED = [
    ("Json.load", ".json", written(b"[1, 2, 3]"), lambda kv, name, path: (lambda d: [d.load(name), d.num_children])(kv.Json()), [1, 3], None),
    ("Json.save", ".json", None, lambda kv, name, path: (lambda d: [d.create("[1]"), d.save(name, True)])(kv.Json()), [1, 1], b"[1]"),
    ("Xml.load", ".xml", written(b"<a><b/></a>"), lambda kv, name, path: (lambda d: [d.load(name), d.num_children])(kv.Xml()), [1, 1], None),
    ("Xml.save", ".xml", None, lambda kv, name, path: (lambda d: [d.create("<a/>"), d.save(name)])(kv.Xml()), [1, 1], b"<a"),
    ("Image.load", ".png", saved_image(), lambda kv, name, path: (lambda i: [i.load(name)] + image_size(i))(kv.Image()), [1, 5, 3], None),
    ("Image.info", ".png", saved_image(), lambda kv, name, path: (lambda i: [i.info(name)] + image_size(i))(kv.Image()), [1, 5, 3], None),
    ("Image()", ".png", saved_image(), lambda kv, name, path: image_size(kv.Image(name)), [5, 3], None),
    ("Image.save", ".png", None, lambda kv, name, path: (lambda i: [i.create2D(kv.FormatRGBu8n, 5, 3), i.save(name)])(kv.Image()), [1, 1],
     b"\x89PNG"),
    ("DecoderJPEG.load", ".jpg", saved_image(0, 90),
     lambda kv, name, path: (lambda s: [kv.DecoderJPEG.load(name, kv.Image(), kv.DecoderJPEG.ModeRGBA, s), s.width])(kv.Size()), [1, 5], None),
    ("Device.loadTexture", ".png", saved_image(), lambda kv, name, path: kv.Device().loadTexture(name).getWidth(), 5, None),
    ("Mesh.load", ".obj", written(OBJ.encode()), lambda kv, name, path: (lambda m: [m.load(name), m.num_geometries])(kv.Mesh()), [1, 1], None),
    ("Mesh.info", ".obj", written(OBJ.encode()), lambda kv, name, path: kv.Mesh().info(name), 1, None),
    ("Mesh.save", ".obj", None,
     lambda kv, name, path: (lambda m: [m.load(os.path.join(os.path.dirname(os.fsdecode(path)), "plain.obj")), m.save(name)])(kv.Mesh()),
     [1, 1], b"o "),
    ("Font.load", ".ttf", written(lambda: pathlib.Path(FACE).read_bytes()), lambda kv, name, path: kv.Font().load(name), 1, None),
    ("Archive.open", ".zip", written(zipped), archive_named, [1, 1, True], None),
    ("File.open", ".txt", written(b"text"), file_named, [1, "text", True], None),
    ("File.open(fd)", ".txt", written(b"text"), file_given, [1, "text", True], None),
    ("Source.open", ".txt", written(b"text"), lambda kv, name, path: (lambda s: [s.open(name), read_text(s)])(kv.Source()), [1, "text"], None),
    ("Shader.load", ".shader", written(SHADER.encode()), lambda kv, name, path: kv.Shader().load(kv.Shader.TypeCompute, name), 1, None),
    ("File.isFile", ".txt", written(b"text"), lambda kv, name, path: kv.File.isFile(name), 1, None),
    ("File.getSize", ".txt", written(b"text"), lambda kv, name, path: kv.File.getSize(name), 4, None),
    ("Source.getSize", ".txt", written(b"text"), lambda kv, name, path: kv.Source.getSize(name), 4, None),
    ("Directory.isFile", ".txt", written(b"text"), lambda kv, name, path: kv.Directory.isFile(name), 1, None),
    ("Directory.getFileSize", ".txt", written(b"text"), lambda kv, name, path: kv.Directory().getFileSize(name), 4, None),
    ("File.remove", ".txt", written(b"text"), lambda kv, name, path: [kv.File.remove(name), os.path.exists(path)], [1, False], None),
    ("Directory.createDirectory", "", None, lambda kv, name, path: [kv.Directory.createDirectory(name), os.path.isdir(path)], [1, True], None),
]


def make_plain_files(folder):
    (folder / "plain.obj").write_text(OBJ)


@pytest.mark.parametrize("spelling", sorted(SPELLINGS))
@pytest.mark.parametrize("case", [row[0] for row in NAMED])
def test_every_call_that_takes_a_file_name_takes_it_as_open_does(kv, tmp_path, case, spelling):
    """A name that is not UTF-8, given as os.listdir gives it, as a pathlib.Path and as bytes, names
    that file: loads read it, saves write it, and the queries and changes of files act on it."""
    suffix, make, call, expected, holds = next(row[1:] for row in NAMED if row[0] == case)
    make_plain_files(tmp_path)
    path = os.fsencode(tmp_path) + b"/" + RAW + suffix.encode()
    if make is not None:
        make(kv, path)
    assert call(kv, SPELLINGS[spelling](path), path) == expected
    if holds is not None:
        assert raw_file(path).startswith(holds)


@pytest.mark.parametrize("spelling", sorted(SPELLINGS))
def test_a_listed_name_round_trips(kv, tmp_path, spelling):
    """The names a folder lists come back as os.listdir gives them, and load by that name; the
    folder opened by any spelling gives its name back as os.fsdecode spells it."""
    folder = os.fsencode(tmp_path) + b"/" + RAW + b" folder"
    os.mkdir(folder)
    for index in range(3):
        pathlib.Path(os.fsdecode(folder + b"/" + RAW + b"%d.json" % index)).write_text("[%d]" % index)
    os.mkdir(folder + b"/" + RAW + b" inner")
    listing = kv.Directory()
    assert listing.open(SPELLINGS[spelling](folder)) == 1
    assert listing.getName() == listing.name == os.fsdecode(folder)
    files = [listing.getFileName(index) for index in range(listing.getNumFiles())]
    assert sorted(files) == sorted(listing.getFiles()) == sorted(name for name in os.listdir(os.fsdecode(folder)) if name.endswith(".json"))
    assert [listing.getDirectoryName(0)] == list(listing.getDirectories()) == [os.fsdecode(RAW + b" inner")]
    for name in files:
        document = kv.Json()
        assert document.load(os.path.join(os.fsdecode(folder), name)) == 1
        assert document.getChild(0).datai32 == int(name[-6])


def test_the_folders_of_the_system_round_trip(kv, tmp_path):
    """The current folder, among the folders the system names, comes back as os.getcwd() gives it."""
    folder = os.fsencode(tmp_path) + b"/" + RAW
    os.mkdir(folder)
    before = os.getcwd()
    try:
        assert kv.Directory.changeDirectory(pathlib.Path(os.fsdecode(folder))) == 1
        assert kv.Directory.getCurrentDirectory() == kv.Directory().current_directory == os.getcwd() == os.fsdecode(folder)
    finally:
        os.chdir(before)


def string_of(kv, raw):
    """A String that holds the bytes as they are, a NUL or bytes that are not UTF-8 among them."""
    string = kv.String()
    for byte in raw:
        string.append(byte)
    return string


def folder_state(folder):
    """The names in the folder and what its files hold."""
    names = sorted(os.listdir(folder))
    return names, [raw_file(folder / name) for name in names if (folder / name).is_file()]


def bound_memory(kv, name, path):
    memory = ctypes.create_string_buffer(b"memory block")
    source = kv.Source(ctypes.addressof(memory), 12, "mem")
    try:
        source.setName(name, 0, 6)
    finally:
        # what a cut name bound stays bound: the binding would outlive the memory
        assert kv.Source.isSource(os.fsdecode(path)) == 0


# the calls by name that NAMED lacks: (case, what makes the file, the call)
MORE_NAMED = [
    ("Source.setName", None, bound_memory),
    ("Source.isSource", written(b"text"), lambda kv, name, path: kv.Source.isSource(name)),
    ("SocketSSL.load", written(b"-----BEGIN CERTIFICATE-----\n"), lambda kv, name, path: kv.SocketSSL().load(name)),
    ("System.loadLibrary", None, lambda kv, name, path: kv.System.loadLibrary(name)),
    ("Shader include folders", None, lambda kv, name, path: kv.Shader.preprocessor("int a;\n", includes=[name])),
    ("Shader include folder", None, lambda kv, name, path: kv.Shader.preprocessor("int a;\n", includes=name)),
    ("DialogFileOpen.setFile", None, lambda kv, name, path: kv.DialogFileOpen().setFile(name)),
    ("DialogFileSave()", None, lambda kv, name, path: kv.DialogFileSave("title", name)),
    ("DialogDirectory.setDirectory", None, lambda kv, name, path: kv.DialogDirectory().setDirectory(name)),
    ("DialogDirectory()", None, lambda kv, name, path: kv.DialogDirectory("title", name)),
]
# the calls that also take the name as a String
STRING_FORMS = {"Json.load", "Json.save", "Xml.load", "Xml.save", "Image.load", "Image.info", "Image.save", "Device.loadTexture",
                "Mesh.load", "Mesh.info", "Mesh.save", "Archive.open", "File.open", "File.open(fd)", "File.isFile", "Source.open", "Directory.isFile",
                "Source.setName", "Source.isSource", "SocketSSL.load", "System.loadLibrary", "Shader include folders",
                "Shader include folder", "DialogFileOpen.setFile", "DialogFileSave()", "DialogDirectory.setDirectory", "DialogDirectory()"}
NUL_SPELLINGS = dict(SPELLINGS, PathLike=PathLike)
NUL_CASES = [(row[0], spelling) for row in NAMED + MORE_NAMED for spelling in sorted(NUL_SPELLINGS)] + \
    [(case, "String") for case in sorted(STRING_FORMS)]


@pytest.mark.parametrize("case, spelling", NUL_CASES)
def test_a_name_with_a_nul_is_refused_in_every_spelling(kv, tmp_path, case, spelling):
    """A name with a NUL, which the engine would cut short and so open, make or remove another
    file, raises open()'s ValueError in every spelling, a String's too, and touches no file: the
    file that the name before the NUL names stays as it was, and none is made."""
    named = {row[0]: (row[1], row[2], row[3]) for row in NAMED}
    named.update({row[0]: ("",) + row[1:] for row in MORE_NAMED})
    suffix, make, call = named[case]
    make_plain_files(tmp_path)
    path = os.fsencode(tmp_path) + b"/a" + suffix.encode()
    if make is not None:
        make(kv, path)
    before = folder_state(tmp_path)
    spell = (lambda raw: string_of(kv, raw)) if spelling == "String" else NUL_SPELLINGS[spelling]
    with pytest.raises(ValueError, match="^embedded null byte$"):
        call(kv, spell(path + b"\0zzz"), path)
    assert folder_state(tmp_path) == before


class IntPath:
    """An os.PathLike whose __fspath__ gives no name."""

    def __fspath__(self):
        return 1


# names that open() refuses, each as the script gives it
UNNAMED = {
    "str the encoding can't hold": lambda: "a\ud800",
    "Path the encoding can't hold": lambda: pathlib.Path("a\ud800"),
    "__fspath__ that gives an int": IntPath,
}


@pytest.mark.parametrize("spelling", list(UNNAMED))
@pytest.mark.parametrize("case", [row[0] for row in NAMED + MORE_NAMED])
def test_a_name_that_open_refuses_raises_what_open_raises(kv, tmp_path, monkeypatch, case, spelling):
    """A str or path that the file-system encoding can't hold raises open()'s UnicodeEncodeError, and
    an __fspath__ that gives an int open()'s TypeError, in every call that takes a name, instead of
    the TypeError of arguments that no form takes; no file is touched."""
    named = {row[0]: (row[1], row[2], row[3]) for row in NAMED}
    named.update({row[0]: ("",) + row[1:] for row in MORE_NAMED})
    suffix, make, call = named[case]
    monkeypatch.chdir(tmp_path)
    make_plain_files(tmp_path)
    path = os.fsencode(tmp_path) + b"/a" + suffix.encode()
    if make is not None:
        make(kv, path)
    before = folder_state(tmp_path)
    with pytest.raises((UnicodeEncodeError, TypeError)) as expected:
        open(UNNAMED[spelling]())
    with pytest.raises(type(expected.value), match="^%s$" % re.escape(str(expected.value))):
        call(kv, UNNAMED[spelling](), path)
    assert folder_state(tmp_path) == before


# (case, the call given a name): each a different way to the name's conversion
FSPATH_CALLS = [
    ("Json.load", lambda kv, name: kv.Json().load(name)),
    ("Image()", lambda kv, name: kv.Image(name)),
    ("File.isFile", lambda kv, name: kv.File.isFile(name)),
    ("Directory.rename", lambda kv, name: kv.Directory.rename("kept", name)),
    ("Shader.load", lambda kv, name: kv.Shader().load(kv.Shader.TypeCompute, name)),
    ("Shader include folders", lambda kv, name: kv.Shader.preprocessor("int a;\n", includes=["kept", name])),
    ("Shader include folder", lambda kv, name: kv.Shader.preprocessor("int a;\n", includes=name)),
]


@pytest.mark.parametrize("error", [KeyboardInterrupt, MemoryError, ZeroDivisionError])
@pytest.mark.parametrize("case", [row[0] for row in FSPATH_CALLS])
def test_what_fspath_raises_passes_through(kv, tmp_path, monkeypatch, case, error):
    """What an os.PathLike's __fspath__ raises ends the call as it ends open(): the very exception,
    not a TypeError, and no other form takes the call meanwhile."""
    monkeypatch.chdir(tmp_path)
    raised = error("from __fspath__")
    call = next(row[1] for row in FSPATH_CALLS if row[0] == case)
    with pytest.raises(error) as caught:
        call(kv, RaisingPath(raised))
    assert caught.value is raised


COMMON = "const int common_value = 7;\n"
MAIN = '#version 450\n#include "common.glsl"\nlayout(local_size_x = 1) in;\nvoid main() {}\n'

# the ways a script gives the include folders, from the folder's bytes
INCLUDE_SPELLINGS = {
    "[str]": lambda kv, raw: [os.fsdecode(raw)],
    "[bytes]": lambda kv, raw: [raw],
    "(Path,)": lambda kv, raw: (pathlib.Path(os.fsdecode(raw)),),
    "[str subclass]": lambda kv, raw: [Text(os.fsdecode(raw))],
    "[PathLike]": lambda kv, raw: [PathLike(raw)],
    "[missing, bytes]": lambda kv, raw: [b"/nonexistent", raw],
    "[String]": lambda kv, raw: [string_of(kv, raw)],
    "str": lambda kv, raw: os.fsdecode(raw),
    "bytes": lambda kv, raw: raw,
    "Path": lambda kv, raw: pathlib.Path(os.fsdecode(raw)),
    "PathLike": lambda kv, raw: PathLike(raw),
    "String": string_of,
}
# (case, the call given the main file's name and the include folders, what it gives)
INCLUDE_CALLS = [
    ("Shader.preprocessor", lambda kv, main, includes: "common_value = 7" in kv.Shader.preprocessor(MAIN, includes=includes), True),
    ("Shader.load", lambda kv, main, includes: kv.Shader().load(kv.Shader.TypeCompute, main, includes=includes), 1),
    ("Shader.createGLSL", lambda kv, main, includes: kv.Shader().createGLSL(kv.Shader.TypeCompute, MAIN, "", includes), 1),
    ("Kernel.loadShader", lambda kv, main, includes: kv.Kernel().loadShader(main, includes=includes), 1),
]


@pytest.mark.parametrize("spelling", list(INCLUDE_SPELLINGS))
@pytest.mark.parametrize("case", [row[0] for row in INCLUDE_CALLS])
def test_include_folders_are_file_names(kv, tmp_path, case, spelling):
    """An include folder is a file name as any other: a name that is not UTF-8, given as os.listdir
    gives it, as bytes, a pathlib.Path, a str subclass or an os.PathLike of its own, in a list or
    tuple or alone (a list of one), a String too, names the folder whose include the source reads."""
    folder = os.fsencode(tmp_path) + b"/" + RAW + b" includes"
    os.mkdir(folder)
    pathlib.Path(os.fsdecode(folder + b"/common.glsl")).write_text(COMMON)
    (tmp_path / "main.shader").write_text(MAIN)
    call, expected = next(row[1:] for row in INCLUDE_CALLS if row[0] == case)
    assert call(kv, str(tmp_path / "main.shader"), INCLUDE_SPELLINGS[spelling](kv, folder)) == expected


def generated(folder):
    yield folder


# include folders that are no names: (case, the value given the folder, the TypeError's end)
NO_INCLUDES = [
    ("set", lambda kv, folder: {folder}, ", or a list or tuple of them, not set"),
    ("dict", lambda kv, folder: {folder: 1}, ", or a list or tuple of them, not dict"),
    ("generator", lambda kv, folder: generated(folder), ", or a list or tuple of them, not generator"),
    ("int", lambda kv, folder: 1, ", or a list or tuple of them, not int"),
    ("bytearray", lambda kv, folder: bytearray(os.fsencode(folder)), ", or a list or tuple of them, not bytearray"),
    ("[int]", lambda kv, folder: [folder, 1], " items, not int"),
    ("(bytearray,)", lambda kv, folder: (bytearray(os.fsencode(folder)),), " items, not bytearray"),
]


@pytest.mark.parametrize("case", [row[0] for row in NO_INCLUDES])
def test_include_folders_that_are_no_names_are_refused(kv, tmp_path, case):
    """Anything but a name or a list or tuple of names, or an item that is no name, ends the call
    with a TypeError that tells what is taken, instead of passing as no folder at all; None is
    none."""
    (tmp_path / "common.glsl").write_text(COMMON)
    given, text = next(row[1:] for row in NO_INCLUDES if row[0] == case)
    with pytest.raises(TypeError, match="^expected str, bytes, os.PathLike or String%s$" % re.escape(text)):
        kv.Shader.preprocessor(MAIN, includes=given(kv, str(tmp_path)))
    assert "common_value" not in kv.Shader.preprocessor(MAIN, includes=None)
    with pytest.raises(ValueError, match="not initialized"):
        kv.Shader.preprocessor(MAIN, includes=[kv.String.__new__(kv.String)])


def test_a_file_with_a_backslash_in_its_name_reads_includes_beside_it(kv, tmp_path):
    """Only '/' separates folders: a shader file whose name holds a backslash reads its includes from
    its own folder."""
    (tmp_path / "common.glsl").write_text(COMMON)
    (tmp_path / "back\\slash.shader").write_text(MAIN)
    assert kv.Shader().load(kv.Shader.TypeCompute, tmp_path / "back\\slash.shader") == 1


def loaded_shader(load):
    def call(kv, name):
        shader = kv.Shader()
        return [load(kv, shader, name), shader.getName(), shader.name]
    return call


def loaded_mesh(kv, name):
    mesh = kv.Mesh()
    return [mesh.load(name), mesh.getName(), mesh.name, mesh.getNode(0).getName()]


# (case, the file's suffix and text, the call given the name as the script spells it, what it gives
# from the name as os.fsdecode spells it)
NAMES_BACK = [
    ("Shader.load", ".shader", SHADER, loaded_shader(lambda kv, shader, name: shader.load(kv.Shader.TypeCompute, name)),
     lambda given: [1, given, given]),
    ("Shader.loadGLSL", ".comp", SHADER, loaded_shader(lambda kv, shader, name: shader.loadGLSL(kv.Shader.TypeCompute, name)),
     lambda given: [1, given, given]),
    ("Device.loadShader", ".shader", SHADER, lambda kv, name: kv.Device().loadShader(kv.Shader.TypeCompute, name).getName(),
     lambda given: given),
    ("Kernel.loadShader", ".shader", SHADER, lambda kv, name: (lambda k: [k.loadShader(name), k.getComputeShader().getName()])(kv.Kernel()),
     lambda given: [1, given]),
    # a mesh and its root node are named after the file, without its suffix
    ("Mesh.load", ".obj", OBJ, loaded_mesh, lambda given: [1] + [os.path.splitext(os.path.basename(given))[0]] * 3),
]


@pytest.mark.parametrize("spelling", sorted(SPELLINGS))
@pytest.mark.parametrize("case", [row[0] for row in NAMES_BACK])
def test_names_that_come_from_a_file_name_round_trip(kv, tmp_path, case, spelling):
    """A shader or a mesh loaded by a name that is not UTF-8 gives that name back as os.fsdecode
    spells it, whichever way the script spelled it."""
    suffix, text, call, expected = next(row[1:] for row in NAMES_BACK if row[0] == case)
    path = os.fsencode(tmp_path) + b"/" + RAW + suffix.encode()
    pathlib.Path(os.fsdecode(path)).write_text(text)
    assert call(kv, SPELLINGS[spelling](path)) == expected(os.fsdecode(path))


# (dialog, the setter and the getter of the file or folder it chose, the property)
DIALOG_NAMES = [
    ("DialogFileOpen", "setFile", "getFile", "file"),
    ("DialogFileSave", "setFile", "getFile", "file"),
    ("DialogDirectory", "setDirectory", "getDirectory", "directory"),
]


@pytest.mark.parametrize("spelling", sorted(SPELLINGS) + ["String"])
@pytest.mark.parametrize("dialog, setter, getter, prop", DIALOG_NAMES)
def test_the_file_a_dialog_chose_round_trips(kv, tmp_path, dialog, setter, getter, prop, spelling):
    """The file or folder a dialog chose, a name that is not UTF-8 too, is given as every other name
    is (to its setter and its constructor) and comes back as os.fsdecode spells it."""
    raw = os.fsencode(tmp_path) + b"/" + RAW + b".txt"
    spell = (lambda raw: string_of(kv, raw)) if spelling == "String" else SPELLINGS[spelling]
    chooser = getattr(kv, dialog)()
    getattr(chooser, setter)(spell(raw))
    made = getattr(kv, dialog)("title", spell(raw))
    assert getattr(chooser, getter)() == getattr(chooser, prop) == getattr(made, getter)() == os.fsdecode(raw)
