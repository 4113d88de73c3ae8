"""File names pass as Python's os functions pass them: every call that takes a file name takes a str
in the file-system encoding with surrogateescape (a name that is not UTF-8, as os.listdir gives it),
bytes and an os.PathLike, as open() does, and the names the module gives back (a folder's entries,
a stream's or archive's name) decode the same way, so that every name round-trips."""
import io
import os
import pathlib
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


@pytest.mark.parametrize("spelling", sorted(SPELLINGS))
def test_a_name_is_refused_where_open_refuses_it(kv, tmp_path, spelling):
    """A name with a NUL, which the engine would cut short, takes no form, as "s" refuses such a str
    (open() raises ValueError): the TypeError names the method's lines as they stand."""
    path = os.fsencode(tmp_path) + b"/" + RAW + b".json"
    pathlib.Path(os.fsdecode(path)).write_text("[]")
    assert kv.Json().load(SPELLINGS[spelling](path)) == 1
    with pytest.raises(TypeError) as error:
        kv.Json().load(SPELLINGS[spelling](path + b"\0"))
    assert str(error.value) == "Json::load(): unknown arguments:\n(const char* name) -> bool\n(const String name) -> bool\n(Stream stream) -> bool\n"
