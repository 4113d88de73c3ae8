/*
 * Checks, parses and walks XML texts for the Xml table. isUtf8() and checkDocumentType() only read
 * the text, while parse() rewrites it in place and gives a pugixml document that points into it.
 * The walk then goes from root() through child() and next(), handing out pugixml's internal
 * pointers, which the functions wrap in a handle again for each call. These pointers hold until
 * release(), and the text must live as long.
 */
#include "libraries/XmlLibrary.h"

#include <expat.h>
#include <pugixml.hpp>
#include <simdjson.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace Kalvoren {

namespace {
namespace xml {

using Node = XmlLibrary::Node;
using Attribute = XmlLibrary::Attribute;

// The handle takes a mutable pointer, hence the cast; the functions here only read through it. A
// null pointer makes an empty handle, whose calls give null or "" instead of failing.
pugi::xml_node node(Node node) { return pugi::xml_node(const_cast<pugi::xml_node_struct *>(node)); }
pugi::xml_attribute attribute(Attribute attribute) { return pugi::xml_attribute(const_cast<pugi::xml_attribute_struct *>(attribute)); }

bool isUtf8(const char *text, size_t size) { return simdjson::validate_utf8(text, size); }

bool checkDocumentType(const char *text, size_t size, const char *&reason, size_t &offset) {
	// UTF-8 as the parser reads it, whatever the XML declaration says
	std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
	if(parser == nullptr) {
		reason = "out of memory";
		offset = 0;
		return false;
	}
	// expat stops at the end of the declaration: the elements are the parser's
	XML_SetUserData(parser.get(), parser.get());
	// The parser is its own user data, so this handler, which can capture nothing, can stop it.
	// XML_FALSE makes the stop final, which shows below as XML_ERROR_ABORTED.
	XML_SetEndDoctypeDeclHandler(parser.get(), [](void *data) { XML_StopParser(static_cast<XML_Parser>(data), XML_FALSE); });
	size_t done = 0;
	XML_Status status = XML_STATUS_OK;
	// XML_Parse takes an int length: 3,000,000,000 bytes go as 2,147,483,647 and then 852,516,353,
	// the last marked final. An empty text skips the loop and passes.
	while(status == XML_STATUS_OK && done < size) {
		size_t piece = std::min<size_t>(size - done, INT_MAX);
		status = XML_Parse(parser.get(), text + done, static_cast<int>(piece), done + piece == size);
		done += piece;
	}
	XML_Error error = XML_GetErrorCode(parser.get());
	// An abort is the handler's stop, so a success. Without a document type declaration the
	// handler never runs, and expat judges the whole text.
	if(status == XML_STATUS_OK || error == XML_ERROR_ABORTED) return true;
	reason = XML_ErrorString(error);
	// Expat gives -1 where it has no position, which would become a huge offset.
	offset = static_cast<size_t>(std::max<XML_Index>(XML_GetCurrentByteIndex(parser.get()), 0));
	return false;
}

pugi::xml_document *parse(char *text, size_t size, const char *&reason, size_t &offset) {
	pugi::xml_document *document = new(std::nothrow) pugi::xml_document();
	if(document == nullptr) {
		reason = "out of memory";
		offset = 0;
		return nullptr;
	}
	// references are resolved by the caller, strictly; as a fragment, text outside the root
	// element is kept, and so found; the terminating NUL keeps the last byte of such text; the
	// caller checks comments, instructions and declarations, which pugixml takes as they come
	unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_embed_pcdata | pugi::parse_fragment | pugi::parse_comments |
					   pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;
	// The length counts the NUL at text[size].
	pugi::xml_parse_result result = document->load_buffer_inplace(text, size + 1, options, pugi::encoding_utf8);
	if(!result) {
		reason = result.description();
		offset = static_cast<size_t>(result.offset);
		delete document;
		return nullptr;
	}
	return document;
}

// Frees the tree but not the text, which stays the caller's.
void release(pugi::xml_document *document) { delete document; }

Node root(const pugi::xml_document *document) { return document->internal_object(); }
Node child(Node parent) { return node(parent).first_child().internal_object(); }
Node next(Node sibling) { return node(sibling).next_sibling().internal_object(); }

XmlLibrary::Type type(Node item) {
	switch(node(item).type()) {
		case pugi::node_element: return XmlLibrary::Element;
		case pugi::node_pcdata: return XmlLibrary::Text;
		case pugi::node_cdata: return XmlLibrary::Data;
		case pugi::node_comment: return XmlLibrary::Comment;
		case pugi::node_pi: return XmlLibrary::Instruction;
		case pugi::node_declaration: return XmlLibrary::Declaration;
		// Takes the document's own node and a null one too, so ask only about nodes from child()
		// and next().
		default: return XmlLibrary::DocumentType;
	}
}

const char *name(Node item) { return node(item).name(); }
const char *value(Node item) { return node(item).value(); }
Attribute firstAttribute(Node item) { return node(item).first_attribute().internal_object(); }
Attribute nextAttribute(Attribute item) { return attribute(item).next_attribute().internal_object(); }
const char *attributeName(Attribute item) { return attribute(item).name(); }
const char *attributeValue(Attribute item) { return attribute(item).value(); }

} // namespace xml
} // namespace

} // namespace Kalvoren

// The order must match the members of XmlLibrary. The compiler catches most swaps, but not child
// with next, name with value, or attributeName with attributeValue, whose signatures are the same.
KALVOREN_LIBRARY(Xml, &xml::isUtf8, &xml::checkDocumentType, &xml::parse, &xml::release, &xml::root, &xml::child, &xml::next, &xml::type, &xml::name, &xml::value,
	&xml::firstAttribute, &xml::nextAttribute, &xml::attributeName, &xml::attributeValue)
