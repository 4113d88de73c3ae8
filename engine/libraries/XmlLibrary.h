// pugixml, the XML parser under the Xml document class, and simdjson's check of UTF-8: the
// library parses a text in place and walks the tree it makes.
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
	static constexpr LibraryName Name = {"Xml", "pugixml and simdjson"};
	static const XmlLibrary table;

	using Node = const pugi::xml_node_struct *;
	using Attribute = const pugi::xml_attribute_struct *;
	// What a node of the tree is; Other for declarations, comments and the like.
	enum Type : uint32_t { Element, Text, Data, Other };

	// Whether size bytes at text are UTF-8.
	bool (*isUtf8)(const char *text, size_t size);
	// Parses size bytes at text in place (text[size] is a NUL): references resolved, text outside
	// the root element kept. Null on failure, with why and where (the byte offset).
	pugi::xml_document *(*parse)(char *text, size_t size, const char *&reason, size_t &offset);
	void (*release)(pugi::xml_document *document);
	// The document's node, whose children are the nodes at the top of the text.
	Node (*root)(const pugi::xml_document *document);
	// The first child and the next sibling, null after the last.
	Node (*child)(Node node);
	Node (*next)(Node node);
	Type (*type)(Node node);
	// The name of an element; the value of a text, of character data or of an element (its first
	// text). Never null.
	const char *(*name)(Node node);
	const char *(*value)(Node node);
	Attribute (*attribute)(Node node);
	Attribute (*nextAttribute)(Attribute attribute);
	const char *(*attributeName)(Attribute attribute);
	const char *(*attributeValue)(Attribute attribute);
};

} // namespace Kalvoren
