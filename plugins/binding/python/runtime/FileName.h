// File names as Python's os functions pass them.
//
// A parameter of type FileName (unit "s") takes what open() takes for a name: a str, encoded in the
// file-system encoding with surrogateescape as os.fsencode encodes it, so that a name os.listdir
// gave names the same file; bytes as they are; or an os.PathLike, through its __fspath__. Anything
// else does not take the form; the line still reads "const char* name". A parameter of type
// FileNameString (unit "O") takes a String object, as a const String parameter does, and gives the
// engine a copy of it. A name that open() refuses ends the call with open()'s error: a name that
// holds a NUL, which the engine would cut short and so open another file, with ValueError
// "embedded null byte" in every spelling (a String too); a str that the encoding cannot hold
// ('a\ud800') with UnicodeEncodeError; an __fspath__ that gives no str or bytes with TypeError; and
// whatever an __fspath__ raises.
//
// A parameter of type FileNameList (unit "O", the engine's const char** with its count, such as the
// include folders of a shader) takes a list or tuple of such names, String objects among them, or
// one name alone as a list of one; None is no name. Anything else, or a wrong item, ends the call
// with its error (a TypeError that tells what is taken).
//
// Such a name may open a pipe or a device that waits for its peer: a call given one that is marked
// withoutLock lets the interpreter lock go (runtime/Wrapper.h). The name's text lives as long as the
// call, also without the lock.
//
// Results that are file names (a folder's entries, the folders of the system, the name a shader or
// a mesh was loaded by) are FileNameText, or FileNameTexts for a list: they reach the script decoded
// as os.fsdecode decodes them, undecodable bytes as lone surrogates, so that every name round-trips.
// Every other text stays strict UTF-8.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>
#include <Kalvoren/String.h>

#include "runtime/PyType.h"

namespace Kalvoren {

class FileName {
public:
	FileName() = default;
	explicit FileName(const char *text) : text(text) {}
	// null when an optional name was left out
	operator const char *() const { return text; }

private:
	const char *text = nullptr;
};

struct FileNameString : String {
	explicit FileNameString(const String &string) : String(string) {}
};

struct FileNameList : Array<const char *> {};

template <class Type> inline constexpr bool isFileName = false;
template <> inline constexpr bool isFileName<FileName> = true;
template <> inline constexpr bool isFileName<FileNameString> = true;
template <> inline constexpr bool isFileName<FileNameList> = true;

enum class PyNameOutcome {
	// text points into held, a new reference (an ASCII str itself, which every such encoding spells
	// alike, else the encoded bytes)
	Taken,
	// no name: not of a name's type (no exception)
	NoName,
	// a name that open() refuses, with its exception set: a NUL, no form in the file-system
	// encoding, an __fspath__ that gives no name or what it raised
	Refused,
};

// The name in the file-system encoding.
PyNameOutcome pyFileName(PyObject *object, PyObject *&held, const char *&text);

// Sets the ValueError of open() for a name with a NUL and returns false, where the name has one.
bool pyWholeFileName(const char *text, size_t size);

// An exception that a name's conversion raised while the forms were tried, raised again by the form
// that takes the call.
class PyKeptError {
public:
	PyKeptError() = default;
	PyKeptError(const PyKeptError &) = delete;
	PyKeptError &operator=(const PyKeptError &) = delete;
	~PyKeptError();
	void keep() { PyErr_Fetch(&type, &value, &traceback); }
	// false, with the kept exception raised, where there is one
	bool raise() {
		if(type == nullptr) [[likely]] return true;
		PyErr_Restore(type, value, traceback);
		type = value = traceback = nullptr;
		return false;
	}

private:
	PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
};

// The String of a String object, null for another object (with an exception set for a String whose
// constructor never ran): the toolkit's conversion, which runtime/ does not know.
using PyStringOf = const String *(*)(PyObject *object);

// The names of a FileNameList: held are their new references (a String's text copied); false with
// an exception set for a wrong object or item.
bool pyFileNames(PyObject *object, Array<PyObject *> &held, FileNameList &names, PyStringOf stringOf);

struct FileNameText {
	String name;
};
struct FileNameTexts {
	Array<String> names;
};
inline FileNameText fileNameResult(const String &name) { return {name}; }
inline FileNameTexts fileNameResult(const Array<String> &names) { return {names}; }

// A str as os.fsdecode gives it.
PyObject *pyFileNameText(const char *name, size_t size);

template <> struct PyType<FileNameText> {
	static PyObject *make(const FileNameText &text) { return pyFileNameText(text.name.get(), text.name.size()); }
};
template <> struct PyType<FileNameTexts> {
	static PyObject *make(const FileNameTexts &texts);
};

} // namespace Kalvoren
