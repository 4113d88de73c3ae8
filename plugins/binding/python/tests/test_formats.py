"""The module's format and platform functions: their place in the module, their calling convention and
exact texts, and every format's answers against what its name says of it."""
import math
import re

import pytest

UTILITY = ["ispot", "isaligned", "npot", "align", "udiv", "clamp", "saturate", "lerp"]

TESTS = ["isColorFormat", "isDepthFormat", "isPixelFormat", "isPlainFormat", "isMixedFormat", "isBlockFormat",
         "isStencilFormat", "isNormFormat", "isSRGBFormat", "isSignedFormat", "isUnsignedFormat", "isIntegerFormat",
         "isFloatFormat", "isi8Format", "isu8Format", "is8BitFormat", "isi16Format", "isu16Format", "isf16Format",
         "is16BitFormat", "isi32Format", "isu32Format", "isf32Format", "is32BitFormat", "isi64Format", "isu64Format",
         "isf64Format", "is64BitFormat", "isBC15Format", "isBC67Format", "isETC2Format", "isASTCFormat"]
CONVERSIONS = ["toPixelFormat", "toNormFormat", "toSRGBFormat", "toSignedFormat", "toUnsignedFormat", "toFloatFormat",
               "to8BitFormat", "to16BitFormat", "to32BitFormat"]
SIZES = ["getFormatComponents", "getFormatPixelSize", "getFormatBlockSize", "getFormatBlockWidth", "getFormatBlockHeight"]

ORDER = ["getPlatformName", "findPlatformName", "isPlatformAvailable", "getFormatName", "findFormatName",
         "getGLSLFormatName", "findGLSLFormatName", "isColorFormat", "isDepthFormat", "isPixelFormat", "isPlainFormat",
         "isMixedFormat", "isBlockFormat", "isStencilFormat", "toPixelFormat", "isNormFormat", "isSRGBFormat",
         "isSignedFormat", "isUnsignedFormat", "isIntegerFormat", "isFloatFormat", "toNormFormat", "toSRGBFormat",
         "toSignedFormat", "toUnsignedFormat", "toFloatFormat", "isi8Format", "isu8Format", "is8BitFormat", "to8BitFormat",
         "isi16Format", "isu16Format", "isf16Format", "is16BitFormat", "to16BitFormat", "isi32Format", "isu32Format",
         "isf32Format", "is32BitFormat", "to32BitFormat", "isi64Format", "isu64Format", "isf64Format", "is64BitFormat",
         "isBC15Format", "isBC67Format", "isETC2Format", "isASTCFormat", "getFormatComponents", "toFormatComponents",
         "getFormatPixelSize", "getFormatBlockSize", "getFormatBlockWidth", "getFormatBlockHeight"]


def line(name):
    if name in ("getPlatformName",):
        return "(Platform platform) -> const char*"
    if name == "findPlatformName":
        return "(const char* name) -> Platform"
    if name == "isPlatformAvailable":
        return "(Platform platform) -> bool"
    if name in ("getFormatName", "getGLSLFormatName"):
        return "(Format format) -> const char*"
    if name in ("findFormatName", "findGLSLFormatName"):
        return "(const char* name) -> Format"
    if name == "toFormatComponents":
        return "(Format format, uint32_t components) -> Format"
    return "(Format format) -> " + ("bool" if name in TESTS else "Format" if name in CONVERSIONS else "uint32_t")


def text(name):
    return "::%s(): unknown arguments:\n%s\n" % (name, line(name))


@pytest.fixture(scope="module")
def formats(kv):
    """The 129 Format constants in value order: (name without the prefix, value)."""
    found = sorted((getattr(kv, n), n[len("Format"):]) for n in vars(kv) if n.startswith("Format"))
    assert [v for v, _ in found] == list(range(129))
    return [(n, v) for v, n in found]


# ---- what a format's name says of it

GROUPS = re.compile(r"([RGBAD]+|S)([iuf])(\d+)")


def describe(name):
    """The answers for a format, read from its name: block family, component groups, suffix."""
    d = dict(components=0, pixel=0, block=0, width=0, height=0, flags=set(), kind_bits=None)
    if name in ("Unknown", "NumFormats"):
        return d
    family, core = re.fullmatch(r"(BC[1-7]|EAC|ETC2|ASTC\d\d)?(.*)", name).groups()
    body, suffix = re.fullmatch(r"((?:(?:[RGBAD]+|S)[iuf]\d+)+)(ns|n|s|u)?", core).groups()
    groups = [(letters, kind, int(bits)) for letters, kind, bits in GROUPS.findall(body)]
    kind = groups[0][1]
    depth = groups[0][0] == "D"
    d["components"] = sum(len(letters) for letters, _, _ in groups)
    flags = d["flags"]
    flags.add("Depth" if depth else "Color")
    if any(letters == "S" for letters, _, _ in groups):
        flags.add("Stencil")
    if family:
        flags.add("Block")
        flags.add({"BC1": "BC15", "BC2": "BC15", "BC3": "BC15", "BC4": "BC15", "BC5": "BC15", "BC6": "BC67", "BC7": "BC67",
                   "EAC": "ETC2", "ETC2": "ETC2"}.get(family, "ASTC"))
        if family.startswith("ASTC"):
            d["width"], d["height"], d["block"] = int(family[4]), int(family[5]), 16
        else:
            small = family in ("BC1", "BC4") or (family == "EAC" and d["components"] == 1) or (
                family == "ETC2" and not body.startswith("RGBAu8"))
            d["width"], d["height"], d["block"] = 4, 4, 8 if small else 16
        d["pixel"] = d["block"]
    else:
        flags.add("Pixel")
        size = math.ceil(sum(len(letters) * bits for letters, _, bits in groups) / 8)
        d["pixel"] = d["block"] = 2 ** math.ceil(math.log2(size)) if depth else size
        d["width"] = d["height"] = 1
        byte_sized = len(groups) == 1 and groups[0][2] in (8, 16, 32, 64)
        if not depth:
            flags.add("Plain" if byte_sized else "Mixed")
        if (not depth and byte_sized) or (depth and d["components"] == 1 and byte_sized):
            d["kind_bits"] = (kind, groups[0][2])
    norm = suffix in ("n", "ns") or (depth and kind == "u")
    if norm:
        flags.add("Norm")
    if suffix == "ns":
        flags.add("SRGB")
    if kind == "f":
        flags.add("Float")
    if not norm and kind != "f":
        flags.add("Integer")
    flags.add("Signed" if kind == "i" or (kind == "f" and suffix != "u") else "Unsigned")
    return d


def glsl_name(name):
    """The GLSL image format qualifier of a format, "" for one that GLSL images cannot hold."""
    packed = {"RGBu10Au2": "rgb10_a2ui", "RGBu10Au2n": "rgb10_a2", "RGf11Bf10": "r11f_g11f_b10f"}
    if name in packed:
        return packed[name]
    match = re.fullmatch(r"(R|RG|RGBA)([iuf])(8|16|32|64)(n?)", name)
    if not match:
        return ""
    layout, kind, bits, norm = match.groups()
    if bits == "64" and (layout != "R" or kind == "f"):
        return ""
    suffix = "f" if kind == "f" else ("_snorm" if kind == "i" else "") if norm else ("i" if kind == "i" else "ui")
    return layout.lower() + bits + suffix


def flag_test_expected(function, d):
    """What one of the 32 tests answers for a described format."""
    match = re.fullmatch(r"is([iuf]?)(\d+)(Bit)?Format", function)
    if match:
        kind, bits = match.group(1), int(match.group(2))
        return int(d["kind_bits"] is not None and d["kind_bits"][1] == bits and (not kind or d["kind_bits"][0] == kind))
    return int(function[2:-len("Format")] in d["flags"])


# ---- the module table

def test_the_functions_follow_the_utility_functions_in_order(kv):
    names = [n for n in vars(kv) if not n.startswith("__")]
    assert names[:len(UTILITY) + len(ORDER)] == UTILITY + ORDER
    for name in ORDER:
        assert type(getattr(kv, name)).__name__ == "builtin_function_or_method"
        assert getattr(kv, name).__doc__ in ("", None)


@pytest.mark.parametrize("name", ORDER)
def test_refused_arguments_raise_the_function_text(kv, name):
    function = getattr(kv, name)
    takes_text = name.startswith("find")
    good = ("RGBAu8n",) if takes_text else (17, 4) if name == "toFormatComponents" else (17,)
    for args, kwargs in [
        ((), {}),
        (good + (1,), {}),
        ((1.5,) + good[1:], {}),
        (("17",) + good[1:] if not takes_text else (17,), {}),
        ((b"RGBAu8n",) if takes_text else (None,) + good[1:], {}),
        (("RGBA\0u8n",) if takes_text else (17.0,) + good[1:], {}),
        (good, {"extra": 1}),
        ((), {"fmt": 17}),
    ]:
        with pytest.raises(TypeError) as error:
            function(*args, **kwargs)
        assert str(error.value) == text(name), (args, kwargs)


@pytest.mark.parametrize("name", [n for n in ORDER if not n.startswith("find")])
def test_values_pass_as_their_low_32_bits(kv, name):
    function = getattr(kv, name)
    extra = (2,) if name == "toFormatComponents" else ()

    class Index:
        def __index__(self):
            return 122

    assert function(2**32 + 122, *extra) == function(122, *extra) == function(Index(), *extra)
    assert function(-1, *extra) == function(2**32 - 1, *extra)
    keyword = "platform" if "Platform" in name else "format"
    assert function(**{keyword: 17}, **({"components": 2} if extra else {})) == function(17, *extra)


def test_tests_answer_ints(kv, formats):
    for name in TESTS + ["isPlatformAvailable"]:
        for value in (0, 17, 122, 128, 2**32 - 1):
            result = getattr(kv, name)(value)
            assert type(result) is int and result in (0, 1)
    assert kv.isDepthFormat(2**32 + 122) == 1 and kv.isDepthFormat(122) == 1


# ---- every format

def test_names_round_trip(kv, formats):
    glsl_names = set()
    for name, value in formats:
        if name == "NumFormats":
            # past the formats the engine names nothing, and no text finds it
            assert kv.getFormatName(value) == kv.getGLSLFormatName(value) == ""
            assert kv.findFormatName("") == kv.findGLSLFormatName("") == 0
            continue
        assert kv.getFormatName(value) == name and kv.findFormatName(name) == value
        glsl = kv.getGLSLFormatName(value)
        assert glsl == glsl_name(name), name
        if glsl:
            assert kv.findGLSLFormatName(glsl) == value and glsl not in glsl_names
            glsl_names.add(glsl)
    assert kv.findFormatName("rgba8") == 0 and kv.findFormatName("rgbau8n") == 0  # names are exact
    assert kv.findGLSLFormatName("RGBAu8n") == 0 and kv.findGLSLFormatName(name="rgba8") == kv.FormatRGBAu8n
    assert kv.getFormatName(2**32 - 1) == ""


def test_tests_and_sizes_follow_the_names(kv, formats):
    for name, value in formats:
        d = describe(name)
        got = {function: getattr(kv, function)(value) for function in TESTS}
        expected = {function: flag_test_expected(function, d) for function in TESTS}
        assert got == expected, name
        sizes = [getattr(kv, function)(value) for function in SIZES]
        assert sizes == [d["components"], d["pixel"], d["block"], d["width"], d["height"]], name
        if value not in (0, 128):
            assert kv.isPixelFormat(value) != kv.isBlockFormat(value), name


def test_conversions_keep_what_they_do_not_change(kv, formats):
    pairs = [("toNormFormat", "isNormFormat"), ("toSRGBFormat", "isSRGBFormat"), ("toSignedFormat", "isSignedFormat"),
             ("toUnsignedFormat", "isUnsignedFormat"), ("toFloatFormat", "isFloatFormat"), ("to8BitFormat", "is8BitFormat"),
             ("to16BitFormat", "is16BitFormat"), ("to32BitFormat", "is32BitFormat")]
    by_name = dict(formats)
    for name, value in formats:
        for convert, test in pairs:
            result = getattr(kv, convert)(value)
            if getattr(kv, test)(value):
                assert result == value, (name, convert)
            elif result != 0:
                assert getattr(kv, test)(result), (name, convert)
                assert kv.getFormatComponents(result) == kv.getFormatComponents(value), (name, convert)
        # a block format decodes to the pixel format of its components
        pixel = kv.toPixelFormat(value)
        if kv.isBlockFormat(value):
            core = re.sub(r"^(BC\d|EAC|ETC2|ASTC\d\d)", "", name).replace("RGBu8Au1", "RGBAu8")
            assert pixel == by_name[re.sub(r"f16[su]$", "f16", core)], name
        else:
            assert pixel == (value if value < 128 else 0), name
        # the same kind and width with one to four components
        d = describe(name)
        for components in range(6):
            expected = 0
            if "Plain" in d["flags"] and 1 <= components <= 4:
                suffix = re.search(r"\d+(n?s?)$", name).group(1)
                layout = ["R", "RG", "RGB", "RGBA"][components - 1]
                expected = by_name.get("%s%s%d%s" % (layout, d["kind_bits"][0], d["kind_bits"][1], suffix), 0)
            assert kv.toFormatComponents(value, components) == expected, (name, components)


@pytest.mark.parametrize("convert, source, target", [
    ("toNormFormat", "Ri8", "Ri8n"),
    ("toSRGBFormat", "RGBAu8n", "RGBAu8ns"),
    ("toSRGBFormat", "BC7RGBAu8n", "BC7RGBAu8ns"),
    ("toSignedFormat", "Ru16", "Ri16"),
    ("toUnsignedFormat", "BC6RGBf16s", "BC6RGBf16u"),
    ("toFloatFormat", "RGBAu8", "RGBAf16"),
    ("to8BitFormat", "RGf32", "RGu8n"),
    ("to16BitFormat", "Ru8n", "Ru16n"),
    ("to32BitFormat", "RGBAu8n", "RGBAf32"),
    ("toNormFormat", "Rf32", "Unknown"),  # no counterpart
])
def test_conversion_cases(kv, convert, source, target):
    assert getattr(kv, convert)(getattr(kv, "Format" + source)) == getattr(kv, "Format" + target)
    assert getattr(kv, convert)(format=getattr(kv, "Format" + source)) == getattr(kv, "Format" + target)


def test_components_by_keyword(kv):
    f = kv.FormatRGBAu8n
    assert kv.toFormatComponents(f, 1) == kv.toFormatComponents(components=1, format=f) == kv.FormatRu8n
    assert kv.toFormatComponents(f, 2**32 + 3) == kv.FormatRGBu8n


# ---- platforms

def test_platforms(kv):
    names = [kv.getPlatformName(p) for p in range(12)]
    assert all(names) and len(set(names)) == 12
    assert names[kv.PlatformVK] == "Vulkan"
    for platform, name in enumerate(names):
        assert kv.findPlatformName(name) == platform and kv.findPlatformName(name.upper()) == platform
    assert kv.getPlatformName(12) == kv.getPlatformName(-1) == ""
    assert kv.findPlatformName("vk") == kv.PlatformVK and kv.findPlatformName(name="nothing") == 0
    available = [p for p in list(range(13)) + [-1, 2**32 + 5, 2**32 + 2] if kv.isPlatformAvailable(p)]
    assert available == [kv.PlatformVK, 2**32 + 5]
