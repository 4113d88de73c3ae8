// What the document tests share: a fixture that checks every test leaves no node behind and keeps
// what the log says in the journal, the text a document saves, and streams of bytes in memory (a
// Blob, read where it lies) or in a file (read piece by piece through stdio), positioned where
// reading starts.
#pragma once

#include <Kalvoren/Blob.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

#include "EngineHooks.h"
#include "TempFolder.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace Kalvoren::Testing {

constexpr uint32_t Max = String::Maxu32;

class DocumentTest : public testing::Test {
protected:
	void SetUp() override {
		objects = SharedObject::getLiveObjects();
		reported.emplace();
	}
	void TearDown() override {
		reported.reset();
		EXPECT_EQ(SharedObject::getLiveObjects(), objects) << "nodes leaked";
	}
	std::string journal() const { return reported->text(); }
	size_t objects = 0;
	std::optional<ReportedErrors> reported;
};

// in a folder of the test's own (each test runs as a process of its own), removed at its end
inline std::string temporaryPath(const char *name) { static TempFolder folder; return folder.path(name); }

inline Stream streamOf(const std::string &bytes, bool in_memory, size_t offset) {
	Stream ret;
	if(in_memory) {
		ret = Blob(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
	} else {
		std::string name = temporaryPath("kalvoren_document_stream");
		std::ofstream(name, std::ios::binary) << bytes;
		File file;
		file.open(name.c_str(), "rb");
		std::filesystem::remove(name);
		ret = file;
	}
	ret.seek(offset);
	return ret;
}

inline std::string bytesOf(const Blob &blob) { return std::string(reinterpret_cast<const char *>(blob.getData()), blob.getSize()); }

// The document's text as save writes it.
template <class Document> std::string text(const Document &document, bool compact = true) {
	Blob blob;
	EXPECT_TRUE(document.save(blob, compact));
	return bytesOf(blob);
}

template <class Document> Document parse(const std::string &text) {
	Document ret;
	EXPECT_TRUE(ret.create(text.c_str(), text.size())) << text;
	return ret;
}

// A text read and saved compact gives compact, and so does reading again what it saved, compact or
// indented.
struct WrittenBack {
	const char *input;
	const char *compact;
};
template <class Document, size_t Count> void expectWrittenBack(const WrittenBack (&cases)[Count]) {
	for(const WrittenBack &c : cases) {
		SCOPED_TRACE(c.input);
		Document document = parse<Document>(c.input);
		EXPECT_EQ(text(document), c.compact);
		EXPECT_EQ(text(parse<Document>(text(document))), c.compact);
		EXPECT_EQ(text(parse<Document>(text(document, false))), c.compact);
	}
}

} // namespace Kalvoren::Testing
