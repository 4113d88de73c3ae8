"""kalvoren.Directory in a temporary folder, with os.scandir and os.stat as the oracle."""
import os
import stat
import time

import pytest

from exported import POINTER_METHODS, unknown_arguments as unknown

# name and flag code, in registration order
METHODS = [
    ("open", "a"), ("close", "n"), ("isOpened", "n"), ("getName", "n"), ("getNumFiles", "n"), ("getFileName", "a"),
    ("getFileAttributes", "a"), ("getFileMTime", "a"), ("getFileATime", "a"), ("getFileCTime", "a"),
    ("getFileSize", "a"), ("getFiles", "n"), ("getNumDirectories", "n"), ("getDirectoryName", "a"),
    ("getDirectoryAttributes", "a"), ("getDirectoryCTime", "a"), ("getDirectorySize", "a"), ("getDirectories", "n"),
    ("isFile", "sa"), ("setFileAttributes", "sa"), ("setFileMTime", "sa"), ("removeFile", "sa"), ("copyFile", "sa"),
    ("isDirectory", "sa"), ("changeDirectory", "sa"), ("createDirectory", "sa"), ("removeDirectory", "sa"),
    ("copyDirectory", "sa"), ("rename", "sa"), ("getCurrentDirectory", "sn"), ("getHomeDirectory", "sn"),
    ("getTempDirectory", "sn"), ("getConfigDirectory", "sn"), ("getDocumentsDirectory", "sn"),
    ("getDriveNames", "sn"),
]
PROPERTIES = ["name", "num_files", "num_directories", "current_directory", "home_directory", "temp_directory",
              "config_directory", "documents_directory"]
CONSTANTS = [("AttributeNone", 0), ("AttributeRead", 1), ("AttributeWrite", 2), ("AttributeHidden", 4),
             ("AttributeExecute", 8), ("AttributeTemporary", 16), ("NumAttributes", 5)]


@pytest.fixture
def tree(tmp_path):
    """A folder with every kind of entry a listing meets."""
    (tmp_path / "b.bin").write_bytes(b"b" * 10)
    (tmp_path / "a.txt").write_bytes(b"abc")
    (tmp_path / ".hidden").write_bytes(b"")
    (tmp_path / "h\u00e9llo w\u00f6rld.txt").write_bytes(b"unicode")
    (tmp_path / "sub" / "deeper").mkdir(parents=True)
    (tmp_path / "sub" / "c.txt").write_bytes(b"cccc")
    (tmp_path / "link").symlink_to("a.txt")
    (tmp_path / "dangling").symlink_to("missing")
    (tmp_path / "sublink").symlink_to("sub", target_is_directory=True)
    os.mkfifo(tmp_path / "pipe")
    return tmp_path


def listing(path):
    """Files and folders as os.scandir sees them (links followed), sorted by their UTF-8 bytes."""
    with os.scandir(path) as entries:
        entries = list(entries)
    files = sorted((e.name for e in entries if e.is_file()), key=lambda n: n.encode())
    folders = sorted((e.name for e in entries if e.is_dir()), key=lambda n: n.encode())
    return files, folders


def test_method_property_and_constant_tables(kv):
    """The protocol suite checks the type itself (flags, text, truth, read-only properties)."""
    Directory = kv.Directory
    assert [n for n in vars(Directory) if not n.startswith("__")] == (
        POINTER_METHODS + [n for n, _ in METHODS] + PROPERTIES + [n for n, _ in CONSTANTS])
    assert [(n, getattr(Directory, n)) for n, _ in CONSTANTS] == CONSTANTS
    d = Directory()
    for name, code in METHODS:
        assert isinstance(vars(Directory)[name], staticmethod) == code.startswith("s"), name
        if code.endswith("n"):
            with pytest.raises(TypeError, match="takes no arguments"):
                getattr(d, name)(1)


def test_listing_matches_scandir(kv, tree):
    d = kv.Directory()
    assert d.open(str(tree)) == 1 and d.isOpened() == 1
    files, folders = listing(tree)
    assert d.getFiles() == tuple(files) and d.getDirectories() == tuple(folders)
    assert (d.num_files, d.num_directories) == (len(files), len(folders)) == (5, 2)
    assert d.name == d.getName() == str(tree)
    for i, name in enumerate(files):
        st = os.stat(tree / name)
        assert d.getFileName(i) == name
        assert d.getFileSize(i) == d.getFileSize(str(tree / name)) == st.st_size
        assert d.getFileMTime(i) == d.getFileMTime(str(tree / name)) == int(st.st_mtime)
        assert d.getFileATime(i) == int(st.st_atime)
        assert int(st.st_mtime) - 5 <= d.getFileCTime(i) <= int(time.time())
    for i, name in enumerate(folders):
        assert d.getDirectoryName(i) == name
        assert d.getDirectorySize(i) == len(os.listdir(tree / name))
        assert d.getDirectoryCTime(i) <= int(time.time())
    d.close()
    assert (d.isOpened(), d.getFiles(), d.getDirectories(), d.name) == (0, (), (), "")


def test_children_list_everything_below(kv, tree):
    d = kv.Directory()
    assert d.open(kv.String(str(tree)), 1) == 1
    files, folders = [], []
    for root, dirs, names in os.walk(tree):
        relative = os.path.relpath(root, tree)
        prefix = "" if relative == "." else relative + "/"
        for name in names + dirs:
            path = os.path.join(root, name)
            if os.path.isfile(path):
                files.append(prefix + name)
            elif os.path.isdir(path):
                folders.append(prefix + name)
    assert d.getFiles() == tuple(sorted(files, key=str.encode))
    assert d.getDirectories() == tuple(sorted(folders, key=str.encode))
    assert "sublink/c.txt" not in d.getFiles(), "a link to a folder is listed, not entered"
    assert d.open(str(tree), children=0) == 1 and "sub/c.txt" not in d.getFiles()


def test_attributes(kv, tree):
    D = kv.Directory
    a = str(tree / "a.txt")
    d = D()
    for bits in (D.AttributeRead, D.AttributeRead | D.AttributeWrite, D.AttributeRead | D.AttributeExecute,
                 D.AttributeNone, D.AttributeRead | D.AttributeWrite | D.AttributeExecute):
        before = os.stat(a).st_mode
        assert D.setFileAttributes(a, bits | D.AttributeHidden) == 1
        mode = os.stat(a).st_mode
        expected = (stat.S_IRUSR if bits & D.AttributeRead else 0) | (stat.S_IWUSR if bits & D.AttributeWrite else 0) \
            | (stat.S_IXUSR if bits & D.AttributeExecute else 0)
        assert mode & stat.S_IRWXU == expected
        assert mode & 0o077 == before & 0o077, "group and other bits stay"
        assert d.getFileAttributes(a) == bits
    d.open(str(tree))
    index = d.getFiles().index(".hidden")
    assert d.getFileAttributes(index) == D.AttributeRead | D.AttributeWrite | D.AttributeHidden
    assert d.getDirectoryAttributes(0) & D.AttributeExecute
    assert D.setFileAttributes(str(tree / "missing"), D.AttributeRead) == 0
    assert d.getFileAttributes(str(tree / "missing")) == D.AttributeNone


@pytest.mark.parametrize("mtime", [0, 1, 1715776244, 2 ** 32])
def test_modification_times_round_trip(kv, tree, mtime):
    path = str(tree / "a.txt")
    assert kv.Directory.setFileMTime(path, mtime) == 1
    assert os.stat(path).st_mtime == mtime
    assert kv.Directory().getFileMTime(path) == mtime


def test_path_operations(kv, tree):
    D = kv.Directory
    p = lambda name: str(tree / name)
    # (call, result, what the folder shows afterwards)
    steps = [
        (lambda: D.createDirectory(p("x/y/z")), 0, lambda: not os.path.exists(p("x"))),
        (lambda: D.createDirectory(p("x/y/z"), 1), 1, lambda: os.path.isdir(p("x/y/z"))),
        (lambda: D.createDirectory(kv.String(p("x/y/z"))), 1, lambda: True),
        (lambda: D.removeDirectory(p("x")), 0, lambda: os.path.isdir(p("x"))),
        (lambda: D.removeDirectory(p("sublink"), 1), 0, lambda: os.path.isfile(p("sub/c.txt"))),
        (lambda: D.removeDirectory(p("x"), children=1), 1, lambda: not os.path.exists(p("x"))),
        (lambda: D.rename(p("a.txt"), p("b.bin")), 0, lambda: open(p("b.bin"), "rb").read() == b"b" * 10),
        (lambda: D.rename(p("a.txt"), p("moved")), 1, lambda: open(p("moved"), "rb").read() == b"abc"),
        (lambda: D.rename(kv.String(p("moved")), kv.String(p("a.txt"))), 1, lambda: os.path.isfile(p("a.txt"))),
        (lambda: D.rename(p("none"), p("other")), 0, lambda: not os.path.exists(p("other"))),
        (lambda: D.copyFile(p("a.txt"), p("copy")), 1, lambda: open(p("copy"), "rb").read() == b"abc"),
        (lambda: D.copyFile(p("a.txt"), p("a.txt")), 0, lambda: open(p("a.txt"), "rb").read() == b"abc"),
        (lambda: D.copyFile(p("sub"), p("subcopy")), 0, lambda: not os.path.exists(p("subcopy"))),
        (lambda: D.removeFile(p("copy")), 1, lambda: not os.path.exists(p("copy"))),
        (lambda: D.removeFile(kv.String(p("copy"))), 0, lambda: True),
        (lambda: D.removeFile(p("sub")), 0, lambda: os.path.isdir(p("sub"))),
        (lambda: D.copyDirectory(p("sub"), p("sub/deeper/again")), 0, lambda: not os.path.exists(p("sub/deeper/again"))),
        (lambda: D.copyDirectory(kv.String(p("sub")), kv.String(p("sub2"))), 1,
         lambda: open(p("sub2/c.txt"), "rb").read() == b"cccc" and os.path.isdir(p("sub2/deeper"))),
        (lambda: D.copyDirectory(p("sub"), p("sub2")), 0, lambda: True),
        (lambda: D.isFile(p("a.txt")), 1, lambda: True),
        (lambda: D.isFile(p("sub")), 0, lambda: True),
        (lambda: D.isFile(kv.String(p("link"))), 1, lambda: True),
        (lambda: D.isDirectory(p("sublink")), 1, lambda: True),
        (lambda: D.isDirectory(kv.String(p("a.txt"))), 0, lambda: True),
    ]
    for number, (call, result, check) in enumerate(steps):
        value = call()
        assert (number, value, type(value)) == (number, result, int)
        assert check(), number


def test_copies_keep_times_on_request(kv, tree):
    D = kv.Directory
    a, sub = str(tree / "a.txt"), str(tree / "sub")
    os.utime(a, (1000, 2000))
    os.utime(tree / "sub" / "deeper", (3000, 4000))
    assert D.copyFile(a, str(tree / "plain")) == 1
    assert D.copyFile(a, str(tree / "timed"), 1) == 1
    assert os.stat(tree / "timed").st_mtime == 2000 and os.stat(tree / "plain").st_mtime != 2000
    assert D.copyDirectory(sub, str(tree / "copy"), attributes=1) == 1
    assert os.stat(tree / "copy" / "deeper").st_mtime == 4000


def test_working_and_well_known_folders(kv, tmp_path, monkeypatch):
    D = kv.Directory
    monkeypatch.setenv("HOME", "/home/someone")
    monkeypatch.setenv("TMPDIR", "/var/tmp/")
    monkeypatch.setenv("XDG_CONFIG_HOME", "/etc/xdg-test")
    monkeypatch.delenv("XDG_DOCUMENTS_DIR", raising=False)
    d = D()
    assert D.getHomeDirectory() == d.home_directory == "/home/someone"
    assert D.getTempDirectory() == d.temp_directory == "/var/tmp"
    assert D.getConfigDirectory() == d.config_directory == "/etc/xdg-test"
    assert D.getDocumentsDirectory() == d.documents_directory == "/home/someone/Documents"
    assert D.getDriveNames() == ("/",)
    monkeypatch.chdir(tmp_path)
    assert D.getCurrentDirectory() == d.current_directory == os.getcwd()
    (tmp_path / "inner").mkdir()
    assert D.changeDirectory("inner") == 1
    assert os.getcwd() == str(tmp_path / "inner")
    assert D.changeDirectory(kv.String(str(tmp_path))) == 1 and os.getcwd() == str(tmp_path)
    assert D.changeDirectory("/no/such/folder") == 0


def test_failures_give_empty_results(kv, tree):
    d = kv.Directory()
    cut = kv.String(str(tree))
    cut.append(0)
    for name in ("", str(tree / "missing"), str(tree / "a.txt")):
        assert d.open(name) == 0
        assert (d.isOpened(), d.getFiles(), d.num_files, d.name) == (0, (), 0, "")
    # a name with a NUL is refused as open() refuses it
    with pytest.raises(ValueError, match="^embedded null byte$"):
        d.open(cut)
    assert (d.isOpened(), d.getFiles(), d.num_files, d.name) == (0, (), 0, "")
    assert d.open(str(tree)) == 1
    for index in (5, 1000, -1):
        assert (d.getFileName(index), d.getFileSize(index), d.getFileMTime(index), d.getFileAttributes(index)) == (
            "", 0, 0, 0)
        assert (d.getDirectoryName(index), d.getDirectorySize(index), d.getDirectoryCTime(index)) == ("", 0, 0)
    missing = str(tree / "missing")
    assert (d.getFileSize(missing), d.getFileMTime(missing), d.getFileCTime(missing)) == (0, 0, 0)
    a = kv.String(str(tree / "a.txt"))
    a.append(0)
    for call in (kv.Directory.isFile, d.getFileSize, kv.Directory.removeFile):
        with pytest.raises(ValueError, match="^embedded null byte$"):
            call(a)
    assert os.path.exists(tree / "a.txt")


def test_string_and_index_forms(kv, tree, journal):
    d = kv.Directory()
    d.open(str(tree))
    index = d.getFiles().index("a.txt")
    assert d.getFileSize(index) == d.getFileSize(str(tree / "a.txt")) == d.getFileSize(kv.String(str(tree / "a.txt"))) == 3
    with pytest.raises(TypeError):
        kv.Directory.getFileSize(str(tree / "a.txt"))  # an instance method
    assert kv.Directory.isFile(str(tree / "a.txt")) == 1
    journal.clear()
    kv.Directory.copyFile("x", "y")
    kv.Directory.copyFile("x", "y", 2)
    d.open(str(tree))
    d.open(kv.String(str(tree)), 3)
    kv.Directory.setFileAttributes("x", kv.Directory.AttributeRead | kv.Directory.AttributeHidden)
    assert journal.entries() == ["Directory::copyFile(x, y, 0)", "Directory::copyFile(x, y, 1)",
                                 "Directory::open(%s, 0)" % tree, "Directory::open(String %s, 1)" % tree,
                                 "Directory::setFileAttributes(x, 5)"]


RENAME = ("(const char* name, const char* new_name) -> bool", "(const String name, const String new_name) -> bool")
COPY = ("(const char* name, const char* new_name, bool attributes) -> bool",
        "(const String name, const String new_name, bool attributes) -> bool")


@pytest.mark.parametrize("call, text", [
    (lambda k, d: k.Directory(1), unknown("Directory::Directory", "(void)")),
    (lambda k, d: k.Directory.rename("a", k.String("b")), unknown("Directory::rename", *RENAME)),
    (lambda k, d: k.Directory.rename(k.String("a"), "b"), unknown("Directory::rename", *RENAME)),
    (lambda k, d: k.Directory.copyFile(k.String("a"), None), unknown("Directory::copyFile", *COPY)),
    (lambda k, d: k.Directory.copyDirectory("a"), unknown("Directory::copyDirectory", *COPY)),
    (lambda k, d: k.Directory.isFile(3), unknown("Directory::isFile", "(const char* name) -> bool",
                                                 "(const String name) -> bool")),
    (lambda k, d: k.Directory.setFileAttributes(k.String("a"), 1),
     unknown("Directory::setFileAttributes", "(const char* name, Directory.Attributes attributes) -> bool")),
    (lambda k, d: k.Directory.setFileMTime("a", -1.0),
     unknown("Directory::setFileMTime", "(const char* name, uint64_t time) -> bool")),
    (lambda k, d: k.Directory.createDirectory("a", "yes"),
     unknown("Directory::createDirectory", "(const char* name, bool children) -> bool",
             "(const String name, bool children) -> bool")),
    (lambda k, d: d.open(None), unknown("Directory::open", "(const char* name, bool children) -> bool",
                                        "(const String name, bool children) -> bool")),
    (lambda k, d: d.getFileSize(1.0), unknown("Directory::getFileSize", "(uint32_t index) -> size_t",
                                              "(const char* name) -> size_t", "(const String name) -> size_t")),
    (lambda k, d: d.getFileMTime(k.String("a")), unknown("Directory::getFileMTime", "(uint32_t index) -> uint64_t",
                                                         "(const char* name) -> uint64_t")),
    (lambda k, d: d.getFileAttributes(),
     unknown("Directory::getFileAttributes", "(uint32_t index) -> Directory::Attributes",
             "(const char* name) -> Directory::Attributes")),
    (lambda k, d: d.getDirectorySize("a"), unknown("Directory::getDirectorySize", "(uint32_t index) -> uint32_t")),
])
def test_unknown_arguments(kv, journal, call, text):
    with pytest.raises(TypeError) as error:
        call(kv, kv.Directory())
    assert str(error.value) == text
    assert journal.entries() == []


def test_handle_protocol(kv, tree):
    d = kv.Directory()
    d.open(str(tree))
    clone = d.clonePtr()
    assert type(clone) is kv.Directory and clone.getFiles() == d.getFiles()
    d.close()
    assert clone.num_files == 5
    d.destroyPtr()
    assert bool(d) is False and d.open(str(tree)) == 0 and d.getFiles() == ()
    fresh = kv.Directory.__new__(kv.Directory)
    with pytest.raises(ValueError, match="Directory object is not initialized"):
        fresh.open(str(tree))
    assert kv.Directory.isFile(str(tree / "a.txt")) == 1
    assert str(fresh).startswith("Directory Valid: 0; Owner: 0;") and bool(fresh) is False
