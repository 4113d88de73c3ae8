// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
	TempFolder() {
		std::string pattern = (std::filesystem::temp_directory_path() / "kalvoren-XXXXXX").string();
		if(mkdtemp(pattern.data()) != nullptr) root = pattern;
	}
	~TempFolder() {
		std::error_code ec;
		if(!root.empty()) std::filesystem::remove_all(root, ec);
	}
	TempFolder(const TempFolder &) = delete;
	TempFolder &operator=(const TempFolder &) = delete;

	std::string path(const std::string &name = std::string()) const { return name.empty() ? root : root + "/" + name; }

	// Writes a file under the folder and returns its path.
	std::string write(const std::string &name, const std::string &contents) const {
		std::ofstream file(path(name), std::ios::binary);
		file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
		return path(name);
	}

	static std::string read(const std::string &path) {
		std::ifstream file(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

private:
	std::string root;
};
