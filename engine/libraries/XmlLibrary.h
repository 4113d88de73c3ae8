// pugixml, the XML parser under the Xml document class, simdjson's check of UTF-8, and expat, which
// checks the document type declaration that pugixml only skips: the library parses a text in place
// and walks the tree it makes.
#pragma once

#include "libraries/Library.h"

#include <cstddef>
#include <cstdint>

namespace pugi {
class xml_document;
struct xml_node_struct;
struct xml_attribute_struct;
} // namespace pugi

namespace Kalvoren {

struct XmlLibrary {
	static constexpr LibraryName Name = {"Xml", "pugixml, simdjson and expat"};
	static const XmlLibrary table;

	using Node = const pugi::xml_node_struct *;
	using Attribute = const pugi::xml_attribute_struct *;
	// What a node of the tree is: an element, text, character data (CDATA), a comment, a processing
	// instruction, the XML declaration or a document type declaration.
	enum Type : uint32_t { Element, Text, Data, Comment, Instruction, Declaration, DocumentType };

	// Whether size bytes at text are UTF-8.
	bool (*isUtf8)(const char *text, size_t size);
	// Reads size bytes at text with expat up to the end of its document type declaration, so as far
	// as the XML declaration, the comments and instructions before it and its internal subset, as
	// UTF-8 whatever encoding the text declares; nothing is expanded or fetched. False where expat
	// finds it malformed before that end, with why and where (the byte offset).
	bool (*checkDocumentType)(const char *text, size_t size, const char *&reason, size_t &offset);
	// Parses size bytes at text in place (text[size] is a NUL): references left as they are, text
	// outside the root element, comments, instructions and declarations kept as nodes. Null on
	// failure, with why and where (the byte offset).
	pugi::xml_document *(*parse)(char *text, size_t size, const char *&reason, size_t &offset);
	void (*release)(pugi::xml_document *document);
	// The document's node, whose children are the nodes at the top of the text.
	Node (*root)(const pugi::xml_document *document);
	// The first child and the next sibling, null after the last.
	Node (*child)(Node node);
	Node (*next)(Node node);
	Type (*type)(Node node);
	// The name of an element or the target of an instruction; the value of a text, of character
	// data, of a comment, of an instruction, of a document type declaration (its text past
	// "<!DOCTYPE") or of an element (its first text). Never null; one that is not empty lies where it
	// stood in the parsed text.
	const char *(*name)(Node node);
	const char *(*value)(Node node);
	Attribute (*attribute)(Node node);
	Attribute (*nextAttribute)(Attribute attribute);
	const char *(*attributeName)(Attribute attribute);
	const char *(*attributeValue)(Attribute attribute);
};

} // namespace Kalvoren
