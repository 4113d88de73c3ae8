// What loads by name log when the file is cut once it is open (another process, played by the
// engine's hook that runs on each opening): the load fails with the reader's one line, which says
// how many bytes the file had, and no loader adds a line of its own.
#include <Kalvoren/Archive.h>
#include <Kalvoren/DecoderJPEG.h>
#include <Kalvoren/Font.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Json.h>
#include <Kalvoren/Mesh.h>
#include <Kalvoren/Xml.h>

#include "EngineHooks.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Kalvoren;

namespace {

// Its vertices take more than its first half, where the text cut in half ends.
std::string objText() {
	std::string text;
	for(int i = 0; i < 400; i++) text += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0.5\n";
	for(int i = 1; i + 2 <= 100; i++) text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
	return text;
}

} // namespace

TEST(Reader, AFileCutOnceOpenLogsOneTrueLine) {
	TempFolder folder;
	std::string json = "{\"values\": [";
	for(int i = 0; i < 500; i++) json += (i ? ", " : "") + std::to_string(i);
	json += "]}";
	std::string xml = "<values>";
	for(int i = 0; i < 500; i++) xml += "<value>" + std::to_string(i) + "</value>";
	xml += "</values>";
	folder.write("scene.obj", objText());
	Mesh mesh;
	ASSERT_TRUE(mesh.load(folder.path("scene.obj").c_str()));
	ASSERT_TRUE(mesh.save(folder.path("scene.kvm").c_str()));
	Image image;
	ASSERT_TRUE(image.create2D(FormatRGBu8n, 48, 48));
	for(const char *name : {"picture.png", "picture.jpg", "picture.kvi", "picture.ppm"}) ASSERT_TRUE(image.save(folder.path(name).c_str()));
	// a zip archive of no members is its end record
	const std::string zip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
	const std::string face = TempFolder::read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	ASSERT_FALSE(face.empty());
	auto decode = [](const char *name) {
		Image target;
		DecoderJPEG::Mode mode = DecoderJPEG::ModeRGBA;
		Size size;
		return DecoderJPEG::load(name, target, mode, size);
	};
	struct Loader {
		const char *function;
		std::string file;
		std::string bytes; // written to the file, or empty where the file is there already
		bool whole;        // reads the whole file, not only its head
		std::function<bool(const char *)> load;
	};
	const Loader loaders[] = {
		{"Json::load()", "document.json", json, true, [](const char *name) { return Json().load(name); }},
		{"Xml::load()", "document.xml", xml, true, [](const char *name) { return Xml().load(name); }},
		{"Mesh::load()", "scene.obj", "", true, [](const char *name) { return Mesh().load(name); }},
		{"Mesh::info()", "scene.obj", "", true, [](const char *name) { return Mesh().info(name); }},
		{"Mesh::load()", "scene.kvm", "", true, [](const char *name) { return Mesh().load(name); }},
		{"Image::load()", "picture.png", "", true, [](const char *name) { return Image().load(name); }},
		{"Image::info()", "picture.png", "", false, [](const char *name) { return Image().info(name); }},
		{"Image::load()", "picture.jpg", "", true, [](const char *name) { return Image().load(name); }},
		{"Image::load()", "picture.kvi", "", true, [](const char *name) { return Image().load(name); }},
		{"Image::load()", "picture.ppm", "", true, [](const char *name) { return Image().load(name); }},
		{"DecoderJPEG::load()", "picture.jpg", "", true, decode},
		{"Font::load()", "face.ttf", face, true, [](const char *name) { return Font().load(name); }},
		{"Archive::open()", "files.zip", zip, true, [](const char *name) { return Archive().open(name); }},
	};
	for(const Loader &loader : loaders) {
		std::string path = folder.path(loader.file);
		if(!loader.bytes.empty()) folder.write(loader.file, loader.bytes);
		const std::string whole = TempFolder::read(path);
		ASSERT_FALSE(whole.empty()) << path;
		for(size_t cut : {size_t(0), whole.size() / 2}) {
			if(cut != 0 && !loader.whole) continue;
			SCOPED_TRACE(std::string(loader.function) + " of " + loader.file + " cut to " + std::to_string(cut));
			std::string copy = folder.path("cut-" + loader.file);
			folder.write("cut-" + loader.file, whole);
			CutOnOpen cutting(copy, cut);
			ReportedErrors reported;
			EXPECT_FALSE(loader.load(copy.c_str()));
			EXPECT_EQ(reported.count("Log::printf("), 1u) << reported.text();
			std::string line = std::string(loader.function) + ": \"" + copy + "\" ended after " + std::to_string(cut) + " of its " + std::to_string(whole.size()) + " bytes";
			EXPECT_TRUE(reported.contains(line)) << line << " in " << reported.text();
		}
	}
}
