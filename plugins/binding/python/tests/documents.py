"""What the Json and Xml suites share: the overload lines the two document classes state alike (each
suite lists them in its class's own order), and the arguments that their data calls are given."""

# the lines of the stream methods, the same in both classes
STREAM_LINES = {
    "create": ["(const char* str, size_t size, bool owner) -> bool", "(const String str, size_t size, bool owner) -> bool"],
    "load": ["(const char* name) -> bool", "(const String name) -> bool", "(Stream stream) -> bool"],
    "save": ["(const char* name, bool compact) -> bool", "(const String name, bool compact) -> bool",
             "(Stream stream, bool compact) -> bool"],
}

# setData: one value
SET_FLOAT_LINES = ["(float32_t value, uint32_t digits, bool compact, bool exponent) -> void",
                   "(float64_t value, uint32_t digits, bool compact, bool exponent) -> void"]
SET_INTEGER_LINES = ["(int32_t value, uint32_t radix) -> void", "(uint32_t value, uint32_t radix) -> void",
                     "(uint64_t value, uint32_t radix) -> void"]
SET_TEXT_LINES = ["(bool value) -> void", "(const char* value) -> void", "(const String value) -> void"]

# getData and getAttribute: a named value with its default
GET_NAMED_INTEGER_LINES = ["(const char* name, int32_t value, uint32_t radix) -> int32_t",
                           "(const char* name, uint32_t value, uint32_t radix) -> uint32_t",
                           "(const char* name, uint64_t value, uint32_t radix) -> uint64_t"]
GET_NAMED_BOOL = "(const char* name, bool value) -> bool"
GET_NAMED_FLOAT_LINES = ["(const char* name, float32_t value) -> float32_t", "(const char* name, float64_t value) -> float64_t"]
GET_NAMED_STRING = "(const char* name, const String value) -> String"

# getData: values into memory, and the data itself
GET_INTEGERS_LINES = ["(int32_t* values, uint32_t size, uint32_t radix) -> uint32_t",
                      "(uint32_t* values, uint32_t size, uint32_t radix) -> uint32_t"]
GET_VALUES_LINES = ["(String* values, uint32_t size) -> uint32_t", "(float32_t* values, uint32_t size) -> uint32_t",
                    "(float64_t* values, uint32_t size) -> uint32_t", "(void) -> String"]


def address(array):
    return array.ctypes.data


class Texts(list):
    """A text list of a list's subclass."""


def given(*args, **kwargs):
    return args, kwargs
