#include "libraries/XmlLibrary.h"

#include <pugixml.hpp>
#include <simdjson.h>

#include <new>

namespace Kalvoren {

namespace {
namespace xml {

using Node = XmlLibrary::Node;
using Attribute = XmlLibrary::Attribute;

pugi::xml_node node(Node node) { return pugi::xml_node(const_cast<pugi::xml_node_struct *>(node)); }
pugi::xml_attribute attribute(Attribute attribute) { return pugi::xml_attribute(const_cast<pugi::xml_attribute_struct *>(attribute)); }

bool isUtf8(const char *text, size_t size) { return simdjson::validate_utf8(text, size); }

pugi::xml_document *parse(char *text, size_t size, const char *&reason, size_t &offset) {
	pugi::xml_document *document = new(std::nothrow) pugi::xml_document();
	if(document == nullptr) {
		reason = "out of memory";
		offset = 0;
		return nullptr;
	}
	// references are resolved by the caller, strictly; as a fragment, text outside the root
	// element is kept, and so found; the terminating NUL keeps the last byte of such text
	unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_embed_pcdata | pugi::parse_fragment;
	pugi::xml_parse_result result = document->load_buffer_inplace(text, size + 1, options, pugi::encoding_utf8);
	if(!result) {
		reason = result.description();
		offset = static_cast<size_t>(result.offset);
		delete document;
		return nullptr;
	}
	return document;
}

void release(pugi::xml_document *document) { delete document; }

Node root(const pugi::xml_document *document) { return document->internal_object(); }
Node child(Node parent) { return node(parent).first_child().internal_object(); }
Node next(Node sibling) { return node(sibling).next_sibling().internal_object(); }

XmlLibrary::Type type(Node item) {
	switch(node(item).type()) {
		case pugi::node_element: return XmlLibrary::Element;
		case pugi::node_pcdata: return XmlLibrary::Text;
		case pugi::node_cdata: return XmlLibrary::Data;
		default: return XmlLibrary::Other;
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

KALVOREN_LIBRARY(Xml, &xml::isUtf8, &xml::parse, &xml::release, &xml::root, &xml::child, &xml::next, &xml::type, &xml::name, &xml::value,
	&xml::firstAttribute, &xml::nextAttribute, &xml::attributeName, &xml::attributeValue)
