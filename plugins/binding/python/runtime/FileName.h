// File names as Python's os functions pass them.
//
// A parameter of type FileName (unit "s") takes what open() takes for a name: a str, encoded in the
// file-system encoding with surrogateescape as os.fsencode encodes it, so that a name os.listdir
// gave names the same file; bytes as they are; or an os.PathLike, through its __fspath__. Anything
// else, and a name that holds a NUL or cannot be encoded, does not take the form, as "s" refuses
// such a str; the line still reads "const char* name". A parameter of type FileNameString (unit "O")
// takes a String object, as a const String parameter does, and gives the engine a copy of it.
//
// Such a name may open a pipe or a device that waits for its peer: a call given one that is marked
// withoutLock lets the interpreter lock go (runtime/Wrapper.h). The name's text lives as long as the
// call, also without the lock.
//
// Results that are file names (a folder's entries, the folders of the system) are FileNameText, or
// FileNameTexts for a list: they reach the script decoded as os.fsdecode decodes them, undecodable
// bytes as lone surrogates, so that every name round-trips. Every other text stays strict UTF-8.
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

template <class Type> inline constexpr bool isFileName = false;
template <> inline constexpr bool isFileName<FileName> = true;
template <> inline constexpr bool isFileName<FileNameString> = true;

// The name in the file-system encoding: text points into held, a new reference (an ASCII str
// itself, which every such encoding spells alike, else the encoded bytes); false, with no exception,
// for an object that cannot be a file name.
bool pyFileName(PyObject *object, PyObject *&held, const char *&text);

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
